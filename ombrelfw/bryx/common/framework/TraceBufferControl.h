// The back channel's trace points between TracePost2Host and a batch to the host: a pool of eight
// buffers of 64 records, the buffer being filled, and a queue of full buffers in the order in
// which they filled. Callers on any task append; the client's task moves buffers into the share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ombrelfw/wire/back_channel.h"
#include "vrn/core/CFifo.h"
#include "vrn/os/owned.h"

class TraceBufferControl {
 public:
  static constexpr size_t kBuffers = 8;
  static constexpr size_t kRecords = ombrel::wire::kTraceBatchRecords;

  struct Appended {
    bool stored;  ///< False when every buffer was in use.
    bool filled;  ///< A buffer filled on the way and waits for the host.
  };

  TraceBufferControl();
  ~TraceBufferControl();

  [[nodiscard]] Appended Append(const ombrel::wire::TraceRecord& record);
  bool HasFull() const;
  bool Empty() const;
  /// Copies the oldest full buffer, or else the records of the one being filled, into `batch` and
  /// gives that buffer back to the pool. Answers the number of records copied.
  uint32_t MoveOldest(ombrel::wire::TraceRecord* batch);

 private:
  using Buffer = ombrel::wire::TraceRecord[kRecords];

  Buffer* TakeFromPool();
  void PushFull(Buffer* buffer);
  Buffer* PopFull();

  CPool traceBufferPool{kBuffers, sizeof(Buffer), 8};
  Buffer* current_ = nullptr;
  uint32_t currentCount_ = 0;
  Buffer* full_[kBuffers] = {};
  uint32_t fullCount_ = 0, fullWrite_ = 0, fullRead_ = 0;
  os::OwnedMutex traceBufferMutex;
};
