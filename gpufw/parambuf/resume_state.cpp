// `SAVE_STATE` and `RESTORE_STATE`: the two resume registers of the vertex or pixel unit, kept in
// the work's resume record while the work is stopped part-way.
#include "gpufw/access.h"
#include "gpufw/parambuf/parambuf.h"

namespace gpufw {
namespace {

struct ResumeLayout {
  uint64_t save[2];     ///< Registers read when saving.
  uint64_t restore[2];  ///< Registers written when restoring.
  uint32_t offsets[2];  ///< In the record.
};
constexpr ResumeLayout kUnits[2] = {
    {{wire::vertex_regs::kRemaining, wire::vertex_regs::kDone},
     {wire::vertex_regs::kRemaining, wire::vertex_regs::kDone},
     {44, 52}},
    {{wire::pixel_regs::kSaved[0], wire::pixel_regs::kSaved[1]},
     {wire::pixel_regs::kRestore[0], wire::pixel_regs::kRestore[1]},
     {264, 272}},
};
constexpr uint64_t kVertexResumeAddress = wire::vertex_regs::kResumeAddress,
                   kVertexControl = wire::vertex_regs::kControl,
                   kPixelControl = wire::pixel_regs::kControl;
constexpr uint32_t kVertexAddressField = 36;
constexpr uint32_t kRecordBytes = 280;

}  // namespace

bool OrvResumeState(uint32_t unit, uint64_t record, bool save) {
  if (unit > 1) return true;
  const auto bytes = HostBytes(record, kRecordBytes);
  if (!bytes) return false;
  const ResumeLayout& layout = kUnits[unit];
  const Registers gpu = Gpu();
  if (save) {
    for (uint32_t i = 0; i < 2; ++i)
      (void)base::Store(*bytes, base::Le<uint64_t>(gpu.read64(layout.save[i])), layout.offsets[i]);
    (void)base::Store(*bytes, base::Le<uint32_t>(1), 0);
    return true;
  }
  for (uint32_t i = 0; i < 2; ++i)
    gpu.write64(layout.restore[i], *base::Load<base::Le<uint64_t>>(*bytes, layout.offsets[i]));
  if (unit == 0) {
    const uint64_t address = *base::Load<base::Le<uint64_t>>(*bytes, kVertexAddressField);
    gpu.write64(kVertexResumeAddress, address & ~uint64_t{3});
    gpu.clear64(kVertexControl, wire::vertex_regs::kControlRestoreCleared);
  } else {
    gpu.set32(kPixelControl, wire::pixel_regs::kRestored.mask());
  }
  return true;
}

}  // namespace gpufw
