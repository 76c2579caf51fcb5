// The degraded stabilisation mode: the correction that the lens-control driver adds to the two
// stabiliser targets while the stabiliser works in a degraded way. Per sample it takes one input
// per axis (a rate, or a position it differentiates), keeps the mean and variance of a lagged
// window and the spread of recent decimated means to judge whether a bias estimate can be trusted,
// and during a degraded episode integrates or differences the inputs against that bias.
//
// A plain computation object: the driver calls `update` once a motion sample on its own task.
// Errors are flags, never logs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"

struct DegradedOISModeIIRFilterConfigParams {
  uint32_t order;  ///< 1 or 2.
  float b0, b1, b2;
  float a0, a1, a2;
};
static_assert(sizeof(DegradedOISModeIIRFilterConfigParams) == 28);

struct DegradedOISModeConfigParams {
  uint8_t inputsAreRates;
  uint32_t windowLength;  ///< N.
  uint32_t lag;           ///< L.
  uint32_t spreadLength;  ///< M, at most 15.
  DegradedOISModeIIRFilterConfigParams correctionFilter;
  float sampleRate;
  float varianceLimit;
  float spreadLimit;
  uint32_t decimation;
  uint32_t mode;  ///< 0-3.
  uint8_t subtractBias;
  uint8_t allowFallback;
  uint8_t filterCorrections;
  uint8_t keepBestWindow;
  float fallbackVarianceLimit;
  float driftRateX, driftRateY;
  uint8_t prefilterInputs;
  DegradedOISModeIIRFilterConfigParams prefilter;
};
static_assert(sizeof(DegradedOISModeConfigParams) == 112 &&
              offsetof(DegradedOISModeConfigParams, correctionFilter) == 16 &&
              offsetof(DegradedOISModeConfigParams, sampleRate) == 44 &&
              offsetof(DegradedOISModeConfigParams, subtractBias) == 64 &&
              offsetof(DegradedOISModeConfigParams, fallbackVarianceLimit) == 68 &&
              offsetof(DegradedOISModeConfigParams, prefilterInputs) == 80 &&
              offsetof(DegradedOISModeConfigParams, prefilter) == 84);

struct DegradedOISModeInputs {
  uint32_t phase;  ///< The stabiliser mode: 1, 7 and 8 are active.
  float inputX, inputY;
  float baseX, baseY;
};
static_assert(sizeof(DegradedOISModeInputs) == 20);

/// A first- or second-order IIR filter.
class DegradedOISModeIIRFilter {
 public:
  enum : uint32_t { kErrorConfig = 4, kErrorNotReady = 0x40 };

  /// 0 when accepted, else the error flag it set.
  uint32_t setParams(const DegradedOISModeIIRFilterConfigParams* config);
  float update(float sample);
  /// Only the input history, as when a filter is primed.
  void push(float sample);
  void clear();
  uint8_t isReady() const { return ready; }
  uint32_t errors() const { return errorFlags; }

 private:
  DegradedOISModeIIRFilterConfigParams config{};
  float b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
  float x[3] = {};
  float y[3] = {};
  uint8_t ready = 0;
  float output = 0;
  uint32_t errorFlags = 0;
};

/// A delayed moving sum: once full, the sum of the N samples ending L samples ago.
class DegradedOISModeBuffer {
 public:
  static constexpr uint32_t kSlots = 300;
  enum : uint32_t { kErrorLength = 1, kErrorNotReady = 16 };

  /// 0 when accepted, else the error flag it set.
  uint32_t setParams(uint32_t windowLength, uint32_t lag);
  void exchange(float sample);
  void clear();
  float sum() const { return total; }
  uint32_t held() const { return count; }
  uint8_t isFull() const { return full; }
  uint32_t errors() const { return errorFlags; }

 private:
  uint32_t windowLength = 0;
  uint32_t lag = 0;
  uint32_t capacity = 0;
  float samples[kSlots] = {};
  uint8_t ready = 0;
  uint32_t writeIndex = 0;
  uint32_t readIndex = 0;
  uint32_t exchanges = 0;
  float total = 0;
  uint32_t count = 0;
  uint8_t full = 0;
  uint32_t errorFlags = 0;
};

/// The last M decimated means of one axis and their spread.
class DegradedOISModeSpread {
 public:
  static constexpr uint32_t kSlots = 15;
  enum : uint32_t { kErrorLength = 2, kErrorNotReady = 32 };

  uint32_t setParams(uint32_t length);
  /// 0, or kErrorNotReady.
  uint32_t push(float mean);
  void clear();
  /// Largest minus smallest mean held.
  float spread() const;
  uint8_t isReady() const { return ready; }
  uint8_t isFull() const { return full; }
  uint32_t errors() const { return errorFlags; }

 private:
  uint32_t length = 0;
  float means[kSlots] = {};
  uint8_t ready = 0;
  uint32_t writeIndex = 0;
  uint32_t pushes = 0;
  uint32_t held = 0;
  uint8_t full = 0;
  uint32_t errorFlags = 0;
};

class DegradedOISMode : public CObject {
 public:
  enum Result : uint32_t {
    kInactive = 0,
    kPassThrough = 1,
    kEpisodeStart = 2,
    kNoBias = 3,
    kPlainIntegral = 4,
    kWithBias = 5,
    kFilteredWithBias = 6,
    kFilteredNoBias = 7,
    kInvalidConfiguration = 8,
  };
  enum : uint32_t { kErrorLimits = 8, kErrorInvalid = 0x80 };

  DegradedOISMode(const char* name, CObject* parent);

  void setParams(const DegradedOISModeConfigParams* config);
  void reset();
  void update(const DegradedOISModeInputs* inputs, float* outputX, float* outputY);

  uint32_t resultCode() const { return result; }
  uint32_t errors() const { return errorFlags; }
  uint8_t isValid() const { return valid; }
  uint8_t biasIsValid() const { return biasValid; }
  const DegradedOISModeConfigParams& params() const { return config; }

  static DegradedOISModeConfigParams Defaults();

 private:
  void OffsetInputs(float& x, float& y);
  void Sample(float x, float y, const DegradedOISModeInputs& in);
  bool UpdateStatistics();
  void UpdateSpreads();
  void StartEpisode(float x, float y);
  void ChooseBias();
  void Correct(float x, float y, float rateX, float rateY);

  DegradedOISModeConfigParams config{};
  float samplePeriod = 0, inverseN = 0, inverseNMinus1 = 0;
  DegradedOISModeBuffer bufferX, bufferY, bufferXX, bufferYY;
  DegradedOISModeSpread spreadX, spreadY;
  DegradedOISModeIIRFilter correctionX, correctionY;
  uint8_t valid = 0;
  uint8_t resetDone = 0;
  uint8_t fallback = 0;
  float elapsed = 0;
  float startX = 0, startY = 0;
  float previousX = 0, previousY = 0;
  uint32_t previousPhase = 0;
  uint32_t decimationCounter = 0;
  uint32_t sampleCount = 0;
  float testOffsetX = 0, testOffsetY = 0;
  DegradedOISModeIIRFilter prefilterX, prefilterY;
  float meanX = 0, meanY = 0;
  float varianceX = 0, varianceY = 0;
  float bestScoreX = 0, bestScoreY = 0;
  float bestSpreadX = 0, bestSpreadY = 0;
  float bestVarianceX = 0, bestVarianceY = 0;
  float bestMeanX = 0, bestMeanY = 0;
  float currentSpreadX = 0, currentSpreadY = 0;
  float biasX = 0, biasY = 0;
  uint8_t biasValid = 0;
  float plainIntegralX = 0, plainIntegralY = 0;
  float biasIntegralX = 0, biasIntegralY = 0;
  float correctionValueX = 0, correctionValueY = 0;
  float outputValueX = 0, outputValueY = 0;
  uint32_t result = kInactive;
  float offsetInputX = 0, offsetInputY = 0;
  uint32_t errorFlags = 0;
};
