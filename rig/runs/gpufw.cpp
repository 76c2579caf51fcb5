// Boots one of the four GPU images, hands it the init data, and drives its host link as the host's
// driver does: the log, a map request, device control on a kick, a counter-sampling set-up and a
// halt request with the wrong token. The program's name chooses the image.
#include <cstring>

#include "gpufw/wire/board.h"
#include "kernel/wire/handoff.h"
#include "rig/hosts/gpu/gpu_board.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

namespace wire = gpufw::wire;

bool Guarded(const Run& run) { return run.image().starts_with("gpufw_b"); }

void Boot(Run& run, GpuBoard& gpu) {
  gpu.Boot();
  gpu.driver().SendInit();
  gpu.driver().AwaitReady();
  const GpuDriver::LogLine banner = gpu.driver().AwaitLog("GFX OBK/Brisel FW cold booted!");
  gpu.driver().AwaitNotifications(0);
  run.Check("init word, ready word and banner",
            Format("log queue %u: \"%.30s\"", banner.queue, banner.text.c_str()),
            banner.queue == 1 && gpu.driver().control().firmware_ready == 1);
}

/// gpufw_a maps a page the host names and reads it through that mapping on the next kick;
/// gpufw_b flushes the context's range instead.
void MapRequest(Run& run, GpuBoard& gpu) {
  GpuDriver& driver = gpu.driver();
  const HostBuffer page = gpu.host().Allocate(wire::kMapPageSize);
  if (Guarded(run)) {
    auto& handoff = run.board().bus().At<ZmhHandoff>(driver.handoff_address());
    handoff.flushes[5] = {.state = ZmhHandoff::FlushEntry::kRequested, .address = 0, .size = 0};
    wire::GfxInitRegion row{};
    row.context = 5;
    driver.RequestMapping(row);
    run.board().RunUntil([&] { return driver.MapRingRead() == 1; }, kReplyLimit, "the flush");
    run.Check("map ring as a secure cache flush",
              Format("context 5: flush entry %u", handoff.flushes[5].state),
              handoff.flushes[5].state == ZmhHandoff::FlushEntry::kDone);
    return;
  }
  const uint64_t address = wire::board::kFirmwareView + 0x1'0000'0000;
  wire::GfxInitRegion row{};
  row.virtual_address = address;
  row.physical_units = static_cast<uint32_t>(page.address / wire::GfxInitRegion::kPhysicalUnit);
  row.pages = 1;
  row.flags = static_cast<uint16_t>(wire::GfxInitRegion::kMap.mask() |
                                    wire::GfxInitRegion::kCacheable.mask());
  driver.RequestMapping(row);
  run.board().RunUntil([&] { return driver.MapRingRead() == 1; }, kReplyLimit, "the mapping");
  // The firmware releases a dependency through the new page: its count lives there.
  run.board().bus().Write32(page.address + wire::kDependencyCountOffset, 2);
  wire::DependencyReleaseArguments release{};
  release.type = static_cast<uint32_t>(wire::DeviceControl::kDependencyRelease);
  release.data_master = 1;
  release.record = address;
  driver.DeviceControl(release);
  driver.AwaitRingDrained(wire::kDeviceControlRing);
  const uint32_t count = run.board().bus().Read32(page.address + wire::kDependencyCountOffset);
  run.Check("map request, then a use of the page", Format("dependency count 2 -> %u", count),
            count == 1);
}

void CacheClean(Run& run, GpuBoard& gpu) {
  GpuDriver& driver = gpu.driver();
  for (const auto type : {wire::DeviceControl::kIgnored18, wire::DeviceControl::kCacheClean,
                          wire::DeviceControl::kIgnored19}) {
    wire::ValueArguments entry{};
    entry.type = static_cast<uint32_t>(type);
    driver.DeviceControl(entry, 1);
  }
  driver.AwaitRingDrained(wire::kDeviceControlRing);
  run.Check("device control 18, 20, 19 on a kick",
            Format("ring read index %u, kick-busy %u", driver.RingRead(wire::kDeviceControlRing),
                   driver.control().kick_busy),
            driver.control().kick_busy == 0);
}

void Sampling(Run& run, GpuBoard& gpu) {
  GpuDriver& driver = gpu.driver();
  wire::SamplingBufferArguments buffer{};
  buffer.type = static_cast<uint32_t>(wire::DeviceControl::kSamplingBuffer);
  buffer.ring = driver.FirmwareAddress(driver.sample_ring());
  buffer.ring_size = static_cast<uint32_t>(driver.sample_ring().bytes.size());
  driver.DeviceControl(buffer);
  wire::SamplingModeArguments mode{};
  mode.type = static_cast<uint32_t>(wire::DeviceControl::kSamplingMode);
  mode.interval_us = 100;
  mode.mode = 4;
  mode.tracking = 2;
  mode.options = 4;
  driver.DeviceControl(mode);
  driver.AwaitRingDrained(wire::kDeviceControlRing);
  const wire::GfxRootRecord& root = driver.root();
  run.Check(
      "counter-sampling ring and mode",
      Format("ring %u bytes, mode %u, interval %u ticks", uint32_t{root.sample_ring_size},
             root.sampling_mode, uint32_t{root.sampling_interval}),
      root.sample_ring == buffer.ring && root.sampling_mode == 4 && root.sampling_interval == 2400);
}

void WrongHaltToken(Run& run, GpuBoard& gpu) {
  gpu.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Halt(0x123));
  run.board().RunFor(1ms);
  run.Check("halt request with a wrong token", Format("fault state %u", gpu.driver().fault().state),
            gpu.driver().fault().state == 0);
}

/// A cold boot of the same board, then an init word of the wrong type.
void WrongInitWord(Run& run, GpuBoard& gpu) {
  gpu.Boot();
  gpu.host().Send(wire::kMessagesEndpoint, 0x00A0'0000'0000'0000 | gpu.driver().InitWord());
  const std::string message = gpu.host().crash_log().AwaitCrash().message();
  run.Check("init word of type 0xA0", message, message == "Unable to grab init data from host");
}

}  // namespace

void Job(Run& run) {
  GpuBoard gpu(run.board(), run.image());
  Boot(run, gpu);
  MapRequest(run, gpu);
  CacheClean(run, gpu);
  Sampling(run, gpu);
  WrongHaltToken(run, gpu);
  WrongInitWord(run, gpu);
}

}  // namespace rig
