// The exception vectors. Each builds an rtxc::ExceptionFrame on the running stack. Directives and
// interrupts go on to the kernel, everything else to CommonCExceptionHandler.

#define FAULT_STACK_SIZE 8192
// A supervisor call from 64-bit code with the immediate 0x10.
#define DIRECTIVE_SYNDROME ((0x15 << 26) | (1 << 25) | 0x10)

#define TYPE_SYNCHRONOUS 0
#define TYPE_FIQ 2
#define TYPE_SERROR 3

.macro slot handler
  .balign 128
  stp x0, x1, [sp, #-16]!
  ldr x0, 1f
  br x0
  .balign 8
1:
  .quad \handler
.endm

// Leaves the syndrome in x0.
.macro build_frame
  ldp x0, x1, [sp], #16
  stp x28, x29, [sp, #-16]!
  stp x26, x27, [sp, #-16]!
  stp x24, x25, [sp, #-16]!
  stp x22, x23, [sp, #-16]!
  stp x20, x21, [sp, #-16]!
  stp x18, x19, [sp, #-16]!
  stp x16, x17, [sp, #-16]!
  stp x14, x15, [sp, #-16]!
  stp x12, x13, [sp, #-16]!
  stp x10, x11, [sp, #-16]!
  stp x8, x9, [sp, #-16]!
  stp x6, x7, [sp, #-16]!
  stp x4, x5, [sp, #-16]!
  stp x2, x3, [sp, #-16]!
  stp x0, x1, [sp, #-16]!
  mrs x0, elr_el1
  mrs x1, spsr_el1
  stp x0, x1, [sp, #-16]!
  mrs x0, esr_el1
  mrs x1, far_el1
  stp x0, x1, [sp, #-16]!
  sub x1, sp, #48
  stp x30, x1, [sp, #-16]!
  ldr x1, =rtxc_restore
  stp x1, xzr, [sp, #-16]!
.endm

.macro raise_nesting
  ldr x0, =_isrcnt
  ldrb w1, [x0]
  add w1, w1, #1
  strb w1, [x0]
.endm

  .section .vectors, "ax"
  .balign 2048
  .global bsp_vectors
bsp_vectors:
// From this level on either stack pointer, and from 64-bit code below.
.rept 3
  slot synchronous
  slot interrupt
  slot fast_interrupt
  slot system_error
.endr
// There is no 32-bit code.
.rept 4
  slot breakpoint
.endr

  .text
synchronous:
  build_frame
  ldr w1, =DIRECTIVE_SYNDROME
  cmp w0, w1
  mov x0, #TYPE_SYNCHRONOUS
  b.ne fault
  raise_nesting
  b RTXCHandler

interrupt:
  build_frame
  raise_nesting
  ldr x1, =irqc
  b rtxc_enter

fast_interrupt:
  build_frame
  mov x0, #TYPE_FIQ
  b fault

system_error:
  build_frame
  mov x0, #TYPE_SERROR

// x0: the type. A task's stack has no room for printing a report.
fault:
  mov x1, sp
  ldr x2, =_stack_el0 + FAULT_STACK_SIZE
  mov sp, x2
  bl CommonCExceptionHandler
  b .

breakpoint:
  brk #0
