// Register groups 1 to 15 of the power-up, with the groups that the power side runs on its own:
// arbitration, the power controller and the Harrow block. "value" in a comment is the register's
// contents read just before the write.
#include "gpufw/irq/power_up_groups.h"

#include <algorithm>
#include <array>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbiter.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/irq/lanes.h"
#include "gpufw/power.h"
#include "gpufw/queues/queues.h"
#include "gpufw/settings.h"
#include "gpufw/variant.h"
#include "gpufw/wire/power_registers.h"
#include "gpufw/work.h"
#include "kernel/core/lock.h"

namespace gpufw {
namespace {

namespace regs = wire::power_up_regs;
namespace pc = wire::power_controller_regs;

constexpr uint32_t kSelect = wire::regs::kBankSelectValue;

enum Option : uint32_t { kOptA, kOptB, kOptC, kOptD, kOptE, kOptF };

uint32_t Opt(Option option) { return orvHost.config->power_up_options[option]; }
uint32_t ArbitrationOption() { return orvHost.config->arbitration_option; }

/// The register's bits outside `keep` replaced by `bits`, which are written as they stand.
void Replace64(const Registers& window, uint64_t offset, uint64_t keep, uint64_t bits) {
  window.write64(offset, (window.read64(offset) & keep) | bits);
}

void Group1FaultReports(const Registers& gpu) {
  const uint64_t bits = regs::kFaultReport.mask() |
                        (orvSettings.second_fault_kind ? regs::kSecondFaultReport.mask() : 0);
  for (uint32_t bank = 0; bank < 3; ++bank) {
    gpu.write32(regs::kBankSelect[bank], kSelect);
    gpu.set64(regs::kBankFaultControl[bank], bits);
  }
}

void Group2Arbitration(const Registers& gpu) {
  namespace option = regs::arbitration_option;
  const uint32_t c = ArbitrationOption();
  if (option::kUnarbitrated.in(c)) {
    gpu.write64(regs::kArbitrationControl, regs::kModesUnarbitrated);
    return;
  }
  orvArbitrationSetup();
  // Bit 0 is clear here, so bits 2 and 1 alone decide.
  gpu.write64(regs::kArbitrationControl,
              (option::kReducedModes.in(c) ? regs::kModesReduced : regs::kModesDefault) |
                  (option::kNoExtraMode.in(c) ? 0 : regs::kModesExtra));
}

void Group4(const Registers& gpu) {
  if (!kVariant.group4_always && orvHost.config->register_group_option == 0) return;
  gpu.write32(regs::kGroup4Select, kSelect);
  gpu.set64(regs::kGroup4Control, regs::kGroup4Enable.mask());
}

void Group5(const Registers& gpu) {
  gpu.write32(regs::kBankSelect[0], kSelect);
  if (Opt(kOptA) != 0)
    gpu.modify64(regs::kOptionAControl, regs::kOptionAField, regs::kOptionAValue);
}

void Group6(const Registers& gpu) {
  for (const auto& [offset, value] : regs::kGroup6) gpu.write64(offset, value);
}

void Group7Banks(const Registers& gpu) {
  kernel::RecursiveLockGuard hold(orvLocks.sampling);
  gpu.write32(regs::kBankA, kSelect);
  gpu.write32(regs::kBankB, kSelect);
  for (uint32_t k = 0; k < wire::GfxConfigRecord::kBankValues; ++k) {
    gpu.write64(regs::kBankAValues + 8 * k, orvHost.config->bank_a_values[k]);
    gpu.write64(regs::kBankBValues + 8 * k, orvHost.config->bank_b_values[k]);
  }
}

/// Selects a register for the trace block and sets bits in the value it shows.
void TraceSelect(const Registers& gpu, uint64_t selected, uint64_t bits) {
  gpu.write64(regs::kTraceSelect, regs::kTraceSelectMode | selected);
  gpu.write64(regs::kTraceValue, gpu.read64(selected) | bits);
}

void Group8(const Registers& gpu) {
  gpu.write32(regs::kGroup8Clear, 0);
  if (orvHost.config->trace_select != 0) TraceSelect(gpu, regs::kTracedA, regs::kTracedABits);
  if (Opt(kOptB) != 0) gpu.set64(regs::kBankAControl, regs::kOptionBBit.mask());
  if (Opt(kOptC) != 0) TraceSelect(gpu, regs::kTracedC, regs::kTracedCBits);
}

/// The sleep block's timings and fields after its value: the bits in `keep` stay.
struct SleepWrite {
  uint64_t offset;
  uint32_t keep;
  uint32_t bits;
};
constexpr SleepWrite kSleepWrites[] = {
    {wire::sleep_regs::kTiming80, 0xC000C000, 0xEA0155},
    {wire::sleep_regs::kTiming84, 0xC000C000, 0x1000071},
    {wire::sleep_regs::kTiming78, 0xC0C0C0C0, 0x180A151F},
    {wire::sleep_regs::kField2C, ~0x7F00u, 0x3C00},
    {wire::sleep_regs::kField30, ~0x7F00u, 0},
};

void Group9SleepBlock() {
  namespace sleep = wire::sleep_regs;
  const Registers block = Window(wire::Window::kSleep);
  block.set32(sleep::kControl70, sleep::kControl70Bits);
  block.write32(sleep::kValue60, orvHost.config->sleep_block_value);
  for (const SleepWrite& write : kSleepWrites)
    block.write32(write.offset, (block.read32(write.offset) & write.keep) | write.bits);
}

void Group10(const Registers& gpu) {
  gpu.write32(regs::kBankSelect[1], kSelect);
  gpu.write32(regs::kGroup10Control, regs::kGroup10ControlValue);
  gpu.write64(regs::kGroup10A, regs::kGroup10Value);
  Replace64(gpu, regs::kGroup10B, ~regs::kOptionDBit.mask(),
            uint64_t{Opt(kOptD)} << regs::kOptionDBit.shift);
  gpu.write32(regs::kBankSelect[2], kSelect);
  gpu.write64(regs::kGroup10C, regs::kGroup10Value);
  if (Opt(kOptE) != 0)
    Replace64(gpu, regs::kGroup10D, ~regs::kOptionEField.mask(),
              uint64_t{Opt(kOptE)} << regs::kOptionEField.shift);
  gpu.write64(regs::kPowerUpBase, regs::kPowerUpBaseAddress.in(orvHost.root->power_up_base));
  gpu.write64(regs::kGroup10F, Opt(kOptF));
}

void Group13(const Registers& gpu) {
  for (const uint64_t select : regs::kBankSelect) gpu.write32(select, kSelect);
  for (const uint64_t size : wire::regs::kWorkSizes) gpu.write64(size, wire::regs::kWorkSizeSetup);
  namespace control = wire::regs::sampling_control;
  gpu.set64(wire::regs::kSamplingControl, control::kSetup3.mask() | control::kSetup4.mask());
}

/// The compute data master's state record asks for a stop once it is up again.
void Group14Tracking() {
  OrvTrackingRearm();
  const auto bytes =
      HostBytes(orvHost.root->data_master_states[2] + wire::compute_state::kStopAtPowerUp, 4);
  if (bytes && base::ReadOnce(*base::View<uint32_t>(*bytes)) != 0)
    orvStopFlags[static_cast<uint32_t>(DataMaster::kCompute)].requested = true;
}

/// Dynamic weights while several contexts are active, else the fixed ones.
void ArbitrationWeights() {
  if (arbitration::Disabled()) return;
  if (arbitration::orvArbiter.multi_context != 0) {
    arbitration::OrvArbWeights();
  } else {
    arbitration::FixedWeights();
  }
}

/// The five time slices: the default the first time, the saved ones later.
void ArbitrationSlices(uint16_t slice) {
  static bool filled = false;
  if (filled) {
    OrvArbSlicesApply();
    return;
  }
  for (uint32_t unit = 0; unit < kArbUnits; ++unit)
    arbitration::orvArbiter.slices[unit] = {.slice = slice,
                                            .kind = static_cast<uint8_t>(std::min(unit, 2u)),
                                            .queue = static_cast<uint8_t>(unit < 2 ? 0 : unit - 2)};
  filled = true;
}

}  // namespace

namespace power_up {

void WriteGroups() {
  const Registers gpu = Gpu();
  Group1FaultReports(gpu);
  Group2Arbitration(gpu);
  gpu.set64(wire::regs::kArbitrationApply, wire::regs::kApply.mask());
  Group4(gpu);
  Group5(gpu);
  Group6(gpu);
  Group7Banks(gpu);
  Group8(gpu);
  Group9SleepBlock();
  Group10(gpu);
  lanes::WriteDefaults(gpu, orvHost.config->lane_option);
  if (orvHost.control->lane_overrides != 0) orvApplyLaneOverrides();
  Group13(gpu);
  Group14Tracking();
  if ((ArbitrationOption() & 1) == 0) ArbitrationWeights();
}

}  // namespace power_up

namespace {

namespace arb_regs = wire::arbitration_regs;

/// Where each unit's level and weight lie in the host's words, by arbitration unit.
struct ArbitrationUnit {
  base::Field level;   ///< In the host's level word.
  base::Field weight;  ///< In the host's weight word.
};
constexpr ArbitrationUnit kArbitrationUnits[] = {
    {{.shift = 8, .width = 2}, {.shift = 24, .width = 6}},
    {{.shift = 6, .width = 2}, {.shift = 18, .width = 6}},
    {{.shift = 0, .width = 2}, {.shift = 0, .width = 6}},
    {{.shift = 2, .width = 2}, {.shift = 6, .width = 6}},
    {{.shift = 4, .width = 2}, {.shift = 12, .width = 6}},
};
static_assert(std::size(kArbitrationUnits) == std::size(arb_regs::kUnits));
constexpr uint64_t kArbitrationDefaults[] = {0x1B, 0x47, 0x17, 0x17, 0x17};
constexpr uint32_t kCustomApplied = 2;

/// The firmware's copy of the host's custom-arbitration word, taken once.
constinit uint32_t custom_copy = 0;
constinit bool custom_copied = false;

}  // namespace

void orvArbitrationHostWeights() {
  const Registers gpu = Gpu();
  wire::GfxControlRecord& control = *orvHost.control;
  const uint32_t slice = base::ReadOnce(control.time_slice);
  const uint32_t levels = control.arbitration_levels;
  const uint32_t weights = control.arbitration_weights;
  for (uint32_t i = 0; i < std::size(kArbitrationUnits); ++i) {
    const ArbitrationUnit& unit = kArbitrationUnits[i];
    gpu.write64(arb_regs::kUnits[i], arb_regs::kSlice.of(slice) |
                                         arb_regs::kWeight.of(unit.weight.in(weights)) |
                                         arb_regs::kLevel.of(unit.level.in(levels)));
  }
  custom_copy = kCustomApplied;
  base::WriteOnce(control.custom_arbitration, kCustomApplied);
}

void orvArbitrationSetup() {
  const Registers gpu = Gpu();
  wire::GfxControlRecord& control = *orvHost.control;
  if (!custom_copied) {
    custom_copy = base::ReadOnce(control.custom_arbitration);
    custom_copied = true;
  }
  const uint32_t slice = base::ReadOnce(control.time_slice);
  // Once taken, the host's levels and weights hold for every later power-up too: the registers
  // lose them while the GPU is off. The word's value 2 only tells the periodic check that they
  // are applied.
  if (custom_copy != 0) {
    orvArbitrationHostWeights();
  } else {
    for (uint32_t i = 0; i < std::size(kArbitrationUnits); ++i) {
      // The pixel unit's default has no time slice.
      const uint64_t time = i == 1 ? 0 : arb_regs::kSlice.of(slice);
      gpu.write64(arb_regs::kUnits[i], time | kArbitrationDefaults[i]);
    }
  }
  ArbitrationSlices(static_cast<uint16_t>(slice));
}

void orvPowerControllerInit() {
  const Registers power = Window(wire::Window::kPower);
  power.modify32(wire::power_regs::kEventControl, wire::power_regs::kEventMode, 0);
  if ((power.read32(pc::kEnable) & pc::kEnabled) == 0) {
    power.write32(pc::kBase,
                  static_cast<uint32_t>(orvHost.config->power_controller_base >> pc::kBaseShift));
    power.write32(pc::kDelayA, pc::kDelay);
    power.write32(pc::kDelayB, pc::kDelay);
    for (const uint64_t offset : pc::kCleared) power.write32(offset, 0);
    power.write32(pc::kEnable, pc::kEnabled);
  }
  for (uint32_t i = 0; i < std::size(orvHost.root->saved_power_words); ++i)
    power.write32(pc::kSavedWords + 4 * i, orvHost.root->saved_power_words[i]);
}

void orvHarrowSetup() {
  const Registers power = Window(wire::Window::kPower);
  power.write32(pc::kHarrowEnable, 1);
  power.clear32(pc::kHarrowControl, pc::kHarrowControlCleared.mask());
  const auto* record = HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record);
  if (record == nullptr || record->power_management == 0 || !orvPowerManagementEnabled()) return;
  power.modify32(pc::kHarrowMode, pc::kHarrowModeField, pc::kHarrowManaged);
  for (uint32_t i = 0; i < wire::GpuPowerRecord::kHarrowWords; ++i)
    power.write32(pc::kHarrowWords + 4 * i, record->harrow_words[i]);
}

}  // namespace gpufw
