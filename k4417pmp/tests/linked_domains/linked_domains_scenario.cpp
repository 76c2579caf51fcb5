// A board whose display domain needs SOC at level 2 from its own level 1 on, and whose video
// domain has no change-done line: SOC steps ahead of the display on the way up and after it on
// the way down, the raised SOC names its slot-0 driver, and the polled domain keeps its pace.
#include <algorithm>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

using wp::RequestCode;

class LinkedDomains : public PerfScenario {
 protected:
  LinkedDomains() : PerfScenario("k4417pmp_linked_domains") {}

  /// When the domain took `code` for the `nth` time since the start.
  rig::Time When(uint32_t domain, uint32_t code, int nth = 1) {
    for (const rig::LevelController::Change& change : levels.changes(domain))
      if (change.code == code && --nth == 0) return change.time;
    ADD_FAILURE() << "domain " << domain << " never took code " << code;
    return {};
  }

  /// The times that the domain's "Perf Drivers" entered the state with only driver `i` set.
  uint64_t EntriesWithOnly(const char* domain, size_t i) {
    const rig::Report report = pmp.host().reports().Refresh();
    for (const rig::ReportChannel::Value& state : report["Perf Drivers", domain].values) {
      const std::string& name = state.name;
      const bool only = i < name.size() && name[i] != '_' &&
                        std::count(name.begin(), name.end(), '_') == std::ssize(name) - 1;
      if (only) return state.second_value;
    }
    ADD_FAILURE() << domain << " has no state with only driver " << i;
    return 0;
  }

  static uint64_t DelayedAnswer(RequestCode code, uint32_t domain) {
    return pw::WideWord(
        pw::Type::kPerformance,
        wp::request::kCode.of(static_cast<uint8_t>(code) + 1u) | wp::request::kDomain.of(domain));
  }
};

TEST_F(LinkedDomains, SocStepsAheadOfTheDisplayUpAndAfterItDown) {
  Start();
  SetMode(1);
  Send(Request(RequestCode::kLevel, kDisp, 2, 0));
  EXPECT_EQ(pmp.pmp().Receive(), DelayedAnswer(RequestCode::kLevel, kDisp));
  EXPECT_EQ(Level(kDisp), 2u);
  EXPECT_EQ(Level(kSoc), 2u) << "raised by the dependency alone";
  EXPECT_EQ(CodesOf(kSoc), (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(CodesOf(kDisp), (std::vector<uint32_t>{2, 3, 4}));
  // A step at a time: the display's first waits for SOC's second.
  EXPECT_GE(When(kDisp, 3) - When(kSoc, 4), levels.step_time());
  EXPECT_EQ(Level(kDcs), 0u);

  // Letter 0 of SOC's list is its slot-0 driver, the one credited with a level that a
  // dependency imposes; the display's own level is held by the host's slot 1, letter 1.
  EXPECT_EQ(EntriesWithOnly("SOC", 0), 1u);
  EXPECT_EQ(EntriesWithOnly("DISP", 1), 1u);

  EXPECT_EQ(Call(Request(RequestCode::kLevel, kDisp, 0, 0)), Request(RequestCode(5), kDisp, 0, 0));
  AwaitLevel(kSoc, 0);
  EXPECT_EQ(CodesOf(kDisp), (std::vector<uint32_t>{2, 3, 4, 3, 2}));
  EXPECT_EQ(CodesOf(kSoc), (std::vector<uint32_t>{2, 3, 4, 3, 2}));
  // Down, SOC holds level 2 while the display is at level 1, then both step together.
  EXPECT_GE(When(kSoc, 3, 2) - When(kDisp, 3, 2), levels.step_time());
  EXPECT_LT(std::chrono::abs(When(kSoc, 3, 2) - When(kDisp, 2, 2)), 1us);
}

TEST_F(LinkedDomains, PolledDomainIsFollowedWithoutItsEvent) {
  Start();
  SetMode(1);
  const auto event_enable = [&](uint32_t domain) {
    const wp::DomainRegisters& r = wp::kDomainRegisters[domain];
    return board.bus().Read32(wp::kLevelController + r.bank * wp::kBankSize + r.event_offset +
                              wp::kEventEnable);
  };
  EXPECT_EQ(event_enable(kCendro), 0u) << "no line, no event";
  EXPECT_EQ(event_enable(kDcs), 1u);

  Send(Request(RequestCode::kLevel, kCendro, 2, 0));
  EXPECT_EQ(pmp.pmp().Receive(), DelayedAnswer(RequestCode::kLevel, kCendro));
  EXPECT_EQ(CodesOf(kCendro), (std::vector<uint32_t>{2, 3, 4}));
  // The second step starts once a poll finds the first done: polls 100 ticks apart.
  const rig::Duration between = When(kCendro, 4) - When(kCendro, 3);
  EXPECT_GE(between, levels.step_time());
  EXPECT_LE(between, levels.step_time() + 10us);

  EXPECT_EQ(Call(Request(RequestCode::kLevel, kCendro, 0, 0)),
            Request(RequestCode(5), kCendro, 0, 0));
  AwaitLevel(kCendro, 0);
  EXPECT_EQ(CodesOf(kCendro), (std::vector<uint32_t>{2, 3, 4, 3, 2}));
}

}  // namespace
}  // namespace pmp_test
