// Counter sampling as the host configures it through device control, and the GPU's own hardware
// sampler. Each configuration change first stops a run and lets the sampler thread park.
#include "gpufw/sampling.h"

#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "kernel/arch/cache.h"
#include "kernel/core/thread.h"
#include "kernel/dev/timebase.h"

namespace gpufw {

constinit SamplerState orvSampler;

namespace {

namespace regs = wire::regs;
// Keeps bits 4 to 39: a 40-bit address aligned to 16 bytes.
constexpr uint64_t kAddress16 = 0xFFFFFFFFF0;
constexpr uint64_t kCounterBlock = 0x11000;
constexpr uint32_t kMaxSelections = 64;

wire::GfxRootRecord& Root() { return *orvHost.root; }
wire::GfxCounterGroupSlot& Slot0() { return Root().counter_groups[0]; }

/// Types 4, 5, 7 and 8 stop what runs and wait for the sampler to park.
void StopRun() {
  // `active` must be cleared before the wait, since the sampler thread leaves its loop only when
  // it reads zero. The wait is skipped unless orvSamplingStart has marked the firmware sampler as
  // used.
  Root().sampling_enabled = 0;
  orvSampler.active = 0;
  if (orvSampler.firmware_sampler) orvBoostAndWaitIdle(orvThreads.sampler_thread);
}

void ResetRingOffsets() {
  orvHost.control->sample_read_offset = 0;
  orvHost.control->sample_write_offset = 0;
}

// Turns the host's word into microseconds at 65 per unit, with 0 meaning 8125. A word of 10 gives
// 650 and is raised to 1000; 100 gives 6500. Words above 0xFFFE all give 0x40FFBF, which is 65535
// * 65, so the product cannot overflow.
uint32_t DrainTimeoutUs() {
  const uint32_t word = base::ReadOnce(orvHost.control->drain_timeout);
  if (word == 0) return 8125;
  if (word > 0xFFFE) return 0x40FFBF;
  return std::max<uint32_t>(word * 65, 1000);
}

// Requests a drain and polls until bit 0 of the request register clears. A timeout is logged but
// not reported to the caller, and the release write follows in both cases.
void Drain() {
  const Registers power = Window(wire::Window::kPower);
  const Registers gpu = Gpu();
  power.write64(wire::power_regs::kDrainGate, 0);
  gpu.write64(regs::kDrainRequest, regs::kDrainRequestValue);
  const uint64_t limit = uint64_t{DrainTimeoutUs()} * base::kTicksPerMicro;
  const uint64_t start = _mrl_timebase_now().count();
  while ((gpu.read64(regs::kDrainRequest) & 1) != 0) {
    if (_mrl_timebase_now().count() - start > limit) {
      orvLog("ERROR: CPMS poll timeout.");
      break;
    }
    hal::relax();
  }
  power.write64(wire::power_regs::kDrainRelease, 0);
}

// Does nothing unless the slot is configured, so repeated stops do not overwrite the saved
// positions. Sampling is turned off first and the positions are read back afterwards, so that a
// later orvSamplingHwStart programs the sampler with them again.
void StopSlot0(bool with_hardware) {
  wire::GfxCounterGroupSlot& slot = Slot0();
  if (slot.configured == 0) return;
  const Registers gpu = Gpu();
  if (Root().sampling_mode == 1)
    gpu.write64(regs::kSamplingControl,
                gpu.read64(regs::kSamplingControl) & ~regs::sampling_control::kRun.mask());
  gpu.write64(regs::kSamplingInterval, 0);
  if (with_hardware) orvSamplingHwStop();
  slot.addresses[1] = gpu.read64(regs::kSamplerSecond);
  slot.addresses[2] = gpu.read64(regs::kSamplerThirdCopy);
  slot.configured = 0;
}

// Leaves the selections and the configured flag alone. The zero in addresses[0] makes
// orvSamplingStart refuse a hardware run when this is slot 0.
void ClearSlot(wire::GfxCounterGroupSlot& slot) {
  slot.group_control = 0;
  slot.group_control_wide = 0;
  slot.buffer_size = 0;
  for (auto& address : slot.addresses) address = 0;
}

}  // namespace

void orvSamplingSettingsLoad() {
  orvSampler.selection_count = 0;
  orvSampler.counter_block = kCounterBlock;
  orvSampler.groups = orvSettings.counter_groups;
}

void orvSamplingStateInit() {
  orvSampler.active = 0;
  orvSampler.samples = 0;
  // The count is the upper half of the settings word, limited to the 64 entries of SamplerState's
  // selection array.
  const uint32_t count = std::min<uint32_t>(orvSettings.sampling_settings >> 32, kMaxSelections);
  orvSampler.selection_count = count;
  orvSampler.groups = orvSettings.counter_groups;
  orvSampler.counter_block = kCounterBlock;
  orvSampler.firmware_sampler = false;
  MRL_cache_clean(&orvSampler, sizeof orvSampler);
}

// Programs the hardware sampler from slot 0 and marks the slot configured at the end, which is
// what lets StopSlot0 act on it later.
void orvSamplingHwStart() {
  wire::GfxCounterGroupSlot& slot = Slot0();
  const Registers gpu = Gpu();
  gpu.write64(regs::kSamplerGroupControl,
              slot.group_control | uint64_t{slot.group_control_wide} << 8);
  const uint64_t start = slot.addresses[0] & kAddress16;
  gpu.write64(regs::kSamplerStart, start);
  // Adding the mask and masking again subtracts 16 modulo 2^40, giving the last 16-byte unit of
  // the buffer. A start of 0x1000 with size 0x100 gives 0x10F0.
  gpu.write64(regs::kSamplerLast, (start + slot.buffer_size + kAddress16) & kAddress16);
  gpu.write64(regs::kSamplerSecond, slot.addresses[1] & kAddress16);
  gpu.write64(regs::kSamplerThird, slot.addresses[2] & kAddress16);
  gpu.write64(regs::kSamplerThirdCopy, slot.addresses[2] & kAddress16);
  gpu.write64(regs::kSamplerFourth, (slot.addresses[3] & kAddress16) | 1ull << 63);
  gpu.write64(regs::kSamplerFifth, (slot.addresses[4] & kAddress16) | 1ull << 63);
  gpu.write64(regs::kSampleMarker, regs::kSampleMarkerValue);
  // Limited again here, because the slot lies in the root record and not in firmware memory.
  const uint32_t count = std::min<uint32_t>(slot.selection_count, wire::kMaxSelections);
  for (uint32_t i = 0; i < count; ++i)
    gpu.write32(regs::kSamplerSelections + 4 * i, slot.selections[i]);
  if (Root().sampling_mode == 1)
    gpu.write64(regs::kSamplingControl,
                (gpu.read64(regs::kSamplingControl) & ~regs::sampling_control::kHold.mask()) | 1);
  // Without selections the interval register is left as it was.
  if (count != 0) {
    const uint8_t tracking = Root().tracking_flags;
    uint64_t value = gpu.read64(regs::kSamplingInterval);
    // Tracking bit 1 sets bits 33 to 44 and 46 to 49, or clears them when it is off. Bit 45 keeps
    // its value either way.
    value = (tracking & 2) != 0 ? value | 0x3DFFE00000000 : value & 0xFFFC200000000000;
    const bool interval_on = (tracking & 1) != 0;
    // The stored interval is in ticks. Dividing first drops any remainder below 24: 24000 ticks
    // become 1000000, while 23 become 0.
    const uint64_t interval = interval_on ? uint64_t{Root().sampling_interval / 24} * 1000 : 0;
    // Replaces the low 33 bits: the interval in bits 0 to 31 and its enable in bit 32.
    value = (value & ~base::LowBits(33)) | uint64_t{interval_on} << 32 | (interval & 0xFFFFFFFF);
    gpu.write64(regs::kSamplingInterval, value);
  }
  slot.configured = 1;
}

// Returns at once when the sampler is not active, so callers may stop it twice. The state
// registers are cleared and both busy conditions waited out before the active register is written,
// and only then is the third address saved.
void orvSamplingHwStop() {
  const Registers gpu = Gpu();
  if (gpu.read64(regs::kSamplerActive) == 0) return;
  if ((Root().tracking_flags & 4) != 0) Drain();
  for (uint32_t i = 0; i < regs::kSamplingStateCount; ++i)
    gpu.write64(regs::kSamplingState + 8 * i, 0);
  // Both waits also end when a recovery is pending, so a GPU that has stopped responding does not
  // hold the caller here.
  while ((gpu.read64(regs::kDrainStatus) & regs::kDrainStatusBusy) != 0 && !RecoveryPending())
    hal::relax();
  while ((gpu.read64(regs::kSamplerBusy) & 0x7F) != 0 && !RecoveryPending()) hal::relax();
  gpu.write64(regs::kSamplerActive, 0);
  Slot0().addresses[2] = gpu.read64(regs::kSamplerThirdCopy);
}

// Zeroes the mode, tracking, options and interval along with installing the buffers, so
// orvSamplingMode has to come after this call to have an effect.
void orvSamplingBuffer(uint64_t ring, uint32_t ring_size, uint64_t area, uint32_t area_size) {
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  StopRun();
  wire::GfxRootRecord& root = Root();
  root.sample_ring = ring;
  root.sample_ring_size = ring_size;
  const uint64_t old_area = root.work_area;
  // When the work area is being taken away, its cached data is written back while the root record
  // still holds its address and size.
  if (area == 0 && old_area != 0 && HostBytes(old_area, root.work_area_size))
    MRL_cache_clean(hal::Address(old_area), root.work_area_size);
  root.work_area = area;
  root.work_area_size = area_size;
  ResetRingOffsets();
  root.sampling_mode = 0;
  root.tracking_flags = 0;
  root.sampling_options = 0;
  root.sampling_interval = 0;
}

// Stops the run before changing the settings it reads, and restarts the ring from offset 0. The
// interval arrives in microseconds and is kept in ticks.
void orvSamplingMode(uint32_t interval_us, uint8_t mode, uint8_t tracking, uint8_t options) {
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  StopRun();
  ResetRingOffsets();
  wire::GfxRootRecord& root = Root();
  root.sampling_mode = mode;
  root.tracking_flags = tracking;
  root.sampling_options = options;
  root.sampling_interval = interval_us * base::kTicksPerMicro;
}

// Returns silently without a ring, and also without a slot 0 buffer unless option bit 2 asks for
// the firmware sampler alone. The register set-up runs before the hardware sampler starts, and
// sampling is marked enabled last.
void orvSamplingStart() {
  wire::GfxRootRecord& root = Root();
  const bool firmware_only = (root.sampling_options & 4) != 0;
  if (root.sample_ring == 0 || (!firmware_only && Slot0().addresses[0] == 0)) return;
  OrvHALRegisterSetup();
  if (firmware_only) {
    if ((root.tracking_flags & 0x9) != 0 && !orvSampler.firmware_sampler)
      orvSampler.firmware_sampler = true;
  } else {
    orvSamplingHwStart();
  }
  root.sampling_enabled = 1;
}

// The sampler thread is stopped before the slot, so it no longer touches the sampling registers
// while the positions are saved.
void orvSamplingStop() {
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  StopRun();
  StopSlot0(true);
}

// Stops the slot only: sampling_enabled and `active` stay as they are.
void orvSamplingPowerDown() { StopSlot0(true); }

// Refills all the slots from the host's descriptors. `keep_running` only skips StopSlot0, which
// would save the positions and drop the configured flag; the hardware sampler is stopped in both
// cases.
void orvSamplingGroups(bool keep_running, uint64_t descriptors, uint8_t count,
                       uint8_t group_control, uint16_t group_control_wide) {
  if (!keep_running) StopSlot0(true);
  orvSamplingHwStop();
  const uint32_t groups = std::min<uint32_t>(count, wire::kCounterGroupSlots);
  for (uint32_t i = 0; i < wire::kCounterGroupSlots; ++i) {
    wire::GfxCounterGroupSlot& slot = Root().counter_groups[i];
    const uint64_t address = descriptors + 64 * i;
    const auto* descriptor =
        i < groups ? HostRecord<wire::GfxCounterGroupDescriptor>(address) : nullptr;
    // Slots past `count` and descriptors that are unreachable or have no buffer are cleared, so no
    // slot keeps addresses from an earlier set-up.
    if (descriptor == nullptr || descriptor->buffer == 0) {
      ClearSlot(slot);
      continue;
    }
    slot.group_control = group_control;
    slot.group_control_wide = group_control_wide;
    slot.buffer_size = descriptor->size;
    slot.addresses[0] = descriptor->buffer;
    slot.addresses[1] = descriptor->second;
    slot.addresses[2] = descriptor->third;
    // These two point into the descriptor itself, not to a buffer it names. For slot 1 they are
    // descriptors + 96 and descriptors + 112.
    slot.addresses[3] = address + 32;
    slot.addresses[4] = address + 48;
  }
}

// Copies the lists with the sampler stopped. The registers are not written here;
// orvSamplingHwStart loads slot 0's selections when it next runs.
void orvSamplingSelections() {
  orvSamplingHwStop();
  for (uint32_t i = 0; i < wire::kCounterGroupSlots; ++i) {
    const wire::GfxSelectionList& list = orvHost.control->selection_lists[i];
    wire::GfxCounterGroupSlot& slot = Root().counter_groups[i];
    const uint32_t count = std::min<uint32_t>(list.count, wire::kMaxSelections);
    slot.selection_count = count;
    for (uint32_t k = 0; k < count; ++k) slot.selections[k] = list.selections[k];
  }
}

void orvRegisterListLoad() {
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  StopRun();
  const wire::GfxControlRecord& control = *orvHost.control;
  // The host's count is read once and clamped, so the copy and the stored count agree even if the
  // host changes the word meanwhile. The entries take effect when OrvHALRegisterSetup next runs.
  const uint32_t count =
      std::min<uint32_t>(base::ReadOnce(control.register_write_count), wire::kMaxRegWrites);
  wire::GfxRootRecord& root = Root();
  std::copy_n(control.register_writes, count, root.register_writes);
  root.register_write_count = count;
}

}  // namespace gpufw
