// The AD5844's model moves: a lens target turned into a focus drive through the calibrated
// current-of-position cubic, with the gravity sag; the open-loop prediction of where a drive puts
// the lens; the velocity open loop with its filter and damping; and the closed loop, where an
// outside controller's effort (µm) becomes a drive through the model's local slope. Positions are
// Q8 µm, drives signed counts (-1023..+1023), currents mA at 6.8233333 counts per mA.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FOCUS/closed_loop/polynomial.h"
#include "q6isp/drivers/FOCUS/closed_loop/velocity_filter.h"

namespace ad584x {

inline constexpr float kDriveCountsPerMa = 6.8233333f;
inline constexpr int16_t kMaxDrive = 1023;

/// What the moves read of the calibration and of the ranges derived from it.
struct FocusMoveModel {
  closed_loop::Cubic<float> currentOfPosition;  ///< d0..d3 about the neutral position, mA per µm.
  closed_loop::Cubic<float> positionOfCurrent;  ///< c0..c3: µm of mA.
  int32_t neutral = 85 * 256;                   ///< `neutral pos`.
  int32_t gravitySag = 50 * 256;                ///< `gravity sag`: half the sag.
  float gravityDriveSpan = 0.0f;                ///< Drive between the two orientations.
  int16_t bottomLinearDrive = -kMaxDrive, topLinearDrive = kMaxDrive;
  int32_t bottomLinearPosition = 0, topLinearPosition = 0;
  int32_t zLaserBottom = 0, zLaserTop = 0;  ///< `linear_zLaser_BottomLin`, `TopLin`.
  float bottomStop = 0.0f, topStop = 0.0f;  ///< µm; a top stop of 0 means none.
  float loopGain = 1.0f;                    ///< L.
  float nominalSlope = 0.0f;                ///< `VCM sensitivity(mA/um)`.
  float slopeLow = 0.8f, slopeHigh = 1.2f;  ///< Closed-loop slope bounds, × the nominal slope.
  /// The velocity open loop's slope takes the loop gain within 0.8 to 1.2 × the nominal slope.
  bool boundedVelocitySlope = false;
  int32_t linearBottom = 20 * 256, linearTop = 220 * 256;  ///< `linearBottom`, `linearTop`.
};

/// The rest position r(g) = (1 - g) sag + neutral.
int32_t RestPosition(const FocusMoveModel& model, float g);
/// z raised to the bottom stop and lowered to the top one, when a top stop is given.
int32_t LimitToStops(const FocusMoveModel& model, int32_t z);

struct OpenLoopPrediction {
  int32_t z;
  uint16_t region;  ///< 0, 1 (facing up near the bottom) or 2 (facing down there).
};
/// Where `drive` puts the lens in gravity g.
OpenLoopPrediction PredictOpenLoop(const FocusMoveModel& model, int16_t drive, float g);

struct Drive {
  int16_t drive;
  float slope;  ///< σ, mA per µm, for the drive value that the move reports.
};
/// The open-loop drive for a target z in gravity g, clamped to the drive range.
Drive OpenLoopDrive(const FocusMoveModel& model, int32_t z, float g);
/// The drive expressed as the displacement it commands (Q8 µm).
int32_t DriveValue(int16_t drive, float slope);
/// The drive for the displacement z - z0 at z, through the loop gain.
int16_t PositionToDrive(const FocusMoveModel& model, int32_t z, int32_t z0);
/// The closed-loop drive for an effort (Q8 µm), linearised at p (Q8 µm).
Drive ClosedLoopDrive(const FocusMoveModel& model, int32_t effort, int32_t p);

/// One velocity open-loop step toward z from the measured linear position; drive 0 while the
/// filter settles.
Drive VelocityOpenLoopStep(const FocusMoveModel& model, closed_loop::CVelocityFilter& filter,
                           float velocityGain, int32_t z, int32_t linearPosition, float g);

/// The native code range of the logical moves: `minHWPos` .. `maxHWPosLimited`, and the DAC search
/// limits inside it.
struct LogicalRange {
  uint16_t minHWPos = 0;
  uint16_t maxHWPosLimited = 2047;
  uint16_t lowerDac = 0, upperDac = 2047;
};
/// The logical position 0..255 of the last drive; 0 for an empty range.
uint16_t LogicalOfDrive(const LogicalRange& range, int16_t lastDrive);
/// A logical position z taken onto the gravity-dependent travel: 0 below it, 255 above it.
uint16_t LogicalOfGravity(const LogicalRange& range, uint16_t z, float g);

}  // namespace ad584x
