// Saving and restoring the processor's context around a loss of power.
#include "kernel/arch/arm64/assembly.h"

#define RETENTION_BLOCK_SIZE 176
#define RETENTION_BLOCK_REGISTER S3_1_C15_C0_1

.macro count_up section, offset, scratch
  ldr \scratch, [\section, #\offset]
  add \scratch, \scratch, #1
  str \scratch, [\section, #\offset]
.endm

  .text

// bool _arm_arch_hibernate(HibernationContext* x0, FloatingPointContext* x1)
// True after the save; false when _arm_arch_resume returns from it once more.
function _arm_arch_hibernate
  ldr x2, =_mrl_power_section
  add x3, x2, #POWER_HB_CONTEXT_ADDR
  stp x0, x1, [x3]
  cbz x1, 1f
  mrs x3, fpcr
  mrs x4, fpsr
  stp w3, w4, [x1], #8
  all_vector_registers stp, x1
1:count_up x2, POWER_SLEEP_COUNT, w3

  mrs x3, spsr_el1
  stp x29, x3, [x0]
  x8_to_x29 stp, x0, HB_X8
  str x30, [x0, #HB_RETURN_ADDRESS]
  mov x3, sp
  msr spsel, #1
  mov x4, sp
  msr spsel, #0
  stp x3, x4, [x0, #HB_STACKS]
  mrs x3, tpidrro_el0
  str x3, [x0, #HB_TPIDRRO]
  mrs x3, sctlr_el1
  mrs x4, actlr_el1
  stp w3, w4, [x0, #HB_SCTLR]
  mrs x3, cpacr_el1
  stp w3, wzr, [x0, #HB_CPACR]
  mrs x3, tcr_el1
  mrs x4, mair_el1
  stp x3, x4, [x0, #HB_TCR]
  mrs x3, ttbr0_el1
  mrs x4, ttbr1_el1
  stp x3, x4, [x0, #HB_TTBR0]
  mrs x3, vbar_el1
  str x3, [x0, #HB_VBAR]

  adr x3, _arm_arch_resume
  str x3, [x2, #POWER_RESUME_ADDRESS]
  ldr x3, =RESUME_DUE
  str x3, [x2, #POWER_RESUME_FLAG]
  mov w0, #1
  ret

// Entered from the early vectors, in handler mode and under the boot translation.
function _arm_arch_resume
  ldr x2, =_mrl_power_section
  add x3, x2, #POWER_HB_CONTEXT_ADDR
  ldp x0, x1, [x3]
  cbnz x0, 1f
  b .

1:ldr x3, [x0, #HB_VBAR]
  msr vbar_el1, x3
  ldp x3, x4, [x0, #HB_TTBR0]
  msr ttbr0_el1, x3
  msr ttbr1_el1, x4
  ldp x3, x4, [x0, #HB_TCR]
  msr tcr_el1, x3
  msr mair_el1, x4
  ldr w3, [x0, #HB_CPACR]
  msr cpacr_el1, x3
  ldp w3, w4, [x0, #HB_SCTLR]
  msr actlr_el1, x4
  msr sctlr_el1, x3
  isb
  tlbi vmalle1
  dsb sy
  isb

  str xzr, [x2, #POWER_RESUME_ADDRESS]
  str xzr, [x2, #POWER_RESUME_FLAG]
  count_up x2, POWER_WAKE_COUNT, w3

  cbz x1, 2f
  ldp w3, w4, [x1], #8
  msr fpcr, x3
  msr fpsr, x4
  all_vector_registers ldp, x1

2:ldr x3, [x0, #HB_TPIDRRO]
  msr tpidrro_el0, x3
  ldp x3, x4, [x0, #HB_STACKS]
  mov sp, x4
  msr spsel, #0
  mov sp, x3
  x8_to_x29 ldp, x0, HB_X8
  ldr x3, [x0, #HB_SPSR]
  msr spsr_el1, x3
  ldr x30, [x0, #HB_RETURN_ADDRESS]
  mov w0, #0
  ret

// \op is `stp` or `ldp`. The registers that a callee preserves, in the block at x1; x2 and x3 carry
// the stack pointer and FPCR.
.macro retention_block op
  \op x19, x20, [x1]
  \op x21, x22, [x1, #16]
  \op x23, x24, [x1, #32]
  \op x25, x26, [x1, #48]
  \op x27, x28, [x1, #64]
  \op x29, x30, [x1, #80]
  \op x2, x3, [x1, #96]
  \op d8, d9, [x1, #112]
  \op d10, d11, [x1, #128]
  \op d12, d13, [x1, #144]
  \op d14, d15, [x1, #160]
.endm

// A core that lost its registers in the wait goes on with zero in x0 and the block's address intact.
function wait_for_interrupt_retention
  sub x1, sp, #RETENTION_BLOCK_SIZE
  mov x2, sp
  mrs x3, fpcr
  retention_block stp
  msr RETENTION_BLOCK_REGISTER, x1
  mov x0, #1
  dsb sy
  wfi
  cbz x0, 1f
  mov w0, #0
  ret

1:mrs x1, RETENTION_BLOCK_REGISTER
  retention_block ldp
  mov sp, x2
  msr fpcr, x3
  mov w0, #1
  ret
