// The lens controller's commands: the codes its setters post to the filter's task, the body each
// carries behind the code, and the records that callers hand in or get back.
//
// A body starts with `sLCCmdHead` (the channel and eight bytes the task does not read); the
// setter's arguments follow at byte 16 in the order of its signature, and getters find their
// result there once the task has acknowledged. Records whose name carries "Cmd" are whole bodies,
// the others are what a caller gets back from byte 16 on. Positions are 1/256 um.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/LensController/lens_driver_records.h"

/// Focus position-system run modes (kept per channel by the lens service).
enum eLCAbsolutePositionSystemMode : uint32_t {
  kApsModeMeasure = 0,     ///< Position measured only.
  kApsModeClosedLoop = 1,  ///< Closed loop with inner loop, the automatic choice.
  kApsModeRawDrive = 2,    ///< Raw drive, stability monitor.
  kApsModeClosedLoopExplicit = 3,
  kApsModeRawDrive4 = 4,
  kApsModeMeasure5 = 5,
  kApsModeOpenLoopGravity = 6,  ///< Gravity-compensated open loop, the backup mode.
  kApsModeOpenLoopVelocity = 7,
  kApsModeAutomatic = 8,  ///< Becomes 1 or 6.
  kApsModeHoldDrive = 9,
};

/// Stabiliser run modes.
enum eLCOpticalImageStabilizationMode : uint32_t {
  kOisModeManual = 0,  ///< Host positions and raw actuator values.
  kOisModeMotion = 1,  ///< Motion against a held reference.
  kOisMode2 = 2,
  kOisMode3 = 3,
  kOisModeOff = 4,
  kOisModeAdaptive = 5,  ///< Motion through the adaptive-bandwidth filter.
  kOisMode6 = 6,
  kOisMode7 = 7,
  kOisModeMotionDegraded = 8,  ///< As 1, the target taken from the degraded mode.
  kOisModePreview = 9,         ///< As 5, bounded by the active preview limit.
};

enum eLCOpticalImageStabilizationBoostMode : uint32_t { kOisBoostOff = 0, kOisBoostOn = 1 };
enum eLCAPSClampingMode : uint32_t { kApsClamping0 = 0, kApsClamping1 = 1, kApsClamping2 = 2 };
/// Offset-correction schemes 0 to 4.
enum eLCAPSOffsetCorrScheme : uint32_t {};

/// A field (section index) of the host's per-frame metadata.
enum eCISPMetaDataField : uint32_t {};

/// Command codes of the lens controller's task.
enum eLensControllerCmd : uint32_t {
  kLCCmdReset = 0,
  kLCCmdSetupLensDevice = 1,
  kLCCmdPropertyWrite = 2,
  kLCCmdPropertyRead = 3,
  kLCCmdNoEffect4 = 4,
  kLCCmdNoEffect5 = 5,
  kLCCmdUnsupported6 = 6,
  kLCCmdNoEffect7 = 7,
  kLCCmdNoEffect8 = 8,
  kLCCmdNoEffect9 = 9,
  kLCCmdOisRunModeSet = 10,
  kLCCmdOisRunModeGet = 11,
  kLCCmdOisPositionSet = 12,
  kLCCmdOisPositionGet = 13,
  kLCCmdOisActuatorSet = 14,
  kLCCmdOisActuatorGet = 15,
  kLCCmdOisBoostModeSet = 16,
  kLCCmdOisBoostModeGet = 17,
  kLCCmdOisAFEOn = 18,
  kLCCmdOisTemperatureGet = 19,
  kLCCmdOisEndstopGet = 20,
  kLCCmdOisActivePreviewLimit = 21,
  kLCCmdLensTemperatureGet = 22,
  kLCCmdApsRunModeSet = 23,
  kLCCmdApsRunModeGet = 24,
  kLCCmdApsRunModeInUseGet = 25,
  kLCCmdApsPositionSet = 26,
  kLCCmdApsPositionGet = 27,
  kLCCmdApsActuatorSet = 28,
  kLCCmdApsActuatorGet = 29,
  kLCCmdPWMModeSet = 30,
  kLCCmdApsAFEOn = 31,
  kLCCmdApsDistanceSet = 32,
  kLCCmdApsDistanceGet = 33,
  kLCCmdApsGetEFL = 34,
  kLCCmdApsFocusOffsetOverwrite = 35,
  kLCCmdApsReCalSet = 36,
  kLCCmdApsRawOffset = 37,
  kLCCmdAFSearchLimitsSet = 38,
  kLCCmdApsFieldCalibration = 39,
  kLCCmdApsFieldCalibrationSet = 40,
  kLCCmdAPSClampingModeSet = 41,
  kLCCmdAPSClampingModeGet = 42,
  kLCCmdApsOffsetEstCalibrationSet = 43,
  kLCCmdApsOffsetEstCalibrationGet = 44,
  kLCCmdApsStartupCalibrationGet = 45,
  kLCCmdApsOffsetCorrectionSchemeSet = 46,
  kLCCmdDynamicVoltageEnable = 47,
  kLCCmdDynamicVoltageMarginSet = 48,
  kLCCmdTlrIdentCalibration = 49,
  kLCCmdTlrIdentCalibrationSet = 50,
  kLCCmdAfIdentCalibration = 51,
  kLCCmdAfIdentCalibrationSet = 52,
  kLCCmdApsTlrIntrCalibration = 53,
  kLCCmdApsTlrIntrCalibrationSet = 54,
  kLCCmdTlrEndStopCalibration = 55,
  kLCCmdTlrEndStopCalibrationSet = 56,
  kLCCmdNoEffect57 = 57,
  kLCCmdUnsupported58 = 58,
  kLCCmdChannelPrepareToStop = 59,
  kLCCmdApsMotionProcessStart = 60,
  kLCCmdOisMotionProcessStart = 61,
  kLCCmdMoveToPosition = 62,
  kLCCmdPflDacFitGet = 63,
  kLCCmdEnableAFRingingControlSet = 64,
  kLCCmdEnableAFRingingControlGet = 65,
  kLCCmdRecover = 66,
  kLCCmdFocusPositionSet = 67,
  kLCCmdSuspend = 68,
  kLCCmdFocusGravityZOverride = 69,
  kLCCmdPass70 = 70,
  kLCCmdPass71 = 71,
};
inline constexpr uint32_t kLCCmdLast = kLCCmdPass71;
inline constexpr size_t kLCChannels = 6;

/// The start of every body: the channel, and eight bytes the task does not read.
struct sLCCmdHead {
  uint64_t channel;
  uint8_t reserved[8];
};
static_assert(sizeof(sLCCmdHead) == 16);

/// The largest argument area behind the head.
inline constexpr size_t kLCCmdArgumentBytes = 120;

/// The message length of a body whose arguments take `bytes`: the code, the head and the area in
/// whole 8-byte words (0x14 with none up to 0x8C with 120 bytes).
constexpr uint8_t LCCmdLength(size_t bytes) {
  return static_cast<uint8_t>(sizeof(uint32_t) + sizeof(sLCCmdHead) + (bytes + 7) / 8 * 8);
}
static_assert(LCCmdLength(0) == 0x14 && LCCmdLength(8) == 0x1C && LCCmdLength(44) == 0x44 &&
              LCCmdLength(68) == 0x5C && LCCmdLength(84) == 0x6C && LCCmdLength(120) == 0x8C);

// Bodies with one value.
struct sLCCmdNone {
  sLCCmdHead head;
};
struct sLCCmdU32 {
  sLCCmdHead head;
  uint32_t value;
};
struct sLCCmdBool {
  sLCCmdHead head;
  uint8_t on;
};
static_assert(sizeof(sLCCmdU32) == 24 && offsetof(sLCCmdU32, value) == 16);

struct sLCCmdSetupLensDevice {
  sLCCmdHead head;
  uint32_t channel;
  class CAutoFocusDevice* afDevice;
  class COisDevice* oisDevice;
  class CImageSensor* imageSensor;
  void* companion;  ///< A capture filter's focus state machine; then no AF driver is made.
};
static_assert(sizeof(sLCCmdSetupLensDevice) == 56 &&
              offsetof(sLCCmdSetupLensDevice, afDevice) == 24);

struct sLCCmdProperty {
  sLCCmdHead head;
  uint32_t id;
  uint32_t value;  ///< Written by a read.
};
static_assert(offsetof(sLCCmdProperty, value) == 20);

// The getters' bodies: the answer at byte 16.
struct sLCCmdOisRunModeGet {
  sLCCmdHead head;
  uint32_t mode;
};
struct sLCCmdOisBoostModeGet {
  sLCCmdHead head;
  uint32_t mode;
};
struct sLCCmdOisTemperatureGet {
  sLCCmdHead head;
  uint16_t temperature;
};
struct sLCCmdLensTemperatureGet {
  sLCCmdHead head;
  int32_t temperature;  ///< 1/100 degree Celsius.
};
struct sLCCmdApsRunModeGet {
  sLCCmdHead head;
  uint32_t mode;
};
struct sLCCmdApsRunModeInUseGet {
  sLCCmdHead head;
  uint32_t mode;
};
struct sLCCmdApsDistanceGet {
  sLCCmdHead head;
  uint32_t word0;
  uint32_t objectDistance;  ///< x 256.
};
struct sLCCmdApsGetEFL {
  sLCCmdHead head;
  uint32_t efl;  ///< mm x 2^16.
};
struct sLCCmdApsClampingModeGet {
  sLCCmdHead head;
  uint32_t mode;
};
/// The four end stops; the same record is the caller's.
struct sLCCmdOisEndstopGet {
  sLCCmdHead head;
  int32_t xMax;
  int32_t xMin;
  int32_t yMax;
  int32_t yMin;
};
static_assert(offsetof(sLCCmdOisRunModeGet, mode) == 16 &&
              offsetof(sLCCmdOisTemperatureGet, temperature) == 16 &&
              offsetof(sLCCmdApsDistanceGet, objectDistance) == 20 &&
              sizeof(sLCCmdOisEndstopGet) == 32);

// Positions, actuators and disturbances.
struct sLCCmdOisPositionSet {
  sLCCmdHead head;
  int32_t x;
  int32_t y;
};
struct sLCCmdOisPositionGet {
  sLCCmdHead head;
  int32_t x;  ///< Measured position.
  int32_t y;
  int16_t hall[2];  ///< The latest raw Hall reading.
};
struct sLCCmdOisActuator {
  sLCCmdHead head;
  int16_t x;
  int16_t y;
};
struct sLCCmdApsPositionSet {
  sLCCmdHead head;
  int32_t position;
};
struct sLCCmdApsPositionGet {
  sLCCmdHead head;
  uint32_t word[9];
};
struct sLCCmdApsActuator {
  sLCCmdHead head;
  int16_t value;
};
struct sLCCmdPWMMode {
  sLCCmdHead head;
  int8_t a;
  int8_t b;
};
struct sLCCmdApsFocusOffsetOverwrite {
  sLCCmdHead head;
  int32_t offset;
  uint8_t enable;
};
/// The host's recalibration record, by its address in host memory and its size.
struct sLCCmdAPSRecalibrationSet {
  sLCCmdHead head;
  const void* data;
  uint64_t size;
};
struct sLCCmdApsRawOffset {
  sLCCmdHead head;
  int16_t value[5];
  int32_t first;
  int32_t second;
};
struct sLCCmdAFSearchLimitsSet {
  sLCCmdHead head;
  uint32_t nearLimit;
  uint32_t farLimit;
};
struct sLCCmdMoveToPosition {
  sLCCmdHead head;
  uint16_t position;
  uint16_t secondPosition;
  uint8_t hasSecond;
};
struct sLCCmdFocusPositionSet {
  sLCCmdHead head;
  uint32_t position;
  uint16_t value;
};
struct sLCCmdFocusGravityZOverride {
  sLCCmdHead head;
  uint8_t enable;
  int16_t value;
};
struct sLCCmdDynamicVoltageMargin {
  sLCCmdHead head;
  int16_t margin;  ///< 1/256 V.
};
static_assert(offsetof(sLCCmdOisPositionGet, hall) == 24 &&
              offsetof(sLCCmdApsRawOffset, first) == 28 &&
              offsetof(sLCCmdAPSRecalibrationSet, size) == 24 &&
              offsetof(sLCCmdMoveToPosition, hasSecond) == 20 &&
              offsetof(sLCCmdFocusGravityZOverride, value) == 18);

// What a caller gets back from byte 16.
struct sLCOisPosition {
  int32_t x;
  int32_t y;
  int16_t hall[2];
};
struct sLCApsPosition {
  uint32_t word[9];
};
struct sLCApsGetEFL {
  uint32_t efl;
};
struct sLCApsClampingMode {
  uint32_t mode;
};
struct sLCPflDacGet {
  uint32_t word[3];
};
/// The adjacent lens's stabiliser position (dual modules).
struct sLCOISPosition {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(sLCOisPosition) == 12 && sizeof(sLCApsPosition) == 36 &&
              sizeof(sLCPflDacGet) == 12 && sizeof(sLCOISPosition) == 8);

/// The body of a calibration that fills the caller's result record.
template <typename Result>
struct sLCCmdResultAt {
  sLCCmdHead head;
  Result* result;
};
/// The body of a calibration setter, with the record by value.
template <typename Record>
struct sLCCmdRecord {
  sLCCmdHead head;
  Record record;
};
