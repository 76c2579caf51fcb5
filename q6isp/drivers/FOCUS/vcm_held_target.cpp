// The SX8750 (0x0C, 16-bit registers, position in register 0x00 clamped to 320-620) and the
// STAMFI (0x70, 8-bit registers), which moves its lens by a discharge cycle followed by a charge
// cycle whose widths set the position. Both can hold a fixed position while focus is disabled.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"

using namespace q6isp::focus;

namespace {
constexpr char kLogSource[] = "q6isp/drivers/FOCUS/vcm_held_target";
constexpr uint16_t kSx8750Address = 0x0C;
constexpr uint16_t kStamfiAddress = 0x70;
constexpr uint16_t kLowest = 320;  ///< Both chips' travel, in DAC units.
constexpr uint16_t kHighest = 620;
constexpr uint32_t kSettling = 30000;
constexpr uint32_t kLandingDelay = 33333000;

uint16_t Clamped(uint16_t dac) { return std::clamp(dac, kLowest, kHighest) & 0x3FF; }

struct Setting {
  uint8_t reg;
  uint16_t value;
};
constexpr Setting kSx8750Reset[] = {{0x00, 0x0001}, {0x01, 0x0040}, {0x09, 0x002C}, {0x0A, 0x000D},
                                    {0x0B, 0x0007}, {0x0C, 0x0000}, {0x02, 0x0000}};
constexpr Setting kStamfiSettings[] = {
    {0x04, 0x01}, {0x05, 0x02}, {0x09, 0x04}, {0x0B, 0x08}, {0x0C, 0x04}, {0x0D, 0x08},
    {0x0E, 0x00}, {0x0F, 0x02}, {0x10, 0x00}, {0x14, 0x07}, {0x1D, 0x30}, {0x1E, 0x00},
    {0x29, 0x5A}, {0x2A, 0x6C}, {0x2B, 0x67}, {0x2C, 0x01}, {0x2D, 0x00}};

namespace stamfi {
constexpr uint8_t kStatus0 = 0x06, kStatus1 = 0x07, kCommand = 0x08, kMode = 0x09;
constexpr uint8_t kStart = 0x0A, kWidth = 0x11, kPeriodLow = 0x12, kPeriodHigh = 0x13;
constexpr uint8_t kCheck = 0x2D;
constexpr uint8_t kChargeBit = 0x80;
constexpr uint8_t kSoftReset = 0x80;
constexpr uint32_t kWarmUpWidth = 500, kWarmUpPeriod = 4000;
constexpr int kWarmUpRounds = 10;
}  // namespace stamfi
}  // namespace

CAutoFocusHeldTarget::CAutoFocusHeldTarget(const char* name, CObject* parent, CSMBusController* bus,
                                           unsigned long address)
    : CAutoFocusDevice(name, parent, bus, address) {
  stepSize = 143;
  CAutoFocusDevice::FocusLimitsSet(kLowest, kHighest);
  actuatorSetting = 3;
  currentPosition = resetPosition = kLowest;
  focusEnabled = 1;
  dacLimiting = 1;
}

int CAutoFocusHeldTarget::FocusEnable(bool enable, unsigned short position) {
  focusEnabled = enable;
  disabledPosition = position;
  return 0;
}

uint32_t CAutoFocusHeldTarget::SettlingTimeGet() { return kSettling; }
uint32_t CAutoFocusHeldTarget::InfinityToStandbyDelayGet() { return kLandingDelay; }
uint32_t CAutoFocusHeldTarget::StandbyToInfinityDelayGet() { return kLandingDelay; }

// SX8750.

CAutoFocusDevice* CAutoFocusSX8750::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long) {
  uint8_t identity[2];
  if (!ProbeRead(*bus, kSx8750Address, 0x00, 1, identity, 2)) return nullptr;
  if (identity[0] != 0x01 || identity[1] != 0x40) return nullptr;
  return new CAutoFocusSX8750(name, parent, bus);
}

CAutoFocusSX8750::CAutoFocusSX8750(const char* name, CObject* parent, CSMBusController* bus)
    : CAutoFocusHeldTarget(name, parent, bus, kSx8750Address) {
  currentDAC = targetPosition = disabledPosition = kLowest;
  (void)Reset();
}

CAutoFocusSX8750::~CAutoFocusSX8750() {
  if (PowerStateGet() != 1 && focusEnabled != 0 && currentDAC != kLowest) {
    (void)WritePosition(kLowest);
  }
  powerState = 1;
}

uint32_t CAutoFocusSX8750::IDGet() const { return 0x8750; }

uint32_t CAutoFocusSX8750::Reset() {
  for (const Setting& setting : kSx8750Reset) {
    (void)EnqueueRegister(*focusBusController, kSx8750Address, setting.reg, 1, setting.value, 2);
  }
  (void)TriggerStaged(*focusBusController);
  return 0;
}

uint32_t CAutoFocusSX8750::WritePosition(uint16_t dac) {
  return SendRegister(*focusBusController, kSx8750Address, 0x00, 1, Clamped(dac), 2);
}

int CAutoFocusSX8750::MoveToPosition(unsigned short position) {
  const uint16_t dac = LogicalToDac(minPosition, maxPosition, position);
  targetPosition = currentDAC = dac;
  currentPosition = position;
  return static_cast<int>(WritePosition(dac));
}

uint32_t CAutoFocusSX8750::Standby(bool enter) {
  if (!enter) {
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() == 1) return 0;
  if (focusEnabled != 0 && currentDAC != kLowest) (void)WritePosition(kLowest);
  currentDAC = kLowest;
  powerState = 1;
  return 0;
}

int CAutoFocusSX8750::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = kLandingDelay;
  if (focusEnabled == 0) {
    (void)WritePosition(disabledPosition);
    (void)Standby(true);
  } else if (currentDAC != kLowest) {
    currentDAC = targetPosition = kLowest;
    (void)WritePosition(kLowest);
  } else {
    (void)Standby(true);
    currentDAC = targetPosition = kLowest;
  }
  return 1;
}

int CAutoFocusSX8750::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kLandingDelay;
  if (focusEnabled == 0) {
    (void)WritePosition(disabledPosition);
    return 1;
  }
  if (targetPosition == minPosition) return 1;
  targetPosition = currentDAC = minPosition;
  (void)WritePosition(minPosition);
  return 0;
}

int CAutoFocusSX8750::FocusEnable(bool enable, unsigned short position) {
  const bool disabling = focusEnabled != 0 && !enable;
  (void)CAutoFocusHeldTarget::FocusEnable(enable, position);
  if (disabling && PowerStateGet() != 1) (void)WritePosition(currentDAC);
  return 0;
}

void CAutoFocusSX8750::SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                                        bool towardInfinity) {
  if (record == nullptr) return;
  *record =
      slewProfile != 0 ? FineLandingRecord(towardInfinity) : CoarseLandingRecord(towardInfinity);
}

// STAMFI.

CAutoFocusDevice* CAutoFocusSTAMFI::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo*,
                                               unsigned long) {
  uint8_t identity[2];
  if (!ProbeRead(*bus, kStamfiAddress, 0x00, 1, identity, 2)) return nullptr;
  if (identity[0] != 0x08 || identity[1] != 0x00) return nullptr;
  auto* driver = new CAutoFocusSTAMFI(name, parent, bus);
  if (driver->Reset() != 0) {
    VRN_LOG_AT(driver->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, "%s: Init failed\n",
               driver->NameGet());
  }
  return driver;
}

CAutoFocusSTAMFI::CAutoFocusSTAMFI(const char* name, CObject* parent, CSMBusController* bus)
    : CAutoFocusHeldTarget(name, parent, bus, kStamfiAddress) {
  currentDAC = 0;
  targetPosition = 0;
  disabledPosition = 0;
}

CAutoFocusSTAMFI::~CAutoFocusSTAMFI() {
  if (PowerStateGet() == 1) return;
  if (focusEnabled != 0) currentDAC = 0;
  powerState = 1;
}

uint32_t CAutoFocusSTAMFI::IDGet() const { return 0x57AF1; }

uint32_t CAutoFocusSTAMFI::ReadStatus() {
  uint8_t value = 0;
  CSMBusController& bus = *focusBusController;
  (void)ReadRegister(bus, kStamfiAddress, stamfi::kCommand, 1, &value, 1);
  (void)ReadRegister(bus, kStamfiAddress, stamfi::kStatus1, 1, &value, 1);
  return ReadRegister(bus, kStamfiAddress, stamfi::kStatus0, 1, &value, 1);
}

uint32_t CAutoFocusSTAMFI::Reset() {
  CSMBusController& bus = *focusBusController;
  uint8_t value = 0;
  (void)SendRegister(bus, kStamfiAddress, stamfi::kStatus1, 1, stamfi::kSoftReset, 1);
  WaitTicks(20);
  for (const Setting& setting : kStamfiSettings) {
    (void)SendRegister(bus, kStamfiAddress, setting.reg, 1, setting.value, 1);
    WaitTicks(2);
  }
  WaitTicks(20);
  (void)ReadRegister(bus, kStamfiAddress, stamfi::kCheck, 1, &value, 1);
  WaitTicks(10);
  for (int round = 0; round < 2; ++round) {
    (void)SendRegister(bus, kStamfiAddress, stamfi::kCommand, 1, 0x01, 1);
    WaitTicks(20);
    (void)ReadStatus();
  }
  (void)SendRegister(bus, kStamfiAddress, stamfi::kMode, 1, 0x04, 1);
  WaitTicks(20);
  const uint32_t result = ReadRegister(bus, kStamfiAddress, stamfi::kMode, 1, &value, 1);
  for (int round = 0; round < stamfi::kWarmUpRounds; ++round) {
    (void)Discharge(stamfi::kWarmUpWidth, stamfi::kWarmUpPeriod);
    (void)Charge(stamfi::kWarmUpWidth, stamfi::kWarmUpPeriod);
  }
  return static_cast<int>(result);
}

uint32_t CAutoFocusSTAMFI::Discharge(uint32_t width, uint32_t period) {
  return Cycle(width, period, false);
}

uint32_t CAutoFocusSTAMFI::Charge(uint32_t width, uint32_t period) {
  return Cycle(width, period, true);
}

uint32_t CAutoFocusSTAMFI::Cycle(uint32_t width, uint32_t period, bool charge) {
  CSMBusController& bus = *focusBusController;
  const float steps = (static_cast<float>(width) - 10) / 10 + 0.5F;
  uint8_t widthCode = base::SaturateCast<uint8_t>(steps);
  if (charge) widthCode |= stamfi::kChargeBit;
  const int32_t n = base::SaturateCast<int32_t>((static_cast<float>(period) - 100) / 100);
  // The cycle's four writes go out together, started by the last.
  (void)EnqueueRegister(bus, kStamfiAddress, stamfi::kWidth, 1, widthCode, 1);
  (void)EnqueueRegister(bus, kStamfiAddress, stamfi::kPeriodLow, 1, static_cast<uint8_t>(n), 1);
  (void)EnqueueRegister(bus, kStamfiAddress, stamfi::kPeriodHigh, 1, n >= 256 ? 1 : 0, 1);
  if (charge) WaitTicks(1);
  (void)EnqueueRegister(bus, kStamfiAddress, stamfi::kStart, 1, 0x00, 1);
  (void)TriggerStaged(bus);
  WaitTicks(base::SaturateCast<int>(static_cast<float>(period) / 1000 + 3.5F + 0.5F));
  return ReadStatus();
}

int CAutoFocusSTAMFI::MoveToPosition(unsigned short position) {
  MoveToPosition(position, 0);
  return static_cast<int>(lastMoveResult);
}

void CAutoFocusSTAMFI::MoveToPosition(unsigned short position, unsigned short fraction) {
  const float span = static_cast<float>(int{maxPosition} - int{minPosition} + 1);
  const float logical = static_cast<float>(position) + static_cast<float>(fraction) / 65536;
  targetPosition =
      static_cast<uint16_t>(minPosition + base::SaturateCast<uint16_t>(logical * span / 256));
  (void)Discharge(stamfi::kWarmUpWidth, stamfi::kWarmUpPeriod);
  const float t = (static_cast<float>(position) * 0.00265098F + 0.024F) * 1000000;
  const float p =
      std::max(static_cast<float>(base::SaturateCast<int32_t>(t / 240 / 100) * 100), 100.0F);
  lastMoveResult =
      Charge(base::SaturateCast<uint32_t>(t / p), base::SaturateCast<uint32_t>(p + 0.5F));
  currentPosition = position;
  currentDAC = targetPosition;
}

uint32_t CAutoFocusSTAMFI::Standby(bool enter) {
  if (!enter) {
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() == 1) return 0;
  if (focusEnabled != 0) currentDAC = 0;
  powerState = 1;
  return 0;
}

int CAutoFocusSTAMFI::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = kLandingDelay;
  if (focusEnabled != 0) {
    if (currentDAC == 0) (void)Standby(true);
    currentDAC = targetPosition = 0;
  } else {
    (void)Standby(true);
  }
  return 1;
}

int CAutoFocusSTAMFI::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kLandingDelay;
  if (focusEnabled == 0 || targetPosition == minPosition) return 1;
  targetPosition = currentDAC = minPosition;
  return 0;
}

void CAutoFocusSTAMFI::SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                                        bool towardInfinity) {
  if (record == nullptr) return;
  *record = {static_cast<uint16_t>(towardInfinity ? 255 : 0),
             1,
             16666,
             static_cast<uint16_t>(towardInfinity ? 0 : 255),
             1,
             1000,
             0,
             1,
             255,
             0};
}
