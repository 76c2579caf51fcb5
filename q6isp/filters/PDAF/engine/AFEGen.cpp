// The focus-pixel extraction record: the extraction window (the input window less its margins,
// within the ROI, snapped to the focus grid and held to the tuning's largest size), which phases
// are extracted, the vertical band, levels, filter coefficients from the conversion factors, the
// inverse noise table, the size of the extracted data and the area list.
#include <algorithm>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/block_rules.h"

namespace PDAF::ISP {

namespace {

using base::Bit;
using base::Field;

namespace control {
constexpr Bit kHorizontal{0}, kVertical{1}, kFive{5}, kFour{4}, kVerticalMode{6};
constexpr Field kWide{.shift = 2, .width = 2};
}  // namespace control

constexpr Field kLow13{.shift = 0, .width = 13}, kHigh13{.shift = 16, .width = 13};
constexpr Field kLevel0{.shift = 16, .width = 12}, kLevel1{.shift = 0, .width = 12};
constexpr Bit kLevelOn{0};
constexpr Field kByte{.shift = 0, .width = 8};
constexpr Field kW60{.shift = 0, .width = 9};
constexpr Field kHalf{.shift = 0, .width = 16};
constexpr uint32_t kInverseNoiseMax = 0xFFFF;
constexpr int32_t kBandMargin = 17;
constexpr LinearPoint kScaleCurve[4] = {{0.0F, 2.0F}, {5.0F, 1.9F}, {10.0F, 1.8F}, {15.0F, 1.5F}};

bool IsHorizontal(int32_t phase) { return phase == H0 || phase == H1; }
bool IsVertical(int32_t phase) { return phase == V0 || phase == V1; }

/// An extraction window and the focus-pixel areas inside it, relative to the input window.
struct Window {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FocusLayout areas{};

  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

/// Centres a window `limit` wide over [lo, hi), its start moved down onto the grid.
void Limit(int32_t& lo, int32_t& hi, int32_t limit, int32_t origin, int32_t step) {
  if (limit <= 0 || hi - lo <= limit) return;
  lo = (lo + hi - limit) / 2;
  lo -= base::Remainder(lo - origin, step);
  hi = lo + limit;
}

Window ComputeWindow(const SensorDescr& descr, const AFE::Input& in, bool useRoi, int32_t maxWidth,
                     int32_t maxHeight) {
  Window w{in.x + in.marginX, in.y + in.marginY, in.x + in.width - in.marginX,
           in.y + in.height - in.marginY};
  if (useRoi) {
    if (in.roi.w >= 1) {
      w.x0 = std::max(w.x0, in.roi.x);
      w.x1 = std::min(w.x1, in.roi.x + in.roi.w);
    }
    if (in.roi.h >= 1) {
      w.y0 = std::max(w.y0, in.roi.y);
      w.y1 = std::min(w.y1, in.roi.y + in.roi.h);
    }
  }
  const Grid& grid = descr.focusGrid;
  if (Grid::SnapRect(grid, w.x0, w.y0, w.x1, w.y1)) return Window{};
  Limit(w.x0, w.x1, maxWidth, grid.originX, grid.stepX);
  Limit(w.y0, w.y1, maxHeight, grid.originY, grid.stepY);
  FocusLayout::Crop(descr.focusLayout, w.x0, w.y0, w.x1, w.y1, w.areas);
  FocusLayout::Sort(w.areas);
  for (int32_t k = 0; k < w.areas.count; ++k) {
    w.areas.areas[k].grid.originX += w.x0 - in.x;
    w.areas.areas[k].grid.originY += w.y0 - in.y;
  }
  w.x0 -= in.x;
  w.x1 -= in.x;
  w.y0 -= in.y;
  w.y1 -= in.y;
  return w;
}

bool Holds(const Window& w, bool (*kind)(int32_t)) {
  for (int32_t k = 0; k < w.areas.count; ++k) {
    if (kind(w.areas.areas[k].phase)) return true;
  }
  return false;
}

int32_t LastRow(const Grid& g) { return g.originY + (g.countY - 1) * g.stepY; }

void VerticalBand(AFE& record, const Window& e, bool vertical, int32_t fpw) {
  const FocusLayout::Area* band = nullptr;
  if (vertical) {
    for (int32_t k = 0; k < e.areas.count; ++k) {
      const FocusLayout::Area& a = e.areas.areas[k];
      const bool counts = fpw == 1 ? IsVertical(a.phase) : (fpw == 2 && a.phase == V1);
      if (counts && (band == nullptr || LastRow(a.grid) > LastRow(band->grid))) band = &a;
    }
  }
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, step = 0;
  if (band != nullptr) {
    const Grid& g = band->grid;
    x0 = g.originX;
    y0 = g.originY - kBandMargin;
    x1 = g.originX + (g.countX - 1) * g.stepX;
    y1 = LastRow(g) + kBandMargin;
    step = g.stepX;
  }
  record.bandStart = kHigh13.with(kLow13.with(record.bandStart, x0), y0);
  record.bandEnd = kHigh13.with(kLow13.with(record.bandEnd, x1), y1);
  record.bandStep = kLow13.with(record.bandStep, step);
}

void Levels(AFE& record, const AFE::Input& in) {
  const int32_t b = in.blackLevel >> 4;
  const int64_t cap = std::min<int32_t>(in.digitalGain, 4096);
  record.level0 = kLevel0.with(record.level0, (cap * (4092 - b) * 16 + 32768) >> 16);
  record.level0 = kLevelOn.with(record.level0, true);
  record.level1 = kLevel1.with(record.level1, ((4088 - b) * cap + 2048) >> 12);
}

void Coefficients(AFE& record, const SensorDescr& descr, int32_t fpw) {
  const float f0 = descr.conversion[0], f1 = descr.conversion[1];
  const int32_t k = std::clamp(rules::Round(-16.0F * (fpw == 1 ? f0 : f0 - 1.0F)), -128, 127);
  const int32_t k2 = std::clamp(rules::Round(-16.0F * f0), -128, 127);
  const int32_t m = std::clamp(rules::Round(64.0F * f1 / 1.71F), 0, 255);
  for (int i = 0; i < AFE::kCoefficients; ++i) {
    const int32_t ki = fpw != 1 && i >= 2 ? k2 : k;
    record.coefficientsK0[i] = kByte.with(record.coefficientsK0[i], ki);
    record.coefficientsK1[i] = kByte.with(record.coefficientsK1[i], ki);
    record.coefficientsM0[i] = kByte.with(record.coefficientsM0[i], m);
    record.coefficientsM1[i] = kByte.with(record.coefficientsM1[i], m);
  }
  record.w60 = kW60.with(record.w60, 128u);
}

void Noise(AFE& record, const AFE::Input& in, int32_t fpw, const NoiseTable& noise) {
  uint64_t first = noise[0];
  if (first >= 2) {
    record.inverseNoise0 = kHalf.with(record.inverseNoise0, 65536 / first);
  } else {
    record.inverseNoise0 = kHalf.with(record.inverseNoise0, kInverseNoiseMax);
    first = 1;
  }
  int32_t scale = 29;
  if (fpw == 1) {
    const float s = LinearInterp(kScaleCurve, 4, 1.5F * static_cast<float>(in.gain));
    scale = std::clamp(rules::Round(16.0F * s), 0, 255);
  }
  record.scale = kByte.with(record.scale, scale);
  record.w68 = kByte.with(record.w68, 16u);
  for (int i = 0; i < kNoiseEntries; ++i) {
    const uint64_t inverse = noise[i] > first ? (first << 16) / noise[i] : kInverseNoiseMax;
    record.inverseNoise[i] = kHalf.with(record.inverseNoise[i], inverse);
  }
}

uint32_t DataSize(const Window& e, bool horizontal, bool vertical, const AFE::Input& in) {
  if (!(horizontal || vertical) || in.areaList == 0) return 0;
  int64_t samples = 0;
  for (int32_t k = 0; k < e.areas.count; ++k) {
    const FocusLayout::Area& a = e.areas.areas[k];
    const bool extracted =
        (horizontal && IsHorizontal(a.phase)) || (vertical && IsVertical(a.phase));
    if (extracted) samples += int64_t{a.grid.countX} * a.grid.countY;
  }
  const int64_t bytes = samples * in.bytesPerPixel;
  if (in.sizeAlign == 0) return static_cast<uint32_t>(bytes);
  return static_cast<uint32_t>((bytes + in.sizeAlign - 1) / in.sizeAlign * in.sizeAlign);
}

Area16 AreaOf(const FocusLayout::Area& a) {
  return {static_cast<uint16_t>(a.phase),        static_cast<uint16_t>(a.grid.originX),
          static_cast<uint16_t>(a.grid.originY), static_cast<uint16_t>(a.grid.countX),
          static_cast<uint16_t>(a.grid.countY),  static_cast<uint16_t>(a.grid.stepX),
          static_cast<uint16_t>(a.grid.stepY)};
}

void WriteAreaList(AFE& record, const SensorDescr* descr, const Window& e, const Window& u,
                   const AFE::Input& in) {
  record.areaList = {};
  record.geometry = {};
  if (record.dataSize != 0) {
    record.areaList.rowCount = control::kVerticalMode.in(record.control) ? 9 : 17;
    record.areaList.x0 = static_cast<uint16_t>(e.x0);
    record.areaList.y0 = static_cast<uint16_t>(e.y0);
    record.areaList.x1 = static_cast<uint16_t>(e.x1);
    record.areaList.y1 = static_cast<uint16_t>(e.y1);
    record.areaList.gridStepX = static_cast<uint16_t>(descr->focusGrid.stepX);
    record.areaList.gridStepY = static_cast<uint16_t>(descr->focusGrid.stepY);
    for (int32_t k = 0; k < e.areas.count; ++k) record.areaList.areas[k] = AreaOf(e.areas.areas[k]);
  }
  record.areaList.fullX0 = static_cast<uint16_t>(u.x0);
  record.areaList.fullY0 = static_cast<uint16_t>(u.y0);
  record.areaList.fullX1 = static_cast<uint16_t>(u.x1);
  record.areaList.fullY1 = static_cast<uint16_t>(u.y1);
  record.geometry = {static_cast<uint16_t>(in.x),     static_cast<uint16_t>(in.y),
                     static_cast<uint16_t>(in.width), static_cast<uint16_t>(in.height),
                     static_cast<uint16_t>(in.binX),  static_cast<uint16_t>(in.binY)};
}

uint32_t AlignDown(int32_t value, uint16_t alignment) {
  return static_cast<uint32_t>(alignment == 0 ? value : value - value % alignment);
}

}  // namespace

void AFE::Gen(const Sensor& sensor, const Input& in, const NoiseTable& noiseTable) {
  const int32_t fpw = rules::FocusPixelWidth(sensor);
  const bool binned = rules::Binned(in.binX, in.binY);
  control = control::kHorizontal.with(control, false);
  control = control::kVertical.with(control, false);
  control = control::kFive.with(control, false);
  control = control::kFour.with(control, true);
  control = control::kWide.with(control, fpw != 1 ? 3u : 0u);
  control = control::kVerticalMode.with(control, in.verticalMode != 0);
  windowStart = kHigh13.with(kLow13.with(windowStart, 0u), 0u);
  windowEnd = kHigh13.with(kLow13.with(windowEnd, 0u), 0u);

  const SensorDescr* descr = sensor.descr;
  bool hasHorizontal = false, hasVertical = false;
  if (descr != nullptr) {
    for (int32_t k = 0; k < std::min(descr->focusLayout.count, FocusLayout::kMaxAreas); ++k) {
      hasHorizontal |= IsHorizontal(descr->focusLayout.areas[k].phase);
      hasVertical |= IsVertical(descr->focusLayout.areas[k].phase);
    }
  }

  Window u, e;
  if (descr != nullptr && !binned) u = ComputeWindow(*descr, in, false, 0, 0);
  bool horizontal = false, vertical = false;
  if (descr != nullptr && !binned && in.enable != 0 && (hasHorizontal || hasVertical)) {
    const FocusTuning::RoiMode& mode = descr->tuning.roiModes[in.verticalMode != 0 ? 1 : 0];
    e = ComputeWindow(*descr, in, true, static_cast<int32_t>(mode.maxWidth),
                      static_cast<int32_t>(mode.maxHeight));
    if (!e.empty()) {
      horizontal = hasHorizontal && Holds(e, IsHorizontal);
      vertical = hasVertical && Holds(e, IsVertical);
      const uint32_t x0 = AlignDown(e.x0, in.alignX), x1 = AlignDown(e.x1, in.alignX);
      windowStart = kHigh13.with(kLow13.with(windowStart, x0), e.y0);
      windowEnd = kHigh13.with(kLow13.with(windowEnd, x1), e.y1);
    } else {
      e = Window{};
    }
  }
  control = control::kHorizontal.with(control, horizontal);
  control = control::kVertical.with(control, vertical);

  VerticalBand(*this, e, vertical, fpw);
  Levels(*this, in);
  if (descr != nullptr) Coefficients(*this, *descr, fpw);
  Noise(*this, in, fpw, noiseTable);
  dataSize = DataSize(e, horizontal, vertical, in);
  WriteAreaList(*this, descr, e, u, in);
}

void AFE::GenBypass() {
  control = control::kHorizontal.with(control, false);
  control = control::kVertical.with(control, false);
  windowStart = kHigh13.with(kLow13.with(windowStart, 0u), 0u);
  windowEnd = kHigh13.with(kLow13.with(windowEnd, 0u), 0u);
  dataSize = 0;
}

}  // namespace PDAF::ISP
