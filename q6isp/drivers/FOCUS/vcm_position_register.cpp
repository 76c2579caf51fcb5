// The chips with a 16-bit position register behind a one-byte sub-address: the AD5823 (register
// 0x04, bit 10 the chip's own ringing control) and the DW9718 (register 0x02).
#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"

using namespace q6isp::focus;

namespace {
constexpr uint16_t kAddress = 0x0C;
constexpr uint32_t kSettling = 30000;
constexpr uint32_t kParkingDelay = 800000;
constexpr uint32_t kWakingDelay = 30000000;
constexpr uint16_t kAd5823Ringing = 0x0400;

struct Write {
  uint8_t reg;
  uint16_t value;
  uint8_t bytes;
  uint8_t waitTicks;  ///< Before the next write.
};
}  // namespace

struct CAutoFocusPositionRegister::Chip {
  uint32_t identity;
  uint16_t focusId;        ///< Accepted besides 0xFFFF.
  bool probeBySubAddress;  ///< The identity read names register `probeRegister`.
  uint8_t probeRegister;
  bool resetAtProbe;
  bool resetOnWake;  ///< Both chips repeat their reset when woken.
  uint8_t positionRegister;
  uint16_t slewBit;  ///< Set in a move while slew-rate control is on.
  const Write* reset;
  uint8_t resetWrites;
  uint16_t maximum;
};

namespace {
constexpr Write kAd5823Reset[] = {{0x01, 0x01, 1, 0}, {0x02, 0x0274, 2, 0}};
constexpr Write kDw9718Reset[] = {{0x00, 0x01, 1, 0},   {0x00, 0x00, 1, 1}, {0x01, 0x31, 1, 1},
                                  {0x02, 0x0000, 2, 0}, {0x04, 0x30, 1, 0}, {0x05, 0x60, 1, 0}};

constexpr CAutoFocusPositionRegister::Chip kAD5823{.identity = 0x5823,
                                                   .focusId = 4,
                                                   .probeBySubAddress = true,
                                                   .probeRegister = 0x02,
                                                   .resetAtProbe = false,
                                                   .resetOnWake = true,
                                                   .positionRegister = 0x04,
                                                   .slewBit = kAd5823Ringing,
                                                   .reset = kAd5823Reset,
                                                   .resetWrites = 2,
                                                   .maximum = 496};
constexpr CAutoFocusPositionRegister::Chip kDW9718{.identity = 0x9718,
                                                   .focusId = 132,
                                                   .probeBySubAddress = false,
                                                   .probeRegister = 0,
                                                   .resetAtProbe = true,
                                                   .resetOnWake = true,
                                                   .positionRegister = 0x02,
                                                   .slewBit = 0,
                                                   .reset = kDw9718Reset,
                                                   .resetWrites = 6,
                                                   .maximum = 1008};
}  // namespace

CAutoFocusDevice* CAutoFocusPositionRegister::Probe(const Chip& chip, CSMBusController* bus,
                                                    const char* name, CObject* parent,
                                                    const sCImageSensorInfo* sensor) {
  if (!FocusIdIs(FocusIdOf(sensor), kNoFocusId, chip.focusId)) return nullptr;
  uint8_t answer = 0;
  if (!ProbeRead(*bus, kAddress, chip.probeRegister, chip.probeBySubAddress ? 1 : 0, &answer, 1)) {
    return nullptr;
  }
  auto* driver = new CAutoFocusPositionRegister(name, parent, bus, chip);
  if (chip.resetAtProbe) (void)driver->Reset();
  return driver;
}

CAutoFocusDevice* CAutoFocusAD5823::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo* sensor,
                                               unsigned long) {
  return Probe(kAD5823, bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusDW9718::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo* sensor,
                                               unsigned long) {
  return Probe(kDW9718, bus, name, parent, sensor);
}

CAutoFocusPositionRegister::CAutoFocusPositionRegister(const char* name, CObject* parent,
                                                       CSMBusController* bus, const Chip& chip)
    : CAutoFocusDevice(name, parent, bus, kAddress), chip(chip) {
  stepSize = 143;
  actuatorSetting = 3;
  CAutoFocusDevice::FocusLimitsSet(96, chip.maximum);
  currentPosition = resetPosition = 0;
}

uint32_t CAutoFocusPositionRegister::IDGet() const { return chip.identity; }

uint32_t CAutoFocusPositionRegister::Send(uint8_t reg, uint32_t value, unsigned bytes) {
  return SendRegister(*focusBusController, kAddress, reg, 1, value, bytes);
}

uint32_t CAutoFocusPositionRegister::SendPosition(uint16_t dac, bool slew) {
  const uint16_t value = slew ? (dac | chip.slewBit) : (dac & ~chip.slewBit);
  return Send(chip.positionRegister, value, 2);
}

uint32_t CAutoFocusPositionRegister::Reset() {
  uint32_t result = 0;
  for (unsigned i = 0; i < chip.resetWrites; ++i) {
    const Write& write = chip.reset[i];
    result = Send(write.reg, write.value, write.bytes);
    if (write.waitTicks != 0) WaitTicks(write.waitTicks);
  }
  return result;
}

int CAutoFocusPositionRegister::MoveToPosition(unsigned short position) {
  const uint16_t dac = LogicalToDac(minPosition, maxPosition, position);
  const uint32_t result = SendPosition(dac, slewRateControl != 0);
  currentPosition = position;
  currentDAC = dac;
  return static_cast<int>(result);
}

uint32_t CAutoFocusPositionRegister::Standby(bool enter) {
  if (!enter) {
    if (chip.resetOnWake) (void)Reset();
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() == 1) return 0;
  if (currentDAC != 0) (void)Send(chip.positionRegister, 0x0000, 2);
  powerState = 1;
  return 0;
}

int CAutoFocusPositionRegister::InfinityToStandby(unsigned int* delay) {
  if (delay != nullptr) *delay = kParkingDelay;
  if (currentDAC >= actuatorSetting) {
    currentDAC = static_cast<uint16_t>(currentDAC - actuatorSetting);
    (void)SendPosition(currentDAC, false);
    return currentDAC == 0 ? 1 : 0;
  }
  (void)Standby(true);
  currentDAC = 0;
  return 1;
}

int CAutoFocusPositionRegister::StandbyToInfinity(unsigned int* delay) {
  if (delay != nullptr) *delay = kWakingDelay;
  if (currentDAC == minPosition) return 1;
  currentDAC = minPosition;
  (void)SendPosition(currentDAC, true);
  return 0;
}

uint32_t CAutoFocusPositionRegister::InfinityToStandbyDelayGet() {
  return base::DivideOrZero(uint32_t{minPosition}, uint32_t{actuatorSetting}) * kParkingDelay;
}

uint32_t CAutoFocusPositionRegister::StandbyToInfinityDelayGet() {
  return InfinityToStandbyDelayGet();
}

uint32_t CAutoFocusPositionRegister::SettlingTimeGet() { return kSettling; }

void CAutoFocusPositionRegister::SoftwareSlewRateControlConfigGet(
    CAutoFocusSoftwareSlewRateConfigGet* record, bool towardInfinity) {
  // The DW9718's record is the base's; the AD5823 keeps the base's operation too.
  CAutoFocusDevice::SoftwareSlewRateControlConfigGet(record, towardInfinity);
}
