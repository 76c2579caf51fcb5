/*
 * Turns the lens model and the picture geometry into radial correction tables, pass windows and a
 * valid output rectangle. Frames first undoes the binning and holds both crops. The table builders
 * then carry each radius from output or scaled pixels through sensor pixels to millimetres, where
 * the polynomials apply, and back by the same factors. No state survives a call: results go into
 * the caller's records, and the pass count must already be in the geometry when the windows are
 * computed.
 */
#include "q6isp/IspEngine/driver/Q8/gdc_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/arithmetic.h"

namespace gdc {
namespace {

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An empty frame or a zero pitch gives 0 here instead of an infinity or NaN that would spread
// through the tables.
double Ratio(double numerator, double denominator) {
  return denominator == 0 ? 0 : numerator / denominator;
}

/// Rounds up to a multiple of 32.
uint32_t Ceil32(uint32_t value) { return base::AlignUp<uint32_t>(value, 32); }

uint32_t CeilUnsigned(double value) { return base::SaturateCast<uint32_t>(std::ceil(value)); }

/// Moves p radially about the centre as the lens model at strength s moves its radius.
Point Distort(const sGdcCfg& cfg, const Frames& frames, Point p, double strength, bool second) {
  const Point c = frames.SensorCenter();
  const double r = frames.PitchMm() * Distance(p, c);
  // The centre has no direction to move in, and the scale below would be 0 / 0.
  if (r == 0) return c;
  const double scale = Corrected(cfg, r, strength, second) / r;
  return {c.x + (p.x - c.x) * scale, c.y + (p.y - c.y) * scale};
}

/// The correction e_i of each table radius r_i = i x step, from the corrected radii c_i: where
/// r_i lies between c_(j-1) and c_j, the radius it comes from minus r_i.
void Invert(const double (&r)[kEntries], const double (&c)[kEntries], double (&e)[kEntries]) {
  // j carries over from one i to the next because r ascends, so the search is a single pass. With
  // r = 0, 4, 8 and c = 0, 5, 10, the entry for r = 4 is 4 x 4 / 5 - 4 = -0.8. Radii beyond the
  // last c extend the last segment.
  unsigned j = 1;
  for (unsigned i = 0; i < kEntries; ++i) {
    while (j < kEntries - 1 && c[j] < r[i]) ++j;
    const double difference = c[j] - c[j - 1];
    e[i] =
        difference == 0 ? 0 : r[j - 1] + (r[j] - r[j - 1]) * (r[i] - c[j - 1]) / difference - r[i];
  }
}

int16_t RoundToTable(double value) { return base::SaturateCast<int16_t>(std::round(value)); }

uint32_t EvenUp(int64_t value) { return static_cast<uint32_t>(value + (value & 1)); }
int64_t Even(int64_t value) { return value & ~int64_t{1}; }

}  // namespace

// Blend adds its share of coeffB to each coefficient before the sum. With A0 = 1, A1 = 0.5, the
// rest 0 and r = 2, u is 4 and the result is 3 percent.
double Distortion(const sGdcCfg& cfg, double r, bool second) {
  const double u = r * r;
  const double t = cfg.blend;
  const unsigned first = second ? 8 : 0;
  double power = 1;
  double sum = 0;
  for (unsigned k = 0; k < 8; ++k) {
    sum += (cfg.coeffA[first + k] + t * cfg.coeffB[first + k]) * power;
    power *= u;
  }
  return sum;
}

double Corrected(const sGdcCfg& cfg, double r, double strength, bool second) {
  const double divisor = 1 + strength * Distortion(cfg, r, second) / 100;
  return divisor == 0 ? r : r / divisor;
}

// Binned sizes are widened to 64 bits before the shift so that high bits are not lost. cropScale_
// reads cropWidth_ and scaledWidth_, so those must stay declared ahead of it in the class.
Frames::Frames(const sGdcCfg& cfg, const sGdcMetaInfo& meta)
    : sensorWidth_(double(uint64_t{meta.sensorWidth} << meta.binShiftX)),
      sensorHeight_(double(uint64_t{meta.sensorHeight} << meta.binShiftY)),
      cropX_(double(uint64_t{meta.cropX} << meta.binShiftX)),
      cropY_(double(uint64_t{meta.cropY} << meta.binShiftY)),
      cropWidth_(double(uint64_t{meta.cropWidth} << meta.binShiftX)),
      cropHeight_(double(uint64_t{meta.cropHeight} << meta.binShiftY)),
      scaledWidth_(meta.scaledWidth),
      scaledHeight_(meta.scaledHeight),
      secondX_(meta.secondCropX),
      secondY_(meta.secondCropY),
      secondWidth_(meta.secondCropWidth),
      secondHeight_(meta.secondCropHeight),
      outWidth_(meta.outWidth),
      outHeight_(meta.outHeight),
      pitchMm_(double(cfg.pixelPitch) * 0.001),
      cropScale_(Ratio(cropWidth_, scaledWidth_)) {
  // Pixels count from 0, so the middle of 4000 columns is 1999.5. The lens offset is in
  // millimetres and is divided by the pitch to give full-resolution pixels.
  center_ = {(sensorWidth_ - 1) / 2 + Ratio(cfg.centerOffsetX, pitchMm_),
             (sensorHeight_ - 1) / 2 + Ratio(cfg.centerOffsetY, pitchMm_)};
}

Point Frames::SensorToScaled(Point p) const {
  return {(p.x - cropX_) * Ratio(scaledWidth_, cropWidth_),
          (p.y - cropY_) * Ratio(scaledHeight_, cropHeight_)};
}
Point Frames::ScaledToSensor(Point p) const {
  return {p.x * Ratio(cropWidth_, scaledWidth_) + cropX_,
          p.y * Ratio(cropHeight_, scaledHeight_) + cropY_};
}
// With a second crop at x = 100, 1000 wide, and an output 500 wide, scaled x = 300 lands on output
// x = 100.
Point Frames::ScaledToOutput(Point p) const {
  return {(p.x - secondX_) * Ratio(outWidth_, secondWidth_),
          (p.y - secondY_) * Ratio(outHeight_, secondHeight_)};
}
Point Frames::OutputToScaled(Point p) const {
  return {p.x * Ratio(secondWidth_, outWidth_) + secondX_,
          p.y * Ratio(secondHeight_, outHeight_) + secondY_};
}
void Frames::SensorCorners(Point (&corners)[4]) const {
  corners[0] = {0, 0};
  corners[1] = {sensorWidth_ - 1, 0};
  corners[2] = {0, sensorHeight_ - 1};
  corners[3] = {sensorWidth_ - 1, sensorHeight_ - 1};
}

int32_t To12p4(double value) { return base::SaturateCast<int32_t>(std::round(value * 16)); }

void RadiusTable(const sGdcCfg& cfg, const sGdcMetaInfo& meta, float* input, float* output) {
  const Frames frames(cfg, meta);
  const Point center = frames.ScaledToOutput(frames.SensorToScaled(frames.SensorCenter()));
  const double halfWidth = meta.outWidth / 2, halfHeight = meta.outHeight / 2;
  double rMax = std::hypot(halfWidth, halfHeight);
  Point corners[4];
  frames.SensorCorners(corners);
  for (const Point corner : corners) {
    rMax = std::max(rMax, Distance(center, frames.ScaledToOutput(frames.SensorToScaled(corner))));
  }
  // A whole-pixel step, rounded up so that 256 steps reach rMax: 1101.5 pixels give ceil(4.3) = 5.
  const double step = std::ceil(rMax / kEntries);
  // Sensor pixels per output pixel, taken from the widths alone and used for radii in every
  // direction.
  const double q = frames.ScaledToSensorScale() * Ratio(meta.secondCropWidth, meta.outWidth);
  const double pitch = frames.PitchMm();
  const double s = cfg.strength;
  // Compared as the float it is: a strength of 0.99 takes the two-step path.
  const bool secondOnly = cfg.strength > 0.99f;
  for (unsigned i = 0; i < kEntries; ++i) {
    output[i] = static_cast<float>(i * step);
    const double r = q * i * step * pitch;
    // Above the threshold only the second polynomial acts, at the configured strength. Otherwise
    // the first acts at that strength and its result passes through the second at full strength.
    const double moved = secondOnly ? Corrected(cfg, r, s, true)
                                    : Corrected(cfg, Corrected(cfg, r, s, false), 1, true);
    input[i] = static_cast<float>(Ratio(Ratio(moved, pitch), q));
  }
}

void CoprocessorTable(const sGdcCfg& cfg, sGdcMetaInfo& meta, GDCHeader& header, GDCTable& table) {
  const Frames frames(cfg, meta);
  const Point center = frames.SensorToScaled(frames.SensorCenter());
  meta.centerX = static_cast<float>(center.x);
  meta.centerY = static_cast<float>(center.y);
  header.centerX = To12p4(center.x);
  header.centerY = To12p4(center.y);

  // The output area in whole 32-pixel columns and rows, in the scaled and the sensor frame.
  const double areaWidth = base::DivideRoundingUp<uint32_t>(meta.outWidth, 32) * 32.0 *
                           Ratio(meta.secondCropWidth, meta.outWidth);
  const double areaHeight = base::DivideRoundingUp<uint32_t>(meta.outHeight, 32) * 32.0 *
                            Ratio(meta.secondCropHeight, meta.outHeight);
  const double x0 = meta.secondCropX, y0 = meta.secondCropY;
  const Point area[4] = {
      {x0, y0}, {x0 + areaWidth, y0}, {x0, y0 + areaHeight}, {x0 + areaWidth, y0 + areaHeight}};
  double farthest = 0;
  for (const Point corner : area)
    farthest = std::max(farthest, std::trunc(Distance(center, corner)));
  // The bit width of the farthest radius in 12.4 fixes the step as a power of two whose 256
  // multiples cover it. For 1000 pixels, 16000 needs 14 bits, so the step is 4 and the table spans
  // 1024. Below 12 bits, under 128 pixels, the step is 0.
  const unsigned bits = std::bit_width(base::SaturateCast<uint64_t>(std::round(16 * farthest)));
  header.radiusShift = static_cast<uint8_t>(bits + 3);
  const double step = bits >= 12 ? double(uint64_t{1} << (bits - 12)) : 0;

  const Point sensorCenter = frames.SensorCenter();
  Point corners[4];
  frames.SensorCorners(corners);
  double rMaxPixels = 0;
  for (const Point corner : corners)
    rMaxPixels = std::max(rMaxPixels, Distance(sensorCenter, corner));
  for (const Point corner : area) {
    const Point sensor = frames.ScaledToSensor(corner);
    rMaxPixels =
        std::max(rMaxPixels, Distance(sensorCenter, {std::trunc(sensor.x), std::trunc(sensor.y)}));
  }
  const double pitch = frames.PitchMm();
  const double rMaxMm = pitch * rMaxPixels;
  const double scale = frames.ScaledToSensorScale();

  // 6 KB of the caller's stack.
  double r[kEntries], c[kEntries], e[kEntries];
  bool beyond = false;
  double delta = 0;
  // Within the sensor's reach the polynomial gives the corrected radius. The first radius past it
  // is still evaluated, and its displacement is kept for all later ones, because powers up to r^14
  // grow quickly outside the picture. If 4.0 mm moves to 3.9, then 4.1 becomes 4.0.
  for (unsigned i = 0; i < kEntries; ++i) {
    r[i] = i * step;
    const double rm = scale * r[i] * pitch;
    double d;
    if (rm <= rMaxMm) {
      d = Corrected(cfg, rm, cfg.strength, true);
    } else if (!beyond) {
      d = Corrected(cfg, rm, cfg.strength, true);
      delta = d - rm;
      beyond = true;
    } else {
      d = rm + delta;
    }
    c[i] = Ratio(Ratio(d, pitch), scale);
  }
  if (step == 0) {
    for (double& value : e) value = 0;
  } else {
    Invert(r, c, e);
  }
  double largest = 0;
  for (const double value : e) largest = std::max(largest, std::fabs(value));
  // Picks the finest scale at which the largest correction still fits 16 signed bits. A largest
  // value of 10.3 rounds up to 11, which takes 4 bits, so the shift is 15; entries are then scaled
  // by 2^11, and 10.3 is stored as 21094.
  const int shift = 19 - static_cast<int>(std::bit_width(CeilUnsigned(largest)));
  header.radiusStep = 8;
  header.valueStep = 8;
  header.valueShift = static_cast<uint8_t>(shift);
  for (unsigned i = 0; i < kEntries; ++i)
    table.entry[i] = RoundToTable(std::ldexp(e[i], shift - 4));
}

// Any pass count other than 1 or 2 leaves the record untouched.
void ScalerInfo(sGdcMetaInfo& meta) {
  sGdcPassWindow& first = meta.pass[0];
  if (meta.passes == 1) {
    first = {.x = float(meta.secondCropX),
             .y = float(meta.secondCropY),
             .width = float(meta.secondCropWidth),
             .height = meta.secondCropHeight,
             .outWidth = meta.outWidth,
             .outHeight = meta.outHeight};
    return;
  }
  if (meta.passes != 2) return;
  const uint32_t right = base::AlignDown<uint32_t>(meta.outWidth / 2 + 3, 4);
  const uint32_t left = meta.outWidth - right;
  const double ratio = Ratio(meta.secondCropWidth, meta.outWidth);
  // The input needed for 32 output columns, rounded up to 32 and at least 128: a ratio of 1.5
  // needs 48, which becomes 64 and then 128.
  const uint32_t overlap = std::max<uint32_t>(Ceil32(CeilUnsigned(32 * ratio)), 128);
  const uint32_t rightIn = Ceil32(CeilUnsigned(ratio * right));
  meta.rightInputStart = meta.secondCropWidth - rightIn;
  meta.rightInputWidth = rightIn;
  meta.inputOverlap = overlap;
  meta.outputOverlap = 32;
  meta.leftOutWidth = left;
  meta.rightOutWidth = right;
  first = {.x = float(meta.secondCropX),
           .y = float(meta.secondCropY),
           .width = float(32 * ratio + ratio * left),
           .height = meta.secondCropHeight,
           .outWidth = left + 32,
           .outHeight = meta.outHeight};
  // This x counts from a point `overlap` pixels left of rightInputStart. For a crop of 6000 and an
  // output of 4000, rightIn is 3008, the start 2992 and x is 88; 2992 - 128 + 88 = 2952, which is
  // 48 input pixels before the split at 3000.
  meta.pass[1] = {.x = float(rightIn - ratio * right + overlap - 32 * ratio),
                  .y = float(meta.secondCropY),
                  .width = float(32 * ratio + ratio * right),
                  .height = meta.secondCropHeight,
                  .outWidth = right + 32,
                  .outHeight = meta.outHeight};
}

// Distorts the points where the axes through the optical centre meet the scaled frame's edges,
// then maps them to the output. Corners are not examined.
void ValidRect(const sGdcCfg& cfg, sGdcMetaInfo& meta) {
  const Frames frames(cfg, meta);
  const Point center = frames.SensorToScaled(frames.SensorCenter());
  const double lastX = meta.outWidth > 0 ? meta.outWidth - 1.0 : 0;
  const double lastY = meta.outHeight > 0 ? meta.outHeight - 1.0 : 0;
  auto edge = [&](Point scaled) {
    const Point sensor = Distort(cfg, frames, frames.ScaledToSensor(scaled), cfg.strength, true);
    const Point out = frames.ScaledToOutput(frames.SensorToScaled(sensor));
    return Point{std::clamp(out.x, 0.0, lastX), std::clamp(out.y, 0.0, lastY)};
  };
  const Point top = edge({center.x, 0});
  const Point bottom = edge({center.x, meta.scaledHeight - 1.0});
  const Point left = edge({0, center.y});
  const Point right = edge({meta.scaledWidth - 1.0, center.y});
  const int64_t width = meta.outWidth, height = meta.outHeight;
  const int64_t topY = EvenUp(std::llround(top.y));
  const int64_t leftX = EvenUp(std::llround(left.x));
  const int64_t marginX = std::max(leftX, width - Even(std::llround(right.x) - leftX + 1) - leftX);
  // The larger of the two sides' margins serves both, keeping the rectangle centred. With height
  // 1080, top 11 and bottom 1065, topY is 12, the rows kept are 1054, the bottom margin is 14, and
  // the valid height is 1052.
  const int64_t marginY = std::max(topY, height - Even(std::llround(bottom.y) - topY + 1) - topY);
  meta.validMarginX = base::SaturateCast<uint32_t>(marginX);
  meta.validMarginY = base::SaturateCast<uint32_t>(marginY);
  meta.validWidth = base::SaturateCast<uint32_t>(width - 2 * marginX);
  meta.validHeight = base::SaturateCast<uint32_t>(height - 2 * marginY);
}

float MaxStrength(const sGdcMetaInfo& meta) {
  if (meta.scaledWidth < 2305) return 0.75f;
  // A zero height makes the ratio 0, so it is tested separately to get 0.6. A 16:9 frame (1.78)
  // also gets 0.6, a 4:3 frame (1.33) 0.5.
  return Ratio(meta.scaledWidth, meta.scaledHeight) > 1.65 || meta.scaledHeight == 0 ? 0.6f : 0.5f;
}

}  // namespace gdc
