// The photometer's say in white balance. A module's ambient light sensor reports flicker and
// colour readings; the assist keeps the last eight in the engine's photometer record and turns
// them into how far the white point is pulled toward daylight (p), how strongly the chroma
// histogram is filtered over time (q), and how steady the light is (r).
#pragma once

#include <cstdint>

namespace q6isp {

inline constexpr uint32_t kPhotometerSamples = 8;

struct sPhotometerAWBMetadata {
  uint8_t newSample;
  uint8_t sampleIndex;  ///< The slot the next sample goes to.
  uint8_t sampleCount;
  uint16_t brightness[kPhotometerSamples];  ///< round(sqrt(brightness value + 1)).
  float A[kPhotometerSamples];              ///< min(first unsigned word, 65536).
  float B[kPhotometerSamples];              ///< Signed value / 65536.
  float C[kPhotometerSamples];              ///< Second unsigned word / 256.
  float D[kPhotometerSamples];              ///< Third unsigned word.
  float E[kPhotometerSamples];              ///< Status weight.
  uint8_t detectionValid;
  float p;  ///< Daylight strength.
  float q;  ///< Chroma-filter weight.
  float r;  ///< Steadiness.
  float estimateB, estimateA, estimateBrightness, estimateD;
  float meanB, meanA, meanBrightness, meanD;
  float sdB, sdA, sdBrightness, sdD;
};

/// A curve of 2 to 4 points, held at its ends.
struct sPhotometerTuningTable {
  uint32_t count;
  float x[4];
  float y[4];
};

struct sPhotometerTuningParams {
  uint8_t historyLength;
  float historyWeight[3];  ///< Newest first.
  float outputFloor[3];    ///< p, q, r.
  float brightnessFloor;
  float bFloor;
  float chromaFilterCap;
  sPhotometerTuningTable curve[11];
};

extern const sPhotometerTuningParams photometerTuningParamsDefault;
extern const sPhotometerTuningParams photometerTuningParamsBrastel;
extern const sPhotometerTuningParams photometerTuningParamsQuillonOrangeMask;
extern const sPhotometerTuningParams photometerTuningParamsQuillonY7x;
extern const sPhotometerTuningTable photometerChromaFilterTuning[4];

class CAWBAFEPhotometerAssist {
 public:
  /// Picks the board kind from the board identifier.
  explicit CAWBAFEPhotometerAssist(uint32_t boardId);
  virtual ~CAWBAFEPhotometerAssist() = default;

  static float calculateWeightFromTuningTable(const sPhotometerTuningTable& curve, float v);
  void updatePhotometerDetectionOutput(sPhotometerAWBMetadata& record) const;
  /// The temporal filter factor of the chroma histogram; leaves `factor` as it is when kind 0.
  void calcTemproalFilterForChromaHist(const sPhotometerAWBMetadata& record,
                                       const uint32_t* filtered, const uint32_t* fresh,
                                       const uint8_t* prior, uint32_t columns, uint32_t rows,
                                       float wpX, float wpY, float previousLux, float lux,
                                       float& factor) const;
  uint32_t BoardKind() const { return kind_; }

 private:
  uint32_t kind_;
  const sPhotometerTuningParams* tuning_;
  const sPhotometerTuningTable* chromaFilterTuning_;
};

}  // namespace q6isp
