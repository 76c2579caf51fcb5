// Reader set-up from each unit's `afe` record (words 0-11, see Geometry::AFE::Unit), and the
// advance of a sub-reader after a sample row.
#include "q6isp/filters/PDAF/engine/PixelEngineReaders.h"

#include <cstddef>

namespace PDAF::PixelEngine {

namespace {

/// Phase rows after which the phase-row step changes, by pattern kind (kinds 1, 3, 4).
int64_t SkipDepth(uint32_t kind) { return kind == 1 ? 2 : kind == 3 ? 3 : 1; }

/// `bytes` on from `base`; null stays null, for a unit without a plane.
const uint16_t* Offset(const uint16_t* base, int64_t bytes) {
  if (base == nullptr) return nullptr;
  return reinterpret_cast<const uint16_t*>(reinterpret_cast<const std::byte*>(base) + bytes);
}

// Both sub-readers get the unit's full width but start on different rows: sub-reader 0 on row 0
// for kind 1, on row 1 for kinds 3 and 4. A sub-reader not set here keeps a count of 0, which
// AdvanceRow takes as nothing to move.
void StartSubReaders(uint32_t kind, const Geometry::AFE::Unit& unit, UnitReader& reader) {
  const uint32_t width = unit.x1 - unit.x0;
  SubReader& sub0 = reader.sub[0];
  SubReader& sub1 = reader.sub[1];
  switch (kind) {
    case 0:
    case 2:
      sub0.count = width, sub0.row = 0, sub0.phase = unit.phaseH;
      break;
    case 1:
      sub0.count = width, sub0.row = 0, sub0.phase = unit.phaseH;
      sub1.count = width, sub1.row = 1, sub1.phase = unit.phaseV;
      break;
    case 3:
    case 4:
      sub0.count = width, sub0.row = 1, sub0.phase = unit.phaseH;
      sub1.count = width, sub1.row = 0, sub1.phase = unit.phaseV;
      break;
    default:
      break;
  }
}

/// Split layouts: where each sub-reader's focus pixels start. Kind 4 has none here: its split
/// layout is not served (the pass leaves its output empty).
void PlacePixels(uint32_t kind, const Geometry::AFE::Unit& unit, const uint16_t* plane,
                 UnitReader& reader) {
  // Byte pitches are halved because AdvanceRow adds them to u16 pointers; Offset takes bytes,
  // hence the doubling below.
  reader.pitchEven = unit.fpcPitchEven >> 1;
  reader.pitchOdd = unit.fpcPitchOdd >> 1;
  const uint16_t* first = Offset(plane, unit.fpcOffset);
  const int64_t evenRowBytes = 2 * int64_t{unit.fpcPitchEven >> 1};
  switch (kind) {
    case 0:
    case 2:
      reader.sub[0].pixels = first;
      break;
    case 1:
      reader.sub[0].pixels = first;
      reader.sub[1].pixels = Offset(first, evenRowBytes);
      break;
    case 3:
      reader.sub[0].pixels = Offset(first, evenRowBytes);
      reader.sub[1].pixels = first;
      break;
    default:
      break;
  }
}

void PlacePhases(uint32_t kind, const Geometry::AFE::Unit& unit, const uint16_t* plane,
                 Layout layout, UnitReader& reader) {
  // Bytes per sample: three 16-bit words when split, four when packed, and twice that for kind 4.
  int64_t element = layout == Layout::kSplit ? 6 : 8;
  if (kind == 4) element *= 2;
  const int64_t rowBytes = element * unit.width;
  const int64_t x0 = unit.x0, y0 = unit.y0;
  switch (kind) {
    case 0:
      reader.stride = static_cast<uint64_t>(rowBytes / 2);
      reader.sub[0].phases = Offset(plane, rowBytes * 2 * y0 + element * x0);
      break;
    case 2:
      // Counted in u16 units, rowBytes spans two phase rows, so kind 2 moves two rows a step; its
      // start doubles y0 and x0 to match.
      reader.stride = static_cast<uint64_t>(rowBytes);
      reader.sub[0].phases = Offset(plane, 2 * rowBytes * y0 + 2 * element * x0);
      break;
    case 1:
    case 3:
    case 4: {
      // The sub-readers share out 2 * rows phase rows without overlap. For kind 1 with 8 rows, d
      // is 2: sub-reader 0 takes 0, 1, 2, 4, 6, 8, 10, 12 and sub-reader 1 takes 3, 5, 7, 9, 11,
      // 13, 14, 15. rowA and rowB find where a crop enters these sequences: y0 = 3 starts at 4 and
      // 9.
      const int64_t d = SkipDepth(kind);
      const int64_t rows = unit.height;
      const int64_t rowA = d > y0 ? y0 : 2 * y0 - d;
      const int64_t below = rows - y0 - 1;
      const int64_t rowB = 2 * rows - 1 - (d > below ? below : 2 * below - d);
      reader.stride = static_cast<uint64_t>(rowBytes / 2);
      reader.sub[0].phases = Offset(plane, rowA * rowBytes + element * x0);
      reader.sub[1].phases = Offset(plane, rowB * rowBytes + element * x0);
      reader.sub[0].skip = d > y0 ? static_cast<uint64_t>(d - y0) : 0;
      // Double steps that sub-reader 1 still has ahead: 8 - 2 - 1 - 3 = 2 for that crop, from 9
      // over 11 to 13, then single steps. It is signed because a crop starting lower makes it
      // negative, which counts as 0.
      const int64_t skip1 = rows - d - 1 - y0;
      reader.sub[1].skip = skip1 >= 0 ? static_cast<uint64_t>(skip1) : 0;
      break;
    }
    default:
      break;
  }
}

void SetupUnit(uint32_t kind, const Geometry::AFE::Unit& unit, const uint16_t* pixels,
               const uint16_t* phases, Layout layout, UnitReader& reader) {
  reader = UnitReader{};
  reader.patternKind = kind;
  // An empty crop leaves the reset reader with zero counts and height; without this return the
  // unsigned width or height could wrap.
  if (unit.x1 <= unit.x0 || unit.y1 <= unit.y0) return;
  reader.height = unit.y1 - unit.y0;
  StartSubReaders(kind, unit, reader);
  if (layout == Layout::kSplit) PlacePixels(kind, unit, pixels, reader);
  PlacePhases(kind, unit, phases, layout, reader);
}

/// The phase-row step of sub-reader 0 (one row while its skip lasts, then two) and of
/// sub-reader 1 (two, then one).
void StepPhaseRows(UnitReader& reader, unsigned index) {
  SubReader& sub = reader.sub[index];
  const bool skipping = sub.skip != 0;
  if (skipping) --sub.skip;
  const uint64_t rows = (index == 0) == skipping ? 1 : 2;
  sub.phases += rows * reader.stride;
}

}  // namespace

void setupSplitReaders(const Geometry& geometry, UnitPlanes pixelPlanes, UnitPlanes phasePlanes,
                       UnitReader readers[2]) {
  for (unsigned u = 0; u < 2; ++u) {
    SetupUnit(geometry.patternKind, geometry.afe.unit[u], pixelPlanes.plane[u],
              phasePlanes.plane[u], Layout::kSplit, readers[u]);
  }
}

void setupPackedReaders(const Geometry& geometry, UnitPlanes planes, UnitReader readers[2]) {
  for (unsigned u = 0; u < 2; ++u) {
    SetupUnit(geometry.patternKind, geometry.afe.unit[u], nullptr, planes.plane[u], Layout::kPacked,
              readers[u]);
  }
}

// The count stays, as a unit's rows are equally wide. Flipping the lowest phase bit swaps H0 with
// H1 or V0 with V1: kind 0 does so after each row, kinds 1 and 3 only in sub-reader 1.
void AdvanceRow(UnitReader& reader, unsigned index, Layout layout) {
  SubReader& sub = reader.sub[index];
  if (sub.count == 0) return;  // Nothing is read through it.
  const bool split = layout == Layout::kSplit;
  switch (reader.patternKind) {
    case 0:
    case 2:
      // The pitch is that of the row being left, so this must come before row is raised.
      if (split) sub.pixels += (sub.row & 1) != 0 ? reader.pitchOdd : reader.pitchEven;
      sub.phases += reader.stride;
      sub.row += 1;
      if (reader.patternKind == 0) sub.phase ^= 1;
      break;
    case 1:
    case 3:
      // Each sub-reader owns every other focus-pixel row, so a step crosses one even and one odd
      // row and keeps the parity of row.
      if (split) sub.pixels += reader.pitchEven + reader.pitchOdd;
      StepPhaseRows(reader, index);
      sub.row += 2;
      if (index == 1) sub.phase ^= 1;
      break;
    case 4:
      if (split) break;  // Not served: see PlacePixels.
      StepPhaseRows(reader, index);
      sub.row += 2;
      break;
    default:
      break;
  }
}

}  // namespace PDAF::PixelEngine
