// Thin-lens optics of the closed-loop focus drivers. Units are the drivers': lens positions and
// focus offsets in Q8 µm (µm x 256), focal lengths and image distances in Q16 mm (mm x 65536),
// object distances in 1/256 cm, plain distances in mm. The image distance of a lens position is
// the position plus the focus offset (the image distance at position 0).
#pragma once

#include <cstdint>
#include <span>

namespace closed_loop {

/// 1 / (1/f - 1/u): where a lens of focal length f (mm) images an object at u (mm), in mm.
double ImageDistance(double focalMm, double objectMm);
/// 1 / (1/v + 1/u): the focal length that images u at v (all mm).
double FocalLength(double imageMm, double objectMm);

/// One measured focus point: the lens position (µm) that focuses a chart at a distance (mm).
struct FocusPoint {
  float positionUm;
  float distanceMm;
};
/// The focus offset (Q8 µm) that the points give on average: the mean of (image distance -
/// position) over the points, with the focal length in Q16 mm.
int32_t FocusOffsetFromPoints(int32_t focalQ16, std::span<const FocusPoint> points);

/// The focal length (Q16 mm) at a temperature: (T - reference) x coefficient (µm/°C) + nominal.
int32_t TemperatureCorrectedFocalLength(int32_t focalQ16, float temperature, float reference,
                                        float coefficientUmPerC);

/// Image distance (Q16 mm) of a lens position (Q8 µm): (offset + z) x 256 / 1000.
int32_t ImageDistanceOfPosition(int32_t focusOffsetQ8, int32_t positionQ8);
/// The inverse, before rounding: Di / 256 / 0.001 - offset (Q8 µm).
double PositionOfImageDistance(int32_t focusOffsetQ8, int32_t imageQ16);

/// 256/F - 256/Di: 1/f - 1/v in 1/mm divided by 256, so that 0.1 / d is the distance in 1/256 cm.
float InverseObjectDistance(int32_t focalQ16, int32_t imageQ16);
/// How a driver keeps the inverse distance away from 0 before it divides.
enum class NearLimit : uint8_t {
  kWithinTenThousandth,  // |d| at most 1e-4: nothing nearer than 1000 (3.9 cm), either sign
  kAwayFromZero,         // |d| at least 1e-8, sign kept; no near limit
};
/// 0.1 / d in 1/256 cm, limited as `limit` says; an object at infinity gives the largest value.
int32_t ObjectDistance(float inverse, NearLimit limit);

/// The lens position (Q8 µm) that focuses an object whose inverse distance q is 2^24 / (distance
/// in cm): the thin-lens image distance in Q8 µm less the focus offset.
int32_t PositionOfInverseObjectDistance(int32_t focalQ16, int32_t inverse, int32_t focusOffsetQ8);

/// The hyperfocal distance in whole cm (as 1/256 cm) for a focal length and the product k of
/// f-number and circle of confusion (mm): f + f^2 / k.
int32_t HyperfocalDistance(int32_t focalQ16, float k);

}  // namespace closed_loop
