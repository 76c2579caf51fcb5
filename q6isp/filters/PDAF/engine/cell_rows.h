// One sample row into the cells it crosses: the walk shared by every cell-accumulation routine and
// by the pass's own handling of pattern kinds 0 and 2. A format says where a step's phase words and
// pixel values lie and where its phase sums go. The scalar walk adds each sample as it decides it;
// the vector walk decides eight at a time and applies the decisions to the cells in sample order.
//
// The two forms differ only where the engine's definition says so: the vector weight of a sample
// with flag bit 0 is its count field alone (so it may still reach a bin), |c| = 4096 and
// |p| = 4096 saturate instead of wrapping, and the vector walk takes the phase once at the start
// of the row and keeps toggling it into unit 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/lanes.h"
#include "q6isp/filters/PDAF/engine/PixelEngineReaders.h"
#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine::cell_rows {

namespace lanes = base::lanes;

enum class Route : uint8_t { kNone, kPhaseSums, kBin };

/// What one sample adds: to a bin (with its three terms), to the phase sums, or nothing.
struct Decision {
  Route route;
  uint8_t bin;
  uint16_t weight;
  uint16_t magnitude;
  uint16_t phase;
};

namespace phase_flags {
inline constexpr uint16_t kNotPhase = 1u << 0;
inline constexpr uint16_t kLowClassNotPhase = 1u << 1;
inline constexpr uint16_t kSkip = 1u << 2;
}  // namespace phase_flags

/// The signed 13-bit value above the three low bits of a word.
inline int32_t HighValue(uint16_t word) { return static_cast<int16_t>(word) >> 3; }

/// min(32767, P << shift) for P in 0..32767; a negative shift shifts right. The shift is the
/// pass's `phaseShift`, the same for every sample of a row, so its direction and amount are taken
/// once.
class StrengthRule {
 public:
  explicit StrengthRule(int8_t shift)
      : left_(shift >= 0),
        amount_(static_cast<uint32_t>(shift >= 0 ? (shift > 32 ? 32 : shift)
                                                 : (-shift > 31 ? 31 : -shift))) {}
  uint32_t operator()(uint32_t p) const {
    if (!left_) return p >> amount_;
    const uint64_t shifted = uint64_t{p} << amount_;
    return shifted > 32767 ? 32767 : static_cast<uint32_t>(shifted);
  }

 private:
  bool left_;
  uint32_t amount_;
};

inline uint32_t Strength(uint32_t p, int8_t shift) { return StrengthRule(shift)(p); }

/// SQSHL of every lane by the runtime `shift`.
lanes::I16x8 SaturatingShift(lanes::I16x8 value, int8_t shift);

/// The decisions of eight samples at once, in 16-bit lanes.
void DecideVector(const uint16_t w0[8], const uint16_t w1[8], const uint16_t w2[8],
                  int8_t phaseShift, Decision out[8]);

inline void AddIntensity(CellAccumulator& cell, uint32_t x) {
  cell.sampleCount += 1;
  cell.intensitySum += x;
  cell.intensitySquareSum += uint64_t{x} * x;
}

/// Phases outside H0-V1 (a unit without an area of that orientation) have no sums: dropped.
inline void AddPhaseSum(CellAccumulator& cell, int32_t phase, uint32_t a, uint32_t b) {
  if (phase < 0 || phase >= static_cast<int32_t>(kChannels)) return;
  PhaseSum& sum = cell.phases[phase];
  sum.count += 1;
  sum.sumA += a;
  sum.sumB += b;
}

inline void AddToBin(CellAccumulator& cell, const Decision& decision) {
  CellAccumulator::Bin& bin = cell.bins[decision.bin];
  bin.count += decision.weight;
  bin.magnitude += decision.magnitude;
  bin.phase += decision.phase;
}

// Formats. `kPixelStep` and `kPhaseStep` are u16 words a step; `kWordsAt` is where in the step's
// phase data the phase words lie; a fixed phase is taken once at the start of the row.

/// Split layouts, one sample a step: a focus-pixel pair {first, second} and a phase triple.
struct SplitSingle {
  static constexpr size_t kPixelStep = 2, kPhaseStep = 3, kWordsAt = 0;
  static constexpr bool kPhaseFixed = false;
  static uint32_t Intensity(const uint16_t* pixels, const uint16_t*, int32_t) {
    return pixels[1] >> 4;
  }
  static void PhaseSums(CellAccumulator& cell, const uint16_t* pixels, const uint16_t*,
                        int32_t phase, uint32_t) {
    AddPhaseSum(cell, phase, pixels[1] >> 4, pixels[0] >> 4);
  }
};

/// Packed layouts, one 8-byte record a step: the phase words and a 12-bit-scale value.
struct PackedSingle {
  static constexpr size_t kPixelStep = 0, kPhaseStep = 4, kWordsAt = 0;
  static constexpr bool kPhaseFixed = false;
  static uint32_t Intensity(const uint16_t*, const uint16_t* record, int32_t phase) {
    const int32_t p = HighValue(record[0]);
    return static_cast<uint16_t>((phase & 1) == 0 ? record[3] + p : record[3] - p);
  }
  static void PhaseSums(CellAccumulator& cell, const uint16_t*, const uint16_t* record,
                        int32_t phase, uint32_t x) {
    AddPhaseSum(cell, phase, x, record[3]);
  }
};

/// Split layouts, two samples a step: a group {first, second, third, unused} and two phase
/// triples, of which the second is read; the phase sums go to H0 and H1.
struct SplitPairs {
  static constexpr size_t kPixelStep = 4, kPhaseStep = 6, kWordsAt = 3;
  static constexpr bool kPhaseFixed = true;
  static uint32_t Intensity(const uint16_t* pixels, const uint16_t*, int32_t) {
    return pixels[1] >> 4;
  }
  static void PhaseSums(CellAccumulator& cell, const uint16_t* pixels, const uint16_t*, int32_t,
                        uint32_t) {
    AddPhaseSum(cell, 0, pixels[1] >> 4, pixels[0] >> 4);
    AddPhaseSum(cell, 1, pixels[1] >> 4, pixels[2] >> 4);
  }
};

/// Packed layouts of kind 4, two records a step: the first carries the phase words, the second
/// the intensity; the phase sums go to the row's phase c and to c + 1.
struct PackedPairs {
  static constexpr size_t kPixelStep = 0, kPhaseStep = 8, kWordsAt = 0;
  static constexpr bool kPhaseFixed = true;
  static uint32_t Intensity(const uint16_t*, const uint16_t* records, int32_t) {
    return static_cast<uint16_t>(records[7] - HighValue(records[4]));
  }
  static void PhaseSums(CellAccumulator& cell, const uint16_t*, const uint16_t* records,
                        int32_t phase, uint32_t x) {
    AddPhaseSum(cell, phase, x, records[3]);
    AddPhaseSum(cell, phase + 1, x, records[7]);
  }
};

/// Packed layouts of kind 2, two records a step: the second carries the phase words, the first
/// the intensity; phase sums as PackedPairs.
struct PackedKind2 {
  static constexpr size_t kPixelStep = 0, kPhaseStep = 8, kWordsAt = 4;
  static constexpr bool kPhaseFixed = true;
  static uint32_t Intensity(const uint16_t*, const uint16_t* records, int32_t) {
    return static_cast<uint16_t>(records[3] + HighValue(records[0]));
  }
  static void PhaseSums(CellAccumulator& cell, const uint16_t*, const uint16_t* records,
                        int32_t phase, uint32_t x) {
    AddPhaseSum(cell, phase, x, records[3]);
    AddPhaseSum(cell, phase + 1, x, records[7]);
  }
};

/// Where the row's next step lies: unit 0's samples, then unit 1's.
template <class Format>
class RowCursor {
 public:
  RowCursor(const SubReader& unit0, const SubReader& unit1) : unit1_(unit1) {
    inUnit1_ = unit0.count == 0;
    Start(inUnit1_ ? unit1 : unit0);
    phase_ = (inUnit1_ ? unit1 : unit0).phase;
  }
  bool HasSample() const { return remaining_ != 0; }
  uint32_t remaining() const { return remaining_; }
  const uint16_t* pixels() const { return pixels_; }
  const uint16_t* phases() const { return phases_; }
  int32_t phase() const { return phase_; }
  /// `scalar`: at the switch to unit 1 the phase becomes unit 1's (single-sample formats).
  void Step(uint32_t toggle, bool scalar) {
    pixels_ += Format::kPixelStep;
    phases_ += Format::kPhaseStep;
    --remaining_;
    phase_ ^= static_cast<int32_t>(toggle);
    if (remaining_ == 0 && !inUnit1_) {
      inUnit1_ = true;
      Start(unit1_);
      if (scalar && !Format::kPhaseFixed) phase_ = unit1_.phase;
    }
  }

 private:
  void Start(const SubReader& sub) {
    remaining_ = sub.count;
    pixels_ = sub.pixels;
    phases_ = sub.phases;
  }

  const SubReader& unit1_;
  bool inUnit1_;
  uint32_t remaining_ = 0;
  const uint16_t* pixels_ = nullptr;
  const uint16_t* phases_ = nullptr;
  int32_t phase_ = -1;
};

/// The current cell: moves on after every `q` steps, before the first step of the row too.
class CellWalk {
 public:
  CellWalk(CellAccumulator* cellRow, uint32_t q) : next_(cellRow), q_(q) {}
  CellAccumulator& Next() {
    if (countdown_ == 0) {
      current_ = next_++;
      countdown_ = q_;
    }
    --countdown_;
    return *current_;
  }

 private:
  CellAccumulator* current_ = nullptr;
  CellAccumulator* next_;
  const uint32_t q_;
  uint32_t countdown_ = 0;
};

template <class Format>
void Apply(CellAccumulator& cell, const uint16_t* pixels, const uint16_t* phases, int32_t phase,
           const Decision& decision) {
  const uint32_t x = Format::Intensity(pixels, phases, phase);
  AddIntensity(cell, x);
  if (decision.route == Route::kBin) {
    AddToBin(cell, decision);
  } else if (decision.route == Route::kPhaseSums) {
    Format::PhaseSums(cell, pixels, phases, phase, x);
  }
}

/// One sample by the scalar rules, added to its cell as it is decided: the scalar walk builds no
/// decision record (that is the vector walk's, which decides eight samples before it adds them).
template <class Format>
[[gnu::always_inline]] inline void AddScalar(CellAccumulator& cell, const uint16_t* pixels,
                                             const uint16_t* phases, int32_t phase,
                                             StrengthRule strength) {
  const uint32_t x = Format::Intensity(pixels, phases, phase);
  AddIntensity(cell, x);
  const uint16_t* words = phases + Format::kWordsAt;
  const uint16_t w0 = words[0], w1 = words[1], w2 = words[2];
  if ((w0 & phase_flags::kSkip) != 0) return;
  const uint32_t k = w1 & 7;
  if ((w0 & phase_flags::kNotPhase) != 0 ||
      ((w0 & phase_flags::kLowClassNotPhase) != 0 && k <= 5)) {
    Format::PhaseSums(cell, pixels, phases, phase, x);
    return;
  }
  const int32_t p = HighValue(w0), c = HighValue(w1);
  const uint32_t absC = static_cast<uint32_t>(std::abs(c)),
                 absP = static_cast<uint32_t>(std::abs(p));
  const uint32_t m = k <= 5 ? ((absC * 16) & 0xFFFF) >> 1 : ((absC & 4095) * 8) >> 1;
  const uint32_t phaseValue = (absP & 4095) * 8;
  const uint32_t weight = (w2 & 15) + 1;
  const uint32_t v = w2 >> 4;
  const uint32_t s = strength((((weight >> 1) * v) * m) >> 15);
  const uint32_t bin = (k >= 6 ? k - 1 : k) + ((p >= 0) == (c >= 0) ? 7 : 0);
  CellAccumulator::Bin& sums = cell.bins[bin];
  sums.count += weight;
  sums.magnitude += (s * m) >> 15;
  sums.phase += (s * phaseValue) >> 15;
}

template <class Format>
void AccumulateScalar(int32_t n, uint32_t q, int8_t phaseShift, uint32_t toggle,
                      const SubReader& unit0, const SubReader& unit1, CellAccumulator* cellRow,
                      uint32_t& counter) {
  RowCursor<Format> cursor(unit0, unit1);
  CellWalk cells(cellRow, q);
  const StrengthRule strength(phaseShift);
  uint32_t steps = 0;
  for (int32_t i = 0; i < n && cursor.HasSample(); ++i) {
    AddScalar<Format>(cells.Next(), cursor.pixels(), cursor.phases(), cursor.phase(), strength);
    cursor.Step(toggle, true);
    ++steps;
  }
  counter += steps;
}

template <class Format>
void AccumulateVector(int32_t n, uint32_t q, int8_t phaseShift, uint32_t toggle,
                      const SubReader& unit0, const SubReader& unit1, CellAccumulator* cellRow,
                      uint32_t& counter) {
  RowCursor<Format> cursor(unit0, unit1);
  CellWalk cells(cellRow, q);
  struct Step {
    const uint16_t* pixels;
    const uint16_t* phases;
    int32_t phase;
  };
  for (int32_t i = 0; i < n && cursor.HasSample();) {
    Step steps[lanes::kLanes];
    uint16_t w0[lanes::kLanes] = {}, w1[lanes::kLanes] = {}, w2[lanes::kLanes] = {};
    size_t count = 0;
    if constexpr (Format::kWordsAt == 0 && (Format::kPhaseStep == 3 || Format::kPhaseStep == 4)) {
      // Eight steps within one unit: one de-interleaving load of their phase words.
      if (cursor.remaining() >= lanes::kLanes && n - i >= static_cast<int32_t>(lanes::kLanes)) {
        const auto words = lanes::LoadInterleaved<Format::kPhaseStep>(cursor.phases());
        words[0].Store(w0), words[1].Store(w1), words[2].Store(w2);
        for (; count < lanes::kLanes; ++count) {
          steps[count] = {cursor.pixels(), cursor.phases(), cursor.phase()};
          cursor.Step(toggle, false);
        }
      }
    }
    for (; count < lanes::kLanes && i + static_cast<int32_t>(count) < n && cursor.HasSample();
         ++count) {
      steps[count] = {cursor.pixels(), cursor.phases(), cursor.phase()};
      const uint16_t* words = cursor.phases() + Format::kWordsAt;
      w0[count] = words[0], w1[count] = words[1], w2[count] = words[2];
      cursor.Step(toggle, false);
    }
    Decision decisions[lanes::kLanes];
    DecideVector(w0, w1, w2, phaseShift, decisions);
    for (size_t lane = 0; lane < count; ++lane) {
      const Step& step = steps[lane];
      Apply<Format>(cells.Next(), step.pixels, step.phases, step.phase, decisions[lane]);
      ++counter;
    }
    i += static_cast<int32_t>(count);
  }
}

}  // namespace PDAF::PixelEngine::cell_rows
