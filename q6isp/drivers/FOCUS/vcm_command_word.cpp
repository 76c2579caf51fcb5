// The chips at 0x0C moved by bare 16-bit command words, most significant byte first: AD5820,
// DW9712 and DW9717A. Each row says how its chip is identified and how it codes a move.
#include <algorithm>
#include <cstdlib>

#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"

using namespace q6isp::focus;

namespace {
constexpr uint16_t kAddress = 0x0C;
constexpr uint16_t kBigMove = 128;  ///< DW9712: codes from which a move takes the slower mode.

enum class Coding : uint8_t { kAd5820, kDw9712, kDw9717A };
}  // namespace

struct CAutoFocusCommandWord::Chip {
  uint32_t identity;
  uint16_t focusId;  ///< Accepted besides 0xFFFF.
  Coding coding;
  uint16_t powerDown;
  uint16_t setUp;      ///< Sent after a successful probe; 0 for none.
  uint32_t rampDelay;  ///< ns; 0 keeps the base's landing.
};

namespace {
constexpr CAutoFocusCommandWord::Chip kAD5820{.identity = 0x5820,
                                              .focusId = 3,
                                              .coding = Coding::kAd5820,
                                              .powerDown = 0x8001,
                                              .setUp = 0,
                                              .rampDelay = 0};
constexpr CAutoFocusCommandWord::Chip kDW9712{.identity = 0x9712,
                                              .focusId = 1,
                                              .coding = Coding::kDw9712,
                                              .powerDown = 0x8000,
                                              .setUp = 0,
                                              .rampDelay = 1000000};
constexpr CAutoFocusCommandWord::Chip kDW9717A{.identity = 0x9717A,
                                               .focusId = 5,
                                               .coding = Coding::kDw9717A,
                                               .powerDown = 0x8000,
                                               .setUp = 0x41C0,
                                               .rampDelay = 0};

/// DW9712's ramp down takes 2 codes a call whatever the ramp step (the test is on the step).
constexpr uint16_t kDw9712RampDown = 2;
constexpr uint16_t kDw9712Slow = 5;
constexpr uint16_t kDw9712Slower = 11;
}  // namespace

CAutoFocusDevice* CAutoFocusCommandWord::Probe(const Chip& chip, CSMBusController* bus,
                                               const char* name, CObject* parent,
                                               const sCImageSensorInfo* sensor) {
  if (!FocusIdIs(FocusIdOf(sensor), kNoFocusId, chip.focusId)) return nullptr;
  uint8_t answer[2];
  if (!ProbeRead(*bus, kAddress, 0, 0, answer, sizeof answer)) return nullptr;
  auto* driver = new CAutoFocusCommandWord(name, parent, bus, chip);
  if (chip.setUp != 0) (void)driver->Send(chip.setUp);
  return driver;
}

CAutoFocusDevice* CAutoFocusAD5820::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo* sensor,
                                               unsigned long) {
  return Probe(kAD5820, bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusDW9712::IsAttached(CSMBusController* bus, const char* name,
                                               CObject* parent, const sCImageSensorInfo* sensor,
                                               unsigned long) {
  return Probe(kDW9712, bus, name, parent, sensor);
}

CAutoFocusDevice* CAutoFocusDW9717A::IsAttached(CSMBusController* bus, const char* name,
                                                CObject* parent, const sCImageSensorInfo* sensor,
                                                unsigned long) {
  return Probe(kDW9717A, bus, name, parent, sensor);
}

CAutoFocusCommandWord::CAutoFocusCommandWord(const char* name, CObject* parent,
                                             CSMBusController* bus, const Chip& chip)
    : CAutoFocusDevice(name, parent, bus, kAddress), chip(chip) {
  stepSize = 143;
  CAutoFocusDevice::FocusLimitsSet(96, 496);
  currentPosition = resetPosition = 0;
}

uint32_t CAutoFocusCommandWord::IDGet() const { return chip.identity; }

uint32_t CAutoFocusCommandWord::Send(uint16_t word) {
  return SendWord(*focusBusController, kAddress, word, 2);
}

int CAutoFocusCommandWord::MoveToPosition(unsigned short position) {
  const uint16_t dac = LogicalToDac(minPosition, maxPosition, position);
  const bool slew = slewRateControl != 0;
  uint16_t word = 0;
  switch (chip.coding) {
    case Coding::kAd5820:
      word = static_cast<uint16_t>(((dac & 0xFFF) << 4) | (slew ? 0xF : 0x1));
      break;
    case Coding::kDw9712: {
      const int distance = std::abs(int{dac} - int{currentDAC});
      word = static_cast<uint16_t>(dac * 16);
      if (slew) word += distance < kBigMove ? kDw9712Slow : kDw9712Slower;
      break;
    }
    case Coding::kDw9717A:
      word = static_cast<uint16_t>((dac * 16 + (slew ? 4 : 0)) & 0xFFFC);
      break;
  }
  const uint32_t result = Send(word);
  currentPosition = position;
  currentDAC = dac;
  return static_cast<int>(result);
}

uint32_t CAutoFocusCommandWord::Standby(bool enter) {
  if (!enter) {
    powerState = 2;
    return 0;
  }
  if (PowerStateGet() == 1) return 0;
  if (chip.coding == Coding::kAd5820 || currentDAC != 0) (void)Send(chip.powerDown);
  powerState = 1;
  return 0;
}

int CAutoFocusCommandWord::InfinityToStandby(unsigned int* delay) {
  if (chip.coding != Coding::kDw9712) return CAutoFocusDevice::InfinityToStandby(delay);
  if (delay != nullptr) *delay = chip.rampDelay;
  if (currentDAC >= actuatorSetting) {
    currentDAC = static_cast<uint16_t>(std::max(0, currentDAC - kDw9712RampDown));
    (void)Send(static_cast<uint16_t>(currentDAC * 16 + kDw9712Slow));
    return currentDAC == 0 ? 1 : 0;
  }
  (void)Standby(true);
  currentDAC = 0;
  return 1;
}

int CAutoFocusCommandWord::StandbyToInfinity(unsigned int* delay) {
  if (chip.coding != Coding::kDw9712) return CAutoFocusDevice::StandbyToInfinity(delay);
  if (delay != nullptr) *delay = chip.rampDelay;
  if (currentDAC == minPosition) return 1;
  currentDAC = std::min<uint16_t>(currentDAC + actuatorSetting, minPosition);
  // The ramp moves at the chip's direct mode: the DAC alone in bits 4-13.
  (void)Send(static_cast<uint16_t>(currentDAC << 4));
  return 0;
}

uint32_t CAutoFocusCommandWord::InfinityToStandbyDelayGet() {
  if (chip.coding != Coding::kDw9712) return CAutoFocusDevice::InfinityToStandbyDelayGet();
  return (actuatorSetting == 0 ? 0 : minPosition / actuatorSetting) * chip.rampDelay;
}

uint32_t CAutoFocusCommandWord::StandbyToInfinityDelayGet() { return InfinityToStandbyDelayGet(); }
