// `WORK_MARK`: the begin and end marks of a piece of work for counter sampling. The begin mark
// programs the unit's size register from the work command, sets the counter hardware up once,
// and either wakes the firmware's sampler or leaves a 0xFEED mark for the GPU's own sampler.
#include <algorithm>

#include "gpufw/access.h"
#include "gpufw/controllist/list.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/work.h"
#include "hal/cpu.h"

namespace gpufw::controllist {
namespace {

/// Sampling flags, byte 0x846 of the root record.
constexpr base::Bit kMarkBegin{0}, kSampleWork{1}, kMarkAlways{3}, kTrackingWindow{2};
/// Byte 0x847: the firmware's sampler takes the marks.
constexpr base::Bit kFirmwareSampler{2};
constexpr uint32_t kTraceBegin = 0x600, kTraceEnd = 0x601;
constexpr uint32_t kSourceBegan = 1, kSourceEnded = 2;
namespace regs = wire::regs;

struct SizeRegisters {
  uint64_t first;
  uint64_t second;  ///< 0 for none.
  uint32_t low;     ///< Offsets in the work command.
  uint32_t high;
};
/// By command type: vertex, pixel, pixel second kind, compute.
constexpr SizeRegisters kSizes[4] = {
    {regs::kWorkSizes[0], regs::kWorkSizes[1], 1340, 1344},
    {regs::kWorkSizes[1], 0, 2084, 2088},
    {regs::kWorkSizes[1], 0, 2084, 2088},
    {regs::kWorkSizes[2], 0, 612, 616},
};

/// The sampling state's registers 1 to 6 take these for sampled work; its last one takes
/// `kMarkState` with begin marks, its first `kTrackingState` with the tracking window.
constexpr uint64_t kSampleValues[6] = {40, 20, 2688, 1344, 0x142000, 0xA1000};
constexpr uint64_t kMarkState = 2, kTrackingState = 0x8000;
constexpr uint64_t kLastState = regs::kSamplingState + 8 * (regs::kSamplingStateCount - 1);
/// Window 0, the tracking window.
namespace tracking = wire::power_regs;
constexpr uint32_t kTrackingModeValue = 3;
constexpr uint32_t kDefaultPeriod = 0x8000007D, kPeriodOn = 0x80000000, kPeriodLimit = 0xFFFF;

/// What the firmware reports of itself to the tracking window. Nothing sets it yet, so the
/// window takes its defaults.
struct FirmwareStatus {
  uint32_t window_period = 0;  ///< u32 at 56.
  uint32_t window_shape = 0;   ///< u32 at 60.
};
constinit FirmwareStatus orvFirmwareStatus;

uint32_t Clamp(uint32_t value) { return std::min(value, regs::kSizeLimit); }

void SizeWrite(uint64_t work) {
  const auto head = HostBytes(work, 4);
  const uint32_t type = head ? uint32_t{*base::Load<base::Le<uint32_t>>(*head)} : ~0u;
  if (type > 3) {
    orvLog("Invalid command type (%u)", type);
    return;
  }
  const SizeRegisters& sizes = kSizes[type];
  const auto bytes = HostBytes(work, sizes.high + 4);
  if (!bytes) return;
  const uint32_t low = *base::Load<base::Le<uint32_t>>(*bytes, sizes.low);
  const uint32_t high = *base::Load<base::Le<uint32_t>>(*bytes, sizes.high);
  const uint64_t value = regs::kSizeHigh.of(Clamp(high)) | regs::kSizeLow.of(Clamp(low));
  const Registers gpu = Gpu();
  gpu.write64(sizes.first, value);
  if (sizes.second != 0) gpu.write64(sizes.second, value);
}

void TrackingWindow() {
  const Registers window = Window(wire::Window::kPower);
  const uint32_t v = orvFirmwareStatus.window_period;
  window.write32(tracking::kTrackingPeriod,
                 v == 0 ? kDefaultPeriod : kPeriodOn | std::min(v, kPeriodLimit));
  for (const uint64_t reg : tracking::kTrackingCleared) window.write32(reg, 0);
  window.write32(tracking::kTrackingMode, kTrackingModeValue);
  const uint32_t w = orvFirmwareStatus.window_shape;
  const uint32_t shape = w == 0 ? 0xF06 : w < 13 ? 0xD06 : w > 21 ? 0x1506 : (w << 8 | 6);
  const Registers gpu = Gpu();
  constexpr uint32_t kMask = regs::kTrackingShapeMask;
  gpu.write32(regs::kTrackingShape, (gpu.read32(regs::kTrackingShape) & ~kMask) | (shape & kMask));
}

/// The counter hardware's set-up, once.
void CountersSetup(uint8_t flags) {
  const Registers gpu = Gpu();
  if (gpu.read32(regs::kSamplerActive) != 0) return;
  const uint32_t n = orvHost.root->counter_groups[0].selection_count;
  if (n != 0) {
    for (uint32_t i = 0; i < regs::kSamplingStateCount; ++i)
      gpu.write64(regs::kSamplingState + 8 * i, 0);
    while ((gpu.read64(regs::kDrainStatus) & regs::kDrainStatusBusy) != 0 && !RecoveryPending())
      hal::relax();
    const uint64_t cores = uint64_t{n - 1} & 0xFF;
    const uint64_t replicated = cores << 8 | cores << 24 | cores << 40 | cores << 56;
    for (const uint64_t reg : regs::kSamplerCores) gpu.write64(reg, replicated);
    if (kSampleWork.in(flags)) {
      for (uint32_t i = 0; i < 6; ++i)
        gpu.write64(regs::kSamplingState + 8 * (i + 1), kSampleValues[i]);
    }
    if (kMarkBegin.in(flags)) gpu.write64(kLastState, kMarkState);
    if (kTrackingWindow.in(flags)) gpu.write64(regs::kSamplingState, kTrackingState);
  }
  gpu.write32(regs::kSamplerActive, 1);
  if (kTrackingWindow.in(flags)) TrackingWindow();
}

}  // namespace

Flow WorkMark(Command& command) {
  if (!command.Fetch(wire::kWorkMarkSize)) return Flow::kFault;
  const wire::GfxRootRecord& root = *orvHost.root;
  const bool sampling = root.sampling_enabled != 0;
  const uint8_t flags = root.tracking_flags;
  const auto tag = wire::kWorkMarkTag.as<uint32_t>(command.word);
  const uint32_t first = command.U32(4), second = command.U32(8);
  const uint64_t work = command.U64(12);
  const auto* pointer = HostBytes(work, 1) ? HostBytes(work, 1)->data() : nullptr;
  const bool marks = kMarkBegin.in(flags) || kMarkAlways.in(flags);
  if (!wire::kBeginForm.in(command.word)) {
    if (sampling && kSampleWork.in(flags))
      orvCounterSample(kSourceEnded, tag, command.subqueue, first, second, pointer);
    if (marks && TraceOn(6))
      gpu_trace(kTraceEnd, orvSampler.active << 4 | tag, first, second, work);
    return Flow::kNext;
  }
  if (!sampling) return Flow::kNext;
  SizeWrite(work);
  if (!kFirmwareSampler.in(root.sampling_options)) CountersSetup(flags);
  if (kSampleWork.in(flags))
    orvCounterSample(kSourceBegan, tag, command.subqueue, first, second, pointer);
  if (marks) {
    // The current work is the sampler's run: it samples while the run is active.
    orvSampler.run_values[0] = first;
    orvSampler.run_values[1] = second;
    orvSampler.active = 1;
    if (TraceOn(6)) gpu_trace(kTraceBegin, tag, first, second, work);
    if (kFirmwareSampler.in(root.sampling_options)) {
      SamplerWake();
    } else {
      Gpu().write64(regs::kSampleMarker, regs::kSampleMarkerValue | first);
    }
  }
  return Flow::kNext;
}

}  // namespace gpufw::controllist
