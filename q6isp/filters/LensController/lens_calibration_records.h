// The records of the lens controller's factory calibrations and focus settings, as the host reads
// and writes them (little-endian), and the command bodies that carry them: the getters pass the
// address of the caller's result, the setters the record by value. Positions are 1/256 um; real
// results travel as f32 values times 256.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/LensController/lens_commands.h"

/// The stabiliser's plant identification (command 49).
struct sLCTlrIdentCalibration {
  uint16_t reserved0;
  uint16_t reserved2;
  float resonanceFreqX;
  float qualityFactorX;
  float trackingGainX;  ///< At 10 Hz.
  float resonanceFreqY;
  float qualityFactorY;
  float trackingGainY;
  float resonanceFreqDeltaX;  ///< Reference minus measured.
  float qualityFactorDeltaX;
  float resonanceFreqDeltaY;
  float qualityFactorDeltaY;
  char moduleSerialNumber[18];
  uint16_t reserved62;
  uint32_t failureFlags;  ///< 0x04 Q, 0x08 frequency, 0x10 temperature, 0x80 shake (alone).
};
static_assert(sizeof(sLCTlrIdentCalibration) == 68 &&
              offsetof(sLCTlrIdentCalibration, resonanceFreqY) == 16 &&
              offsetof(sLCTlrIdentCalibration, moduleSerialNumber) == 44 &&
              offsetof(sLCTlrIdentCalibration, failureFlags) == 64);

/// The focus actuator's plant identification (command 51).
struct sLCAfIdentCalibration {
  uint32_t reserved0;
  float resonanceFreq;
  float qualityFactor;
  float gain;
  float resonanceFreqDelta;  ///< Measured minus the calibration record's.
  float qualityFactorDelta;
  float further[2];
  uint8_t reserved32[28];
  uint32_t status;  ///< 0x80: the device moved during the measurement.
};
static_assert(sizeof(sLCAfIdentCalibration) == 64 &&
              offsetof(sLCAfIdentCalibration, further) == 24 &&
              offsetof(sLCAfIdentCalibration, status) == 60);

/// The coupling of stabiliser and focus position system (command 53).
struct sLCApsTlrIntrCalibration {
  uint16_t reserved0;
  uint16_t reserved2;
  float couplingAtRef1[5];  ///< x, x^2, y, x*y, y^2 (um).
  float couplingAtRef2[5];
  float focusPosPass1;
  float focusPosPass2;
  float apsSpreadPass1;
  float apsSpreadPass2;
  char moduleSerialNumber[18];
  uint16_t reserved78;
  uint32_t failureFlags;
};
static_assert(sizeof(sLCApsTlrIntrCalibration) == 84 &&
              offsetof(sLCApsTlrIntrCalibration, couplingAtRef2) == 24 &&
              offsetof(sLCApsTlrIntrCalibration, focusPosPass1) == 44 &&
              offsetof(sLCApsTlrIntrCalibration, moduleSerialNumber) == 60 &&
              offsetof(sLCApsTlrIntrCalibration, failureFlags) == 80);

/// The stabiliser's four end stops (command 55).
struct sLCTlrEndStopCalibration {
  uint16_t reserved0;
  uint16_t reserved2;
  int32_t endStopPosX;
  int32_t endStopNegX;
  int32_t endStopPosY;
  int32_t endStopNegY;
  int32_t endStopDeltaPosX;  ///< Reference minus measured.
  int32_t endStopDeltaNegX;
  int32_t endStopDeltaPosY;
  int32_t endStopDeltaNegY;
  char moduleSerialNumber[18];
  uint16_t reserved54;
  uint32_t failureFlags;
};
static_assert(sizeof(sLCTlrEndStopCalibration) == 60 &&
              offsetof(sLCTlrEndStopCalibration, moduleSerialNumber) == 36 &&
              offsetof(sLCTlrEndStopCalibration, failureFlags) == 56);

/// The focus offset estimation's settings (commands 43, 44).
struct sLCApsOffsetEstCal {
  uint32_t corrScheme;
  uint8_t forceBackupMode;
  uint8_t offsetEstEnable;
  uint16_t reserved6;
  uint32_t offsetEstTimeout;
  int32_t offsetLimitQ8;
  uint32_t hallUpperMargin;
  uint32_t hallLowerMargin;
  uint32_t endStopTimeoutSteps;
  uint32_t endStopFirstCommandStep;
  uint32_t endStopSettleSteps;
  uint32_t endStopDriveStep;
  uint32_t endStopRmsThresholdQ8;
};
static_assert(sizeof(sLCApsOffsetEstCal) == 44 &&
              offsetof(sLCApsOffsetEstCal, offsetLimitQ8) == 12 &&
              offsetof(sLCApsOffsetEstCal, endStopRmsThresholdQ8) == 40);

/// What the focus start-up calibration found (command 45), filled when it ends or fails.
struct sLCApsStartupCalStats {
  uint32_t runMode;
  float offsetEstimate[3];  ///< The actuator's three estimates.
  uint32_t apsStatus;
  float rotationVariance;
  float gravityVariance;
  uint32_t hardSaturation;
  int16_t largestSensorMagnitude[4];  ///< W, E, overall, unused.
  float largestGravityMagnitude;
  float gravityZMin;
  float gravityZMax;
  uint32_t endStopDone;
  uint32_t reserved56;
};
static_assert(sizeof(sLCApsStartupCalStats) == 60);

/// The focus field end-stop calibration (commands 39, 40).
struct sLCApsFieldCalibration {
  uint16_t version;  ///< 2.
  uint16_t reserved2;
  int16_t hallW;
  int16_t hallE;
  int16_t drive;
  int16_t reserved10;
  int32_t bottomStop;  ///< x 256.
  int32_t oisX;
  int32_t oisY;
  int32_t position[3];
  int32_t gravityZ;  ///< x 65536.
  char identity[18];
  uint16_t reserved58;
  uint32_t fitCount;
  float fitSum[6];
  int32_t offset;
  int32_t sag;  ///< x 256.
  int32_t stopHalfSum;
  uint32_t count;
  uint8_t reserved104[16];
};
static_assert(sizeof(sLCApsFieldCalibration) == 120 &&
              offsetof(sLCApsFieldCalibration, bottomStop) == 12 &&
              offsetof(sLCApsFieldCalibration, gravityZ) == 36 &&
              offsetof(sLCApsFieldCalibration, identity) == 40 &&
              offsetof(sLCApsFieldCalibration, fitCount) == 60 &&
              offsetof(sLCApsFieldCalibration, offset) == 88 &&
              offsetof(sLCApsFieldCalibration, count) == 100);

// The calibration bodies.
using sLCCmdChTlrIdentCalibrationP = sLCCmdResultAt<sLCTlrIdentCalibration>;
using sLCCmdChTlrIdentCalibration = sLCCmdRecord<sLCTlrIdentCalibration>;
using sLCCmdChAfIdentCalibrationP = sLCCmdResultAt<sLCAfIdentCalibration>;
using sLCCmdChAfIdentCalibration = sLCCmdRecord<sLCAfIdentCalibration>;
using sLCCmdChApsTlrIntrCalibrationP = sLCCmdResultAt<sLCApsTlrIntrCalibration>;
using sLCCmdChApsTlrIntrCalibration = sLCCmdRecord<sLCApsTlrIntrCalibration>;
using sLCCmdChTlrEndStopCalibrationP = sLCCmdResultAt<sLCTlrEndStopCalibration>;
using sLCCmdChTlrEndStopCalibration = sLCCmdRecord<sLCTlrEndStopCalibration>;
using sLCCmdChApsFieldCalibrationP = sLCCmdResultAt<sLCApsFieldCalibration>;
using sLCCmdChApsFieldCalibration = sLCCmdRecord<sLCApsFieldCalibration>;
using sLCCmdChApsOffsetEstCal = sLCCmdRecord<sLCApsOffsetEstCal>;
using sLCCmdChApsOffsetEstCalP = sLCCmdResultAt<sLCApsOffsetEstCal>;
using sLCCmdChApsStartupCalStatsP = sLCCmdResultAt<sLCApsStartupCalStats>;
/// The scheme follows the head.
using sLCCmdChApsOffsetCorrScehmeP = sLCCmdU32;
static_assert(sizeof(sLCCmdChApsFieldCalibration) == 16 + 120 &&
              sizeof(sLCCmdChTlrIdentCalibrationP) == 24);
