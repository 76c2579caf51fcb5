// What the portable half of kernel/arch and its two ports, arm64/ and native/, expect of each
// other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/arch/context.h"
#include "kernel/wire/image_header.h"

/// The bootstrap, entered on the initial stack with the MMU on. It ends in the image's main.
extern "C" [[noreturn]] void _mrl_arm_start_bootstrap_area(uint64_t loader_argument);
void _mrl_run_constructors();
void _mrl_stack_guard_init();

namespace kernel::arch {

/// Exception classes, the top bits of the syndrome register.
enum ExceptionClass : uint32_t {
  kClassUnknown = 0x00,
  kClassSupervisorCall = 0x15,
  kClassInstructionAbortFromUser = 0x20,
  kClassInstructionAbort = 0x21,
  kClassPcAlignment = 0x22,
  kClassDataAbortFromUser = 0x24,
  kClassDataAbort = 0x25,
  kClassSpAlignment = 0x26,
  kClassFloatingPoint = 0x2C,
  kClassSError = 0x2F,
};

/// Saved program status: EL1 on the thread's stack or on the handler's, nothing masked.
inline constexpr uint64_t kThreadModeStatus = 0x4, kHandlerModeStatus = 0x5;

/// The bits of SCTLR_EL1 that every start sets: M, C, I, WXN and SPAN.
inline constexpr uint64_t kSystemControlOn = 0x881005;

// The handlers' bodies. The port calls them in handler mode, with interrupts masked.

/// Dispatches an IRQ; true when the supervisor-call handler has to follow.
bool HandleInterrupt();
void HandleFastInterrupt();
/// The context to resume in place of `current`, which may be that one itself.
Context* HandleSupervisorCall(Context* current);

// Each port defines the rest.

/// Installs the kernel's vectors and lets the handlers run.
void InstallVectors();
void UnmaskSError();
/// Whether a switched-out context has IRQs masked.
bool ResumesMasked(const Context& context);
/// Clears the zero-fill range and refreshes the data segment, as the patch area asks.
void InitializeData();
const mrl_image_header* ImageHeader();
/// Fills `entries`, which has room for two or more, and answers how many it used.
size_t WalkStack(const wire::RegisterFrame* frame, std::span<uint64_t> entries);

}  // namespace kernel::arch
