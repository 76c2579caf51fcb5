#include "rig/cores/native/fiber.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <boost/context/detail/fcontext.hpp>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include "base/units.h"
#include "rig/board/failure.h"

namespace hal::native {
namespace {

namespace context = boost::context::detail;

/// Room for sanitized firmware, and for the models that its register accesses call.
constexpr size_t kStackSize = 2 * base::kMiB;
constexpr size_t kGuardSize = 64 * base::kKiB;

/// Mappings of stacks whose fibers have gone, for the next fibers of the process: mapping, guarding
/// and unmapping a stack cost more than what a short test runs on it. Their pages are given back,
/// so a reused stack reads as zeroes, as a new one does.
class SpareStacks {
 public:
  std::span<std::byte> Take() {
    if (spares_.empty()) return {};
    const std::span<std::byte> mapping = spares_.back();
    spares_.pop_back();
    return mapping;
  }
  /// Answers false when it keeps enough already.
  bool Keep(std::span<std::byte> mapping) {
    if (spares_.size() >= kMostKept) return false;
    madvise(mapping.data() + kGuardSize, mapping.size() - kGuardSize, MADV_DONTNEED);
    spares_.push_back(mapping);
    return true;
  }

 private:
  static constexpr size_t kMostKept = 64;
  std::vector<std::span<std::byte>> spares_;
};
SpareStacks spare_stacks;

std::span<std::byte> MapStack(const std::string& name) {
  if (const std::span<std::byte> spare = spare_stacks.Take(); !spare.empty()) return spare;
  void* const start = mmap(nullptr, kGuardSize + kStackSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (start == MAP_FAILED) rig::Fail("no room for the stack of \"%s\"", name.c_str());
  mprotect(start, kGuardSize, PROT_NONE);
  return {static_cast<std::byte*>(start), kGuardSize + kStackSize};
}

/// Stacks end at different offsets in a page, or their hot tops would all share a few cache sets.
size_t NextStagger() {
  constexpr size_t kStep = 832, kRange = 64 * base::kKiB;
  static size_t stagger = 0;
  return stagger = (stagger + kStep) % kRange;
}

struct Handover {
  Fiber* from;
  Fiber* to;
};

struct FrameRecord {
  const FrameRecord* caller;
  uintptr_t return_address;
};

}  // namespace

struct Fiber::Trampoline {
  static void Enter(context::transfer_t transfer) {
    const auto [previous, self] = *static_cast<const Handover*>(transfer.data);
    self->Arrive(*previous, transfer.fctx);
    self->entry_(self->argument_);
    std::fprintf(stderr, "the entry of the fiber \"%s\" returned\n", self->name_.c_str());
    std::abort();
  }
};

Fiber::Fiber(std::string name, FiberEntry entry, void* argument)
    : name_(std::move(name)), entry_(entry), argument_(argument) {
  mapping_ = MapStack(name_);
  const std::span<std::byte> stack = mapping_.subspan(kGuardSize, kStackSize - NextStagger());
  stack_ = stack;
  context_ = context::make_fcontext(stack.data() + stack.size(), stack.size(), &Trampoline::Enter);
}

Fiber::~Fiber() {
  if (mapping_.empty()) return;
  ASAN_UNPOISON_MEMORY_REGION(mapping_.data(), mapping_.size());  // Its frames were never left.
  if (!spare_stacks.Keep(mapping_)) munmap(mapping_.data(), mapping_.size());
}

void Fiber::SwitchTo(Fiber& next) {
  frame_ = __builtin_frame_address(0);
  Handover handover{.from = this, .to = &next};
#if __has_feature(address_sanitizer)
  void* unused_fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&unused_fake_stack, next.stack_.data(), next.stack_.size());
#endif
  const context::transfer_t transfer = context::jump_fcontext(next.context_, &handover);
  Arrive(*static_cast<const Handover*>(transfer.data)->from, transfer.fctx);
}

void Fiber::Arrive(Fiber& previous, void* previous_context) {
  previous.context_ = previous_context;
#if __has_feature(address_sanitizer)
  // This is how the rig's own fiber learns where its stack is.
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
  previous.stack_ = {static_cast<const std::byte*>(bottom), size};
#endif
}

[[clang::no_sanitize("address", "undefined")]] std::vector<uintptr_t> Fiber::ReturnAddresses(
    bool running) const {
  const auto* record =
      static_cast<const FrameRecord*>(running ? __builtin_frame_address(0) : frame_);
  const auto* lowest = reinterpret_cast<const FrameRecord*>(stack_.data());
  const auto* const end = reinterpret_cast<const FrameRecord*>(stack_.data() + stack_.size());

  std::vector<uintptr_t> addresses;
  for (; record >= lowest && record + 1 <= end; record = record->caller) {
    addresses.push_back(uintptr_t{record->return_address});
    lowest = record + 1;
  }
  return addresses;
}

}  // namespace hal::native
