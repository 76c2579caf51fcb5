// Row readers over the pixel engine's input planes. Each extraction unit gets one reader made from
// its part of the crop (the Context's `afe` record); the pass advances it row by row, and a row
// that unit 0's samples do not fill goes on in unit 1. Pattern kinds 1, 3 and 4 have two phase
// rows per sample row, one for each sub-reader; the others use sub-reader 0 alone.
#pragma once

#include <cstdint>

#include "q6isp/wire/pdaf_pixel_engine.h"

namespace PDAF::PixelEngine {

/// Where the samples come from: split layouts have a focus-pixel plane beside the phase plane,
/// packed layouts one 8-byte record a sample.
enum class Layout { kSplit, kPacked };

struct SubReader {
  uint32_t count = 0;                ///< Samples of the current row in this unit.
  int32_t row = -1;                  ///< Its parity selects the focus-pixel pitch.
  int32_t phase = -1;                ///< 0-3 (H0, H1, V0, V1) of the next sample; -1 for none.
  uint64_t skip = 0;                 ///< Rows before the step of the phase rows changes.
  const uint16_t* pixels = nullptr;  ///< Split layouts only.
  const uint16_t* phases = nullptr;  ///< Phase triples, or packed records.
};

struct UnitReader {
  uint32_t patternKind = 0;
  uint32_t height = 0;
  uint64_t pitchEven = 0;  ///< Focus-pixel row pitches, u16 units (split layouts).
  uint64_t pitchOdd = 0;
  uint64_t stride = 0;  ///< One phase-plane row, u16 units.
  SubReader sub[2];
};

/// The planes of the two units; null where a unit has none.
struct UnitPlanes {
  const uint16_t* plane[2];
};

void setupSplitReaders(const Geometry& geometry, UnitPlanes pixelPlanes, UnitPlanes phasePlanes,
                       UnitReader readers[2]);
void setupPackedReaders(const Geometry& geometry, UnitPlanes planes, UnitReader readers[2]);

/// Moves sub-reader `index` one sample row on, by the reader's pattern kind and the layout.
void AdvanceRow(UnitReader& reader, unsigned index, Layout layout);

/// The sub-reader of a row's first sample: unit 0's, or unit 1's when unit 0 has none in the row.
inline const SubReader& FirstOfRow(const SubReader& unit0, const SubReader& unit1) {
  return unit0.count != 0 ? unit0 : unit1;
}

}  // namespace PDAF::PixelEngine
