// The host link after start-up: "gfx_ints", the log's flow control, device control and the
// variant checks of the init data.
#include "gpufw/tests/fixture.h"

namespace gpufw_test {
namespace {

class Link : public GpuScenario {};
INSTANTIATE_TEST_SUITE_P(Images, Link, kImages);

// The token is read from the map ring's record after the start. One off by 1 must leave
// halt_request at 0, while the right one with four extra bits set must still halt.
TEST_P(Link, HaltRequestNeedsTheMapRingsToken) {
  Start();
  const uint64_t token = gpu.host()
                             .board()
                             .bus()
                             .Load<wire::GfxMapRing>(driver().BusOf(driver().init().map_ring))
                             .halt_token;
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Halt(token + 1));
  // A refused word gives no event to wait for, so a fixed time passes before the check.
  board.RunFor(1ms);
  EXPECT_EQ(driver().fault().halt_request, 0u);

  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Halt(token) | 0x0000F000'0000'0000);
  board.RunUntil([&] { return driver().fault().state == wire::GfxFaultRecord::kHalted; }, 1s,
                 "the halt");
  EXPECT_EQ(driver().fault().halt_request, 1u) << "bits 44-47 are not part of the token";
}

// The entry is queued but announced with kick 3 and then with a map-request word, and the read
// index must stay at 0 after both. Kick 2 then drains the same entry, so it was waiting all along.
TEST_P(Link, KickOfRingThreeAndTypeFourTakeNoEntry) {
  Start();
  wire::ValueArguments entry{};
  entry.type = static_cast<uint32_t>(wire::DeviceControl::kCacheClean);
  driver().DeviceControl(entry, 3);
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Word(wire::gfx_ints::kMapRequests));
  board.RunFor(1ms);
  EXPECT_EQ(driver().RingRead(wire::kDeviceControlRing), 0u);
  driver().Kick(2);
  driver().AwaitRingDrained(wire::kDeviceControlRing);
}

TEST_P(Link, UnknownInterruptWordStops) {
  Start();
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::kType.of(9u));
  EXPECT_EQ(CrashMessage(), "Unknown msg type!");
}

TEST_P(Link, DependencyReleaseCountsDownToZeroOnly) {
  const rig::HostBuffer record = gpu.host().Allocate(wire::kMapPageSize);
  // The region must be listed before Start, which sends the init data.
  if (!guarded()) driver().AddRegion(driver().FirmwareAddress(record), record.address, 1, true);
  Start();
  board.bus().Write32(record.address + wire::kDependencyCountOffset, 1);
  wire::DependencyReleaseArguments release{};
  release.type = static_cast<uint32_t>(wire::DeviceControl::kDependencyRelease);
  release.data_master = 2;
  release.record = driver().FirmwareAddress(record);
  driver().DeviceControl(release);
  driver().AwaitRingDrained(wire::kDeviceControlRing);
  EXPECT_EQ(board.bus().Read32(record.address + wire::kDependencyCountOffset), 0u);
  // The count stays at 0: a second release does not wrap it.
  driver().DeviceControl(release);
  driver().AwaitRingDrained(wire::kDeviceControlRing);
  // A count that wrapped below 0 would read 0xFFFFFFFF here.
  EXPECT_EQ(board.bus().Read32(record.address + wire::kDependencyCountOffset), 0u);
}

TEST_P(Link, FullLogQueueDropsAndCountsTheMessage) {
  // The host has read nothing and its index sits one ahead of the second entry.
  driver().log_indices(1).read = 2;
  Start();
  driver().log_indices(1).read = 0;
  const std::vector<rig::GpuDriver::LogLine> lines = driver().ReadLog();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].number, 0u);
  EXPECT_EQ(driver().root().log_messages[1], 2u) << "the dropped line is counted";
}

class WrongVariant : public GpuScenario {};
INSTANTIATE_TEST_SUITE_P(Images, WrongVariant, kImages);

TEST_P(WrongVariant, InitDataOfTheOtherVariantStops) {
  gpu.Boot();
  // Each image gets the value it rejects: 0 for the guarded ones, 1 for the others. The firmware
  // stops on it, so the test waits for the crash and not for readiness.
  driver().init().host_mapped = guarded() ? 0 : 1;
  driver().SendInit();
  EXPECT_EQ(CrashMessage(),
            guarded() ? "Host-mapped FW allocations are disabled, but FW only supports enabled "
                        "(init_data_addr=0x" +
                            Hex(driver().FirmwareAddress(driver().init_address())) + ")!"
                      : "Host-mapped FW allocations are enabled, but FW only supports disabled "
                        "(init_data_addr=0x" +
                            Hex(driver().init_address()) + ")!");
}

/// The images that map the host's regions themselves.
class OwnMappings : public GpuScenario {};
INSTANTIATE_TEST_SUITE_P(Images, OwnMappings, testing::Values("gpufw_a", "gpufw_a2"));

TEST_P(OwnMappings, RegionOverTheImageStops) {
  gpu.Boot();
  // This gives 0xFFFFFF8000000000 + 0x1000000 = 0xFFFFFF8001000000. The 27 characters compared
  // below end after the digits FFFFFF8001, which leaves the rest of the message open.
  const uint64_t own = (~uint64_t{0} << 39) + 0x100'0000;
  driver().AddRegion(own, driver().init_address(), 1, true);
  driver().SendInit();
  EXPECT_EQ(CrashMessage().substr(0, 27), "Unable to map VA_FFFFFF8001");
}

}  // namespace
}  // namespace gpufw_test
