// The image's entry, the cold and the resume road, and the save that a resume returns from.

#define SPSR_LEVEL1_MASKED 0x3C5
#define CURRENT_EL_3 (3 << 2)
#define SCTLR_DATA_CACHE (1 << 2)
#define CPACR_FLOATING_POINT 0x300000
#define MEMORY_ATTRIBUTES 0xF0F404FF
#define TCR_AT_RESET 0x00804327
// The host's scratch register 7.
#define RESUME_REQUEST 0x22BAE411C
#define STACK_SIZE 8192

  .section .start, "ax"
  .global start
start:
  b synchronous_exception

// At 16 KiB. What it reads is there for a debugger.
  .section .early_exception, "ax"
synchronous_exception:
  mrs x0, esr_el1
  mrs x1, CurrentEL
  mrs x2, far_el1
  b reset

  .text
reset:
  mrs x0, CurrentEL
  cmp x0, #CURRENT_EL_3
  b.ne 1f
  adr x0, 1f
  msr elr_el3, x0
  mov x0, #SPSR_LEVEL1_MASKED
  msr spsr_el3, x0
  eret
1:
  msr daifset, #3
  mrs x0, sctlr_el1
  bic x0, x0, #SCTLR_DATA_CACHE
  msr sctlr_el1, x0
  ic iallu
  dsb sy

  mov x0, #CPACR_FLOATING_POINT
  msr cpacr_el1, x0
  ldr x0, =MEMORY_ATTRIBUTES
  msr mair_el1, x0
  ldr x0, =TCR_AT_RESET
  mrs x1, id_aa64mmfr0_el1
  bfi x0, x1, #32, #3
  msr tcr_el1, x0
  isb

  msr spsel, #1
  ldr x0, =_stack_el0 + STACK_SIZE
  msr sp_el0, x0
  mov x29, #0

  ldr x0, =RESUME_REQUEST
  ldr w0, [x0]
  cbz w0, cold_start
  ldr x0, =_suspended
  ldr w0, [x0]
  cbnz w0, resume

cold_start:
  ldr x0, =_stack_el1 + STACK_SIZE
  mov sp, x0
  bl low_level_init
  b cstartup

// The lower half of the stack region still holds the start-up context.
resume:
  ldr x0, =_stack_el1 + 2 * STACK_SIZE
  mov sp, x0
  bl low_level_init

  ldr x0, =system_registers
  ldp x1, x2, [x0, #40]
  msr vbar_el1, x2
  msr ttbr1_el1, x1
  ldr x1, [x0, #32]
  msr ttbr0_el1, x1
  ldp x1, x2, [x0, #16]
  msr tcr_el1, x1
  msr mair_el1, x2
  ldr w1, [x0, #8]
  msr cpacr_el1, x1
  ldp w1, w2, [x0]
  msr actlr_el1, x2
  tlbi vmalle1
  dsb sy
  isb
  msr sctlr_el1, x1
  isb

  ldr x0, =general_registers
  ldp x2, x3, [x0], #16
  ldp x4, x5, [x0], #16
  ldp x6, x7, [x0], #16
  ldp x8, x9, [x0], #16
  ldp x10, x11, [x0], #16
  ldp x12, x13, [x0], #16
  ldp x14, x15, [x0], #16
  ldp x16, x17, [x0], #16
  ldp x18, x19, [x0], #16
  ldp x20, x21, [x0], #16
  ldp x22, x23, [x0], #16
  ldp x24, x25, [x0], #16
  ldp x26, x27, [x0], #16
  ldp x28, x29, [x0], #16
  ldr x30, [x0], #16
  ldr x1, [x0], #16
  mov sp, x1
  ldp d8, d9, [x0], #16
  ldp d10, d11, [x0], #16
  ldp d12, d13, [x0], #16
  ldp d14, d15, [x0], #16
  cbz x30, .
  mov x0, #0
  ret

// Answers 1 now, and 0 when it returns again after a resume.
  .global suspend
suspend:
  ldr x0, =general_registers
  stp x2, x3, [x0], #16
  stp x4, x5, [x0], #16
  stp x6, x7, [x0], #16
  stp x8, x9, [x0], #16
  stp x10, x11, [x0], #16
  stp x12, x13, [x0], #16
  stp x14, x15, [x0], #16
  stp x16, x17, [x0], #16
  stp x18, x19, [x0], #16
  stp x20, x21, [x0], #16
  stp x22, x23, [x0], #16
  stp x24, x25, [x0], #16
  stp x26, x27, [x0], #16
  stp x28, x29, [x0], #16
  stp x30, xzr, [x0], #16
  mov x1, sp
  str x1, [x0], #16
  stp d8, d9, [x0], #16
  stp d10, d11, [x0], #16
  stp d12, d13, [x0], #16
  stp d14, d15, [x0], #16

  ldr x0, =system_registers
  mrs x1, sctlr_el1
  mrs x2, actlr_el1
  stp w1, w2, [x0], #8
  mrs x1, cpacr_el1
  stp w1, wzr, [x0], #8
  mrs x1, tcr_el1
  mrs x2, mair_el1
  stp x1, x2, [x0], #16
  mrs x1, ttbr0_el1
  mrs x2, ttbr1_el1
  stp x1, x2, [x0], #16
  mrs x1, vbar_el1
  str x1, [x0]
  mov x0, #1
  ret

  .section .no_init, "aw", %nobits
  .balign 16
// x2 to x30 and a zero, the stack pointer, then the vector registers that a callee must keep.
general_registers:
  .space 320
// SCTLR, ACTLR, CPACR and a zero of 32 bits each; TCR, MAIR, TTBR0, TTBR1 and VBAR of 64.
system_registers:
  .space 64

  .balign STACK_SIZE
  .global _stack_el1, _stack_el0
_stack_el1:
  .space 2 * STACK_SIZE
// Nothing runs at level 0: the report of a fault uses this stack.
_stack_el0:
  .space STACK_SIZE
