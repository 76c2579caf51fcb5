// The I2C master's interrupt and task: completions hand received bytes to their requests in
// order, a failure ends the request at the head and discards the rest in flight.
#include "q6isp/common/misc/CMemoryDump.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"

namespace {

// Finishes transfers that smb_transfers.cpp has put in the FIFO. SmbISR records the controller's
// state, acknowledges it and signals one of three semaphores; SmbTask waits on them and does the
// longer work under queueLock. A good transfer raises completionCount, and CompletionProcess pops
// one request for each count not yet processed. A failed one leaves the count alone, and
// ErrorProcess pops its request instead. A synchronous caller learns the outcome from result, 1
// for done and 2 for failed, once doneSema is signalled.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusController";

namespace smb = q6isp::wire::i2c_master;
using q6isp::smb::ResourceLock;
using q6isp::smb::Seconds;

/// The word of the memory-dump area that holds the completion count, for the host.
constexpr size_t kDumpCompletionWord = 5;

// A clear bit gives an empty string, so the warning in ErrorProcess names just the bits that are
// set.
const char* BitName(uint32_t status, base::Bit bit, const char* name) {
  return bit.in(status) ? name : "";
}

}  // namespace

void CSMBusController::SmbTaskEntry() {
  static_cast<CSMBusController*>(os::TaskArgument())->SmbTask();
}

void CSMBusController::SmbTask() {
  // Reset comes before the handler is registered and the line unmasked, so the first interrupt
  // finds cleared counters and empty queues.
  Reset();
  interruptHandle = CISRManager::instance->Register(static_cast<int>(interruptLine), &SmbISR, this);
  CISRManager::instance->Unmask(static_cast<int>(interruptLine));
  // The zero ends the list for KS_waitm.
  const SEMA events[] = {transferDoneSema, errorSema, jamSema, 0};
  for (;;) {
    const SEMA fired = KS_waitm(events);
    if (fired == transferDoneSema) {
      CompletionProcess();
    } else if (fired == errorSema) {
      ErrorProcess();
    } else if (fired == jamSema) {
      VRN_ERROR("%s: I2C bus jammed!", NameGet());
    }
  }
}

int CSMBusController::SmbISR(void* argument) {
  auto& self = *static_cast<CSMBusController*>(argument);
  const hal::Window regs = self.registerBase;
  const uint32_t status = regs.read32(smb::kStatus);
  // Kept for the task, which runs later, when the registers may already show something else.
  self.smsta = status;
  self.xfsta = regs.read32(smb::kTransferStatus);
  if ((status & smb::kErrorBits) != 0) {
    regs.write32(smb::kControl, self.ErrorClearValue());
    // The error is only noted here. The task is told when the transfer-complete bit arrives, in
    // this interrupt or a later one, so a failed transfer leads to one errorSema signal and no
    // count in completionCount.
    self.errorPending = 1;
    self.errorStatus = status;
    self.errorCount += 1;
  }
  regs.write32(smb::kStatus, status);
  if (smb::kJammed.in(status)) {
    self.errorCount += 1;
    KS_ISRsignal(self.jamSema);
  }
  if (smb::kTransferComplete.in(status)) {
    if (self.errorPending != 0) {
      self.errorPending = 0;
      KS_ISRsignal(self.errorSema);
    } else {
      KS_ISRsignal(self.transferDoneSema);
      self.completionCount = self.completionCount + 1;
    }
  }
  if (CMemoryDump* dump = CMemoryDump::instance; dump != nullptr) {
    dump->WordSet(kDumpCompletionWord, self.completionCount);
  }
  return 1;
}

void CSMBusController::RequestProcess(sSMBRequest& request) {
  if (request.IsRead()) {
    for (uint64_t i = 0; i < request.dataLen; ++i) {
      const uint32_t word = registerBase.read32(smb::kReceive);
      // Each received word carries its own empty flag, so it is tested before the byte is stored.
      // When the FIFO runs out early, the rest of the caller's buffer keeps its old contents.
      if (smb::kReceiveEmpty.in(word)) {
        VRN_ERROR("%s: smsta=%#x, xfxta=%#x\n", NameGet(), static_cast<unsigned>(smsta),
                  static_cast<unsigned>(xfsta));
        break;
      }
      request.data.pointer[i] = static_cast<uint8_t>(word & 0xFF);
    }
  }
  if (request.completion != 0) KS_signal(request.completion);
  if (request.synchronous != 0) {
    // Set before the signal, because the waiting caller reads result as soon as doneSema lets it
    // go.
    result = 1;
    KS_signal(doneSema);
  }
}

void CSMBusController::CompletionProcess() {
  ResourceLock queue(queueLock);
  // One wakeup can serve several transfers: with 5 counted and 3 processed, two requests are
  // popped. The unsigned difference also holds when completionCount wraps past zero.
  const uint32_t completions = completionCount - processedCount;
  bool sawRead = false;
  for (uint32_t n = 0; n < completions; ++n) {
    if (!requests->requestQueue.empty()) {
      sSMBRequest* request = *requests->requestQueue.Pop();
      RequestProcess(*request);
      sawRead = sawRead || request->IsRead();
      (void)requests->pool.Push(request);
    }
    processedCount += 1;
  }
  const uint32_t status = smsta;
  // Goes on only when bytes are waiting, no read was served in this pass and bits 28 to 30 of
  // xfsta are clear: the bytes then belong to no request just finished.
  if (!smb::kReceiveNotEmpty.in(status) || sawRead || (xfsta & 0x7000'0000) != 0) return;
  VRN_WARNING("Data left in read fifo, #%zu reques %f", requests->requestQueue.size(),
              Seconds(IspTimeCodeGet()));
  while (!requests->requestQueue.empty()) {
    sSMBRequest* request = *requests->requestQueue.Pop();
    // Writes ahead of the first read are finished as done. That read goes back to the pool without
    // a signal and ends the walk, so the drain below is reached only when no read was in flight.
    if (request->IsRead()) {
      // For the log, a single byte goes in the high half: 0x12 shows as 1200, and 0x12 with 0x34
      // as 1234.
      const unsigned subAddr =
          request->subAddrLen == 0
              ? 0
              : (request->subAddrLen == 1
                     ? request->subAddr.pointer[0] << 8
                     : (request->subAddr.pointer[0] << 8) | request->subAddr.pointer[1]);
      CLogger::Log("Potential timed out, WR request skipped - #%d %x %x @ %llu\n", request->number,
                   request->device, subAddr,
                   static_cast<unsigned long long>(Seconds(request->timeCode)));
      (void)requests->pool.Push(request);
      errDetected += 1;
      return;
    }
    RequestProcess(*request);
    (void)requests->pool.Push(request);
  }
  DrainReceiveFifo();
}

void CSMBusController::DrainReceiveFifo() {
  size_t drained = 0;
  // The limit ends the loop even if the FIFO never reports empty, and each call fills drainBuffer
  // from its start.
  while (drained < kDrainBytes) {
    const uint32_t word = registerBase.read32(smb::kReceive);
    if (smb::kReceiveEmpty.in(word)) break;
    drainBuffer[drained++] = static_cast<uint8_t>(word & 0xFF);
    CLogger::Log("%s: drain read fifo, 0x%x \n", NameGet(), word & 0xFF);
  }
  VRN_WARNING("%s: MRNE (%zu) w/o read request, smsta=%#x, xfsta=%#x", NameGet(), drained,
              static_cast<unsigned>(smsta), static_cast<unsigned>(xfsta));
}

void CSMBusController::ErrorProcess() {
  ResourceLock queue(queueLock);
  // The status saved with the error, since smsta may have been overwritten by a later interrupt.
  const uint32_t status = errorStatus;
  VRN_WARNING("%s: reqs %zu, smsta=%#x, xfsta=%#x, ((%#02x)  0x%x)", NameGet(),
              requests->requestQueue.size(), static_cast<unsigned>(smsta),
              static_cast<unsigned>(xfsta), 0, 0xBEEF);
  VRN_WARNING("%s: %s %s %s %s", NameGet(), BitName(status, smb::kNack, "NACK"),
              BitName(status, smb::kReceiveNotEmpty, "MRNE"), BitName(status, smb::kTimeout, "MTO"),
              BitName(status, smb::kTransmitFailed, "MTF"));
  if (requests->requestQueue.empty()) return;
  sSMBRequest* failed = *requests->requestQueue.Pop();
  bool lastSynchronous = failed->synchronous != 0;
  if (!lastSynchronous) {
    VRN_ERROR("%s: Async transaction failed ((%#02x) @ %#04x) !", NameGet(), failed->device,
              failed->subAddr.value);
  }
  (void)requests->pool.Push(failed);
  while (!requests->requestQueue.empty()) {
    sSMBRequest* request = *requests->requestQueue.Pop();
    CLogger::Log("%s #%d %x - %x\n", "Discard", request->number, request->kind, request->device);
    // Ends up telling of the newest request. If an asynchronous write fails with a synchronous
    // read queued behind it, the read is discarded too, and its caller must be woken to see result
    // 2.
    lastSynchronous = request->synchronous != 0;
    (void)requests->pool.Push(request);
  }
  result = 2;
  if (lastSynchronous) KS_signal(doneSema);
}
