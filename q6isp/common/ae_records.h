// The exposure engine's records that cross the camera's filters: the update that the capture line
// turns into sensor settings, a sensor configuration's exposure limits, the control parameters the
// host reads back, a saved exposure state, and the sensor descriptions and settings of a slave
// camera. They stay on this processor, so they use natural alignment; layouts are asserted.
//
// Units: times in sensor-clock ticks, gains unsigned 8.8 (256 = x1), the EIT (exposure product) a
// u64 in ticks at unity gain, mains frequency 16.16 Hz.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp {

/// Status values of an update.
namespace ae_status {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kGainOnly = 92;         ///< The integration time stays; gains may change.
inline constexpr uint16_t kIntegration = 94;      ///< The integration time changes (or is forced).
inline constexpr uint16_t kIntegrationBit = 0x2;  ///< Set in 94: takes the exposure latency.
inline constexpr uint16_t kFocusMoved = 0x100;    ///< A bracket frame whose lens moves.
inline constexpr uint16_t kProjectorFrame = 0x200;
inline constexpr uint16_t kInfraredFrame = 0x400;
inline constexpr uint16_t kIntermediateGain = 0x8000;
}  // namespace ae_status

/// One exposure update. The engine keeps the current and a pending one; bracketing fills up to 12
/// a camera into the extended result. For the capture line (which names some of these after its
/// flash entries): `bracketingMode` is its flash type code, `evCode` the flash sub-mode,
/// `frameIndex` flash field C, `firstFrame` the flash fire byte, `lastFrame` last-of-sequence.
struct EITUpdateParams {
  uint16_t status;      ///< ae_status; further bits from bracketing and the table split.
  uint32_t vFrameSize;  ///< Frame length in lines.
  uint32_t exposure;    ///< Integration ticks.
  uint16_t analogGain;
  uint16_t digitalGain;
  uint16_t evMinusRatio;  ///< Only the stored flash records keep the EV-minus ratio here.
  uint64_t EIT;           ///< Realised before the EV-minus reduction.
  uint64_t previousEIT;
  uint8_t bracketingMode;
  uint8_t evCode;  ///< Low byte of the frame's EV value or code.
  uint8_t frameIndex;
  uint8_t firstFrame;
  uint8_t lastFrame;
  uint8_t infraredFlags[3];  ///< Of the infrared bracket.
  uint32_t evRatio;          ///< Base EIT of the bracket / realised EIT, 8.8.
  uint32_t nextEvRatio;      ///< The following bracket frame's; 0 for the last.
  int16_t evStep;            ///< EV of the bracket frame x 256.
  int16_t focusPosition;     ///< Of the bracket frame; with status bit 0x100 it moves.
  uint8_t focusFrame;        ///< The frame was lengthened for a lens move before it.
  uint32_t sifrExposure;     ///< Secondary short exposure, ticks.
  float sifrWeight;          ///< 0.0-1.0: how fully the sifr exposure is on.
  uint16_t sifrAnalogGain;
  uint16_t sifrDigitalGain;
  uint32_t sifrRDOffset;  ///< Read-out offset in lines; 0 without sifr.
  uint8_t bracketValue;   ///< A per-frame byte of the unified-bracketing parameters.
  uint32_t sifrOn;
  uint8_t sifrSkip;        ///< The previous frame's sifr exposure is still being read.
  uint8_t splitPDPending;  ///< Low light wants sifr, but split-PD read-out must end first.
  uint8_t hrOn;            ///< Set by the table split.
  uint8_t splitPDOn;
  uint8_t focusFrameFlag;  ///< Multi-channel bracketing: 1 lengthens the frame by 15 ms.
  uint32_t extraGain;      ///< Further gain factor, 8.8.
  uint32_t bracketingValues[2];
};
static_assert(sizeof(EITUpdateParams) == 112);
static_assert(offsetof(EITUpdateParams, EIT) == 24 &&
              offsetof(EITUpdateParams, bracketingMode) == 40 &&
              offsetof(EITUpdateParams, evRatio) == 48 && offsetof(EITUpdateParams, evStep) == 56 &&
              offsetof(EITUpdateParams, sifrExposure) == 64 &&
              offsetof(EITUpdateParams, sifrOn) == 84 &&
              offsetof(EITUpdateParams, sifrSkip) == 88 && offsetof(EITUpdateParams, hrOn) == 90 &&
              offsetof(EITUpdateParams, extraGain) == 96 &&
              offsetof(EITUpdateParams, bracketingValues) == 100);

/// One sensor configuration's exposure limits (one per context-switch configuration), as the
/// host's EIT-boundaries command brings them.
struct sEITParams {
  uint32_t configuration;  ///< The configuration index of the sensor.
  uint32_t virtFrmWidth;   ///< Line length, ticks.
  uint32_t virtFrmHeight;  ///< Frame length at the nominal rate, lines.
  uint32_t maxVirtFrmHeight;
  uint32_t minimumEIT;
  uint32_t lineLimits[2];  ///< Line counts and limits of the configuration; not read here.
  uint32_t maxAGC;
  uint32_t maxHighAGC;
  uint32_t clockRate;        ///< Ticks per second.
  uint16_t binningGain;      ///< 8.8: 256, 128 or 64.
  uint16_t binningGainHigh;  ///< Read with `binningGain` as one word by the context switch.
  uint32_t maxFrameRate;     ///< 8.8 fps.
  uint32_t modeWord;
  uint32_t kind;
  uint32_t readOutAlignment;  ///< Lines; the sifr read-out offset is rounded up to it.
  uint8_t readOutEnable;      ///< The configuration has a sifr read-out.
  uint32_t reserved64;
  uint8_t splitPDSupported;
  uint32_t splitPDLineLength;  ///< Ticks.
};
static_assert(sizeof(sEITParams) == 76 && offsetof(sEITParams, clockRate) == 36 &&
              offsetof(sEITParams, binningGain) == 40 &&
              offsetof(sEITParams, splitPDSupported) == 68 &&
              offsetof(sEITParams, splitPDLineLength) == 72);

/// The thresholds of the exposure program, in EIT.
struct EITModeRanges {
  uint64_t maxShutterEIT;  ///< One flicker period at the minimum gain.
  uint64_t kneeEIT;
  uint64_t gainCapInIntegrationEIT;
  uint64_t minGainLongestEIT;  ///< The minimum gain at the longest integration.
  uint64_t maxFlickerEIT;
  uint64_t maxAGCEIT;
  uint64_t maxFrameEIT;
  uint64_t maxEIT;
};
static_assert(sizeof(EITModeRanges) == 64);

/// What the host reads back of an engine, fourteen words.
struct sAEControlParam {
  uint32_t brightnessConvSpeed;
  uint32_t stableRangeGoOut;
  uint32_t outlierClipCnt;
  uint32_t maxEITOfOneFrameMs;
  uint32_t virtFrmWidth;
  uint32_t virtFrmHeight;
  uint32_t maxVirtFrmHeight;
  uint32_t maxAGC;
  uint32_t maxHighAGC;
  uint32_t flickerFreq;  ///< 16.16 Hz.
  uint32_t meteringMode;
  uint32_t luxCalcMultiplier;
  uint32_t luxCalcShift;
  uint32_t flickerFreqInUse;  ///< 16.16 Hz; written by the filter, not the engine.
};
static_assert(sizeof(sAEControlParam) == 56);

/// A saved exposure state: the ambient, flash-off and pre-flash records, and the filter's copies.
struct sFlashAEParams {
  uint32_t luxMean;
  uint32_t luxLow;
  uint32_t luxHigh;
  uint32_t meteredBrightness;
  uint32_t reserved16;
  uint32_t virtFrmHeight;
  uint32_t maxVirtFrmHeight;
  uint32_t reserved28;
  EITUpdateParams update;  ///< Its `evMinusRatio` holds the engine's EV-minus ratio.
  uint32_t binningGain;
  uint32_t configuration;  ///< The active configuration index.
  uint32_t inputTargetBrightness;
  uint32_t fdaeResults[7];
  uint32_t fdaeFlashValue;
  uint32_t frameSizeChanged;  ///< Set by the filter: a restore re-applies the frame heights.
  float luxEstimate;
};
static_assert(sizeof(sFlashAEParams) == 200 && offsetof(sFlashAEParams, update) == 32 &&
              offsetof(sFlashAEParams, luxEstimate) == 192);

/// One camera's description for slave exposure and manual exposure; times in microseconds.
struct SensorConfigParams {
  uint8_t syncFlag;     ///< Master: the slave starts earlier; slave: later by the offset.
  float sensitivity;    ///< The slave/master ratio scales the gain.
  uint16_t lineLength;  ///< Ticks.
  uint32_t clockRate;   ///< Ticks per second; 0: not valid.
  uint8_t granularity;  ///< Frame-length granularity in lines, a power of two.
  uint16_t blankingLines;
  uint32_t integrationMargin;  ///< Ticks, taken off the longest integration on request.
  float lineTime;
  float minFrameTime;
  float syncOffsetTime;
  float splitPDLineTime;
  float splitPDMinFrameTime;
  uint32_t sifrRDOffset;  ///< Lines.
  uint16_t minFrameRate;  ///< 8.8 fps.
  uint16_t maxFrameRate;
  uint32_t minFrameLines;
  uint16_t splitPDLineLength;  ///< Ticks.
};
static_assert(sizeof(SensorConfigParams) == 60 && offsetof(SensorConfigParams, lineTime) == 24 &&
              offsetof(SensorConfigParams, sifrRDOffset) == 44);

/// A slave camera's settings, derived from the master's result.
struct SlaveUpdateParams {
  uint32_t reserved[2];
  uint32_t frameLength;  ///< Lines.
  uint32_t exposure;
  uint16_t analogGain;
  uint16_t digitalGain;
  uint32_t extraGain;
  uint32_t sifrExposure;
  uint16_t sifrAnalogGain;
  uint16_t sifrDigitalGain;
  uint32_t sifrValue;  ///< Copied from the master's result.
  uint32_t sifrRDOffset;
  uint32_t sifrOn;
  uint8_t sifrSkip;
  uint64_t EIT;
};
static_assert(sizeof(SlaveUpdateParams) == 56 && offsetof(SlaveUpdateParams, EIT) == 48);

/// One entry of an exposure/gain table as the host sends and reads it.
struct sCAEExpGainEntry {
  uint64_t eitNs;
  uint32_t gain;  ///< 8.8: the analogue-gain limit up to that EIT.
  uint32_t reserved;
};
static_assert(sizeof(sCAEExpGainEntry) == 16);

/// The scene-dynamic metering parameters, then its results.
struct sCAESceneDynamicMeteringParams {
  uint32_t centreBaseWeight;    ///< 96.
  uint32_t brightWeightBase;    ///< 48.
  uint32_t normalWeight;        ///< 64; also the centre floor.
  uint32_t darkBase;            ///< 96.
  uint32_t darkCentreStep;      ///< 12: taken off the centre per dark region.
  uint32_t innerRingReduction;  ///< 8.
  uint32_t brightDivisor;       ///< 2.
  uint32_t darkDivisor;         ///< 2.
  uint32_t unused[2];
};
static_assert(sizeof(sCAESceneDynamicMeteringParams) == 40);

struct sCAESceneDynamicMeteringResults {
  uint32_t centreMean;
  uint32_t weightedRegionMean;
  uint32_t frameMean;
  uint32_t brightWeightBase;
  uint32_t brightRegionMask;
};
static_assert(sizeof(sCAESceneDynamicMeteringResults) == 20);

}  // namespace q6isp
