// Trace records in the host's ring: who wrote them, and what a full ring drops and reports.
#include "gpufw/tests/fixture.h"

namespace gpufw_test {
namespace {

constexpr uint32_t kRecoveryEnter = 0x113, kRecoveryExit = 0x114, kRegisterSetup = 0x607,
                   kLost = 0x11C;
constexpr uint32_t kRecoveryThreadCode = 4, kBackgroundThreadCode = 1;

// Both tests take the same path: start the firmware, empty the trace ring with a read whose result
// is thrown away, provoke the firmware, then read the ring again and check only what that
// provocation wrote.
class Trace : public GpuScenario {
 protected:
  // The event code and the thread code share one packed field, so each is cut out before it is
  // compared with the constants above.
  static uint32_t Event(const wire::GfxTraceRecord& record) {
    return static_cast<uint32_t>(wire::GfxTraceRecord::kEvent.in(record.event_and_thread));
  }
  static uint32_t Thread(const wire::GfxTraceRecord& record) {
    return static_cast<uint32_t>(wire::GfxTraceRecord::kThread.in(record.event_and_thread));
  }

  /// Firmware-only sampling, so that every start writes one set-up record.
  void PrepareSamplingStarts() {
    wire::SamplingBufferArguments buffer{};
    buffer.type = 4;
    buffer.ring = driver().root().trace.entries;  // Never written: no run starts.
    buffer.ring_size = 256;
    driver().DeviceControl(buffer);
    wire::SamplingModeArguments mode{};
    mode.type = 5;
    mode.options = 4;
    driver().DeviceControl(mode);
  }

  void StartSampling(uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) {
      driver().DeviceControl(wire::ValueArguments{.type = 6});
      // Waiting after every 64th command bounds how many are queued at once: 258 starts wait after
      // 64, 128, 192 and 256, and the wait below covers the last two.
      if (i % 64 == 63) driver().AwaitRingDrained(wire::kDeviceControlRing, 1s);
    }
    driver().AwaitRingDrained(wire::kDeviceControlRing, 1s);
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Trace, kImages);

TEST_P(Trace, HaltRequestIsTracedFromTheRecoveryThread) {
  driver().config().time_offset = uint64_t{1} << 40;
  Start();
  // Discards the records of the start, so that the first record read later is the recovery's
  // entry.
  static_cast<void>(driver().ReadTrace());
  const uint64_t token =
      board.bus().Load<wire::GfxMapRing>(driver().BusOf(driver().init().map_ring)).halt_token;
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Halt(token));
  board.RunUntil([&] { return driver().fault().state == wire::GfxFaultRecord::kHalted; }, 1s,
                 "the halt");
  board.RunUntil([&] { return gpu.health().FaultReported(); }, 1s, "the fault report");
  gpu.health().AcknowledgeFault({});
  // The exit record is expected last, so the firmware runs on after the acknowledgement before the
  // ring is read.
  board.RunFor(1ms);
  const std::vector<wire::GfxTraceRecord> records = driver().ReadTrace();
  // Two records keep front() and back() valid and distinct.
  ASSERT_GE(records.size(), 2u);
  const wire::GfxTraceRecord& enter = records.front();
  EXPECT_EQ(enter.kind, wire::GfxTraceRecord::kKind);
  EXPECT_EQ(Event(enter), kRecoveryEnter);
  EXPECT_EQ(enter.argument, 2u) << "the request row";
  EXPECT_EQ(Thread(enter), kRecoveryThreadCode);
  EXPECT_GE(enter.time, uint64_t{1} << 40) << "stamped with the host's offset";
  EXPECT_EQ(Event(records.back()), kRecoveryExit);
}

TEST_P(Trace, RecordsDroppedWhileTheHostIsAwayAreCountedInOneRecord) {
  driver().control().trace_enable[0] = 1u << 6;  // Class 0x40: the register set-up.
  Start();
  PrepareSamplingStarts();
  static_cast<void>(driver().ReadTrace());
  // 255 records fill the ring; the next one waits for the host in vain, the two after it are
  // dropped at once.
  StartSampling(255 + 3);
  // This read also empties the ring, which makes room for the two records checked next.
  EXPECT_EQ(driver().ReadTrace().size(), 255u);
  StartSampling(1);
  const std::vector<wire::GfxTraceRecord> records = driver().ReadTrace();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Event(records[0]), kRegisterSetup);
  EXPECT_EQ(Event(records[1]), kLost);
  EXPECT_EQ(Thread(records[1]), kBackgroundThreadCode);
  // 258 starts less the 255 records kept: the one that waited in vain counts as lost too.
  EXPECT_EQ(records[1].arguments[0], 3u);
  EXPECT_GT(records[1].arguments[1], 0u) << "the time since the first loss";
}

}  // namespace
}  // namespace gpufw_test
