// The guarded images' secure cache flushes: each map-request row asks the guarded section to flush
// one context's range, which the host has marked in the handoff page.
#include <algorithm>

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

// The native port runs a request on the caller's fiber, so only the bare-metal image shows this.
TEST_P(Guarded, RequestsRunOnTheSectionsOwnStackArm64Only) {
  gpu.PowerOff();
  gpu.host().Reset();
  gpu.loader().Load();
  const rig::Extent stack = gpu.core().Section("__jkg_data");
  const std::span<std::byte> bytes = board.bus().Bytes(stack.address, stack.size);
  std::ranges::fill(bytes, std::byte{0xA5});
  gpu.Wake();
  driver().SendInit();
  driver().AwaitReady();  // The boot's mappings went through the gate.
  const auto untouched = [](std::span<const std::byte> part) {
    return std::ranges::all_of(part, [](std::byte b) { return b == std::byte{0xA5}; });
  };
  EXPECT_FALSE(untouched(bytes.last(256))) << "the stack grows down from the section's end";
  EXPECT_TRUE(untouched(bytes.first(bytes.size() / 2))) << "and stays shallow";
}

}  // namespace
}  // namespace gpufw_test
