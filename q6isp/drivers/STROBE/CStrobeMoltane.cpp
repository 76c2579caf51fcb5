// The time-of-flight laser transmitter: the I2C interface reset, probe, reset script, power and
// the emission control under the strobe base's permission and watchdog; intensity and debug
// functions.
#include "q6isp/drivers/STROBE/CStrobeMoltane.h"

#include <cmath>
#include <iterator>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/wire/moltane.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/STROBE/CStrobeMoltane";

namespace reg = q6isp::wire::moltane;

constexpr unsigned int kLongest = 0x7FFF'FFFF;
/// The transmitter's device id in the base (its address before the interface reset).
constexpr unsigned short kDeviceId = 0x30;
constexpr int kWaitMs = 10;

/// The reset script: {register, value} pairs; register 0xFE waits value ms, 0xFF ends.
constexpr uint8_t kScriptWait = 0xFE, kScriptEnd = 0xFF;
constexpr unsigned long kScriptPairs = 28;
constexpr uint8_t kResetScript[kScriptPairs * 2] = {
    0x3E, 0xFF, 0x54, 0x00, 0x55, 0x00, 0x25, 0x7F, 0x26, 0x7F, 0x27, 0x7F, 0x28,       0x7F,
    0x29, 0x7F, 0x2A, 0x00, 0x2B, 0x00, 0x2C, 0x00, 0x2D, 0x00, 0x30, 0x00, 0x31,       0xFF,
    0x32, 0xFF, 0x33, 0xFF, 0x34, 0xFF, 0x35, 0xFF, 0x36, 0xFF, 0x37, 0xFF, 0x38,       0x00,
    0x39, 0x00, 0x3A, 0x00, 0x3B, 0x00, 0x3C, 0x60, 0x3D, 0x00, 0x3F, 0x00, kScriptEnd, 0x00,
};
/// The intensity of each 2-bit bank code.
constexpr uint8_t kBankIntensity[4] = {0xAA, 0xB2, 0xA1, 0x00};

constexpr const char* kStateNames[4] = {"UNARMED", "ARMED", "SOFT BRICKED", "HARD BRICKED"};
constexpr const char* kMonitorStateLines[5] = {
    "MOLTANEOVP Fault Decode 0x14: State Reset\n",
    "MOLTANEOVP Fault Decode 0x14: State OVP CHECK 1\n",
    "MOLTANEOVP Fault Decode 0x14: State Auto BIST\n",
    nullptr,
    "MOLTANEOVP Fault Decode 0x14: State OVP Fault\n",
};
constexpr const char* kMonitorFaultLines[8] = {
    "MOLTANEOVP Fault Decode 0x10 bit 0: FAULT_OVP_VDDA\n",
    "MOLTANEOVP Fault Decode 0x10 bit 1: FAULT_OVP_VDDIO\n",
    "MOLTANEOVP Fault Decode 0x10 bit 2: FAULT_OVP_VDDLASER\n",
    "MOLTANEOVP Fault Decode 0x10 bit 3: FAULT_OVP_BIST\n",
    "MOLTANEOVP Fault Decode 0x10 bit 4: FAULT_OVP_CLOCK\n",
    "MOLTANEOVP Fault Decode 0x10 bit 5: FAULT_OVP_BIST_POR\n",
    "MOLTANEOVP Fault Decode 0x10 bit 6: FAULT_OVP_BRICK\n",
    "MOLTANEOVP Fault Decode 0x10 bit 7: FAULT_OVP_NVM\n",
};

bool ReadAt(CSMBusController* bus, uint8_t device, uint8_t r, uint8_t* data, unsigned long n) {
  return bus != nullptr && bus->Read(device, &r, 1, data, n, kLongest) == 0;
}
bool SensorWrite(CSMBusController* bus, uint16_t r, uint8_t value) {
  return bus != nullptr && bus->Write(reg::kSensorAddress, r, value, kLongest) == 0;
}
bool SensorRead(CSMBusController* bus, uint16_t r, uint8_t* value) {
  const uint8_t sub[2] = {static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r & 0xFF)};
  return bus != nullptr && bus->Read(reg::kSensorAddress, sub, 2, value, 1, kLongest) == 0;
}
void Delay(int ms) { KS_delay(0, static_cast<TICKS>(ms)); }

}  // namespace

uint32_t CStrobeMoltane::ResetI2C(CSMBusController* bus, uint8_t* address) {
  *address = reg::kTransmitterAddress;
  uint8_t scratch[2] = {};
  if (!ReadAt(bus, reg::kTransmitterAddress, reg::kIdentity, scratch, 1) && bus != nullptr) {
    bus->ErrorCountAdd(-1);
  }
  uint8_t state = 0;
  if (ReadAt(bus, reg::kMonitorAddress, reg::kMonitorState, &state, 1)) {
    *address = reg::kTransmitterAddress;
    CLogger::Log("Moltane OVP FSM State: %hhu\n", state);
    if (state != reg::kMonitorNormal) {
      if (state < std::size(kMonitorStateLines) && kMonitorStateLines[state] != nullptr) {
        CLogger::Log("%s", kMonitorStateLines[state]);
      }
      uint8_t faults = 0;
      if (ReadAt(bus, reg::kMonitorAddress, reg::kMonitorFaults, &faults, 1)) {
        CLogger::Log("Moltane OVP FSM State is bad! Fault: %hhu\n", faults);
        for (unsigned bit = 0; bit < 8; ++bit) {
          if (((faults >> bit) & 1) != 0) CLogger::Log("%s", kMonitorFaultLines[bit]);
        }
      }
    }
  }
  if (!SensorWrite(bus, reg::kSensorInterface, 2)) return 1;
  Delay(kWaitMs);
  uint8_t readBack = 0;
  if (!SensorRead(bus, reg::kSensorInterface, &readBack)) return 1;
  Delay(kWaitMs);
  const uint8_t reset[2] = {reg::kInterfaceReset, reg::kInterfaceResetValue};
  if (bus->Write(*address, reset, 1, reset + 1, 1, kLongest) != 0) return 1;
  Delay(kWaitMs);
  if (!SensorWrite(bus, reg::kSensorInterfaceOther, 0)) return 1;
  Delay(kWaitMs);
  (void)ReadAt(bus, *address, reg::kIdentity, scratch, 2);
  return 0;
}

CStrobeDriver* CStrobeMoltane::IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                          unsigned long position) {
  uint8_t address = reg::kTransmitterAddress;
  if (bus == nullptr) return nullptr;
  if (ResetI2C(bus, &address) != 0) {
    bus->ErrorCountAdd(-1);
    return nullptr;
  }
  uint8_t id[2] = {};
  if (!ReadAt(bus, address, reg::kIdentity, id, 2)) {
    bus->ErrorCountAdd(-1);
    return nullptr;
  }
  CLogger::Log("MOLTANE %s (Addr=0x%x) ID=0x%x%x\n", address == kDeviceId ? "A0" : "B0", address,
               id[0], id[1]);
  if (id[0] != reg::kIdentityHigh || id[1] != reg::kIdentityLow) return nullptr;
  auto* driver = new CStrobeMoltane(name, parent, bus);
  driver->address_ = address;
  (void)driver->Reset();
  driver->PositionSet(position);
  return driver;
}

CStrobeMoltane::CStrobeMoltane(const char* name, CObject* parent, CSMBusController* bus)
    : CStrobeDriver(name, parent, hal::Window(), bus, kDeviceId) {
  lock_ = static_cast<RESOURCE>(
      CResourcePool::instance != nullptr ? CResourcePool::instance->Acquire() : 0);
  if (lock_ != 0) KS_defres(lock_, 1);
  powerOnFlag = 1;
}

CStrobeMoltane::~CStrobeMoltane() {
  if (lock_ != 0 && CResourcePool::instance != nullptr)
    (void)CResourcePool::instance->Return(lock_);
}

bool CStrobeMoltane::Read(uint8_t r, uint8_t* data, unsigned long length) const {
  return ReadAt(busController, address_, r, data, length);
}

bool CStrobeMoltane::Write(uint8_t r, uint8_t value) const {
  return busController != nullptr &&
         busController->Write(address_, &r, 1, &value, 1, kLongest) == 0;
}

void CStrobeMoltane::RunScript(const uint8_t* script, unsigned long pairs) {
  for (unsigned long i = 0; i < pairs; ++i) {
    const uint8_t r = script[2 * i];
    const uint8_t value = script[2 * i + 1];
    if (r == kScriptEnd) return;
    if (r == kScriptWait) {
      Delay(value);
    } else {
      (void)Write(r, value);
    }
  }
}

void CStrobeMoltane::ReadBankIntensities() {
  uint8_t b[2] = {};
  (void)Read(reg::kBankCodes, b, 2);
  const uint8_t codes[4] = {
      static_cast<uint8_t>((b[0] >> 5) & 3), static_cast<uint8_t>((b[0] >> 2) & 3),
      static_cast<uint8_t>((b[0] & 1) << 1 | (b[1] >> 7)), static_cast<uint8_t>((b[1] >> 4) & 3)};
  for (size_t i = 0; i < 4; ++i) bankIntensity_[i] = kBankIntensity[codes[i]];
  CLogger::Log("Moltane OTP Bank intensity: B0=0x%x, B1=0x%x, B2=0x%x, B3=0x%x\n",
               bankIntensity_[0], bankIntensity_[1], bankIntensity_[2], bankIntensity_[3]);
}

uint32_t CStrobeMoltane::Reset() {
  SetWDTInterval(0);
  Guard guard(lock_);
  uint8_t address = reg::kTransmitterAddress;
  const uint32_t failed = ResetI2C(busController, &address);
  if (failed != 0) return failed;
  uint8_t moduleByte = 0;
  const uint8_t at[2] = {static_cast<uint8_t>(reg::kModuleByte >> 8),
                         static_cast<uint8_t>(reg::kModuleByte & 0xFF)};
  (void)busController->Read(reg::kEepromAddress, at, 2, &moduleByte, 1, kLongest);
  ModuleByteSet(moduleByte);
  operatingState_ = kResetDone;
  (void)TofSetLaserIntensity(0);
  uint8_t code = 0;
  (void)Read(reg::kVoltageSetting, &code, 1);
  voltageSetting_ = static_cast<float>(4.75 + 0.05 * code);
  ReadBankIntensities();
  RunScript(kResetScript, kScriptPairs);
  const int32_t state = GetProjectorStatus(static_cast<eProjectorComponent>(3), false);
  if (state >= 0 && state < 4) CLogger::Log("Moltane state: %s\n", kStateNames[state]);
  (void)ValidateTamperTrace(nullptr);
  return 0;
}

uint32_t CStrobeMoltane::Standby(bool standby) {
  const uint8_t flag = standby ? 1 : 0;
  if (flag == standby_) return 0;
  standby_ = flag;
  if (standby) {
    (void)Write(reg::kEmission, 0);
    savedOperatingState_ = operatingState_;
    operatingState_ = kStandbyState;
    return 0;
  }
  // Leaving standby emits only for a laser that was emitting and may still do so.
  if (savedOperatingState_ == kEmitting && Permitted() && WDTExpired() == 0) {
    (void)Write(reg::kEmission, 1);
    operatingState_ = kEmitting;
    return 0;
  }
  operatingState_ = savedOperatingState_ == kEmitting ? kResetDone : savedOperatingState_;
  return 0;
}

void CStrobeMoltane::PowerOn() {
  if (powerOnFlag != 0) return;
  thermalShutdown_ = 0;
  standby_ = 0;
  tamperDetected_ = 0;
  temperatureBypass_ = 0;
  laserIntensity_ = 0;
  powerOnFlag = 1;
  intensityScale_ = 1.0f;
  (void)Reset();
  (void)Standby(false);
}

void CStrobeMoltane::PowerOff() {
  Guard guard(lock_);
  (void)Standby(true);
  operatingState_ = kOff;
  powerOnFlag = 0;
  (void)SensorWrite(busController, reg::kSensorInterface, 0);
}

uint32_t CStrobeMoltane::DurationGet(unsigned int* first, unsigned int* second) {
  if (first != nullptr) *first = 0;
  if (second != nullptr) *second = 0;
  return 0;
}

void CStrobeMoltane::LEDTorchControl(unsigned int command) {
  Guard guard(lock_);
  const bool off = thermalShutdown_ != 0 || tamperDetected_ != 0;
  if (powerOnFlag == 0 || off) VRN_ERROR("%s: PROJECTOR IS OFF.\n", "LEDTorchControl");
  const bool expired = WDTExpired() != 0;
  const bool permitted = Permitted();
  if (expired || command == 6 || !permitted) {
    (void)Standby(true);
    if (command == 6 || permitted) {
      if (expired) {
        VRN_ERROR("%s: PROJECTOR WDT EXPIRED.\n", "LEDTorchControl");
      } else {
        CLogger::Log("PROJECTOR Standby.\n");
      }
    } else {
      VRN_ERROR("%s: PROJECTOR ON DENIED.\n", "LEDTorchControl");
    }
    return;
  }
  if (command != 0 && command != 2) return;
  // A laser that its thermal shutdown or tamper check turned off stays in standby.
  if (off) {
    (void)Standby(true);
    return;
  }
  (void)Write(reg::kEmission, 1);
  operatingState_ = kEmitting;
  standby_ = 0;
}

uint32_t CStrobeMoltane::TofSetLaserIntensity(unsigned short value) {
  uint32_t v = value;
  if (intensityScale_ != 1.0f)
    v = base::SaturateCast<uint32_t>(intensityScale_ * static_cast<float>(value));
  if (v >= 255) v = 255;
  Guard guard(lock_);
  if (v != laserIntensity_) {
    laserIntensity_ = static_cast<uint8_t>(v);
    (void)Write(reg::kIntensity, laserIntensity_);
  }
  return 0;
}

uint32_t CStrobeMoltane::TofGetLaserIntensity(unsigned short* value) {
  if (value != nullptr) *value = laserIntensity_;
  return 0;
}

uint32_t CStrobeMoltane::TofSetLaserIntensityScale(float scale) {
  intensityScale_ = scale;
  CLogger::Log("MOLTANE IntensityScale = %f\n", static_cast<double>(scale));
  if (laserIntensity_ != 0) (void)TofSetLaserIntensity(laserIntensity_);
  return 0;
}

uint32_t CStrobeMoltane::TofSetBankLaserIntensity(unsigned char bank) {
  if (bank >= std::size(bankIntensity_)) return 1;
  return TofSetLaserIntensity(bankIntensity_[bank]);
}

uint64_t CStrobeMoltane::SpecialFn(uint64_t fn, uint64_t a, uint64_t, uint64_t) {
  switch (fn) {
    case 0:
      for (uint32_t code = 0; code <= 1008; code += 16) {
        const float volts = static_cast<float>(code) / reg::kAdcCodes * reg::kAdcFullScaleVolts;
        CLogger::Log("MOLTANE NTC test - %04x,  %f.\n", code,
                     static_cast<double>(NtcTemperature(volts)));
      }
      return 0;
    case 2: {
      const float volts = ADCMeasurement(static_cast<eMoltaneAdcCh>(a));
      CLogger::Log("Moltane ADC Measurement: channel %llu, voltage: %f\n",
                   static_cast<unsigned long long>(a), static_cast<double>(volts));
      return 0;
    }
    case 3:
      temperatureBypass_ = a != 0 ? 1 : 0;
      CLogger::Log("Moltane bypassTemperatureRead=%u\n", unsigned{temperatureBypass_});
      return 0;
    case 4: {
      float resistance = 0.0f;
      (void)ValidateTamperTrace(&resistance);
      return uint64_t{safetyState_} << 32 | base::SaturateCast<uint32_t>(resistance);
    }
    default:
      return 0;
  }
}
