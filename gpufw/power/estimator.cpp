// The power model's registers: the estimator words for the state in force, and at power-up the
// estimator's fixed set-up and the host's coefficients.
#include <array>

#include "base/arithmetic.h"
#include "gpufw/access.h"
#include "gpufw/power.h"
#include "gpufw/power/power_model.h"
#include "gpufw/variant.h"
#include "gpufw/wire/power_registers.h"

namespace gpufw {
namespace {

namespace regs = wire::estimator_regs;
using regs::kCoefficientWords, regs::kControl;
constexpr uint64_t kTemperature = 0;
constexpr float kUnitsPerDegree = 64;

struct Write {
  uint64_t offset;
  uint64_t value;
};
constexpr Write kFixedSetup[] = {
    {0x10ED0, 0}, {0x10ED8, 0x0040201008040201}, {0x10EE0, 0x1111111111111111}, {0x10EE8, 0},
    {0x10EF0, 0},
};
constexpr Write kFixedSetup2[] = {
    {0x10EF8, 0x000F000000000000},
    {0x10F00, 0x000F000000000000},
    {0x10F08, 0x0F111111},
    {0x10F10, 0x000F2222},
    {0x10F18, 0xF333},
};

/// A counter group: an optional 32-bit control word at its base, values, then its enable word.
struct CounterGroup {
  uint64_t base;
  bool control;
  std::array<Write, 21> values;
  uint32_t count;
  uint64_t enable;
};
constexpr CounterGroup kGroups[] = {
    {0x12300,
     true,
     {{{0x12390, 40},
       {0x12398, 16},
       {0x123A0, 28},
       {0x123A8, 89},
       {0x123B0, 19},
       {0x123B8, 35},
       {0x123C0, 563}}},
     7,
     0x12388},
    {0x13B00, true, {{{0x13B40, 1}, {0x13B48, 11}}}, 2, 0x13B38},
    {0x1AA40, false, {{{0x1AA48, 129}, {0x1AA50, 8}, {0x1AA58, 2}}}, 3, 0x1AA40},
    {0x1A630, false, {{{0x1A638, 1023}, {0x1A640, 15}}}, 2, 0x1A630},
    {0x16BA0, false, {{{0x16BB0, 1023}, {0x16BA8, 11}}}, 2, 0x16BA0},
    {0x1AF00, true, {{{0x1AF30, 0}}}, 1, 0x1AF28},
    {0x1B300, true, {{{0x1B330, 0}}}, 1, 0x1B328},
    {0x11C00,
     true,
     {{{0x11D90, 12}, {0x11D98, 22}, {0x11DA0, 6},  {0x11DA8, 1},  {0x11DB0, 6},  {0x11DB8, 4},
       {0x11DC0, 8},  {0x11DC8, 6},  {0x11DD0, 19}, {0x11DD8, 30}, {0x11DE0, 12}, {0x11DE8, 12},
       {0x11DF0, 7},  {0x11E08, 4},  {0x11E10, 17}, {0x11E18, 42}, {0x11E20, 51}, {0x11E28, 4},
       {0x11E30, 1},  {0x11E38, 23}, {0x11E40, 5}}},
     21,
     0x11D88},
    {0x13F00, true, {{{0x13F40, 33}, {0x13F48, 83}}}, 2, 0x13F38},
    {0x1A300, true, {{{0x1A360, 0}, {0x1A368, 0}, {0x1A370, 66}, {0x1A378, 72}}}, 4, 0x1A358},
    {0x13300, true, {{{0x13330, 12}}}, 1, 0x13328},
    {0x18B00,
     true,
     {{{0x18B90, 57},
       {0x18B98, 28},
       {0x18BA0, 922},
       {0x18BA8, 0},
       {0x18BB0, 1},
       {0x18BB8, 59},
       {0x18BC0, 51}}},
     7,
     0x18B88},
    {0x15800,
     true,
     {{{0x158C8, 4}, {0x158D0, 1}, {0x158D8, 37}, {0x158A0, 81}, {0x158B0, 56}, {0x158B8, 4}}},
     6,
     0x15898},
    {0x14F90,
     false,
     {{{0x14FA8, 17}, {0x14FB0, 82}, {0x14FB8, 28}, {0x14FC8, 5}, {0x14F98, 41}, {0x14FA0, 11}}},
     6,
     0x14F90},
    {0x14B00,
     true,
     {{{0x14B80, 13}, {0x14B88, 7}, {0x14B90, 2}, {0x14B70, 4}, {0x14B78, 15}}},
     5,
     0x14B68},
};

PowerModelInputs InputsFor(uint32_t state, const wire::GpuPowerRecord& power) {
  const wire::GfxConfigRecord& config = *orvHost.config;
  const uint32_t s = state & 0xF;
  const uint32_t word = Window(wire::kTemperatureWindow).read32(kTemperature);
  return {.core_mv = config.core_mv[s],
          .rail_mv = config.rail_mv[s],
          .threshold_mv = config.threshold_mv,
          .leakage_weight = config.leakage_weight[s],
          .rail_ratio = config.rail_ratio[s],
          .core_leakage = power.core_leakage,
          .rail_leakage = power.rail_leakage,
          .temperature = static_cast<float>(word & 0x7FFF) / kUnitsPerDegree,
          .shift = orvHost.control->estimator_shift};
}

void FixedSetup(const Registers& gpu) {
  for (const Write& w : kFixedSetup) gpu.write64(w.offset, w.value);
  gpu.set64(kControl, regs::kSetupFirst.mask());
  for (const Write& w : kFixedSetup2) gpu.write64(w.offset, w.value);
  gpu.set64(kControl, regs::kSetupSecond.mask());
  for (const CounterGroup& group : kGroups) {
    if (group.control) gpu.write32(group.base, regs::kGroupControl);
    for (uint32_t i = 0; i < group.count; ++i)
      gpu.write64(group.values[i].offset, group.values[i].value);
    gpu.write64(group.enable, 1);
  }
}

void Coefficients(const Registers& gpu, wire::GpuPowerRecord& record) {
  const Registers power = Window(wire::Window::kPower);
  power.set32(regs::kHarrowEstimator, regs::kHarrowCoefficients.mask());
  const wire::GfxControlRecord& control = *orvHost.control;
  const bool reload = record.host_flag != 0;
  if (reload) {
    record.host_flag = 0;
    record.coefficients[1] = control.estimator_coefficients[1];
    record.coefficients[2] = control.estimator_coefficients[2];
  }
  gpu.write64(kCoefficientWords[1], record.coefficients[1]);
  gpu.write64(kCoefficientWords[2], record.coefficients[2]);
  gpu.modify64(kControl, regs::kMode, regs::kModeCoefficients);
  if (record.second_coefficients != 0 && orvPowerManagementEnabled()) {
    power.set32(regs::kHarrowEstimator, regs::kHarrowSecondCoefficients.mask());
    // The host's words 0 and 3 to 7 go to the record's 0 and 3 to 7; 7 replaces the control.
    if (reload) {
      record.coefficients[0] = control.estimator_coefficients[0];
      for (uint32_t i = 3; i < 8; ++i) record.coefficients[i] = control.estimator_coefficients[i];
    }
    gpu.write64(kCoefficientWords[0], record.coefficients[0]);
    for (uint32_t i = 3; i < 7; ++i) gpu.write64(kCoefficientWords[i], record.coefficients[i]);
    gpu.write64(kControl, record.coefficients[7]);
  }
  gpu.set64(regs::kCounterEnable, regs::kCounterEnableBits);
  gpu.write64(regs::kEnergyCounters[0], orvPowerCounters.current);
  gpu.write64(regs::kEnergyCounters[1], orvPowerCounters.previous);
  power.modify32(wire::power_regs::kEventControl, wire::power_regs::kEventMode, 1);
}

}  // namespace

void orvPowerModelUpdate(uint32_t step) {
  if (step < 1 || step > 3) return;
  wire::GpuPowerRecord* power = orvPowerRecord();
  if (power == nullptr || power->power_management == 0 || !orvPowerManagementEnabled()) return;
  const PowerModelInputs in = InputsFor(power->current_state, *power);
  const Registers gpu = Gpu();
  power->temperature = base::SaturateCast<uint32_t>(in.temperature);
  if (step != 3) gpu.write64(regs::kDynamicWord, PowerModelDynamicWord(in));
  gpu.write64(regs::kLeakageWord,
              PowerModelLeakageWord(in, LeakageConstantsOf(kVariant.constant_set)));
  if (step != 1) return;
  FixedSetup(gpu);
  Coefficients(gpu, *power);
}

}  // namespace gpufw
