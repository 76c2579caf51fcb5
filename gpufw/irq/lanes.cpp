#include "gpufw/irq/lanes.h"

#include "gpufw/power.h"
#include "gpufw/wire/power_registers.h"

namespace gpufw {
namespace {

constexpr uint64_t kLaneRegisters = wire::power_up_regs::kLanes;
constexpr int kNone = -1;
constexpr uint32_t kSettings = 30;

/// The setting in lanes 0 to 3 of each register that carries settings.
struct LaneRegister {
  uint64_t offset;
  int setting[4];
};
constexpr LaneRegister kLaneTable[] = {
    {0x17140, {12, 4, 6, 7}},      {0x17148, {13, 1, 2, 0}},       {0x17150, {16, 15, 5, 14}},
    {0x17158, {19, 18, 17, 8}},    {0x17160, {22, 21, 3, 20}},     {0x17168, {26, 25, 24, 23}},
    {0x17178, {9, 10, 27, kNone}}, {0x17180, {29, 28, 11, kNone}},
};

constexpr uint64_t kLaneMask = 0x3FF;

/// Bit `from` of o moved to bit `to`.
constexpr uint64_t Move(uint32_t o, uint32_t from, uint32_t to) {
  return uint64_t{o >> from & 1} << to;
}

uint64_t LaneOf(const wire::GfxControlRecord& control, uint32_t setting) {
  return uint64_t{control.lane_values[setting]} |
         uint64_t{control.lane_enable_a >> setting & 1} << 8 |
         uint64_t{control.lane_enable_b >> setting & 1} << 9;
}

}  // namespace

namespace lanes {

void WriteDefaults(const Registers& gpu, uint32_t o) {
  gpu.write64(kLaneRegisters + 0x00,
              0x101010101010307 | Move(o, 4, 25) | Move(o, 6, 41) | Move(o, 7, 57));
  gpu.write64(kLaneRegisters + 0x08, 0x101031401010101 | Move(o, 0, 57) | Move(o, 1, 25));
  gpu.write64(kLaneRegisters + 0x10, 0x307010103070307 | Move(o, 5, 41));
  gpu.write64(kLaneRegisters + 0x18, 0x101030703070307 | Move(o, 8, 57));
  gpu.write64(kLaneRegisters + 0x20, (o >> 3 & 1) != 0 ? 0x309030103070307 : 0x309010103070307);
  gpu.write64(kLaneRegisters + 0x28, 0x0308030803080308);
  gpu.write64(kLaneRegisters + 0x30, 0x100);
  gpu.write64(kLaneRegisters + 0x38, 0x30701010101 | (o & 0x200) | Move(o, 10, 25));
  gpu.write64(kLaneRegisters + 0x40, 0x10103090309);
}

}  // namespace lanes

void orvApplyLaneOverrides() {
  const wire::GfxControlRecord& control = *orvHost.control;
  const uint32_t overrides = base::ReadOnce(control.lane_overrides) & ((1u << kSettings) - 1);
  if (overrides == 0) return;
  const Registers gpu = Gpu();
  for (const LaneRegister& row : kLaneTable) {
    uint64_t value = gpu.read64(row.offset);
    bool changed = false;
    for (uint32_t lane = 0; lane < 4; ++lane) {
      const int setting = row.setting[lane];
      if (setting == kNone || (overrides >> setting & 1) == 0) continue;
      value = (value & ~(kLaneMask << 16 * lane)) | LaneOf(control, setting) << 16 * lane;
      changed = true;
    }
    if (changed) gpu.write64(row.offset, value);
  }
}

}  // namespace gpufw
