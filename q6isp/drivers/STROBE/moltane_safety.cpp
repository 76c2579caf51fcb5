// The laser's eye-safety and monitoring side: ADC and head-room sampler measurements, die and NTC
// temperatures with the thermal shutdown, the tamper trace, the safety state, the configuration
// check, the fault report, the host's compliance record and the ESD recovery.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/STROBE/CStrobeMoltane.h"
#include "q6isp/drivers/STROBE/wire/moltane.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/wire/tof_compliance.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = q6isp::wire::moltane;

/// A conversion that stays busy this many polls reads as failed.
constexpr unsigned kAdcPolls = 100;
constexpr int kSamplerSettleMs = 26;
constexpr float kShutdownDie = 70.0f;
constexpr float kCoolDie = 60.0f;
/// The module configuration byte from which the tamper trace's reference is the smaller one and
/// the voltage setting is absent.
constexpr uint8_t kLaterModule = 0x40;
constexpr uint8_t kTypeCodes[4] = {0x27, 0x3B, 0x3E, 0x3F};

// ValidateConfig's result bits.
constexpr uint32_t kBricked = 0x1000;
constexpr uint32_t kActive = 0x400;
constexpr uint32_t kActiveNotAllowed = 0x400000;
constexpr uint32_t kFaultsPresent = 0x8000;
constexpr uint32_t kThermal = 0x40000;
constexpr uint32_t kTamper = 0x20000;

/// The fault decode lines, a register's bits from 0 up; null where a bit is not decoded.
constexpr const char* kFaultLines[4][8] = {
    {"MOLTANE Fault Decode 0x43 bit 0: Brick!\n", "MOLTANE Fault Decode 0x43 bit 1: RDF_LO Hard\n",
     "MOLTANE Fault Decode 0x43 bit 2: RDF_HI Hard\n", "MOLTANE Fault Decode 0x43 bit 3: VF\n",
     "MOLTANE Fault Decode 0x43 bit 4: BIST_RDF\n", "MOLTANE Fault Decode 0x43 bit 5: BIST_VF\n",
     nullptr, nullptr},
    {"MOLTANE Fault Decode 0x44 bit 0: RDF_LO (Tamper trace)\n",
     "MOLTANE Fault Decode 0x44 bit 1: RDF_HI (Tamper trace)\n",
     "MOLTANE Fault Decode 0x44 bit 2: OCP\n", "MOLTANE Fault Decode 0x44 bit 3: PLM\n",
     "MOLTANE Fault Decode 0x44 bit 4: TFP_HI (Over Temp)\n",
     "MOLTANE Fault Decode 0x44 bit 5: TFP_LO (Under Temp)\n",
     "MOLTANE Fault Decode 0x44 bit 6: BIST_RDF\n", "MOLTANE Fault Decode 0x44 bit 7: BIST_OCP\n"},
    {"MOLTANE Fault Decode 0x45 bit 0: VDDA UVLO (Under-voltage)\n",
     "MOLTANE Fault Decode 0x45 bit 1: VLDO UVLO (Under-voltage)\n",
     "MOLTANE Fault Decode 0x45 bit 2: VDDLASER UVLO (Under-voltage) - Expected on Moltane "
     "fault...\n",
     "MOLTANE Fault Decode 0x45 bit 3: VDDLASER OVLO (Over-voltage)\n",
     "MOLTANE Fault Decode 0x45 bit 4: Clock\n", "MOLTANE Fault Decode 0x45 bit 5: Soft Start\n",
     "MOLTANE Fault Decode 0x45 bit 6: Slow Discharge\n",
     "MOLTANE Fault Decode 0x45 bit 7: Current DAC Limit (IDAC_LIM) - Expected on Moltane "
     "fault...\n"},
    {"MOLTANE Fault Decode 0x46 bit 0: Input (NARV) - Expected on Moltane fault...\n",
     "MOLTANE Fault Decode 0x46 bit 1: NVM\n",
     "MOLTANE Fault Decode 0x46 bit 2: RDF Hard Window Low\n",
     "MOLTANE Fault Decode 0x46 bit 3: RDF Hard Window High\n",
     "MOLTANE Fault Decode 0x46 bit 4: VF\n", "MOLTANE Fault Decode 0x46 bit 5: VF BIST\n",
     "MOLTANE Fault Decode 0x46 bit 6: Brick\n", nullptr},
};

bool Bricked(eMoltaneState state) {
  return state == kMoltaneSoftBricked || state == kMoltaneHardBricked;
}
bool IdleStateMachine(uint8_t state) {
  switch (state) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 9:
    case 10:
      return true;
    default:
      return false;
  }
}
/// The fault bits that count: 0x43 bits 0-5 and all of 0x44-0x46.
bool AnyFault(const uint8_t f[4]) {
  return (f[0] & 0x3F) != 0 || f[1] != 0 || f[2] != 0 || f[3] != 0;
}

}  // namespace

float CStrobeMoltane::DieTemperature(float volts) { return (volts - 0.7849f) / 0.00504f; }

float CStrobeMoltane::NtcTemperature(float volts) {
  const auto r = static_cast<float>(static_cast<double>(volts * 15000.0f) /
                                    (1.8 - static_cast<double>(volts)));
  const float ratio = r / 10000.0f;
  return static_cast<float>(998951.575 / (std::log(static_cast<double>(ratio)) * 298.15 + 3350.5) -
                            273.15);
}

float CStrobeMoltane::ADCMeasurement(eMoltaneAdcCh channel) {
  uint8_t data[2] = {};
  {
    Guard guard(lock_);
    (void)Write(reg::kAdc, static_cast<uint8_t>(reg::kAdcStart + 4 * channel));
    unsigned polls = 0;
    do {
      if (!Read(reg::kAdc, data, 2)) return 0.0f;
      hal::relax();
    } while (reg::kAdcBusy.in(data[0]) && ++polls < kAdcPolls);
    if (reg::kAdcBusy.in(data[0])) return 0.0f;
  }
  const uint32_t code = (data[0] & 3u) << 8 | data[1];
  return static_cast<float>(code) / reg::kAdcCodes * reg::kAdcFullScaleVolts;
}

float CStrobeMoltane::HeadRoomSamplerMeasurement(uint8_t channel) {
  if (channel >= std::size(reg::kSamplerSelect)) return 0.0f;
  {
    Guard guard(lock_);
    (void)Write(reg::kSampler, reg::kSamplerSelect[channel]);
    (void)Write(reg::kSampler, reg::kSamplerSelect[channel]);
  }
  ISP_delay(0, kSamplerSettleMs);
  uint8_t data[2] = {};
  {
    Guard guard(lock_);
    if (!Read(reg::kSampler, data, 2)) return 0.0f;
  }
  const uint32_t code = uint32_t{data[1]} * 4 + (data[0] & 3u);
  const float volts = static_cast<float>(code) * reg::kAdcFullScaleVolts;
  return static_cast<float>(static_cast<double>(volts) / 0.75 / 1023.0);
}

float CStrobeMoltane::TraceResistance(float volts) const {
  const float reference = moduleByte < kLaterModule ? 60400.0f : 25000.0f;
  return (1.8f - volts) * (reference / volts);
}

bool CStrobeMoltane::VoltageSettingValid() const { return moduleByte < kLaterModule; }

uint32_t CStrobeMoltane::ValidateTamperTrace(float* resistance) {
  const float volts = ADCMeasurement(kMoltaneAdcTamperTrace);
  const float r = TraceResistance(volts);
  CLogger::Log("Moltane trace resistance: %f\n", static_cast<double>(r));
  if (r == 0.0f || std::isnan(r) || std::isinf(r) || volts == 0.0f) {
    Guard guard(lock_);
    uint8_t faults = 0;
    (void)Read(reg::kTamperFaults, &faults, 1);
    CLogger::Log("Moltane FAULT_RDF_LO=%d, FAULT_RDF_HI=%d\n", faults & 1, (faults >> 1) & 1);
    tamperDetected_ = 1;
  }
  if (resistance != nullptr) *resistance = r;
  return 0;
}

uint32_t CStrobeMoltane::ProjectorTemperatureReadGet(sProjectorTemperature* record) {
  if (record == nullptr) return 1;
  std::memset(record, 0, sizeof *record);
  if (temperatureBypass_ != 0) return 1;
  const float die = DieTemperature(ADCMeasurement(kMoltaneAdcDie));
  record->reading[5] = die;
  record->reading[2] = NtcTemperature(ADCMeasurement(kMoltaneAdcNtc));
  if (thermalShutdown_ != 0) {
    if (die > -273.0f && die < kCoolDie) {
      // The shutdown ends first, so that the request for emission is not refused by it.
      thermalShutdown_ = 0;
      LEDTorchControl(0);
      InfoPrint("MOLTANE thermal (%llu) - DIE cool down  %f. Projector back ON.\n",
                static_cast<unsigned long long>(IspTimeCodeGet()), static_cast<double>(die));
    }
  } else if (die >= kShutdownDie) {
    LEDTorchControl(6);
    thermalShutdown_ = 1;
    CLogger::Log("MOLTANE thermal (%llu) - DIE overheated %f. Projector is OFF!\n",
                 static_cast<unsigned long long>(IspTimeCodeGet()), static_cast<double>(die));
  }
  if (die >= kShutdownDie && thermalShutdown_ != 0) {
    record->flags |= 1;
    record->status |= 1;
  }
  return 1;
}

uint32_t CStrobeMoltane::GetSafetyState(eMoltaneState& state) {
  Guard guard(lock_);
  uint8_t arming = 0;
  uint8_t type = 0;
  if (!Read(reg::kArming, &arming, 1) || !Read(reg::kTypeCode, &type, 1)) return 1;
  CLogger::Log("Moltane arming status 0x40=0x%x type 0x3D=0x%x\n", arming, type);
  if (!reg::kArmed.in(arming)) {
    state = kMoltaneUnarmed;
    return 0;
  }
  if (std::find(std::begin(kTypeCodes), std::end(kTypeCodes), type) == std::end(kTypeCodes)) {
    CLogger::Log("MOLTANE error: module has been locked without safety protections\n");
    return 1;
  }
  // The faults latch only while emitting: a brief pulse, then the emission as it was.
  (void)Write(reg::kEmission, 1);
  const bool read = Read(reg::kFaults + 1, bootFaults_, 3);
  const bool emitting = operatingState_ == kEmitting && standby_ == 0;
  (void)Write(reg::kEmission, emitting ? 1 : 0);
  if (!read) return 1;
  if (bootFaults_[0] == 0 && bootFaults_[1] == 0 && bootFaults_[2] == 0) {
    state = kMoltaneArmed;
    return 0;
  }
  uint8_t f43 = 0;
  if (!Read(reg::kFaults, &f43, 1)) return 1;
  bootFaults_[3] = f43;
  CLogger::Log("MOLTANE fault status: 0x43=0x%x, 0x44=0x%x, 0x45=0x%x, 0x46=0x%x\n", f43,
               bootFaults_[0], bootFaults_[1], bootFaults_[2]);
  const bool soft =
      (bootFaults_[0] & ~0x40) != 0 || bootFaults_[1] != 0 || (bootFaults_[2] & 0x03) != 0;
  const bool hard = (bootFaults_[0] & 0x40) != 0 || (bootFaults_[2] & 0x7E) != 0;
  const bool latched = (f43 & 0x3F) != 0;
  if (soft && !latched) {
    CLogger::Log("MOLTANE soft brick state\n");
    state = kMoltaneSoftBricked;
    return 0;
  }
  if (hard && latched) {
    CLogger::Log("MOLTANE hard brick state\n");
    state = kMoltaneHardBricked;
    return 0;
  }
  CLogger::Log("MOLTANE unknown state\n");
  return 1;
}

int32_t CStrobeMoltane::GetProjectorStatus(eProjectorComponent component, bool kept) {
  if (static_cast<uint32_t>(component) != 3) return -1;
  if (!kept && GetSafetyState(safetyState_) != 0) return -1;
  return static_cast<int32_t>(safetyState_);
}

void CStrobeMoltane::LogFaults(const uint8_t faults[4]) const {
  for (size_t r = 0; r < 4; ++r) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (((faults[r] >> bit) & 1) != 0 && kFaultLines[r][bit] != nullptr) {
        CLogger::Log("%s", kFaultLines[r][bit]);
      }
    }
  }
}

uint32_t CStrobeMoltane::ValidateConfig(int) {
  const bool bricked = Bricked(safetyState_);
  Guard guard(lock_);
  uint8_t machine = 0;
  (void)Read(reg::kStateMachine, &machine, 1);
  uint8_t faults[4] = {};
  const uint32_t status = busController != nullptr ? busController->Read(address_, &reg::kFaults, 1,
                                                                         faults, 4, 0x7FFF'FFFF)
                                                   : 1;
  const int permitted = Permitted() ? 1 : 0;
  if (status != 0) {
    CLogger::Log("MOLTANE I2C error! (%x)\n", status);
    if (!bricked) return kFaultsPresent;
    // Boot faults are kept as 0x44, 0x45, 0x46, 0x43.
    faults[0] = bootFaults_[3];
    faults[1] = bootFaults_[0];
    faults[2] = bootFaults_[1];
    faults[3] = bootFaults_[2];
    CLogger::Log(
        "MOLTANE: *Boot* FLT 0x43=0x%x 0x44=0x%x 0x45=0x%x 0x46=0x%x DAC 0x54=0x%x "
        "Stat=%d Safe=%d Allow=%d\n",
        faults[0], faults[1], faults[2], faults[3], laserIntensity_,
        static_cast<int>(operatingState_), static_cast<int>(safetyState_), permitted);
  } else {
    CLogger::Log(
        "MOLTANE (%x): FLT 0x43=0x%x 0x44=0x%x 0x45=0x%x 0x46=0x%x FSM 0x57=0x%x DAC "
        "0x54=0x%x Stat=%d Safe=%d Allow=%d\n",
        status, faults[0], faults[1], faults[2], faults[3], machine, laserIntensity_,
        static_cast<int>(operatingState_), static_cast<int>(safetyState_), permitted);
  }
  uint32_t result = bricked ? kBricked : 0;
  if (IdleStateMachine(machine)) {
    if (laserIntensity_ == 0) {
      CLogger::Log("MOLTANE Intensity=0, Skipping Projector Active and NotAllowed check!\n");
    } else {
      result |= permitted != 0 ? kActive : kActiveNotAllowed;
    }
  }
  if (machine == 9 || AnyFault(faults)) {
    LogFaults(faults);
    result |= kFaultsPresent;
  }
  if (thermalShutdown_ != 0) result |= kThermal;
  if (tamperDetected_ != 0) result |= kTamper;
  return result;
}

uint32_t CStrobeMoltane::GetProjectorErrors(ProjectorError* record) {
  if (record == nullptr) return 0;
  std::memset(record, 0, sizeof *record);
  uint8_t faults[4] = {};
  uint32_t status = 1;
  {
    Guard guard(lock_);
    if (busController != nullptr) {
      status = busController->Read(address_, &reg::kFaults, 1, faults, 4, 0x7FFF'FFFF);
    }
  }
  if (status != 0) {
    CLogger::Log("MOLTANE I2C error! Getting boot faults... (%x)\n", status);
    faults[0] = bootFaults_[3];
    faults[1] = bootFaults_[0];
    faults[2] = bootFaults_[1];
    faults[3] = bootFaults_[2];
  }
  record->status[0] = faults[0] & 0x3F;
  record->status[1] = faults[1];
  record->status[2] = faults[2];
  record->status[3] = faults[3];
  return 0;
}

uint32_t CStrobeMoltane::TofGetProjectorCompliance(sCIspTofProjectorCompliance* record) {
  if (record == nullptr) return 1;
  const uint8_t bypass = temperatureBypass_;
  temperatureBypass_ = 1;
  unsigned short intensity = 0;
  (void)TofGetLaserIntensity(&intensity);
  record->laserIntensity = static_cast<uint8_t>(intensity);
  sTofStrobeMeasurements& m = record->measured.strobe;
  const float trace = ADCMeasurement(kMoltaneAdcTamperTrace);
  m.traceVoltage = trace;
  m.traceResistance = TraceResistance(trace);
  // Byte 0 is also the sensor's list count: only 0-3 name a sampler channel.
  if (record->tofValueCount < sCIspTofProjectorCompliance::kNoSamplerChannel) {
    m.headRoomVoltage = HeadRoomSamplerMeasurement(record->tofValueCount);
  }
  const float channel8 = ADCMeasurement(kMoltaneAdcChannel8);
  m.channel8Voltage = channel8;
  m.channel8Scaled = channel8 * 5.0f;
  const float channel3 = ADCMeasurement(kMoltaneAdcChannel3);
  m.channel3Voltage = channel3;
  m.channel3Scaled = channel3 * 100.0f / 2250.0f;
  const float ntc = ADCMeasurement(kMoltaneAdcNtc);
  m.ntcVoltage = ntc;
  const auto r =
      static_cast<float>(static_cast<double>(ntc * 15000.0f) / (1.8 - static_cast<double>(ntc)));
  const float ratio = r / 10000.0f;
  m.ntcTemperature =
      static_cast<float>(1.0 / (std::log(static_cast<double>(ratio)) * 0.00029846291598268916 +
                                0.0033540164346805303) -
                         273.15);
  const float die = ADCMeasurement(kMoltaneAdcDie);
  m.dieVoltage = die;
  m.dieTemperature = DieTemperature(die);
  {
    Guard guard(lock_);
    (void)Read(reg::kArming, &record->armingStatus, 1);
    (void)Read(reg::kFaults + 1, record->faults, 3);
    (void)Read(reg::kStateMachine, &record->stateMachine, 1);
    record->stateMachine &= 0x1F;
    (void)Read(reg::kTypeCode, &record->typeCode, 1);
    record->voltageSetting = VoltageSettingValid() ? voltageSetting_ : 0.0f;
    temperatureBypass_ = bypass;
  }
  return 0;
}

uint32_t CStrobeMoltane::MiscOutputParamGet(eProjectorOutputParam parameter, float* output) {
  if (static_cast<uint32_t>(parameter) != 0 || !VoltageSettingValid() || output == nullptr)
    return 0;
  *output = voltageSetting_ * 1000.0f;
  return 1;
}

uint32_t CStrobeMoltane::RecoverESDFault(unsigned int) {
  temperatureBypass_ = 1;
  CLogger::Print("Moltane Fault recovery attempt.\n");
  PowerOff();
  if (CPowerSupply::instance != nullptr) (void)CPowerSupply::instance->Init();
  KS_delay(0, 10);
  (void)Reset();
  PowerOn();
  (void)Standby(true);
  (void)Standby(false);
  temperatureBypass_ = 0;
  return 0;
}
