// Hibernation on the native port. The caller's fiber is the saved context: it waits in a switch
// while a second fiber does the sleeping. Either that one switches back, or the next reset does.
#include "kernel/arch/hibernate.h"

#include <utility>

#include "hal/cpu.h"
#include "hal/native/processor.h"
#include "kernel/arch/port.h"
#include "kernel/arch/power_section.h"

namespace kernel::arch {
namespace {

namespace sysreg = hal::sysreg;
using hal::native::Fiber;

constinit Fiber* saved_fiber = nullptr;
constinit Fiber* sleeper = nullptr;
constinit const base::FunctionRef<void()>* sleep_action = nullptr;

void RunSleeper(void*) {
  for (;;) {
    (*sleep_action)();
    hal::native::SwitchTo(saved_fiber);
  }
}

void _arm_arch_resume() {
  const HibernationContext& context = *_mrl_power_section._arm_hb_context_addr;
  InstallVectors();
  hal::Write<sysreg::kTtbr0>(context.ttbr0);
  hal::Write<sysreg::kTtbr1>(context.ttbr1);
  hal::Write<sysreg::kTcr>(context.tcr);
  hal::Write<sysreg::kMair>(context.mair);
  hal::Write<sysreg::kSctlr>(context.sctlr);
  ++_mrl_power_section._arm_hb_wake_count;

  hal::native::DestroyFiber(std::exchange(sleeper, nullptr));
  hal::native::DestroyFiber(hal::native::CurrentFiber());
  hal::native::SwitchTo(saved_fiber);
}

void _arm_arch_hibernate(HibernationContext* context) {
  context->sctlr = base::Low32(hal::Read<sysreg::kSctlr>());
  context->tcr = hal::Read<sysreg::kTcr>();
  context->mair = hal::Read<sysreg::kMair>();
  context->ttbr0 = hal::Read<sysreg::kTtbr0>();
  context->ttbr1 = hal::Read<sysreg::kTtbr1>();
  saved_fiber = hal::native::CurrentFiber();

  PowerSection& power = _mrl_power_section;
  power._arm_hb_context_addr = context;
  ++power._arm_hb_sleep_count;
  power._arm_resume_address = _arm_arch_resume;
  power._arm_resume_flag = PowerSection::kResumeDue;
}

}  // namespace
}  // namespace kernel::arch

bool _mrl_arch_hibernate(base::FunctionRef<void()> sleep) {
  using namespace kernel::arch;
  _arm_arch_hibernate(_mrl_power_section._arm_hb_context);
  if (sleeper == nullptr) sleeper = hal::native::CreateFiber("sleep", RunSleeper, nullptr);
  sleep_action = &sleep;
  hal::native::SwitchTo(sleeper);

  _mrl_power_section._arm_resume_address = nullptr;
  _mrl_power_section._arm_resume_flag = 0;
  return sleeper != nullptr;
}

bool wait_for_interrupt_retention() {
  hal::WaitForInterrupt();
  return false;
}
