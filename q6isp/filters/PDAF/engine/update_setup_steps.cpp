// The parameter steps of the update set-up. Constants are the engine's; the tuning and the frame
// supply the rest.
#include "q6isp/filters/PDAF/engine/update_setup_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"

namespace PDAF::setup {

namespace {

using PixelEngine::Context;
using PixelEngine::Params;

/// The total gain: noise scale × sensor gain × ISP gain.
float TotalGain(const FrameInfo& frame) { return frame.noiseC * frame.sensorGain * frame.ispGain; }

/// The gain-error limit (in percent) over the frame's signal level.
constexpr CurvePoint kGainErrorCurve[] = {{0, 20}, {50, 15}, {75, 6}, {100, 3}, {200, 2}};
/// The blend factor of the cell estimate over the total gain.
constexpr CurvePoint kBlendGainCurve[] = {{0.1f, 0.25f}, {0.2f, 0.4f}, {0.5f, 0.55f}, {0.9f, 0.7f},
                                          {2.6f, 0.85f}, {3.7f, 1},    {4.4f, 1},     {6.1f, 1},
                                          {8.9f, 1},     {10, 1}};

/// {enable, countDivisor, confidenceScale, confidenceFloor, minCount} of units 0 and 1.
constexpr Params::UnitCheck Check(uint32_t divisor, int32_t scale, uint32_t floor, uint32_t count) {
  return {1, {}, divisor, scale, floor, count};
}
constexpr Params::UnitCheck kUnitChecks[5][2] = {
    {Check(1, 256, 2048, 384), Check(1, 256, 1024, 200)},
    {Check(1, 256, 2048, 384), Check(1, 256, 1024, 200)},
    {Check(1, 768, 2048, 384), Check(1, 768, 1024, 200)},
    {Check(2, 256, 2048, 384), Check(2, 256, 1024, 200)},
    {Check(2, 768, 2048, 384), Check(2, 768, 1024, 200)},
};

constexpr uint8_t kFlarePercentiles[5] = {10, 25, 50, 75, 90};
constexpr float kFlareBright[4][5] = {{0, 0, 0.04f, 0.06f, 0.08f},
                                      {0, 0, 0.05f, 0.075f, 0.1f},
                                      {0, 0, 0.08f, 0.1f, 0.15f},
                                      {0, 0, 0.2f, 0.3f, 0.5f}};

/// (half + a·b) / c, clamped to [low, high]; 0 for c = 0.
int64_t ScaledClamp(int64_t half, int64_t a, int64_t b, int64_t c, int64_t low, int64_t high) {
  return std::clamp<int64_t>(base::DivideOrZero(half + a * b, c), low, std::max(low, high));
}

int64_t CeilDivide(int64_t a, int64_t b) { return base::DivideOrZero(a - 1 + b, b); }

}  // namespace

void ShiftMap(const Sensor& sensor, Update& update) {
  Context& c = update.context;
  const FrameInfo::ShiftMap& map = update.frame.shiftMap;
  const Rect& region = update.regionTileRect;
  const int64_t mw = map.rect.w, mh = map.rect.h, sx = map.samplesX, sy = map.samplesY;
  const int64_t dx = region.x - map.rect.x, dy = region.y - map.rect.y;
  const int64_t x0 = ScaledClamp(mw / 2, sx, dx, mw, 0, sx);
  const int64_t y0 = ScaledClamp(mh / 2, sy, dy, mh, 0, sy);
  const int64_t x1 = ScaledClamp(mw / 2, sx, dx + region.w, mw, x0, sx);
  const int64_t y1 = ScaledClamp(mh / 2, sy, dy + region.h, mh, y0, sy);
  int64_t tw = base::DivideOrZero(mw / 2 + sx * int64_t{update.tileWidth}, mw);
  int64_t th = base::DivideOrZero(mh / 2 + sy * int64_t{update.tileHeight}, mh);
  if (CeilDivide(x1 - x0, tw) > update.regionTilesX) tw = CeilDivide(x1 - x0, update.regionTilesX);
  if (CeilDivide(y1 - y0, th) > update.regionTilesY) th = CeilDivide(y1 - y0, update.regionTilesY);

  PixelEngine::Geometry& g = c.geometry;
  g.shiftMapX0 = static_cast<uint16_t>(x0);
  g.shiftMapY0 = static_cast<uint16_t>(y0);
  g.shiftMapX1 = static_cast<uint16_t>(x1);
  g.shiftMapY1 = static_cast<uint16_t>(y1);
  g.shiftMapStride = static_cast<uint16_t>(map.stride);
  g.shiftMapTileW = static_cast<uint16_t>(tw);
  g.shiftMapTileH = static_cast<uint16_t>(th);

  Params& p = c.params;
  p.shiftOffset = 0.15f;
  p.shiftGain = 2.5f;
  p.defocusGain = sensor.binX >= 2 && sensor.binY >= 2 ? 3.8f : 3.7f;
  p.shiftMapEnable = 1;
  p.shiftMapOpt = 0;
  p.shiftMapMinCount = 24;
  p.shiftMapKeepPercent = 85;
  p.shiftMapBias = static_cast<int16_t>(-map.zeroLevel);
  p.shiftMapScale = map.scale;
  p.shiftMapWindow = 3;
}

float Conversion(const SensorDescr& descr, Update& update) {
  Params& p = update.context.params;
  p.shiftOffset = descr.conversion[0];
  p.shiftGain = descr.conversion[1];
  p.defocusGain = descr.conversion[2] * descr.conversion[3];
  p.paramsVersion = 1;
  // The frame's signal level on the curve's 0-200 scale; never negative.
  const FrameInfo& frame = update.frame;
  const float level =
      std::fmax(frame.levelA > 0 ? frame.levelA : -frame.levelB, std::fabs(frame.levelB) / 4);
  return EstimateCurve(kGainErrorCurve, 5, level);
}

void NoiseTable(Update& update) {
  const FrameInfo& frame = update.frame;
  const float a = frame.noiseA, b = frame.noiseB, c = frame.noiseC, g = frame.sensorGain;
  const float ca = c * a, cb8 = 8 * c * b;
  const float c0 = ca * ca * 64 / 63 - cb8 * cb8 / 63 + g * g * (cb8 * cb8 - ca * ca) / 63;
  for (uint32_t i = 0; i < Update::kNoiseLevels; ++i) {
    // At most 65535; the root of a negative variance (NaN) gives 0.
    const float deviation = 64 * std::sqrt(c0 + c * g * 16 * static_cast<float>(i)) + 0.5f;
    update.noiseTable[i] = base::SaturateCast<uint16_t>(deviation);
  }
  if (update.noiseTable[0] == 0) update.noiseTable[0] = 1;
}

void DefocusAtZeroShift(const SensorDescr& descr, Update& update) {
  const float* f = descr.conversion;
  update.defocusAtZeroShift = -(f[0] * f[1] * (f[2] * f[3]));
}

void ResultChecks(const SensorDescr& descr, float gainErrorLevel, unsigned char poolPreference,
                  Update& update) {
  Params& p = update.context.params;
  p.poolPreference = poolPreference;
  const uint32_t kind = static_cast<uint32_t>(descr.patternKind);
  if (kind <= 4) {
    p.checkTexture = 1;
    p.checkLensRange = 1;
    p.lensMin = 5;
    p.lensMax = 0x7FFFFFFF;
    p.gainCheck = 1;
    p.gainErrorLimit = gainErrorLevel / 100;
    p.gainErrorLimitFlare = 0.075f;
    p.unitCheck[0] = kUnitChecks[kind][0];
    p.unitCheck[1] = kUnitChecks[kind][1];
  }
  p.blendGain =
      update.frame.channel == 0 ? EstimateCurve(kBlendGainCurve, 10, TotalGain(update.frame)) : 0;
}

void CellModel(const SensorDescr& descr, RoiType roiType, Update& update) {
  Params& p = update.context.params;
  p.phaseShift = 4;
  const int32_t kind = descr.patternKind;
  const float k = kind == 0 || kind == 1 ? 3 : kind == 2 ? 0.5f : kind == 3 ? 6 : 1;
  const float level = static_cast<float>(update.noiseTable[32]);
  const float gainRatio = p.shiftGain / 2.5f;
  p.noiseFloor = level * level / 32768 * 4 * (gainRatio * gainRatio) * k;
  const uint8_t roiClass = static_cast<uint8_t>(roiType) >> 4;
  p.objectRoi = roiClass == 1 || roiClass == 2 ? 1 : 0;
  p.poolWindow[0] = descr.tuning.engine.poolWindow[0];
  p.poolWindow[1] = descr.tuning.engine.poolWindow[1];
  const bool fine = kind == 3 || kind == 4;
  const int16_t limits[8] = {static_cast<int16_t>(fine ? 2 : 5),
                             200,
                             static_cast<int16_t>(fine ? 5 : 10),
                             50,
                             static_cast<int16_t>(fine ? 10 : 20),
                             10,
                             -1,
                             3};
  std::memcpy(p.textureLimits, limits, sizeof(limits));
}

void BlendModel(const SensorDescr& descr, Update& update) {
  static_assert(sizeof(Params::BlendModel) == sizeof(PDAF::BlendModel));
  const FocusTuning::Engine& engine = descr.tuning.engine;
  Params::BlendModel& model = update.context.params.blendModel;
  std::memcpy(&model, &engine.blendModel, sizeof(model));
  if (model.enable == 0) return;
  const float gain = TotalGain(update.frame);
  const float confidenceScale =
      update.frame.lux > 15 ? EstimateCurve(engine.confidenceScaleCurve, 8, gain) : 1;
  const float fartherScale = EstimateCurve(engine.fartherScaleCurve, 8, gain);
  for (PixelEngine::CurvePoint& point : model.confidenceCurve) {
    point.y = std::fmin(point.y * confidenceScale, 1.0f);
  }
  for (PixelEngine::CurvePoint& point : model.fartherCurve) point.y *= fartherScale;
  model.highGainVeto = engine.vetoGain != 0 && engine.vetoGain <= gain ? 1 : 0;
}

void FocusMapConstants(const SensorDescr& descr, Update& update) {
  Params& p = update.context.params;
  const FocusTuning::Engine& engine = descr.tuning.engine;
  p.shiftMin = -8;
  p.shiftMax = 7;
  p.noiseSq = (uint32_t{update.noiseTable[32]} * update.noiseTable[32]) >> 10;
  p.satLevel = 56000;
  p.satMaxCount = 4;
  const float limits[4] = {-0.005f, 0.01f, 0.009f, 0.02f};
  std::memcpy(p.curveLimits, limits, sizeof(limits));
  p.focusMapWindow = engine.focusMapWindow;
  p.mergedContrastScale = engine.focusMapWindow == 3 ? 0x2047 : 0xB33;
  p.recordMinContrast = 450;
  p.recordMinConfidence = 0.7f;
  p.mergedContrastHigh = 1000;
  p.mergedContrastLow = 640;
  p.mergedMinConfidence = 0.6f;
  const uint8_t tests = engine.focusMapTests > 0 ? 1 : 0;
  p.satCheck = p.curveTest = p.recordTest = tests;
}

void Flare(Update& update) {
  Params& p = update.context.params;
  p.flareEnable = 1;
  std::memcpy(p.flarePercentiles, kFlarePercentiles, sizeof(kFlarePercentiles));
  const uint16_t lux = update.frame.lux;
  for (uint32_t level = 0; level < PixelEngine::kFlareLevels; ++level) {
    for (uint32_t j = 0; j < PixelEngine::kFlarePercentiles; ++j) {
      const bool used = lux > 1000 || (lux >= 251 && level == 0);
      p.flareThresholds[level][j] = used ? kFlareBright[level][j] : -1;
    }
  }
}

void MiniMapCopy(const MiniMap& miniMap, Update& update) {
  PixelEngine::Geometry& g = update.context.geometry;
  Params& p = update.context.params;
  const int64_t width = miniMap.size.x, height = miniMap.size.y;
  const uint64_t stride = miniMap.stride;
  if (width == 0 || height == 0 || stride == 0) {
    p.miniMapValid = 0;
    g.miniMapWidth = g.miniMapHeight = g.miniMapStride = 0;
    g.miniMapX0 = g.miniMapY0 = g.miniMapStepX = g.miniMapStepY = 0;
    p.miniMapMin = p.miniMapMax = 0;
    return;
  }
  const Rect& r = miniMap.rect;
  p.miniMapValid = 1;
  g.miniMapWidth = static_cast<uint16_t>(width);
  g.miniMapHeight = static_cast<uint16_t>(height);
  g.miniMapStride = static_cast<uint16_t>(stride);
  const auto fixed = [](int64_t size, int64_t distance, int64_t extent) {
    return base::SaturateCast<int32_t>(base::DivideOrZero(size * 256 * distance, extent));
  };
  g.miniMapX0 = fixed(width, update.tileRect.x - r.x, r.w);
  g.miniMapY0 = fixed(height, update.tileRect.y - r.y, r.h);
  g.miniMapStepX = fixed(width, update.tileWidth, r.w);
  g.miniMapStepY = fixed(height, update.tileHeight, r.h);
  p.miniMapMin = miniMap.minimum;
  p.miniMapMax = miniMap.maximum;
  const uint64_t bytes =
      std::min<uint64_t>(stride * static_cast<uint64_t>(height), PixelEngine::kMiniMapBytes);
  std::memcpy(p.miniMapData, miniMap.data, bytes);
}

}  // namespace PDAF::setup
