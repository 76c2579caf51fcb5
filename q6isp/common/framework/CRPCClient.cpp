// The back channel's life, its exchange with the host, and the commands that its task serves.
#include "q6isp/common/framework/CRPCClient.h"

#include <cstring>

#include "base/fourcc.h"
#include "base/time.h"
#include "hal/cpu.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/framework/CRPCClient";

using namespace q6isp::wire;

constexpr uint32_t kBlockTag = base::FourCc("RPCC");
constexpr uint32_t kBatchTag = base::FourCc("MISC");
constexpr size_t kStackSize = 4096;
constexpr int kCommandPipeDepth = 64;
constexpr int kSecondPipeDepth = 10;
/// How long a send waits for the host's answer, in kernel ticks.
constexpr int64_t kAnswerTicks = 500'000;
/// The flush period is taken below this, in milliseconds.
constexpr uint32_t kFlushPeriodLimit = 30;

// Each semaphore is paired with a signal from CSignalPool when that pool exists; without the pool
// only the semaphore itself is required. Running out of either trips the assertion.
os::Semaphore SemaphoreWithSignal() {
  const os::Semaphore semaphore = os::AcquireSemaphore();
  VRN_ASSERT(semaphore != 0);
  VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
  return semaphore;
}

/// Kernel ticks (milliseconds) from the system counter.
int64_t NowTicks() {
  // The counter frequency is divided down to counts per millisecond first, so the count itself is
  // never multiplied and cannot overflow here.
  return static_cast<int64_t>(hal::Counter().count() / (base::kCounterHz / 1000));
}

}  // namespace

// Both semaphores are acquired in the initialiser list because the body depends on them: Register
// passes one to the channel's callback, and Spawn takes both as the signals the task wakes on. The
// shared block and trace buffers are also in place before the task exists.
CRPCClient::CRPCClient(const char* name, CObject* parent, int priority, CChannelManager* manager,
                       size_t index, uint32_t)
    : CFilter(name, parent, priority, /*inputs=*/2, /*outputs=*/1, /*pools=*/0),
      manager_(manager),
      index_(index),
      channel_semaphore_(SemaphoreWithSignal()),
      flush_semaphore_(SemaphoreWithSignal()) {
  AcquireSharedMemory();
  AcquireKernelObjects();
  AllocateTraceBuffers();
  Register();
  const os::Semaphore waits[] = {channel_semaphore_, flush_semaphore_};
  Spawn(kStackSize, waits);
  Setup();
  Start();
  pipes_[0] = new CPipe("CRPCClientPipe", this, kCommandPipeDepth);
  pipes_[1] = new CPipe("CRPCClientPipe", this, kSecondPipeDepth);
  BindInput(0, pipes_[0]);
  BindInput(1, pipes_[1]);
  // -1 stands for a power state not yet known. It stays until a PowerControl exchange succeeds,
  // and a property read returns it as 0xFFFFFFFF.
  power_state_ = -1;
  instance = this;
}

// A missing shared-memory pool yields an empty address, which ends in the same assertion as a
// failed allocation. The file area is a view inside this block, not an allocation of its own, so
// freeing the block ends both.
void CRPCClient::AcquireSharedMemory() {
  block_address_ = CSharedMemory::instance != nullptr
                       ? CSharedMemory::instance->Malloc(kBackChannelBlockSize, kBlockTag)
                       : hal::Address();
  const auto block = vrn::ResolveHostMemory(block_address_, kBackChannelBlockSize);
  VRN_ASSERT_TEXT(block_address_ && block.has_value(), "NULL != pRpcOrig");
  block_ = *block;
  std::memset(block_.data(), 0, block_.size());
  file_area_ = base::View<sCIspCmdBackChannelDbgRPCFileInfo>(block_, kBackChannelFileAreaOffset);
}

void CRPCClient::AcquireKernelObjects() {
  VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
  flush_timer_ = CTimerPool::instance->Acquire();
  VRN_ASSERT(flush_timer_ != nullptr);
}

void CRPCClient::AllocateTraceBuffers() {
  // Cleared, so that the bytes a record leaves unwritten are the same in every run.
  for (TraceBuffer& buffer : buffers_) {
    buffer.records = new sTraceRecord[sTraceBatch::kCapacity]();
    buffer.count = 0;
  }
  batch_address_ = CSharedMemory::instance->Malloc(sizeof(sTraceBatch), kBatchTag);
  const auto batch = vrn::ResolveHostMemory(batch_address_, sizeof(sTraceBatch));
  VRN_ASSERT(batch_address_ && batch.has_value());
  batch_ = base::View<sTraceBatch>(*batch);
}

void CRPCClient::Register() {
  if (manager_ == nullptr) return;
  // The semaphore handle travels as the callback's context pointer, and Signal casts it back; no
  // object is passed, so Signal touches no member.
  channel_ = manager_->RegisterByIndex(index_, &CRPCClient::Signal,
                                       reinterpret_cast<void*>(channel_semaphore_));
}

void CRPCClient::Signal(void* semaphore) { KS_signal(reinterpret_cast<intptr_t>(semaphore)); }

// The task ends before the channel, memory, pipes and timer it uses are released, and the channel
// is unregistered before the block goes back.
CRPCClient::~CRPCClient() {
  instance = nullptr;
  EndTask();
  if (channel_ != nullptr) manager_->Unregister(channel_);
  CSharedMemory::instance->Free(block_address_);
  for (CPipe*& pipe : pipes_) {
    delete pipe;
    pipe = nullptr;
  }
  os::ReturnSignal();  // The file-request semaphore's.
  CTimerPool::instance->Return(flush_timer_);
  for (TraceBuffer& buffer : buffers_) delete[] buffer.records;
  CSharedMemory::instance->Free(batch_address_);
}

// Sends one record and blocks the caller until its answer or the deadline. The send lock is held
// throughout, so one exchange is in flight at a time. On entry reply_length is the largest answer
// accepted; on success it becomes the actual length, and on failure it is left unchanged.
int CRPCClient::PostCmdSynchronous(hal::Address record, uint32_t length, uint32_t& reply_length) {
  if (channel_ == nullptr) return -1;
  CScopedLock send(send_lock_);
  // Read by SignalProcessor, which must pass the wake-up on when the waiting sender is not this
  // object's own task.
  foreign_send_ = os::CurrentTask() != TaskGet();
  // Writes the record out of the cache, so that the host reads what was just stored.
  vrn::CleanHostMemory(record, length);
  // Clears a signal left from earlier before sending. Doing it after the send could erase the
  // signal of a quick answer.
  KS_pend(channel_semaphore_);
  std::optional<uint32_t> answer;
  if (IOProcessorChannelSend(channel_, {record, length, reply_length}) == 0) {
    answer = AwaitAnswer(record, reply_length);
  }
  foreign_send_ = false;
  if (!answer) return -1;
  reply_length = *answer;
  // Drops stale cache lines, so that the caller reads the host's answer.
  if (*answer != 0) vrn::InvalidateHostMemory(record, *answer);
  return 0;
}

/// The answer's length. An answer that names another record, or is longer than the largest that
/// the send allowed, is none; an answer that never came makes the next one that arrives its own,
/// which is dropped.
std::optional<uint32_t> CRPCClient::AwaitAnswer(hal::Address record, uint32_t largest) {
  // The deadline is fixed once, so wake-ups that bring no answer do not extend the wait.
  const int64_t deadline = NowTicks() + kAnswerTicks;
  for (;;) {
    const int64_t remaining = deadline - NowTicks();
    const bool signalled =
        remaining > 0 && KS_waitt(channel_semaphore_, static_cast<TICKS>(remaining)) == RC_GOOD;
    // The queue is drained even after a timeout, which still catches an answer that arrived at the
    // last moment. With abandoned_ at 1, the first answer received is discarded and the second is
    // checked against this record.
    while (const auto answer = IOProcessorChannelReceive(channel_)) {
      if (abandoned_ > 0) {
        --abandoned_;
        continue;
      }
      if (answer->address != record || answer->length > largest) return std::nullopt;
      return answer->length;
    }
    if (!signalled) break;
  }
  ++abandoned_;
  return std::nullopt;
}

int CRPCClient::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == flush_semaphore_) {
    KS_stop_timer(flush_timer_);
    FlushPost(current_);
  } else if (semaphore == channel_semaphore_ && foreign_send_) {
    // Suspend() waits for this answer in its own task.
    KS_signal(channel_semaphore_);
  }
  return 0;
}

// The last four of the size bytes are not sent: a size of 12 posts 8. The size must be at least 4,
// or the unsigned subtraction wraps.
int CRPCClient::Post(Command code, const Arguments& arguments, size_t size, os::Timeout wait) {
  const auto bytes = vrn::BytesOf(arguments).first(size - sizeof(int32_t));
  return pipes_[0]->Post(vrnMsg::Command(NextMessageSequence(), code, bytes), wait);
}

int CRPCClient::CmdProcessor(int kind, size_t, size_t, void* argument_block) {
  auto& arguments = vrn::RecordAt<Arguments>(argument_block);
  if (kind == kPropertyWrite || kind == kPropertyRead) {
    return RunProperty(static_cast<Command>(kind), arguments);
  }
  if (kind < kPowerControl || kind > kControllerNotification) return -1;
  // Only property commands, handled above, run without the posted mark; other commands lacking it
  // are ignored with result 0.
  if (arguments.posted == 0) return 0;
  switch (kind) {
    case kPowerControl:
      return PowerControl((arguments.state & 1) != 0);
    case kTraceFlush:
      return TraceFlush(arguments.word4);
    case kMCacheRequest:
      return MCacheRequestRun(arguments.word4, arguments.word8);
    case kMCacheUpdate:
      return MCacheUpdateRun(arguments.word4, arguments.word8);
    case kMCacheRelease:
      return MCacheReleaseRun(arguments.word4);
    default:
      return NotificationSend(static_cast<Command>(kind), arguments);
  }
}

int CRPCClient::RunProperty(Command code, Arguments& arguments) {
  const bool write = code == kPropertyWrite;
  switch (arguments.property) {
    case kPropertyPowerControl:
      if (write) {
        (void)PowerControl((arguments.value & 1) != 0);
      } else {
        arguments.value = static_cast<uint32_t>(power_state_);
      }
      break;
    case kPropertyTraceMask:
      if (write) {
        trace_mask_ = arguments.value;
      } else {
        arguments.value = static_cast<uint32_t>(trace_mask_);
      }
      break;
    case kPropertyFlushPeriod:
      if (!write) {
        arguments.value = flush_period_ms_;
      } else if (arguments.value < kFlushPeriodLimit) {
        // A period of 29 is stored; 30 or more leaves the old one in place, and the command still
        // returns 0.
        flush_period_ms_ = arguments.value;
      }
      break;
    default:
      break;
  }
  return 0;
}

int CRPCClient::PowerControl(bool on) {
  auto* record = base::View<sPowerControl>(block_);
  *record = {};
  record->header.id = CISP_CMD_CH_POWER_CONTROL;
  record->state = static_cast<uint32_t>(sPowerControl::kOn.of(on));
  uint32_t reply = sizeof(sPowerControl);
  const int result = PostCmdSynchronous(block_address_, sizeof(sPowerControl), reply);
  // The remembered state changes only after the host has answered, so a failed exchange keeps the
  // previous one.
  if (result == 0) power_state_ = on ? 1 : 0;
  return result;
}

void CRPCClient::SendRegisterBankUpdate(void*, uint32_t, void*) {}

int CRPCClient::Info() const { return CIOObject::Info(); }
