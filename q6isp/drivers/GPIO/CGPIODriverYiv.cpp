/*
 * Operates a one-pin GPIO expander and its BUCK0 supply through an SMBus controller. Initialize
 * waits for the device, corrects two setup registers where needed, drives the pin low and forgets
 * the last voltage. Pin and setup accesses transfer one byte directly, while SetVoltage converts
 * millivolts to a code, queues it and triggers the bus. The remembered voltage lets SetVoltage
 * skip a repeated request.
 */
#include "q6isp/drivers/GPIO/CGPIODriverYiv.h"

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/GPIO/CGPIODriverYiv";

namespace expander = q6isp::wire::gpio_expander;

constexpr int kMostReads = 6;
constexpr int32_t kRetryMs = 2;
/// The bus's answer for an expander that is not ready yet.
constexpr uint32_t kNotReady = 1;
constexpr int kMinimumMillivolts = 1440;

/// BUCK0's code for `millivolts` at or above the minimum.
uint32_t Buck0Code(int millivolts) {
  // The 64-bit product matters for large arguments: 3,000,000 mV times 1000 is 3,000,000,000,
  // beyond a 32-bit int.
  const int64_t above = int64_t{millivolts} * 1000 - expander::kBuck0BaseMicrovolts;
  // Code 256 would be the first out of range.
  const int64_t span = int64_t{expander::kBuck0MostCode + 1} * expander::kBuck0StepMicrovolts;
  // Division rounds down, so a voltage between two steps takes the lower code; anything past the
  // range gets the highest code.
  return above < span ? static_cast<uint32_t>(above / expander::kBuck0StepMicrovolts)
                      : expander::kBuck0MostCode;
}

}  // namespace

CGPIODriverYiv::CGPIODriverYiv(const char* name, CObject* parent, CSMBusController* bus)
    : CGPIODriver(name, parent, 0, 1) {
  CLogger::Log("YivGPIO: %lu\n", 1ul);
  SMBusControllerSet(bus);
  instance_ = this;
}

CGPIODriverYiv::~CGPIODriverYiv() {
  if (instance_ == this) instance_ = nullptr;
}

uint32_t CGPIODriverYiv::ReadRegister(uint16_t reg, uint8_t* value) {
  const unsigned char subAddr[expander::kAddressBytes] = {static_cast<unsigned char>(reg >> 8),
                                                          static_cast<unsigned char>(reg)};
  return SMBusControllerGet()->Read(expander::kAddress, subAddr, sizeof(subAddr), value, 1,
                                    CSMBusController::kDefaultTimeout);
}

uint32_t CGPIODriverYiv::WriteRegister(uint16_t reg, uint8_t value) {
  return SMBusControllerGet()->Write(expander::kAddress, reg, static_cast<unsigned char>(value),
                                     CSMBusController::kDefaultTimeout);
}

uint32_t CGPIODriverYiv::AwaitExpander(uint8_t* value) {
  uint32_t result = ReadRegister(expander::kSetupA, value);
  // Only kNotReady is retried; success or another error ends the loop at once. Six reads mean at
  // most five pauses of 2 ms, so about 10 ms plus bus time.
  for (int reads = 1; result == kNotReady && reads < kMostReads; ++reads) {
    ISP_delay(0, kRetryMs);
    result = ReadRegister(expander::kSetupA, value);
  }
  return result;
}

uint32_t CGPIODriverYiv::Initialize(bool) {
  uint8_t setup = 0;
  if (AwaitExpander(&setup) != 0) {
    CLogger::Log("%s: %s Yiv fail to respons I2C command\n", NameGet(), "Initialize");
    return 2;
  }
  // Each setup register is written only if its flag is wrong, and the other bits go back as read.
  if (expander::kSetupAClear.in(setup)) {
    if (const uint32_t result =
            WriteRegister(expander::kSetupA, expander::kSetupAClear.with(setup, false));
        result != 0) {
      return result;
    }
  }
  if (const uint32_t result = ReadRegister(expander::kSetupB, &setup); result != 0) return result;
  if (!expander::kSetupBSet.in(setup)) {
    if (const uint32_t result =
            WriteRegister(expander::kSetupB, expander::kSetupBSet.with(setup, true));
        result != 0) {
      return result;
    }
  }
  (void)GpioSet(0, false);
  // Makes the next SetVoltage reach the bus even if it asks for the same voltage as before.
  lastVoltage_ = kUnknownVoltage;
  return 0;
}

uint32_t CGPIODriverYiv::GpioSet(unsigned int pin, bool level) {
  if (pin != 0) return 0;
  // The bus reports success as 0, whereas this method reports it as 1.
  if (WriteRegister(expander::kGpio0, level ? 1 : 0) != 0) {
    CLogger::Log("%s: %s SMB write failed %#02x\n", NameGet(), "GpioSet", unsigned{level});
    return 0;
  }
  return 1;
}

uint32_t CGPIODriverYiv::GpioRead(unsigned int pin) {
  uint8_t value = 0;
  if (pin != 0 || ReadRegister(expander::kGpio0, &value) != 0) return 0;
  return expander::kGpio0Level.in(value) ? 1 : 0;
}

uint32_t CGPIODriverYiv::SetVoltage(unsigned int index, int millivolts) {
  if (lastVoltage_ != kUnknownVoltage && lastVoltage_ == millivolts) return 1;
  if (index != 0) {
    VRN_WARNING("%s unable to set voltage of %d\n", NameGet(), millivolts);
    return 0;
  }
  uint32_t code = 0;
  uint32_t result = 1;
  // A request below 1440 mV is not dropped: code 0, the lowest, is still sent, and the result 0
  // tells the caller that the voltage was not met.
  if (millivolts < kMinimumMillivolts) {
    CLogger::Log("%s: %s %umV lower than BUCK0 min 1440mV\n", NameGet(), "SetVoltage",
                 static_cast<unsigned>(millivolts));
    result = 0;
  } else {
    code = Buck0Code(millivolts);
  }
  CSMBusController* bus = SMBusControllerGet();
  if (bus->EnqueueQuickWrite(expander::kAddress, expander::kBuck0Code, expander::kAddressBytes,
                             code, 1, CSMBusController::kDefaultTimeout) != 0) {
    CLogger::Log("%s: %s SMB enqueue failed %#02x\n", NameGet(), "SetVoltage", code);
    return 0;
  }
  if (bus->Trigger(false, kI2CUpdateNoCheck, 0) != 0) {
    CLogger::Log("%s: %s SMB trigger failed %#02x\n", NameGet(), "SetVoltage", code);
    return 0;
  }
  // Recorded only after both queueing and trigger succeeded, so repeating a failed request tries
  // the bus again.
  lastVoltage_ = millivolts;
  return result;
}

float CGPIODriverYiv::GetOutputs(unsigned int, bool) {
  uint8_t code = 0;
  if (ReadRegister(expander::kBuck0CodeReadBack, &code) != 0) {
    CLogger::Log("%s: %s SMB read failed %#02x\n", NameGet(), "GetOutputs",
                 unsigned{expander::kBuck0CodeReadBack});
    return 0.0f;
  }
  // Each code step is 7.5 mV above 1440 mV, but integer division drops the half: code 3 gives 225
  // / 10 = 22, hence 1462.0.
  return static_cast<float>(code * 75 / 10 + kMinimumMillivolts);
}
