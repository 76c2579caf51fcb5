// A bounded one-way link between two I/O objects. A buffer that travels in a message is retained
// while it is in the pipe, and that reference passes to whoever takes the message. Any task may
// post; only the consumer takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/core/message.h"
#include "vrn/os/owned.h"

class CPipe : public CObject {
 public:
  CPipe(const char* name, CObject* parent, int depth);

  /// Stands for a consumer that is not an object, such as a driver's own task.
  static CObject* AnonymousConsumer() { return reinterpret_cast<CObject*>(UINTPTR_MAX); }

  /// Names the consumer; without one, posts succeed and are discarded.
  void AttachFilter(CObject* consumer);
  /// Names the semaphore that is signalled while messages wait; 0 for none.
  void AttachSemaphore(os::Semaphore semaphore);

  /// 0, or -1 when the pipe stayed full or the message is of no known kind.
  int Post(const vrnMsg* message, os::Timeout wait);
  int Post(const vrnMsg& message, os::Timeout wait) { return Post(&message, wait); }
  /// 0, or -1 when no message arrived.
  [[nodiscard]] int Pend(vrnMsg* message, os::Timeout wait);

  int DepthGet() const { return depth_; }
  /// Messages that wait now.
  size_t CountGet() const { return queue_.size(); }
  int Info() const override;

 private:
  /// Of messages or of the buffers in them. Posters write under the lock; the consumer writes
  /// `exchanged` alone.
  struct Traffic {
    size_t InUse() const { return queued > exchanged ? queued - exchanged : 0; }
    void CountQueued(size_t count);

    size_t posted = 0;  ///< With those discarded for want of a consumer.
    size_t queued = 0;
    size_t exchanged = 0;
    size_t watermark = 0;
  };

  bool EnqueueWhenRoom(const vrnMsg& message, os::Timeout wait);
  void CountQueued(const vrnMsg& message);
  void Discard();
  int TrafficInfo(const Traffic& traffic) const;

  os::OwnedMutex lock_;
  os::QueueOf<vrnMsg> queue_;
  int depth_;
  CObject* consumer_ = nullptr;
  os::Semaphore semaphore_ = 0;
  Traffic messages_;
  Traffic buffers_;
};
