// The I2C master's bus check and jam recovery, and its clock.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

// Brings the I2C master to a known state and sets its bus clock. ResetLocked samples both lines,
// looks for leftovers of earlier transfers, tries a general-call reset when the status shows error
// bits, and then clears counters, status and queues so that completions and requests start level.
// It expects busLock to be held and takes queueLock itself for the queues. AdjustTiming runs as
// part of each reset. SetSMBRegisters and SetOutputClockFrequency both get their divisor from
// DivisorFor and put it in the low byte of the control register.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusController";

namespace smb = q6isp::wire::i2c_master;
using q6isp::smb::ResourceLock;

constexpr int kLineChecks = 10;
/// The platform clock on which the timing words need their adjustment.
constexpr uint64_t kAdjustedPlatformHz = 205'200'000;
constexpr uint32_t kPlatformWithSetup2 = 174;

const char* Level(bool high) { return high ? "High" : "Low"; }

void LogError(int line, const char* format, const char* name, unsigned value) {
  CLogger::Error(vrn::prefix::kError, kLogSource, line, format, name, value);
}

}  // namespace

uint32_t CSMBusController::Reset() {
  ResourceLock bus(busLock);
  return ResetLocked();
}

uint32_t CSMBusController::ResetLocked() {
  const hal::Window regs = registerBase;
  // Asks for a new sample before reading the status, so each look at SCL and SDA shows the lines
  // as they are now.
  auto sample = [&] {
    regs.write32(smb::kLineSample, smb::kSampleLines);
    return regs.read32(smb::kStatus);
  };
  auto linesHigh = [](uint32_t status) {
    return smb::kSclHigh.in(status) && smb::kSdaHigh.in(status);
  };

  // Both lines.
  regs.write32(smb::kControl, RunValue());
  uint32_t status = sample();
  bool error = false;
  // Up to ten more samples, one tick apart, so eleven at most with the first; the loop ends as
  // soon as both lines are high.
  for (int check = 0; check < kLineChecks && !linesHigh(status); ++check) {
    KS_delay(SELFTASK, 1);
    status = sample();
  }
  if (!linesHigh(status)) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "%s: SMB Pin Error:  SCL: %s, SDA: %s\n", NameGet(),
                   Level(smb::kSclHigh.in(status)), Level(smb::kSdaHigh.in(status)));
    error = true;
  }
  // The controller.
  if ((status & smb::kJamStatusBits) != 0) {
    LogError(__LINE__, "%s: SMB Controller Error:  Jam Status: 0x%x\n", NameGet(), status);
    error = true;
  }
  const uint32_t transfer = regs.read32(smb::kTransferStatus);
  if (smb::kTransferState.in(transfer) != 0) {
    LogError(__LINE__, "%s: SMB State Error: 0x%x\n", NameGet(), transfer);
    error = true;
  }
  const uint32_t counts = regs.read32(smb::kFifoCounts);
  // The two low bytes are separate counts, logged low byte first: 0x0302 prints as 0x0203.
  // Leftover entries do not set error, because the recovery test below looks at the counts itself.
  if ((counts & 0xFFFF) != 0) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "%s: SMB Fifo not empty Error: 0x%02x%02x\n", NameGet(), counts & 0xFF,
                   (counts >> 8) & 0xFF);
  }
  // Recovery: a general-call reset of every chip.
  if (((counts & 0xFFFF) != 0 || error) && (status & smb::kErrorBits) != 0) {
    // Control gets the error-clear value and the old status bits are cleared before anything is
    // sent, so that the status read afterwards tells of the general call and not of the earlier
    // failure.
    regs.write32(smb::kControl, ErrorClearValue());
    KS_delay(SELFTASK, 1);
    regs.write32(smb::kStatus, 0xFFFF'FFFF);
    regs.write32(smb::kTransmit, smb::kEntryStart.mask() | smb::kGeneralCallAddress);
    regs.write32(smb::kTransmit, smb::kEntryStop.mask() | smb::kGeneralCallReset);
    KS_delay(SELFTASK, 1);
    const uint32_t after = regs.read32(smb::kStatus);
    if ((after & smb::kUnrecoverableBits) != 0) {
      LogError(__LINE__, "%s: SMB Controller Unrecoverable error! SMB_SMBREGS_SMSTA: 0x%x\n",
               NameGet(), after);
      hardwareOK = 0;
    }
  }
  // Sampled again because the recovery may have changed the lines.
  status = sample();
  if (!smb::kSclHigh.in(status)) CLogger::Log("SMB   SCL stuck Low\n");
  if (!smb::kSdaHigh.in(status)) CLogger::Log("SMB   SDA stuck Low\n");

  // A clean start.
  powerState = 0;
  errorPending = 0;
  // CompletionProcess works on the difference of these two counts, so they are zeroed together.
  completionCount = 0;
  processedCount = 0;
  // Interrupts stay off while control is rewritten and the old status is acknowledged by writing
  // it back, as SmbISR does. Enabled earlier, they could report events from before the reset.
  regs.write32(smb::kInterruptEnable, 0);
  regs.write32(smb::kControl, ErrorClearValue());
  regs.write32(smb::kStatus, regs.read32(smb::kStatus));
  regs.write32(smb::kInterruptEnable, smb::kInterruptsUsed);
  AdjustTiming();
  status = sample();
  {
    // Completions are matched to requests by order alone, so a record left here would take the
    // completion of a later transfer.
    ResourceLock queue(queueLock);
    if (!requests->triggerQueue.empty() || !requests->requestQueue.empty()) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "%s: Leftover queue objects on reset (%zu, %zu) - returning to requestPool",
                     NameGet(), requests->triggerQueue.size(), requests->requestQueue.size());
      ReturnAllToPool(requests->triggerQueue, nullptr);
      ReturnAllToPool(requests->requestQueue, nullptr);
    }
  }
  const bool sclHigh = smb::kSclHigh.in(status);
  if (!sclHigh) {
    CLogger::Log("SMB Error Fail: status.DCI: 0x%08x, XFSTA: 0x%08x\n", status,
                 regs.read32(smb::kTransferStatus));
    CLogger::Log("   SCL stuck Low\n");
    if (!smb::kSdaHigh.in(status)) CLogger::Log("   SDA stuck Low\n");
  }
  completionCount = 0;
  errDetected = 0;
  hardwareOK = sclHigh ? 1 : 0;
  KS_delay(SELFTASK, 1);
  return sclHigh ? kSMBSuccess : kSMBFailed;
}

void CSMBusController::AdjustTiming() {
  const hal::Window regs = registerBase;
  uint32_t timing2 = regs.read32(smb::kTiming2);
  uint32_t timing = regs.read32(smb::kTiming);
  uint32_t timing3 = regs.read32(smb::kTiming3);
  if (CEnvironment::instance->SystemClockHz() == kAdjustedPlatformHz) {
    // The mask keeps bits 31, 30, 15 and 14 of the old word, and the constant sets bit 30 in any
    // case: 0x80004000 becomes 0xD0286815. On other platform clocks the three words are written
    // back as they were read.
    timing2 = (timing2 & 0xC000'C000) | 0x5028'2815;
    timing = smb::kTimingHold.with(timing, 0x10C);
    timing3 = base::Field{.shift = 0, .width = 23}.with(timing3, 0x4E'4715);
  }
  regs.write32(smb::kTiming2, timing2);
  regs.write32(smb::kTiming, timing);
  regs.write32(smb::kTiming3, timing3);
}

// Rounds up, so the bus runs no faster than asked. With a 100 MHz reference, 400 kHz and timing
// fields that add up to 4, the quotient is 250, the periods are 7, and (250 - 6) / 7 = 34.9 gives
// 35. A quotient below 6, as with hz 0, can give a negative number, returned as its unsigned bit
// pattern.
uint32_t CSMBusController::DivisorFor(uint32_t hz, uint32_t timing) const {
  const float reference = static_cast<float>(CConfigDrvQ8::Instance()->IspSMBFrequency());
  const uint32_t periods =
      smb::kTimingT28.in(timing) + smb::kTimingT24.in(timing) + smb::kTimingT20.in(timing) + 3;
  const float quotient = hz == 0 ? 0.0f : reference / static_cast<float>(hz);
  return static_cast<uint32_t>(
      base::SaturateCast<int32_t>(std::ceil((quotient - 6.0f) / static_cast<float>(periods))));
}

void CSMBusController::SetSMBRegisters(unsigned long bus, bool) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr || configurator->GetDeviceSMBRegisterMap(bus, &setupRegs) != 0)
    return;
  busSpeed = setupRegs.speed;
  if (busSpeed > 1'000'000) VRN_ERROR("I2C speed (%d) may not be supported\n", busSpeed);
  // Back to signed, so that the cap at 255 sees a negative divisor as small and not as a huge
  // unsigned number.
  const int32_t divisor = static_cast<int32_t>(DivisorFor(busSpeed, setupRegs.timing));
  const hal::Window regs = registerBase;
  regs.write32(smb::kTiming, setupRegs.timing);
  regs.write32(smb::kSetup, setupRegs.setup);
  if (CEnvironment::instance->PlatformId() == kPlatformWithSetup2) {
    regs.write32(smb::kSetup2, setupRegs.setup2);
  }
  // At most 255; a negative divisor goes in as it is.
  clockDivisor = static_cast<uint32_t>(std::min(divisor, 255));
  regs.write32(smb::kControl, (regs.read32(smb::kControl) & ~0xFFu) | clockDivisor | 0x800);
}

// Works with the timing word SetSMBRegisters stored in setupRegs, so the divisor is right only
// after that call has filled it.
void CSMBusController::SetOutputClockFrequency(uint32_t hz) {
  setupRegs.speed = hz;
  const uint32_t divisor = DivisorFor(hz, setupRegs.timing);
  CLogger::Log("%s %s: speed: %u div %d\n", NameGet(), "SetOutputClockFrequency", hz,
               static_cast<int>(divisor));
  const hal::Window regs = registerBase;
  regs.write32(smb::kControl, (regs.read32(smb::kControl) & ~0xFFu) | (divisor & 0xFF) | 0x800);
}
