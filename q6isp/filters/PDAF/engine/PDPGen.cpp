// The phase-detect pixel gain record: the focus layout cropped to the sensor window, one gain
// table slot per phase entry (two when binning mixes focus pixels of two weights), each table's
// gains from the module's gain map with distance, OIS and binning corrections, and the area list.
// A layout that the four slots cannot serve leaves the block bypassed, with an error line.
// Bit 0 of word 0 is the block's bypass bit, as its drivers read it. The input's `bypass` flag
// works the other way round: 0 sets the bypass bit, and the callers that want the block working
// (the statistics pipe's and the AFE processing unit's set-ups) pass 1.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/filters/PDAF/engine/block_rules.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/filters/PDAF/engine/PDPGen";
}  // namespace

namespace PDAF::ISP {

namespace {

using base::Bit;
using base::Field;

namespace pdp {
constexpr Bit kBypass{0}, kUnbinned{2}, kBinned{3};
constexpr Field kLevel{.shift = 0, .width = 17};
constexpr Field kMask{.shift = 0, .width = 16};
constexpr Field kGainLow{.shift = 0, .width = 10}, kGainHigh{.shift = 10, .width = 10};
constexpr Field kEndLow{.shift = 0, .width = 10}, kEndHigh{.shift = 16, .width = 10};
constexpr Field kAreaSlot{.shift = 1, .width = 2}, kAreaStepX{.shift = 4, .width = 12},
    kAreaStepY{.shift = 16, .width = 13};
constexpr Bit kAreaValid{0};
constexpr Field kOriginX{.shift = 0, .width = 13}, kOriginY{.shift = 16, .width = 13};
constexpr Field kCountX{.shift = 0, .width = 11}, kCountY{.shift = 16, .width = 11};
constexpr Field kLatticeStep{.shift = 0, .width = 26};
constexpr Field kStartX{.shift = 0, .width = 16}, kStartY{.shift = 16, .width = 16};
constexpr uint32_t kAreaListEnd = 0xFFFE;
}  // namespace pdp

/// A gain table's entry: the phase whose map it holds and the binning weights a, b.
struct Entry {
  int32_t phase = -1;  ///< -1: the slot is free.
  int32_t a = 0;
  int32_t b = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

/// Weights of a focus pixel by its position in the 4 × 4 cell of a 2 × 2 binning.
constexpr int32_t kWeights[4][4] = {{9, 3, 3, 9}, {3, 1, 1, 3}, {3, 1, 1, 3}, {9, 3, 3, 9}};
/// Where a phase's entry goes when its own slot holds another.
constexpr int32_t kAlternativeSlot[kPhaseCount] = {2, 3, 0, 1};
/// Where a slot's gains also go, in the upper half of the words.
constexpr int kPartnerTable[PDP::kTables] = {1, 0, 2, 3};

bool Claim(Entry (&slots)[PDP::kTables], int32_t slot, const Entry& entry) {
  if (slots[slot].phase == -1 || slots[slot] == entry) {
    slots[slot] = entry;
    return true;
  }
  return false;
}

/// Gives every area of `layout` a table slot, and replaces its phase by the slot. False when the
/// layout is outside what the block can serve.
bool AssignSlots(const PDP::Input& in, FocusLayout& layout, Entry (&slots)[PDP::kTables]) {
  for (int32_t k = 0; k < layout.count; ++k) {
    FocusLayout::Area& area = layout.areas[k];
    const int32_t phase = area.phase;
    if (phase < 0 || phase >= kPhaseCount) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "PDP: area %d has phase %d: the block stays bypassed", k, phase);
      return false;
    }
    const Entry plain{phase, 1, in.binX * in.binY - 1};
    if (in.weightMode == 0) {
      slots[phase] = plain;
      continue;
    }
    const int32_t ry = base::Remainder(area.grid.originY, 2 * in.binY);
    const int32_t rx = base::Remainder(area.grid.originX, 2 * in.binX);
    // Beyond the 2 × 2 weight cell (binning above 2) the area keeps the unweighted entry.
    const bool inTable = ry >= 0 && ry < 4 && rx >= 0 && rx < 4;
    const Entry entry = inTable ? Entry{phase, kWeights[ry][rx], 16 - kWeights[ry][rx]} : plain;
    if (Claim(slots, phase, entry)) continue;
    if (Claim(slots, kAlternativeSlot[phase], entry)) {
      area.phase = kAlternativeSlot[phase];
      continue;
    }
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "PDP: area %d needs a third gain table for phase %s: the block stays bypassed",
                   k, PhaseName(phase));
    return false;
  }
  return true;
}

/// The 10-bit gain of lattice point `i` of the entry's phase.
uint32_t Gain(const PDP::Input& in, const SensorDescr& descr, const SensorUnit& unit,
              const Entry& entry, int i) {
  const SensorDescr::FocusModel& model = descr.focusModel[entry.phase];
  int64_t g = unit.gain[entry.phase][i / kLatticeSide][i % kLatticeSide];
  if (in.distanceCorrection != 0) {
    int64_t q = 0;
    if (model.calibrationDistance != 0 && in.focusDistance != 0) {
      q = std::clamp<int64_t>(524'288 / model.calibrationDistance - 524'288 / in.focusDistance,
                              -32'768, 32'767);
    }
    const int64_t t = (2 * q * model.defocus[i]) >> 16;
    g -= (2 * g * t) >> 16;
  }
  if (in.oisCorrection != 0) {
    const int64_t c = ((2 * int64_t{in.oisShiftX} * model.oisX[i]) >> 16) +
                      ((2 * int64_t{in.oisShiftY} * model.oisY[i]) >> 16);
    g -= (c * g) >> 16;
  }
  if (!(entry.a == 1 && entry.b == 0)) {
    g = base::DivideOrZero(g * (entry.a + entry.b) * 1024, entry.b * g + int64_t{entry.a} * 1024);
  }
  // Gains are not negative in the data model; a corrupt map must not reach the other half.
  return static_cast<uint32_t>(std::clamp<int64_t>((g + 2) >> 2, 0, 1023));
}

void FillTables(PDP& record, const PDP::Input& in, const Sensor& sensor,
                const Entry (&slots)[PDP::kTables]) {
  if (sensor.descr == nullptr || sensor.unit == nullptr) return;
  for (int k = 0; k < PDP::kTables; ++k) {
    if (slots[k].phase == -1) continue;
    uint32_t* low = record.table + k * PDP::kTableWords;
    uint32_t* high = record.table + kPartnerTable[k] * PDP::kTableWords;
    for (int i = 0; i < PDP::kTableWords; ++i) {
      const uint32_t v = Gain(in, *sensor.descr, *sensor.unit, slots[k], i);
      low[i] |= pdp::kGainLow.of(v);
      high[i] |= pdp::kGainHigh.of(v);
    }
  }
}

void WriteAreas(PDP& record, const FocusLayout& layout) {
  for (int32_t k = 0; k < PDP::kAreas; ++k) {
    if (k >= layout.count) {
      record.a[k] = record.b[k] = record.c[k] = 0;
      continue;
    }
    const FocusLayout::Area& area = layout.areas[k];
    record.a[k] = pdp::kAreaValid.with(record.a[k], true);
    record.a[k] = pdp::kAreaSlot.with(record.a[k], area.phase);
    record.a[k] = pdp::kAreaStepX.with(record.a[k], area.grid.stepX);
    record.a[k] = pdp::kAreaStepY.with(record.a[k], area.grid.stepY);
    record.b[k] = pdp::kOriginX.with(record.b[k], area.grid.originX);
    record.b[k] = pdp::kOriginY.with(record.b[k], area.grid.originY);
    record.c[k] = pdp::kCountX.with(record.c[k], area.grid.countX);
    record.c[k] = pdp::kCountY.with(record.c[k], area.grid.countY);
  }
}

void WriteLattice(PDP& record, const PDP::Input& in, const SensorDescr* descr) {
  const int64_t cellsX = rules::Cells(descr == nullptr ? 0 : descr->sizeX, 16);
  const int64_t cellsY = rules::Cells(descr == nullptr ? 0 : descr->sizeY, 16);
  record.w7 = pdp::kLatticeStep.with(record.w7, rules::LatticeWord(in.binX, 27, cellsX));
  record.w8 = pdp::kLatticeStep.with(record.w8, rules::LatticeWord(in.binY, 27, cellsY));
  record.w9 = pdp::kStartX.with(record.w9, rules::LatticeWord(in.x, 11, cellsX));
  record.w9 = pdp::kStartY.with(record.w9, rules::LatticeWord(in.y, 11, cellsY));
}

}  // namespace

void PDP::Gen(const Sensor& sensor, const Input& in) {
  FocusLayout layout{};
  if (sensor.descr != nullptr) {
    FocusLayout::Crop(sensor.descr->focusLayout, in.x, in.y, in.x + in.width, in.y + in.height,
                      layout);
  }
  const bool binned = in.forceBinned != 0 || rules::Binned(in.binX, in.binY);
  w0 = pdp::kBypass.with(w0, in.bypass == 0);
  w0 = pdp::kUnbinned.with(w0, !binned);
  w0 = pdp::kBinned.with(w0, binned);
  w1 = pdp::kLevel.with(w1, -int32_t{in.blackLevel});
  w2 = pdp::kLevel.with(w2, in.blackLevel);
  w3 = pdp::kLevel.with(w3, 0u);
  w4 |= pdp::kMask.mask();
  std::memset(table, 0, sizeof(table));

  Entry slots[kTables];
  const bool served = sensor.descr == nullptr || sensor.descr->focusLayout.count <= kAreas;
  if (!served) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "PDP: the focus layout has %d areas: the block stays bypassed",
                   sensor.descr->focusLayout.count);
  }
  if (!served || !AssignSlots(in, layout, slots)) {
    w0 = pdp::kBypass.with(w0, true);
    layout = FocusLayout{};
  } else {
    for (int32_t k = 0; k < layout.count; ++k) {
      layout.areas[k].grid = Grid::Bin(layout.areas[k].grid, in.binX, in.binY);
    }
    FocusLayout::Sort(layout);
    FillTables(*this, in, sensor, slots);
  }

  w5 = pdp::kMask.with(w5, pdp::kAreaListEnd);
  w6 = pdp::kEndLow.with(w6, 0u);
  w6 = pdp::kEndHigh.with(w6, 0u);
  WriteAreas(*this, layout);
  WriteLattice(*this, in, sensor.descr);
}

}  // namespace PDAF::ISP
