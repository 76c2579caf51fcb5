// The camera PMU's GPIO driver: start-up, the outputs and GPIO inputs, configuration and slots.
// The clocks, rails, ADC and debug commands are in pemberk_outputs.cpp.
#include "q6isp/drivers/GPIO/CGPIODriverPemberk.h"

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/GPIO/CGPIODriverPemberk";

namespace pmu = q6isp::wire::pemberk;

constexpr uint32_t kPowerStateTimeoutMs = 2;
constexpr int kIdleWaitMs = 20;
constexpr int kActiveWaitMs = 32;
constexpr int kSequencerSettleMs = 1;

double Seconds() {
  const uint32_t hz = IspTimestampFrequency();
  // A zero frequency gives 0.0 instead of a division by zero; the value feeds log lines.
  return hz == 0 ? 0.0 : static_cast<double>(IspTimeCodeGet()) / hz;
}

/// GPIO register 1 of an input: pull from attribute bits 4-6, drive from bits 8-12.
uint8_t InputRegister1(gpioAttrib attributes) {
  uint8_t value = 0;
  // The pull choice needs exactly one bit: 0x20 pulls up and 0x40 pulls down. Combinations such as
  // 0x60 match no case and leave both pull settings out.
  switch (attributes & 0x70) {
    case 0x20:
      value |= pmu::kGpioPullUp;
      break;
    case 0x40:
      value |= pmu::kGpioPullDown;
      break;
    default:
      break;
  }
  // Drive is one-hot as well: 0x200, 0x400, 0x800 and 0x1000 become 1 to 4 shifted left by three,
  // so 0x800 gives 3 << 3 = 0x18. Bit 8 alone, or several bits together, leaves the field 0.
  switch (attributes & 0x1F00) {
    case 0x200:
      value |= 0x08;
      break;
    case 0x400:
      value |= 0x10;
      break;
    case 0x800:
      value |= 0x18;
      break;
    case 0x1000:
      value |= 0x20;
      break;
    default:
      break;
  }
  return value;
}

/// GPIO register 1's mode bits of an output mode.
uint8_t OutputMode(uint32_t mode) {
  // Modes other than 1 and 4 share one setting. Configure calls this with a non-zero mode, since 0
  // means input.
  return mode == 1 ? pmu::kGpioOutput : mode == 4 ? pmu::kGpioOutputAlt : pmu::kGpioOutputOther;
}

constexpr uint32_t kModeMask = 0x7;
constexpr uint32_t kRegister0FlagAttribute = 1u << 13;

}  // namespace

CGPIODriverPemberk::CGPIODriverPemberk(const char* name, CObject* parent, CSpmiController* spmi)
    : CGPIODriver(name, parent, 0, kIndices), spmi_(spmi) {}

CGPIODriverPemberk::~CGPIODriverPemberk() = default;

uint32_t CGPIODriverPemberk::SpmiByteRead(uint16_t reg, uint8_t* value, uint32_t timeoutMs) {
  // The register address goes out high byte first: 0x0103 is sent as 0x01, 0x03.
  const uint8_t address[] = {uint8_t(reg >> 8), uint8_t(reg)};
  uint8_t byte = 0;
  const uint32_t result = spmi_->Read(pmu::kSlave, address, sizeof(address), &byte, 1, timeoutMs);
  // ReadOr and FillCaches depend on a failed read leaving the target alone: the one keeps its
  // fallback, the other the earlier cache entry.
  if (result == 0) *value = byte;
  return result;
}

uint32_t CGPIODriverPemberk::WriteRegister(uint16_t reg, uint8_t value) {
  return spmi_->Write8(pmu::kSlave, reg, value);
}

uint8_t CGPIODriverPemberk::ReadOr(uint16_t reg, uint8_t fallback) {
  uint8_t value = fallback;
  (void)SpmiByteRead(reg, &value, kReadTimeoutMs);
  return value;
}

bool CGPIODriverPemberk::IsPoweredOn() {
  uint8_t value = 0;
  // A failed or timed-out read counts as off, so false does not prove that the PMU answered.
  return SpmiByteRead(pmu::kPowerState, &value, kPowerStateTimeoutMs) == 0 && value != 0;
}

// Start-up.

uint32_t CGPIODriverPemberk::Initialize(bool alreadyOn) {
  spmi_->ExternalInterruptEnable(0, false);
  const long semaphore = CSemaphorePool::instance->Acquire();
  CLogger::Log("%s: %s TS: %f PEMBERK to idle\n", NameGet(), "Initialize", Seconds());
  // Each step runs only while the result is still 0, so the first failure code reaches the caller
  // and later steps are skipped. Without a semaphore nothing is started and the result is 1.
  uint32_t result = semaphore == 0 ? 1 : AwaitIdle(alreadyOn, semaphore);
  if (result == 0) result = StartSequencer();
  if (result == 0) result = ReadRevision();
  if (result == 0) result = AwaitActive(semaphore);
  if (result == 0) {
    // The caches are read after the PMU has become active. Failed reads here or in ReadOtpTrim do
    // not change the result.
    FillCaches();
    ReadOtpTrim();
  }
  // Runs after success and failure alike. Both lines are unregistered before the semaphore goes
  // back to the pool, because its next holder could otherwise be woken by a PMU interrupt.
  if (semaphore != 0) {
    (void)spmi_->ExternalInterruptSemaUnregister(pmu::kIdleLine, semaphore);
    (void)spmi_->ExternalInterruptSemaUnregister(pmu::kActiveLine, semaphore);
    CSemaphorePool::instance->Return(semaphore);
  }
  return result;
}

// On success the idle line is unregistered here already, since AwaitActive waits on the same
// semaphore and a further idle signal could end that wait early. On a timeout Initialize does the
// unregistering.
uint32_t CGPIODriverPemberk::AwaitIdle(bool alreadyOn, long semaphore) {
  if (alreadyOn) {
    CLogger::Log("%s: %s: Already ON, skip RESET to IDLE wait\n", NameGet(), "Initialize");
    return 0;
  }
  (void)spmi_->ExternalInterruptSemaRegister(pmu::kSlave, pmu::kIdleLine, semaphore);
  if (!os::Wait(semaphore, os::Milliseconds(kIdleWaitMs))) {
    VRN_ERROR("%s: %s Wait for idle state timeout!", NameGet(), "Initialize");
    return 2;
  }
  (void)spmi_->ExternalInterruptSemaUnregister(pmu::kIdleLine, semaphore);
  return 0;
}

uint32_t CGPIODriverPemberk::StartSequencer() {
  const uint32_t result = WriteRegister(pmu::kSequencer, pmu::kSequencerStart);
  // Gives the sequencer 1 ms before ReadRevision makes the next register access.
  if (result == 0) os::Sleep(kSequencerSettleMs);
  return result;
}

uint32_t CGPIODriverPemberk::ReadRevision() {
  uint8_t value = 0;
  if (const uint32_t result = SpmiByteRead(pmu::kPowerState, &value, kReadTimeoutMs); result != 0) {
    return result;
  }
  // The power-state byte just read is passed to the controller as the slave's clock-pause setting,
  // before the revision is read.
  spmi_->SetClockPause(pmu::kSlave, value);
  if (const uint32_t result = SpmiByteRead(pmu::kRevision, &value, kReadTimeoutMs); result != 0) {
    return result;
  }
  // This inherited field serves as the revision store: ChipRevisionGet returns it and
  // PowerOnOffSlotConfigure tests it for A0.
  interruptRegistration = value;
  CLogger::Log("%s: %s PEMBERK %s chip rev code %#zx\n", NameGet(), "Initialize",
               pmu::IsB0(value) ? "B0" : "A0", static_cast<size_t>(value));
  return 0;
}

uint32_t CGPIODriverPemberk::AwaitActive(long semaphore) {
  uint8_t value = 0;
  if (const uint32_t result = SpmiByteRead(pmu::kActiveRequest, &value, kReadTimeoutMs);
      result != 0) {
    return result;
  }
  // Zero is also the value written below to request the active state, so reading it means the
  // request was made earlier and no new signal should be awaited.
  if (value == 0) {
    CLogger::Log("%s: %s: Already ACTIVE, skip IDLE to ACTIVE wait\n", NameGet(), "Initialize");
    return 0;
  }
  (void)spmi_->ExternalInterruptSemaRegister(pmu::kSlave, pmu::kActiveLine, semaphore);
  CLogger::Log("%s: %s TS: %f Setting PEMBERK to active\n", NameGet(), "Initialize", Seconds());
  // The semaphore is registered before this write; in the other order a quick transition could
  // signal before anyone listened, and the wait would time out.
  if (const uint32_t result = WriteRegister(pmu::kActiveRequest, 0); result != 0) return result;
  if (!os::Wait(semaphore, os::Milliseconds(kActiveWaitMs))) {
    VRN_ERROR("%s: %s Wait for active state timeout!", NameGet(), "Initialize");
    return 2;
  }
  return 0;
}

// For a GPIO the two caches receive registers 1 and 0. For clock outputs and rails both receive
// the level register, and a failed read leaves the entry as it was, 0 after construction.
void CGPIODriverPemberk::FillCaches() {
  for (unsigned index = 0; index < kIndices; ++index) {
    const bool gpio = pmu::IsGpio(index);
    const uint16_t level = LevelRegister(index);
    const uint16_t first = gpio ? pmu::GpioRegister0(index - pmu::kFirstGpio) : level;
    (void)SpmiByteRead(level, &register1Cache_[index], kReadTimeoutMs);
    (void)SpmiByteRead(first, &register0Cache_[index], kReadTimeoutMs);
  }
}

void CGPIODriverPemberk::ReadOtpTrim() {
  (void)SpmiByteRead(pmu::kOtpTrim, &otpTrim_, kReadTimeoutMs);
  CLogger::Log("%s: %s PEMBERK OTP trim value - 0x%x\n", NameGet(), "Initialize",
               unsigned{otpTrim_});
}

// Levels.

uint16_t CGPIODriverPemberk::LevelRegister(unsigned int index) const {
  // The clock outputs share one register with a bit each, so callers must still pick the bit by
  // index.
  if (index < pmu::kClockOutputs) return pmu::kClockLevels;
  if (pmu::IsGpio(index)) return pmu::GpioRegister1(index - pmu::kFirstGpio);
  return pmu::RailEnable(index);
}

// For a GPIO, mode, pull and drive come from register1Cache_, so no read is needed. The cache
// stays unchanged because GpioRead and InterruptIndexValid use it to tell inputs from outputs. An
// index out of range touches no register.
uint32_t CGPIODriverPemberk::GpioSet(unsigned int index, bool level) {
  if (index >= kIndices) return 1;
  if (index < pmu::kClockOutputs) {
    // The byte is shared by the clock outputs, so it is read and one bit replaced: index 2 set low
    // in 0x05 writes 0x01.
    const base::Bit bit{index};
    (void)WriteRegister(pmu::kClockLevels, uint8_t(bit.with(ReadOr(pmu::kClockLevels, 0), level)));
  } else if (pmu::IsGpio(index)) {
    (void)WriteRegister(LevelRegister(index),
                        uint8_t(pmu::kGpioLevel.with(register1Cache_[index], level)));
  } else {
    (void)WriteRegister(LevelRegister(index), level ? 1 : 0);
  }
  return 1;
}

uint32_t CGPIODriverPemberk::GpioRead(unsigned int index) {
  if (index >= kIndices) return 0;
  if (index < pmu::kClockOutputs) return (ReadOr(pmu::kClockLevels, 0) >> index) & 1;
  // A cached register 1 of at most kGpioInputMost marks an input, whose state comes from the input
  // registers. An output GPIO or a rail falls through and answers the level bit of its own
  // register.
  if (pmu::IsGpio(index) && register1Cache_[index] <= pmu::kGpioInputMost) {
    const unsigned k = index - pmu::kFirstGpio;
    // Bit numbers restart in the high register: k equal to kGpiosInLowRegister reads its bit 0.
    if (k < pmu::kGpiosInLowRegister) return (ReadOr(pmu::kGpioInputLow, 0) >> k) & 1;
    return (ReadOr(pmu::kGpioInputHigh, 0) >> (k - pmu::kGpiosInLowRegister)) & 1;
  }
  return pmu::kGpioLevel.in(ReadOr(LevelRegister(index), 0)) ? 1 : 0;
}

// Configuration.

uint32_t CGPIODriverPemberk::Configure(unsigned int index, gpioAttrib attributes) {
  if (!pmu::IsGpio(index)) return 1;
  const unsigned k = index - pmu::kFirstGpio;
  const uint32_t mode = attributes & kModeMask;
  uint8_t register1 = 0;
  // An output keeps the level bit it has now, so a change of mode does not also change the level;
  // its pull and drive attributes are ignored. An input is built from those attributes alone.
  if (mode != 0) {
    const uint8_t level = ReadOr(pmu::GpioRegister1(k), 0) & uint8_t(pmu::kGpioLevel.mask());
    register1 = level | OutputMode(mode);
  } else {
    register1 = InputRegister1(attributes);
  }
  uint8_t register0 = ReadOr(pmu::GpioRegister0(k), 0);
  // Attribute bit 13 can only add the flag; without it, the bit read from register 0 is written
  // back as it was.
  if ((attributes & kRegister0FlagAttribute) != 0) register0 |= pmu::kGpioRegister0Flag;
  // The caches take the new values whatever the writes below return. Registers 1 and 2 both
  // receive register1.
  register1Cache_[index] = register1;
  register0Cache_[index] = register0;
  (void)WriteRegister(pmu::GpioRegister0(k), register0);
  (void)WriteRegister(pmu::GpioRegister1(k), register1);
  (void)WriteRegister(pmu::GpioRegister2(k), register1);
  return 0;
}

uint32_t CGPIODriverPemberk::PowerOnOffSlotConfigure(unsigned int index, unsigned int slot) {
  if (index < pmu::kClockOutputs || index >= kIndices) {
    CLogger::Log("%s: %s: index %u is not POWERONOFF_SLOT configurable\n", NameGet(),
                 "PowerOnOffSlotConfigure", index);
    return 1;
  }
  if (slot >= pmu::kSlots) {
    CLogger::Log("%s: %s: SLOT_%u unsupported for index %u\n", NameGet(), "PowerOnOffSlotConfigure",
                 slot, index);
    return 1;
  }
  if (slot == 2 && pmu::IsA0(interruptRegistration)) {
    CLogger::Log("%s: %s: SLOT_2 unsupported on PEMBERK A0\n", NameGet(),
                 "PowerOnOffSlotConfigure");
    return 1;
  }
  // The slot register is written only after the unlock code has been accepted. The exit write
  // follows in either case, so a failure does not skip leaving test mode; its own result is
  // dropped in favour of the earlier one.
  const uint8_t unlock[] = {uint8_t(pmu::kTestUnlock >> 8), uint8_t(pmu::kTestUnlock)};
  uint32_t result = spmi_->Write(pmu::kSlave, unlock, sizeof(unlock), pmu::kTestUnlockCode,
                                 sizeof(pmu::kTestUnlockCode), kReadTimeoutMs);
  if (result != 0) {
    CLogger::Log("%s: %s: test mode enable failed\n", NameGet(), "PowerOnOffSlotConfigure");
  } else {
    result = WriteRegister(pmu::SlotRegister(index), static_cast<uint8_t>(slot));
  }
  (void)WriteRegister(pmu::kTestExit, 0);
  return result;
}

// GPIO interrupts.

bool CGPIODriverPemberk::InterruptIndexValid(unsigned int index, long semaphore,
                                             bool needsSemaphore, const char* operation) {
  // Checking for a GPIO first also keeps the cache access below within its 32 entries. A zero
  // semaphore is refused only when registering, with the same message.
  if (!pmu::IsGpio(index) || (needsSemaphore && semaphore == 0)) {
    CLogger::Log("%s: %s: index %u not true GPIO, not configurable\n", NameGet(), operation, index);
    return false;
  }
  if (register1Cache_[index] > pmu::kGpioInputMost) {
    CLogger::Log("%s index %u not configure to be Input\n", NameGet(), index);
    return false;
  }
  return true;
}

uint32_t CGPIODriverPemberk::GpioInterruptRegister(unsigned int index, long semaphore) {
  if (!InterruptIndexValid(index, semaphore, true, "GpioInterruptRegister")) return 1;
  // The controller numbers its lines differently: a GPIO's line is its index plus kGpioLineOffset,
  // and unregistering must use the same sum.
  const int result =
      spmi_->ExternalInterruptSemaRegister(pmu::kSlave, index + pmu::kGpioLineOffset, semaphore);
  if (result != 0) {
    VRN_ERROR("%s: %s: Spmi IRQ_LP_CMD register failed", NameGet(), "GpioInterruptRegister");
  }
  return static_cast<uint32_t>(result);
}

uint32_t CGPIODriverPemberk::GpioInterruptUnregister(unsigned int index, long semaphore) {
  if (!InterruptIndexValid(index, semaphore, false, "GpioInterruptUnregister")) return 1;
  const int result =
      spmi_->ExternalInterruptSemaUnregister(index + pmu::kGpioLineOffset, semaphore);
  if (result != 0) {
    VRN_ERROR("%s: %s: Spmi IRQ_LP_CMD unregister failed", NameGet(), "GpioInterruptUnregister");
  }
  return static_cast<uint32_t>(result);
}

uint32_t CGPIODriverPemberk::GpioInterruptClear(unsigned int index) {
  if (!InterruptIndexValid(index, 0, false, "GpioInterruptClear")) return 1;
  const unsigned k = index - pmu::kFirstGpio;
  // Writes a single one bit without reading first, so other GPIOs in the register get zeros. With
  // k one above kGpiosInLowRegister, the high register receives 0x02.
  if (k < pmu::kGpiosInLowRegister) {
    return WriteRegister(pmu::kGpioInterruptClearLow, uint8_t(1u << k));
  }
  return WriteRegister(pmu::kGpioInterruptClearHigh, uint8_t(1u << (k - pmu::kGpiosInLowRegister)));
}
