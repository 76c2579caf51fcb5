// Runs with interrupts masked on a system that may be damaged: it neither blocks nor allocates.
#include "vrn/marlo/crash_report.h"

#include <array>
#include <span>

#include "kernel/arch/exception.h"
#include "kernel/core/thread.h"
#include "kernel/endpoints/crashlog.h"

namespace {

using kernel::wire::RegisterFrame;
using Word = unsigned long long;

constinit vrn::Outputter print = nullptr;

/// Null for the kinds of crash that are told by their registers.
const char* NameOf(mrl_crash_kind kind) {
  switch (kind) {
    case mrl_crash_kind::kNone:
    case mrl_crash_kind::kUndefinedInstruction:
    case mrl_crash_kind::kOtherException:
      return "Unknown\n";
    case mrl_crash_kind::kIrq:
      return "IRQ\n";
    case mrl_crash_kind::kFiq:
      return "FIQ\n";
    case mrl_crash_kind::kNmi:
    case mrl_crash_kind::kInterruptUnit:
      return "NMI\n";
    default:
      return nullptr;
  }
}

void PrintContext(const RegisterFrame& frame) {
  if (!_mrl_arch_is_register_frame_in_thread_context(&frame)) {
    print("Interrupt Context\n");
    return;
  }
  uintptr_t name = 0;
  MRL_thread_get_attribute(nullptr, MRL_THRATTR_NAME, &name);
  print("Thread %p (%s)\n", __mrl_current_thread,
        name != 0 ? reinterpret_cast<const char*>(name) : "");
}

void PrintCallStack(const RegisterFrame& frame) {
  std::array<uint64_t, 32> calls;
  const size_t count = _mrl_arch_backtrace(&frame, calls.data(), calls.size());
  print("\n\tCall stack:\n");
  for (const Word call : std::span(calls).first(count)) print("  0x%08llX\n", call);
}

void PrintRegisters(const RegisterFrame& frame) {
  print("\n\tRegisters:\n");
  print("  pc    0x%016llX  psr   0x%016llX\n", Word{frame.elr}, Word{frame.spsr});
  print("  far   0x%016llX  esr   0x%016llX\n\n", Word{frame.fault_address}, Word{frame.esr});
  for (size_t n = 0; n < RegisterFrame::kLinkRegister; n += 2) {
    print("  x%-4zu 0x%016llX  x%-4zu 0x%016llX\n", n, Word{frame.x[n]}, n + 1,
          Word{frame.x[n + 1]});
  }
  print("  lr    0x%016llX  sp    0x%016llX\n\n", Word{frame.x[RegisterFrame::kLinkRegister]},
        Word{frame.sp});
}

}  // namespace

void vrn::marlo::SetExceptionPrinter(Outputter printer) { print = printer; }

void MRL_platform_crashlog_complete() {
  if (!print) return;
  print("\n\n\tException:  ");
  size_t frame_size;
  if (const char* const name = NameOf(MRL_crashlog_get_crashlog_type())) {
    print("%s", name);
  } else if (const RegisterFrame* const frame = _crashlog_get_exception_frame(&frame_size)) {
    PrintContext(*frame);
    PrintCallStack(*frame);
    PrintRegisters(*frame);
  } else {
    print("Error getting exception frame\n");
  }
}
