// The LM3567: probe, reset, the NTC and IVFM settings, power, limits and the fault read-out.
#include "q6isp/drivers/STROBE/CStrobeLM3567.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/wire/lm3567.h"
#include "q6isp/drivers/STROBE/wire/lm3567_tables.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/STROBE/CStrobeLM3567";

namespace reg = q6isp::wire::lm3567;
namespace tables = q6isp::strobe::lm3567;

constexpr unsigned int kLongest = 0x7FFF'FFFF;
constexpr uint64_t kTriggerPin = q6isp::wire::isp_gpio::LevelPin(7);

uint32_t Platform() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}
bool PinPlatform(uint32_t platform) {
  return platform >= 172 && platform <= 175 && platform != 174;
}

/// A boot argument, or all ones when there is none.
uint32_t BootArgument(size_t index) {
  uint32_t value = 0xFFFF'FFFF;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(index, &value);
  return value;
}

/// Whether the board's current limit is raised to 2 A.
bool RaisedLimit(uint32_t platform) {
  const uint32_t flags = BootArgument(0);
  const uint32_t board = BootArgument(12);
  const uint32_t revision = BootArgument(13);
  const bool bit20 = (flags & (1u << 20)) != 0 && flags != 0xFFFF'FFFF;
  const bool unnamed = revision == 0xFFFF'FFFF && board == 1;
  switch (platform) {
    case 175:
      return bit20 || revision == 8 || unnamed;
    case 172:
    case 173:
      return bit20 || revision == 6 || revision == 10 || unnamed;
    default:
      return false;
  }
}

}  // namespace

CStrobeDriver* CStrobeLM3567::IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                         unsigned long) {
  const uint32_t platform = Platform();
  if (PinPlatform(platform) && CSystemConfigurator::instance != nullptr) {
    const sChannelConnectivity* record = CSystemConfigurator::instance->ConnectivitiesGet(0);
    if (record != nullptr && record->strobeABus >= 0) {
      bus =
          CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(record->strobeABus));
    }
  }
  const uint8_t sub = reg::kRevision;
  uint8_t revision = 0;
  if (bus == nullptr || bus->Read(kAddress, &sub, 1, &revision, 1, kLongest) != 0) {
    if (bus != nullptr) bus->ErrorCountAdd(-1);
    return nullptr;
  }
  auto* driver = new CStrobeLM3567(name, parent, bus, revision);
  (void)driver->Reset();
  return driver;
}

CStrobeLM3567::CStrobeLM3567(const char* name, CObject* parent, CSMBusController* bus,
                             uint8_t revision)
    : CStrobeDriver(name, parent, hal::Window(), bus, kAddress),
      limits_{.preFlashMax = 100 * CStrobeDriver::kOne,
              .mainFlashMax = 0x28000,
              .torchMax = 100 * CStrobeDriver::kOne,
              .flashlightMax = 144 * CStrobeDriver::kOne},
      platform_(Platform()),
      pinWindow_(hal::Address(kTriggerPin)),
      color_(q6isp::strobe::kLM3567Scales, 0.1f) {
  NTCEnableSet(1);
  (void)LEDColorParamsConfig(tables::kColorCctMin, tables::kColorCctMax, tables::kColorRows,
                             tables::kColorTable.data());
  (void)LEDLumaParamsConfig(tables::kLumaWarmReference, tables::kLumaRows,
                            tables::kLumaTable.data());
  PowerOff();
  SetLEDType(kFlashLEDDualChip, 0);
  revision_ = revision;
}

CStrobeLM3567::~CStrobeLM3567() = default;

void CStrobeLM3567::Write(uint8_t r, uint32_t bytes, unsigned long count) const {
  if (busController == nullptr) return;
  (void)busController->EnqueueQuickWrite(kAddress, r, 1, bytes, count, kLongest);
  (void)busController->Trigger(false, kI2CUpdateNoCheck, 0);
}

bool CStrobeLM3567::ReadByte(uint8_t r, uint8_t* value) const {
  return busController != nullptr && busController->Read(kAddress, &r, 1, value, 1, kLongest) == 0;
}

void CStrobeLM3567::PinWrite(uint32_t word) const { pinWindow_.write32(0, word); }

bool CStrobeLM3567::ChipIdle() const {
  uint8_t control = 0;
  return ReadByte(reg::kControl, &control) && control == reg::kControlPowerUp;
}

uint32_t CStrobeLM3567::Reset() {
  if (!ChipIdle()) return 0;
  uint8_t enable = 0;
  (void)ReadByte(reg::kEnable, &enable);
  if (!torchOn_ && (enable & 0x0F) == 0) {
    for (const reg::sRegisterValue& row : reg::kResetTable) Write(row.reg, row.value, 1);
    if (revision_ > reg::kLateRevision) Write(reg::kIvfm, reg::kIvfmLate, 1);
    if (RaisedLimit(platform_)) {
      Write(reg::kControl, reg::kControlRaisedLimit, 1);
      CLogger::Print("LM3567:%s P1 Board Rev Detected, ILIM=2A\n", "Reset");
    }
  }
  (void)StrobeNTCStatusGet();
  powered_ = true;
  return 0;
}

void CStrobeLM3567::UpdateStrobeOverrides() {
  if (!powered_ && !ChipIdle()) return;
  Write(reg::kNtcEnable, moduleSettings.ntcEnable != 0 ? reg::kNtcOn : 0x00, 1);
  if (settings_.mainFlashMode == 0) {
    enableBase_ |= 0x40;
  } else {
    enableBase_ &= static_cast<uint8_t>(~0x40);
  }
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const uint32_t platformNtc =
      configurator != nullptr ? configurator->GetDeviceStrobeNTCVoltageMap() : 0;
  const uint32_t platformIvfm =
      configurator != nullptr ? configurator->GetDeviceStrobeIVFMVoltageMap() : 0;
  // NTC: an override names a threshold, else the platform's.
  const uint32_t n = moduleSettings.ntcOverride;
  uint32_t millivolts = platformNtc;
  if (n >= 3 && n <= 9) {
    millivolts = n * 100;
  } else if (n == 2) {
    millivolts = 250;
  } else if (n >= 250 && n <= 1000) {
    millivolts = n;
  } else if (n != 0) {
    CLogger::Log("Error: Improper NTC Override value: %d\n", static_cast<int>(n));
  }
  Write(reg::kNtcThreshold, static_cast<uint8_t>((millivolts - 250) / 50), 1);
  // IVFM.
  const bool late = revision_ > reg::kLateRevision;
  const uint32_t step = late ? 50 : 100;
  const uint32_t most = late ? 3250 : 4000;
  const uint32_t ivfm = moduleSettings.ivfmOverride;
  uint32_t level = 0;
  if (ivfm == 0) {
    level = 400 / step;
  } else {
    uint32_t volts = 2500 + ivfm * step;
    if (ivfm > 7) {
      volts = ivfm;
      if (volts < 2500 || volts > most) {
        CLogger::Log("Error: Improper IVFM Override value: %d\n", static_cast<int>(ivfm));
        volts = platformIvfm;
      }
    }
    level = ((volts - 2500) / step) & 0x1F;
  }
  Write(reg::kIvfm, static_cast<uint8_t>(level << 2 | 0x82), 1);
}

uint32_t CStrobeLM3567::IsPowerOn() {
  uint8_t control = 0;
  if (!ReadByte(reg::kControl, &control)) return 0;
  return control != reg::kControlPowerUp ? 1 : 0;
}

void CStrobeLM3567::PowerOn() {
  (void)Reset();
  powered_ = true;
  (void)Standby(true);
}

void CStrobeLM3567::PowerOff() {
  (void)Standby(true);
  powered_ = false;
  torchOn_ = false;
  coolPairOn_ = false;
  warmPairOn_ = false;
  ivfmTrips_ = 0;
}

uint32_t CStrobeLM3567::Standby(bool standby) {
  if (standby) {
    Write(reg::kEnable, reg::kEnableIdle, 1);
    if (PinPlatform(platform_)) PinWrite(0);
  }
  torchOn_ = false;
  coolPairOn_ = false;
  warmPairOn_ = false;
  return 0;
}

uint32_t CStrobeLM3567::LEDPreFlashCurrentLimitSet(unsigned short selector, unsigned short value) {
  (selector == 0 ? limits_.preFlashMax : limits_.preFlashScale) = uint32_t{value} << 8;
  return value;
}
uint32_t CStrobeLM3567::LEDMainFlashCurrentLimitSet(unsigned short selector, unsigned short value) {
  if (selector == 0) {
    limits_.mainFlashMax = uint32_t{value} << 8;
    limits_.mainFlashScale = kOne;
  } else if (value >= 17) {
    limits_.mainFlashScale = uint32_t{value} << 8;
  }
  return value & 0xFF;
}
uint32_t CStrobeLM3567::LEDTorchCurrentLimitSet(unsigned short selector, unsigned short value) {
  if (selector == 0) {
    limits_.torchMax = uint32_t{value} << 8;
    limits_.torchScale = kOne;
  } else {
    limits_.torchScale = uint32_t{value} << 8;
  }
  return value;
}
uint32_t CStrobeLM3567::LEDFlashlightCurrentLimitSet(unsigned short selector,
                                                     unsigned short value) {
  if (selector == 0) {
    limits_.flashlightMax = uint32_t{value} << 8;
    limits_.flashlightScale = kOne;
  } else {
    limits_.flashlightScale = uint32_t{value} << 8;
  }
  return value;
}

uint32_t CStrobeLM3567::StrobeNTCStatusGet() {
  uint8_t flags[3] = {};
  const uint8_t at = reg::kFlags;
  if (busController != nullptr) (void)busController->Read(kAddress, &at, 1, flags, 3, kLongest);
  const uint8_t a = flags[0];
  const uint8_t b = flags[1];
  const uint8_t c = flags[2];
  if ((a & 0x3F) != 0 || b != 0 || (c & 0x57) != 0) {
    if ((b & 0x10) != 0) ++ivfmTrips_;
    VRN_ERROR("Strobe Error: 0x%02X%02X%02X", a, b, c);
    const auto on = [](uint8_t byte, unsigned bit, const char* name) {
      return ((byte >> bit) & 1) != 0 ? name : "";
    };
    CLogger::Log("Strobe Error: 0x%02X%02X%02X %s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s\n", a, b, c,
                 on(a, 5, "GSMTxFault"), on(a, 4, " IndCurrLmt"),
                 (a & 0x0F) != 0 ? " StrobeTimeout" : "", on(b, 7, " ULVO"), on(b, 6, " OVP"),
                 on(b, 5, " BoostShort"), on(b, 4, " IVFM_Trip"), on(b, 3, " LED4Short"),
                 on(b, 2, " LED3Short"), on(b, 1, " LED2Short"), on(b, 0, " LED1Short"),
                 on(c, 6, " NTCShort"), on(c, 4, " NTCOpen"), on(c, 2, " ThermalFault"),
                 on(c, 1, " TSB"), on(c, 0, " TSD"));
  }
  return c;
}

uint32_t CStrobeLM3567::DurationGet(unsigned int* first, unsigned int* second) {
  if (first != nullptr) *first = 150;
  if (second != nullptr) *second = 10;
  return 0;
}

void CStrobeLM3567::LEDIndicatorContrl(unsigned short, unsigned char, unsigned char) {
  (void)Reset();
}

int CStrobeLM3567::Info() const {
  int printed = CStrobeDriver::Info();
  printed += InfoPrint("  PowerOn = %s\n", powered_ ? "YES" : "NO");
  return printed;
}
