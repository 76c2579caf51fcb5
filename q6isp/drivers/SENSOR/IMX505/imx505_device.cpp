// The IMX505's probe, power sequences, initialisation, streaming and readout offsets.
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX405/imx405_modes.h"
#include "q6isp/drivers/SENSOR/IMX405/imx405_tables.h"
#include "q6isp/drivers/SENSOR/IMX505/CImageSensorIMX505.h"
#include "q6isp/drivers/SENSOR/IMX505/wire/imx505.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

using sensor_kit::RailField;
namespace reg = imx505::reg;

constexpr unsigned long kCurrentMode = 0xFFFF'FFFF;

/// Fields 4, 3, 1, 2 on; field 9 after 5 ms and field 10 after 2 ms where present; 2 ms.
void PowerOnRails(const sPowerRailInfo& rails) {
  for (const RailField field : {RailField::k4, RailField::k3, RailField::k1, RailField::k2}) {
    sensor_kit::RailSet(rails, field, true);
  }
  if (sensor_kit::RailPresent(rails, RailField::k9)) {
    ISP_delay(0, 5);
    sensor_kit::RailSet(rails, RailField::k9, true);
  }
  if (sensor_kit::RailPresent(rails, RailField::k10)) {
    ISP_delay(0, 2);
    sensor_kit::RailSet(rails, RailField::k10, true);
  }
  ISP_delay(0, 2);
}

void PowerOffRails(const sPowerRailInfo& rails) {
  for (const RailField field : {RailField::k10, RailField::k9}) {
    if (sensor_kit::RailPresent(rails, field)) {
      sensor_kit::RailSet(rails, field, false);
      ISP_delay(0, 2);
    }
  }
  for (const RailField field : {RailField::k2, RailField::k1, RailField::k3, RailField::k4}) {
    sensor_kit::RailSet(rails, field, false);
  }
  ISP_delay(0, 2);
}

void PrintStart(unsigned line) {
  CLogger::Print("[%u us] %s %d\n",
                 ClockToMicroSecondConvert(static_cast<uint32_t>(IspTimeCodeGet())),
                 "StreamingStart", static_cast<int>(line));
}

}  // namespace

CImageSensor* CImageSensorIMX505::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDeviceId) {
  if (bus == nullptr) return nullptr;
  sPowerRailInfo rails;
  if (sensor_kit::ProbeRailsGet(powerDeviceId, &rails)) PowerOnRails(rails);
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx505::kAddress, reg::kIdentity, id, 2)) {
    PowerOffRails(rails);
    return nullptr;
  }
  CLogger::Print("IMX505:%s ID: 0x%02X%02X ch %zu\n", "IsAttached", unsigned{id[0]},
                 unsigned{id[1]}, static_cast<size_t>(powerDeviceId));
  if (id[0] != imx505::kIdentity[0] || id[1] != imx505::kIdentity[1]) {
    PowerOffRails(rails);
    return nullptr;
  }
  const uint16_t address = imx505::kAddress;
  SensorRegisters regs(bus, address);
  uint32_t status = regs.Write8(imx505::nvm::kPage, 0) | regs.Write8(imx505::nvm::kStart, 1);
  uint8_t ready = 0;
  status |= regs.Read(imx505::nvm::kStatus, &ready, 1);
  if (status != 0 || (ready & 1) == 0) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "Sensor NVM Data not accessible\n");
    PowerOffRails(rails);
    return nullptr;
  }
  auto* sensor = new CImageSensorIMX505(name, parent, bus, module);
  sensor->PowerDeviceIdSet(powerDeviceId);
  sensor->PowerRailUpdate(&rails);
  return sensor;
}

CImageSensorIMX505::CImageSensorIMX505(const char* name, CObject* parent,
                                       CSMBusController* controller,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX405(name, parent, controller, module, kIMX505) {
  if (CImageSensorIMX405::instance == this) CImageSensorIMX405::instance = nullptr;
  instance = this;
}

CImageSensorIMX505::~CImageSensorIMX505() {
  delete parser;
  if (instance == this) instance = nullptr;
}

void CImageSensorIMX505::PowerOnSequence(const sPowerRailInfo* rails) {
  if (rails != nullptr) PowerOnRails(*rails);
}
void CImageSensorIMX505::PowerOffSequence(const sPowerRailInfo* rails) {
  if (rails != nullptr) PowerOffRails(*rails);
}
void CImageSensorIMX505::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}
void CImageSensorIMX505::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

uint32_t CImageSensorIMX505::InitSettingsSet(unsigned int settings) {
  (void)Reset();
  const unsigned module = static_cast<unsigned>(nvm[37] << 8 | nvm[38]);
  const sSensorRegCfgVersion v = RegCfgVersionOf(kIMX505Version);
  CLogger::Print("IMX%x ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", imx505::kChipNumber,
                 module, v.major, v.minor, v.patch, static_cast<int>(settings));
  if (settings >= kIMX505RegCfgSets) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "IMX505 register set %u beyond the table\n",
                   settings);
    return 1;
  }
  const auto send = [this](const sSensorRegCfgSet& set) { sendSensorConfig(set.count, set.pairs); };
  send(_sSensorRegCfgIMX505_Ptrs[kIMX505CommonSet]);
  send(_sSensorRegCfgIMX505_Ptrs[settings]);
  SetHSOutputReg(hsLevel);
  (void)regs.Write16(reg::kLinkUpdate, 0x0101);
  (void)regs.Write8(reg::kAgileEnable, agileEnable == 0xFF ? 1 : agileEnable);
  (void)regs.Write8(reg::kAgileStepA, 2);
  (void)regs.Write8(reg::kAgileStepB, 2);
  if (agileEnable != 0) {
    const uint32_t code =
        overrideCode != 0 ? overrideCode : chip.linkRates[agile.selected % kAgileRates];
    (void)regs.Write16(reg::kLinkRate, static_cast<uint16_t>(code));
  }
  secondOffset = regs.ReadWide(reg::kSecondOffset, 3);
  const uint32_t end = regs.ReadWide(reg::kWindowFirst + 2, 2);
  const uint32_t start = regs.ReadWide(reg::kWindowFirst, 2);
  readoutHeight = end - start + 1;
  (void)regs.Write8(reg::kPostInit, 0);
  return 0;
}

uint32_t CImageSensorIMX505::StreamingStart() {
  PrintStart(848);
  return CImageSensorIMX405::StreamingStart();
}

uint32_t CImageSensorIMX505::StreamingStart(unsigned int frameLength, unsigned int exposure,
                                            unsigned int gain) {
  PrintStart(868);
  return CImageSensorIMX405::StreamingStart(frameLength, exposure, gain);
}

uint32_t CImageSensorIMX505::StreamingStart(unsigned int frameLength, unsigned int exposure,
                                            unsigned int gain, unsigned int second) {
  if (currentConfig >= 0 && IsSifrMode(currentConfig)) {
    (void)ExposureWithTotalVUpdate(frameLength, secondOffset, exposure, second);
  } else {
    (void)ExposureWithTotalVUpdate(frameLength, exposure);
  }
  lastCodes[0] = lastCodes[1] = kNoCode;
  uBTColorEntry16 entry{};
  entry.channel[0] = static_cast<uint16_t>(gain);
  (void)AnalogGainUpdate(entry);
  (void)regs.Write8(reg::kModeSelect, 1);
  streaming = 1;
  return 0;
}

uint32_t CImageSensorIMX505::StreamingStop() {
  (void)regs.Write8(reg::kModeSelect, 0);
  (void)regs.Write8(reg::kStandby, 1);
  (void)regs.Write8(reg::kLinkOutput, 0);
  (void)regs.Write8(reg::kLinkEnable, 0);
  streaming = 0;
  return 0;
}

void CImageSensorIMX505::ReadOutOffsetGet(unsigned short* x, unsigned short* y,
                                          unsigned long mode) {
  if (mode >= kCurrentMode)
    mode = currentConfig >= 0 ? static_cast<unsigned long>(currentConfig) : 0;
  if (!ModeValid(mode)) return;
  if (x != nullptr) *x = static_cast<unsigned short>(chip.modes[mode].readoutX + chip.centreX);
  if (y != nullptr) *y = static_cast<unsigned short>(chip.modes[mode].readoutY + chip.centreY);
}

void CImageSensorIMX505::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (a != nullptr) *a = false;
  if (b != nullptr) *b = true;
  if (d != nullptr) *d = false;
}

uint32_t CImageSensorIMX505::GetProjectID() {
  return parser != nullptr
             ? static_cast<uint32_t>(static_cast<int8_t>(parser->GetBuildInfoCameraProject()))
             : 0;
}

uint32_t CImageSensorIMX505::GetProjectVer() {
  return parser != nullptr
             ? static_cast<uint32_t>(static_cast<int8_t>(parser->GetBuildInfoProjectVersion()))
             : 0;
}

uint32_t CImageSensorIMX505::DistCalDataGet(q6isp::sDistortionCalData* record) {
  return parser != nullptr ? parser->GetDistortionCalData(record) : 1;
}

uint32_t CImageSensorIMX505::ExtBaseCalDataGet(q6isp::sExtBaseCalData* record) {
  return parser != nullptr ? parser->GetExtBaseCalData(record) : 1;
}

uint32_t CImageSensorIMX505::ExtBaseCalDataSet(q6isp::sExtBaseCalData* record) {
  return CImageSensor::ExtBaseCalDataSet(record);
}

uint32_t CImageSensorIMX505::ApsCalDataGet(q6isp::sApsCalData* record) {
  return CImageSensor::ApsCalDataGet(record);
}

void CImageSensorIMX505::UpdateHdrWB(unsigned short first, unsigned short second) {
  CImageSensor::UpdateHdrWB(first, second);
}

float CImageSensorIMX505::GetFixedPinHoleFocalLength(bool& valid) {
  if (aps == nullptr || !fixedFocalLengthValid) return 0.0F;
  float value;
  std::memcpy(&value, &fixedFocalLengthBits, sizeof value);
  valid = true;
  return value;
}
