// The chip classes' getters, answered from the concrete class's row; what a row leaves empty
// gets the base's answer.
#include <algorithm>
#include <cstdint>

#include "q6isp/bases/sensor_tuning_row.h"
#include "vrn/os/environment.h"

namespace {

using sensor_tuning::ConfigSet;
using sensor_tuning::SensorTuningRow;

uint32_t Platform() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

template <typename T, typename Fallback>
const T* Own(const T* table, Fallback fallback) {
  return table != nullptr ? table : fallback();
}

int Listed(const ConfigSet& set, unsigned configuration) { return set.Has(configuration) ? 1 : 0; }

}  // namespace

uint32_t sensor_tuning::FamilySetOf(uint32_t platform) {
  switch (platform) {
    case 162:
    case 164:
      return 1;
    case 172:
    case 173:
      return 2;
    case 194:
    case 195:
      return 3;
    default:
      return 0;
  }
}

int CSensorTuningParamChip::MaxGainCap(int configuration, unsigned int* gain) {
  const SensorTuningRow& row = Row();
  if (row.maxGainHigh == 0) return CSensorTuningParam::MaxGainCap(configuration, gain);
  *gain = row.maxGainHighConfigs.Has(static_cast<unsigned>(configuration)) ? row.maxGainHigh
                                                                           : row.maxGainLow;
  return 0;
}

const sLuxCalcParams* CSensorTuningParamChip::LuxCalcParams() {
  return Own(Row().luxCalc, [this] { return CSensorTuningParam::LuxCalcParams(); });
}
const sLSCModulationTable* CSensorTuningParamChip::LSCModulationTable() {
  return Own(Row().lscModulation, [this] { return CSensorTuningParam::LSCModulationTable(); });
}
const sLSCLuxModulationTable* CSensorTuningParamChip::LSCLuxModulationTable() {
  return Own(Row().lscLuxModulation,
             [this] { return CSensorTuningParam::LSCLuxModulationTable(); });
}
const sToneCurveLuxAdaptationTable* CSensorTuningParamChip::ToneCurveLuxAdapationTable() {
  return Own(Row().toneCurveLux,
             [this] { return CSensorTuningParam::ToneCurveLuxAdapationTable(); });
}
const sAWBParameters* CSensorTuningParamChip::AWBParameters() {
  return Own(Row().awb.Pick(Platform()), [this] { return CSensorTuningParam::AWBParameters(); });
}

int CSensorTuningParamChip::ExposureLimit(int* minimum, int* maximum) {
  if (!Row().exposureLimit) return CSensorTuningParam::ExposureLimit(minimum, maximum);
  *minimum = 256;
  *maximum = 1024;
  return 0;
}

const sSNFSettings* CSensorTuningParamChip::SNFSettings() {
  return Own(Row().snf, [this] { return CSensorTuningParam::SNFSettings(); });
}

int CSensorTuningParamChip::BLCOffsetAdjustmentGet(const q6isp::sMetaData* metadata) {
  const sBLCOffsetCurve* curve = Row().blcCurve;
  if (curve == nullptr) return CSensorTuningParam::BLCOffsetAdjustmentGet(metadata);
  return BLCOffsetAdjustmentGet(metadata, *curve);
}

const sDPCQ3Settings* CSensorTuningParamChip::DPCQ3Settings() {
  return Own(Row().dpcQ3, [this] { return CSensorTuningParam::DPCQ3Settings(); });
}
const sDPCQ9Settings* CSensorTuningParamChip::DPCQ9Settings() {
  return Own(Row().dpcQ9, [this] { return CSensorTuningParam::DPCQ9Settings(); });
}
const sDemosaicParam* CSensorTuningParamChip::DemosaicParam() {
  return Own(Row().demosaic, [this] { return CSensorTuningParam::DemosaicParam(); });
}
const sCNRParam* CSensorTuningParamChip::CNRParam() {
  return Own(Row().cnr, [this] { return CSensorTuningParam::CNRParam(); });
}
const sLuxAdaptationTable* CSensorTuningParamChip::LuxAdaptationTable(eLuxScale scale) {
  return Own(Row().luxAdaptation[scale != kLuxScaleLinear ? 1 : 0],
             [&] { return CSensorTuningParam::LuxAdaptationTable(scale); });
}

void CSensorTuningParamChip::ZeroBiasGet(unsigned short* bias, unsigned int* range) {
  const SensorTuningRow& row = Row();
  if (row.zeroBias == 0) return CSensorTuningParam::ZeroBiasGet(bias, range);
  *bias = row.zeroBias;
  *range = row.zeroBiasRange;
}

const sTNRCoreParam* CSensorTuningParamChip::TNRCoreParam(unsigned int setting, bool second) {
  return Own(Row().tnrCore[second ? 1 : 0],
             [&] { return CSensorTuningParam::TNRCoreParam(setting, second); });
}
const sHRDSetting* CSensorTuningParamChip::HRDSetting(bool first) {
  return Own(Row().hrd[first ? 0 : 1].Pick(Platform()),
             [&] { return CSensorTuningParam::HRDSetting(first); });
}
const sRVFSetting* CSensorTuningParamChip::RVFSetting() {
  return Own(Row().rvf, [this] { return CSensorTuningParam::RVFSetting(); });
}
const sFSCLSetting* CSensorTuningParamChip::FSCLSetting(unsigned int setting, unsigned short zoom) {
  return Own(Row().fscl, [&] { return CSensorTuningParam::FSCLSetting(setting, zoom); });
}

unsigned int CSensorTuningParamChip::NoiseModelScaleFactorGet(bool reduced, bool b,
                                                              unsigned short c) {
  if (Row().noiseModelUnity) return 256;
  return CSensorTuningParam::NoiseModelScaleFactorGet(reduced, b, c);
}

void CSensorTuningParamChip::DynamicBLCSettingGet(unsigned short configuration, bool* dynamic) {
  const SensorTuningRow& row = Row();
  if (!row.dynamicBlcOwn) return CSensorTuningParam::DynamicBLCSettingGet(configuration, dynamic);
  *dynamic = row.dynamicBlc.Has(configuration) ||
             (Platform() == 174 && row.dynamicBlcOn174.Has(configuration));
}

void CSensorTuningParamChip::StatDecimationGet(unsigned short configuration, unsigned short mode,
                                               unsigned char* horizontal, unsigned char* vertical,
                                               bool flag) {
  using sensor_tuning::StatDecimation;
  const SensorTuningRow& row = Row();
  const bool listed = row.statDecimationConfigs.Has(configuration);
  switch (row.statDecimation) {
    case StatDecimation::kBase:
      return CSensorTuningParam::StatDecimationGet(configuration, mode, horizontal, vertical, flag);
    case StatDecimation::kFlagAnd:
      *horizontal = *vertical = flag && listed ? 1 : 0;
      return;
    case StatDecimation::kFlagOr:
      *horizontal = *vertical = flag || listed ? 1 : 0;
      return;
    case StatDecimation::kFirstOnly:
      *horizontal = listed ? 1 : 0;
      *vertical = 0;
      return;
    case StatDecimation::kZero:
      *horizontal = *vertical = 0;
      return;
  }
}

int CSensorTuningParamChip::EnableSBS(unsigned short configuration) {
  return Listed(Row().sbs, configuration);
}
int CSensorTuningParamChip::EnableFHS(unsigned short configuration) {
  return Listed(Row().fhs, configuration);
}

unsigned int CSensorTuningParamChip::EVMinusGet(eImageFlowConnectionType type) {
  const uint32_t types = Row().evMinusTypes;
  if (type < 32 && (types >> type & 1) != 0) return 362;
  return CSensorTuningParam::EVMinusGet(type);
}

void CSensorTuningParamChip::CropOptionGet(unsigned short configuration, bool* first, bool* second,
                                           unsigned short* a, unsigned short* b, unsigned short* c,
                                           unsigned short* d) {
  const SensorTuningRow& row = Row();
  if (row.cropOthers == nullptr) {
    return CSensorTuningParam::CropOptionGet(configuration, first, second, a, b, c, d);
  }
  const uint32_t platform = Platform();
  const sensor_tuning::CropOption* option = row.cropOthers;
  for (const sensor_tuning::CropRow& crop : row.cropRows) {
    if ((crop.platform == 0 || crop.platform == platform) && crop.configs.Has(configuration)) {
      option = &crop.option;
      break;
    }
  }
  *first = option->first;
  *second = option->second;
  *a = option->values[0];
  *b = option->values[1];
  *c = option->values[2];
  *d = option->values[3];
}

const sSIFBinningConfig* CSensorTuningParamChip::IspConfigurationParamGet(
    unsigned short configuration) {
  const SensorTuningRow& row = Row();
  if (row.binningFlags == nullptr) {
    return CSensorTuningParam::IspConfigurationParamGet(configuration);
  }
  sifBinning.horizontalBinning = sifBinning.verticalBinning = row.binningFlags->At(configuration);
  sifBinning.binningMode = row.binningModes->At(configuration);
  return &sifBinning;
}

const sLSCPolynomialCoeff* CSensorTuningParamChip::LSCPolynomialCoeffGet(
    unsigned short configuration) {
  const std::span<const sLSCPolynomialCoeff> tables = Row().lscPolynomials;
  if (tables.empty()) return CSensorTuningParam::LSCPolynomialCoeffGet(configuration);
  return &tables[std::min<size_t>(configuration, tables.size() - 1)];
}

void CSensorTuningParamChip::SensorCropUseCaseGet(bool* used) {
  if (!Row().cropUseCase) return CSensorTuningParam::SensorCropUseCaseGet(used);
  *used = true;
}

int CSensorTuningParamChip::AFFrameSkippingOverrideSupported(unsigned short configuration) {
  return Listed(Row().afFrameSkipping, configuration);
}
int CSensorTuningParamChip::UseAlgoCtrlDecimation(unsigned short configuration) {
  return Listed(Row().algoCtrlDecimation, configuration);
}
int CSensorTuningParamChip::EnableStaticCLUT() { return Row().staticClut.Has(Platform()) ? 1 : 0; }

const sBCFPurpleFringeCoeff* CSensorTuningParamChip::BCFPurpleFringeCoeffGet() {
  return Own(Row().bcf.Pick(Platform()),
             [this] { return CSensorTuningParam::BCFPurpleFringeCoeffGet(); });
}

const sPeakTrackingSpeedTable* CSensorTuningParamChip::PeakTrackingSpeedTable() {
  const SensorTuningRow& row = Row();
  const uint32_t set = row.familySets ? sensor_tuning::FamilySetOf(Platform()) : 0;
  return Own(row.peakTracking[set],
             [this] { return CSensorTuningParam::PeakTrackingSpeedTable(); });
}

sAfStatsConfig* CSensorTuningParamChip::GetAfStatsConfig() {
  const SensorTuningRow& row = Row();
  const uint32_t set = row.familySets ? sensor_tuning::FamilySetOf(Platform()) : 0;
  sAfStatsConfig* record = row.afStats[set];
  return record != nullptr ? record : CSensorTuningParam::GetAfStatsConfig();
}
