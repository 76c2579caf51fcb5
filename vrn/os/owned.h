// Kernel objects that go back to their pools with their owner, and the scope guard for mutexes.
// The pools are sized for the image, so finding one empty is a failed assertion.
#pragma once

#include <cstddef>
#include <type_traits>

#include "vrn/os/os.h"

/// Holds a mutex until the end of the scope.
class [[nodiscard]] CScopedLock {
 public:
  explicit CScopedLock(os::Mutex mutex) : mutex_(mutex) { os::Lock(mutex_); }
  ~CScopedLock() { os::Unlock(mutex_); }
  CScopedLock(const CScopedLock&) = delete;
  CScopedLock& operator=(const CScopedLock&) = delete;

 private:
  os::Mutex mutex_;
};

namespace os {

/// Converts to its handle, so it can be passed to any call that takes one.
class OwnedHandle {
 public:
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  operator intptr_t() const { return handle_; }

 protected:
  explicit OwnedHandle(intptr_t handle);
  ~OwnedHandle() = default;

 private:
  intptr_t handle_;
};

class OwnedSemaphore : public OwnedHandle {
 public:
  OwnedSemaphore() : OwnedHandle(AcquireSemaphore()) {}
  ~OwnedSemaphore() { ReturnSemaphore(*this); }
};

class OwnedMutex : public OwnedHandle {
 public:
  OwnedMutex() : OwnedHandle(AcquireMutex()) {}
  ~OwnedMutex() { ReturnMutex(*this); }
};

class OwnedMailbox : public OwnedHandle {
 public:
  explicit OwnedMailbox(Semaphore arrival) : OwnedHandle(AcquireMailbox(arrival)) {}
  ~OwnedMailbox() { ReturnMailbox(*this); }
};

/// A queue together with its storage from the heap.
class OwnedQueue : public OwnedHandle {
 public:
  OwnedQueue(size_t element_size, size_t depth);
  ~OwnedQueue();

 private:
  OwnedQueue(size_t element_size, size_t depth, void* storage);

  void* storage_;
};

/// An OwnedQueue of one element type.
template <typename T>
class QueueOf : public OwnedQueue {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit QueueOf(size_t depth) : OwnedQueue(sizeof(T), depth) {}

  [[nodiscard]] bool Put(const T& element, Timeout timeout) {
    return Enqueue(*this, &element, timeout);
  }
  [[nodiscard]] bool Take(T& element, Timeout timeout) { return Dequeue(*this, &element, timeout); }
  /// Waits for room.
  void Put(const T& element) { (void)Put(element, kForever); }
  /// Waits for an element.
  T Take() {
    T element{};
    (void)Take(element, kForever);
    return element;
  }
  size_t size() const { return Count(*this); }
};

/// Polls every millisecond until the task has ended.
void WaitUntilGone(Task task);

}  // namespace os
