// The cell-accumulation routines: the scalar forms and their 8-lane twins over the row walk of
// cell_rows.h, and the lane decisions of the twins.
#include <utility>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/cell_rows.h"

namespace PDAF::PixelEngine {

namespace cell_rows {

namespace {

// The lane shift takes its amount as a template argument, so the fold tries each constant and
// applies the one equal to the runtime shift. With no match the value comes back unshifted, hence
// the range check in the caller.
template <size_t... kShifts>
lanes::I16x8 ShiftBy(lanes::I16x8 value, int8_t shift, std::index_sequence<kShifts...>) {
  lanes::I16x8 result = value;
  ((shift == static_cast<int8_t>(kShifts) ? (result = lanes::SaturatingShiftLeft<kShifts>(value), 0)
                                          : 0),
   ...);
  return result;
}

}  // namespace

// Lanes must not be negative: the fallback reads them as unsigned, and the two paths would then
// disagree. DecideVector meets this, as its factors stay within 0 to 32767.
lanes::I16x8 SaturatingShift(lanes::I16x8 value, int8_t shift) {
  if (shift >= 0 && shift < 16) return ShiftBy(value, shift, std::make_index_sequence<16>{});
  // Outside the immediate range: the same saturation, lane by lane.
  return lanes::portable::Map<int16_t>(
      [shift](int16_t x) {
        return static_cast<int16_t>(Strength(static_cast<uint16_t>(x), shift));
      },
      value);
}

void DecideVector(const uint16_t w0[8], const uint16_t w1[8], const uint16_t w2[8],
                  int8_t phaseShift, Decision out[8]) {
  using lanes::U16x8, lanes::I16x8;
  const U16x8 words0 = U16x8::Load(w0), words1 = U16x8::Load(w1), words2 = U16x8::Load(w2);
  const U16x8 one = U16x8::Splat(1), zero = U16x8::Splat(0), five = U16x8::Splat(5);
  const U16x8 flagNotPhase = lanes::BitAnd(words0, one);
  const U16x8 flagLowClass = lanes::BitAnd(words0, U16x8::Splat(phase_flags::kLowClassNotPhase));
  const U16x8 flagSkip = lanes::BitAnd(words0, U16x8::Splat(phase_flags::kSkip));
  // The arithmetic shift keeps the sign, giving the same 13-bit value as HighValue in the scalar
  // walk.
  const I16x8 p = lanes::ShiftRight<3>(lanes::AsSigned(words0));
  const I16x8 c = lanes::ShiftRight<3>(lanes::AsSigned(words1));
  const U16x8 k = lanes::BitAnd(words1, U16x8::Splat(7));
  // Comparisons yield all-ones or all-zeros lanes, so this serves both as a selector and, masked
  // with one, as the number 1.
  const U16x8 highClass = lanes::Greater(k, five);

  // The lane weight: the count field, plus one unless flag bit 0 is set.
  const U16x8 weight =
      lanes::Add(lanes::BitAnd(words2, U16x8::Splat(15)), lanes::Subtract(one, flagNotPhase));
  const U16x8 v = lanes::ShiftRight<4>(words2);
  const U16x8 c16 = lanes::SaturatingShiftLeft<4>(lanes::AsUnsigned(lanes::Abs(c)));
  // |c| × 4 for classes 6 and 7, |c| × 8 for the others: |c| = 100 gives 400 or 800. Even a
  // saturated c16 ends at 32767, which still fits a signed lane.
  const U16x8 m = lanes::Select(highClass, lanes::ShiftRight<2>(c16), lanes::ShiftRight<1>(c16));
  const U16x8 phaseValue =
      lanes::ShiftRight<1>(lanes::SaturatingShiftLeft<4>(lanes::AsUnsigned(lanes::Abs(p))));
  // At most 8 × 4095 = 32760, so the signed view below stays positive. A weight of 1 halves to 0:
  // such a sample raises the bin's count but adds no magnitude or phase.
  const U16x8 weighted = lanes::MultiplyLow(lanes::ShiftRight<1>(weight), v);
  // The doubling high half equals the scalar walk's product >> 15. With weight 4, v = 1000 and m =
  // 800, 2000 × 800 >> 15 is 48; a phaseShift of 2 makes it 192, and the magnitude is then 192 ×
  // 800 >> 15 = 4.
  const I16x8 strength = SaturatingShift(
      lanes::SaturatingDoublingHighHalf(lanes::AsSigned(weighted), lanes::AsSigned(m)), phaseShift);
  const I16x8 magnitude = lanes::SaturatingDoublingHighHalf(strength, lanes::AsSigned(m));
  const I16x8 phase = lanes::SaturatingDoublingHighHalf(strength, lanes::AsSigned(phaseValue));

  // Classes 5 and 6 share bin 5 and class 7 takes bin 6, leaving seven bins for each sign
  // relation.
  const U16x8 classFolded = lanes::Subtract(k, lanes::BitAnd(highClass, one));
  const I16x8 signedZero = I16x8::Splat(0);
  // Zero counts as positive, as in the scalar walk. Equal signs add 7: class 7 goes to bin 13, or
  // to bin 6 when the signs differ.
  const U16x8 sameSign = lanes::Equal(lanes::Greater(signedZero, p), lanes::Greater(signedZero, c));
  const U16x8 bin = lanes::Add(classFolded, lanes::BitAnd(sameSign, U16x8::Splat(7)));
  // Weight is 0 only when flag bit 0 is set and the count field is 0.
  const U16x8 toPhaseSums = lanes::BitOr(
      lanes::BitAnd(lanes::Greater(flagLowClass, zero), lanes::Greater(U16x8::Splat(6), k)),
      lanes::Equal(weight, zero));
  const U16x8 skip = lanes::Greater(flagSkip, zero);

  for (size_t lane = 0; lane < lanes::kLanes; ++lane) {
    // Skip outranks the other routes, but Apply still adds the sample's intensity to the cell.
    const Route route = skip[lane] != 0          ? Route::kNone
                        : toPhaseSums[lane] != 0 ? Route::kPhaseSums
                                                 : Route::kBin;
    // The terms are computed for each lane whatever its route; Apply reads them only for kBin.
    // Lanes past the end of a short batch hold zero words, and AccumulateVector ignores their
    // decisions.
    out[lane] = {route, static_cast<uint8_t>(bin[lane]), weight[lane],
                 static_cast<uint16_t>(magnitude[lane]), static_cast<uint16_t>(phase[lane])};
  }
}

}  // namespace cell_rows

using cell_rows::AccumulateScalar, cell_rows::AccumulateVector;

// The phase is XORed with t after each sample, so t = 1 alternates between a phase pair and t = 0
// holds it. The counter is added to, not reset.
void accumulateCellRow(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t, const SubReader& unit0,
                       const SubReader& unit1, CellAccumulator* cellRow, uint32_t& counter) {
  AccumulateScalar<cell_rows::SplitSingle>(n, q, phaseShift, t, unit0, unit1, cellRow, counter);
}

void accumulateCellRowVector(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t,
                             const SubReader& unit0, const SubReader& unit1,
                             CellAccumulator* cellRow, uint32_t& counter) {
  AccumulateVector<cell_rows::SplitSingle>(n, q, phaseShift, t, unit0, unit1, cellRow, counter);
}

void accumulatePackedCellRow(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t,
                             const SubReader& unit0, const SubReader& unit1,
                             CellAccumulator* cellRow, uint32_t& counter) {
  AccumulateScalar<cell_rows::PackedSingle>(n, q, phaseShift, t, unit0, unit1, cellRow, counter);
}

// Eight records are loaded at once only while one unit still has eight. With 10 samples in unit 0,
// the second batch gathers its last 2 and then 6 of unit 1 one by one.
void accumulatePackedCellRowVector(int32_t n, uint32_t q, int8_t phaseShift, uint32_t t,
                                   const SubReader& unit0, const SubReader& unit1,
                                   CellAccumulator* cellRow, uint32_t& counter) {
  AccumulateVector<cell_rows::PackedSingle>(n, q, phaseShift, t, unit0, unit1, cellRow, counter);
}

// Here n, q and the counter are in steps of two samples, and the toggle is 0 because the format
// fixes the phase for the row.
void accumulateCellRowPairs(int32_t n, uint32_t q, int8_t phaseShift, const SubReader& unit0,
                            const SubReader& unit1, CellAccumulator* cellRow, uint32_t& counter) {
  AccumulateScalar<cell_rows::SplitPairs>(n, q, phaseShift, 0, unit0, unit1, cellRow, counter);
}

void accumulateCellRowPairsVector(int32_t n, uint32_t q, int8_t phaseShift, const SubReader& unit0,
                                  const SubReader& unit1, CellAccumulator* cellRow,
                                  uint32_t& counter) {
  AccumulateVector<cell_rows::SplitPairs>(n, q, phaseShift, 0, unit0, unit1, cellRow, counter);
}

void accumulatePackedCellRowPairs(int32_t n, uint32_t q, int8_t phaseShift, const SubReader& unit0,
                                  const SubReader& unit1, CellAccumulator* cellRow,
                                  uint32_t& counter) {
  AccumulateScalar<cell_rows::PackedPairs>(n, q, phaseShift, 0, unit0, unit1, cellRow, counter);
}

// Pair formats gather their phase words step by step, since the eight-step load handles strides of
// 3 or 4 words.
void accumulatePackedCellRowPairsVector(int32_t n, uint32_t q, int8_t phaseShift,
                                        const SubReader& unit0, const SubReader& unit1,
                                        CellAccumulator* cellRow, uint32_t& counter) {
  AccumulateVector<cell_rows::PackedPairs>(n, q, phaseShift, 0, unit0, unit1, cellRow, counter);
}

}  // namespace PDAF::PixelEngine
