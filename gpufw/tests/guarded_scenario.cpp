// The guarded images' secure cache flushes: each map-request row asks the guarded section to flush
// one context's range, which the host has marked in the handoff page.
#include "gpufw/tests/fixture.h"
#include "kernel/wire/handoff.h"

namespace gpufw_test {
namespace {

class Guarded : public GpuScenario {
 protected:
  ZmhHandoff& handoff() { return board.bus().At<ZmhHandoff>(driver().handoff_address()); }

  /// Marks `context`'s flush entry as the host does, over a buffer of its own.
  void MarkFlush(uint32_t context) {
    const rig::HostBuffer range = gpu.host().Allocate(wire::kMapPageSize);
    auto& entry = handoff().flushes[context];
    entry.address = driver().FirmwareAddress(range);
    entry.size = wire::kMapPageSize;
    entry.state = ZmhHandoff::FlushEntry::kRequested;
  }

  void RequestFlush(uint32_t context) {
    wire::GfxInitRegion row{};
    row.context = context;
    driver().RequestMapping(row);
  }

  void AwaitFlushesTaken(uint32_t rows) {
    board.RunUntil([&] { return driver().MapRingRead() == rows; }, 1s, "the flush rows");
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Guarded, testing::Values("gpufw_b", "gpufw_b2"));

TEST_P(Guarded, FlushesOfOwnAndOtherContextsAreDoneAndTheLockIsLeft) {
  Start();
  // 64 is the firmware's own space; 5 is not in its translation base, so there is nothing to flush.
  for (const uint32_t context : {64u, 5u}) MarkFlush(context);
  RequestFlush(64);
  RequestFlush(5);
  AwaitFlushesTaken(2);
  EXPECT_EQ(handoff().flushes[64].state, ZmhHandoff::FlushEntry::kDone);
  EXPECT_EQ(handoff().flushes[5].state, ZmhHandoff::FlushEntry::kDone);
  EXPECT_EQ(handoff().lock.wants[dekkerlock::kFirmware], 0u);
  EXPECT_EQ(handoff().lock.turn, uint32_t{dekkerlock::kHost}) << "a release hands the turn over";
}

TEST_P(Guarded, FlushOfAnUnmarkedEntryStops) {
  Start();
  RequestFlush(7);
  EXPECT_EQ(CrashMessage(), "UAT bad flush: 7 0");
}

TEST_P(Guarded, FlushBeyondTheContextsStopsWithoutTouchingAnEntry) {
  Start();
  MarkFlush(64);
  RequestFlush(65);
  EXPECT_EQ(CrashMessage(), "Unable to perform secure cache flush, invalid context ID:0x41");
  EXPECT_EQ(handoff().flushes[64].state, ZmhHandoff::FlushEntry::kRequested);
  EXPECT_EQ(handoff().lock.wants[dekkerlock::kFirmware], 0u) << "the lock was never taken";
}

TEST_P(Guarded, SleepParksThePageTableUnitAndTheSectionServesAgainAfterWaking) {
  Start();
  gpu.Sleep(rig::PowerValue::kRetainedSleep);
  EXPECT_EQ(handoff().parked, 1u);
  gpu.Wake();
  EXPECT_EQ(handoff().parked, 0u);
  MarkFlush(64);
  RequestFlush(64);
  AwaitFlushesTaken(1);
  EXPECT_EQ(handoff().flushes[64].state, ZmhHandoff::FlushEntry::kDone);
}

}  // namespace
}  // namespace gpufw_test
