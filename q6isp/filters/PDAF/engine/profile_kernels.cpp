// Focus-map profiles: a band of focus-pixel values summed into the two phase profiles, rows for the
// horizontal correlation and columns for the vertical one, then scaled to the band's depth and
// split into the two phases. Sums are 16-bit; 65535 marks an entry with too many saturated
// samples.
#include <cstring>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/cell_rows.h"

namespace PDAF::PixelEngine {

namespace {

// Finish writes this into both profiles of an entry, over whatever sums it had.
constexpr uint16_t kInvalid = 65535;

/// What one sample adds to the two profiles, and whether it is saturated.
struct Contribution {
  // The running sums do not mean two finished phases: `left` collects one phase and `right` the
  // mean of both, and Finish works out the other phase from the two.
  uint16_t left;
  uint16_t right;
  bool saturated;
};

// The limit is tested on the raw pixels, before the shift by 6 that makes room for summing. A
// shifted sample is at most 65535 >> 6 = 1023, so 64 of them fit a 16-bit sum (65472) and a 65th
// can wrap it.
Contribution SplitSample(const uint16_t* pixels, uint32_t satLevel) {
  const uint16_t first = pixels[0], second = pixels[1];
  const uint16_t limit = static_cast<uint16_t>(satLevel);
  return {static_cast<uint16_t>(first >> 6), static_cast<uint16_t>(second >> 6),
          first > limit || second > limit};
}

/// A packed record: its value, and the value moved by its phase the way `parity` says.
Contribution PackedSample(const uint16_t* record, int32_t parity, uint32_t satLevel) {
  const uint16_t value = record[3];
  const int32_t p = cell_rows::HighValue(record[0]);
  // Even parity adds the phase and odd parity subtracts it: value 400 with p = 20 moves to 420 or
  // to 380.
  const uint16_t moved = static_cast<uint16_t>((parity & 1) == 0 ? value + p : value - p);
  // Packed values are handled on a scale 16 times smaller than split pixels, so the level is
  // divided by 16 here and the shift below is 2 where SplitSample has 6. Both layouts then add up
  // on the same scale.
  const uint32_t limit = satLevel >> 4;
  return {static_cast<uint16_t>(value >> 2), static_cast<uint16_t>(moved >> 2),
          value > limit || moved > limit};
}

// The sums wrap at 16 bits without a check, so the band's depth has to keep them in range. A
// saturated sample is counted once, even when both of its values are over the limit, and its
// values are still added.
void Add(const Contribution& c, uint16_t& left, uint16_t& right, uint16_t& saturation) {
  left = static_cast<uint16_t>(left + c.left);
  right = static_cast<uint16_t>(right + c.right);
  if (c.saturated) saturation = static_cast<uint16_t>(saturation + 1);
}

// Only the counts are cleared, over their whole scratch length in bytes. The builders add to
// whatever `left` and `right` already hold, so the caller decides what those start from.
void ClearSaturation(const Context& context, uint16_t* saturation) {
  std::memset(saturation, 0, context.scratchLayout[kSaturationCounts].length);
}

/// Step 3: scale to the band's depth, split into the two phases by the entry parity, and mark the
/// entries with too many saturated samples.
void Finish(const Params& params, uint32_t entries, uint32_t depth, int32_t parity, uint16_t* left,
            uint16_t* right, uint16_t* saturation) {
  // An integer factor that makes bands of different depth comparable: depth 4 gives 32, depth 3
  // gives 42. Depth 0 is caught before the division, and a depth above 128 gives 0, which turns
  // every unmarked entry into 0.
  const uint32_t g = depth != 0 ? 128 / depth : 0;
  // With the check off, the limit is the largest value a 16-bit count can hold. With it on, a
  // satMaxCount of 0 marks every entry, since a count of 0 already reaches it.
  const uint32_t limit = params.satCheck != 0 ? params.satMaxCount : 65535;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint16_t a = static_cast<uint16_t>((left[i] * g) >> 5);
    // Twice the mean minus one phase is the other phase. At depth 4, sums of 100 and 110 give a =
    // 100, twice = 220 and d = 120; the next line stops at 0 where the difference would go
    // negative.
    const uint16_t twice = static_cast<uint16_t>(((right[i] * g) >> 4) & ~1u);
    const uint16_t d = twice > a ? static_cast<uint16_t>(twice - a) : 0;
    const bool even = (parity & 1) == 0;
    left[i] = even ? a : d;
    right[i] = even ? d : a;
    if (saturation[i] >= limit) {
      saturation[i] = 1;
      left[i] = right[i] = kInvalid;
    }
    // The roles of the two phases swap from entry to entry, so the parity flips for marked entries
    // too; otherwise the later ones would land in the wrong profile.
    parity ^= 1;
  }
}

/// Sample `index` of a row that runs through unit 0's `first` samples, then unit 1's.
const uint16_t* RowSample(const uint16_t* unit0, uint32_t count0, const uint16_t* unit1,
                          uint32_t count1, uint32_t index, size_t step) {
  // `step` counts 16-bit words, 2 for a split pair and 4 for a packed record. With four samples in
  // each unit, index 5 is sample 1 of unit 1 and index 8 is past the end, which returns null.
  if (index < count0) return unit0 + size_t{index} * step;
  index -= count0;
  return index < count1 ? unit1 + size_t{index} * step : nullptr;
}

// Sums `rows` rows into one entry per unit column. The caller's readers are moved on by that many
// rows, so a second call continues with the next band.
template <typename Sample>
void BuildHorizontal(const Context& context, uint16_t rows, UnitReader readers[2], Layout layout,
                     uint16_t* left, uint16_t* right, uint16_t* saturation, Sample sample) {
  ClearSaturation(context, saturation);
  const uint32_t entries = static_cast<uint32_t>(context.geometry.unitsX);
  // Taken before the loop moves the readers, because Finish needs the parity of the first entry as
  // the band began.
  const int32_t parity = FirstOfRow(readers[0].sub[0], readers[1].sub[0]).phase;
  const bool split = layout == Layout::kSplit;
  const size_t step = split ? 2 : 4;
  for (uint32_t row = 0; row < rows; ++row) {
    const SubReader& s0 = readers[0].sub[0];
    const SubReader& s1 = readers[1].sub[0];
    for (uint32_t i = 0; i < entries; ++i) {
      const bool inUnit1 = i >= s0.count;
      const SubReader& sub = inUnit1 ? s1 : s0;
      const uint16_t* at = RowSample(split ? s0.pixels : s0.phases, s0.count,
                                     split ? s1.pixels : s1.phases, s1.count, i, step);
      // The geometry can ask for more entries than the two units hold; the remaining entries then
      // get nothing from this row.
      if (at == nullptr) break;
      // The sample parity of a packed row starts at the phase of the unit it is read from.
      const uint32_t inUnit = inUnit1 ? i - s0.count : i;
      Add(sample(at, sub.phase ^ static_cast<int32_t>(inUnit & 1)), left[i], right[i],
          saturation[i]);
    }
    // Both units advance after each row, including one that gave no samples, so they stay on the
    // same row.
    AdvanceRow(readers[0], 0, layout);
    AdvanceRow(readers[1], 0, layout);
  }
  Finish(context.params, entries, rows, parity, left, right, saturation);
}

/// Sub-reader 1 of each unit, walked down the rows without moving the readers.
struct Column {
  const uint16_t* data;
  uint32_t count;
  // How many of the coming steps cover two strides instead of one; counted down in this copy, not
  // in the reader.
  uint64_t skip;
};

// The axes are swapped against BuildHorizontal: an entry is one row, and `samples` neighbours from
// `firstColumn` on are summed into it. The walk uses copies of the positions, so several bands can
// be built from the same readers.
template <typename Sample>
void BuildVertical(const Context& context, uint32_t firstColumn, uint16_t samples,
                   const UnitReader readers[2], Layout layout, uint16_t* left, uint16_t* right,
                   uint16_t* saturation, Sample sample) {
  ClearSaturation(context, saturation);
  const bool split = layout == Layout::kSplit;
  const size_t step = split ? 2 : 4;
  Column columns[2];
  for (unsigned u = 0; u < 2; ++u) {
    const SubReader& sub = readers[u].sub[1];
    columns[u] = {split ? sub.pixels : sub.phases, sub.count, sub.skip};
  }
  const uint32_t entries = static_cast<uint32_t>(context.geometry.unitsY);
  // Kept apart from `parity`, which the loop flips on each row, because Finish has to start again
  // from the first entry.
  const int32_t first = FirstOfRow(readers[0].sub[1], readers[1].sub[1]).phase;
  int32_t parity = first;
  for (uint32_t i = 0; i < entries; ++i) {
    for (uint32_t s = 0; s < samples; ++s) {
      const uint16_t* at = RowSample(columns[0].data, columns[0].count, columns[1].data,
                                     columns[1].count, firstColumn + s, step);
      if (at == nullptr) break;
      // All samples of a row share one parity here, where the horizontal builder alternates it
      // from sample to sample.
      Add(sample(at, parity), left[i], right[i], saturation[i]);
    }
    parity ^= 1;
    for (unsigned u = 0; u < 2; ++u) {
      const UnitReader& reader = readers[u];
      Column& column = columns[u];
      if (column.count == 0) continue;
      if (split) {
        if (reader.patternKind == 1 || reader.patternKind == 3) {
          column.data += reader.pitchEven + reader.pitchOdd;
        }
      } else if (reader.patternKind == 1 || reader.patternKind == 3 || reader.patternKind == 4) {
        // With skip = 2 the successive steps are 2, 2, 1, 1 strides.
        const bool skipping = column.skip != 0;
        if (skipping) --column.skip;
        column.data += (skipping ? 2 : 1) * reader.stride;
      }
    }
  }
  Finish(context.params, entries, samples, first, left, right, saturation);
}

}  // namespace

// Split pairs need no sign for their phase, so the parity that the builder passes is ignored.
void buildHorizontalProfiles(const Context& context, uint16_t rows, UnitReader readers[2],
                             uint16_t* left, uint16_t* right, uint16_t* saturation) {
  const uint32_t satLevel = context.params.satLevel;
  BuildHorizontal(context, rows, readers, Layout::kSplit, left, right, saturation,
                  [satLevel](const uint16_t* at, int32_t) { return SplitSample(at, satLevel); });
}

void buildHorizontalProfilesPacked(const Context& context, uint16_t rows, UnitReader readers[2],
                                   uint16_t* left, uint16_t* right, uint16_t* saturation) {
  const uint32_t satLevel = context.params.satLevel;
  BuildHorizontal(context, rows, readers, Layout::kPacked, left, right, saturation,
                  [satLevel](const uint16_t* at, int32_t parity) {
                    return PackedSample(at, parity, satLevel);
                  });
}

void buildVerticalProfiles(const Context& context, uint32_t firstColumn, uint16_t samples,
                           const UnitReader readers[2], uint16_t* left, uint16_t* right,
                           uint16_t* saturation) {
  const uint32_t satLevel = context.params.satLevel;
  BuildVertical(context, firstColumn, samples, readers, Layout::kSplit, left, right, saturation,
                [satLevel](const uint16_t* at, int32_t) { return SplitSample(at, satLevel); });
}

// The packed counterpart of buildVerticalProfiles: same walk and scaling, but the row's parity
// decides whether each record's phase is added or subtracted.
void buildVerticalProfilesPacked(const Context& context, uint32_t firstColumn, uint16_t samples,
                                 const UnitReader readers[2], uint16_t* left, uint16_t* right,
                                 uint16_t* saturation) {
  const uint32_t satLevel = context.params.satLevel;
  BuildVertical(context, firstColumn, samples, readers, Layout::kPacked, left, right, saturation,
                [satLevel](const uint16_t* at, int32_t parity) {
                  return PackedSample(at, parity, satLevel);
                });
}

}  // namespace PDAF::PixelEngine
