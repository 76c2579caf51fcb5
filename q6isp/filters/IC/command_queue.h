// The deferred commands' records: a pool of 12 records of 200 bytes (the framework's message-queue
// entry) and two queues of depth 8 over it. The ready queue holds records to run at the next
// command step of the main state machine, the pending queue those whose apply-now flag was 0
// until a trigger moves them. One record at a time is the current one: taken from the pool and
// offered to the machine, which appends it to a queue or refuses it. Every record is either free,
// current or queued; whoever takes one out of a queue returns it to the pool.
#pragma once

#include <cstddef>

#include "vrn/core/CFifo.h"
#include "vrn/core/CMsgQueue.h"

namespace q6isp::capture {

class CaptureCommandQueue {
 public:
  static constexpr int kRecordCount = 12;
  static constexpr size_t kQueueDepth = 8;

  CaptureCommandQueue() = default;
  ~CaptureCommandQueue();
  CaptureCommandQueue(const CaptureCommandQueue&) = delete;
  CaptureCommandQueue& operator=(const CaptureCommandQueue&) = delete;

  /// Creates the pool and both queues; `owner` is handed to the records' handlers. False when the
  /// heap has no room.
  [[nodiscard]] bool Create(void* owner);

  /// Takes a record and makes it the current one, with the code, the argument length and a copy
  /// of that many argument bytes (at most the copy's room); null when the pool is empty.
  sEntry* Take(int code, size_t length, const void* arguments, sEntry::Handler handler);
  /// Returns a record to the pool; the current one stops being current.
  void Return(sEntry* record);
  /// A queue took the current record: it stops being current.
  void Queued(const sEntry* record) {
    if (record == current_) current_ = nullptr;
  }

  /// Told of a record that is dropped, before it goes back to the pool (to release its poster).
  using Dropped = void (*)(void* context, const sEntry& record);

  /// Moves every pending record to the ready queue, in order: 0, or -1 when the ready queue was
  /// full, and then the record that did not fit is reported to `dropped` and goes back to the
  /// pool.
  int MovePendingToReady(Dropped dropped = nullptr, void* context = nullptr);

  sEntry* Current() const { return current_; }
  CMsgQueue* Ready() const { return ready_; }
  CMsgQueue* Pending() const { return pending_; }
  CPool* Pool() const { return pool_; }

 private:
  CPool* pool_ = nullptr;
  CMsgQueue* ready_ = nullptr;
  CMsgQueue* pending_ = nullptr;
  sEntry* current_ = nullptr;
};

}  // namespace q6isp::capture
