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

// Prints a short account of a crash through an output function that is set beforehand.
// MRL_platform_crashlog_complete asks for the kind of crash: a kind with a name gets just that
// name, and another kind gets its context, call stack and registers, all taken from the kernel's
// exception frame. The printer is the only state kept between calls.
constinit vrn::Outputter print = nullptr;

/// x0 to x29, two a line.
constexpr std::array<const char*, RegisterFrame::kLinkRegister / 2> kRegisterPairLines = {
    "  x0    0x%016llX  x1    0x%016llX\n", "  x2    0x%016llX  x3    0x%016llX\n",
    "  x4    0x%016llX  x5    0x%016llX\n", "  x6    0x%016llX  x7    0x%016llX\n",
    "  x8    0x%016llX  x9    0x%016llX\n", "  x10   0x%016llX  x11   0x%016llX\n",
    "  x12   0x%016llX  x13   0x%016llX\n", "  x14   0x%016llX  x15   0x%016llX\n",
    "  x16   0x%016llX  x17   0x%016llX\n", "  x18   0x%016llX  x19   0x%016llX\n",
    "  x20   0x%016llX  x21   0x%016llX\n", "  x22   0x%016llX  x23   0x%016llX\n",
    "  x24   0x%016llX  x25   0x%016llX\n", "  x26   0x%016llX  x27   0x%016llX\n",
    "  x28   0x%016llX  x29   0x%016llX\n",
};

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
  // In an interrupt the current thread is merely the one that was interrupted, so it is not named.
  if (!_mrl_arch_is_register_frame_in_thread_context(&frame)) {
    print("Interrupt Context\n");
    return;
  }
  // Starts at 0 so that a lookup that stores nothing prints an empty name.
  uintptr_t name = 0;
  MRL_thread_get_attribute(nullptr, MRL_THRATTR_NAME, &name);
  print("Thread %p (%s)\n", __mrl_current_thread,
        name != 0 ? reinterpret_cast<const char*>(name) : "");
}

void PrintCallStack(const RegisterFrame& frame) {
  // Lives on the stack, which avoids an allocation, and limits the trace to 32 calls.
  std::array<uint64_t, 32> calls;
  const size_t count = _mrl_arch_backtrace(&frame, calls.data(), calls.size());
  print("\n\tCall stack:\n");
  // The array starts uninitialised, so only the first count entries may be read. Word matches the
  // ll in the format, and 08 is just a minimum width: longer addresses print in full.
  for (const Word call : std::span(calls).first(count)) print("  0x%08llX\n", call);
}

void PrintRegisters(const RegisterFrame& frame) {
  print("\n\tRegisters:\n");
  print("  pc    0x%016llX  psr   0x%016llX\n", Word{frame.elr}, Word{frame.spsr});
  print("  far   0x%016llX  esr   0x%016llX\n\n", Word{frame.fault_address}, Word{frame.esr});
  // Row 14 prints x[28] and x[29]. The link register has no partner in the table and is printed
  // with sp below.
  for (size_t pair = 0; pair < kRegisterPairLines.size(); ++pair) {
    print(kRegisterPairLines[pair], Word{frame.x[2 * pair]}, Word{frame.x[2 * pair + 1]});
  }
  print("  lr    0x%016llX  sp    0x%016llX\n\n", Word{frame.x[RegisterFrame::kLinkRegister]},
        Word{frame.sp});
}

}  // namespace

// Passing null turns the report off again.
void vrn::marlo::SetExceptionPrinter(Outputter printer) { print = printer; }

void MRL_platform_crashlog_complete() {
  if (!print) return;
  print("\n\n\tException:  ");
  // Required by the call that fetches the frame; its value is not used here.
  size_t frame_size;
  // The name is tried first, so the frame is fetched only for kinds where NameOf returns null. If
  // there is no frame either, one line says so.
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
