// The LM3566 pair: probe, construction, reset, power, the current limits and the fault read-out.
#include "q6isp/drivers/STROBE/CStrobeLM3566.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/wire/lm3566.h"
#include "q6isp/drivers/STROBE/wire/lm3566_tables.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/STROBE/CStrobeLM3566";

namespace reg = q6isp::wire::lm3566;
namespace tables = q6isp::strobe::lm3566;

constexpr unsigned int kLongest = 0x7FFF'FFFF;
/// The rear flash's trigger pin, written directly through the ISP's window.
constexpr uint64_t kTriggerPin = q6isp::wire::isp_gpio::LevelPin(7);

uint32_t Platform() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}
bool EarlyPlatform(uint32_t platform) { return platform >= 80 && platform <= 83; }

/// The bus that connectivity record 0 names for a flash strobe, or null.
CSMBusController* FlashBus(bool second, int32_t* entry) {
  *entry = -1;
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return nullptr;
  const sChannelConnectivity* record = configurator->ConnectivitiesGet(0);
  if (record == nullptr) return nullptr;
  *entry = second ? record->strobeBBus : record->strobeABus;
  if (*entry < 0) return nullptr;
  return configurator->SMBInstanceGet(static_cast<uint32_t>(*entry));
}

/// The probe's bus on each platform.
CSMBusController* ProbeBus(CSMBusController* given) {
  int32_t entry = -1;
  switch (Platform()) {
    case 80:
    case 81:
    case 82:
    case 83:
    case 167:
    case 168:
    case 169:
    case 170: {
      CSMBusController* bus = FlashBus(false, &entry);
      return entry >= 0 ? bus : given;
    }
    case 160:
    case 161:
    case 162:
    case 164:
    case 194:
    case 195:
    case 196:
      return CSystemConfigurator::instance != nullptr
                 ? CSystemConfigurator::instance->SMBInstanceGet(3)
                 : nullptr;
    case 172:
    case 173:
    case 175: {
      CSMBusController* bus = FlashBus(false, &entry);
      CLogger::Log(
          "LM3566 Fallix for Q8 devices mapping: vcConnect->I2Cs[I2C_FLASH_STROBE0]: 0x%x\n",
          static_cast<unsigned>(entry));
      return entry >= 0 ? bus : given;
    }
    default:
      return given;
  }
}

bool ReadRevision(CSMBusController* bus, uint8_t address, uint8_t* revision) {
  const uint8_t sub = reg::kRevision;
  return bus != nullptr && bus->Read(address, &sub, 1, revision, 1, kLongest) == 0;
}

}  // namespace

CStrobeDriver* CStrobeLM3566::IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                         unsigned long) {
  bus = ProbeBus(bus);
  uint8_t revision = 0;
  if (!ReadRevision(bus, reg::kPrimaryAddress, &revision)) {
    if (bus != nullptr) bus->ErrorCountAdd(-1);
    return nullptr;
  }
  if (revision < reg::kFirstRevision) {
    CLogger::Print("Fallix Strobe Driver Revision < 3 Error. REV: %d\n", revision);
    return nullptr;
  }
  return new CStrobeLM3566(name, parent, bus);
}

CStrobeLM3566::CStrobeLM3566(const char* name, CObject* parent, CSMBusController* bus)
    : CStrobeDriver(name, parent, hal::Window(), bus, kPrimaryAddress),
      limits_{.preFlashMax = 50 * CStrobeDriver::kOne,
              .mainFlashMax = 0xF302,
              .torchMax = 50 * CStrobeDriver::kOne,
              .flashlightMax = 100 * CStrobeDriver::kOne},
      platform_(Platform()),
      pinWindow_(hal::Address(kTriggerPin)),
      color_(q6isp::strobe::kLM3566Scales, 0.35f) {
  NTCEnableSet(1);
  (void)LEDColorParamsConfig(tables::kColorCctMin, tables::kColorCctMax, tables::kColorRows,
                             tables::kColorTable.data());
  (void)LEDLumaParamsConfig(tables::kLumaWarmReference, tables::kLumaRows,
                            tables::kLumaTable.data());
  uint8_t revision = 0;
  (void)ReadRevision(busController, kPrimaryAddress, &revision);
  // The second chip: the bus that record 0 names for flash strobe 1, when a chip answers there.
  int32_t entry = -1;
  CSMBusController* second = FlashBus(true, &entry);
  if (second != nullptr && !ReadRevision(second, kSecondaryAddress, &revision)) {
    second->ErrorCountAdd(-1);
    second = nullptr;
  }
  secondaryBus_ = second;
  if (secondaryBus_ == nullptr) VRN_ERROR("Strobe Fallix 2 not found \n");
  (void)Reset();
  PowerOff();
  SetLEDType(kFlashLEDDualChip, 0);
}

CStrobeLM3566::~CStrobeLM3566() = default;

void CStrobeLM3566::WriteByte(CSMBusController* bus, uint8_t address, uint8_t r,
                              uint8_t value) const {
  if (bus == nullptr) return;
  (void)bus->EnqueueQuickWrite(address, r, 1, value, 1, kLongest);
  (void)bus->Trigger(false, kI2CUpdateNoCheck, 0);
}

void CStrobeLM3566::WritePair(CSMBusController* bus, uint8_t address, uint8_t r,
                              uint16_t value) const {
  if (bus == nullptr) return;
  (void)bus->EnqueueQuickWrite(address, r, 1, value, 2, kLongest);
  (void)bus->Trigger(false, kI2CUpdateNoCheck, 0);
}

bool CStrobeLM3566::ReadByte(CSMBusController* bus, uint8_t address, uint8_t r,
                             uint8_t* value) const {
  return bus != nullptr && bus->Read(address, &r, 1, value, 1, kLongest) == 0;
}

void CStrobeLM3566::WriteBoth(uint8_t r, uint8_t value) const {
  WriteByte(busController, kPrimaryAddress, r, value);
  if (secondaryBus_ != nullptr) WriteByte(secondaryBus_, kSecondaryAddress, r, value);
}

void CStrobeLM3566::PinWrite(uint32_t word) const { pinWindow_.write32(0, word); }

uint8_t CStrobeLM3566::IvfmByte(const char* operation, bool atReset) {
  const uint32_t millivolts = CSystemConfigurator::instance != nullptr
                                  ? CSystemConfigurator::instance->GetDeviceStrobeIVFMVoltageMap()
                                  : 0;
  const auto level = static_cast<uint8_t>((millivolts / 100 + 6) % 8);
  const uint8_t low = atReset && EarlyPlatform(platform_) ? 0x01 : 0x41;
  const uint32_t override = moduleSettings.ivfmOverride;
  if (atReset) {
    uint8_t chosen = level;
    if (override >= 1 && override <= 7) {
      chosen = static_cast<uint8_t>(override);
      CLogger::Log("IVFMThreshold Override: voltage value: %f V\n",
                   2.6 + static_cast<double>(override));
    }
    ivfmByte_ = static_cast<uint8_t>(reg::kIvfmLevel.mask() & (uint64_t{chosen} << 3)) | low;
    return ivfmByte_;
  }
  if (override != 0) {
    ivfmByte_ =
        static_cast<uint8_t>((ivfmByte_ & ~reg::kIvfmLevel.mask()) | (uint64_t{override & 7} << 3));
    CLogger::Log("%s: IVFMThreshold Override: reg: 0x%x\n", operation, ivfmByte_);
  } else {
    ivfmByte_ = static_cast<uint8_t>(uint32_t{level} << 3 | low);
  }
  return ivfmByte_;
}

uint8_t CStrobeLM3566::NtcByte(bool inSetTorch) const {
  const uint32_t millivolts = CSystemConfigurator::instance != nullptr
                                  ? CSystemConfigurator::instance->GetDeviceStrobeNTCVoltageMap()
                                  : 0;
  uint8_t level = 4;
  switch (millivolts) {
    case 200:
      level = 0;
      break;
    case 300:
      level = 1;
      break;
    case 400:
      level = 2;
      break;
    case 500:
      level = 3;
      break;
    case 700:
      level = 5;
      break;
    case 800:
      level = 6;
      break;
    case 900:
      level = 7;
      break;
    default:
      break;
  }
  uint8_t base = 0x40;
  if (EarlyPlatform(platform_)) base = 0x10;
  if (platform_ == CSystemConfigurator::kBoardT8Q && inSetTorch) base = 0x00;
  auto byte = static_cast<uint8_t>(base | level << 1 | (moduleSettings.ntcEnable != 0 ? 1 : 0));
  const uint32_t n = moduleSettings.ntcOverride;
  if (n >= 2 && n <= 9) {
    byte = static_cast<uint8_t>((byte & 0x51) | ((2 * n + 12) & 0x0E));
    CLogger::Log("NTCThreshold Override: reg value: 0x%x\n", byte);
  } else if (n != 0) {
    CLogger::Log("NTCThreshold Override value must be between 2-9: %d\n", static_cast<int>(n));
  }
  return byte;
}

void CStrobeLM3566::ResetChip(CSMBusController* bus, uint8_t address) {
  WritePair(bus, address, reg::kEnable, static_cast<uint16_t>(reg::kEnableOff << 8 | ivfmByte_));
  WritePair(bus, address, reg::kNtcSetup,
            static_cast<uint16_t>(reg::kNtcSetupValue << 8 | ntcByte_));
  WriteByte(bus, address, reg::kEnable, reg::kEnableIdle);
}

uint32_t CStrobeLM3566::Reset() {
  uint8_t enable = 0;
  if (!ReadByte(busController, kPrimaryAddress, reg::kEnable, &enable) ||
      enable != reg::kEnablePowerUp) {
    return 0;
  }
  uint8_t flags[2] = {};
  const uint8_t flagsAt = reg::kFlagsA;
  (void)busController->Read(kPrimaryAddress, &flagsAt, 1, flags, 2, kLongest);
  chipCount_ = 1;
  (void)ReadByte(busController, kPrimaryAddress, reg::kEnable, &enable);
  const bool lit = torchOn_ || reg::kLed1Enable.in(enable) || reg::kLed2Enable.in(enable);
  if (!lit) {
    WriteByte(busController, kPrimaryAddress, reg::kEnable, reg::kEnableOff);
    (void)IvfmByte("Reset", true);
    const uint32_t ntcMillivolts =
        CSystemConfigurator::instance != nullptr
            ? CSystemConfigurator::instance->GetDeviceStrobeNTCVoltageMap()
            : 0;
    CLogger::Print("%s: ntcVoltage: %d mV\n", "Reset", static_cast<int>(ntcMillivolts));
    ntcByte_ = NtcByte(false);
    ResetChip(busController, kPrimaryAddress);
    // ResetChip starts with 0x01-0x02; the primary's 0x01 = 0x00 above comes first.
    if (secondaryBus_ != nullptr) {
      (void)secondaryBus_->Read(kSecondaryAddress, &flagsAt, 1, flags, 2, kLongest);
      chipCount_ = 2;
      ResetChip(secondaryBus_, kSecondaryAddress);
    }
  }
  powered_ = true;
  if (platform_ == 164) WriteBoth(reg::kPlatform164, reg::kPlatform164Value);
  return 0;
}

void CStrobeLM3566::PowerOn() {
  powered_ = true;
  (void)Reset();
  (void)Standby(true);
}

void CStrobeLM3566::PowerOff() {
  if (powered_) {
    (void)Standby(true);
    powered_ = false;
  }
  torchOn_ = false;
  for (bool& on : ledOn_) on = false;
}

uint32_t CStrobeLM3566::Standby(bool standby) {
  if (standby) {
    WriteBoth(reg::kEnable, reg::kEnableIdle);
    if (platform_ == CSystemConfigurator::kBoardT8Q) PinWrite(0);
  }
  torchOn_ = false;
  for (bool& on : ledOn_) on = false;
  return 0;
}

/// One current limit: its operation, its two words, when its maximum warns, and what else it does.
struct CStrobeLM3566::sLimitRow {
  const char* operation;
  uint32_t q6isp::strobe::sFlashLimits::* maximum;
  uint32_t q6isp::strobe::sFlashLimits::* scale;
  unsigned short maxWarnAbove;  ///< 8.8; the main flash warns from this value on.
  bool warnAtValue;
  bool maxResetsScale;
  bool lowScaleIgnored;  ///< A scale below 17 is not stored.
};

namespace {
using Limits = q6isp::strobe::sFlashLimits;
}  // namespace

constinit const CStrobeLM3566::sLimitRow CStrobeLM3566::kLimitRows[] = {
    {"LEDPreFlashCurrentLimitSet", &Limits::preFlashMax, &Limits::preFlashScale, 0x3200, false,
     false, false},
    {"LEDMainFlashCurrentLimitSet", &Limits::mainFlashMax, &Limits::mainFlashScale, 0xF4, true,
     true, true},
    {"LEDTorchCurrentLimitSet", &Limits::torchMax, &Limits::torchScale, 0x3200, false, true, false},
    {"LEDFlashlightCurrentLimitSet", &Limits::flashlightMax, &Limits::flashlightScale, 0x6400,
     false, true, false},
};

uint32_t CStrobeLM3566::LimitSet(const sLimitRow& row, unsigned short selector,
                                 unsigned short value) {
  const uint32_t fixed = uint32_t{value} << 8;
  const bool pre = &row == &kLimitRows[0];
  if (selector == 0) {
    if (row.warnAtValue ? value >= row.maxWarnAbove : value > row.maxWarnAbove) {
      if (pre) {
        CLogger::Log("LEDPreFlashCurrentLimitSet: Exceeding preset Max: 0x%x\n", fixed);
      } else {
        CLogger::Log("%s: Exceeding preset Max: 0x%x\n", row.operation, fixed);
      }
    }
    limits_.*row.maximum = fixed;
    if (row.maxResetsScale) limits_.*row.scale = CStrobeDriver::kOne;
    return value;
  }
  if (row.lowScaleIgnored && value < 17) {
    CLogger::Log("%s: level too low: 0x%04x, ignoring value.\n", row.operation, fixed);
    return value;
  }
  if (value > 0x100) {
    if (pre) {
      CLogger::Log("LEDPreFlashCurrentLimitSet: Exceeding preset 100%%: 0x%x\n", fixed);
    } else {
      CLogger::Log("%s: Exceeding preset 100%%: 0x%x\n", row.operation, fixed);
    }
  }
  limits_.*row.scale = fixed;
  return value;
}

uint32_t CStrobeLM3566::LEDPreFlashCurrentLimitSet(unsigned short selector, unsigned short value) {
  return LimitSet(kLimitRows[0], selector, value);
}
uint32_t CStrobeLM3566::LEDMainFlashCurrentLimitSet(unsigned short selector, unsigned short value) {
  return LimitSet(kLimitRows[1], selector, value) & 0xFF;
}
uint32_t CStrobeLM3566::LEDTorchCurrentLimitSet(unsigned short selector, unsigned short value) {
  return LimitSet(kLimitRows[2], selector, value);
}
uint32_t CStrobeLM3566::LEDFlashlightCurrentLimitSet(unsigned short selector,
                                                     unsigned short value) {
  return LimitSet(kLimitRows[3], selector, value);
}

/// The names of the set flags, for the fault line.
struct sFlagNames {
  const char* names[6];
};
static sFlagNames FlagNames(uint8_t a, uint8_t b) {
  return {{(a & 0x01) ? "StrobeTimeout" : "", (a & 0x78) ? " LEDShort" : "",
           (a & 0x80) ? " GSMTxFault" : "", (b & 0x01) ? " ThermalFault" : "",
           (b & 0x04) ? " IVFM_Trip" : "", (b & 0x18) ? " NTCOpen_Short" : ""}};
}

void CStrobeLM3566::FlagsLog(bool secondary, uint8_t a, uint8_t b) const {
  const sFlagNames n = FlagNames(a, b);
  if (secondary) {
    VRN_ERROR("Strobe2 Error: 0x%02X%02x\n", a, b);
    CLogger::Log("Strobe2 Error: 0x%02X%02X %s%s%s%s%s%s\n", a, b, n.names[0], n.names[1],
                 n.names[2], n.names[3], n.names[4], n.names[5]);
  } else {
    VRN_ERROR("Strobe Error: 0x%02X%02x\n", a, b);
    CLogger::Log("Strobe Error: 0x%02X%02X %s%s%s%s%s%s\n", a, b, n.names[0], n.names[1],
                 n.names[2], n.names[3], n.names[4], n.names[5]);
  }
}

uint32_t CStrobeLM3566::StrobeNTCStatusGet() {
  const uint8_t at = reg::kFlagsA;
  uint8_t primary[2] = {};
  if (busController != nullptr)
    (void)busController->Read(kPrimaryAddress, &at, 1, primary, 2, kLongest);
  if (primary[0] != 0 || primary[1] != 0) FlagsLog(false, primary[0], primary[1]);
  uint8_t secondary[2] = {};
  if (secondaryBus_ != nullptr) {
    (void)secondaryBus_->Read(kSecondaryAddress, &at, 1, secondary, 2, kLongest);
    if (secondary[0] != 0 || secondary[1] != 0) FlagsLog(true, secondary[0], secondary[1]);
  }
  return primary[1] | secondary[1];
}

uint32_t CStrobeLM3566::DurationGet(unsigned int* first, unsigned int* second) {
  if (first != nullptr) *first = 350;
  if (second != nullptr) *second = 10;
  return 0;
}

void CStrobeLM3566::LEDIndicatorContrl(unsigned short, unsigned char, unsigned char) {
  (void)Reset();
}

int CStrobeLM3566::Info() const {
  int printed = CStrobeDriver::Info();
  printed += InfoPrint("  PowerOn = %s\n", powered_ ? "YES" : "NO");
  return printed;
}
