// Posting and taking messages. A poster never waits while it holds the lock, which the consumer
// needs in order to detach.
#include "vrn/core/CPipe.h"

#include <algorithm>

#include "vrn/buffer/CBuffer.h"

namespace {

bool IsKnown(vrn::MessageKind kind) {
  using enum vrn::MessageKind;
  return kind == kData || kind == kBuffers || kind == kCommand;
}

void ForEachBuffer(const vrnMsg& message, void (CBuffer::*operation)()) {
  for (CBuffer* buffer : message.References()) {
    if (buffer != nullptr) (buffer->*operation)();
  }
}

size_t BufferCount(const vrnMsg& message) {
  const auto references = message.References();
  return references.size() - std::ranges::count(references, nullptr);
}

}  // namespace

void CPipe::Traffic::CountQueued(size_t count) {
  posted += count;
  queued += count;
  watermark = std::max(watermark, InUse());
}

CPipe::CPipe(const char* name, CObject* parent, int depth)
    : CObject(name, parent), queue_(depth), depth_(depth) {}

void CPipe::AttachFilter(CObject* consumer) {
  const CScopedLock lock(lock_);
  consumer_ = consumer;
}

void CPipe::AttachSemaphore(os::Semaphore semaphore) {
  const CScopedLock lock(lock_);
  os::Watch(queue_, os::QueueEvent::kNotEmpty, semaphore);
  semaphore_ = semaphore;
}

int CPipe::Post(const vrnMsg* message, os::Timeout wait) {
  if (!IsKnown(message->word0.kind)) return -1;
  {
    const CScopedLock lock(lock_);
    if (consumer_ == nullptr) {
      ++messages_.posted;
      buffers_.posted += BufferCount(*message);
      return 0;
    }
    ForEachBuffer(*message, &CBuffer::Reserve);
    if (queue_.Put(*message, os::kNoWait)) {
      CountQueued(*message);
      return 0;
    }
  }
  if (wait != os::kNoWait && EnqueueWhenRoom(*message, wait)) return 0;
  ForEachBuffer(*message, &CBuffer::Unreserve);
  return -1;
}

bool CPipe::EnqueueWhenRoom(const vrnMsg& message, os::Timeout wait) {
  if (!queue_.Put(message, wait)) return false;
  const CScopedLock lock(lock_);
  CountQueued(message);
  // The room may have come from a consumer that drained the pipe as it left.
  if (consumer_ == nullptr) Discard();
  return true;
}

void CPipe::CountQueued(const vrnMsg& message) {
  messages_.CountQueued(1);
  buffers_.CountQueued(BufferCount(message));
}

void CPipe::Discard() {
  vrnMsg message;
  while (Pend(&message, os::kNoWait) == 0) ForEachBuffer(message, &CBuffer::Release);
}

int CPipe::Pend(vrnMsg* message, os::Timeout wait) {
  if (!queue_.Take(*message, wait)) return -1;
  ForEachBuffer(*message, &CBuffer::Claim);
  buffers_.exchanged += BufferCount(*message);
  ++messages_.exchanged;
  return 0;
}

int CPipe::Info() const {
  const CObject* consumer = consumer_;
  const bool is_object = consumer != nullptr && consumer != AnonymousConsumer();
  int length = CObject::Info();
  length += InfoPrint("  pool messages = %d\n", depth_);
  length += InfoPrint("  downstream filter = %p [%s]\n", consumer,
                      is_object ? consumer->NameGet() : "<NONE>");
  length += InfoPrint("  Semaphores %#04x [%s]\n", static_cast<unsigned>(semaphore_),
                      semaphore_ != 0 ? os::StatusText(semaphore_) : "<NONE>");
  length += InfoPrint("  messages:\n");
  length += TrafficInfo(messages_);
  length += InfoPrint("    free = %zu\n", depth_ - messages_.InUse());
  length += InfoPrint("  buffer ref messages:\n");
  return length + TrafficInfo(buffers_);
}

int CPipe::TrafficInfo(const Traffic& traffic) const {
  int length = InfoPrint("    posted = %zu\n", traffic.posted);
  length += InfoPrint("    exchanged = %zu\n", traffic.exchanged);
  return length +
         InfoPrint("    in-use = %zu, watermark = %zu\n", traffic.InUse(), traffic.watermark);
}
