// Into the kernel and out again. The vectors come here with a complete exception frame at sp and
// `_isrcnt` raised. Directives and interrupt handlers run on the kernel's own stack, after the
// task's floating-point state is put away, so they may use the vector registers too.

#define KERNEL_STACK_SIZE 16384

// Stores or loads q0 to q31 behind the two status words at \state.
.macro fpuswap op, state
  \op q0, q1, [\state, #16]
  \op q2, q3, [\state, #48]
  \op q4, q5, [\state, #80]
  \op q6, q7, [\state, #112]
  \op q8, q9, [\state, #144]
  \op q10, q11, [\state, #176]
  \op q12, q13, [\state, #208]
  \op q14, q15, [\state, #240]
  \op q16, q17, [\state, #272]
  \op q18, q19, [\state, #304]
  \op q20, q21, [\state, #336]
  \op q22, q23, [\state, #368]
  \op q24, q25, [\state, #400]
  \op q26, q27, [\state, #432]
  \op q28, q29, [\state, #464]
  \op q30, q31, [\state, #496]
.endm

  .text

// A directive.
  .global RTXCHandler
RTXCHandler:
  ldr x1, =rtxc_dispatch

// x1: a function that takes the frame and answers the frame to resume.
  .global rtxc_enter
rtxc_enter:
  ldr x19, =rtxc_fpu_state
  ldr x2, [x19]
  mrs x3, fpcr
  mrs x4, fpsr
  stp x3, x4, [x2]
  fpuswap stp, x2

  mov x0, sp
  ldr x2, =_rtxctos
  mov sp, x2
  blr x1

  ldr x2, [x19]
  ldp x3, x4, [x2]
  msr fpcr, x3
  msr fpsr, x4
  fpuswap ldp, x2
  ldr x1, [x0]
  br x1

// The `link` of every frame. x0: the frame to resume.
  .global rtxc_restore
rtxc_restore:
  ldr x1, =_isrcnt
  ldrb w2, [x1]
  sub w2, w2, #1
  strb w2, [x1]

  add sp, x0, #16
  ldp x30, xzr, [sp], #16
  ldp x0, x1, [sp], #16
  msr esr_el1, x0
  msr far_el1, x1
  ldp x0, x1, [sp], #16
  msr elr_el1, x0
  msr spsr_el1, x1
  ldp x0, x1, [sp], #16
  ldp x2, x3, [sp], #16
  ldp x4, x5, [sp], #16
  ldp x6, x7, [sp], #16
  ldp x8, x9, [sp], #16
  ldp x10, x11, [sp], #16
  ldp x12, x13, [sp], #16
  ldp x14, x15, [sp], #16
  ldp x16, x17, [sp], #16
  ldp x18, x19, [sp], #16
  ldp x20, x21, [sp], #16
  ldp x22, x23, [sp], #16
  ldp x24, x25, [sp], #16
  ldp x26, x27, [sp], #16
  ldp x28, x29, [sp], #16
  eret

  .section .bss.rtxc_stack, "aw", %nobits
  .balign 16
  .space KERNEL_STACK_SIZE
  .global _rtxctos
_rtxctos:
