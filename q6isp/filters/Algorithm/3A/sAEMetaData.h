// The exposure filter's result: what the capture line applies to the sensor and copies into each
// frame's metadata. `sAEMetaData` is the 2,480-byte core that every frame record carries
// (`sMetaData::exposure` holds it as bytes); `sAEMetaDataExt` adds the bracketing and manual
// fields, the per-frame update records and the strobe settings of a sequence (8,008 bytes, the
// result buffer of the exposure filter); `sAEMetaDataIR` adds the infrared engine's fields (8,944
// bytes, the infrared filter's result buffer).
//
// The capture line names some fields otherwise: its exposure in microseconds is
// `ExposureToExpTimeUS`(`exposure`), its ISP gain `digitalGain`; the fields it reads that the
// engine does not write are 0 in a result. Its flash names of an `EITUpdateParams` are listed
// there. The frame group at the end is what the capture line writes into a frame's copy for the
// engines to read; a result leaves it 0.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/common/ae_records.h"
#include "q6isp/filters/IC/ProjectorMode.h"

namespace q6isp {

inline constexpr size_t kAETileRows = 16;
inline constexpr size_t kAETileColumns = 16;
inline constexpr size_t kAEBracketFrames = 12;
inline constexpr uint16_t kAEManualMarker = 258;  ///< `manualValue` of a manual exposure.

/// The result core, in the engine's order.
struct sAEMetaData {
  uint16_t status;  ///< ae_status of the update; bit 15: intermediate gain present.
  uint32_t exposure;
  uint16_t analogGain;
  uint16_t manualValue;  ///< kAEManualMarker for a manual exposure.
  uint16_t digitalGain;
  uint16_t intermediateGain;
  uint64_t intermediateEIT;
  uint32_t vFrameSize;
  uint32_t flickerFreq;     ///< 16.16 Hz.
  uint32_t meanBrightness;  ///< The raw mean, rounded.
  float luxEstimate;
  uint16_t lux;  ///< `luxMean`, or the flash lux on a main-flash frame.
  uint16_t luxLow;
  uint16_t luxHigh;
  uint16_t flashLux[3];  ///< Of the flash sequence.
  uint16_t binningGain;
  uint16_t maxHighAGC;
  int32_t contextSwitchDecision;  ///< -1 none, else the configuration switched to.
  uint8_t held;                   ///< Set by the filter: the update is not stored as pending.
  uint32_t curSceneBrightnessEstimate;
  uint32_t flashWeightedMean;
  uint8_t isStable;
  uint8_t atMaxGain;
  uint8_t settleFlag;
  uint32_t sceneBrightness;   ///< `curSceneBrightnessEstimate` again.
  uint32_t targetBrightness;  ///< The flash target when the flash asks for it.
  uint16_t numTilesX;
  uint16_t numTilesY;
  uint32_t tileBrightness[kAETileRows][kAETileColumns];
  uint32_t largestTileChange;
  uint64_t currentEIT;
  uint16_t hdrExposureRatio;
  uint16_t evMinusRatio;
  uint16_t hostExposureBias;
  uint32_t minTileBrightness;
  uint32_t maxTileBrightness;
  uint32_t biasStep;
  uint32_t fdaeResults[7];
  uint16_t meteringMode;
  uint32_t flickerDataStatus;
  uint16_t flickerDataCount;
  uint32_t flickerDataValues[2];
  uint16_t flickerDataA[2];
  uint16_t flickerDataB[2];
  uint32_t luxCalcMultiplier;
  uint32_t luxCalcShift;
  uint16_t pseudoYWeights[3];
  uint16_t panoramaRatio;  ///< In aeMode 1: reference EIT x 256 / last EIT.
  uint8_t flashLTMEnabled;
  float flashLTMFactor;
  float flashToneFactor;
  uint32_t flashPowerFraction;  ///< 8.8; 0 = full power.
  uint32_t flashTimeValid;
  uint16_t centreWeights[kAETileRows][kAETileColumns];
  uint32_t fdaeValue;
  uint8_t sifrPresent;  ///< Also the frame's sifr-present flag.
  float sifrWeight;
  uint32_t sifrRDOffset;
  uint32_t sifrExposure;
  uint16_t sifrAnalogGain;
  uint16_t sifrDigitalGain;
  uint32_t sifrOn;
  uint8_t sifrSkip;
  uint8_t evMinusSettled;
  uint8_t splitPDOn;
  uint32_t extraGain;
  uint32_t fdaeWords[2];
  /// Flash time and integration time in microseconds, 1000 and 3600 on a main-flash frame.
  uint32_t flashTiming[4];

  // The frame group: written by the capture line into a frame's copy.
  uint32_t requestWord;
  uint32_t appliedResultId;
  uint32_t incomingCounter;  ///< The counter from which the last queued record takes effect.
  uint32_t frameCounter;
  uint32_t frameNumber;  ///< 24 bits.
  uint16_t ispGain;
  uint16_t sifrIspGain;
  uint16_t preStatsGain;      ///< D.
  uint16_t furtherGain;       ///< B.
  uint16_t wbGainR;           ///< W1, 1/16384.
  uint16_t wbGainB;           ///< W3.
  uint32_t analogGainFactor;  ///< A.
  uint32_t tileSumScale;      ///< S, 2^13 = x1.
  uint32_t configuration;     ///< eContextSwitchConfiguration.
  uint64_t eitLimit;          ///< Sets the direction flags of an unstable exposure.
  float exposureTimeUs;
  uint32_t exposureTimeLimitUs;
  int32_t sifrFrameCount;
  uint32_t imageWidth;
  uint32_t imageHeight;
  uint32_t runTimeValue;  ///< 1-14 select fast EV-minus steps.
  uint32_t lastBracketIntegration;
  uint32_t projectorLimitUs;
  uint32_t minFrameLength;    ///< The sensor's, in lines.
  uint32_t captureType;       ///< 1 normal, 2-5 pre-flash, 6 main flash.
  uint32_t statsGeometry[4];  ///< Horizontal and vertical crop factors (per mille), then two more.
  uint32_t strobeType;        ///< eStrobeType.
  uint32_t flashFrame;        ///< 1 on a flash frame.
  uint8_t cameraChannel;
  uint8_t flagByte;  ///< Bits 1-3.
  uint8_t sifrKind;
  uint8_t hrState;
  uint8_t firstFlag;
  uint8_t cameraFlag;  ///< In bracketing: which list is the master's.
  uint8_t aeValid;
  uint8_t faceSuppress;
  uint8_t mainFlash;
  // The sensor tuning's inputs: the black-level offset gain is blcGain x 256 / blcGainDivisor;
  // either override marker set marks a manual exposure, with the frame's sensor mode; the gain
  // marker lets the frame's total gain steer the tuning.
  uint32_t blcGain;
  uint16_t blcGainDivisor;
  uint8_t overrideMarker[2];
  uint8_t sensorMode;
  uint8_t gainMarker;
  std::byte reserved[530];
};
static_assert(sizeof(sAEMetaData) == 2480);
static_assert(offsetof(sAEMetaData, intermediateEIT) == 16 &&
              offsetof(sAEMetaData, tileBrightness) == 88 &&
              offsetof(sAEMetaData, currentEIT) == 1120 &&
              offsetof(sAEMetaData, centreWeights) == 1240 &&
              offsetof(sAEMetaData, extraGain) == 1784 &&
              offsetof(sAEMetaData, requestWord) == 1812 && offsetof(sAEMetaData, blcGain) == 1940);

/// The update records of a sequence: one or two cameras, or up to three channels.
union sAEBracketRecords {
  struct {
    EITUpdateParams a[kAEBracketFrames];  ///< The camera, or the master.
    EITUpdateParams b[kAEBracketFrames];  ///< The second camera, the slave or the infrared frames.
  } sets;
  struct {
    int32_t channelCount;
    struct {
      uint32_t channel;
      EITUpdateParams records[kAEBracketFrames];
    } block[3];
  } channels;
};
static_assert(sizeof(sAEBracketRecords) == 4064);

/// One strobe entry of a sequence frame.
struct sAEStrobeEntry {
  uint32_t strobeType;
  uint32_t strobeParameter;
  ProjectorMode projector;
  uint32_t strobeParameterB;
  uint32_t strobeParameterC;
};
static_assert(sizeof(sAEStrobeEntry) == 88);

/// The strobe block of a result.
struct sAEStrobeBlock {
  union {
    ProjectorMode projector;
    struct {
      uint32_t strobeType;
      uint32_t strobeParameterA;
      uint32_t strobeParameterB;
      uint32_t strobeParameterC;
    } strobe;
  } applied;
  uint32_t restoreExposure;
  sAEStrobeEntry entries[kAEBracketFrames];
};
static_assert(sizeof(sAEStrobeBlock) == 1132);

/// The result as the exposure filter posts it.
struct sAEMetaDataExt {
  sAEMetaData core;
  uint8_t bracketingMode;
  uint8_t bracketHeld;  ///< With `core.held`: the update is not stored as pending.
  uint8_t bracketFlag;
  uint8_t copiedValue;
  uint8_t frameCount;  ///< Update records in use.
  uint8_t zero;
  int32_t marker;
  uint32_t fixedFrameExposure;  ///< 476,280 when fixed frames are used.
  int32_t fixedFrameValue[kAEBracketFrames];
  int32_t fixedFrameZero[kAEBracketFrames];
  int32_t fixedFrameMinusOne[kAEBracketFrames];
  sAEBracketRecords records;
  uint32_t manualValues[2];
  uint32_t sifrValue;
  sAEStrobeBlock strobe;
  std::byte reserved[160];
};
static_assert(sizeof(sAEMetaDataExt) == 8008);
static_assert(offsetof(sAEMetaDataExt, records) == 2640 &&
              offsetof(sAEMetaDataExt, strobe) == 6716);

/// The infrared engine's additions.
struct sAEInfraredBlock {
  uint32_t frameBlock[18];  ///< The 72-byte infrared frame block.
  uint32_t frameKinds[kAEBracketFrames];
  uint32_t sequenceState;
  uint8_t option;
  std::byte reserved[811];
};
static_assert(sizeof(sAEInfraredBlock) == 936);

/// The infrared filter's result.
struct sAEMetaDataIR {
  sAEMetaDataExt record;
  sAEInfraredBlock infrared;
};
static_assert(sizeof(sAEMetaDataIR) == 8944);

/// The frame metadata keeps the core as bytes; these read and write it whole.
struct sAEMetaDataCore;
inline sAEMetaData AERecordOf(const sAEMetaDataCore& core);
inline void AERecordSet(sAEMetaDataCore& core, const sAEMetaData& record);

/// The part of the result that each frame's `sMetaData` holds, as bytes.
struct sAEMetaDataCore {
  base::Le<uint16_t> updateFlags;  ///< `sAEMetaData::status`.
  std::byte fields[2478];
};
static_assert(sizeof(sAEMetaDataCore) == sizeof(sAEMetaData));

inline sAEMetaData AERecordOf(const sAEMetaDataCore& core) {
  return std::bit_cast<sAEMetaData>(core);
}
inline void AERecordSet(sAEMetaDataCore& core, const sAEMetaData& record) {
  core = std::bit_cast<sAEMetaDataCore>(record);
}

}  // namespace q6isp
