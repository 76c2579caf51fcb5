// The pieces that every whole-layout stabiliser extraction shares: the TilvarCal block's fields,
// the end-stop projection of a pair of stop codes onto the drive axes, and its bounds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace q6isp::whole_layout::ois {

/// TilvarCal fields.
namespace tilvar {
inline constexpr size_t kCalRevision = 4, kCalSubRevision = 5, kHallScale = 0x06, kBiasX = 0x08,
                        kBiasY = 0x0A, kTilt1 = 0x0C, kTilt2 = 0x10, kOffsetA = 0x18,
                        kOffsetB = 0x1A, kGainA = 0x1C, kGainB = 0x1E, kPlant2 = 0x20,
                        kPlant3 = 0x22, kAxisA = 0x24, kAxisB = 0x28, kK0 = 0x30, kK1 = 0x32,
                        kK2 = 0x34, kK3 = 0x36, kPlant0 = 0x38, kPlant1 = 0x3A, kStopCodes = 0x3C,
                        kSlope0 = 0x4E, kSlope1 = 0x50, kSlope2 = 0x52, kSlope3 = 0x54;
/// Byte 0: the extended calibration follows (fourth format).
inline constexpr uint8_t kExtended = 0x80;
}  // namespace tilvar
/// TilvarReCal flag bits.
inline constexpr uint8_t kReCalOffsets = 0x02, kReCalScale = 0x04;
inline constexpr uint8_t kFlagPresent = 1 << 3, kFlagLimits = 1 << 6, kFlagAltLimits = 1 << 5;
inline constexpr int32_t kStroke = sOisCalData::kDefaultStrokeLimit;
/// The cross value's share of a stop code: x 1023 in single precision, then x 2^-16.
inline double CrossShare(int32_t cross) {
  return static_cast<double>(static_cast<float>(cross) * 1023.0f) * 0x1p-16;
}

inline int16_t StopCode(const Block& tilvar, int index) {
  return tilvar.I16(tilvar::kStopCodes + 2 * static_cast<size_t>(index));
}

/// A limit never narrower than the default stroke.
inline int32_t Bounded(double value, bool positive) {
  const int32_t limit = Trunc(value);
  return positive ? std::max(limit, kStroke) : std::min(limit, -kStroke);
}

/// One axis of an end-stop projection: the stop code, whether the term is -(code + offset)
/// rather than code - offset, and the sign of the cross correction (0 for none).
struct AxisTerm {
  int code;
  bool negated;
  int crossSign;
};

struct LimitRow {
  int limit;  ///< Index into endStopLimit.
  bool sine;  ///< sin rather than cos of the axis angles.
  AxisTerm x, y;
};

inline constexpr bool kPositive[] = {true, false, true, false};

/// Project 23 from the second format on (and projects 23 and 35 from the fourth), in the order the
/// limits are computed: [0], [2], [1], [3].
inline constexpr LimitRow kLaterProject23[] = {{0, false, {1, false, +1}, {0, true, -1}},
                                               {2, true, {5, false, -1}, {4, true, -1}},
                                               {1, false, {3, false, -1}, {2, true, +1}},
                                               {3, true, {7, false, +1}, {6, true, +1}}};

/// The stop-code term of one axis, corrected by its cross share.
inline int32_t AxisCode(const Block& tilvar, const AxisTerm& term, int32_t offset, int32_t cross) {
  const int32_t code = StopCode(tilvar, term.code);
  const int32_t plain = term.negated ? -(code + offset) : code - offset;
  return Trunc(static_cast<double>(plain) + term.crossSign * CrossShare(cross));
}

/// The plain projection of the first format: (gainX / 256) dX f(axisX) + (gainY / 256) dY f(axisY).
inline double Projection(const sOisCalData& data, bool sine, int32_t dX, int32_t dY) {
  const auto f = [sine](float angle) {
    return sine ? std::sin(static_cast<double>(angle)) : std::cos(static_cast<double>(angle));
  };
  return data.gainX.get() / 256.0 * dX * f(data.axisAngleX.get()) +
         data.gainY.get() / 256.0 * dY * f(data.axisAngleY.get());
}

/// Writes the default limits, then each row's bounded projection, in the order given.
template <size_t kRows>
void EndStopLimits(const Block& tilvar, const LimitRow (&rows)[kRows], int32_t oX, int32_t oY,
                   sOisCalData& data) {
  for (int i = 0; i < 4; ++i) data.endStopLimit[i] = kPositive[i] ? kStroke : -kStroke;
  for (const LimitRow& row : rows) {
    const int32_t dX = AxisCode(tilvar, row.x, oX, data.crossX);
    const int32_t dY = AxisCode(tilvar, row.y, oY, data.crossY);
    data.endStopLimit[row.limit] =
        Bounded(Projection(data, row.sine, dX, dY), kPositive[row.limit]);
  }
}

/// Q(x, m): x * m truncated.
inline int32_t Scaled(float value, int scale) { return Trunc(value * static_cast<float>(scale)); }
/// A re-calibrated offset: truncated to an integer first, then scaled.
inline int32_t ScaledWhole(float value, int scale) {
  return base::WrappingMultiply(Trunc(value), scale);
}

/// 65536 / ((g / s) k) x 1.22, the quotient in single precision and the scaling in double.
inline int32_t GainWith122(float g, float s, float k) {
  return Trunc(65536.0 / static_cast<double>((g / s) * k) * static_cast<double>(1.22f));
}
inline int32_t Gain(float g, float s, float k) {
  return Trunc(65536.0 / static_cast<double>((g / s) * k));
}
/// A Hall bias x256, kept to its low 16 bits.
inline int16_t Bias(float value) { return static_cast<int16_t>(Trunc(value * 256.0f)); }
/// sign x 65536 x ((g / s) / (b / s)) x (1 - k), in single precision.
inline int32_t Cross(float sign, float g, float b, float s, float k) {
  return Trunc(sign * 65536.0f * ((g / s) / (b / s)) * (1.0f - k));
}

/// Degrees to radians less pi, in double, stored as single.
inline float RadiansLessPi(double degrees) {
  return static_cast<float>(degrees * std::numbers::pi / 180 - std::numbers::pi);
}

}  // namespace q6isp::whole_layout::ois
