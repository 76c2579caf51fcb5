// The arbitration test modes of the periodic check: the arbitration mode toggled between data
// masters, time slices swapped, and weights routed from test patterns to the five arbitration
// registers.
#include <algorithm>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/recovery/progress.h"
#include "gpufw/wire/registers.h"

namespace gpufw::progress {
namespace {

constexpr uint32_t kRegisters = 5, kUnits = 4;
/// The arbitration registers, in routing order: compute sub-queues 0 to 2, pixel, vertex.
constexpr uint64_t kArbitration[kRegisters] = {
    wire::arbitration_regs::kUnits[2], wire::arbitration_regs::kUnits[3],
    wire::arbitration_regs::kUnits[4], wire::arbitration_regs::kUnits[1],
    wire::arbitration_regs::kUnits[0]};
constexpr uint32_t kFinalRegister = 4;  ///< The vertex unit's, whose share is written first.
constexpr uint64_t kMode = wire::regs::kArbitrationModes, kApply = wire::regs::kArbitrationApply;
constexpr base::Field kWeight{.shift = 0, .width = 8};
using wire::arbitration_regs::kSlice;
constexpr base::Bit kPixelMode{20};
constexpr base::Field kPixelModes{.shift = 20, .width = 2};

// Each row adds up to 60, like the default weights, and has no zero. A unit's weight sum is
// therefore zero only when no register is routed to it.
constexpr uint8_t kPatterns[10][kRegisters] = {
    {12, 12, 12, 12, 12}, {4, 8, 12, 16, 20}, {16, 12, 8, 4, 20}, {4, 8, 12, 20, 16},
    {16, 12, 8, 20, 4},   {20, 12, 16, 8, 4}, {20, 12, 16, 4, 8}, {4, 10, 20, 16, 10},
    {4, 4, 8, 36, 8},     {4, 2, 30, 12, 12},
};

// Shared by WeightsRoute, which decides the registers of each unit, and RandomWeights, which
// replaces one unit's weights. The applied bytes are the routing last written, so an unchanged
// routing costs no register writes.
struct Routing {
  uint8_t weights[kUnits][kRegisters] = {
      {8, 8, 8, 24, 12}, {8, 8, 8, 24, 12}, {8, 8, 8, 24, 12}, {8, 8, 8, 24, 12}};
  uint32_t routed[kUnits] = {};  ///< Bit k: register k follows the unit.
  uint8_t applied[kRegisters] = {};
  bool reset_pending = true;
};
constinit Routing routing;

/// The compute state record's arbitration-mode flag and the pixel state record's.
constexpr uint32_t kComputeModeFlag = wire::compute_state::kModeFlag,
                   kPixelModeFlag = wire::pixel_state::kModeFlag;

// Changes one field and keeps the rest of the register, which matters because weight and time
// slice share the arbitration registers.
void Modify(uint64_t offset, base::Field field, uint64_t value) {
  Gpu().modify64(offset, field, value);
}

void Apply() { Gpu().set64(kApply, wire::regs::kApply.mask()); }

// Turns weights into shares of 32, with the unit number in the low two bits. With unit 0's
// defaults and all five registers routed, the sum is 60 and the vertex share 12 * 32 / 60 = 6. The
// sum then drops to 48, giving compute 5 each and pixel 16. The largest value, 32 << 2 | 3 = 131,
// fits the 8-bit field.
void UnitApply(uint32_t unit) {
  const uint32_t routed = routing.routed[unit];
  const uint8_t* weights = routing.weights[unit];
  uint32_t sum = 0;
  for (uint32_t k = 0; k < kRegisters; ++k) {
    if ((routed >> k & 1) != 0) sum += weights[k];
  }
  if (sum == 0) return;
  // The sum is captured by reference, so shares computed after the vertex weight is taken out are
  // relative to what remains.
  const auto share = [&](uint32_t k) { return (unit & 3) | (weights[k] * 32 / sum) << 2; };
  if ((routed >> kFinalRegister & 1) != 0) {
    Modify(kArbitration[kFinalRegister], kWeight, share(kFinalRegister));
    sum -= weights[kFinalRegister];
    if (sum == 0) return;
  }
  for (uint32_t k = 0; k < kFinalRegister; ++k) {
    if ((routed >> k & 1) != 0) Modify(kArbitration[k], kWeight, share(k));
  }
}

// Reads as 0 when the data master has no state record; FlagSet then stores nothing, so a toggle
// would choose 1 every time.
uint32_t Flag(uint32_t dm, uint32_t offset) {
  const DmState state = DmState::Of(dm);
  return state ? base::ReadOnce(state.Word(offset)) : 0;
}
void FlagSet(uint32_t dm, uint32_t offset, uint32_t value) {
  if (const DmState state = DmState::Of(dm)) base::WriteOnce(state.Word(offset), value);
}

void PixelModeToggle(const CheckSettings& settings) {
  const uint32_t flipped = Flag(1, kPixelModeFlag) == 0 ? 1 : 0;
  if ((settings.pattern & 0x8) != 0) {
    // Both mode bits are cleared first, so bit 21 ends at 0 and only bit 20 follows the flag.
    Modify(kMode, kPixelModes, 0);
    Modify(kMode, {.shift = kPixelMode.shift, .width = 1}, flipped);
  } else {
    Modify(kArbitration[3], kSlice, settings.time_slices[2]);
    for (uint32_t k = 0; k < 3; ++k) Modify(kArbitration[k], kSlice, settings.time_slices[1]);
  }
  Apply();
  FlagSet(1, kPixelModeFlag, flipped);
}

}  // namespace

// Pattern bits 0 to 2 choose the compute modes to write, bits 4 to 6 the compute registers that
// get the third time slice. For 0x21, sub-queue 0 gets the mode and sub-queue 1 the third slice,
// while the other four registers get the second.
void ArbitrationToggle(const CheckSettings& settings, uint32_t mode) {
  for (uint32_t k = 0; k < 3; ++k) {
    if ((settings.pattern >> k & 1) != 0) Modify(kMode, wire::regs::ComputeMode(k), mode & 3);
  }
  if ((settings.pattern & 0x70) != 0) {
    for (uint32_t k = 0; k < 3; ++k) {
      const bool chosen = (settings.pattern >> (4 + k) & 1) != 0;
      Modify(kArbitration[k], kSlice, chosen ? settings.time_slices[2] : settings.time_slices[1]);
    }
    Modify(kArbitration[3], kSlice, settings.time_slices[1]);
    Modify(kArbitration[4], kSlice, settings.time_slices[1]);
  }
  Apply();
}

void ComputeModeToggle(const CheckSettings& settings) {
  const uint32_t flipped = Flag(2, kComputeModeFlag) == 0 ? 1 : 0;
  ArbitrationToggle(settings, flipped);
  FlagSet(2, kComputeModeFlag, flipped);
}

void ArbitrationTestModes(const CheckSettings& settings, uint32_t count) {
  const uint32_t mode = orvHost.config->arbitration_test_mode;
  // Mode 0 allows both toggles, 2 only the compute one, 4 only the pixel one, and 1 neither. The
  // pattern must also have a bit for that toggle, and the period must be due.
  if ((mode & 0x5) == 0 && (settings.pattern & 0x77) != 0 && Due(count, settings.pattern_period)) {
    ComputeModeToggle(settings);
    if ((mode & 0x3) != 0) return;
  }
  if ((mode & 0x3) == 0 && (settings.pattern & 0x88) != 0 && Due(count, settings.pattern_period))
    PixelModeToggle(settings);
}

void WeightsRoute() {
  const uint8_t* bytes = orvHost.control->weight_routing;
  const bool any = std::any_of(bytes, bytes + kRegisters, [](uint8_t b) { return b != 0; });
  // Done once, at the first nonzero routing, so that weights left in the registers do not mix with
  // the routed ones.
  if (any && routing.reset_pending) {
    for (const uint64_t offset : kArbitration) Modify(offset, kWeight, 0);
    routing.reset_pending = false;
  }
  if (std::equal(bytes, bytes + kRegisters, routing.applied)) return;
  const uint32_t unit0_before = routing.routed[0];
  for (uint32_t& routed : routing.routed) routed = 0;
  for (uint32_t k = 0; k < kRegisters; ++k) {
    if (bytes[k] != 0) {
      // The lowest set bit picks the unit, two bits per unit: 0x04 gives 2 / 2 = unit 1, and 0x40
      // gives unit 3. The byte must be nonzero here.
      routing.routed[std::countr_zero(bytes[k]) / 2 % kUnits] |= 1u << k;
    } else if (routing.applied[k] != 0) {
      // A register that has just lost its routing is cleared, since UnitApply writes only routed
      // registers.
      Modify(kArbitration[k], kWeight, 0);
    }
    routing.applied[k] = bytes[k];
  }
  if (routing.routed[0] != unit0_before) UnitApply(0);
  for (uint32_t unit = 1; unit < kUnits; ++unit) UnitApply(unit);
  Apply();
}

void RandomWeights(uint64_t cycles) {
  const auto low = static_cast<uint32_t>(cycles), high = static_cast<uint32_t>(cycles >> 32);
  // Mixes the counter with itself shifted right by 8 bits. The result picks both the pattern,
  // modulo 10, and the unit, from its low two bits.
  const uint32_t x = low ^ (high << 24 | low >> 8);
  std::copy_n(kPatterns[x % 10], kRegisters, routing.weights[x & 3]);
  UnitApply(x & 3);
  Apply();
}

}  // namespace gpufw::progress
