// The bridge master's task and handlers: completions retire pending requests up to the bridge's
// LAST_INT_CMD_ID, a NACK marks its request failed and skips it, errors and overflow warnings are
// cleared and logged; Wait polls a done flag for the controllers without interrupt lines.
#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/pemberk_bridge.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

// Runs the interrupt side of the bridge: SmbTaskLoop waits on five semaphores and hands whichever
// fires to its handler. Sent requests sit in the pending FIFO of their priority and leave it in ID
// order through Retire, which drains read data, signals the waiter and gives the record back to
// the pool. A NACKed request stays in its FIFO with its completion cleared, so Retire still does
// its accounting later. The outcome reaches the waiter through transferStatus_, set before the
// signal: 1 for done, 2 for NACKed. queueLock_ guards the FIFOs and counters, and Wait does the
// same retiring from its caller's task.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusControllerPemberkBridge";

namespace sib = q6isp::wire::pemberk_bridge;
using q6isp::smb::ResourceLock;
using Request = CSMBusControllerPemberkBridge::sSMBRequest;

// Slave number for the direct spmi_ accesses in HandleNack and WarnProcess; ReadRegister and
// WriteRegister take none from here.
constexpr uint8_t kPemberkSlave = 9;

}  // namespace

// The task has to be started with the controller as its argument, because the cast from the
// untyped pointer checks nothing.
void CSMBusControllerPemberkBridge::SmbTaskEntry() {
  static_cast<CSMBusControllerPemberkBridge*>(os::TaskArgument())->SmbTaskLoop();
}

void CSMBusControllerPemberkBridge::SmbTaskLoop() {
  (void)Reset();
  // Announces that Reset is over, whether it worked or not. The synchronous transfers put
  // syncSema_ back to pending before they use it, so this signal cannot pass for a completion.
  KS_signal(syncSema_);
  // The 0 ends the list for KS_waitm, which returns one fired semaphore per call; a new event
  // needs an entry here and a branch below.
  const SEMA events[] = {lpDoneSema_, hpDoneSema_, errorSema_, warningSema_, nackSema_, 0};
  for (;;) {
    const SEMA fired = KS_waitm(events);
    if (fired == lpDoneSema_) {
      XenProcess(kPemberkSibPriorityLP);
    } else if (fired == hpDoneSema_) {
      XenProcess(kPemberkSibPriorityHP);
    } else if (fired == nackSema_) {
      (void)NackProcess();
    } else if (fired == errorSema_) {
      CLogger::Log("%s: %s Recieved error IRQ\n", NameGet(), "SmbTask");
      (void)ErrProcess();
    } else if (fired == warningSema_) {
      (void)WarnProcess();
    }
  }
}

// Completions.

void CSMBusControllerPemberkBridge::OneReqProcess(sSMBRequest& request) {
  // The data are drained and the status is set before the signal, since the waiter may run at once
  // and look at both.
  if (request.operation == sSMBRequest::kRead) {
    (void)ReadFifoDrain(request.data.pointer, uint8_t(request.dataLen), request.priority);
  }
  transferStatus_ = 1;
  KS_signal(request.completion);
}

// Brings state_[priority].retired up to the ID the bridge last reported and pops one pending
// request per step. Holding queueLock_ throughout keeps SendOne from adding requests or changing
// the counters meanwhile. If the ID can't be read, nothing is retired and the requests stay
// pending.
void CSMBusControllerPemberkBridge::Retire(ePemberkSibPriority priority, bool throughOneReq) {
  ResourceLock queue(queueLock_);
  const bool lp = priority == kPemberkSibPriorityLP;
  uint8_t value = 0;
  if (ReadRegister(lp ? sib::kLpLastIntCommandId : sib::kHpLastIntCommandId, &value) != 0) {
    VRN_ERROR("%s: %s %s LAST_INT_CMD_ID read failed", NameGet(), "XenProcess",
              PriorityName(priority));
    return;
  }
  const uint8_t mask = revision_->idMask;
  const uint8_t last = value & mask;
  sPriorityState& state = state_[priority];
  CFifo& pending = *pending_[priority];
  // Compared under the mask, so the counter may run past the ID's width. With retired at 5 and
  // last at 8, the loop pops the requests with IDs 6, 7 and 8. The second condition covers a FIFO
  // filled to retireAllAt, where equal IDs would otherwise look like no progress.
  while (((state.retired ^ last) & mask) != 0 || pending.CountGet() == revision_->retireAllAt) {
    ++state.retired;
    auto* request = static_cast<Request*>(pending.Get());
    // With the FIFO empty the counter still steps on to last, which ends the loop.
    if (request == nullptr) continue;
    // FIFO order decides which request is retired; a differing ID is logged and the request is
    // completed all the same.
    if (request->cmdId != state.retired) {
      CLogger::Log("%s: %s %s CMD ID mismatch! ID req %u cnt %u\n", NameGet(), "XenProcess",
                   PriorityName(priority), unsigned{request->cmdId}, unsigned{state.retired});
    }
    // The completion is 0 for a request that was not the last of its batch, or whose NACK or
    // failed send cleared it. Such a request is neither drained nor signalled here, but its FIFO
    // space and record are still given back.
    if (request->completion != 0) {
      if (throughOneReq) {
        OneReqProcess(*request);
      } else {
        if (request->operation == sSMBRequest::kRead) {
          (void)ReadFifoDrain(request->data.pointer, uint8_t(request->dataLen), priority);
        }
        transferStatus_ = 1;
        KS_signal(request->completion);
      }
    }
    // Stops at 0 instead of wrapping: 10 held less a request of 12 gives 0, not 254, which would
    // make the FIFO look nearly full to MakeRoom.
    state.occupancy =
        uint8_t(state.occupancy >= request->fifoSize ? state.occupancy - request->fifoSize : 0);
    (void)pool_->Return(request);
  }
}

void CSMBusControllerPemberkBridge::XenProcess(ePemberkSibPriority priority) {
  Retire(priority, false);
}
// B0 completes requests through OneReqProcess, where the base controller does the same steps
// inside Retire.
void CSMBusControllerPemberkBridgeB0::XenProcess(ePemberkSibPriority priority) {
  Retire(priority, true);
}

// NACKs.

uint32_t CSMBusControllerPemberkBridge::HandleNack() {
  uint8_t event = 0;
  // EVENT is shared between the bridges, one bit for each, so it is read at its own address, high
  // byte first, and not through ReadRegister.
  const uint8_t eventAddress[] = {uint8_t(sib::kEvent >> 8), uint8_t(sib::kEvent)};
  if (const uint32_t result = spmi_->Read(kPemberkSlave, eventAddress, sizeof(eventAddress), &event,
                                          1, kDefaultTimeoutMs);
      result != 0) {
    VRN_ERROR("%s: %s EVENT read failed", NameGet(), "NackProcess");
    return result;
  }
  // Another bridge's NACK: with bridge_ at 1 the bit tested is 0x02, and without it nothing is
  // touched.
  if ((event & (1u << bridge_)) == 0) return 1;
  uint8_t info0 = 0;
  if (const uint32_t result = ReadRegister(sib::kNackInfo0, &info0); result != 0) {
    VRN_ERROR("%s: NACK_INFO0 read failed", NameGet());
    return result;
  }
  uint32_t outcome = 0;
  // An event without a recorded NACK gives 1, yet goes on to the clearing below so that the bit
  // does not stay set.
  if (!sib::kNackRecorded.in(info0)) {
    VRN_ERROR("%s: %s EVENT %#02x, INFO %#02x, Invalid NACK!", NameGet(), "NackProcess",
              unsigned{event}, unsigned{info0});
    outcome = 1;
  } else {
    ErrorCountAdd(1);
    uint8_t info1 = 0;
    if (const uint32_t result = ReadRegister(sib::kNackInfo1, &info1); result != 0) {
      VRN_ERROR("%s: NACK_INFO1 read failed", NameGet());
      return result;
    }
    uint8_t busy = 0;
    // The command FIFO is only manipulated once the bridge has stopped working on it.
    if (!AwaitIdle(revision_->busyPolls, "NackProcess", &busy)) return 0;
    const bool hp = sib::kNackHp.in(info1);
    const uint8_t skip = sib::kFlush | (hp ? sib::kSelectHpCommand : sib::kSelectLpCommand);
    if (const uint32_t result = WriteRegister(sib::kManualFifoControl, skip); result != 0) {
      VRN_ERROR("%s: %s FIFO ctrl skip cmd failed, %#02x", NameGet(), "NackProcess",
                unsigned{skip});
      return result;
    }
    ErrNackSignal(info1 & revision_->idMask, hp ? kPemberkSibPriorityHP : kPemberkSibPriorityLP);
  }
  // Clearing means writing the bit as 1, unlike the error registers, which are cleared with 0, so
  // the write names this bridge alone.
  if (const uint32_t result = WriteShared(sib::kEvent, uint8_t(1u << bridge_)); result != 0) {
    VRN_ERROR("%s: %s SIB_%zu EVENT clear failed", NameGet(), "NackProcess", size_t{bridge_});
    return result;
  }
  return outcome;
}

uint32_t CSMBusControllerPemberkBridge::NackProcess() { return HandleNack(); }
uint32_t CSMBusControllerPemberkBridgeB0::NackProcess() { return HandleNack(); }

// Finds the pending request with the NACKed ID by peeking, sets the status to 2 and wakes its
// waiter. The request is not removed: Retire pops it when the counter reaches its ID, which keeps
// FIFO order and occupancy right. A request without a completion has no waiter, so its failure is
// only logged.
void CSMBusControllerPemberkBridge::ErrNackSignal(uint8_t id, ePemberkSibPriority priority) {
  ResourceLock queue(queueLock_);
  const uint8_t mask = revision_->idMask;
  CFifo& pending = *pending_[priority];
  for (size_t index = 0; index < pending.CountGet(); ++index) {
    auto& request = *static_cast<Request*>(pending.PeekByIndex(index));
    if (((request.cmdId ^ id) & mask) != 0) continue;
    transferStatus_ = 2;
    if (request.completion != 0) {
      KS_signal(request.completion);
    } else {
      CLogger::Log("%s: %s Async transaction ID %u failed ((%#02x) @ %#04x)!\n", NameGet(),
                   "ErrNackSignal", unsigned{id}, unsigned{request.device},
                   RequestSubAddrGet(&request));
    }
    // Keeps Retire from signalling a second time and from overwriting the 2 with a 1.
    request.completion = 0;
    return;
  }
  CLogger::Log("%s: %s no matching nack CMD_ID (%u), possible flush?\n", NameGet(), "ErrNackSignal",
               unsigned(id & mask));
}

// Errors and warnings.

uint32_t CSMBusControllerPemberkBridge::HandleError() {
  ErrorCountAdd(1);
  uint8_t error0 = 0, error1 = 0, info = 0;
  const bool read0 = ReadRegister(sib::kEventError0, &error0) == 0;
  if (!read0) {
    CLogger::Log("%s: %s SIB_EVENT_ERROR_0 read failed\n", NameGet(), "ErrProcess");
    error0 = 0;
  }
  const bool read1 = ReadRegister(sib::kEventError1, &error1) == 0;
  if (!read1) {
    // Logged only if the first read worked, so a bus that fails both reads gives one message for
    // the pair.
    if (read0) CLogger::Log("%s: %s SIB_EVENT_ERROR_1 read failed\n", NameGet(), "ErrProcess");
    error1 = 0;
  }
  if (ReadRegister(sib::kLastCommandInfo, &info) == 0) {
    VRN_ERROR("%s: %s LAST_COMMAND_INFO ID %u PRIO %s", NameGet(), "ErrProcess",
              unsigned(sib::kLastCommandId.in(info)), sib::kLastCommandHp.in(info) ? "HP" : "LP");
  } else {
    VRN_ERROR("%s: %s LAST_COMMAND_INFO read failed", NameGet(), "ErrProcess");
  }
  // Holds a failed clear while the rest is still handled; if both clears fail, the result of the
  // ERROR_1 clear is returned.
  uint32_t failure = 0;
  if (read0 && error0 != 0) {
    if (const uint32_t result = WriteRegister(sib::kEventError0, 0); result != 0) {
      CLogger::Log("%s: %s SIB_EVENT_ERROR_0 clear failed\n", NameGet(), "ErrProcess");
      failure = result;
    }
    VRN_ERROR("%s: %s Got an ERROR_0 event %#02x", NameGet(), "ErrProcess", unsigned{error0});
  }
  if (error1 == 0) return failure;
  uint8_t lpOccupancy = 0, hpOccupancy = 0;
  uint8_t busy = 0;
  if ((error1 & 0x0F) != 0 && AwaitIdle(revision_->busyPolls, "ErrProcess", &busy)) {
    // Recovers one command FIFO if its error bit is set. The occupancy read first decides the
    // action: with entries left the bridge gets kSkip, with 0 it gets kFlush. The value is kept
    // for the closing log message.
    const auto recover = [&](base::Bit bit, ePemberkSibPriority priority, uint8_t select,
                             uint8_t* occupancy) -> uint32_t {
      if (!bit.in(error1)) return 0;
      *occupancy = CmdFifoOccupancyGet(priority);
      const uint8_t value = uint8_t((*occupancy != 0 ? sib::kSkip : sib::kFlush) | select);
      const uint32_t result = WriteRegister(sib::kManualFifoControl, value);
      if (result != 0) {
        VRN_ERROR("%s: %s Cmd FIFO ctrl skip cmd failed, %#02x", NameGet(), "ErrProcess",
                  unsigned{value});
      }
      return result;
    };
    if (const uint32_t result = recover(sib::kLpCommandFifoError, kPemberkSibPriorityLP,
                                        sib::kSelectLpCommand, &lpOccupancy);
        result != 0) {
      return result;
    }
    if (const uint32_t result = recover(sib::kHpCommandFifoError, kPemberkSibPriorityHP,
                                        sib::kSelectHpCommand, &hpOccupancy);
        result != 0) {
      return result;
    }
    if (sib::kLpReadFifoError.in(error1) || sib::kHpReadFifoError.in(error1)) {
      // One write covers both read FIFOs, selecting just those whose error bit is set.
      const uint8_t value =
          uint8_t(sib::kFlush | (sib::kLpReadFifoError.in(error1) ? sib::kSelectLpRead : 0) |
                  (sib::kHpReadFifoError.in(error1) ? sib::kSelectHpRead : 0));
      if (const uint32_t result = WriteRegister(sib::kManualFifoControl, value); result != 0) {
        VRN_ERROR("%s: %s Read FIFO ctrl flush cmd failed, %#02x", NameGet(), "ErrProcess",
                  unsigned{value});
        return result;
      }
    }
  }
  // Comes after the recovery; a failed recovery write has returned already and leaves ERROR_1
  // uncleared.
  if (const uint32_t result = WriteRegister(sib::kEventError1, 0); result != 0) {
    CLogger::Log("%s: %s SIB_EVENT_ERROR_1 clear failed\n", NameGet(), "ErrProcess");
    failure = result;
  }
  VRN_ERROR("%s: %s Got an ERROR_1 event %#02x, occ LP %u HP %u", NameGet(), "ErrProcess",
            unsigned{error1}, unsigned{lpOccupancy}, unsigned{hpOccupancy});
  return failure;
}

uint32_t CSMBusControllerPemberkBridge::ErrProcess() { return HandleError(); }
uint32_t CSMBusControllerPemberkBridgeB0::ErrProcess() { return HandleError(); }

// Logs how full the four FIFOs are, then which of them reached their watermark, and clears the
// warnings. A failed occupancy read costs only its message, but a failed warning read ends the
// method, as there would be nothing known to clear.
uint32_t CSMBusControllerPemberkBridge::WarnProcess() {
  uint8_t occupancies[3] = {};
  if (ReadRegister(sib::kHpCommandOccupancy, occupancies, sizeof(occupancies)) == 0) {
    CLogger::Log("%s: %s Occupancy: LPW %u HPW %u LPR %u HPR %u\n", NameGet(), "WarnProcess",
                 unsigned{CmdFifoOccupancyGet(kPemberkSibPriorityLP)}, unsigned{occupancies[0]},
                 unsigned{occupancies[1]}, unsigned{occupancies[2]});
  } else {
    CLogger::Log("%s: %s SIB_OCCUPANCY read failed\n", NameGet(), "WarnProcess");
  }
  uint8_t warnings[4] = {};
  if (const uint32_t result = ReadRegister(sib::kOverflowWarning, warnings, sizeof(warnings));
      result != 0) {
    CLogger::Log("%s: %s SIB_EVENT_OFLOW_WARN read failed\n", NameGet(), "WarnProcess");
    return result;
  }
  static constexpr const char* kNames[] = {"HPW", "LPW", "HPR", "LPR"};
  for (unsigned index = 0; index < sizeof(warnings); ++index) {
    if (warnings[index] == 0) continue;
    CLogger::Log("%s: %s %s overflow warning, watermark reached!\n", NameGet(), "WarnProcess",
                 kNames[index]);
    // The zeroed array is what is written back below, so all four warnings are cleared in a single
    // transfer.
    warnings[index] = 0;
  }
  const uint16_t reg = RegisterOf(sib::kOverflowWarning);
  const uint8_t address[] = {uint8_t(reg >> 8), uint8_t(reg)};
  const uint32_t result = spmi_->Write(kPemberkSlave, address, sizeof(address), warnings,
                                       sizeof(warnings), kDefaultTimeoutMs);
  if (result != 0) {
    CLogger::Log("%s: %s SIB_EVENT_OFLOW_WARN write failed\n", NameGet(), "WarnProcess");
  }
  return result;
}

// Polled completion.

uint32_t CSMBusControllerPemberkBridge::Wait(int tries, unsigned int priority) {
  if (IsInert()) return 1;
  const ePemberkSibPriority chosen =
      priority == kPemberkSibPriorityLP ? kPemberkSibPriorityLP : kPemberkSibPriorityHP;
  const uint8_t flag = chosen == kPemberkSibPriorityLP ? sib::kLpDone : sib::kHpDone;
  bool seen = false;
  {
    ResourceLock transaction(transactionLock_);
    // Sleeps between polls but not before the first, so 5 tries sleep at most 4 times. A failed
    // read counts as not done, and with tries at 0 or below the flag is never read and the result
    // is 1.
    for (int attempt = 0; attempt < tries && !seen; ++attempt) {
      if (attempt != 0) os::Sleep(1);
      uint8_t value = 0;
      seen = ReadRegister(flag, &value) == 0 && value == 1;
    }
    // Cleared before XenProcess reads the last ID: a completion arriving in between sets the flag
    // again for the next Wait instead of being wiped out.
    if (seen) (void)WriteRegister(flag, 0);
  }
  if (seen) {
    XenProcess(chosen);
    return 0;
  }
  (void)CmdFifoOccupancyGet(chosen);
  return 1;
}
