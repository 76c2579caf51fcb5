#include "kernel/arch/hibernate.h"

#include "kernel/arch/arm64/assembly.h"
#include "kernel/arch/port.h"
#include "kernel/arch/power_section.h"

using kernel::arch::FloatingPointContext;
using kernel::arch::HibernationContext;
using kernel::arch::PowerSection;

static_assert(offsetof(PowerSection, _arm_hb_context_addr) == POWER_HB_CONTEXT_ADDR &&
              offsetof(PowerSection, _arm_hb_wake_count) == POWER_WAKE_COUNT &&
              offsetof(PowerSection, _arm_hb_sleep_count) == POWER_SLEEP_COUNT &&
              offsetof(PowerSection, _arm_resume_flag) == POWER_RESUME_FLAG &&
              offsetof(PowerSection, _arm_resume_address) == POWER_RESUME_ADDRESS &&
              PowerSection::kResumeDue == RESUME_DUE);
static_assert(offsetof(HibernationContext, spsr) == HB_SPSR &&
              offsetof(HibernationContext, x8_to_x28) == HB_X8 &&
              offsetof(HibernationContext, caller_frame_pointer) == HB_CALLER &&
              offsetof(HibernationContext, return_address) == HB_RETURN_ADDRESS &&
              offsetof(HibernationContext, thread_stack) == HB_STACKS &&
              offsetof(HibernationContext, tpidrro) == HB_TPIDRRO &&
              offsetof(HibernationContext, sctlr) == HB_SCTLR &&
              offsetof(HibernationContext, cpacr) == HB_CPACR &&
              offsetof(HibernationContext, tcr) == HB_TCR &&
              offsetof(HibernationContext, ttbr0) == HB_TTBR0 &&
              offsetof(HibernationContext, vbar) == HB_VBAR);

extern "C" [[gnu::returns_twice]] bool _arm_arch_hibernate(HibernationContext* context,
                                                           FloatingPointContext* floating_point);

bool _mrl_arch_hibernate(base::FunctionRef<void()> sleep) {
  PowerSection& power = _mrl_power_section;
  if (!_arm_arch_hibernate(power._arm_hb_context, power._arm_fp_context)) {
    kernel::arch::UnmaskSError();
    return false;
  }
  sleep();
  // The saved context is about to go stale: no later start may resume into it.
  power._arm_resume_address = nullptr;
  power._arm_resume_flag = 0;
  return true;
}
