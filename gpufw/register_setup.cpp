// The register set-up for counter sampling: fixed values, then the host's list of register writes.
#include <algorithm>

#include "gpufw/access.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"

namespace gpufw {
namespace {

namespace regs = wire::regs;
// The event code kRegisterSetup is 0x607, and bits 8 to 12 of it give 6.
constexpr uint32_t kTraceClass = 6;  // Class 0x40.

// Applies one entry in a fixed order: bank select, auxiliary registers, then the target. A zero
// pre_write means there is no bank select to write.
void Apply(const wire::GfxRegWrite& entry) {
  const Registers gpu = Gpu();
  if (entry.pre_write != 0) gpu.write32(entry.pre_write, regs::kBankSelectValue);
  const uint64_t auxiliary = wire::GfxRegWrite::kAuxiliaryGroup.in(entry.control);
  const uint32_t writes = entry.auxiliary_writes;
  // Any other count skips the auxiliary registers. With 3, the value 4 goes to offsets 16 and 8
  // above the base, and then auxiliary_value goes to the base itself.
  if (writes >= 1 && writes <= 4) {
    for (uint32_t i = writes; i > 1; --i) gpu.write32(auxiliary + 8 * (i - 1), 4);
    gpu.write32(auxiliary, entry.auxiliary_value);
  }
  const uint64_t target = wire::GfxRegWrite::kWordIndex.in(entry.control) * 4;
  // Bits outside `clear` and `set` keep their value, and a bit in both ends up set.
  gpu.write32(target, (gpu.read32(target) & ~uint32_t{entry.clear}) | entry.set);
}

}  // namespace

// The fixed values come before the host's list, so an entry that names the same register has the
// last word.
void OrvHALRegisterSetup() {
  const Registers gpu = Gpu();
  for (const uint64_t offset : regs::kBankSelects) gpu.write32(offset, regs::kBankSelectValue);
  for (const uint64_t offset : regs::kWorkSizes) gpu.write64(offset, regs::kWorkSizeSetup);
  namespace control = regs::sampling_control;
  gpu.set64(regs::kSamplingControl, control::kSetup3.mask() | control::kSetup4.mask());
  gpu.write64(regs::kSamplingInterval, 0);
  wire::GfxRootRecord& root = *orvHost.root;
  if ((root.sampling_options & 1) != 0)
    gpu.write64(
        regs::kSamplingControl,
        (gpu.read64(regs::kSamplingControl) & ~control::kHold.mask()) | control::kRun.mask());
  orvCounterSampleTimeReset(gpu.ReadSplit64(regs::kCycleCounterLow, regs::kCycleCounterHigh));

  // Clamped because the count lies in the shared root record and indexes a fixed array.
  const uint32_t count = std::min<uint32_t>(root.register_write_count, wire::kMaxRegWrites);
  uint32_t present = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const wire::GfxRegWrite& entry = root.register_writes[i];
    const uint64_t kind = wire::GfxRegWrite::kKind.in(entry.control);
    // Empty entries are neither counted nor applied; a counted-only entry raises `present` but
    // touches no register.
    if (kind == wire::GfxRegWrite::kEmpty) continue;
    ++present;
    if (kind != wire::GfxRegWrite::kCountedOnly) Apply(entry);
  }
  // The field has two meanings. For a list of 10 with 3 empty entries it holds 10 when option bit
  // 2 is set, otherwise 3.
  root.unapplied_or_descriptors = (root.sampling_options & 4) != 0 ? count : count - present;
  if (const auto area = HostBytes(root.work_area, root.work_area_size))
    std::ranges::fill(*area, std::byte{0});
  if (TraceOn(kTraceClass)) gpu_trace(trace_event::kRegisterSetup, 0, count, present);
}

}  // namespace gpufw
