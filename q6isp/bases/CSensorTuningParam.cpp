// The base tuning: defaults for a sensor without a tuning class, and the black-level curve that
// the host writes through the properties.
#include "q6isp/bases/CSensorTuningParam.h"

#include "q6isp/bases/synthetic_tuning.h"

namespace {

using tuning_data::kTable;

/// Unity in 8.8.
constexpr unsigned kUnity = 256;

}  // namespace

CSensorTuningParam* CSensorTuningParam::Create(const char* name, CObject* parent) {
  return new CSensorTuningParam(name, parent);
}

CSensorTuningParam::CSensorTuningParam(const char* name, CObject* parent, uint32_t chipId)
    : CObject(name, parent), chipId(chipId) {}

CSensorTuningParam::~CSensorTuningParam() = default;

int CSensorTuningParam::MaxDG(int, unsigned int* gain) {
  *gain = kUnity;
  return 0;
}

int CSensorTuningParam::MaxGainCap(int, unsigned int* gain) {
  *gain = 16 * kUnity;
  return 0;
}

const sLuxCalcParams* CSensorTuningParam::LuxCalcParams() { return &kTable<sLuxCalcParams, 0, 8>; }
const sFlickerParameters* CSensorTuningParam::FlickerParameters() { return nullptr; }
const sLSCModulationTable* CSensorTuningParam::LSCModulationTable() {
  return &kTable<sLSCModulationTable, 0, 10>;
}
const sLSCLuxModulationTable* CSensorTuningParam::LSCLuxModulationTable() {
  return &kTable<sLSCLuxModulationTable, 0, 11>;
}
const sToneCurveLuxAdaptationTable* CSensorTuningParam::ToneCurveLuxAdapationTable() {
  return &kTable<sToneCurveLuxAdaptationTable, 0, 12>;
}
const sToneCurveLuxAdaptationBias* CSensorTuningParam::ToneCurveLuxAdaptationTableBias() {
  return &kTable<sToneCurveLuxAdaptationBias, 0, 13>;
}
const sAWBParameters* CSensorTuningParam::AWBParameters() { return &kTable<sAWBParameters, 0, 14>; }
int CSensorTuningParam::ExposureLimit(int*, int*) { return -1; }
const sSNFSettings* CSensorTuningParam::SNFSettings() { return &kTable<sSNFSettings, 0, 16>; }
const sRNFSettings* CSensorTuningParam::RNFSettings() { return &kTable<sRNFSettings, 0, 17>; }
const sSNFRadialGains* CSensorTuningParam::SNFRadialGains() {
  return &kTable<sSNFRadialGains, 0, 18>;
}
int CSensorTuningParam::BLCOffsetAdjustmentGet(const q6isp::sMetaData*) { return 0; }
const sDPCQ3Settings* CSensorTuningParam::DPCQ3Settings() { return &kTable<sDPCQ3Settings, 0, 20>; }
const sDPCQ9Settings* CSensorTuningParam::DPCQ9Settings() { return &kTable<sDPCQ9Settings, 0, 21>; }
const sDPCKnobTable* CSensorTuningParam::DPCLux2KnobTable(bool second) {
  return second ? &kTable<sDPCKnobTable, 0, 23, 1> : &kTable<sDPCKnobTable, 0, 23, 0>;
}
const sDPCKnobTable* CSensorTuningParam::DPCKnob2SettingsTable(bool second) {
  return second ? &kTable<sDPCKnobTable, 0, 24, 1> : &kTable<sDPCKnobTable, 0, 24, 0>;
}
const sDemosaicParam* CSensorTuningParam::DemosaicParam() { return &kTable<sDemosaicParam, 0, 25>; }
const sYSharpeningParam* CSensorTuningParam::YSharpeningParam() {
  return &kTable<sYSharpeningParam, 0, 26>;
}
const sCSParam* CSensorTuningParam::CSParam() { return &kTable<sCSParam, 0, 27>; }
const sCNRParam* CSensorTuningParam::CNRParam() { return &kTable<sCNRParam, 0, 28>; }
const sLuxAdaptationTable* CSensorTuningParam::LuxAdaptationTable(eLuxScale scale) {
  return scale != kLuxScaleLinear ? &kTable<sLuxAdaptationTable, 0, 29, 1>
                                  : &kTable<sLuxAdaptationTable, 0, 29, 0>;
}
void CSensorTuningParam::ZeroBiasGet(unsigned short* bias, unsigned int* range) {
  *bias = 512;
  *range = 0x1FE00;
}
const sTNRCoreParam* CSensorTuningParam::TNRCoreParam(unsigned int, bool) {
  return &kTable<sTNRCoreParam, 0, 31>;
}
const sHRDSetting* CSensorTuningParam::HRDSetting(bool first) {
  return first ? &kTable<sHRDSetting, 0, 32, 0> : &kTable<sHRDSetting, 0, 32, 1>;
}
const sRVFSetting* CSensorTuningParam::RVFSetting() { return &kTable<sRVFSetting, 0, 33>; }
const sFSCLSetting* CSensorTuningParam::FSCLSetting(unsigned int, unsigned short) {
  return &kTable<sFSCLSetting, 0, 36>;
}
uint32_t CSensorTuningParam::IDGet() { return chipId; }
unsigned int CSensorTuningParam::SNFDefaultKnobGet() { return 128; }
void CSensorTuningParam::SNFKnobAdjust(const q6isp::sMetaData*, bool, unsigned char&) {}
unsigned int CSensorTuningParam::NoiseModelScaleFactorGet(bool reduced, bool, unsigned short) {
  return reduced ? 64 : kUnity;
}
void CSensorTuningParam::DynamicBLCSettingGet(unsigned short, bool* dynamic) { *dynamic = false; }
int CSensorTuningParam::IsStaticDPCRequireForGeneralProcessing(unsigned short) { return 0; }
int CSensorTuningParam::NoiseModelNonMonotonicGet() { return 0; }
void CSensorTuningParam::CCMLuxClipAdjust(unsigned short*) {}
int CSensorTuningParam::UseSecondaryStatAF(unsigned short) { return 0; }
void CSensorTuningParam::StatDecimationGet(unsigned short, unsigned short,
                                           unsigned char* horizontal, unsigned char* vertical,
                                           bool) {
  *horizontal = 0;
  *vertical = 0;
}
int CSensorTuningParam::EnableSBS(unsigned short) { return 0; }
int CSensorTuningParam::EnableFHS(unsigned short) { return 0; }
const sCTFTuningParam* CSensorTuningParam::CTFTuningParamGet() {
  return &kTable<sCTFTuningParam, 0, 52>;
}
unsigned int CSensorTuningParam::EVMinusGet(eImageFlowConnectionType) { return kUnity; }

const sSensorConfigRecord* CSensorTuningParam::ConfigRecordGet(unsigned short) {
  static constexpr sSensorConfigRecord kRecord{.leading = {0, 0}, .flowType = 0};
  return &kRecord;
}
void CSensorTuningParam::CropOptionGet(unsigned short, bool* first, bool* second, unsigned short* a,
                                       unsigned short* b, unsigned short* c, unsigned short* d) {
  *first = false;
  *second = false;
  *a = 0;
  *b = 0;
  *c = 0;
  *d = 0;
}
const sSIFBinningConfig* CSensorTuningParam::IspConfigurationParamGet(unsigned short) {
  return &sifBinning;
}
const sLSCPolynomialCoeff* CSensorTuningParam::LSCPolynomialCoeffGet(unsigned short) {
  return &kTable<sLSCPolynomialCoeff, 0, 56>;
}
void CSensorTuningParam::SensorCropLimitGet(unsigned short, unsigned short, unsigned short,
                                            unsigned short, unsigned short* x, unsigned short* y) {
  *x = 0xFFFF;
  *y = 0xFFFF;
}
void CSensorTuningParam::FusionPaddingRequirementGet(unsigned short, unsigned short, unsigned short,
                                                     unsigned short, unsigned short* x,
                                                     unsigned short* y) {
  *x = 0;
  *y = 0;
}
void CSensorTuningParam::SensorCropUseCaseGet(bool* used) { *used = false; }
int CSensorTuningParam::AFFrameSkippingOverrideSupported(unsigned short) { return 0; }
int CSensorTuningParam::UseAlgoCtrlDecimation(unsigned short) { return 0; }
int CSensorTuningParam::EnableStaticCLUT() { return 0; }
const sBCFPurpleFringeCoeff* CSensorTuningParam::BCFPurpleFringeCoeffGet() {
  return &kTable<sBCFPurpleFringeCoeff, 0, 63>;
}
const sPeakTrackingSpeedTable* CSensorTuningParam::PeakTrackingSpeedTable() {
  return &kTable<sPeakTrackingSpeedTable, 0, 64>;
}
sAfStatsConfig* CSensorTuningParam::GetAfStatsConfig() { return &tuning_data::afStatsConfig<0>; }
void CSensorTuningParam::SetAfStatsConfigBayer2YCoeff(short* r, short* g, short* b) {
  sAfStatsConfig& record = *GetAfStatsConfig();
  record.bayer2YCoeff[0] = *r;
  record.bayer2YCoeff[1] = *g;
  record.bayer2YCoeff[2] = *b;
}
int CSensorTuningParam::MSEstimatorDefaultSlopeGet(float*) { return 0; }
int CSensorTuningParam::MSEstimatorDefaultOffsetGet(float*) { return 0; }
int CSensorTuningParam::MSEstimatorConfigGet(MasterSlaveAFEstimatorConfigParams*) { return 0; }
void CSensorTuningParam::IspNrSharpeningGet(sIspNrSharpeningTuning*, bool, bool, unsigned int,
                                            unsigned int, float) {}
