// The bridge master's requests: enqueueing, Trigger's capacity and time checks and sending, the
// synchronous and asynchronous transfers, and flushing a priority.
#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/pemberk_bridge.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

// Takes requests to the bridge in two steps: the enqueueing methods fill a pool record and put it
// in triggerQueue_, then Trigger measures the whole queue and either sends it as a batch or
// discards it. Sent records wait in pending_ until the bridge task retires them or QueueFlush
// drops them. The synchronous transfers do both steps, then sleep on syncSema_, and flush and
// retry after a timeout. transactionLock_ is taken before queueLock_, and nested calls take both
// again, so the locks have to let their owner re-enter.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusControllerPemberkBridge";

namespace sib = q6isp::wire::pemberk_bridge;
using q6isp::smb::ResourceLock;
using q6isp::smb::Seconds;
using Request = CSMBusControllerPemberkBridge::sSMBRequest;

// Number of fresh occupancy readings MakeRoom takes before it gives up waiting for space.
constexpr unsigned kFullTries = 4;
constexpr unsigned kReadFlushTries = 10;
/// Completion flags in a batch without one: every third LP id and every fifth HP id.
constexpr int kLpFlagPeriod = 3, kHpFlagPeriod = 5;

const char* OperationName(const Request& request) {
  return request.operation == Request::kRead ? "READ " : "WRITE";
}
const char* SyncName(const Request& request) {
  return request.completionFlag != 0 ? "SYNC" : "ASYNC";
}

/// A request as enqueued: its sub-address and data still to be set, and nothing of its sending.
Request Enqueued(uint16_t operation, uint16_t device, size_t subAddrLen, size_t dataLen,
                 ePemberkSibPriority priority, bool quick) {
  // Callers assign the result over a whole pool record, so the ID, completion and FIFO size left
  // from its former use are cleared.
  Request request{};
  request.timeStamp = IspTimeCodeGet();
  request.operation = operation;
  request.device = device;
  request.subAddrLen = subAddrLen;
  request.dataLen = dataLen;
  request.quick = quick ? 1 : 0;
  request.priority = priority;
  return request;
}

// Peeking leaves the request queued, which lets MeasureBatch and MakeRoom alter it in place before
// it is sent.
Request* At(CFifo& fifo, size_t index) { return static_cast<Request*>(fifo.PeekByIndex(index)); }

}  // namespace

// Enqueueing.

Request* CSMBusControllerPemberkBridge::TakeRecord(ePemberkSibPriority priority,
                                                   const char* operation) {
  // The check is on the FIFO of sent requests, not on triggerQueue_. Flushing it returns its
  // records to the pool, so it also helps the Get below. The flushed requests are lost, and their
  // completions are not signalled.
  if (pending_[priority]->IsFull()) {
    CLogger::Log("%s: %s %s SW queue full, flush to recover %zu\n", NameGet(), operation,
                 PriorityName(priority), size_t{kPendingEntries});
    (void)QueueFlush(priority);
  }
  // With every record taken there is nothing to queue the request in.
  auto* request = static_cast<Request*>(pool_->Get());
  if (request == nullptr) VRN_ERROR("%s: %s no free request record", NameGet(), operation);
  return request;
}

// Stores the caller's pointers, not the bytes behind them. The sub-address and write data
// therefore have to stay valid until the request is sent, and a read buffer until Retire has
// drained into it. Callers hold transactionLock_, so no other task can slip a request in before
// their Trigger.
uint32_t CSMBusControllerPemberkBridge::EnqueueOps(bool read, uint16_t device,
                                                   const uint8_t* subAddr, size_t subAddrLen,
                                                   uint8_t* data, size_t dataLen,
                                                   ePemberkSibPriority priority) {
  if (subAddrLen > kMaxSubAddrLen) {
    VRN_ERROR("%s: %s sub-address of %zu B", NameGet(), "EnqueueOps", subAddrLen);
    return 1;
  }
  ResourceLock queue(queueLock_);
  Request* request = TakeRecord(priority, "EnqueueOps");
  if (request == nullptr) return 1;
  *request = Enqueued(read ? Request::kRead : Request::kWrite, device, subAddrLen, dataLen,
                      priority, false);
  request->subAddr.pointer = subAddr;
  request->data.pointer = data;
  (void)triggerQueue_->Put(request);
  return 0;
}

// Only queues the write; nothing reaches the bridge until Trigger runs, and the caller's buffers
// must last until then.
uint32_t CSMBusControllerPemberkBridge::EnqueueWrite(unsigned short device,
                                                     const unsigned char* subAddr,
                                                     unsigned long subAddrLen,
                                                     const unsigned char* data,
                                                     unsigned long dataLen, unsigned int priority) {
  if (IsInert()) return kSMBFailed;
  ResourceLock transaction(transactionLock_);
  // The data are only read from, also for the requests that are reads' counterparts.
  return EnqueueOps(false, device, subAddr, subAddrLen, const_cast<uint8_t*>(data), dataLen,
                    PriorityOf(priority));
}

// Keeps the sub-address and the value inside the record, so unlike EnqueueWrite it needs no buffer
// of the caller's to outlive the call.
uint32_t CSMBusControllerPemberkBridge::EnqueueQuickWrite(unsigned short device, uint32_t subAddr,
                                                          unsigned long subAddrLen, uint32_t value,
                                                          unsigned long dataLen,
                                                          unsigned int priority) {
  if (IsInert() || subAddrLen > kMaxSubAddrLen) return kSMBFailed;
  const ePemberkSibPriority chosen = PriorityOf(priority);
  ResourceLock transaction(transactionLock_);
  ResourceLock queue(queueLock_);
  Request* request = TakeRecord(chosen, "EnqueueQuickWrite");
  if (request == nullptr) return 1;
  *request = Enqueued(Request::kWrite, device, subAddrLen, dataLen, chosen, true);
  request->subAddr.value = subAddr;
  request->data.value = value;
  (void)triggerQueue_->Put(request);
  return 0;
}

// Drops requests that were never sent: they have no ID and no place in pending_, so returning the
// records is enough. Both locks are held by Trigger, its caller.
void CSMBusControllerPemberkBridge::DiscardTriggerQueue() {
  while (void* request = triggerQueue_->Get()) (void)pool_->Return(request);
}

// Trigger.

uint32_t CSMBusControllerPemberkBridge::Trigger(bool inVBlank, eDeviceI2CUpdateType type,
                                                long semaphore) {
  if (IsInert()) return kSMBFailed;
  ResourceLock transaction(transactionLock_);
  ResourceLock queue(queueLock_);
  // With nothing queued the result is 0 and the semaphore is left alone, so a caller should not
  // wait on it without having queued a request.
  if (triggerQueue_->IsEmpty()) return 0;
  sBatch batch = MeasureBatch();
  // A batch bigger than an empty FIFO could not fit however long MakeRoom waited, so it fails at
  // once.
  uint32_t failure = batch.lpBytes > sib::kLpCommandFifo || batch.hpBytes > sib::kHpCommandFifo
                         ? kSMBFailed
                         : MakeRoom(batch);
  if (failure == 0 && !FitsMargin(inVBlank, batch, type)) {
    DiscardTriggerQueue();
    return kSMBNoTime;
  }
  if (failure != 0) {
    // batch.last points into a record still in triggerQueue_, so it has to be read before the
    // queue is discarded.
    const Request& last = *batch.last;
    CLogger::Log("%s: %s FIFO full fail need LP %u HP %u, last req %s (%#02x, %#04x)\n", NameGet(),
                 "Trigger", batch.lpBytes, batch.hpBytes, OperationName(last),
                 unsigned{last.device}, RequestSubAddrGet(&last));
    DiscardTriggerQueue();
    return failure;
  }
  return SendBatch(semaphore);
}

// Adds up what the batch needs per FIFO. It also fills in fifoSize, which SendOne adds to the
// occupancy and Retire takes off again, so it must run before sending.
CSMBusControllerPemberkBridge::sBatch CSMBusControllerPemberkBridge::MeasureBatch() {
  sBatch batch{};
  for (size_t index = 0; index < triggerQueue_->CountGet(); ++index) {
    Request& request = *At(*triggerQueue_, index);
    request.fifoSize = FifoSizeOf(request);
    if (request.priority == kPemberkSibPriorityLP) {
      batch.lpBytes += request.fifoSize;
      ++batch.lpCount;
    } else {
      batch.hpBytes += request.fifoSize;
      ++batch.hpCount;
    }
    batch.last = &request;
  }
  return batch;
}

uint32_t CSMBusControllerPemberkBridge::MakeRoom(sBatch& batch) {
  // A priority the batch does not use counts as 0, so a full FIFO of that priority cannot hold the
  // batch up. The first check uses the software's own occupancy count; the bridge is asked only if
  // that shows no room.
  uint32_t lpOccupancy = batch.lpCount != 0 ? state_[kPemberkSibPriorityLP].occupancy : 0;
  uint32_t hpOccupancy = batch.hpCount != 0 ? state_[kPemberkSibPriorityHP].occupancy : 0;
  const auto lpFull = [&] { return lpOccupancy + batch.lpBytes > sib::kLpFillMost; };
  const auto hpFull = [&] { return hpOccupancy + batch.hpBytes > sib::kHpFillMost; };
  for (unsigned attempt = 0; lpFull() || hpFull(); ++attempt) {
    // Retire needs queueLock_ to free space, so it is let go for a moment. That works because
    // Trigger took it once and its callers in this class do not hold it. transactionLock_ stays
    // held and keeps the batch unchanged.
    KS_unlock(queueLock_);
    CLogger::Log("%s: %s FIFO full occu LP %u HP %u, need LP %u HP %u try %u\n", NameGet(),
                 "Trigger", lpOccupancy, hpOccupancy, batch.lpBytes, batch.hpBytes, attempt);
    (void)KS_lockw(queueLock_);
    // Tested after the lock is taken again, because Trigger's guard expects to own it on return.
    // Passes 0 to 3 refresh the occupancies; the fifth ends the wait.
    if (attempt == kFullTries) break;
    if (batch.lpCount != 0) lpOccupancy = CmdFifoOccupancyGet(kPemberkSibPriorityLP);
    if (batch.hpCount != 0) hpOccupancy = CmdFifoOccupancyGet(kPemberkSibPriorityHP);
  }
  if (!lpFull() && !hpFull()) return 0;
  // A shortage in LP alone has no way out, since only HP requests can move to the other FIFO.
  if (!hpFull()) return kSMBFifoFull;
  CLogger::Log("%s: %s HP FIFO will overflow, redirect %u to LP\n", NameGet(), "Trigger",
               batch.hpBytes);
  // All the HP requests move, not just those that don't fit. They share one queue with the LP
  // requests, so the order of the batch is kept.
  for (size_t index = 0; index < triggerQueue_->CountGet(); ++index) {
    At(*triggerQueue_, index)->priority = kPemberkSibPriorityLP;
  }
  // What LP already holds counts even when the batch had no LP request of its own: the
  // redirected packets would overflow it otherwise.
  const uint32_t lpHeld =
      batch.lpCount != 0 ? lpOccupancy : state_[kPemberkSibPriorityLP].occupancy;
  // With 20 bytes held in LP, 10 new for LP and 30 redirected, 60 has to be below the FIFO's size;
  // lpBytes then becomes 40.
  if (batch.hpBytes + batch.lpBytes + lpHeld >= sib::kLpCommandFifo) return kSMBFifoFull;
  batch.lpBytes += batch.hpBytes;
  batch.lpCount += batch.hpCount;
  batch.hpBytes = 0;
  batch.hpCount = 0;
  return 0;
}

// Checks the time only for batches sent in vertical blanking and only if a callback supplies a
// limit; otherwise the batch passes.
bool CSMBusControllerPemberkBridge::FitsMargin(bool inVBlank, const sBatch& batch,
                                               eDeviceI2CUpdateType type) {
  if (!inVBlank || marginCallback == nullptr) return true;
  const uint64_t bytes = uint64_t{batch.lpBytes} + batch.hpBytes;
  // Eight bits per byte and a million microseconds per second: 100 bytes at 400000 bits a second
  // take 2000 us, and with half as much again the limit must be at least 3000. The product is 64
  // bits wide because from 537 bytes on it exceeds 32 bits. A speed of 0 gives a time of 0, which
  // any limit meets.
  const uint32_t txTimeUs = busSpeed == 0 ? 0 : static_cast<uint32_t>(bytes * 8'000'000 / busSpeed);
  const uint32_t timeLimit = marginCallback(marginContext, type);
  if (uint64_t{timeLimit} >= uint64_t{txTimeUs} + txTimeUs / 2) return true;
  VRN_ERROR("%s: (Trigger) Not enough time:", NameGet());
  CLogger::Log("\t\t timeLimit %u < txTimeUs %u\n", timeLimit, txTimeUs);
  return false;
}

uint32_t CSMBusControllerPemberkBridge::SendBatch(long semaphore) {
  uint32_t result = 0;
  while (auto* request = static_cast<Request*>(triggerQueue_->Get())) {
    // Asked after the Get, so the queue is empty exactly for the last request. Of three requests
    // the first two get 0 and the third the semaphore, which then stands for the whole batch
    // because requests retire in order.
    const SEMA completion = triggerQueue_->IsEmpty() ? semaphore : 0;
    // A failed request does not stop the rest; the last failure is what the caller gets.
    if (const uint32_t sent = SendOne(*request, completion); sent != 0) result = sent;
  }
  return result;
}

uint32_t CSMBusControllerPemberkBridge::SendOne(sSMBRequest& request, SEMA semaphore) {
  sPriorityState& state = state_[request.priority];
  const bool lp = request.priority == kPemberkSibPriorityLP;
  request.completion = semaphore;
  request.completionFlag = semaphore != 0 ? 1 : 0;
  // Only a proposal until the request is in the pending FIFO: issued moves on after a successful
  // Put, so a full FIFO uses up no ID.
  request.cmdId = static_cast<uint8_t>(state.issued + 1);
  // The distance from the last retired ID, taken in 8 bits so that wrapping does no harm: ID 1
  // with retired at 254 gives 3. At 3 an LP request gets the completion flag even without a
  // semaphore, while an HP request gets it at 5. This lets long batches free FIFO space before
  // their end.
  const int ahead = static_cast<int8_t>(static_cast<uint8_t>(request.cmdId - state.retired));
  if (ahead % (lp ? kLpFlagPeriod : kHpFlagPeriod) == 0) request.completionFlag = 1;
  if (pending_[request.priority]->Put(&request) != 0) {
    VRN_ERROR("%s: %s: Enqueue req cmdId %d %s failed, %s queue full", NameGet(), "Trigger",
              int{request.cmdId}, SyncName(request), PriorityName(request.priority));
    (void)pool_->Return(&request);
    return 0;
  }
  ++state.issued;
  // Reset before the send, so that AwaitTransfer cannot take the outcome of an earlier transfer
  // for this one's.
  transferStatus_ = 0;
  uint32_t result = 0;
  if (request.operation == sSMBRequest::kRead) {
    result = SendReadOps(request);
  } else if (request.operation == sSMBRequest::kWrite) {
    result = SendWriteOps(request);
  } else {
    VRN_ERROR("%s: %s Invalid OP flag %i", NameGet(), "Trigger", int{request.operation});
    result = 1;
  }
  if (result != 0) {
    VRN_ERROR("%s: %s: Send%sOps error %x", NameGet(), "Trigger", OperationName(request), result);
    // The ID has been issued, so the record stays pending for Retire to pop in its turn; without a
    // completion nobody is signalled for it.
    request.completion = 0;
  }
  // Added after a failed send as well, because Retire will subtract the same fifoSize when it
  // reaches the record.
  state.occupancy = static_cast<uint8_t>(state.occupancy + request.fifoSize);
  return result;
}

// Synchronous and asynchronous transfers.

uint32_t CSMBusControllerPemberkBridge::AwaitTransfer(uint32_t waitMs) {
  // Gives 2 for a timeout, 1 for a NACK and 0 for success. The callers depend on the difference: a
  // timeout is retried, a NACK is not.
  if (KS_waitt(syncSema_, static_cast<TICKS>(waitMs)) != RC_GOOD) return 2;
  return transferStatus_ == 2 ? 1 : 0;
}

// Flushes and checks up to ten times until the read FIFO reports empty. ReadInternal calls it
// after a NACK, where Retire drains nothing, so that leftover bytes are not taken for the next
// read's data.
void CSMBusControllerPemberkBridge::FlushReadFifo(ePemberkSibPriority priority) {
  const bool lp = priority == kPemberkSibPriorityLP;
  const uint8_t flush = sib::kFlush | (lp ? sib::kSelectLpRead : sib::kSelectHpRead);
  for (unsigned attempt = 0; attempt < kReadFlushTries; ++attempt) {
    uint8_t occupancy = 1;
    (void)WriteRegister(sib::kManualFifoControl, flush);
    if (ReadRegister(lp ? sib::kLpReadOccupancy : sib::kHpReadOccupancy, &occupancy) == 0 &&
        occupancy == 0) {
      return;
    }
    os::Sleep(1);
  }
  CLogger::Log("%s: %s Read FIFO flush fail after %u tries\n", NameGet(), "ReadInternal",
               kReadFlushTries);
}

// Queues one read, triggers it and sleeps until the bridge task has put the data in the buffer.
// Requests queued earlier with the enqueueing methods go out in the same batch, ahead of it. After
// kAttempts failures the result is that of the last attempt.
uint32_t CSMBusControllerPemberkBridge::ReadInternal(uint16_t device, const uint8_t* subAddr,
                                                     size_t subAddrLen, uint8_t* data,
                                                     size_t dataLen, ePemberkSibPriority priority,
                                                     uint32_t timeout) {
  if (IsInert() || dataLen > sib::kReadFifo) return kSMBFailed;
  // kDefaultTimeout selects the standard wait and 0 becomes 1, so some time is always allowed for
  // the completion.
  const uint32_t waitMs = timeout == kDefaultTimeout ? kDefaultTimeoutMs
                          : timeout == 0             ? 1
                                                     : timeout;
  const uint64_t start = IspTimeCodeGet();
  // Held across the wait and the retries, as syncSema_ and transferStatus_ serve one synchronous
  // transfer at a time. Retire and ErrNackSignal take just queueLock_, so the completion can still
  // arrive.
  ResourceLock transaction(transactionLock_);
  uint32_t result = 0;
  for (unsigned attempt = 1; attempt <= kAttempts; ++attempt) {
    result = EnqueueOps(true, device, subAddr, subAddrLen, data, dataLen, priority);
    // Discards a signal left by an earlier transfer that completed after its timeout. It has to
    // come before Trigger, or it could wipe out this transfer's own signal.
    KS_pend(syncSema_);
    if (result == 0) result = Trigger(false, kI2CUpdateNoCheck, syncSema_);
    if (result != 0) continue;
    result = AwaitTransfer(waitMs);
    if (result == 0) return 0;
    if (result == 1) {
      FlushReadFifo(priority);
      return kSMBFailed;
    }
    const uint64_t now = IspTimeCodeGet();
    const uint32_t sub = subAddrLen == 0 ? 0 : SubAddrGet(subAddr, subAddrLen);
    CLogger::Log("%s:%s TS: %f delta: %.2fms (%#02x, %#04x) %ums TO\n", NameGet(), "ReadInternal",
                 Seconds(now), Seconds(now - start) * 1000.0, unsigned{device}, sub, waitMs);
    (void)QueueFlush(priority);
    // The flush above has removed the pending record, so a late completion can no longer write
    // into the caller's buffer once this method returns.
    result = kSMBRetriesExhausted;
    if (attempt < kAttempts) {
      CLogger::Log("%s: TS: %f wr (%#02x, %#04x, %zu B) fail, retry %d\n", NameGet(), Seconds(now),
                   unsigned{device}, sub, dataLen, static_cast<int>(attempt));
    }
  }
  CLogger::Print("    %s:%s Over RETRYCOUNT\n", NameGet(), "ReadInternal");
  return result;
}

// Works like ReadInternal, but with no read FIFO to clean up after a NACK. It sets no length limit
// of its own: a write too big for its command FIFO is turned down by Trigger's size check.
uint32_t CSMBusControllerPemberkBridge::WriteInternal(uint16_t device, const uint8_t* subAddr,
                                                      size_t subAddrLen, const uint8_t* data,
                                                      size_t dataLen, ePemberkSibPriority priority,
                                                      uint32_t timeout) {
  if (IsInert()) return kSMBFailed;
  const uint32_t waitMs = timeout == kDefaultTimeout ? kDefaultTimeoutMs
                          : timeout == 0             ? 1
                                                     : timeout;
  const uint64_t start = IspTimeCodeGet();
  ResourceLock transaction(transactionLock_);
  uint32_t result = 0;
  for (unsigned attempt = 1; attempt <= kAttempts; ++attempt) {
    // Casting const away is harmless here, since data are drained into a request's buffer only if
    // it is a read.
    result = EnqueueOps(false, device, subAddr, subAddrLen, const_cast<uint8_t*>(data), dataLen,
                        priority);
    KS_pend(syncSema_);
    if (result == 0) result = Trigger(false, kI2CUpdateNoCheck, syncSema_);
    if (result != 0) continue;
    result = AwaitTransfer(waitMs);
    if (result == 0) return 0;
    if (result == 1) return kSMBFailed;
    const uint64_t now = IspTimeCodeGet();
    const uint32_t sub = subAddrLen == 0 ? 0 : SubAddrGet(subAddr, subAddrLen);
    CLogger::Log("%s:%s TS: %f delta: %.2fms (%#02x, %#04x) %ums TO\n", NameGet(), "WriteInternal",
                 Seconds(now), Seconds(now - start) * 1000.0, unsigned{device}, sub, waitMs);
    (void)QueueFlush(priority);
    result = kSMBRetriesExhausted;
    if (attempt < kAttempts) {
      CLogger::Log("%s: TS: %f wr (%#02x, %#04x, %zu B) fail, retry %d\n", NameGet(), Seconds(now),
                   unsigned{device}, sub, dataLen, static_cast<int>(attempt));
    }
  }
  return result;
}

uint32_t CSMBusControllerPemberkBridge::Read(unsigned short device, const unsigned char* subAddr,
                                             unsigned long subAddrLen, unsigned char* data,
                                             unsigned long dataLen, unsigned int timeout) {
  return ReadInternal(device, subAddr, subAddrLen, data, dataLen, defaultPriority_, timeout);
}

// Differs from Read only in taking the priority from the caller instead of defaultPriority_.
uint32_t CSMBusControllerPemberkBridge::ReadWithPriority(unsigned short device,
                                                         const unsigned char* subAddr,
                                                         unsigned long subAddrLen,
                                                         unsigned char* data, unsigned long dataLen,
                                                         int priority, unsigned int timeout) {
  return ReadInternal(device, subAddr, subAddrLen, data, dataLen,
                      PriorityOf(static_cast<unsigned long>(priority)), timeout);
}

uint32_t CSMBusControllerPemberkBridge::Write(unsigned short device, const unsigned char* subAddr,
                                              unsigned long subAddrLen, const unsigned char* data,
                                              unsigned long dataLen, unsigned int timeout) {
  return WriteInternal(device, subAddr, subAddrLen, data, dataLen, defaultPriority_, timeout);
}

uint32_t CSMBusControllerPemberkBridge::WriteWithPriority(
    unsigned short device, const unsigned char* subAddr, unsigned long subAddrLen,
    const unsigned char* data, unsigned long dataLen, int priority, unsigned int timeout) {
  return WriteInternal(device, subAddr, subAddrLen, data, dataLen,
                       PriorityOf(static_cast<unsigned long>(priority)), timeout);
}

namespace {

/// A two-byte register address and a value, most significant bytes first.
struct RegisterWrite {
  // Shifts the highest wanted byte out first: 0x1234 gives 12 34 with two bytes and 00 00 12 34
  // with four. data has room for four, so bytes must not exceed 4.
  RegisterWrite(unsigned short reg, uint32_t value, unsigned bytes)
      : address{uint8_t(reg >> 8), uint8_t(reg)}, count(bytes) {
    for (unsigned index = 0; index < bytes; ++index) {
      data[index] = uint8_t(value >> (8 * (bytes - 1 - index)));
    }
  }
  uint8_t address[2];
  uint8_t data[4] = {};
  unsigned count;
};

}  // namespace

// The type of the value picks the overload and with it the number of bytes sent: one here, two and
// four in the next ones. The bytes live on this stack frame, which is enough because WriteInternal
// returns only once the request is finished or flushed.
uint32_t CSMBusControllerPemberkBridge::Write(unsigned short device, unsigned short reg,
                                              unsigned char value, unsigned int priority) {
  const RegisterWrite write(reg, value, 1);
  return WriteInternal(device, write.address, 2, write.data, write.count, PriorityOf(priority),
                       kDefaultTimeoutMs);
}

uint32_t CSMBusControllerPemberkBridge::Write(unsigned short device, unsigned short reg,
                                              unsigned short value, unsigned int priority) {
  const RegisterWrite write(reg, value, 2);
  return WriteInternal(device, write.address, 2, write.data, write.count, PriorityOf(priority),
                       kDefaultTimeoutMs);
}

uint32_t CSMBusControllerPemberkBridge::Write(unsigned short device, unsigned short reg,
                                              unsigned int value, unsigned int priority) {
  const RegisterWrite write(reg, value, 4);
  return WriteInternal(device, write.address, 2, write.data, write.count, PriorityOf(priority),
                       kDefaultTimeoutMs);
}

// Returns as soon as the read is sent. The buffer must stay valid until the semaphore is
// signalled, which happens after a NACK too, then without data. The read is the last request
// queued, so it is the one that carries the semaphore even if earlier writes go out with it.
uint32_t CSMBusControllerPemberkBridge::ReadAsync(unsigned short device,
                                                  const unsigned char* subAddr,
                                                  unsigned long subAddrLen, unsigned char* data,
                                                  unsigned long dataLen, long semaphore,
                                                  unsigned int priority) {
  if (IsInert() || dataLen > sib::kReadFifo) return kSMBFailed;
  ResourceLock transaction(transactionLock_);
  if (const uint32_t result =
          EnqueueOps(true, device, subAddr, subAddrLen, data, dataLen, PriorityOf(priority));
      result != 0) {
    return result;
  }
  return Trigger(false, kI2CUpdateNoCheck, semaphore);
}

// Flushing.

uint32_t CSMBusControllerPemberkBridge::QueueFlush(ePemberkSibPriority priority) {
  // Both locks are usually held by the caller already; taking them here covers a direct call and
  // keeps Retire away while the records go.
  ResourceLock transaction(transactionLock_);
  ResourceLock queue(queueLock_);
  // Starts the IDs and the occupancy afresh, in step with the FIFO that is emptied below.
  state_[priority] = {};
  while (auto* request = static_cast<Request*>(pending_[priority]->Get())) {
    CLogger::Log("%s: %s %s %s ID %2u (%#02x, %#04x, %2zu B) %s\n", NameGet(), "QueueFlush",
                 OperationName(*request), PriorityName(priority), unsigned{request->cmdId},
                 unsigned{request->device}, RequestSubAddrGet(request), request->dataLen,
                 SyncName(*request));
    (void)pool_->Return(request);
  }
  // The command FIFO is flushed only while the bridge is paused and idle, so that no command is
  // cut off halfway. If either step fails, the flush is left out.
  if (WriteRegister(sib::kControl, sib::kControlPaused) != 0) {
    VRN_ERROR("%s: %s: SIB pause failed", NameGet(), "QueueFlush");
  } else {
    uint8_t busy = 0;
    if (AwaitIdle(kBaseRevision.busyPolls, "QueueFlush", &busy)) {
      const uint8_t flush =
          sib::kFlush |
          (priority == kPemberkSibPriorityLP ? sib::kSelectLpCommand : sib::kSelectHpCommand);
      if (WriteRegister(sib::kManualFifoControl, flush) != 0) {
        VRN_ERROR("%s: MAN_FIFO_CTRL write failed", NameGet());
      }
    }
  }
  // Runs whatever happened before, so a failed flush does not leave the bridge paused. The result
  // tells only whether this write worked.
  const uint32_t result = WriteRegister(sib::kControl, sib::kControlEnable);
  if (result != 0) VRN_ERROR("%s: %s: SIB unpause failed", NameGet(), "QueueFlush");
  return result;
}
