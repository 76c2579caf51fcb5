// The image-sensor base: construction, and the neutral answers of a sensor without the feature.
#include "q6isp/bases/CImageSensor.h"

#include <algorithm>
#include <cstring>

#include "q6isp/bases/crc8.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/bases/CImageSensor";
constexpr uint32_t kNotDone = 1;
constexpr uint32_t kNoContext = 0xFFFF;
/// Bytes of the host's fixed-pattern record that FPDCGet clears.
constexpr size_t kFPDCRecordBytes = 76;
/// Black-level samples of ReadBlackLevel's outputs.
constexpr size_t kBlackLevelSamples = 5;

template <typename T>
void Clear(T* out) {
  if (out != nullptr) *out = T{};
}

}  // namespace

CImageSensor::CImageSensor(const char* name, CObject* parent, hal::Window registerBase,
                           CSMBusController* controller, unsigned short address,
                           const sSensorModuleDeviceData* module, bool simulated)
    : CDeviceDriverPeripheral(name, parent, registerBase),
      moduleDeviceData(module),
      i2cAddress(address),
      fake(simulated ? 1 : 0) {
  busController = controller;
  constructionBusController = controller;
  moduleRecord = new sCImageSensorModuleInfo{};
  moduleRecord->state133 = 0xFF;
  moduleRecord->word88 = 0;
  std::memset(powerRails, 0xFF, sizeof powerRails);
  eventRing = new Event[kEventCapacity]{};
  if (fake != 0) simulatedCore = new CImageSensorDummyCore("fakeSensorCore", this);
}

CImageSensor::~CImageSensor() {
  delete simulatedCore;
  // The derived driver is gone by now: this reaches the base's Standby.
  (void)CImageSensor::Standby(true);
  delete moduleRecord;
  delete[] ownedList;
  ownedList = nullptr;
  ownedListCount = 0;
  delete[] eventRing;
}

uint32_t CImageSensor::Reset() { return 0; }
uint32_t CImageSensor::Standby(bool) { return 0; }

void CImageSensor::PowerRailUpdate(const sPowerRailInfo* rails) {
  static_assert(sizeof powerRails == sizeof(sPowerRailInfo));
  if (rails != nullptr) std::memcpy(powerRails, rails, sizeof powerRails);
}

uint8_t CImageSensor::ComputeCRC8(const unsigned char* data, unsigned long length,
                                  unsigned char polynomial) {
  return ::ComputeCRC8(data, length, polynomial);
}

uint32_t CImageSensor::FullLinkTraining() { return kNotDone; }

uint32_t CImageSensor::FastLinkTraining() {
  VRN_ERROR("Fast Link Training not supported.\n");
  return kNotDone;
}

uint32_t CImageSensor::LpdpLinkTraining() {
  return fastLink != 0 ? FastLinkTraining() : FullLinkTraining();
}

void CImageSensor::NVMDataLoadFromSensor(unsigned int, unsigned int) {}
uint32_t CImageSensor::NumTestPatternsGet() { return testPatternCount; }
void CImageSensor::ConfigUpdate(unsigned long) {}
int CImageSensor::CurrentConfigGet() { return currentConfig; }

// Streaming.
uint32_t CImageSensor::StreamingStartSimulate() {
  return simulatedCore != nullptr ? simulatedCore->StreamingStart() : 0;
}
uint32_t CImageSensor::StreamingStopSimulate() {
  return simulatedCore != nullptr ? simulatedCore->StreamingStop() : 0;
}
void CImageSensor::AttachSema(long frameStart, long verticalSync, long dmaDone) {
  if (simulatedCore != nullptr) simulatedCore->AttachSema(frameStart, verticalSync, dmaDone);
}
uint32_t CImageSensor::StreamingStart(unsigned int, unsigned int, unsigned int) { return 0; }
uint32_t CImageSensor::StreamingStart(unsigned int, unsigned int, unsigned int, unsigned int) {
  return 0;
}
uint32_t CImageSensor::StreamingReservedA() { return 1; }
uint32_t CImageSensor::StreamingReservedB() { return 0; }
void CImageSensor::ContextSwitchStreamingSuspend() {}
void CImageSensor::ContextSwitchStreamingResume() {}
uint32_t CImageSensor::IsStreamingGet() { return streaming; }

// Test pattern, flash output, clocks, binning gain, temperature.
void CImageSensor::TestPatternSet(unsigned int, bool) {}
void CImageSensor::FlashOutPulseConfig(float, float) {}
void CImageSensor::FlashOutRequest(bool) {}
void CImageSensor::StrobeOutputSelect(eImageSensorStrobeOutputType) {}
void CImageSensor::FlashOutTrigger() {}
void CImageSensor::InputClockSet(unsigned int hz) { inputClock = hz; }
uint32_t CImageSensor::InverseBinningGainFactorSet(unsigned short) { return 0; }
uint32_t CImageSensor::InverseBinningGainFactorGet() { return inverseBinningGainFactor; }
uint32_t CImageSensor::InverseBinningGainFlagGet() { return inverseBinningGainFlag; }
float CImageSensor::SensorTemperatureReadGet() { return static_cast<float>(temperature); }
float CImageSensor::SensorTemperatureGet() { return floatTemperature; }
void CImageSensor::SensorAgileMipiTrigger() {}

// Context switch and defect table.
uint32_t CImageSensor::ContextSwitchConfigGet(unsigned int) const { return kNoContext; }
const sCImageSensorConfig* CImageSensor::ContextSensorConfigGet(unsigned int config,
                                                                eContextSwitchConfiguration) const {
  return ConfigGet(config);
}
void CImageSensor::ContextSwitch(unsigned int) {}

void CImageSensor::StaticDefectTableGet(unsigned int, sCImageSensorStaticDefecTableInfo* info,
                                        unsigned int* count, sCIspStaticDPCData*) const {
  // All three words, the padding after the count included.
  if (info != nullptr) std::memset(static_cast<void*>(info), 0, sizeof *info);
  Clear(count);
}

uint32_t CImageSensor::IsContextSwitchRequired(eContextSwitchConfiguration,
                                               eContextSwitchConfiguration to,
                                               eContextSwitchConfiguration* next) const {
  VRN_ERROR("%s: context switch not implemented|", NameGet());
  if (next != nullptr) *next = to;
  return kNoContext;
}

// Lens shading and black level.
void CImageSensor::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                       unsigned short* version) {
  Clear(columns);
  Clear(rows);
  Clear(version);
}
void CImageSensor::PerModuleLSCGet(unsigned char* table, unsigned char*, float*, float*) {
  Clear(table);
}
uint32_t CImageSensor::LSCReservedGet() { return 0; }
uint32_t CImageSensor::BLCUpdateSuspend() { return 0; }
uint32_t CImageSensor::BLCUpdateResume() { return 0; }
uint32_t CImageSensor::BlackLevelClampEnable(bool) { return 0; }

void CImageSensor::ReadBlackLevel(int* sample, int* second, bool, bool, bool) {
  if (sample != nullptr) std::fill_n(sample, kBlackLevelSamples, 0);
  if (second != nullptr) std::fill_n(second, kBlackLevelSamples, 0);
}
void CImageSensor::ReadEVMBlackLevel(int* sample, bool, bool) {
  if (sample != nullptr) std::fill_n(sample, kBlackLevelSamples, 0);
}

// SIFR, split phase detection, thumbnails, non-image data.
uint32_t CImageSensor::SifrReadoutOffsetQuery(unsigned int lines) { return lines; }
uint32_t CImageSensor::SensorExtraVBGet() { return 0; }
uint32_t CImageSensor::SIFRRatioGet() { return kUnity; }
void CImageSensor::SifrSkipRatioSet(unsigned int) {}
uint32_t CImageSensor::SifrReservedGet() { return 0; }
int CImageSensor::SifrSkipRatioGet() { return 0; }
uint32_t CImageSensor::SplitPDOnGet() { return 0; }
uint32_t CImageSensor::IsSifrOnGet(unsigned long) const { return 0; }
uint32_t CImageSensor::SifrBinningFactorGet(unsigned long) { return 1; }
const sSensorSplitPDConfig* CImageSensor::GetSplitPDConfig() { return nullptr; }
uint32_t CImageSensor::SplitPDCropSet(unsigned short, unsigned short, unsigned short,
                                      unsigned short) {
  return 0;
}
int CImageSensor::SplitPDEnable(bool) { return -1; }
int CImageSensor::SplitPDLumiOutEnable(bool) { return -1; }
void CImageSensor::SplitPDLineTimeUpdate(bool) {}
uint32_t CImageSensor::ConfigSplitPDSupported(unsigned int) { return 0; }
uint32_t CImageSensor::SetBinningMode(eImageSensorBinningType) { return 0; }
void CImageSensor::BinningModeSupportGet(unsigned int, unsigned int* supported) {
  Clear(supported);
}
uint32_t CImageSensor::NonImageDataReservedGet() { return 0; }
uint32_t CImageSensor::NonImageDataMaxSizeGet(unsigned int) const { return 0; }
void CImageSensor::StreamInfoSet(unsigned int) {}
const CImageSensor::StreamInfo* CImageSensor::StreamInfoGet(unsigned int) const {
  return &streamInfo;
}
void CImageSensor::ThumbnailSet(unsigned long, unsigned long) {}
void CImageSensor::ThumbnailGet(unsigned int, unsigned int*, unsigned int*, unsigned long*,
                                unsigned long*) {}
void CImageSensor::ThumbnailEnable(eImageSensorDataType, bool) {}
uint32_t CImageSensor::FocusPixelMaxCountGet(bool) const { return 0; }
void CImageSensor::PDAFInfoGet(unsigned int, PDAF::Sensor* sensor) const { Clear(sensor); }
uint64_t CImageSensor::PDPPresetGet(unsigned int) const { return 0; }
void CImageSensor::SidebandDisable(unsigned int) {}
uint32_t CImageSensor::GetEmbDataHdrSize(unsigned int) { return 0; }
uint32_t CImageSensor::EmbDataReservedGetA() { return 0; }
uint32_t CImageSensor::EmbDataReservedGetB() { return 1; }

int CImageSensor::CreateNewConfig(unsigned char, unsigned short, unsigned short, unsigned short,
                                  unsigned short) {
  VRN_ERROR("%s: Custom sensor configuration not supported!\n", NameGet());
  return -1;
}

// Synchronisation, interface, read-out window.
void CImageSensor::SetSyncMode(eImageSensorMultiSync mode) { syncMode = mode; }
eImageSensorMultiSync CImageSensor::SyncModeGet() { return syncMode; }
void CImageSensor::SyncConfigSet(unsigned int setting) { syncSetting = setting; }
void CImageSensor::SyncFlagSet(bool flag) { syncFlag = flag ? 1 : 0; }
uint32_t CImageSensor::InterfaceType() const { return 0; }
int CImageSensor::GetLPDPChannelAssignment(int) { return -1; }
uint32_t CImageSensor::GetProjectID() { return 0; }
uint32_t CImageSensor::GetProjectVer() { return 0; }
void CImageSensor::FrameSkipIntervalSet(unsigned int) {}
uint32_t CImageSensor::GetCITLossForSPD(unsigned int) const { return 0; }
void CImageSensor::ReadOutSizeSet(bool, unsigned short, unsigned short, unsigned short,
                                  unsigned short, bool) {}
uint32_t CImageSensor::ReadOutReservedGet() { return 0; }
uint32_t CImageSensor::SensorHsOutputLevelSet(unsigned short) { return kNotDone; }
uint32_t CImageSensor::ValidateConfig() { return 0; }

// Secure boot: answered only.
uint32_t CImageSensor::SecureBootSeqSet(void*, unsigned int) { return kNotDone; }
uint32_t CImageSensor::EmbeddedDataSet(eImageSensorEmbeddedDataType, void*, unsigned int) {
  return kNotDone;
}
uint32_t CImageSensor::SecureBootReservedA() { return 0; }
uint32_t CImageSensor::PublicKeyGet(unsigned char*, unsigned int, unsigned char*, unsigned int) {
  return 0;
}
uint32_t CImageSensor::PublicKeySet(unsigned char*, unsigned int, unsigned long long,
                                    unsigned char*, unsigned int) {
  return 0;
}
uint32_t CImageSensor::IsBootRequired() { return 0; }
uint32_t CImageSensor::SecureBootReservedB() { return 1; }
uint32_t CImageSensor::Boot() { return kNotDone; }

// Optics, frame count, crop, quiet time, fixed-pattern data, power device.
void CImageSensor::OpticalCenterGet(short* x, short* y) {
  Clear(x);
  Clear(y);
}
int CImageSensor::GetFrameCount() { return -1; }
void CImageSensor::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  Clear(a);
  Clear(b);
  Clear(type);
  Clear(d);
}
void CImageSensor::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  Clear(x);
  Clear(y);
}
uint32_t CImageSensor::FrameSizeQuery(unsigned int lines, bool) const { return lines; }
void CImageSensor::UpdateQuietTime() {}

uint32_t CImageSensor::FPDCGet(sCIspCmdChSensorFPDCGet* record) {
  if (record == nullptr) return kNotDone;
  std::memset(static_cast<void*>(record), 0, kFPDCRecordBytes);
  return 0;
}

void CImageSensor::PowerDeviceIdSet(unsigned long id) { powerDeviceId = id; }
uint64_t CImageSensor::PowerDeviceIdGet() { return powerDeviceId; }

float CImageSensor::GetFixedPinHoleFocalLength(bool& fixed) {
  fixed = false;
  return 0.0F;
}

uint32_t CImageSensor::IsReadOutWindowSupported() { return 1; }
uint32_t CImageSensor::ReservedLastGet() { return 0; }
CStatusLED* CImageSensor::StatusLEDGet() { return nullptr; }
