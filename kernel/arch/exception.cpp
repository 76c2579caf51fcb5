// The fatal paths, exceptions and aborts, which end in a crash log and a halt.
#include "kernel/arch/exception.h"

#include <cstdarg>
#include <new>
#include <utility>

#include "base/intrusive_list.h"
#include "base/units.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu.h"
#include "kernel/arch/port.h"
#include "kernel/core/lock.h"
#include "kernel/dev/platform.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/interrupts.h"

namespace {

using kernel::ExceptionHookList;
using kernel::wire::ExceptionKind;
using kernel::wire::RegisterFrame;

constexpr uint64_t kInstructionSize = 4;

struct HookNode {
  kernel::ExceptionHook hook;
  base::ListLink<HookNode> link;
};
using HookList = base::IntrusiveList<HookNode, &HookNode::link>;

// Indexed by the values of ExceptionHookList, so a new list there needs another element here.
constinit HookList _mrl_exception_hook_lists[3];
constinit mrl_lock hook_lock;
// Exceptions in progress. It goes back down only when a hook has handled one.
constinit unsigned nesting_level = 0;

HookList& ListOf(ExceptionHookList list) {
  return _mrl_exception_hook_lists[std::to_underlying(list)];
}

// The kind decides which hooks are asked. A misaligned program counter counts as an instruction
// abort, and a misaligned stack pointer as a data abort.
ExceptionKind KindOf(uint32_t exception_class) {
  using namespace kernel::arch;
  switch (exception_class) {
    case kClassUnknown:
    case kClassFloatingPoint:
      return ExceptionKind::kUndefined;
    case kClassSupervisorCall:
      return ExceptionKind::kSupervisorCall;
    case kClassInstructionAbortFromUser:
    case kClassInstructionAbort:
    case kClassPcAlignment:
      return ExceptionKind::kInstructionAbort;
    case kClassDataAbortFromUser:
    case kClassDataAbort:
    case kClassSpAlignment:
      return ExceptionKind::kDataAbort;
    case kClassSError:
      return ExceptionKind::kSError;
    default:
      return ExceptionKind::kOther;
  }
}

HookList HooksFor(ExceptionKind kind) {
  switch (kind) {
    case ExceptionKind::kUndefined:
      return ListOf(ExceptionHookList::kUndefined);
    case ExceptionKind::kInstructionAbort:
      return ListOf(ExceptionHookList::kInstructionAbort);
    case ExceptionKind::kDataAbort:
    case ExceptionKind::kSError:
      return ListOf(ExceptionHookList::kDataAbortOrSError);
    default:
      // Supervisor calls and other kinds have no list, so they go straight to the crash log.
      return {};
  }
}

constexpr bool IsHandled(MRL_status answer) {
  constexpr uint32_t kClassMask = 0x9FFF0000, kHandledClass = 0x00010000;
  // Compares bits 16 to 28 and bit 31. 0x00010003 counts as handled, 0x00020003 and 0x80010003 do
  // not.
  return (answer & kClassMask) == kHandledClass;
}

bool OfferToHooks(RegisterFrame* frame, ExceptionKind kind) {
  // Hooks are asked in the order they were added, and the first to handle the exception ends the
  // search.
  for (const HookNode& node : HooksFor(kind)) {
    const MRL_status answer = node.hook(frame, kind);
    if (!IsHandled(answer)) continue;
    // The skip answers resume after the faulting instruction, for example at 0x1004 instead of
    // 0x1000. The other handled answers run it again.
    if (answer == MRL_ST_HANDLED_SKIP || answer == MRL_ST_HANDLED_REPAIRED_SKIP)
      frame->elr += kInstructionSize;
    return true;
  }
  return false;
}

// Must run before the hooks: a further exception inside one would overwrite the fault registers.
// An address that does not translate is recorded as kNoTranslation.
void RecordFault(RegisterFrame* frame) {
  const hal::Address address(hal::Read<hal::sysreg::kFar>());
  frame->esr = base::Low32(hal::Read<hal::sysreg::kEsr>());
  frame->fault_address = address.value();
  frame->fault_physical_address = hal::Translate(address).value_or(kernel::kNoTranslation).value();
}

void _mrl_arch_unhandled_exception(const RegisterFrame* frame, ExceptionKind kind) {
  // The cast requires each ExceptionKind to have the same value as its mrl_crash_kind.
  _mrl_crashlog_write(static_cast<mrl_crash_kind>(kind), frame);
}

}  // namespace

MRL_status _mrl_exception_hook_add(ExceptionHookList list, kernel::ExceptionHook hook) {
  // Allocated before the lock is taken, so hook_lock covers only the append.
  auto* node = new (std::nothrow) HookNode{.hook = hook};
  if (node == nullptr) return MRL_ST_NO_MEMORY;
  kernel::LockGuard guard(hook_lock);
  ListOf(list).PushBack(*node);
  return MRL_ST_OK;
}

void _mrl_arch_exception(RegisterFrame* frame, uint32_t exception_class) {
  const ExceptionKind kind = KindOf(exception_class);
  RecordFault(frame);
  // A fault inside a hook or during the crash log arrives here at level 2 and skips the hooks, so
  // a faulting hook is not called again and again.
  if (++nesting_level == 1) {
    if (OfferToHooks(frame, kind)) {
      --nesting_level;
      return;
    }
    // No hook has recovered, so an SError that was held back may now be taken; it enters as a
    // nested exception.
    kernel::arch::UnmaskSError();
  }
  _mrl_arch_unhandled_exception(frame, kind);
  _mrl_platform_halt(kernel::HaltCode::kUnhandledException);
}

void MRL_abort(const char* format, ...) {
  // Stays in force to the halt, so that no interrupt handler runs while the log is written.
  kernel::AllInterruptsMasked masked;
  va_list arguments;
  va_start(arguments, format);
  _mrl_crashlog_write(mrl_crash_kind::kAbort, nullptr, format, &arguments);
  va_end(arguments);
  _mrl_platform_halt(kernel::HaltCode::kAbort);
}

size_t _mrl_arch_backtrace(const RegisterFrame* frame, uint64_t* entries, size_t count) {
  constexpr auto kNoRoom = std::to_underlying(kernel::wire::BacktraceMarker::kNoRoom);
  size_t used = count;
  if (count == 1) entries[0] = kNoRoom;
  if (count > 1) used = kernel::arch::WalkStack(frame, {entries, count});
  // A full buffer counts as truncated only if it ends in the marker. With room for 8, eight
  // entries ending in kNoRoom are marked, while five entries or an exact fit are not. Testing for
  // 0 first keeps the index from going below the array.
  if (count == 0 || (used == count && entries[used - 1] == kNoRoom)) _mrl_crashlog_mark_truncated();
  return used;
}

bool _mrl_arch_is_register_frame_in_thread_context(const RegisterFrame* frame) {
  constexpr base::Bit kHandlerStack{0};
  constexpr base::Field kLevel{.shift = 2, .width = 2};
  // A saved state of 0x5 is level 1 on the handler stack and gives false; 0x4 (level 1, thread
  // stack) and 0x0 (level 0) give true.
  return !kHandlerStack.in(frame->spsr) || kLevel.in(frame->spsr) == 0;
}

MRL_status orvExceptionCacheHook(RegisterFrame*, ExceptionKind) {
  // If the largest data cache is 16 MiB or smaller, this length selects the whole-cache operation
  // and the address plays no part.
  MRL_cache_clean_invalidate(hal::Address(0), 16 * base::kMiB);
  // Waits for the write-back to finish before the next hook or the crash log goes on.
  hal::DataBarrier();
  return MRL_ST_NOT_HANDLED;
}

void orvExceptionHooksInstall() {
  // Hooks already on a list are asked before this one, so an exception they handle does not cost a
  // cache flush.
  for (const auto list : {ExceptionHookList::kUndefined, ExceptionHookList::kInstructionAbort,
                          ExceptionHookList::kDataAbortOrSError}) {
    // Without the hook a crash is still reported, only with less in memory.
    static_cast<void>(_mrl_exception_hook_add(list, orvExceptionCacheHook));
  }
}
