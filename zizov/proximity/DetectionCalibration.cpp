/*
 * Checks the host's calibration block and converts it into the figures that detection uses.
 * DeriveCalibration does not repeat the checks, so a block should pass CheckCalibrationBlock
 * first. The block's kind selects the pile-up fit, which in turn decides how the parameters are
 * scaled; PileupFitOf then packs them for PileupTable.
 */
#include "zizov/proximity/DetectionCalibration.h"

#include <numeric>

namespace proximity {
namespace {

/// x / 0 = 0, as the processor's own division gives for integers.
float Quotient(float dividend, float divisor) { return divisor == 0 ? 0 : dividend / divisor; }

// The limits belong to the upper class: 767 gives the rate fit, 768 and 1279 the line fit, 1280
// the wide one.
uint8_t FitKind(uint16_t kind) {
  if (kind >= 1280) return DerivedCalibration::kFitLineWide;
  if (kind >= 768) return DerivedCalibration::kFitLine;
  return DerivedCalibration::kFitRate;
}

}  // namespace

BlockCheck CheckCalibrationBlock(std::span<const std::byte, sizeof(CalibrationBlock)> bytes) {
  const CalibrationBlock block = *base::Load<CalibrationBlock>(bytes);
  if (block.marker != CalibrationBlock::kMarker || block.kind < CalibrationBlock::kLeastKind ||
      block.kind > CalibrationBlock::kMostKind)
    return BlockCheck::kBadHeader;
  // The sum runs over the whole block, its balancing byte included. If the other bytes add up to
  // 0x1234, that byte must be 0xCC, since 0x34 + 0xCC = 0x100.
  const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u, [](unsigned s, std::byte b) {
    return s + std::to_integer<unsigned>(b);
  });
  return sum % 256 == 0 ? BlockCheck::kAccepted : BlockCheck::kBadSum;
}

// effective_spads is not set here; while it is zero, PileupTable::Fit keeps its default table
// whatever the parameters say.
DerivedCalibration DefaultDerivedCalibration() {
  DerivedCalibration derived{};
  for (auto& gain : derived.gain_factor) gain = 1.0f;
  derived.crosstalk = 14.7f;
  derived.reference = 12.95f;
  derived.background = 9.054f;
  derived.level = 128.5f;
  derived.second_level = 127.0f;
  constexpr float kPileup[] = {283.4f, 282.1f, 7155.3f, 4008.1f, 184.8f, 229.0f};
  for (size_t i = 0; i < derived.pileup.size(); ++i) derived.pileup[i] = kPileup[i];
  derived.threshold_low = 2;
  derived.fit = DerivedCalibration::kFitLineWide;
  derived.gain_word = 2;
  return derived;
}

DerivedCalibration DeriveCalibration(const CalibrationBlock& block, float effective_spads) {
  DerivedCalibration derived{};
  derived.kind = block.kind;
  derived.threshold = block.threshold;
  derived.threshold_low = block.threshold_low;
  for (size_t i = 0; i < 4; ++i) {
    derived.distance_offset[i] = block.distance_base - block.distance_reference[i];
    const float gain = block.gain_reference[i];
    // A reference of 800 gives a factor of 1.25; a missing one (0) gives 1, which leaves the value
    // unscaled.
    derived.gain_factor[i] = gain == 0 ? 1.0f : 1000 / gain;
  }
  // F8 ... F40 are the crosstalk fit's constants, at their offsets in the block.
  auto f = [&](unsigned offset) { return block.fit[(offset - 8) / 4].get(); };
  const float o3 = derived.distance_offset[3];
  // With f(32) = 20, f(36) + o3 = 10 and f(40) = 40 this is 20 - 200 / 40 = 15. A zero f(40)
  // leaves f(32) unchanged.
  derived.crosstalk = f(32) - Quotient(f(32) * (f(36) + o3), f(40));
  const float y = (f(24) + o3) * f(20);
  // Reference x and background b solve x(b - f16) = f8(f12 + o3 - f16) and x(b - f28) = f20(f24 +
  // o3 - f28). If the right sides are 200 and 150 with f16 = 10 and f28 = 20, x is 50 / 10 = 5 and
  // b is 20 + 150 / 5 = 50. Equal f16 and f28 give x = 0 and b = f28.
  const float x2 =
      Quotient(f(8) * (f(12) + o3) - f(8) * f(16) - (y - f(20) * f(28)), f(28) - f(16));
  derived.reference = x2;
  derived.background = f(28) + Quotient(y, x2) - Quotient(f(20) * f(28), x2);
  derived.level = block.level;
  derived.second_level = block.second_level;
  derived.fit = FitKind(block.kind);
  const std::array<float, 6> parameters{block.pileup[0],      block.pileup[1],
                                        block.pileup[2],      block.pileup[3],
                                        block.pileup_more[0], block.pileup_more[1]};
  for (size_t i = 0; i < parameters.size(); ++i) {
    // Only the rate fit takes its parameters per SPAD. A count of zero turns them into zeros,
    // which PileupTable::Fit treats as missing.
    derived.pileup[i] = derived.fit == DerivedCalibration::kFitRate
                            ? Quotient(parameters[i], effective_spads)
                            : parameters[i];
  }
  derived.effective_spads = effective_spads;
  derived.spad_mask = block.spad_mask;
  derived.gain_word = derived.fit == DerivedCalibration::kFitLineWide ? block.gain_word : 0;
  return derived;
}

PileupFit PileupFitOf(const DerivedCalibration& derived) {
  PileupFit fit{.kind = derived.fit, .parameter = {}, .effective_spads = derived.effective_spads};
  for (size_t i = 0; i < fit.parameter.size(); ++i) fit.parameter[i] = derived.pileup[i];
  return fit;
}

}  // namespace proximity
