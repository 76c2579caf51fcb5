// Transactions: a read or write becomes a batch of requests, chunked by what the chosen command
// carries; the batch is queued whole under the transaction lock and its last request, the only
// one that asks to be notified, wakes the caller when its answer has been matched.
#include "q6isp/drivers/SPMI/CSpmiController.h"

#include <algorithm>
#include <cstdio>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SPMI/optional_lock.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SPMI/CSpmiController";

using namespace q6isp::wire::spmi;

constexpr int kEnqueueTries = 5;

double Seconds() {
  return static_cast<double>(IspTimeCodeGet()) / static_cast<double>(IspTimestampFrequency());
}

}  // namespace

// With a zero address the constructor returns before it makes any lock, semaphore or task, and the
// destructor then has nothing to hand back. Otherwise the semaphores that the task waits on are
// made before it is spawned, since it may run at once.
CSpmiController::CSpmiController(const char* name, CObject* parent, uint64_t configuration_address,
                                 uint64_t register_address, int line, int priority)
    : CIOController(name, parent, hal::Window(hal::Address(register_address))),
      registerAddress_(register_address),
      line_(line) {
  configurationAddress_ = configuration_address;
  if (configuration_address == 0 || register_address == 0) return;
  ClearExternalInterrupts();
  transactionLock_ = os::AcquireMutex();
  listLock_ = os::AcquireMutex();
  done_ = os::AcquireSemaphore();
  if (CSignalPool::instance != nullptr) (void)CSignalPool::instance->Acquire();
  response_ = os::AcquireSemaphore();
  if (CSignalPool::instance != nullptr) (void)CSignalPool::instance->Acquire();
  fault_ = os::AcquireSemaphore();
  task_ = os::Spawn(NameGet(), priority, kTaskStack, SpmiTask, this);
  response_record_.DbgLevelSet(DbgLevelGet());
  fault_record_.DbgLevelSet(DbgLevelGet());
}

CSpmiController::~CSpmiController() {
  if (task_ == 0) return;
  os::Reset(done_);
  os::ReturnSemaphore(done_);
  os::ReturnMutex(transactionLock_);
  os::ReturnMutex(listLock_);
  // The task registers the handler itself in TaskLoop, so handler_ can still be 0 if the task has
  // not run yet.
  if (handler_ != 0) CISRManager::instance->Unregister(handler_);
  os::Terminate(task_);
  if (queueLock_ != 0) os::ReturnMutex(queueLock_);
  os::ReturnSemaphore(fault_);
  os::ReturnSemaphore(response_);
  if (CSignalPool::instance != nullptr) {
    CSignalPool::instance->Return();
    CSignalPool::instance->Return();
  }
}

// Users' register access.

uint32_t CSpmiController::Read(unsigned short slave, const unsigned char* address,
                               unsigned long address_length, unsigned char* data,
                               unsigned long data_length, unsigned int timeout_ms) {
  return ReadInternal(true, done_, timeout_ms, static_cast<uint8_t>(slave), address, address_length,
                      data, data_length, true);
}

uint32_t CSpmiController::Write(unsigned short slave, const unsigned char* address,
                                unsigned long address_length, const unsigned char* data,
                                unsigned long data_length, unsigned int timeout_ms) {
  return WriteInternal(true, done_, timeout_ms, static_cast<uint8_t>(slave), address,
                       address_length, data, data_length, true);
}

namespace {

/// A 16-bit register address, most significant byte first.
struct RegisterAddress {
  // Register 0x0840 gives the bytes 0x08, 0x40. Two address bytes make Transaction choose a long
  // command, however small the register number.
  explicit RegisterAddress(uint16_t reg) : bytes{uint8_t(reg >> 8), uint8_t(reg)} {}
  uint8_t bytes[2];
};

}  // namespace

uint32_t CSpmiController::Write(unsigned short slave, unsigned short reg, unsigned char value,
                                unsigned int timeout_ms) {
  const RegisterAddress address(reg);
  return WriteInternal(true, done_, timeout_ms, static_cast<uint8_t>(slave), address.bytes, 2,
                       &value, 1, true);
}

uint32_t CSpmiController::Write(unsigned short slave, unsigned short reg, unsigned short value,
                                unsigned int timeout_ms) {
  const RegisterAddress address(reg);
  const uint8_t bytes[] = {uint8_t(value >> 8), uint8_t(value)};
  return WriteInternal(true, done_, timeout_ms, static_cast<uint8_t>(slave), address.bytes, 2,
                       bytes, 2, true);
}

uint32_t CSpmiController::Write(unsigned short slave, unsigned short reg, unsigned int value,
                                unsigned int timeout_ms) {
  const RegisterAddress address(reg);
  const uint8_t bytes[] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                           uint8_t(value)};
  return WriteInternal(true, done_, timeout_ms, static_cast<uint8_t>(slave), address.bytes, 2,
                       bytes, 4, true);
}

int CSpmiController::ReadInternal(bool flag, os::Semaphore semaphore, uint32_t timeout_ms,
                                  uint8_t slave, const uint8_t* address, size_t address_length,
                                  uint8_t* destination, size_t length, bool auto_increment) {
  if (address == nullptr || destination == nullptr) {
    VRN_ERROR("%s:%s Slave %#01x invalid nullptr param", NameGet(), "ReadInternal", slave);
    return 1;
  }
  // The bytes of a read arrive later, copied by ResponseProcess in the task. Without a semaphore
  // the caller could not tell when destination is filled; a write may do without one.
  if (semaphore == 0) {
    VRN_ERROR("%s:%s Read must have notification SEMA\n", NameGet(), "ReadInternal");
    return 1;
  }
  return Transaction(Chooser::kRead, flag, semaphore, timeout_ms, slave, address, address_length,
                     destination, nullptr, length, auto_increment);
}

int CSpmiController::WriteInternal(bool flag, os::Semaphore semaphore, uint32_t timeout_ms,
                                   uint8_t slave, const uint8_t* address, size_t address_length,
                                   const uint8_t* data, size_t length, bool auto_increment) {
  if (address == nullptr || data == nullptr) {
    VRN_ERROR("%s:%s Slave %#01x invalid nullptr param", NameGet(), "WriteInternal", slave);
    return 1;
  }
  return Transaction(Chooser::kWrite, flag, semaphore, timeout_ms, slave, address, address_length,
                     nullptr, data, length, auto_increment);
}

// Works in three stages: choose the command and its chunk size, take and fill one slot per chunk,
// then hand the slots to RequestProcess. From that call on, the slots are no longer this method's
// to give back.
int CSpmiController::Transaction(Chooser direction, bool flag, os::Semaphore semaphore,
                                 uint32_t timeout_ms, uint8_t slave, const uint8_t* address,
                                 size_t address_length, uint8_t* destination, const uint8_t* data,
                                 size_t length, bool auto_increment) {
  const bool read = direction == Chooser::kRead;
  const char* what = read ? "ReadInternal" : "WriteInternal";
  if (address_length != 1 && address_length != 2) {
    VRN_ERROR("%s:%s Slave %#01x invalid addrLen %zu or dataLen %zu", NameGet(), what, slave,
              address_length, length);
    return 1;
  }
  uint16_t at = address_length == 2 ? uint16_t(address[0] << 8 | address[1]) : address[0];
  Plan plan{};
  // A two-byte address takes a long command even for one byte. With a one-byte address, a single
  // byte read at 31 is a plain register read, at 32 an extended one. Writing 0x7F to register 0
  // takes the register 0 command, which carries seven data bits; 0x80 does not fit and becomes a
  // plain register write. Register 0 must be tested first, since at <= 31 would take it too.
  if (address_length == 2) {
    plan = {read ? kExtendedRegisterReadLong : kExtendedRegisterWriteLong, kMostLongBytes};
  } else if (address_length == 1 && read) {
    plan = length == 1 && at <= 31 ? Plan{kRegisterRead, 1}
                                   : Plan{kExtendedRegisterRead, kMostExtendedBytes};
  } else if (length == 1 && at == 0 && data[0] < 0x80) {
    plan = {kRegister0Write, 1};
  } else if (length == 1 && at <= 31) {
    plan = {kRegisterWrite, 1};
  } else {
    plan = {kExtendedRegisterWrite, kMostExtendedBytes};
  }
  // A length of 0 makes one request, which the size check refuses.
  const size_t count = length == 0 ? 1 : (length - 1) / plan.chunk + 1;
  // All slots are taken before one is filled, so a batch that the pool cannot hold fails with
  // nothing queued. listLock_ guards the pool because the task gives slots back as answers come
  // in.
  CSpmiRequest* slots[kRequestSlots] = {};
  {
    const COptionalLock listed(listLock_);
    for (size_t index = 0; index < count; ++index) {
      // More requests than the pool has slots can never be queued: the batch fails as when the
      // pool runs dry, and nothing is written past the batch's own slots.
      CSpmiRequest* request = index < kRequestSlots ? PoolTake() : nullptr;
      if (request != nullptr) {
        slots[index] = request;
        continue;
      }
      VRN_ERROR("%s:%s request list full, wait for pending requests", NameGet(), what);
      for (size_t taken = 0; taken < index; ++taken) PoolGive(slots[taken]);
      return 1;
    }
  }
  const bool notifies = interruptMode_ && semaphore != 0;
  size_t remaining = length;
  for (size_t index = 0; index < count; ++index) {
    CSpmiRequest& request = *slots[index];
    const bool notify = notifies && index + 1 == count;
    // With a chunk of 8, 20 bytes make (20 - 1) / 8 + 1 = 3 requests of 8, 8 and 4 bytes; only the
    // last can be short.
    const uint8_t bytes = static_cast<uint8_t>(std::min(remaining, plan.chunk));
    request.DbgLevelSet(DbgLevelGet());
    int result = request.Initialize(plan.command, slave, flag, notify, notify ? semaphore : 0);
    if (result == 0) {
      result = read ? request.InitializeReadInternal(at, destination, bytes)
                    : request.InitializeWriteInternal(at, data, bytes);
    }
    if (result != 0) {
      VRN_ERROR("%s:%s Slave %#01x request init failed", NameGet(), what, slave);
      // Nothing has been queued yet, so the whole batch goes back, including slots not yet
      // initialised.
      const COptionalLock listed(listLock_);
      for (size_t taken = 0; taken < count; ++taken) PoolGive(slots[taken]);
      return result;
    }
    remaining -= bytes;
    if (read) destination += plan.chunk;
    if (!read) data += plan.chunk;
    // Without auto_increment each chunk goes to the same address. With it the address wraps at 16
    // bits: 0xFFFC + 8 becomes 0x0004.
    if (auto_increment) at = static_cast<uint16_t>(at + plan.chunk);
  }
  const int result = RequestProcess(slots, count, timeout_ms);
  if (result != 0) {
    VRN_ERROR(read ? "%s:%s Slave %#01x reg read failed, cmdId %#02x"
                   : "%s:%s Slave %#01x reg write failed, cmdId %#02x",
              NameGet(), what, slave, plan.command);
  }
  return result;
}

// transactionLock_ is held from the first enqueue until the answer or the timeout, because waiting
// batches share done_: two at once could wake each other's callers. An expired wait on done_
// answers 2.
int CSpmiController::RequestProcess(CSpmiRequest** slots, size_t count, uint32_t timeout_ms) {
  COptionalLock transaction(transactionLock_);
  size_t queued = 0;
  int tries = 0;
  int failure = 0;
  // queueLock_ is let go between passes, which gives ResponseProcess a chance to take it. If the
  // second of three requests is refused, queued stays 1 and the next pass starts with that
  // request, so none is queued twice.
  while (queued < count && tries < kEnqueueTries) {
    ++tries;
    COptionalLock queue(queueLock_);
    // An answer that came just as an earlier wait ran out can leave done_ signalled, and the next
    // wait would end at once. A reset on a later pass loses nothing: the last request, the only
    // one that signals, is not queued yet.
    os::Reset(done_);
    failure = 0;
    for (; queued < count; ++queued) {
      CSpmiRequest* request = slots[queued];
      if (request == nullptr) {
        VRN_ERROR("%s:%s Invalid nullptr request entry %u", NameGet(), "RequestProcess",
                  unsigned(queued));
        return 1;
      }
      // The vector goes on before the last request is queued, so the answer cannot come while it
      // is off. ResponseProcess turns it off under the same queueLock_, so the two cannot cross.
      if (queued + 1 == count && request->notify() && queueLock_ != 0) {
        (void)IRQEnableVector(kResponseVector, true);
      }
      failure = RequestEnqueue(request);
      if (failure != 0) break;
    }
  }
  if (queued < count) {
    // What never reached the queue would otherwise be lost to the pool for good.
    const COptionalLock listed(listLock_);
    for (size_t index = queued; index < count; ++index) PoolGive(slots[index]);
    return failure;
  }
  // Only a batch that ends on done_ is waited for. A caller with its own semaphore gets its result
  // once everything is queued, and must keep its read buffer until that semaphore is signalled.
  if (slots[count - 1]->semaphore() != done_) return 0;
  if (!interruptMode_) {
    const int result = PollWait(100);
    if (result != 0) ReportTimedOut(slots, count, tries);
    return result;
  }
  if (os::Wait(done_, os::Milliseconds(static_cast<int>(timeout_ms)))) return 0;
  VRN_ERROR("%s:%s TS: %f timed out after %u ms!", NameGet(), "RequestProcess", Seconds(),
            timeout_ms);
  ReportTimedOut(slots, count, tries);
  return 2;
}

void CSpmiController::ReportTimedOut(CSpmiRequest** slots, size_t count, int tries) {
  // The caller's buffer and semaphore are gone once it returns: a late answer may only free its
  // slot. This runs before the transaction lock is released, so no other batch holds the slots.
  const COptionalLock listed(listLock_);
  for (size_t index = 0; index < count; ++index) {
    CSpmiRequest& request = *slots[index];
    request.Abandon();
    VRN_ERROR("%s:%s TS: %f cmd %#02x (%#02x, %#04x), tries %d.", NameGet(), "RequestProcess",
              Seconds(), request.command(), request.id(), request.address(), tries);
  }
}

// Pool and list.

CSpmiRequest* CSpmiController::PoolTake() {
  // The pool has no lock of its own; callers hold listLock_. The slot given back last is taken
  // first.
  return poolCount_ == 0 ? nullptr : pool_[--poolCount_];
}

void CSpmiController::PoolGive(CSpmiRequest* request) {
  // A slot must be given back only once: a second time would list it twice and hand it to two
  // requests.
  if (request != nullptr && poolCount_ < kRequestSlots) pool_[poolCount_++] = request;
}

bool CSpmiController::ListPut(CSpmiRequest* request) {
  if (listCount_ == kRequestSlots) return false;
  list_[listCount_++] = request;
  return true;
}

void CSpmiController::ReleaseListed() {
  for (size_t index = 0; index < listCount_; ++index) PoolGive(list_[index]);
  listCount_ = 0;
}

// Answers.

namespace {

// Compares command, target and data length. Just the two plain register commands also compare the
// address, and fall through to check the slave as well. For other slave commands, two requests to
// one slave with equal lengths look alike, and their order in the list decides.
bool Matches(const CSpmiRequest& request, const CSpmiResponse& response) {
  if (request.command() != response.command()) return false;
  const uint32_t word = request.requestWord();
  switch (request.command()) {
    case kMasterRead:
    case kMasterWrite:
      if (kMasterIdField.in(word) != kMasterIdField.in(response.header())) return false;
      break;
    case kRegisterWrite:
    case kRegisterRead:
      if (kAddress5.in(word) != kResponseAddress5.in(response.header())) return false;
      [[fallthrough]];
    default:
      if (kSlaveId.in(word) != kSlaveId.in(response.header())) return false;
  }
  return request.dataLength() == response.dataLength();
}

}  // namespace

// Takes the first listed request that fits the answer off the list, copies the data, signals the
// semaphore and gives the slot back, in that order: woken sooner, the caller could read its buffer
// before the bytes are there. Answers 1 when nothing fits, which ends DrainResponses.
int CSpmiController::ResponseProcess(CSpmiResponse* response) {
  // Code that needs both locks must take queueLock_ before listLock_, as here, or two tasks could
  // block each other for good.
  COptionalLock queue(queueLock_);
  const COptionalLock listed(listLock_);
  CSpmiRequest* matched = nullptr;
  bool others_notify = false;
  size_t kept = 0;
  for (size_t index = 0; index < listCount_; ++index) {
    CSpmiRequest* request = list_[index];
    if (matched == nullptr && request->command() == kCommandNotInitialised) {
      VRN_ERROR("%s:%s Unsupported cmd Id %#02x", NameGet(), "ResponseProcess", request->command());
    } else if (matched == nullptr && Matches(*request, *response)) {
      matched = request;
      continue;
    }
    others_notify |= request->notify();
    // Closes the gap in place: with A, B, C listed and B matched, list_ ends as A, C and kept as
    // 2.
    list_[kept++] = request;
  }
  listCount_ = kept;
  if (!others_notify && interruptMode_ && queueLock_ != 0) {
    (void)IRQEnableVector(kResponseVector, false);
  }
  // Only the list and the vector needed queueLock_. listLock_ stays held to the end, since the
  // matched slot is still read below and then goes back to the pool.
  queue.Release();
  if (matched == nullptr) {
    VRN_ERROR("%s:%s Unexpected response! cmdId 0x%02x", NameGet(), "ResponseProcess",
              response->command());
    return 1;
  }
  int result = 0;
  if (matched->destination() != nullptr) {
    uint8_t copied = 0;
    result = response->DataGet(matched->destination(), &copied);
  }
  // DrainResponses asks for this after the slot has gone back and may serve another batch, so the
  // mark is copied into the response.
  response->completesNotificationSet(matched->notify());
  const os::Semaphore semaphore = matched->semaphore();
  if (matched->notify() && semaphore != 0 && (semaphore != done_ || interruptMode_)) {
    os::Signal(semaphore);
  }
  PoolGive(matched);
  return result;
}

// A fault is only logged: no request is taken off the list and no waiting caller is woken. An
// unknown type is logged too and still answers 0.
int CSpmiController::FaultProcess(const CSpmiFault* fault) {
  if (fault == nullptr) {
    VRN_ERROR("%s:%s Invalid nullptr param", NameGet(), "FaultProcess");
    return 1;
  }
  const char* kind = fault->master() ? "master" : "slave";
  switch (fault->type()) {
    case 0: {
      char data[16] = "";
      if (kExtensionHasData.in(fault->extension())) {
        snprintf(data, sizeof(data), " data %u", unsigned(kExtensionData.in(fault->extension())));
      }
      CLogger::Log("%s:%s FAULT! Type %#01x cmdId %#02x %sId %#02x addr %#02x err %#02x%s\n",
                   NameGet(), "FaultProcess", fault->type(), fault->command(), kind, fault->id(),
                   fault->address(), fault->errorCode(), data);
      break;
    }
    case 1:
      CLogger::Log("%s:%s FAULT! Type %#01x cmdId %#02x %sId %#02x addr %#02x err %#02x qId %01x\n",
                   NameGet(), "FaultProcess", fault->type(), fault->command(), kind, fault->id(),
                   fault->address(), fault->errorCode(), unsigned(kFaultQueueId.in(fault->word())));
      break;
    case 2:
    case 3:
      CLogger::Log("%s:%s Fault! Type %#01x err %#08x\n", NameGet(), "FaultProcess", fault->type(),
                   fault->errorCode());
      break;
    default:
      CLogger::Log("%s:%s Unrecognized fault type! %#01x\n", NameGet(), "FaultProcess",
                   fault->type());
      break;
  }
  return 0;
}

// The interrupt handler and the task.

int CSpmiController::SpmiISR(void* argument) {
  // Reads and clears one vector and then only signals; the queues and requests are left to the
  // task. Without a mapped window there are no registers to read.
  CSpmiController& self = *static_cast<CSpmiController*>(argument);
  if (!self.mapped_) return 1;
  self.isrTime_ = IspTimeCodeGet() / 6;
  const uint32_t vector = self.IRQGetVector();
  self.lastVector_ = vector;
  if (vector >= kNoVector) return 1;
  // Cleared before any semaphore is signalled, so the clear cannot wipe out an event that arrives
  // once the task is at work.
  self.IRQClearVector(vector);
  if (vector == kResponseVector) {
    os::SignalFromInterrupt(self.response_);
  } else if (vector >= kFirstFaultVector && vector <= kLastFaultVector) {
    ++self.m_faultCount;
    self.lastFaultSource_ = static_cast<uint8_t>(vector - kFirstFaultVector);
    os::SignalFromInterrupt(self.fault_);
  } else if (vector < kResponseVector || vector >= SlaveLineVector(192)) {
    // Slave lines lie on both sides of the response and fault vectors; taking 32 off an upper
    // vector gives its index. Other vectors in between have been cleared above and wake nobody.
    const unsigned line = vector < kResponseVector ? vector : vector - 32;
    for (const os::Semaphore semaphore : self.externalInterrupts_[line].semaphores) {
      if (semaphore == 0) break;
      os::SignalFromInterrupt(semaphore);
    }
  }
  return 1;
}

void CSpmiController::SpmiTask() {
  static_cast<CSpmiController*>(os::TaskArgument())->TaskLoop();
  os::Terminate(os::kThisTask);
}

// The task registers the handler itself, when the semaphores that the handler signals already
// exist. An event other than response_ counts as a fault and takes one record, as the handler
// signals once per fault.
void CSpmiController::TaskLoop() {
  m_faultCount = 0;
  handler_ = CISRManager::instance->Register(line_, SpmiISR, this);
  const os::Semaphore events[] = {response_, fault_, 0};
  for (;;) {
    const os::Semaphore event = os::WaitAny(events);
    if (event == response_) {
      DrainResponses();
    } else if (FaultDequeue(&fault_record_) == 0) {
      (void)FaultProcess(&fault_record_);
    }
  }
}

// One wake can serve several answers. In a batch of three only the last request notifies, so the
// loop passes the first two and returns after the third. It also ends when nothing can be dequeued
// or an answer fits no request.
void CSpmiController::DrainResponses() {
  for (;;) {
    if (ResponseDequeue(&response_record_) != 0) return;
    if (ResponseProcess(&response_record_) != 0) return;
    if (response_record_.completesNotification()) return;
  }
}

// Slave interrupt lines.

void CSpmiController::ClearExternalInterrupts() {
  for (sExternalInterrupt& entry : externalInterrupts_) entry = {};
}

int CSpmiController::SemaRegister(uint8_t owner, uint32_t line, os::Semaphore semaphore) {
  if (line >= kSlaveLines) return 1;
  sExternalInterrupt& entry = externalInterrupts_[line];
  unsigned used = 0;
  for (; used < kSemaphoresPerLine && entry.semaphores[used] != 0; ++used) {
    if (entry.semaphores[used] != semaphore) continue;
    CLogger::Log("%s: %s dup IRQ %u idx %u SEMA %p\n", NameGet(), "ExternalInterruptSemaRegister",
                 line, used, reinterpret_cast<void*>(semaphore));
    (void)IRQEnableVector(SlaveLineVector(line), true);
    return 0;
  }
  if (used == kSemaphoresPerLine) {
    CLogger::Log("%s: %s IRQ %u SEMA list full!\n", NameGet(), "ExternalInterruptSemaRegister",
                 line);
    return 1;
  }
  entry.owner = owner;
  // Stored before the vector is enabled, so the first interrupt already finds its semaphore. A
  // semaphore registered again takes no second place; the vector is just enabled once more.
  entry.semaphores[used] = semaphore;
  (void)IRQEnableVector(SlaveLineVector(line), true);
  return 0;
}

int CSpmiController::SemaUnregister(uint32_t line, os::Semaphore semaphore) {
  if (line >= kSlaveLines) return 1;
  sExternalInterrupt& entry = externalInterrupts_[line];
  entry.owner = 0;
  unsigned kept = 0;
  bool found = false;
  // Moves the remaining semaphores together, because the handler and SemaRegister stop at the
  // first 0: removing A from A, B, 0 must leave B, 0, 0. With none left the vector is turned off.
  for (unsigned index = 0; index < kSemaphoresPerLine && entry.semaphores[index] != 0; ++index) {
    if (!found && entry.semaphores[index] == semaphore) {
      found = true;
      continue;
    }
    entry.semaphores[kept++] = entry.semaphores[index];
  }
  for (unsigned index = kept; index <= kSemaphoresPerLine; ++index) entry.semaphores[index] = 0;
  if (kept == 0) (void)IRQEnableVector(SlaveLineVector(line), false);
  return found ? 0 : 1;
}

// Debug.

uint64_t CSpmiController::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) {
  CLogger::Print("  spmiDumpAddrs = %llx, %d\n", static_cast<unsigned long long>(spmiDumpAddrs_),
                 DbgLevelGet());
  return 0;
}

int CSpmiController::Info() const {
  const int result = CDeviceDriver::Info();
  CLogger::Print("  line = %d\n", line_);
  CLogger::Print("  m_faultCount = %d\n", static_cast<int>(m_faultCount));
  return result;
}

uint32_t CSpmiController::Standby(bool standby) {
  // Waits for a batch under way, which holds this lock until its answer or timeout, so the state
  // does not change in the middle of one.
  const COptionalLock transaction(transactionLock_);
  powerState = standby ? kPowerStandby : kPowerActive;
  return 0;
}
