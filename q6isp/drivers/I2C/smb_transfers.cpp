// The I2C master's transfers: staging, Trigger and its FIFO encoding, the synchronous read and
// write, the asynchronous read and Wait.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "vrn/core/CLogger.h"

namespace {

// Turns read and write calls into transmit FIFO entries and, for the synchronous ones, waits for
// the outcome. A request is a pool record that Stage fills and puts in triggerQueue; TriggerLocked
// encodes it and moves it to requestQueue, from where the task in smb_task.cpp returns it to the
// pool. busLock is taken before queueLock. A synchronous call keeps busLock to its end but must
// let go of queueLock before waiting, because the task needs that lock to finish the request.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusController";

namespace smb = q6isp::wire::i2c_master;
using q6isp::smb::ResourceLock;
using q6isp::smb::Seconds;

/// The FIFO's limit: a batch with more entries is refused.
constexpr uint32_t kFifoLimit = smb::kFifoEntries;
/// The stop condition after a transmit FIFO entry.
constexpr uint32_t kStop = static_cast<uint32_t>(smb::kEntryStop.mask());
constexpr int kReadAttempts = 5;
constexpr int kWriteAttempts = 5;

TICKS TimeoutTicks(unsigned int timeout) {
  if (timeout == CSMBusController::kDefaultTimeout) return CSMBusController::kDefaultTicks;
  // A timeout too large for TICKS becomes the largest tick count instead of wrapping to a short
  // one.
  return base::SaturateCast<TICKS>(timeout);
}

/// Byte `i` of a sub-address, 0xFF beyond its length.
unsigned SubAddrByte(const unsigned char* subAddr, unsigned long length, unsigned long i) {
  return subAddr != nullptr && i < length ? subAddr[i] : 0xFF;
}

/// Writes `count` bytes to the transmit FIFO, the last with the stop condition when `stop`.
void PutBytes(hal::Window fifo, const uint8_t* bytes, uint64_t count, bool stop) {
  // With a count of 0, count - 1 would wrap and the loop would run far past the buffer.
  if (count == 0) return;
  const uint64_t last = count - 1;
  for (uint64_t i = 0; i < last; ++i) fifo.write32(smb::kTransmit, bytes[i]);
  fifo.write32(smb::kTransmit, bytes[last] | (stop ? kStop : 0u));
}

/// As PutBytes for the low `count` bytes of `value`, most significant first; bytes beyond its
/// four are zeros.
void PutValue(hal::Window fifo, uint32_t value, uint64_t count, bool stop) {
  if (count == 0) return;
  // For 0x1234 and a count of 2 the loop sends 0x12 at shift 8 and the line after it sends 0x34. A
  // count of 6 starts at shift 40, where a plain >> on 32 bits would be undefined; hence
  // base::ShiftRight.
  for (uint64_t shift = 8 * (count - 1); shift > 0; shift -= 8) {
    fifo.write32(smb::kTransmit, base::ShiftRight(value, shift) & 0xFF);
  }
  fifo.write32(smb::kTransmit, (value & 0xFF) | (stop ? kStop : 0u));
}

}  // namespace

// Drops the low byte, which holds the other of the two counts, and returns what is above it.
uint32_t CSMBusController::QueuedEntries() const {
  return registerBase.read32(smb::kFifoCounts) >> 8;
}

// The caller holds queueLock. No semaphore is signalled for the requests returned, so whoever
// waits for one has to be dealt with by the caller. A null word keeps the log quiet.
void CSMBusController::ReturnAllToPool(base::Ring<sSMBRequest*, kPoolSize>& queue,
                                       const char* word) {
  while (!queue.empty()) {
    sSMBRequest* request = *queue.Pop();
    if (word != nullptr) {
      CLogger::Log("%s #%d %x - %x\n", word, request->number, request->kind, request->device);
    }
    (void)requests->pool.Push(request);
  }
}

// The caller holds queueLock. Only the pointers are stored: a write's buffers must stay valid
// until it has been encoded, a read's until it has left requestQueue, as the task stores the bytes
// through data and may log the sub-address.
sSMBRequest* CSMBusController::Stage(uint16_t kind, uint16_t device, const uint8_t* subAddr,
                                     unsigned long subAddrLen, uint8_t* data, unsigned long dataLen,
                                     bool synchronous) {
  if (requests->pool.empty()) {
    VRN_ERROR("%s: FIFO almost full, flush the queue to recover", NameGet());
    VRN_ERROR("%s: requestQueue (%zu), triggerQueue (%zu)", NameGet(),
              requests->requestQueue.size(), requests->triggerQueue.size());
    // Takes back the requests in flight to make room; the staged ones stay where they are.
    ReturnAllToPool(requests->requestQueue, nullptr);
    // With every record staged and none in flight there is still none to take.
    if (requests->pool.empty()) return nullptr;
  }
  sSMBRequest* request = *requests->pool.Pop();
  // The number belongs to the record and not to the transfer, so it is saved across the clearing
  // below. The clearing also removes quick and completion from the last use.
  const int16_t number = request->number;
  *request = sSMBRequest{};
  request->number = number;
  request->timeCode = IspTimeCodeGet();
  request->kind = kind;
  request->device = device;
  request->subAddr.pointer = subAddr;
  request->subAddrLen = subAddrLen;
  request->data.pointer = data;
  request->dataLen = dataLen;
  request->synchronous = synchronous ? 1 : 0;
  (void)requests->triggerQueue.Push(request);
  return request;
}

// Nothing is sent until a trigger, and the last parameter is not used.
uint32_t CSMBusController::EnqueueWrite(unsigned short device, const unsigned char* subAddr,
                                        unsigned long subAddrLen, const unsigned char* data,
                                        unsigned long dataLen, unsigned int) {
  ResourceLock queue(queueLock);
  // The cast is needed because reads and writes share the record's data pointer; for a write,
  // EncodeWrite only reads through it.
  const sSMBRequest* request = Stage(sSMBRequest::kWrite, device, subAddr, subAddrLen,
                                     const_cast<uint8_t*>(data), dataLen, false);
  return request != nullptr ? kSMBSuccess : kSMBFailed;
}

// Sub-address and data travel in the record as values, so the caller has no buffers to keep alive
// until the trigger. A sub-address of 0x3012 with length 2 and a value of 5 with length 1 go out
// as 0x30, 0x12, 0x05.
uint32_t CSMBusController::EnqueueQuickWrite(unsigned short device, uint32_t subAddr,
                                             unsigned long subAddrLen, uint32_t value,
                                             unsigned long dataLen, unsigned int) {
  ResourceLock queue(queueLock);
  sSMBRequest* request =
      Stage(sSMBRequest::kWrite, device, nullptr, subAddrLen, nullptr, dataLen, false);
  if (request == nullptr) return kSMBFailed;
  request->quick = 1;
  request->subAddr.value = subAddr;
  request->data.value = value;
  return kSMBSuccess;
}

uint32_t CSMBusController::Trigger(bool checkMargin, eDeviceI2CUpdateType type, long semaphore) {
  ResourceLock bus(busLock);
  ResourceLock queue(queueLock);
  return TriggerLocked(checkMargin, type, semaphore);
}

// Sends everything staged, including requests queued earlier by other calls. The caller holds both
// locks.
uint32_t CSMBusController::TriggerLocked(bool checkMargin, eDeviceI2CUpdateType type,
                                         long semaphore) {
  // Held once: the FIFO's writes would have the pointer read again for every look at the queue.
  base::Ring<sSMBRequest*, kPoolSize>& staged = requests->triggerQueue;
  if (staged.empty()) return kSMBSuccess;
  uint32_t entries = 0;
  for (size_t i = 0; i < staged.size(); ++i) {
    const sSMBRequest& request = *staged[i];
    // A read takes two address entries and one for the byte count besides its sub-address; a write
    // takes one address entry. With a 2-byte sub-address, a read needs 5 entries and a write of 4
    // bytes needs 7.
    entries += static_cast<uint32_t>(request.IsRead() ? request.subAddrLen + 3
                                                      : request.subAddrLen + request.dataLen + 1);
  }
  // A batch that fills the FIFO exactly passes. One that does not fit is dropped whole, before any
  // of it has been sent.
  if (entries + QueuedEntries() >= kFifoLimit + 1) {
    ReturnAllToPool(staged, nullptr);
    VRN_ERROR("%s: (Trigger) FIFO full.", NameGet());
    return kSMBFifoFull;
  }
  if (checkMargin && marginCallback != nullptr) {
    // Eight bits for each entry, in microseconds: 50 entries at 400 kHz take 1000. Half as much is
    // added for the comparison, so the callback must allow at least 1500. A busSpeed of 0 gives 0,
    // which no limit refuses.
    const uint32_t txTimeUs = busSpeed == 0 ? 0 : entries * 8'000'000u / busSpeed;
    const uint32_t limit = marginCallback(marginContext, type);
    if (txTimeUs + txTimeUs / 2 > limit) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                     "%s: (Trigger) Not enough time:", NameGet());
      CLogger::Log("\t\t timeLimit %u < txTimeUs %u\n", limit, txTimeUs + txTimeUs / 2);
      ReturnAllToPool(staged, nullptr);
      return kSMBNoTime;
    }
  }
  uint32_t running = kSMBSuccess;
  bool refused = false;
  while (!staged.empty()) {
    sSMBRequest* request = *staged.Pop();
    // Only the last request carries the semaphore. Requests complete in order, so its signal comes
    // after the ones before it have been dealt with.
    if (staged.empty()) request->completion = semaphore;
    // Cleared before the entries go out, so that a waiting caller cannot take the result of an
    // earlier transfer for its own.
    result = 0;
    // The transfer may complete before its request is in requestQueue. That does no harm while
    // queueLock is held, since CompletionProcess cannot look at the queue until the push is done.
    running = request->IsRead() ? EncodeRead(*request) : EncodeWrite(*request);
    if (running == kSMBFifoFull) {
      // Nothing of it went out: no completion may ever be matched with it.
      (void)requests->pool.Push(request);
      // Remembered separately, because later requests are still tried and would overwrite running
      // with their own outcome.
      refused = true;
    } else {
      (void)requests->requestQueue.Push(request);
    }
  }
  return refused ? kSMBFifoFull : running;
}

// Addresses the device for writing, sends the sub-address, then addresses it again with the read
// bit set and gives the byte count. Device 0x36, sub-address 0x30 0x0A and 4 bytes become 0x16C,
// 0x30, 0x0A, 0x16D, 0x604.
uint32_t CSMBusController::EncodeRead(const sSMBRequest& request) {
  const uint64_t subAddrLen = request.subAddrLen;
  if (subAddrLen + QueuedEntries() + 3 > kFifoLimit) return kSMBFifoFull;
  const uint32_t address = static_cast<uint32_t>(request.device) * 2;
  const hal::Window fifo = registerBase;
  fifo.write32(smb::kTransmit, address | 0x100);
  PutBytes(fifo, request.subAddr.pointer, subAddrLen, false);
  fifo.write32(smb::kTransmit, address | 0x101);
  fifo.write32(smb::kTransmit, 0x600 | static_cast<uint32_t>(request.dataLen & 0xFF));
  return kSMBSuccess;
}

uint32_t CSMBusController::EncodeWrite(const sSMBRequest& request) {
  // Copies, so that the FIFO's writes need not read the record again.
  const uint64_t subAddrLen = request.subAddrLen;
  const uint64_t dataLen = request.dataLen;
  // Asks for one entry more than the write uses, so a write that would fill the FIFO exactly is
  // refused here even though the sum in TriggerLocked let it pass.
  if (subAddrLen + dataLen + QueuedEntries() + 2 > kFifoLimit) return kSMBFifoFull;
  const hal::Window fifo = registerBase;
  fifo.write32(smb::kTransmit, (static_cast<uint32_t>(request.device) * 2) | 0x100);
  // The stop goes with the last byte of all: the sub-address's when there is no data.
  if (request.quick != 0) {
    PutValue(fifo, request.subAddr.value, subAddrLen, dataLen == 0);
    PutValue(fifo, request.data.value, dataLen, true);
  } else {
    PutBytes(fifo, request.subAddr.pointer, subAddrLen, dataLen == 0);
    PutBytes(fifo, request.data.source, dataLen, true);
  }
  return kSMBSuccess;
}

bool CSMBusController::WaitDone(TICKS ticks) {
  // A timeout of 0 is raised to one tick. Any return code but RC_GOOD counts as not done.
  return KS_waitt(doneSema, std::max<TICKS>(ticks, 1)) == RC_GOOD;
}

uint32_t CSMBusController::Read(unsigned short device, const unsigned char* subAddr,
                                unsigned long subAddrLen, unsigned char* data,
                                unsigned long dataLen, unsigned int timeout) {
  const uint64_t start = IspTimeCodeGet();
  const TICKS ticks = TimeoutTicks(timeout);
  // Checked before any lock is taken, so a read that is too long never touches the bus.
  if (dataLen > kMaxReadBytes) return kSMBFailed;
  ResourceLock bus(busLock);
  uint32_t triggered = kSMBSuccess;
  for (int attempt = 1;; ++attempt) {
    // Puts the semaphore back to pending, so that a late signal from an earlier transfer cannot
    // end this wait. It has to come before the trigger, as the new completion may arrive at once.
    KS_pend(doneSema);
    {
      // Staging and triggering share one hold of the lock, so no other request slips in between.
      // The scope ends before WaitDone so that the task can get the lock.
      ResourceLock queue(queueLock);
      if (Stage(sSMBRequest::kRead, device, subAddr, subAddrLen, data, dataLen, true) == nullptr) {
        return kSMBFailed;
      }
      triggered = TriggerLocked(false, kI2CUpdateNoCheck, 0);
    }
    if (triggered != kSMBRetriesExhausted) break;
    VRN_ERROR("%s: I2C read failed, retry %d.", NameGet(), attempt);
    if (attempt == kReadAttempts) {
      CLogger::Log("    %s:%s Over RETRYCOUNT\n", NameGet(), "Read");
      return kSMBRetriesExhausted;
    }
  }
  if (triggered != kSMBSuccess) return triggered;
  if (!WaitDone(ticks)) {
    const uint64_t now = IspTimeCodeGet();
    VRN_ERROR("%s: TS: %f TSdelta: %f, I2C read (%#04x, %#02x%02x) timed out!", NameGet(),
              Seconds(now), Seconds(now - start), static_cast<unsigned>(device),
              SubAddrByte(subAddr, subAddrLen, 0), SubAddrByte(subAddr, subAddrLen, 1));
    ResourceLock queue(queueLock);
    // Empties the whole queue, asynchronous requests included. A request left there could still be
    // completed later and write into data after the caller has moved on.
    ReturnAllToPool(requests->requestQueue, "D");
  }
  // Gives leftover bytes up to ten ticks to go. The test reads the same register RequestProcess
  // takes its bytes from.
  if (result != 1 && (registerBase.read32(smb::kReceive) & smb::kReceiveEmpty.mask()) == 0) {
    bool empty = false;
    for (int tick = 0; tick < 10 && !empty; ++tick) {
      KS_delay(SELFTASK, 1);
      empty = (registerBase.read32(smb::kReceive) & smb::kReceiveEmpty.mask()) != 0;
    }
    if (!empty) {
      KS_delay(SELFTASK, 1);
      CLogger::Log("SMB_REQUEST_DONE Fail \n");
    }
  }
  // If the task finished the request between the timeout and the cleanup, result is 1 and the
  // bytes are in place, so the read still counts as done.
  return result == 1 ? kSMBSuccess : kSMBFailed;
}

uint32_t CSMBusController::Write(unsigned short device, const unsigned char* subAddr,
                                 unsigned long subAddrLen, const unsigned char* data,
                                 unsigned long dataLen, unsigned int timeout) {
  const TICKS ticks = TimeoutTicks(timeout);
  ResourceLock bus(busLock);
  uint32_t outcome = kSMBFailed;
  // Each attempt stages a new record, because the last one has gone back to the pool. busLock is
  // held throughout, so a dead device can block the bus for five timeouts, and a device may see
  // the same write more than once.
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    KS_pend(doneSema);
    {
      ResourceLock queue(queueLock);
      const bool staged = Stage(sSMBRequest::kWrite, device, subAddr, subAddrLen,
                                const_cast<uint8_t*>(data), dataLen, true) != nullptr;
      outcome = staged ? TriggerLocked(false, kI2CUpdateNoCheck, 0) : kSMBFailed;
    }
    if (outcome == kSMBSuccess) {
      if (!WaitDone(ticks)) {
        {
          ResourceLock queue(queueLock);
          ReturnAllToPool(requests->requestQueue, nullptr);
        }
        VRN_ERROR("%s: TS: %f I2C write operation timed out!", NameGet(),
                  Seconds(IspTimeCodeGet()));
        outcome = kSMBFailed;
      } else {
        // A 2 from ErrorProcess falls through to the next attempt.
        if (result == 1) return kSMBSuccess;
        outcome = kSMBFailed;
      }
    }
    VRN_ERROR("%s: TS: %f I2C write (%#04x, %#02x%02x%02x%02x) failed, retry %d.", NameGet(),
              Seconds(IspTimeCodeGet()), static_cast<unsigned>(device),
              SubAddrByte(subAddr, subAddrLen, 0), SubAddrByte(subAddr, subAddrLen, 1),
              SubAddrByte(subAddr, subAddrLen, 2), SubAddrByte(subAddr, subAddrLen, 3), attempt);
  }
  return outcome;
}

// The register number goes out high byte first: 0x3012 as 0x30, 0x12. The local buffers may live
// on the stack because the Write called here returns only after its request has left the queues.
// The timeout argument is not used; the default applies.
uint32_t CSMBusController::Write(unsigned short device, unsigned short reg, unsigned char value,
                                 unsigned int) {
  const unsigned char subAddr[2] = {static_cast<unsigned char>(reg >> 8),
                                    static_cast<unsigned char>(reg)};
  return Write(device, subAddr, 2, &value, 1, kDefaultTimeout);
}

uint32_t CSMBusController::Write(unsigned short device, unsigned short reg, unsigned short value,
                                 unsigned int) {
  const unsigned char subAddr[2] = {static_cast<unsigned char>(reg >> 8),
                                    static_cast<unsigned char>(reg)};
  // High byte first, as with the register: 0x1234 is sent as 0x12, 0x34.
  const unsigned char data[2] = {static_cast<unsigned char>(value >> 8),
                                 static_cast<unsigned char>(value)};
  return Write(device, subAddr, 2, data, 2, kDefaultTimeout);
}

uint32_t CSMBusController::Write(unsigned short device, unsigned short reg, unsigned int value,
                                 unsigned int) {
  const unsigned char subAddr[2] = {static_cast<unsigned char>(reg >> 8),
                                    static_cast<unsigned char>(reg)};
  // Most significant byte first: 0x11223344 goes out as 0x11, 0x22, 0x33, 0x44.
  const unsigned char data[4] = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return Write(device, subAddr, 2, data, 4, kDefaultTimeout);
}

// Returns once the request is in the FIFO; RequestProcess signals the semaphore when the bytes
// have been stored. Until then the caller must keep both subAddr and data valid.
uint32_t CSMBusController::ReadAsync(unsigned short device, const unsigned char* subAddr,
                                     unsigned long subAddrLen, unsigned char* data,
                                     unsigned long dataLen, long semaphore, unsigned int) {
  if (dataLen > kMaxReadBytes) return kSMBFailed;
  ResourceLock bus(busLock);
  ResourceLock queue(queueLock);
  if (Stage(sSMBRequest::kRead, device, subAddr, subAddrLen, data, dataLen, false) == nullptr) {
    return kSMBFailed;
  }
  return TriggerLocked(false, kI2CUpdateNoCheck, semaphore);
}

// The priority is ignored: the read takes its turn at busLock like any other.
uint32_t CSMBusController::ReadWithPriority(unsigned short device, const unsigned char* subAddr,
                                            unsigned long subAddrLen, unsigned char* data,
                                            unsigned long dataLen, int, unsigned int timeout) {
  return Read(device, subAddr, subAddrLen, data, dataLen, timeout);
}

uint32_t CSMBusController::WriteWithPriority(unsigned short device, const unsigned char* subAddr,
                                             unsigned long subAddrLen, const unsigned char* data,
                                             unsigned long dataLen, int, unsigned int timeout) {
  return Write(device, subAddr, subAddrLen, data, dataLen, timeout);
}

// Holding busLock keeps new batches out while the FIFO empties. Success means the entries have
// left the FIFO, not that the task has finished their requests. A timeout of 0 or less fails
// without looking, even on an idle bus.
uint32_t CSMBusController::Wait(int timeout, unsigned int) {
  ResourceLock bus(busLock);
  if (timeout <= 0) return kSMBFailed;
  for (int waited = 0;; ++waited) {
    if (smb::kPendingEntries.in(registerBase.read32(smb::kFifoCounts)) == 0) {
      return kSMBSuccess;
    }
    // Tested after the look at the FIFO, so a timeout of 2 gives three looks and two ticks of
    // delay.
    if (waited == timeout) return kSMBFailed;
    KS_delay(SELFTASK, 1);
  }
}
