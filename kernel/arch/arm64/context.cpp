// Thread contexts on the real processor, and the functions that vectors.S calls. A context is
// nothing but its register frame.
#include "kernel/arch/context.h"

#include <new>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "kernel/arch/arm64/assembly.h"
#include "kernel/arch/exception.h"
#include "kernel/arch/guarded.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/port.h"
#include "kernel/interrupts.h"

extern "C" const uint32_t _mrl_arch_vectors[];
extern "C" const uint32_t __mrl_arch_jkg_vectors[], __mrl_arch_jkg_abort_vector[];

namespace kernel::arch {

using wire::RegisterFrame;

static_assert(offsetof(RegisterFrame, x[RegisterFrame::kLinkRegister]) == FRAME_LR &&
              offsetof(RegisterFrame, sp) == FRAME_SP &&
              offsetof(RegisterFrame, elr) == FRAME_ELR &&
              offsetof(RegisterFrame, cpacr) == FRAME_CPACR &&
              offsetof(RegisterFrame, fpcr) == FRAME_FPCR &&
              offsetof(RegisterFrame, q) == FRAME_Q && sizeof(RegisterFrame) <= FRAME_STACK_SIZE);

struct Context {
  RegisterFrame frame;
};

namespace {

constexpr uintptr_t kStackAlignment = 16;
// In DAIF and in a saved status alike.
constexpr base::Bit kFiqMasked{6}, kIrqMasked{7};

[[noreturn]] void Trampoline(void* argument, ThreadEntry entry) {
  entry(argument);
  ThreadReturned();
}

uint32_t ExceptionClassTaken() {
  constexpr base::Field kClass{.shift = 26, .width = 6};
  return kClass.as<uint32_t>(hal::Read<hal::sysreg::kEsr>());
}

void SaveRegistersTo(void* frame) {
  hal::Write<hal::sysreg::kTpidrro>(reinterpret_cast<uintptr_t>(frame));
}

}  // namespace

// Each takes the frame just saved and answers the one to resume.
extern "C" {

Context* _mrl_arm_exception(Context* context) {
  _mrl_arch_exception(&context->frame, ExceptionClassTaken());
  return context;
}

Context* _mrl_arm_synchronous(Context* context) {
  if (ExceptionClassTaken() == kClassSupervisorCall) return HandleSupervisorCall(context);
  return _mrl_arm_exception(context);
}

/// From the guarded section, which runs with IRQs masked on its caller's thread. Its frame lies on
/// the section's stack, so a supervisor call there switches no thread: the switch that it asks for
/// happens when the caller unmasks IRQs after the gate.
void _mrl_arm_guarded_exception(Context* context) {
  if (ExceptionClassTaken() == kClassSupervisorCall) return;
  static_cast<void>(_mrl_arm_exception(context));
}

Context* _mrl_arm_interrupt(Context* context) {
  return HandleInterrupt() ? HandleSupervisorCall(context) : context;
}

Context* _mrl_arm_fast_interrupt(Context* context) {
  HandleFastInterrupt();
  return context;
}

}  // extern "C"

Context* CreateContext(const char*, std::span<std::byte> stack, ThreadEntry entry, void* argument) {
  auto* context = new (std::nothrow) Context{};
  if (context == nullptr) return nullptr;
  RegisterFrame& frame = context->frame;
  frame.x[0] = reinterpret_cast<uintptr_t>(argument);
  frame.x[1] = reinterpret_cast<uintptr_t>(entry);
  frame.x[RegisterFrame::kFramePointer] = BOTTOM_FRAME_POINTER;
  frame.sp =
      base::AlignDown(reinterpret_cast<uintptr_t>(stack.data() + stack.size()), kStackAlignment);
  frame.elr = reinterpret_cast<uintptr_t>(&Trampoline);
  frame.spsr = kThreadModeStatus;
  frame.cpacr = CPACR_FLOATING_POINT_ON;
  return context;
}

Context* AdoptBootContext(const char*) {
  auto* context = new (std::nothrow) Context{};
  if (context != nullptr) SaveRegistersTo(context);
  return context;
}

void DestroyContext(Context* context) { delete context; }
const RegisterFrame& SavedFrame(const Context& context) { return context.frame; }
bool ResumesMasked(const Context& context) { return kIrqMasked.in(context.frame.spsr); }
void SupervisorCall() { asm volatile("svc #0" ::: "memory"); }

void InstallVectors() {
  // Until there is a thread, registers go to the far end of the exception stack.
  SaveRegistersTo(kImageStorage.exception_stack.data());
  hal::Write<hal::sysreg::kVbar>(reinterpret_cast<uintptr_t>(_mrl_arch_vectors));
  hal::InstructionBarrier();
}

void UnmaskSError() { asm volatile("msr daifclr, #4" ::: "memory"); }

uintptr_t GuardedVectorBase() { return reinterpret_cast<uintptr_t>(__mrl_arch_jkg_vectors); }
uintptr_t GuardedAbortVector() { return reinterpret_cast<uintptr_t>(__mrl_arch_jkg_abort_vector); }

}  // namespace kernel::arch

bool MRL_arch_in_thread_context() {
  uint64_t on_handler_stack;
  asm volatile("mrs %0, spsel" : "=r"(on_handler_stack));
  return on_handler_stack == 0;
}

bool MRL_enable_fiq(bool enable) {
  uint64_t masks;
  asm volatile("mrs %0, daif" : "=r"(masks));
  if (enable) {
    asm volatile("msr daifclr, #1" ::: "memory");
  } else {
    asm volatile("msr daifset, #1" ::: "memory");
  }
  return !kernel::arch::kFiqMasked.in(masks);
}
