// A thread of execution inside the rig's one thread, with a large guarded stack of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hal/wire/native_link.h"

namespace hal::native {

class Fiber {
 public:
  /// Stands for the stack that the rig itself runs on.
  Fiber() = default;
  Fiber(std::string name, FiberEntry entry, void* argument);
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;
  ~Fiber();

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  bool started() const { return frame_ != nullptr; }

  /// Leaves this fiber, which must be the running one, until another switches back to it.
  void SwitchTo(Fiber& next);

  /// The return addresses on the stack, innermost first. `running` says that it is the caller's.
  std::vector<uintptr_t> ReturnAddresses(bool running) const;

 private:
  struct Trampoline;

  void Arrive(Fiber& previous, void* previous_context);

  std::string name_;
  FiberEntry entry_ = nullptr;
  void* argument_ = nullptr;
  std::span<std::byte> mapping_;
  std::span<const std::byte> stack_;
  void* context_ = nullptr;
  /// The frame record in which the fiber was left.
  const void* frame_ = nullptr;
};

}  // namespace hal::native
