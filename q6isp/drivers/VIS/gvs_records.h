// The records of the gyro video stabilisation core. Its owner copies the options, the frame
// description, the picture input and the storage core whole into the host's debug section, so
// their sizes are fixed, and they fit only with 4-byte packing: use them by copy, never through a
// reference into a member (doubles may lie on 4-byte boundaries). Times are seconds of the ISP time
// base, image coordinates pixels of the input frame, angles radians.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/wire/host_metadata_vis.h"

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunaligned-access"
#pragma pack(push, 4)

inline constexpr uint32_t kGVSMotionRing = 256, kGVSHallRing = 256;
inline constexpr uint32_t kGVSMaxMotionRecords = 128, kGVSMaxHallSamples = 128,
                          kGVSMaxLensList = 20;
inline constexpr uint32_t kGVSMaxSamplesPerFrame = 6, kGVSMaxRowStep = 1200;
inline constexpr uint32_t kGVSMaxBandShifts = 48, kGVSMaxWarps = 256;
/// Attitudes and lens shifts a frame: up to six samples and the mid-readout one.
inline constexpr uint32_t kGVSFrameAttitudes = kGVSMaxSamplesPerFrame + 1;
/// Per-sample warps and attitudes kept between frames.
inline constexpr uint32_t kGVSSampleSlots = 8;

using GVSWarp = float[9];  ///< 3x3, row-major.

struct _sPosition {
  float x, y;
};

struct _sGvsRect {
  int32_t x, y, width, height;
};

struct _sCameraCharacterizationData {
  double principalPointX;
  double principalPointY;
  uint32_t carried32;  ///< Carried through; default 4.
  uint16_t carried16;  ///< Carried through; default 0x0103.
  float lensPositionKnee;
  float focalOffsetA1, focalSlopeB1;  ///< Below the knee.
  float focalOffsetA2, focalSlopeB2;  ///< At and above the knee.
  float pixelScale;                   ///< Multiplies the focal length and the lens shift.
  float sagCoefficient;               ///< Lens-position codes per g.
  uint32_t frontCamera;               ///< Non-zero: x and z of every attitude are negated (mirror).
};
static_assert(sizeof(_sCameraCharacterizationData) == 56 &&
              offsetof(_sCameraCharacterizationData, lensPositionKnee) == 24);

/// One attitude sample of a frame.
struct _sGVSMotionRecord {
  _sQuaternion attitude;
  double time;
  uint8_t valid;
};
static_assert(sizeof(_sGVSMotionRecord) == 44);

struct _sGVSHallSample {
  float x, y;
  double time;
};
static_assert(sizeof(_sGVSHallSample) == 16);

struct _sGVSLensList {
  uint32_t count;  ///< 0 to kGVSMaxLensList.
  uint32_t position[kGVSMaxLensList];
  uint32_t value[kGVSMaxLensList];
};
static_assert(sizeof(_sGVSLensList) == 164);

struct _sGVSOptionIn {
  uint8_t fixedOutput;
  uint8_t reserved1;
  uint8_t binned;  ///< Horizontally binned sensor: the pixel scale is halved.
  uint8_t reserved3[2];
  uint8_t marginLimiting;
  uint8_t reserved6[2];
  uint32_t smoothingPercent;
  uint32_t timeOffsetMs;
  uint32_t noDelayLine;  ///< Low byte used.
  float pixelScale;
  uint32_t samplesPerFrame;  ///< 0 to kGVSMaxSamplesPerFrame.
  uint32_t rowStep;          ///< 1 to kGVSMaxRowStep.
  uint32_t forceFallback;    ///< Low byte used.
  uint32_t reserved40;       ///< 0xFFFFFFFF is stored as 0.
  uint32_t inputWidth, inputHeight;
  float marginFraction;     ///< 0 selects 0.05.
  uint32_t outputSizeMode;  ///< 1: margins from the output size.
  uint32_t outputWidth, outputHeight;
  uint8_t lensShiftEnabled;
};
static_assert(sizeof(_sGVSOptionIn) == q6isp::wire::sCIspMetaDataSharedVisDebug::kOptionsSize &&
              offsetof(_sGVSOptionIn, smoothingPercent) == 8 &&
              offsetof(_sGVSOptionIn, lensShiftEnabled) == 64);

/// The leading part of the picture input.
struct _sPicMetadata {
  uint32_t lensPosition;  ///< 0 to 255; replaced by the gravity-corrected value.
  uint32_t effectiveLensPosition;
  float focalLength;  ///< Pixels; 0: from the characterisation data.
  float zoom;         ///< 0 or below: none.
  double frameTime;   ///< Of the first used row.
  double exposureTime;
  double readoutTime;  ///< Of the used rows.
  double midReadoutTime;
  double readoutStartTime;
  float lensShiftRatio;
};
static_assert(sizeof(_sPicMetadata) == 60);

struct _sGVSPicInData {
  _sPicMetadata meta;
  _sGVSMotionRecord motion[kGVSMaxMotionRecords];
  float gravityDisable[2];  ///< Either non-zero disables the gravity correction.
  float gravity;
  uint32_t motionCount;
  _sGVSLensList lensList;
  /// Samples 0 to n − 1 across the readout, sample n at mid-readout; after processing, the
  /// correction rotations.
  _sQuaternion attitude[kGVSFrameAttitudes];
  uint32_t inputWidth, inputHeight;
  uint32_t extraMarginX, extraMarginY;
  _sGVSHallSample hall[kGVSMaxHallSamples];
  uint32_t hallCount;
  _sPosition lensShift[kGVSFrameAttitudes];
  uint32_t lensShiftUnit;  ///< Non-zero divides the lens-shift factor by 1.0, zero by 1.4.
};
static_assert(sizeof(_sGVSPicInData) == q6isp::wire::sCIspMetaDataSharedVisDebug::kPicInSize &&
              offsetof(_sGVSPicInData, attitude) == 5872 &&
              offsetof(_sGVSPicInData, hall) == 6112 &&
              offsetof(_sGVSPicInData, lensShiftUnit) == 8220);

struct _sGVSFrameDesc {
  uint32_t inputWidth, inputHeight;
  float zoom;
  uint32_t lensPosition;
  _sCameraCharacterizationData characterization;
  double exposureTime;
  uint32_t readoutUs;
  uint16_t totalRows;
  uint16_t sensorRows;
  uint16_t totalRowsDenominator;
  uint16_t firstRowOffset;
  float gravity;
  double frameTime;
  int32_t timeOffsetNs;
  uint32_t motionCount;
  _sGVSMotionRecord motion[kGVSMaxMotionRecords];
  _sGVSLensList lensList;
  uint32_t hallCount;
  _sGVSHallSample hall[kGVSMaxHallSamples];
  uint32_t extraMarginX, extraMarginY;
};
static_assert(sizeof(_sGVSFrameDesc) == q6isp::wire::sCIspMetaDataSharedVisDebug::kFrameDescSize &&
              offsetof(_sGVSFrameDesc, motion) == 112 &&
              offsetof(_sGVSFrameDesc, hallCount) == 5908);

struct _sMotionDataContext {
  uint32_t writeIndex;
  double time[kGVSMotionRing];
  _sQuaternion attitude[kGVSMotionRing];
  uint8_t found;  ///< The last look-up found a sample within one second.
};

struct _sHallDataContext {
  uint32_t writeIndex;
  double time[kGVSHallRing];
  _sPosition position[kGVSHallRing];
  double timeOffset;
  uint8_t resetMean;
  uint8_t raw;
  float meanX, meanY;
};

struct _sTransformContext {
  uint32_t inputWidth, inputHeight;
  uint32_t marginX, marginY;
  uint32_t warpMode;  ///< 0, 2, 3: no perspective row; 5: the row vertical-shift limiter.
  uint32_t carried;   ///< Default 1.
  uint32_t samplesPerFrame;
  uint32_t rowStep;
  float minScale;  ///< The smallest blend weight that the margin limiter needed this frame.
  uint8_t marginLimiting;
  uint8_t fallback;
  _sGvsRect validInput;
};

/// Capture times of one frame, in the three-frame delay line.
struct _sGVSCaptureTimes {
  double frame, mid, start, end;
};

/// The smoothing control between frames.
struct _sGVSSmoothing {
  uint32_t counter;
  float step;
  float fraction;
  float floor;
  float adaptiveFraction;
  float upperFraction;
  float panningScale;
};

struct _sGVSStorageCoreFields {
  uint8_t firstFrame;
  uint32_t marginX, marginY;
  float marginFraction;
  float baseSmoothing;
  _sQuaternion lockedVirtual;
  double angleLimitCosine;
  uint32_t frameCounter;
  _sTransformContext transform;
  _sCameraCharacterizationData characterization;
  _sMotionDataContext motion;
  uint8_t previousFound;
  _sHallDataContext hall;
  uint8_t lensShiftEnabled;
  _sPosition meanLensShift;
  uint32_t outputWidth, outputRows;
  _sGVSCaptureTimes delayLine[3];
  uint32_t delaySlot;
  uint8_t delayInitialised;
  uint8_t noDelayLine;
  uint8_t forceFallback;
  uint8_t fixedOutput;
  double timeOffset;
  uint32_t warpsPerFrame;
  GVSWarp fallbackWarp;
  GVSWarp sampleWarp[kGVSSampleSlots];
  _sQuaternion virtualAttitude[kGVSSampleSlots];
  _sQuaternion history[kGVSSampleSlots];
  _sQuaternion correction[kGVSSampleSlots];
  uint8_t lockedMode;
  uint8_t adaptiveSmoothing;
  uint8_t steady, panning, steadyState;
  uint8_t outputSizeMode;  ///< 1: margins from the given output size.
  _sGVSSmoothing smoothing;
  float motionLimit;
  uint8_t stillness[60];
  uint32_t stillnessIndex, stillnessCount;
  _sPosition translation[10];
  uint32_t translationIndex, translationCount;
  float lastFraction;
  double frameRateRatio;
  double previousFrameTime;
  _sPosition bandShift[kGVSMaxBandShifts];
  uint32_t bandShiftCount;
};

/// All that the core keeps between frames; cleared at initialisation.
struct _sGVSStorageCore : _sGVSStorageCoreFields {
  std::byte padding[q6isp::wire::sCIspMetaDataSharedVisDebug::kStorageCoreSize -
                    sizeof(_sGVSStorageCoreFields)];
};
static_assert(sizeof(_sGVSStorageCore) ==
              q6isp::wire::sCIspMetaDataSharedVisDebug::kStorageCoreSize);

#pragma pack(pop)
#pragma clang diagnostic pop
