// How far the HDR exposure ratio (or, in its second mode, the HDR AE bias) should move, frame by
// frame. It measures how many pixels the current tone curve drives into and just below clipping,
// scores the two bands of the R, G and B histograms with a fixed linear model, smooths the score,
// counts the frames in a row above or below a threshold, and then steps the ratio by fixed factors
// or the bias along a fixed ladder. It lives in the tone-curve filter's task.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "vrn/core/CObject.h"

namespace q6isp {
struct sMetaData;
}

/// The result, the extra record of the tone-curve filter's output 1. 8.8 values are truncated.
struct sAEHDRExposureOutputMeta {
  uint8_t changed;
  uint8_t hold;
  uint8_t pad[2];
  uint32_t mode;  ///< 1 ratio, 0 bias.
  uint16_t value;
  uint16_t iir;
  uint16_t smoothedScore;
  uint16_t threshold;
};
static_assert(sizeof(sAEHDRExposureOutputMeta) == 16 &&
              offsetof(sAEHDRExposureOutputMeta, value) == 8 &&
              offsetof(sAEHDRExposureOutputMeta, threshold) == 14);

class CAEHdrExposureRatio : public CObject {
 public:
  enum Mode : uint32_t { kModeAEBias = 0, kModeExposureRatio = 1 };
  /// Properties; values marked 8.8 are divided by 256.
  enum Property : uint32_t {
    kPropHoldOn = 0xA01,
    kPropHoldOff = 0xA02,
    kPropForceUnity = 0xA03,
    kPropUpLimit = 0xA11,
    kPropDownLimit = 0xA12,
    kPropMinRatio = 0xA21,
    kPropMaxRatio = 0xA22,
    kPropIIR = 0xA41,
    kPropThreshold = 0xA42,
    kPropForceValue = 0xA51,
    kPropRatioRead = 0xA52,
    kPropMode = 0xA60,
  };
  static constexpr size_t kLadderSteps = 25;
  static constexpr size_t kFeatures = 6;

  CAEHdrExposureRatio(const char* name, CObject* parent);

  /// The next frame takes the requested value and restarts the score.
  void Initialize();
  void BuildEndHist(const sRGBHistStats* stats, const sToneCurveMetaData* curve);
  int Process(const q6isp::sMetaData* meta, sAEHDRExposureOutputMeta* out);
  void PropertyWrite(unsigned int id, unsigned int value);
  void PropertyRead(unsigned int id, unsigned int* value) const;

  uint32_t ModeGet() const { return mode; }
  float RatioGet() const { return exposureRatio; }
  float BiasGet() const { return aeBias; }
  int16_t LadderIndexGet() const { return ladderIndex; }

 private:
  struct Model {
    std::array<float, 7> c;
    float threshold;
    float iir;
    float up;
    float down;
    uint16_t clipLevel;
  };

  void LoadModel(const Model& model);
  void calcDirectionCounter(uint32_t sizeA, uint32_t sizeB);
  void searchOptExposureRatio(const q6isp::sMetaData& meta, sAEHDRExposureOutputMeta& out);
  void searchOptAEBais(const q6isp::sMetaData& meta, sAEHDRExposureOutputMeta& out);
  void AddBins(size_t first, size_t last, const sRGBHistStats& stats, bool clipped);
  /// F3: the largest ladder step at or below the bias.
  int16_t LadderIndexOf(float bias) const;

  std::array<float, kLadderSteps> ladder{};
  std::array<float, 7> c{};
  float threshold = 0.36f;
  std::array<float, kFeatures> features{};
  float score = 0;
  float smoothedScore = 0;
  float exposureRatio = 1.0f;
  float aeBias = 1.0f;
  float forcedValue = 1.0f;
  uint16_t lastOutput = 0;
  float upFactor = 1.1f;
  float downDivisor = 1.2f;
  float iirFactor = 0.5f;
  int16_t directionCounter = 0;
  int16_t upLimit = 1;
  int16_t downLimit = 1;
  float maxRatio = 8.0f;
  float minRatio = 1.0f;
  float maxBias = 4.0f;
  float minBias = 1.0f;
  uint16_t firstScore = 1;
  uint16_t newInput = 1;
  uint16_t forced = 0;
  int16_t ladderIndex = 0;
  uint16_t clipLevel = 254;
  uint8_t hold = 0;
  uint32_t mode = kModeExposureRatio;
};
