// The engine's power through the host's protocol: once the host names the power manager, the
// engine's domains go off while it is idle, and a call brings them back with every register the
// engine had; a suspended image signals the host, and after its wake serves calls again, a
// hundred times over.
#include <optional>
#include <string>
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/engine_model.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace ombrel_scenario;
using Event = ::ombrel::wire::ProgramEventKind;

// Drives a simulated board through host commands and compares the engine's register blocks before
// and after they lose power. The Power fixture adds three helpers to ProgramCalls: naming the
// power manager, checking the listed domains, and making one complete call. The register test must
// record and fill the blocks before it names the power manager, because the domains go off with
// that command; it compares them again while a stalled call keeps the engine on. The suspend tests
// submit the command without waiting, cut the power, resume, and only then wait for the reply and
// make a call.
constexpr size_t kEngineDomains[] = {1, 2, 3, 4};

/// What the engine loses with its power and must get back: the engine block's 84 words and the
/// power estimator's 242 counters, as offsets into the task manager's window and the estimator.
struct Retained {
  std::vector<uint32_t> engine_words, counters;
};

Retained RetainedRegisters() {
  Retained retained;
  // Appends byte offsets of consecutive 32-bit words: first 0x5058 with count 4 gives 0x5058,
  // 0x505C, 0x5060 and 0x5064.
  const auto run = [](std::vector<uint32_t>& into, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) into.push_back(first + 4 * i);
  };
  run(retained.engine_words, 0x5058, 4);
  // Eight groups of ten words, 0x300 bytes apart from 0x9054 to 0xA554; with the four words above
  // they make 4 + 8 * 10 = 84.
  for (uint32_t k = 0; k < 8; ++k) run(retained.engine_words, 0x9054 + 0x300 * k, 10);
  constexpr uint32_t kSystemGroup = 0x4000;
  // Each pair is a first byte offset and a count of words, not bytes: {0x318, 16} covers 0x318 to
  // 0x354, and the next block starts at 0x358. The blocks below kSystemGroup hold 120 words and
  // those from it on 122, 242 in all. The power test reads the last offset, 0x4324, to see that
  // the counters were lost.
  const std::pair<uint32_t, uint32_t> blocks[] = {{0x2F8, 2},
                                                  {0x300, 2},
                                                  {0x308, 2},
                                                  {0x310, 2},
                                                  {0x318, 16},
                                                  {0x358, 16},
                                                  {0x398, 16},
                                                  {0x3DC, 2},
                                                  {0x3E4, 2},
                                                  {0x3EC, 2},
                                                  {0x3F4, 2},
                                                  {0x3FC, 16},
                                                  {0x43C, 16},
                                                  {0x47C, 16},
                                                  {0x594, 2},
                                                  {0x59C, 2},
                                                  {0x5A4, 2},
                                                  {0x5AC, 2},
                                                  {kSystemGroup + 0x140, 2},
                                                  {kSystemGroup + 0x148, 2},
                                                  {kSystemGroup + 0x150, 2},
                                                  {kSystemGroup + 0x158, 2},
                                                  {kSystemGroup + 0x160, 16},
                                                  {kSystemGroup + 0x1A0, 16},
                                                  {kSystemGroup + 0x1E0, 16},
                                                  {kSystemGroup + 0x220, 2},
                                                  {kSystemGroup + 0x228, 2},
                                                  {kSystemGroup + 0x230, 2},
                                                  {kSystemGroup + 0x238, 2},
                                                  {kSystemGroup + 0x240, 16},
                                                  {kSystemGroup + 0x280, 16},
                                                  {kSystemGroup + 0x2C0, 16},
                                                  {kSystemGroup + 0x300, 2},
                                                  {kSystemGroup + 0x308, 2},
                                                  {kSystemGroup + 0x310, 2},
                                                  {kSystemGroup + 0x318, 2},
                                                  {kSystemGroup + 0x320, 2}};
  for (const auto& [first, count] : blocks) run(retained.counters, first, count);
  return retained;
}

// Gives each word offset its own value, so a word restored to the wrong place in its block is
// noticed. The multiplication wraps modulo 2^32; as the factor is odd and offsets are multiples of
// 4, products differ and have their low bits clear. Setting bit 0 therefore keeps them distinct
// and makes every value non-zero, unlike a word that lost its power.
uint32_t Pattern(uint32_t offset) { return offset * 0x9E3779B1u | 1; }

/// The words of a block that are not zero, with their values.
using Snapshot = std::vector<std::pair<uint32_t, uint32_t>>;

// Takes size in bytes and reads a word every 4. Zero words are left out because they could not
// tell a restored word from one that was merely cleared.
Snapshot NonZero(const rig::Storage& block, uint32_t size) {
  Snapshot words;
  for (uint32_t offset = 0; offset < size; offset += 4) {
    if (const uint32_t value = block.Peek32(offset)) words.emplace_back(offset, value);
  }
  return words;
}

// Looks only at the offsets in the snapshot, so words that were zero when it was taken may change
// without affecting the count. The caller compares the result with words.size().
size_t StillEqual(const rig::Storage& block, const Snapshot& words) {
  size_t equal = 0;
  for (const auto& [offset, value] : words) equal += block.Peek32(offset) == value;
  return equal;
}

class Power : public ProgramCalls {
 protected:
  Status SetPmuBase() {
    const sCBryxCmdWord pmu{.header = Header(CBRYX_CMD_SET_BRYX_PMU_BASE),
                            .value = OmbrelBoard::kPmuBase};
    return Command(pmu).header.status;
  }

  // True only when all the listed domains are off. Domain 0 is not in the list, so its state does
  // not matter here.
  bool DomainsOff() {
    for (const size_t domain : kEngineDomains) {
      if (ombrel.engine().power_manager().on(domain)) return false;
    }
    return true;
  }

  /// One call of P, from its push to its output.
  void CallOnce(uint64_t uuid) {
    const uint32_t program = LoadP();
    const uint32_t process = CreateProcess(program);
    const Buffers buffers = Place(0x42);
    // Events accumulate over the whole test, so this call's two records are found by their
    // position after those already there.
    const size_t before = Events().size();
    ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 2, uuid)),
              Status::kDone);
    // The argument is the total number of events since the start, not the number of new ones.
    AwaitEvents(before + 2);
    EXPECT_EQ(Events()[before].event, Event::kPushed);
    EXPECT_EQ(Events()[before + 1].event, Event::kDone);
    EXPECT_TRUE(OutputIsRight(buffers));
    // The process ends before its program is unloaded. Each CallOnce loads its own program, so
    // without these two steps the repeated calls would pile up programs and processes and upset
    // the heap comparison.
    EXPECT_EQ(Terminate(program, process), Status::kDone);
    EXPECT_EQ(Unload(program), Status::kDone);
  }

  // These are references to the model's own storage, so a peek shows what the block holds at that
  // moment, including after a loss of power.
  rig::Storage& engine_block = ombrel.task_manager();
  rig::Storage& estimator = ombrel.engine().estimator();
};

TEST_F(Power, ACallPowersTheEngineUpWithWhatItHadAndItGoesOffWhenIdle) {
  constexpr uint32_t kLostEngineWords = 0x1D000;  // Below the task manager's own registers.
  // The data-stream id that the host gives is one of the words that must come back.
  const sCBryxCmdWord dsid{.header = Header(CBRYX_CMD_DSID_SET), .value = 7};
  ASSERT_EQ(Command(dsid).header.status, Status::kDone);
  ASSERT_EQ(engine_block.Peek32(0x1400C) & 0xFF, 7u);
  // Taken before the patterns are written. A retained word that was non-zero at boot would be in
  // the snapshot and then be overwritten, and StillEqual would count it as lost.
  const Snapshot engine_at_boot = NonZero(engine_block, kLostEngineWords);
  const Snapshot estimator_at_boot = NonZero(estimator, ::ombrel::wire::kEstimatorSize);
  ASSERT_FALSE(estimator_at_boot.empty());  // The tunables are written at start.
  const Retained retained = RetainedRegisters();
  ASSERT_EQ(retained.engine_words.size(), 84u);
  ASSERT_EQ(retained.counters.size(), 242u);
  for (const uint32_t offset : retained.engine_words) engine_block.Poke32(offset, Pattern(offset));
  for (const uint32_t offset : retained.counters) estimator.Poke32(offset, Pattern(offset));

  ASSERT_EQ(SetPmuBase(), Status::kDone);
  EXPECT_TRUE(DomainsOff());
  EXPECT_TRUE(ombrel.engine().power_manager().on(0));
  // Pattern never gives zero, so a zero here shows that the counter really was lost and that the
  // later match comes from a restore.
  EXPECT_EQ(estimator.Peek32(retained.counters.back()), 0u);

  // While the call runs the engine is on, with its words, its counters and its tunables back.
  ombrel.task_manager().Stall(true);
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x77);
  ASSERT_EQ(Call(CallOfP(program, process, buffers.input, buffers.output, 3, 9)), Status::kDone);
  // Only the pushed event can arrive while the engine is stalled; the open call keeps the domains
  // on for the checks below.
  AwaitEvents(1);
  EXPECT_TRUE(ombrel.engine().powered());
  size_t restored = 0;
  for (const uint32_t offset : retained.engine_words)
    restored += engine_block.Peek32(offset) == Pattern(offset);
  for (const uint32_t offset : retained.counters)
    restored += estimator.Peek32(offset) == Pattern(offset);
  EXPECT_EQ(restored, 84u + 242u);
  EXPECT_EQ(StillEqual(engine_block, engine_at_boot), engine_at_boot.size());
  EXPECT_EQ(StillEqual(estimator, estimator_at_boot), estimator_at_boot.size());

  ombrel.task_manager().Stall(false);
  AwaitEvents(2);
  EXPECT_EQ(Events()[1].event, Event::kDone);
  EXPECT_TRUE(OutputIsRight(buffers));
  board.RunUntil([&] { return DomainsOff(); }, 100ms, "the engine's domains to go off");
  // Three switches each: off when the power manager is named, on for the call, and off again once
  // idle. More would mean that a domain was toggled needlessly.
  for (const size_t domain : kEngineDomains)
    EXPECT_EQ(ombrel.engine().power_manager().switches(domain), 3u) << domain;
}

TEST_F(Power, ASuspendedImageSignalsAndServesCallsAfterItsWake) {
  ASSERT_EQ(SetPmuBase(), Status::kDone);
  std::optional<Status> suspended;
  // Submit is used because the reply comes only after the wake, so waiting for it here would never
  // end. The callback writes to a local by reference, which must stay alive until the reply has
  // arrived.
  image.host().Submit(
      "IO", Bytes(Header(CBRYX_CMD_SUSPEND)), sizeof(CommandHeader),
      [&](const rig::VrnHost::Reply& reply) { suspended = As<CommandHeader>(reply).status; });
  image.PowerOffWhenStopped();  // The image's first scratch word says that it may lose power.
  EXPECT_FALSE(suspended);
  ombrel.Resume();  // Its domains come back on with the processor.
  board.RunUntil([&] { return suspended.has_value(); }, 1s, "the suspend's reply");
  EXPECT_EQ(*suspended, Status::kDone);
  EXPECT_TRUE(DomainsOff());  // Taken off again by the wake.
  CallOnce(0xABCD);
  board.RunUntil([&] { return DomainsOff(); }, 100ms, "the engine's domains to go off");
}

TEST_F(Power, AHundredSuspendsAndWakesLoseDoubleAndKeepNothing) {
  constexpr int kCycles = 100;
  ASSERT_EQ(SetPmuBase(), Status::kDone);
  rig::DebugClient debug(image.host());
  const auto heap = [&] { return debug.Text(rig::DebugClient::Command::kHeapStatistics); };
  CallOnce(0x100);
  // Read after a first complete call, so that anything allocated once on first use is already
  // counted in the text compared at the end.
  const std::string ready = heap();
  // Guards the final comparison: two empty or failed replies would also be equal.
  ASSERT_THAT(ready, testing::HasSubstr("Heap allocated space : "));
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    int replies = 0;
    std::optional<Status> suspended;
    image.host().Submit("IO", Bytes(Header(CBRYX_CMD_SUSPEND)), sizeof(CommandHeader),
                        [&](const rig::VrnHost::Reply& reply) {
                          ++replies;
                          suspended = As<CommandHeader>(reply).status;
                        });
    image.PowerOffWhenStopped();
    ombrel.Resume();
    board.RunUntil([&] { return suspended.has_value(); }, 1s, "the suspend's reply");
    ASSERT_EQ(*suspended, Status::kDone);
    CallOnce(0x200 + cycle);
    // Checked after the call rather than right after the reply, so a second reply that arrives
    // during the call is counted too.
    ASSERT_EQ(replies, 1);
    // Lets the engine go idle, so each suspend after the first cycle starts with its domains off.
    board.RunUntil([&] { return DomainsOff(); }, 100ms, "the engine's domains to go off");
  }
  // Compares the whole statistics text, so any figure in it that drifted over the hundred cycles
  // fails the test.
  EXPECT_EQ(heap(), ready);
}

}  // namespace
