// The task of an object that serves a channel or an interrupt. It runs one member function, which
// sets itself up, calls ReportRunning(), and then works until its owner makes it return.
#pragma once

#include <cstddef>

#include "vrn/os/owned.h"

namespace vrn {

class ServiceTask {
 public:
  /// Returns once the task has called ReportRunning().
  template <auto kBody, typename Owner>
  void Spawn(Owner* owner, int priority, size_t stack_size) {
    const auto entry = [] {
      (static_cast<Owner*>(os::TaskArgument())->*kBody)();
      os::Terminate(os::kThisTask);
    };
    Launch(owner->NameGet(), priority, stack_size, entry, owner);
  }

  void ReportRunning() { os::Signal(started_); }

  /// Waits until the task, which has been told to end, is gone.
  void Join();

  /// 0 before Spawn and after Join.
  os::Task id() const { return id_; }

 private:
  void Launch(const char* name, int priority, size_t stack_size, void (*entry)(), void* argument);

  os::Task id_ = 0;
  os::Semaphore started_ = 0;  ///< Only during Spawn.
};

}  // namespace vrn
