// The zoom split: the FSCL takes what it can of the zoom, the back end the rest, and the sensor
// and front end crop away what neither needs. Two branches: with the FSCL the FSCL crop shrinks
// around its 1x crop and the sensor and front end crop around it; without it (the direct branch)
// the back-end crops shrink around theirs and the region they need sets the other crops.
//
// Arithmetic is in 64 bits on a plain rectangle; granularities of 0 give 0 as the divisions do.
#include "q6isp/controller/target/Q4/zoom_mapping.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/plain_rect.h"

namespace q6isp {
namespace {

using geometry::From;
using geometry::Rect;
using geometry::To;

int64_t Div(int64_t a, int64_t b) { return base::DivideOrZero(a, b); }
int64_t Down(int64_t v, int64_t granule) { return Div(v, granule) * granule; }
// Down with the granule added first: Up(1085, 4) is 1088, and a multiple stays as it is.
int64_t Up(int64_t v, int64_t granule) { return Div(v + granule - 1, granule) * granule; }
int64_t Even(int64_t v) { return v & ~int64_t{1}; }
// Clears the low two bits, so it rounds down to a multiple of 4: 2666 becomes 2664.
int64_t Four(int64_t v) { return v & ~int64_t{3}; }

/// The crop of `whole` that zooms by `zoom` (Q10), `granule` the width's rounding, centred on it.
/// Never smaller than the output; x and y move in by half of what was cut.
Rect ShrinkAround(const Rect& oneX, int64_t w1, int64_t h1, uint16_t zoomH, uint16_t zoomV,
                  const wire::sRectSize& output, int64_t (*roundWidth)(int64_t)) {
  Rect crop;
  // With w1 = 4000 and a zoom of 1536 the quotient is 2666, and x moves in by 667. A zoom of 0
  // divides to 0 and leaves the output size. The output size is taken as it is, so the result has
  // the granule only when the quotient wins.
  crop.width = std::max(roundWidth(Div(w1 << 10, zoomH)), int64_t{output.width});
  crop.height = std::max(Even(Div(h1 << 10, zoomV)), int64_t{output.height});
  // When the output is larger than the 1x crop nothing was cut, and the maximum keeps the origin
  // from moving outwards.
  crop.x = oneX.x + std::max(w1 - crop.width, int64_t{0}) / 2;
  crop.y = oneX.y + std::max(h1 - crop.height, int64_t{0}) / 2;
  return crop;
}

using geometry::Join;

/// The zoom the FSCL and back end realise between them for each output, and the factors.
struct Split {
  uint16_t z = 0;  ///< The factor the residual is measured against.
  // Horizontal and vertical factors are kept apart because each axis has its own limit.
  uint16_t fesZH = 0;
  uint16_t fesZV = 0;
  uint16_t besZH[2] = {};
  uint16_t besZV[2] = {};
};

// Compared in 64 bits before narrowing, so a quotient too large for 16 bits yields to the limit
// instead of wrapping.
uint16_t Min16(int64_t a, int64_t b) { return static_cast<uint16_t>(std::min(a, b)); }

// Needs fesZH and fesZV already set: the back end gets what the FSCL left over. For z0 = 4096 and
// an FSCL factor of 2048 that is 2048; with a back-end limit of 1536 it stops there, and Residual
// reports the rest.
void BackEndFactors(const sMaxZoomFactor& max, int64_t z0, int64_t z1, Split& s) {
  s.besZH[0] = Min16(Div(z0 << 10, s.fesZH), max.bes0H);
  s.besZV[0] = Min16(Div(z0 << 10, s.fesZV), max.bes0V);
  s.besZH[1] = Min16(Div(z1 << 10, s.fesZH), max.bes1H);
  s.besZV[1] = Min16(Div(z1 << 10, s.fesZV), max.bes1V);
}

// The zoom still missing after both stages, in Q10, taken from the axis that misses more. For z =
// 4096, a back end at 1536 and an FSCL at 2048 it is 2^32 / 3145728 = 1365, about 1.33x; 1024
// means nothing is missing. The shift by 20 cancels the two Q10 factors and needs 64 bits.
uint16_t Residual(uint16_t z, uint16_t besZH, uint16_t fesZH, uint16_t besZV, uint16_t fesZV) {
  const uint64_t zoom = uint64_t{z} << 20;
  const uint64_t h = base::DivideOrZero(zoom, uint64_t{besZH} * fesZH);
  const uint64_t v = base::DivideOrZero(zoom, uint64_t{besZV} * fesZV);
  return base::SaturateCast<uint16_t>(std::max(h, v));
}

/// FSCL steps 1-4: the FSCL crop around its 1x crop, then the sensor and front-end crops.
struct StageCrops {
  // The offsets are nested: the sensor crop counts from the full sensor, the front-end crop from
  // the sensor crop, and the FSCL crop from the front-end crop.
  Rect sensor;
  Rect frontEnd;
  Rect fscl;
};

// The FSCL crop starts in sensor coordinates and is rebased after each earlier stage is decided,
// so the order sensor, front end, final clamp must stay. In the example traced below, a 4000 wide
// sensor and 1x crop at fesZH = 2048 give an FSCL crop 2000 wide at x = 1000, if the FSCL output
// is no wider.
StageCrops FsclStages(const ZoomMapInputs& in, const Split& s, SensorCropLimit limit,
                      bool recompute, const sCropOption& option, uint32_t sensorW,
                      uint32_t sensorH) {
  const sDSCZoomGeometry& g = in.geometry;
  const Rect oneX = From(g.fes1xCrop);
  StageCrops c;
  // Never below the FSCL output size, so zooming alone cannot make the FSCL upscale.
  c.fscl.width = std::max(Even(Div(oneX.width << 10, s.fesZH)), int64_t{g.fsclOutputSize[0]});
  c.fscl.height = std::max(Even(Div(oneX.height << 10, s.fesZV)), int64_t{g.fsclOutputSize[1]});
  // The 1x crop can be smaller than the FSCL output only when it upscales: keep it in place then.
  c.fscl.x = oneX.x + std::max(oneX.width - c.fscl.width, int64_t{0}) / 2;
  c.fscl.y = oneX.y + std::max(oneX.height - c.fscl.height, int64_t{0}) / 2;

  // The vertical offset decides for both axes here: if it is under one alignment step, the full
  // sensor is read in width too. DirectStages tests each axis on its own.
  if (!option.sensorCropEnable || c.fscl.y < option.sensorAlignV) {
    c.sensor = {0, 0, sensorW, sensorH};
  } else if (option.keepSensorCrop && !recompute) {
    c.sensor = From(g.sensorCrop);
  } else {
    // The limit is applied before rounding down, so the result respects both. With x = 1000, a
    // limit of 900 and a step of 64, sx is 896.
    const int64_t sx = Down(std::min<int64_t>(c.fscl.x, limit.h), option.sensorAlignH);
    const int64_t sy = Down(std::min<int64_t>(c.fscl.y, limit.v), option.sensorAlignV);
    // Cut equally on both sides: 4000 - 2 · 896 = 2208. The height is rounded up to a multiple of
    // 4, so rounding never takes away rows.
    c.sensor = {sx, sy, sensorW - 2 * sx, Up(sensorH - 2 * sy, 4)};
  }
  // Now relative to the sensor crop: 1000 - 896 = 104.
  c.fscl.x -= c.sensor.x;
  c.fscl.y -= c.sensor.y;

  // The front end crops at its own granularity; what it keeps holds the FSCL crop.
  const bool cropH =
      option.frontEndCropEnable && option.frontEndAlignH != 0 && c.fscl.x >= option.frontEndAlignH;
  // The front end crops rows only with lens shading mode 0; columns do not have that condition.
  const bool cropV = option.frontEndCropEnable && option.frontEndAlignV != 0 &&
                     g.lensShadingMode == 0 && c.fscl.y >= option.frontEndAlignV;
  c.frontEnd.width = c.sensor.width;
  c.frontEnd.height = c.sensor.height;
  if (cropH) {
    // Rounding down keeps the FSCL crop's left edge inside: with a step of 32, 104 gives 96, and
    // the FSCL crop is left with x = 8.
    c.frontEnd.x = Down(c.fscl.x, option.frontEndAlignH);
    c.fscl.x -= c.frontEnd.x;
    // Rounding up keeps the right edge inside too: 8 + 2000 becomes 2016. The minimum stops the
    // rounded width from running past the sensor crop, here 2208 - 96 = 2112.
    c.frontEnd.width =
        std::min(Up(c.fscl.x + c.fscl.width, option.frontEndAlignH), c.sensor.width - c.frontEnd.x);
  }
  if (cropV) {
    c.frontEnd.y = Down(c.fscl.y, option.frontEndAlignV);
    c.fscl.y -= c.frontEnd.y;
    c.frontEnd.height = std::min(Up(c.fscl.y + c.fscl.height, option.frontEndAlignV),
                                 c.sensor.height - c.frontEnd.y);
  }
  // Last, because only now are both the offset and the front end's width final; the FSCL cannot
  // read beyond what the front end passes on.
  c.fscl.width = std::min(c.fscl.width, c.frontEnd.width - c.fscl.x);
  c.fscl.height = std::min(c.fscl.height, c.frontEnd.height - c.fscl.y);
  return c;
}

/// Direct steps 3-6: the needed region, at least 1088 × 832, sets the sensor and front-end crops.
StageCrops DirectStages(const ZoomMapInputs& in, Rect region, SensorCropLimit limit, bool recompute,
                        const sCropOption& option, uint32_t sensorW, uint32_t sensorH) {
  constexpr int64_t kMinWidth = 1088;
  constexpr int64_t kMinHeight = 832;
  const sDSCZoomGeometry& g = in.geometry;
  // Grown evenly about its centre: 800 wide at x = 1600 becomes 1088 at 1456. At the left edge x
  // stops at 0 and the growth goes to the right.
  if (region.width < kMinWidth) {
    region.x = std::max(region.x - (kMinWidth - region.width) / 2, int64_t{0});
    region.width = kMinWidth;
  }
  if (region.height < kMinHeight) {
    region.y = std::max(region.y - (kMinHeight - region.height) / 2, int64_t{0});
    region.height = kMinHeight;
  }

  StageCrops c;
  // A kept crop is the one stored earlier, used again so that zooming alone leaves the sensor
  // window in place.
  const bool keep = option.keepSensorCrop && !recompute;
  const Rect stored = From(g.sensorCrop);
  if (!option.sensorCropEnable || region.x < option.sensorAlignH) {
    c.sensor.width = sensorW;
  } else {
    const int64_t sx = Down(std::min<int64_t>(region.x, limit.h), option.sensorAlignH);
    c.sensor.x = keep ? stored.x : sx;
    // An even cut on both sides may leave less than a region that sits off centre needs, so the
    // width is raised to it. For the region at 1456 and a step of 64, sx is 1408 and 4000 - 2816 =
    // 1184 is enough; for 1088 at x = 1600 only 800 would be left, and 1088 is used.
    c.sensor.width = keep ? stored.width : std::max(sensorW - 2 * sx, region.width);
    // Relative to the sensor crop from here on, as the front-end tests below expect: 1456 - 1408 =
    // 48.
    region.x -= c.sensor.x;
  }
  if (!option.sensorCropEnable || region.y < option.sensorAlignV) {
    c.sensor.height = sensorH;
  } else {
    const int64_t sy = Down(std::min<int64_t>(region.y, limit.v), option.sensorAlignV);
    c.sensor.y = keep ? stored.y : sy;
    c.sensor.height = keep ? stored.height : Up(std::max(sensorH - 2 * sy, region.height), 4);
    region.y -= c.sensor.y;
  }

  const bool cropH =
      option.frontEndCropEnable && option.frontEndAlignH != 0 && region.x >= option.frontEndAlignH;
  const bool cropV = option.frontEndCropEnable && option.frontEndAlignV != 0 &&
                     g.lensShadingMode == 0 && region.y >= option.frontEndAlignV;
  c.frontEnd.width = c.sensor.width;
  c.frontEnd.height = c.sensor.height;
  if (cropH) {
    c.frontEnd.x = Down(region.x, option.frontEndAlignH);
    // Measured from the rounded-down start to the region's end, so the pixels lost to rounding x
    // are covered. With a step of 32, x = 48 starts at 32, and 48 + 1088 - 32 = 1104 becomes 1120.
    c.frontEnd.width = std::min(Up(region.x + region.width - c.frontEnd.x, option.frontEndAlignH),
                                c.sensor.width - c.frontEnd.x);
  }
  if (cropV) {
    c.frontEnd.y = Down(region.y, option.frontEndAlignV);
    c.frontEnd.height = std::min(Up(region.y + region.height - c.frontEnd.y, option.frontEndAlignV),
                                 c.sensor.height - c.frontEnd.y);
  }
  // The FSCL does no cropping of its own in this branch: its rectangle is the whole front-end
  // output, the width shifted down by sbsShift.
  c.fscl = {0, 0, c.frontEnd.width >> g.sbsShift, c.frontEnd.height};
  return c;
}

/// The region the enabled outputs need, in sensor pixels (direct step 2). `joinOneX`: the zoom is
/// 1x, so output 2 and the extra crop must fit too.
Rect NeededRegion(const sDSCZoomGeometry& g, const Rect bes[2], bool useAux, bool joinOneX,
                  uint32_t sensorW, uint32_t sensorH) {
  const bool enabled[2] = {g.outputEnable[0], useAux && g.outputEnable[1]};
  // With neither back-end output taking part the full sensor is asked for, whatever the YCC and
  // extra crops are.
  if (!enabled[0] && !enabled[1]) return {0, 0, sensorW, sensorH};
  Rect region = enabled[0] ? bes[0] : bes[1];
  if (enabled[1]) Join(region, bes[1]);
  if (g.yccCropEnable) Join(region, From(g.yccCrop));
  if (joinOneX && g.outputEnable[2]) Join(region, From(g.besCrop[2]));
  if (joinOneX && g.extraCropEnable) Join(region, From(g.extraCrop));
  return region;
}

/// Direct steps 7-8: the back-end and YCC crops move into the front end's coordinates.
void MoveIntoFrontEnd(const sDSCZoomGeometry& g, const StageCrops& c, bool moveAux, Rect bes[2],
                      Rect& ycc) {
  // The front-end offset counts from the sensor crop, so the two add up. With 1408 and 32, a
  // back-end crop at x = 1600 moves to 160.
  const int64_t dx = c.sensor.x + c.frontEnd.x;
  const int64_t dy = c.sensor.y + c.frontEnd.y;
  for (int i = 0; i < 2; ++i) {
    // In a cascade the auxiliary crop already counts from the first stage, not from the sensor, so
    // shifting it would misplace it.
    if (!g.outputEnable[i] || (i == 1 && !moveAux)) continue;
    bes[i].x -= dx;
    bes[i].y -= dy;
  }
  // Taken afresh from the geometry: the YCC crop is moved but not resized by the zoom.
  ycc = From(g.yccCrop);
  ycc.x -= dx;
  ycc.y -= dy;
  // Only the origin is aligned, moving left by up to 31 pixels and up by up to 7 rows; the size
  // stays.
  if (g.yccCropAlign) {
    ycc.x = base::AlignDown<int64_t>(ycc.x, 32);
    ycc.y = base::AlignDown<int64_t>(ycc.y, 8);
  }
}

// Leaves the stage sizes and windows alone, so what ComputeBESZoom wrote there earlier remains
// valid.
void Store(const StageCrops& c, const Rect bes[2], const Rect& ycc, sZoomMapping* out) {
  out->sensorCrop = To(c.sensor);
  out->frontEndCrop = To(c.frontEnd);
  out->fesCrop = To(c.fscl);
  out->besCrop[0] = To(bes[0]);
  out->besCrop[1] = To(bes[1]);
  out->yccCrop = To(ycc);
}

// Without a cascade each stage produces its output directly, and its window covers all of it.
void WholeStages(const ZoomMapInputs& in, sZoomMapping* out) {
  for (int i = 0; i < 2; ++i) {
    out->stageSize[i] = in.output[i];
    out->stageWindow[i] = {};
    out->stageWindow[i].width = in.output[i].width;
    out->stageWindow[i].height = in.output[i].height;
  }
}

}  // namespace

// One factor for all outputs: split it between FSCL and back end, derive the crops, then report
// what the limits left over. The split comes first because each crop is sized from its own stage's
// factor.
void MapZoom(const ZoomMapInputs& in, uint16_t zoom, bool recomputeSensorCrop,
             const sCropOption& cropOption, uint32_t sensorW, uint32_t sensorH, sZoomMapping* out) {
  const sDSCZoomGeometry& g = in.geometry;
  const sMaxZoomFactor& max = in.limits;
  Split s;
  // A sensor crop that will be kept must also hold the widest view, so recomputing it maps 1x
  // instead of the requested zoom. Later calls without a recompute then crop inside it.
  s.z = recomputeSensorCrop && cropOption.keepSensorCrop ? kZoom1x : zoom;
  const uint16_t zc = std::min(s.z, max.total);
  uint16_t zf = zc;
  // Both outputs read what the FSCL delivers, so it may not zoom further than the tighter enabled
  // output allows. With zc = 4096 and totals of 8192 and 3072, zf is 3072.
  if (g.outputEnable[0]) zf = std::min(zf, max.total0);
  if (g.outputEnable[1]) zf = std::min(zf, max.total1);
  s.fesZH = std::min(zf, max.fesH);
  s.fesZV = std::min(zf, max.fesV);
  BackEndFactors(max, std::min(zc, max.total0), std::min(zc, max.total1), s);
  const SensorCropLimit limit = in.cropLimit(zc);

  Rect bes[2];
  Rect ycc = From(g.yccCrop);
  StageCrops c;
  if (!in.directBranch) {
    c = FsclStages(in, s, limit, recomputeSensorCrop, cropOption, sensorW, sensorH);
    for (int i = 0; i < 2; ++i) {
      const Rect oneX = From(g.bes1xCrop[i]);
      // After the FSCL the back end cannot see more than the FSCL output, so that caps the 1x size
      // before the zoom is applied.
      bes[i] = ShrinkAround(oneX, std::min<int64_t>(oneX.width, g.fsclOutputSize[0]),
                            std::min<int64_t>(oneX.height, g.fsclOutputSize[1]), s.besZH[i],
                            s.besZV[i], in.output[i], Even);
    }
  } else {
    for (int i = 0; i < 2; ++i) {
      const Rect oneX = From(g.bes1xCrop[i]);
      bes[i] =
          ShrinkAround(oneX, oneX.width, oneX.height, s.besZH[i], s.besZV[i], in.output[i], Even);
    }
    // The back-end crops are still in sensor coordinates here. They must stay so until the region
    // is known, and only then can MoveIntoFrontEnd shift them.
    const Rect region = NeededRegion(g, bes, true, zc == kZoom1x, sensorW, sensorH);
    c = DirectStages(in, region, limit, recomputeSensorCrop, cropOption, sensorW, sensorH);
    MoveIntoFrontEnd(g, c, true, bes, ycc);
  }
  Store(c, bes, ycc, out);
  WholeStages(in, out);
  for (int i = 0; i < 2; ++i) {
    // Measured against s.z, not the capped zc, so zoom beyond max.total shows up: 8192 asked with
    // both stages at 2048 leaves 2048.
    out->residual[i] = Residual(s.z, s.besZH[i], s.fesZH, s.besZV[i], s.fesZV);
  }
}

// As MapZoom, but with a factor for each of main, auxiliary and YCC. The shared FSCL takes the
// smallest among the enabled ones and the back end adds the rest: for 4096 and 2048 with the FSCL
// at 2048, the back end gets 2048 and 1024. The caller's `zoom` array is overwritten with the
// capped factors.
void MapPerOutputZoom(const ZoomMapInputs& in, uint16_t zoom[3], bool recomputeSensorCrop,
                      const sCropOption& cropOption, uint32_t sensorW, uint32_t sensorH,
                      sZoomMapping* out) {
  const sDSCZoomGeometry& g = in.geometry;
  const sMaxZoomFactor& max = in.limits;
  const bool enabled[3] = {g.outputEnable[0], g.outputEnable[1], g.yccCropEnable};
  bool anyOneX = false;
  // The start value gives way to the first enabled output. With none enabled it stays, and the
  // FSCL limits below bound it.
  uint16_t zf = 0xFFFF;
  for (int i = 0; i < 3; ++i) {
    if (recomputeSensorCrop && cropOption.keepSensorCrop) zoom[i] = kZoom1x;
    zoom[i] = std::min(zoom[i], max.total);
    // Disabled outputs are capped above as well, since BackEndFactors reads the first two factors
    // regardless; they just have no say in the FSCL factor.
    if (!enabled[i]) continue;
    zf = std::min(zf, zoom[i]);
    anyOneX = anyOneX || zoom[i] == kZoom1x;
  }
  if (enabled[0]) zf = std::min(zf, max.total0);
  if (enabled[1]) zf = std::min(zf, max.total1);
  if (enabled[2]) zf = std::min(zf, max.fesMin);
  Split s;
  s.fesZH = std::min(zf, max.fesH);
  s.fesZV = std::min(zf, max.fesV);
  BackEndFactors(max, std::min(zoom[0], max.total0), std::min(zoom[1], max.total1), s);
  const SensorCropLimit limit = in.cropLimit(zf);

  // The residual of each output is measured against its own factor.
  uint16_t residualZoom[2] = {zoom[0], zoom[1]};
  // Working copies: a cascade replaces them with the factors it realises, and the residual must
  // use those, while `s` keeps the split as planned.
  uint16_t residualH[2] = {s.besZH[0], s.besZH[1]};
  uint16_t residualV[2] = {s.besZV[0], s.besZV[1]};
  Rect bes[2];
  Rect ycc = From(g.yccCrop);
  StageCrops c;
  if (!in.directBranch) {
    c = FsclStages(in, s, limit, recomputeSensorCrop, cropOption, sensorW, sensorH);
    ComputeBESZoom(in, residualH, residualV, true, out);
    bes[0] = From(out->besCrop[0]);
    bes[1] = From(out->besCrop[1]);
  } else {
    // Comes before the stages here, because the region they must cover is built from these crops.
    ComputeBESZoom(in, residualH, residualV, false, out);
    bes[0] = From(out->besCrop[0]);
    bes[1] = From(out->besCrop[1]);
    const Rect region = NeededRegion(g, bes, !g.cascadeOutputs, anyOneX, sensorW, sensorH);
    c = DirectStages(in, region, limit, recomputeSensorCrop, cropOption, sensorW, sensorH);
    MoveIntoFrontEnd(g, c, !g.cascadeOutputs, bes, ycc);
  }
  Store(c, bes, ycc, out);
  for (int i = 0; i < 2; ++i) {
    out->residual[i] = Residual(residualZoom[i], residualH[i], s.fesZH, residualV[i], s.fesZV);
  }
}

// Writes the crops, stage sizes and stage windows to `out`. The zoom arrays are read and, in a
// cascade, overwritten with what was realised; without one they stay as given.
void ComputeBESZoom(const ZoomMapInputs& in, uint16_t besZoomH[2], uint16_t besZoomV[2],
                    bool fsclBranch, sZoomMapping* out) {
  const sDSCZoomGeometry& g = in.geometry;
  const auto source = [&](int i, int64_t& w1, int64_t& h1) {
    w1 = g.bes1xCrop[i].width;
    h1 = g.bes1xCrop[i].height;
    if (fsclBranch) {
      w1 = std::min<int64_t>(w1, g.fsclOutputSize[0]);
      h1 = std::min<int64_t>(h1, g.fsclOutputSize[1]);
    }
  };
  if (!g.cascadeOutputs) {
    for (int i = 0; i < 2; ++i) {
      int64_t w1 = 0;
      int64_t h1 = 0;
      source(i, w1, h1);
      out->besCrop[i] = To(
          ShrinkAround(From(g.bes1xCrop[i]), w1, h1, besZoomH[i], besZoomV[i], in.output[i], Four));
    }
    WholeStages(in, out);
    return;
  }

  // Cascaded: the main output's crop feeds a first stage, whose result the auxiliary is cut from.
  const wire::sRectSize& o0 = in.output[0];
  const wire::sRectSize& o1 = in.output[1];
  const Rect oneX0 = From(g.bes1xCrop[0]);
  int64_t w1 = 0;
  int64_t h1 = 0;
  source(0, w1, h1);
  // One crop feeds both outputs, so it follows the smaller zoom; the output that wants more gets
  // the remainder after the first stage.
  const uint16_t zH = std::min(besZoomH[0], besZoomH[1]);
  const uint16_t zV = std::min(besZoomV[0], besZoomV[1]);
  const Rect c0 = ShrinkAround(oneX0, w1, h1, zH, zV, o0, Four);
  // Measured back from the rounded crop rather than taken from zH: 4000 at 1536 is cut to 2664,
  // which is really 1537.
  const int64_t sH = Div(oneX0.width << 10, c0.width);
  const int64_t sV = Div(oneX0.height << 10, c0.height);

  int64_t rH = kZoom1x;
  int64_t rV = kZoom1x;
  Rect stage{0, 0, c0.width, c0.height};
  Rect window = stage;
  if (g.outputEnable[0]) {
    // The main output's remaining zoom. Rounding can push the quotient just under 1x, as 1536
    // against a realised 1537 gives 1023, so it is held at 1x.
    rH = std::max(Div(int64_t{besZoomH[0]} << 10, sH), int64_t{kZoom1x});
    rV = std::max(Div(int64_t{besZoomV[0]} << 10, sV), int64_t{kZoom1x});
    // Large enough that cutting the window by rH still leaves the output's pixels: with rH = 2048
    // and an output 2000 wide, the stage is 4000. The crop's own size is the ceiling, so the stage
    // does not upscale.
    stage.width = std::min(Four((rH * o0.width) >> 10), c0.width);
    stage.height = std::min(Even((rV * o0.height) >> 10), c0.height);
    // In that example 4000 / 2x gives 2000, centred at x = 1000. The output size is the lower
    // bound, but the stage has the last word because the window must lie within it.
    window.width =
        std::min(std::max(Even(Div(stage.width << 10, rH)), int64_t{o0.width}), stage.width);
    window.height =
        std::min(std::max(Even(Div(stage.height << 10, rV)), int64_t{o0.height}), stage.height);
    window.x = (stage.width - window.width) / 2;
    window.y = (stage.height - window.height) / 2;
  }

  const int64_t aH = std::max(Div(int64_t{besZoomH[1]} << 10, sH), int64_t{kZoom1x});
  const int64_t aV = std::max(Div(int64_t{besZoomV[1]} << 10, sV), int64_t{kZoom1x});
  const int64_t pH = Div(int64_t{g.bes1xCrop[1].width} << 10, sH);
  const int64_t pV = Div(int64_t{g.bes1xCrop[1].height} << 10, sV);
  const auto extent = [](int64_t oneX, int64_t output, int64_t p, int64_t stageSide,
                         int64_t cropSide) {
    const double ratio = base::DivideOrZero(static_cast<double>(oneX), static_cast<double>(output));
    const double share =
        base::DivideOrZero(static_cast<double>(stageSide), static_cast<double>(cropSide));
    return base::RoundHalfAwayFromZero<int64_t>(ratio * static_cast<double>(p) * share);
  };
  const int64_t eH = extent(oneX0.width, o0.width, pH, stage.width, c0.width);
  const int64_t eV = extent(oneX0.height, o0.height, pV, stage.height, c0.height);
  Rect aux;
  aux.width = std::max(Four(Div(eH << 10, aH)), int64_t{o1.width});
  aux.height = std::max(Even(Div(eV << 10, aV)), int64_t{o1.height});
  aux.x = std::max((stage.width - aux.width) / 2, int64_t{0});
  aux.y = std::max((stage.height - aux.height) / 2, int64_t{0});

  out->besCrop[0] = To(c0);
  out->besCrop[1] = To(aux);
  out->stageSize[0].width = base::SaturateCast<uint32_t>(stage.width);
  out->stageSize[0].height = base::SaturateCast<uint32_t>(stage.height);
  out->stageWindow[0] = To(window);
  // The second stage is the auxiliary output itself, shown whole.
  out->stageSize[1] = o1;
  out->stageWindow[1] = To(Rect{0, 0, o1.width, o1.height});

  // First-stage zoom times the remainder, handed back for the residual: 1024 and 1537 give 1537,
  // not the 1536 asked for.
  besZoomH[0] = base::SaturateCast<uint16_t>((rH * sH) >> 10);
  besZoomV[0] = base::SaturateCast<uint16_t>((rV * sV) >> 10);
  besZoomH[1] = base::SaturateCast<uint16_t>((aH * sH) >> 10);
  besZoomV[1] = base::SaturateCast<uint16_t>((aV * sV) >> 10);
}

}  // namespace q6isp
