// The host's level requests: modes, a level request answered once the level is reached, and the
// ceiling of a bounded request; the levels' way down before a sleep and back after it.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

using wp::RequestCode;

class HostLevels : public PerfScenario {};

TEST_F(HostLevels, LevelRequestIsAnsweredWhenTheLevelIsReachedAndTheCeilingLowersIt) {
  Start();
  EXPECT_EQ(Call(0x0020200000010000), 0x0020300000010000u);
  Send(0x0020410000020000);
  const uint64_t answer = pmp.pmp().Receive();
  EXPECT_EQ(answer, 0x0020510000000000u);
  EXPECT_EQ(Level(kDcs), 2u) << "the answer comes only once DCS is at level 2";
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4, 5, 6})) << "one level a step";
  EXPECT_EQ(Call(0x0020610000000002), 0x0020710000000002u);
  AwaitLevel(kDcs, 0);
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4, 5, 6, 5, 4}));
  EXPECT_EQ(Region32(pw::region::kPerformanceManager + wp::PmDescription::kCeilingReductions + 4),
            2u);
}

TEST_F(HostLevels, RequestsThatNeedAModeAreDroppedInModeZero) {
  Start();
  Send(Request(RequestCode::kLevel, kDcs, 2, 0));
  board.RunFor(2ms);
  EXPECT_FALSE(pmp.pmp().TryReceive().has_value());
  EXPECT_EQ(Level(kDcs), 0u);
}

TEST_F(HostLevels, OutOfRangeLevelAndDomainAreAnsweredAtOnce) {
  Start();
  SetMode(1);
  // A level equal to the level count stores level 0, which holds already.
  EXPECT_EQ(Call(Request(RequestCode::kLevel, kSoc, 3, 0)), Request(RequestCode(5), kSoc, 3, 0));
  EXPECT_EQ(Call(Request(RequestCode::kLevel, 9, 1, 0)), Request(RequestCode(5), 9, 1, 0));
  board.RunFor(1ms);
  EXPECT_EQ(Level(kSoc), 0u);
  // Mode 7 changes nothing but is answered.
  EXPECT_EQ(Call(Request(RequestCode::kMode, 0, 7, 0)), Request(RequestCode(3), 0, 7, 0));
}

TEST_F(HostLevels, HostDirectedModeAnswersAtOnceAndCountsOnlyTheBoundedSlot) {
  Start();
  SetMode(2);
  EXPECT_EQ(Call(Request(RequestCode::kLevel, kSoc, 2, 0)), Request(RequestCode(5), kSoc, 2, 0));
  board.RunFor(1ms);
  EXPECT_EQ(Level(kSoc), 0u) << "slot 1 does not vote in mode 2";
  Send(Request(RequestCode::kBounded, kSoc, 1, 0));
  EXPECT_EQ(pmp.pmp().Receive(),
            wp::request::kCode.of(7u) | pw::WideWord(pw::Type::kPerformance, 0));
  EXPECT_EQ(Level(kSoc), 1u);
}

class Sleep : public PerfScenario {};

TEST_F(Sleep, DomainsStepDownToTheirFloorsOneLevelAtATimeAndReturnOnWake) {
  Start();
  SetMode(1);
  EXPECT_EQ(Call(0x0020410000020000), 0x0020510000000000u) << "DCS at level 2";
  EXPECT_EQ(Call(0x0020400000010000), 0x0020500000000000u) << "SOC at level 1";
  pmp.coprocessor().Sleep(rig::PowerValue::kRetainedSleep);
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4, 5, 6, 5, 4}));
  EXPECT_EQ(CodesOf(kSoc), (std::vector<uint32_t>{2, 3, 2}));
  EXPECT_EQ(levels.code(kDisp), kFirstCode[kDisp]);

  pmp.coprocessor().Wake();
  AwaitLevel(kDcs, 2);
  AwaitLevel(kSoc, 1);
  // The mode came back: in mode 0 a level request would go unanswered.
  Send(0x0020410000000000);
  EXPECT_EQ(pmp.pmp().Receive(), 0x0020510000000000u);
  AwaitLevel(kDcs, 0);
}

}  // namespace
}  // namespace pmp_test
