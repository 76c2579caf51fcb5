// The lens control's sections of the host's per-frame metadata: the stabiliser and focus sample
// logs (sections 13, 25, 56), the three statistics records (49 to 51) and the lens words of the
// top section (0). The lens control driver keeps each in a buffer of exactly its section's layout
// and copies it whole. A log starts with a word whose low half is its version and whose high half
// its entry count. Positions are 1/256 um, time codes ISP ticks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/host_metadata.h"

namespace q6isp::wire {

inline constexpr unsigned kSectionOisLog = 13;
inline constexpr unsigned kSectionApsLog = 25;
inline constexpr unsigned kSectionMotionStats = 49;
inline constexpr unsigned kSectionApsStats = 50;
inline constexpr unsigned kSectionOisStats = 51;
inline constexpr unsigned kSectionApsReducedLog = 56;

inline constexpr size_t kLensLogSamples = 510;
inline constexpr size_t kLensLogMotionSamples = 110;

/// One motion sample as the stabiliser used it; fixed-point values truncated toward zero.
struct sCIspMotionDataSample {
  Le<uint64_t> ispTimeCode;
  Le<uint64_t> aopTimeStamp;
  Le<uint16_t> packType;  ///< 0 raw, 1 older layout, 2 decoded.
  Le<uint16_t> reserved18;
  Le<uint16_t> motionWord;  ///< The record's u16 in front of `motionMode`.
  Le<uint16_t> motionMode;
  Le<int32_t> attitude[4];  ///< w, x, y, z x 2^30.
  Le<int32_t> gravity[3];   ///< x 2^16.
  Le<int32_t> predictedAttitude[4];
  Le<int32_t> acceleration[3];
  Le<uint32_t> accelerationValid;
  Le<int32_t> bias;
  Le<int32_t> rotation[3];
};
static_assert(sizeof(sCIspMotionDataSample) == 100 &&
              offsetof(sCIspMotionDataSample, motionWord) == 20 &&
              offsetof(sCIspMotionDataSample, attitude) == 24 &&
              offsetof(sCIspMotionDataSample, gravity) == 40 &&
              offsetof(sCIspMotionDataSample, predictedAttitude) == 52 &&
              offsetof(sCIspMotionDataSample, acceleration) == 68 &&
              offsetof(sCIspMotionDataSample, accelerationValid) == 80 &&
              offsetof(sCIspMotionDataSample, bias) == 84 &&
              offsetof(sCIspMotionDataSample, rotation) == 88);

/// One step of the stabiliser loop.
struct sOisLogSample {
  Le<uint64_t> timeCode;
  Le<int32_t> targetX;
  Le<int32_t> targetY;
  Le<int16_t> hall[2];
  Le<int16_t> drive[2];
  Le<int32_t> x;
  Le<int32_t> y;
  Le<uint16_t> temperature;  ///< The stabiliser driver's last value.
  Le<uint16_t> reserved34;
  Le<uint32_t> internal[10];  ///< The driver's internal sample.
  Le<uint16_t> adcReading;
  Le<uint16_t> reserved78;
};
static_assert(sizeof(sOisLogSample) == 80 && offsetof(sOisLogSample, x) == 24 &&
              offsetof(sOisLogSample, internal) == 36 && offsetof(sOisLogSample, adcReading) == 76);

/// Beside each motion sample: the adaptive-bandwidth axes' bandwidths, Hz x 256.
struct sOisLogCompanion {
  Le<int32_t> bandwidth[3];
  uint8_t reserved12[16];
};
static_assert(sizeof(sOisLogCompanion) == 28);

/// Section 13, version 4.
struct sOisLogSection {
  Le<uint16_t> version;
  Le<uint16_t> count;
  Le<uint16_t> motionCount;
  Le<uint16_t> reserved6;
  sOisLogSample samples[kLensLogSamples];
  sCIspMotionDataSample motion[kLensLogMotionSamples];
  sOisLogCompanion companions[kLensLogMotionSamples];
};
static_assert(sizeof(sOisLogSection) == kHostMetaDataSectionSize[kSectionOisLog] &&
              offsetof(sOisLogSection, samples) == 8 && offsetof(sOisLogSection, motion) == 40808 &&
              offsetof(sOisLogSection, companions) == 51808);

/// One step of the focus loop; what follows the time code is the focus half's.
struct sApsLogSample {
  Le<uint64_t> timeCode;
  uint8_t body[112];
};
static_assert(sizeof(sApsLogSample) == 120);

/// Section 25, version 6.
struct sApsLogSection {
  Le<uint16_t> version;
  Le<uint16_t> count;
  sApsLogSample samples[kLensLogSamples];
  Le<uint32_t> logWord;  ///< The driver's APS log word at delivery.
};
static_assert(sizeof(sApsLogSection) == kHostMetaDataSectionSize[kSectionApsLog] &&
              offsetof(sApsLogSection, samples) == 4 && offsetof(sApsLogSection, logWord) == 61204);

struct sApsReducedLogEntry {
  Le<uint64_t> timeCode;
  Le<uint32_t> value;
};
static_assert(sizeof(sApsReducedLogEntry) == 12);

/// Section 56, version 1.
struct sApsReducedLogSection {
  Le<uint16_t> version;
  Le<uint16_t> count;
  sApsReducedLogEntry entries[kLensLogSamples];
};
static_assert(sizeof(sApsReducedLogSection) == kHostMetaDataSectionSize[kSectionApsReducedLog]);

/// Section 51, version 6: the stabiliser over one frame (X, Y, R in um, T the target radius).
struct sOisStatsSection {
  Le<uint16_t> version;
  uint8_t valid;
  uint8_t reserved3;
  Le<float> radiusStdDev;
  Le<float> trackingStdDev;  ///< Of T - R.
  Le<float> trackingMaxAbs;
  Le<float> radiusMax;
  Le<float> radiusMin;
  Le<float> hardStopMinDistance;
  Le<uint32_t> radiusHistogram[6];  ///< < 90, 90-110, 110-130, 130-150, 150-175, > 175.
  Le<float> coilCurrentMean;
  Le<uint32_t> esSections;
  Le<uint32_t> esOscillations;
  Le<uint32_t> settleTimeLast;
  Le<uint32_t> stepLast;
  Le<uint32_t> residualLast;
  Le<float> settleTimeMean;
  Le<float> stepMean;
  Le<float> residualMean;
  Le<uint32_t> settleTimeMax;
  Le<uint32_t> stepMax;
  Le<uint32_t> residualMax;
};
static_assert(sizeof(sOisStatsSection) == kHostMetaDataSectionSize[kSectionOisStats] &&
              offsetof(sOisStatsSection, radiusHistogram) == 28 &&
              offsetof(sOisStatsSection, coilCurrentMean) == 52 &&
              offsetof(sOisStatsSection, settleTimeLast) == 64 &&
              offsetof(sOisStatsSection, settleTimeMean) == 76 &&
              offsetof(sOisStatsSection, residualMax) == 96);

/// Section 50, version 7: the focus loop over one frame (P the position, E the tracking error).
struct sApsStatsSection {
  Le<uint16_t> version;
  uint8_t closedLoop;  ///< 1 unless the focus ran in mode 6 or 7.
  uint8_t reserved3;
  Le<float> positionStdDev;
  Le<float> positionMax;
  Le<float> positionMin;
  Le<float> errorStdDev;
  Le<float> errorMaxAbs;
  Le<float> measuredMean;
  Le<float> input0Mean;
  Le<float> input1Mean;
  Le<float> currentMean;
};
static_assert(sizeof(sApsStatsSection) == kHostMetaDataSectionSize[kSectionApsStats] &&
              offsetof(sApsStatsSection, errorStdDev) == 16 &&
              offsetof(sApsStatsSection, currentMean) == 36);

/// Section 49, version 4: two motion quantities and the orientation over one frame.
struct sMotionStatsSection {
  Le<uint16_t> version;
  uint8_t valid;
  uint8_t reserved3;
  Le<float> firstStdDev;
  Le<float> firstMax;
  Le<float> firstMin;
  Le<float> secondStdDev;
  Le<float> secondMax;
  Le<float> secondMin;
  Le<uint32_t> orientation;  ///< 1-6 from the mean gravity, 0 when undecided.
};
static_assert(sizeof(sMotionStatsSection) == kHostMetaDataSectionSize[kSectionMotionStats] &&
              offsetof(sMotionStatsSection, secondStdDev) == 16 &&
              offsetof(sMotionStatsSection, orientation) == 28);

/// The lens words of the top section, at their byte offsets there; the lens control driver
/// stages them in a record of this layout and copies the words it owns.
struct sLensTopWords {
  uint8_t capture0[420];
  Le<uint32_t> frameValid;
  Le<uint32_t> frameStatus;  ///< Bits 0-5: see the lens control driver.
  Le<uint32_t> oisMode;
  uint8_t capture432[16];
  Le<uint32_t> oisCounterRatio[2];
  Le<uint16_t> tilvarCurrentMean;
  uint8_t capture458[6];
  Le<uint32_t> loopWord;
  uint8_t capture468[16];
  Le<int32_t> disturbanceEst[2];
  uint8_t capture492[24];
  Le<int32_t> apsMeans[6];
  Le<uint32_t> apsDeviceWord;
  uint8_t capture544[48];
  Le<uint32_t> apsWord592;
  uint8_t capture596[12];
  Le<uint32_t> apsMeanCopy;     ///< A copy of `apsMeans[5]`.
  Le<int32_t> measuredMean[2];  ///< x 256.
  uint8_t capture620[16];
  Le<uint32_t> apsRunMode;
  uint8_t capture640[24];
  Le<uint32_t> apsReport0;
  Le<uint32_t> apsWord668;
  Le<uint32_t> apsWord672;
  uint8_t capture676[8];
  Le<uint32_t> apsReport1;
  Le<float> apsFloatReport;
  Le<uint32_t> apsLastMean;
  uint8_t capture696[53];
  uint8_t apsByte749;
  uint8_t capture750[6];
  uint8_t focusPresent;
  uint8_t capture757[3];
};
static_assert(
    sizeof(sLensTopWords) == kHostMetaDataSectionSize[kSectionInput] &&
    offsetof(sLensTopWords, frameValid) == 420 && offsetof(sLensTopWords, oisMode) == 428 &&
    offsetof(sLensTopWords, oisCounterRatio) == 448 &&
    offsetof(sLensTopWords, tilvarCurrentMean) == 456 && offsetof(sLensTopWords, loopWord) == 464 &&
    offsetof(sLensTopWords, disturbanceEst) == 484 && offsetof(sLensTopWords, apsMeans) == 516 &&
    offsetof(sLensTopWords, apsDeviceWord) == 540 && offsetof(sLensTopWords, apsWord592) == 592 &&
    offsetof(sLensTopWords, apsMeanCopy) == 608 && offsetof(sLensTopWords, measuredMean) == 612 &&
    offsetof(sLensTopWords, apsRunMode) == 636 && offsetof(sLensTopWords, apsReport0) == 664 &&
    offsetof(sLensTopWords, apsWord668) == 668 && offsetof(sLensTopWords, apsReport1) == 684 &&
    offsetof(sLensTopWords, apsFloatReport) == 688 && offsetof(sLensTopWords, apsLastMean) == 692 &&
    offsetof(sLensTopWords, apsByte749) == 749 && offsetof(sLensTopWords, focusPresent) == 756);

/// In section 3: the thermal-shutdown report of the lens control.
inline constexpr size_t kAFSectionTsdReported = 3392;

}  // namespace q6isp::wire
