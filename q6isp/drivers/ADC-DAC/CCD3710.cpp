/*
 * Drives a chip with a positive and a negative supply output over SMBus. Construction resets the
 * chip, loads its start-up registers and reads back the code limits and output state, which the
 * level setters then use to clamp and merge what they write. The setters turn millivolts into
 * codes and update the cached state only after the bus has accepted the writes. A separate
 * diagnostic entry prints state, resets again, or ramps the negative output step by step while
 * watching the chip's status and a board signal.
 */
#include "q6isp/drivers/ADC-DAC/CCD3710.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/ADC-DAC/wire/cd3710.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/ADC-DAC/CCD3710";

namespace cd3710 = q6isp::wire::cd3710;

/// The chip does not answer its first address after power-up: it wakes in the meantime.
constexpr int32_t kWakeMs = 20;
// Waited before each status check of a ramp, so 256 steps take at least 2.56 s.
constexpr int32_t kRampStepMs = 10;
/// The board GPIO that is high while the negative supply is good.
constexpr int kVnegGoodGpio = 43;
constexpr size_t kDumpBufferBytes = 104;
constexpr size_t kDumpLineBytes = 8;
// 13 lines of 8 bytes cover the 104-byte buffer exactly; change the three constants together.
constexpr size_t kDumpLines = 13;

/// The start-up writes after the configuration block, one transaction each.
struct StartupWrite {
  uint8_t reg;
  uint8_t value;
};
// The order matters: kStartupB takes three values in turn, then kStartupA is written, then
// kStartupB again. Sorting or merging the rows would change what the chip sees.
constexpr StartupWrite kStartupWrites[] = {
    {cd3710::kStartupB, 0x20}, {cd3710::kStartupB, 0x18}, {cd3710::kStartupB, 0xAD},
    {cd3710::kStartupA, 0x02}, {cd3710::kStartupB, 0xBB},
};
constexpr uint8_t kStatusClear[2] = {0xFF, 0xFF};

/// A 9-bit code in the chip's two bytes.
uint16_t Code9(const uint8_t (&bytes)[2]) {
  // Bytes {0x01, 0x2C} give 0x100 | 0x2C = 0x12C, or 300.
  return static_cast<uint16_t>((cd3710::kCodeBit8.in(bytes[0]) ? 0x100 : 0) | bytes[1]);
}
/// Bit 8 into bit 0 of the first byte, whose other bits stay; bits 0-7 as the second.
void Code9Set(uint8_t (&bytes)[2], uint32_t code) {
  bytes[0] = cd3710::kCodeBit8.with(bytes[0], (code & 0x100) != 0);
  bytes[1] = static_cast<uint8_t>(code);
}

}  // namespace

// Constructing the driver already talks to the chip and waits for it to wake, so the bus must be
// working by then.
CCD3710::CCD3710(const char* name, CObject* parent, CSMBusController* bus)
    : CDeviceDriverPeripheral(name, parent, kDeviceId), smbus(bus) {
  (void)Reset();
}

uint32_t CCD3710::ReadRegisters(uint8_t reg, uint8_t* bytes, size_t count) {
  return smbus->Read(cd3710::kAddress, &reg, 1, bytes, count, CSMBusController::kDefaultTimeout);
}

// Returns the bus's status, where callers take 0 as success; the level setters use the opposite
// sense, 1 for success.
uint32_t CCD3710::WriteRegisters(uint8_t reg, const uint8_t* bytes, size_t count) {
  return smbus->Write(cd3710::kAddress, &reg, 1, bytes, count, CSMBusController::kDefaultTimeout);
}

// The second identity read decides only which message is logged: the set-up writes follow even if
// the chip stays silent, and the result is 0 either way.
uint32_t CCD3710::Reset() {
  uint8_t identity[2] = {};
  // The wake read: a failure is expected, so it is taken back from the bus's count.
  if (ReadRegisters(cd3710::kIdentity, identity, sizeof identity) != 0) smbus->ErrorCountAdd(-1);
  ISP_delay(0, kWakeMs);
  if (ReadRegisters(cd3710::kIdentity, identity, sizeof identity) == 0) {
    CLogger::Print("CD3710 NARV %s %02x%02x\n", NameGet(), identity[0], identity[1]);
  } else {
    VRN_WARNING("CD3710 NARV %s not detected!\n", NameGet());
  }
  (void)WriteRegisters(cd3710::kConfiguration, cd3710::kConfigurationBlock,
                       sizeof cd3710::kConfigurationBlock);
  for (const StartupWrite& write : kStartupWrites) {
    (void)WriteRegisters(write.reg, &write.value, 1);
  }
  (void)WriteRegisters(cd3710::kStatus, kStatusClear, sizeof kStatusClear);
  // Comes after the configuration writes, so the cached limits and control bits reflect the chip
  // as just set up.
  ReadLimitsAndState();
  // Forgets the level set before the reset; otherwise SetVpos would take a repeat of it as already
  // applied and skip the write.
  lastVposLevel = 0;
  lastVnegLevel = 0;
  return 0;
}

void CCD3710::ReadLimitsAndState() {
  (void)ReadRegisters(cd3710::kVposMax, &vposMaxCode, 1);
  (void)ReadRegisters(cd3710::kVnegMax, vnegMaxCode, sizeof vnegMaxCode);
  (void)ReadRegisters(cd3710::kVnegCode, vnegCode, sizeof vnegCode);
  (void)ReadRegisters(cd3710::kOutputControl, &outputControl, 1);
}

// An unknown output returns 0, which a caller cannot tell from a failed write.
uint32_t CCD3710::SetVoutLevel(uint32_t output, float millivolts) {
  switch (output) {
    case kOutputVpos:
      return SetVpos(millivolts);
    case kOutputVneg:
      return SetVneg(millivolts);
    default:
      return 0;
  }
}

uint32_t CCD3710::SetVpos(float millivolts) {
  // lastVposLevel changes only after both writes succeed, so a failed request can be repeated with
  // the same level and is not skipped. SetVneg has no such shortcut and writes on every call.
  if (millivolts == lastVposLevel) return 1;
  // A level that is no number gives code 0; an infinite one the limit.
  const int32_t wanted =
      millivolts <= cd3710::kVposBaseMillivolts
          ? 0
          : base::SaturateCast<int32_t>((double{millivolts} - cd3710::kVposBaseMillivolts) /
                                        cd3710::kVposStepMillivolts);
  // The upper bound is the limit read from the chip, so a request beyond it is lowered without an
  // error.
  const auto code = static_cast<uint8_t>(std::clamp<int32_t>(wanted, 0, vposMaxCode));
  const uint8_t control = cd3710::kVposOn.with(outputControl, true);
  // The code goes out before the enable bit, so the output is switched on with its new level
  // already in place. If the first write fails, the second is not attempted.
  if (WriteRegisters(cd3710::kVposCode, &code, 1) != 0 ||
      WriteRegisters(cd3710::kOutputControl, &control, 1) != 0) {
    VRN_ERROR("%s SetVPOSLevel failed\n", NameGet());
    return 0;
  }
  vposCode = code;
  outputControl = control;
  lastVposLevel = millivolts;
  return 1;
}

uint32_t CCD3710::SetVneg(float millivolts) {
  // The scale runs downwards: a level above the base gives code 0, and the further below it the
  // level lies, the larger the code.
  const int32_t wanted =
      millivolts > cd3710::kVnegBaseMillivolts
          ? 0
          : base::SaturateCast<int32_t>((cd3710::kVnegBaseMillivolts - double{millivolts}) /
                                        cd3710::kVnegStepMillivolts);
  // Works on a copy that starts from the cached bytes, keeping the other bits of the first byte
  // and leaving the cache untouched if a write fails.
  uint8_t code[2] = {vnegCode[0], vnegCode[1]};
  Code9Set(code, static_cast<uint32_t>(std::clamp<int32_t>(wanted, 0, Code9(vnegMaxCode))));
  const uint8_t control = cd3710::kVnegOn.with(outputControl, true);
  if (WriteRegisters(cd3710::kVnegCode, code, sizeof code) != 0 ||
      WriteRegisters(cd3710::kOutputControl, &control, 1) != 0) {
    VRN_ERROR("%s SetVNEGLevel failed\n", NameGet());
    return 0;
  }
  std::memcpy(vnegCode, code, sizeof code);
  outputControl = control;
  lastVnegLevel = millivolts;
  return 1;
}

// The result is 0 for every code, even after a failed ramp, whose outcome appears only in the log.
// Only the two ramp codes use the other arguments.
uint64_t CCD3710::SpecialFn(uint64_t code, uint64_t limit, uint64_t step, uint64_t value) {
  switch (code) {
    case kSpecialState:
      PrintState();
      break;
    case kSpecialReset:
      (void)Reset();
      break;
    case cd3710::kRampGuard:
    case cd3710::kRampFromGuard: {
      const uint64_t reached = Ramp(limit, step, code == cd3710::kRampFromGuard ? &value : nullptr);
      // A ramp that stopped early returns a code below the limit, for example 0x18 against 0x20,
      // and that triggers the dump.
      if (limit > reached) DumpRegisters();
      break;
    }
    default:
      break;
  }
  return 0;
}

void CCD3710::PrintState() {
  uint8_t status[3] = {};
  (void)ReadRegisters(cd3710::kStatus, status, sizeof status);
  CLogger::Print("%s NARV State: %02x%02x%02x\n", NameGet(), status[0], status[1], status[2]);
  // Read into locals, so printing leaves the cached codes and control bits unchanged.
  uint8_t vneg[2] = {}, vpos[2] = {}, control = 0;
  (void)ReadRegisters(cd3710::kVnegCode, vneg, sizeof vneg);
  (void)ReadRegisters(cd3710::kVposCode, vpos, sizeof vpos);
  (void)ReadRegisters(cd3710::kOutputControl, &control, 1);
  CLogger::Print("%s NARV Outputs: %02x%02x %02x%02x %02x\n", NameGet(), vneg[0], vneg[1], vpos[0],
                 vpos[1], control);
}

// Raises the negative output's code towards the limit and returns the last code reached or tried.
// Without a start value it continues from the code the chip holds.
uint64_t CCD3710::Ramp(uint64_t limit, uint64_t step, const uint64_t* start) {
  const uint8_t allOn = 0x7F;
  (void)WriteRegisters(cd3710::kOutputControl, &allOn, 1);
  (void)ReadRegisters(cd3710::kVnegCode, vnegCode, sizeof vnegCode);
  if (start != nullptr) {
    vnegCode[0] = cd3710::kCodeBit8.with(vnegCode[0], (*start & 0x100) != 0);
    vnegCode[1] = static_cast<uint8_t>(-static_cast<uint8_t>(*start));
    (void)WriteRegisters(cd3710::kVnegCode, vnegCode, sizeof vnegCode);
    CLogger::Print("CD3710 init val: %02x%02x\n", vnegCode[0], vnegCode[1]);
  }
  uint64_t current = Code9(vnegCode);
  // Only the low byte of the step counts, and zero becomes 1 so that the loop advances: a step of
  // 0x100 also moves by 1.
  const uint64_t increment = (step & 0xFF) != 0 ? step & 0xFF : 1;
  while (current < limit) {
    // Gives the previous code time to settle before the checks that decide whether to go higher.
    ISP_delay(0, kRampStepMs);
    uint8_t status[3] = {};
    (void)ReadRegisters(cd3710::kStatus, status, sizeof status);
    CSystemConfigurator* configurator = CSystemConfigurator::instance;
    // Without a configurator the signal cannot be read, which counts as not good and ends the
    // ramp.
    const bool good = configurator != nullptr && (configurator->GpioRead(kVnegGoodGpio) & 1) != 0;
    if (!good || status[0] != 0 || status[1] != 0 || status[2] != 0) {
      VRN_ERROR("%s ramp up failed @ %x %02x%02x%02x\n", NameGet(), static_cast<unsigned>(current),
                status[0], status[1], status[2]);
      // The output stays at the last code written; nothing is rolled back.
      break;
    }
    current += increment;
    // A step past the limit is never written, but it is returned. From 0x10 with step 8 and limit
    // 0x1C, the chip gets 0x18, then 0x20 ends the loop: the chip stays at 0x18 and the caller
    // sees 0x20, which counts as complete.
    if (current > limit) break;
    Code9Set(vnegCode, static_cast<uint32_t>(current));
    (void)WriteRegisters(cd3710::kVnegCode, vnegCode, sizeof vnegCode);
    CLogger::Print("CD3710 DAC: %02x%02x\n", vnegCode[0], vnegCode[1]);
    // The status shown was read before this code was written, so it describes the previous step.
    CLogger::Print("%s ramp up @ %x %02x%02x%02x\n", NameGet(), static_cast<unsigned>(current),
                   status[0], status[1], status[2]);
  }
  uint8_t end[2] = {};
  (void)ReadRegisters(cd3710::kVnegCode, end, sizeof end);
  CLogger::Print("CD3710 end val: %02x%02x\n", end[0], end[1]);
  return current;
}

void CCD3710::DumpRegisters() {
  // Both register blocks land back to back here and together must fit the buffer; bytes they do
  // not fill print as zero.
  uint8_t dump[kDumpBufferBytes] = {};
  (void)ReadRegisters(cd3710::kDumpFirst, dump, cd3710::kDumpFirstBytes);
  (void)ReadRegisters(cd3710::kDumpSecond, dump + cd3710::kDumpFirstBytes,
                      cd3710::kDumpSecondBytes);
  CLogger::Print("CD3710 reg dump:\n");
  for (size_t line = 0; line < kDumpLines; ++line) {
    const uint8_t* bytes = dump + line * kDumpLineBytes;
    // The printed number is the offset in the buffer, not a register address.
    CLogger::Print("    0x%04x: %02x %02x %02x %02x %02x %02x %02x %02x\n",
                   static_cast<unsigned>(line * kDumpLineBytes), bytes[0], bytes[1], bytes[2],
                   bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
  }
}
