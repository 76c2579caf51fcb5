// The sink's life and its intake: buffers of a synchronised input gather into the record that one
// of them already carries, or into a new one; buffers of the other inputs go to the host at once.
#include "q6isp/filters/Sink/CSyncSink.h"

#include <algorithm>
#include <cstring>

#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBufferPoolDynamicManager.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "CSyncSink";

/// Inputs k of a channel whose buffers gather into records.
constexpr bool IsSynchronised(size_t k) { return k == 0 || k == 2 || k == 3 || k == 6; }

/// The pool id of a buffer: channel × 31 + kind, or kUnmanaged.
size_t PoolIdOf(const CBuffer* buffer) {
  const CBufferPool* pool = buffer->PoolGet();
  return pool != nullptr ? pool->ManagerIndexGet() : CBufferPool::kUnmanaged;
}
}  // namespace

CSyncSink::CSyncSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
                     size_t pins)
    : CMultiSink(name, parent, priority, channels, ports, pins),
      channels_(std::min(channels, kMaxChannels)),
      manager_(nullptr) {}

CSyncSink::CSyncSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
                     size_t pins, CBufferPoolDynamicManager* manager)
    : CMultiSink(name, parent, priority, channels, ports, pins),
      channels_(std::min(channels, kMaxChannels)),
      manager_(manager) {
  for (size_t ch = 0; ch < channels_; ++ch) queues_[ch] = new CFifo(kQueueDepth);
  records_ =
      new CPool(static_cast<int>(kQueueDepth * channels_), sizeof(SyncBuffer), alignof(SyncBuffer));
  semaphore_ = CSemaphorePool::instance->Acquire();
  Spawn(kStackSize, std::span(&semaphore_, 1));
}

CSyncSink::~CSyncSink() {
  EndTask();
  delete records_;
  for (CFifo*& queue : queues_) {
    delete queue;
    queue = nullptr;
  }
}

size_t CSyncSink::QueueSizeGet(size_t ch) const {
  return ch < channels_ && queues_[ch] != nullptr ? queues_[ch]->CountGet() : 0;
}

void CSyncSink::SyncBuffer::Callback(void* context, CBuffer* buffer) {
  auto* record = static_cast<SyncBuffer*>(context);
  if (record == nullptr || buffer->GetRetain() != 1) return;
  os::Signal(record->sink->semaphore_);
}

int CSyncSink::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == semaphore_) CheckSyncBufferQ();
  return 0;
}

CSyncSink::SyncBuffer* CSyncSink::RecordOf(std::span<CBuffer* const> collected) {
  for (CBuffer* buffer : collected) {
    if (buffer->ReleaseCallbackGet() == &SyncBuffer::Callback &&
        buffer->ReleaseCallbackArgumentGet() != nullptr) {
      return static_cast<SyncBuffer*>(buffer->ReleaseCallbackArgumentGet());
    }
  }
  return nullptr;
}

void CSyncSink::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                std::span<std::byte> extra) {
  if (records_ == nullptr) {
    CMultiSink::BufferProcessor(input, buffers, extra);
    return;
  }
  const size_t ch = input / kInputsPerChannel;
  const size_t base = ch * kInputsPerChannel;
  // 1: the present buffers that have a pool id.
  std::array<CBuffer*, kQueueDepth> collected{};
  size_t count = 0;
  for (CBuffer* buffer : buffers) {
    if (buffer == nullptr || PoolIdOf(buffer) == CBufferPool::kUnmanaged) continue;
    if (count < collected.size()) collected[count++] = buffer;
  }
  const std::span<CBuffer* const> taken(collected.data(), count);
  const auto data = extra.first(std::min(extra.size(), kDataBytes));
  if (count != 0 && ch < channels_) {
    if (!IsSynchronised(input - base)) {
      // 2: passes through.
      for (CBuffer* buffer : taken) {
        if (PoolIdOf(buffer) % kKindsPerChannel == kMetaKind) SinkRefreshMetaChecksum(*buffer);
      }
      (void)GiveAccessToHost(static_cast<uint32_t>(input), taken, data);
    } else {
      // 3-4: gathered into a record.
      SyncBuffer* record = RecordOf(taken);
      if (record == nullptr) record = GetSyncBuffer(data, base);
      if (record != nullptr) {
        for (CBuffer* buffer : taken) Attach(*record, buffer);
      }
    }
  }
  // 5: the message's own references.
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  // 6.
  CheckSyncBufferQ();
}

void CSyncSink::Attach(SyncBuffer& record, CBuffer* buffer) {
  const auto held = std::span(record.buffers).first(record.count);
  if (std::find(held.begin(), held.end(), buffer) == held.end() && record.count < kQueueDepth) {
    buffer->Retain();
    buffer->ReleaseCallbackSet(&SyncBuffer::Callback, &record);
    record.buffers[record.count++] = buffer;
  }
  if (record.state == SyncBuffer::kEmpty) record.state = SyncBuffer::kFilling;
}

CSyncSink::SyncBuffer* CSyncSink::GetSyncBuffer(std::span<const std::byte> data, uint64_t pipe) {
  const size_t ch = pipe / kInputsPerChannel;
  if (ch >= channels_) return nullptr;
  CFifo& queue = *queues_[ch];
  if (queue.CountGet() >= kQueueDepth) {
    DropHead(ch);
  } else if (waterMark_[ch] <= queue.CountGet()) {
    waterMark_[ch] = queue.CountGet() + 1;
  }
  auto* record = static_cast<SyncBuffer*>(records_->Get());
  if (record == nullptr) return nullptr;
  *record = SyncBuffer{.state = SyncBuffer::kEmpty, .sink = this, .pipe = pipe};
  record->dataLength = std::min(data.size(), kDataBytes);
  std::memcpy(record->data.data(), data.data(), record->dataLength);
  if (queue.Put(record) != 0) {
    Return(record);
    return nullptr;
  }
  return record;
}

/// A full queue throws its oldest record away, so that the host never sees frames out of order.
void CSyncSink::DropHead(size_t ch) {
  CFifo& queue = *queues_[ch];
  VRN_ERROR("sync buffer for ch=%ld is full!!", static_cast<long>(ch));
  CLogger::Print("ch=%ld SyncBufQSize=%ld\n", static_cast<long>(ch),
                 static_cast<long>(queue.CountGet()));
  if (auto* head = static_cast<SyncBuffer*>(queue.Get()); head != nullptr) {
    CLogger::Print("  SyncBufQ Head: buffers=%ld are dropped to avoid out-of-order delivery\n",
                   static_cast<long>(head->count));
    for (CBuffer* buffer : std::span(head->buffers).first(head->count)) {
      CLogger::Print("    ID=%ld, RetainCnt=%d\n",
                     static_cast<long>(PoolIdOf(buffer) % kKindsPerChannel), buffer->GetRetain());
    }
    Clear(*head);
    Return(head);
    ++drops_[ch];
  }
  waterMark_[ch] = kQueueDepth;
}

int CSyncSink::Info() const {
  (void)CMultiSink::Info();
  CLogger::Print("  Dynamic manager = %p, [%s]\n", static_cast<const void*>(manager_),
                 manager_ != nullptr ? manager_->NameGet() : "");
  for (size_t ch = 0; ch < channels_; ++ch) {
    CLogger::Print("ch=%ld SyncBufQSize=%ld, waterMark=%ld,drops=%ld\n", static_cast<long>(ch),
                   static_cast<long>(QueueSizeGet(ch)), static_cast<long>(waterMark_[ch]),
                   static_cast<long>(drops_[ch]));
    const CFifo* queue = queues_[ch];
    const auto* head =
        queue != nullptr ? static_cast<const SyncBuffer*>(queue->PeekByIndex(0)) : nullptr;
    if (head == nullptr) continue;
    CLogger::Print("  SyncBufQ Head: buffers=%ld\n", static_cast<long>(head->count));
    for (const CBuffer* buffer : std::span(head->buffers).first(head->count)) {
      CLogger::Print("    ID=%ld, RetainCnt=%ld\n",
                     static_cast<long>(PoolIdOf(buffer) % kKindsPerChannel),
                     static_cast<long>(buffer->GetRetain()));
    }
  }
  return 0;
}

int CSyncSink::GiveAccessToHost(uint32_t pin, std::span<CBuffer* const> buffers,
                                std::span<const std::byte> data) {
  return manager_ != nullptr ? manager_->GiveAccessToHost(pin, buffers, data) : -1;
}
