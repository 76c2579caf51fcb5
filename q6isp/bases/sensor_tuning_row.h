// What a sensor chip's tuning class changes of the base tuning, as one constant row: its own
// tables, the sensor configurations and platforms for which a getter answers otherwise, and the
// rule of each computed getter. A field left empty keeps the base's answer. CSensorTuningParamChip
// answers every such getter from the row of the concrete class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "q6isp/bases/CSensorTuningParam.h"

namespace sensor_tuning {

/// Sensor configuration indices: 0-63 by bit, and every index from `from` on (none when
/// `from` is kNoneAbove).
struct ConfigSet {
  static constexpr uint32_t kNoneAbove = UINT32_MAX;
  uint64_t bits = 0;
  uint32_t from = kNoneAbove;

  constexpr bool Has(unsigned configuration) const {
    if (from != kNoneAbove && configuration >= from) return true;
    return configuration < 64 && (bits >> configuration & 1) != 0;
  }
};
constexpr ConfigSet Configs(std::initializer_list<unsigned> list,
                            uint32_t from = ConfigSet::kNoneAbove) {
  ConfigSet set{.bits = 0, .from = from};
  for (unsigned c : list) set.bits |= uint64_t{1} << c;
  return set;
}
constexpr ConfigSet ConfigRange(unsigned first, unsigned last) {
  ConfigSet set{};
  for (unsigned c = first; c <= last; ++c) set.bits |= uint64_t{1} << c;
  return set;
}
inline constexpr ConfigSet kEveryConfig{.bits = ~uint64_t{0}, .from = 0};
constexpr ConfigSet AllBut(std::initializer_list<unsigned> list) {
  ConfigSet set{.bits = ~uint64_t{0}, .from = 64};
  for (unsigned c : list) set.bits &= ~(uint64_t{1} << c);
  return set;
}

/// Platform identifiers (`CEnvironment::PlatformId`).
struct PlatformSet {
  uint16_t ids[8] = {};
  uint8_t count = 0;

  constexpr bool Has(uint32_t platform) const {
    for (uint8_t i = 0; i < count; ++i) {
      if (ids[i] == platform) return true;
    }
    return false;
  }
};
constexpr PlatformSet Platforms(std::initializer_list<uint16_t> list) {
  PlatformSet set{};
  for (uint16_t id : list) set.ids[set.count++] = id;
  return set;
}

/// A table with a second one for some platforms.
template <typename T>
struct ByPlatform {
  const T* table = nullptr;
  const T* special = nullptr;
  PlatformSet on{};
  constexpr const T* Pick(uint32_t platform) const {
    return special != nullptr && on.Has(platform) ? special : table;
  }
};

/// A value a configuration up to `count`, and one for every higher configuration.
struct ConfigValues {
  uint8_t values[24] = {};
  uint8_t count = 0;
  uint8_t above = 0;
  constexpr uint8_t At(unsigned configuration) const {
    return configuration < count ? values[configuration] : above;
  }
};
constexpr ConfigValues Values(std::initializer_list<uint8_t> list, uint8_t above) {
  ConfigValues values{.values = {}, .count = 0, .above = above};
  for (uint8_t v : list) values.values[values.count++] = v;
  return values;
}

/// CropOptionGet's six outputs, in argument order.
struct CropOption {
  bool first = false;
  bool second = false;
  uint16_t values[4] = {};
};
/// The configurations (on one platform, or any when 0) that give `option`; the first row that
/// matches holds.
struct CropRow {
  ConfigSet configs;
  uint32_t platform = 0;
  CropOption option;
};

enum class StatDecimation : uint8_t {
  kBase,
  kFlagAnd,    ///< 1 when the flag is set and the configuration is listed.
  kFlagOr,     ///< 1 when the flag is set or the configuration is listed.
  kFirstOnly,  ///< The first output 1 for the listed configurations; the flag is not used.
  kZero,
};
enum class CropLimit : uint8_t {
  kBase,
  kZoomBands,   ///< Band limits from 1.5x and from 2.0x, for the listed configurations.
  kHalfAbove2,  ///< Half the size above 2.0x, for the listed configurations.
};
enum class NrSharpening : uint8_t { kNone, kIMX343, kIMX354, kIMX514, kIMX372 };

/// Selects the IMX353 family's peak-tracking and focus-statistics set by platform.
uint32_t FamilySetOf(uint32_t platform);

struct SensorTuningRow {
  // Tables.
  const sLuxCalcParams* luxCalc = nullptr;
  const sLSCModulationTable* lscModulation = nullptr;
  const sLSCLuxModulationTable* lscLuxModulation = nullptr;
  const sToneCurveLuxAdaptationTable* toneCurveLux = nullptr;
  ByPlatform<sAWBParameters> awb{};
  const sSNFSettings* snf = nullptr;
  const sDPCQ3Settings* dpcQ3 = nullptr;
  const sDPCQ9Settings* dpcQ9 = nullptr;
  const sDemosaicParam* demosaic = nullptr;
  const sCNRParam* cnr = nullptr;
  const sLuxAdaptationTable* luxAdaptation[2] = {};  ///< Linear, then any other scale.
  const sTNRCoreParam* tnrCore[2] = {};              ///< The second when the flag is set.
  const sFSCLSetting* fscl = nullptr;
  ByPlatform<sHRDSetting> hrd[2]{};  ///< For true, then for false.
  const sRVFSetting* rvf = nullptr;
  ByPlatform<sBCFPurpleFringeCoeff> bcf{};
  /// One set, or four chosen by FamilySetOf.
  const sPeakTrackingSpeedTable* peakTracking[4] = {};
  sAfStatsConfig* afStats[4] = {};
  bool familySets = false;
  std::span<const sLSCPolynomialCoeff> lscPolynomials{};  ///< The last for any higher index.
  const sBLCOffsetCurve* blcCurve = nullptr;

  // Values. 0 or empty keeps the base's.
  ConfigSet maxGainHighConfigs{};
  uint32_t maxGainHigh = 0;
  uint32_t maxGainLow = 0;
  bool exposureLimit = false;
  uint16_t zeroBias = 0;
  uint32_t zeroBiasRange = 0;
  uint32_t evMinusTypes = 0;  ///< Bit n: type n gives 362.
  bool noiseModelUnity = false;
  ConfigSet sbs{};
  ConfigSet fhs{};
  bool dynamicBlcOwn = false;
  ConfigSet dynamicBlc{};
  ConfigSet dynamicBlcOn174{};
  StatDecimation statDecimation = StatDecimation::kBase;
  ConfigSet statDecimationConfigs{};
  ConfigSet afFrameSkipping{};
  ConfigSet algoCtrlDecimation{};
  PlatformSet staticClut{};
  bool cropUseCase = false;
  /// The focus estimator's defaults, with the narrow slave range and -4.8 on these platforms.
  bool msEstimator = false;
  PlatformSet msAlternate{};
  const ConfigValues* binningFlags = nullptr;
  const ConfigValues* binningModes = nullptr;
  std::span<const CropRow> cropRows{};
  const CropOption* cropOthers = nullptr;
  CropLimit cropLimit = CropLimit::kBase;
  ConfigSet cropLimitConfigs{};
  bool fusionPadding = false;  ///< Over cropLimitConfigs' zoom bands.
  bool fusionWidenOn162 = false;
  NrSharpening nrSharpening = NrSharpening::kNone;
  bool snfKnob = false;
};

}  // namespace sensor_tuning

/// The base of the chip classes: every getter that a chip may change, answered from its row.
class CSensorTuningParamChip : public CSensorTuningParam {
 public:
  using CSensorTuningParam::BLCOffsetAdjustmentGet;
  CSensorTuningParamChip(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParam(name, parent, chipId) {}

  int MaxGainCap(int configuration, unsigned int* gain) override;
  const sLuxCalcParams* LuxCalcParams() override;
  const sLSCModulationTable* LSCModulationTable() override;
  const sLSCLuxModulationTable* LSCLuxModulationTable() override;
  const sToneCurveLuxAdaptationTable* ToneCurveLuxAdapationTable() override;
  const sAWBParameters* AWBParameters() override;
  int ExposureLimit(int* minimum, int* maximum) override;
  const sSNFSettings* SNFSettings() override;
  int BLCOffsetAdjustmentGet(const q6isp::sMetaData* metadata) override;
  const sDPCQ3Settings* DPCQ3Settings() override;
  const sDPCQ9Settings* DPCQ9Settings() override;
  const sDemosaicParam* DemosaicParam() override;
  const sCNRParam* CNRParam() override;
  const sLuxAdaptationTable* LuxAdaptationTable(eLuxScale scale) override;
  void ZeroBiasGet(unsigned short* bias, unsigned int* range) override;
  const sTNRCoreParam* TNRCoreParam(unsigned int setting, bool second) override;
  const sHRDSetting* HRDSetting(bool first) override;
  const sRVFSetting* RVFSetting() override;
  const sFSCLSetting* FSCLSetting(unsigned int setting, unsigned short zoom) override;
  void SNFKnobAdjust(const q6isp::sMetaData* metadata, bool flag, unsigned char& knob) override;
  unsigned int NoiseModelScaleFactorGet(bool reduced, bool b, unsigned short c) override;
  void DynamicBLCSettingGet(unsigned short configuration, bool* dynamic) override;
  void StatDecimationGet(unsigned short configuration, unsigned short mode,
                         unsigned char* horizontal, unsigned char* vertical, bool flag) override;
  int EnableSBS(unsigned short configuration) override;
  int EnableFHS(unsigned short configuration) override;
  unsigned int EVMinusGet(eImageFlowConnectionType type) override;
  void CropOptionGet(unsigned short configuration, bool* first, bool* second, unsigned short* a,
                     unsigned short* b, unsigned short* c, unsigned short* d) override;
  const sSIFBinningConfig* IspConfigurationParamGet(unsigned short configuration) override;
  const sLSCPolynomialCoeff* LSCPolynomialCoeffGet(unsigned short configuration) override;
  void SensorCropLimitGet(unsigned short configuration, unsigned short width, unsigned short height,
                          unsigned short zoom, unsigned short* x, unsigned short* y) override;
  void FusionPaddingRequirementGet(unsigned short configuration, unsigned short width,
                                   unsigned short height, unsigned short zoom, unsigned short* x,
                                   unsigned short* y) override;
  void SensorCropUseCaseGet(bool* used) override;
  int AFFrameSkippingOverrideSupported(unsigned short configuration) override;
  int UseAlgoCtrlDecimation(unsigned short configuration) override;
  int EnableStaticCLUT() override;
  const sBCFPurpleFringeCoeff* BCFPurpleFringeCoeffGet() override;
  const sPeakTrackingSpeedTable* PeakTrackingSpeedTable() override;
  sAfStatsConfig* GetAfStatsConfig() override;
  int MSEstimatorDefaultSlopeGet(float* slope) override;
  int MSEstimatorDefaultOffsetGet(float* offset) override;
  int MSEstimatorConfigGet(MasterSlaveAFEstimatorConfigParams* config) override;
  void IspNrSharpeningGet(sIspNrSharpeningTuning* record, bool flag1, bool flag2,
                          unsigned int value1, unsigned int value2, float f) override;

 protected:
  /// The concrete class's row.
  virtual const sensor_tuning::SensorTuningRow& Row() const = 0;  // 72
};
