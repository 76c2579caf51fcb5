// The Q8 white-balance engine: the base's per-frame procedure. Each frame it builds and filters
// the 32 × 32 chroma histogram, estimates the white point against a lux-dependent prior map and
// plausibility polygon, limits how fast the applied white point moves, and derives gains, colour
// temperature and colour matrix. It also matches the other cameras of a session to this one,
// projects the flash LEDs' white point and takes the photometer's readings.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEPhotometerAssist.h"

namespace q6isp {

/// How the gains of this camera map onto another module's (R and B from R and B, 16.16 scales).
struct sAWBColorMatchingModel {
  struct Entry {
    int32_t moduleId;  ///< 20 bits used.
    int32_t rScale;
    int32_t bScale;
  };
  int32_t a[3];
  int32_t b[3];
  int32_t count;  ///< At most 4.
  Entry entry[4];
};
static_assert(sizeof(sAWBColorMatchingModel) == 76);

/// One module of the list form of the matching model.
struct sAWBListColorMatchingEntry {
  int32_t moduleId;
  int32_t c[3];
  int32_t d[3];
};
static_assert(sizeof(sAWBListColorMatchingEntry) == 28);

class CAWBAFEQ8 : public CAWBAFE {
 public:
  static constexpr uint32_t kModelEntries = 4;

  CAWBAFEQ8(const char* name, CObject* parent);
  ~CAWBAFEQ8() override;

  void ComputeChromaHistfromTile() override;
  void InitialReset(bool flag) override;
  void MinimalReset() override;
  void Process(const sMetaData* metadata) override;
  void ProcessMatchSlaveAWB(uint32_t camera, SensorConfigAWBParams& params,
                            sSlaveCameraAWBParam& block,
                            wire::sCIspMetaDataSharedAWB* host) override;
  void SetAWBRunFlag(uint8_t flag) override { runFlag = flag; }
  void GetMetaData(sAWBMetaData* record, wire::sCIspMetaDataSharedAWB* host) override;
  void ProjectFlashWP(float f1, float f2, eFlashLEDType type,
                      const sPerModuleLEDCalibData& cal) override;
  /// `model` is an sAWBColorMatchingModel; an entry count outside 0 to 4 changes nothing.
  void SetSlaveCameraColorMatchingModel(const void* model) override;
  /// `entries` are `count` sAWBListColorMatchingEntry; a count above 4 changes nothing.
  void SetSlaveCameraListColorMatchingModel(uint32_t count, const void* entries) override;
  void SetFlickerDetectionResult(eAWBFlickerDetectionStatus status, const int32_t pair[2],
                                 int32_t value, uint32_t u1, uint32_t u2, uint32_t u3) override;

  int ComputeAWBGains(uint16_t lux, uint32_t exposureWord);
  void ComputeAWBGainsCore(uint32_t* histogram, const sAWBProjectionPoint* points,
                           sAWBInternalParams& params);
  void ComputeAWBChromaHistogram(uint16_t lux, uint32_t exposureWord);
  void ComputeDigitalFlashAWB(const uint32_t* histogram, sAWBInternalParams& params);
  float calculateCCMDesatFactorForSkin(float strength, float lux,
                                       const sAWBProjectionPoint* points);
  void GetOneFrameAWBMetaData(sAWBMetaData* record, wire::sCIspMetaDataSharedAWB* host);
  void GetBinIndicesWithConfig(float* x, float* y, const float triple[3], eAWBStatState state,
                               const sSlaveCameraColorConfig& config) const;
  void calculateSlaveCameraWBGain(const uint32_t master[3], float out[3], uint32_t moduleId) const;
  void calculateSlaveCameraWBGainNew(const uint32_t master[3], float out[3],
                                     uint32_t moduleId) const;
  void calculateSTRBkeyFromWideCamera(sPerModuleLEDCalibData& cal) const;
  void calculateSTRBkeyFromWideCameraNew(sPerModuleLEDCalibData& cal) const;

  const sAWBInternalParams& InternalParams() const { return params_; }
  const sPhotometerAWBMetadata& PhotometerRecord() const { return *photometer_; }
  float AmbientLux() const { return ambientLux_; }

 private:
  void TakeLuxInputs(const sMetaData& meta);
  void AdoptMasterWhitePoint(const sMetaData& meta);
  void BuildProjectionPoints(float lux, sAWBProjectionPoint* points);
  void RunDigitalFlash(float lux, const sAWBProjectionPoint* points);
  float MinimumWeight() const;
  bool LimitWhitePointStep(float speed);
  sAWBPoint LowStatisticsTarget(const uint32_t* histogram, float totalWeight, float minimum,
                                sAWBInternalParams& params);
  bool SkipsLowStatisticsRules(const sAWBInternalParams& params) const;
  void FinishEstimate(sAWBInternalParams& params);
  void PullTowardFace(float lux, float* x, float* y);
  const sAWBColorMatchingModel::Entry& ModelEntry(uint32_t moduleId) const;
  const sAWBListColorMatchingEntry& ListEntry(uint32_t moduleId) const;

  sAWBColorMatchingModel model_;
  uint32_t listFlag_ = 0;
  uint32_t listCount_ = 0;
  sAWBListColorMatchingEntry list_[kModelEntries];
  CAWBAFEPhotometerAssist* photometerAssist_;
  sPhotometerAWBMetadata* photometer_;
  float binCentre_[kBins];
  sAWBPoint digitalFlashWP_{};
  sAWBPoint digitalFlashTarget_{};

  sAWBInternalParams params_{};
  uint32_t filteredHist_[kHistBins] = {};
  uint32_t freshHist_[kHistBins] = {};
  float ambientLux_ = 0;
  float previousLux_ = 0;
  float previousMixScore_ = 0;
  float previousTint_ = 0;
  uint32_t lowStatsCount_ = 0;  ///< Frames since the statistics last sufficed.
  uint8_t digitalFlash_ = 0;
  uint8_t fastStart_[2] = {};
  uint64_t startExposure_ = 0;
  uint8_t oneFrameValid_ = 0;
  uint8_t flashLockRequest_ = 0;
  float faceWhiteX_ = 0;
};

}  // namespace q6isp
