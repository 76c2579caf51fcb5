// The kernel's exception vectors.
//
// Threads run on SP_EL0, handlers on SP_EL1 with interrupts masked. TPIDRRO_EL0 always points at the
// running thread's register frame. An exception from a thread saves into that frame and calls a
// function that answers the frame to resume, so a thread switch is only a different answer.
#include "kernel/arch/arm64/assembly.h"

.macro from_thread handler
  stp x0, x1, [sp, #-16]!
  mrs x0, tpidrro_el0
  stp x2, x3, [x0, #16]
  ldp x2, x3, [sp], #16
  stp x2, x3, [x0]
  str x30, [x0, #FRAME_LR]
  bl save_frame
  bl \handler
  b resume_thread
.endm

// Stops, without a crash log, unless SP_EL1 lies in the handler stack with room for a frame above
// the boot frame.
.macro check_handler_stack
  msr tpidr_el1, x0
  adrp x0, _mrl_handler_stack_top
  add x0, x0, :lo12:_mrl_handler_stack_top
  cmp sp, x0
  b.hi bad_handler_stack
  adrp x0, _mrl_handler_stack_base + 2 * FRAME_STACK_SIZE
  add x0, x0, :lo12:_mrl_handler_stack_base + 2 * FRAME_STACK_SIZE
  cmp sp, x0
  b.lo bad_handler_stack
  mrs x0, tpidr_el1
.endm

  .section .start.vectors, "ax"
  .balign 0x800
function _mrl_arch_vectors
  from_thread _mrl_arm_synchronous
  .balign 0x80
  from_thread _mrl_arm_interrupt
  .balign 0x80
  from_thread _mrl_arm_fast_interrupt
  .balign 0x80
  check_handler_stack
  from_thread _mrl_arm_exception

  .balign 0x80
  check_handler_stack
  b from_handler
  dead_slot                             // Handlers run with IRQs and FIQs masked.
  dead_slot
  .balign 0x80
  check_handler_stack
  b from_handler

  .rept 8                               // Nothing runs at EL0.
  dead_slot
  .endr

bad_handler_stack:
  b .

from_handler:
  sub sp, sp, #FRAME_STACK_SIZE
  stp x0, x1, [sp]
  stp x2, x3, [sp, #16]
  str x30, [sp, #FRAME_LR]
  mov x0, sp
  bl save_frame
  bl _mrl_arm_exception
  add sp, sp, #FRAME_STACK_SIZE
  b restore_frame

// Saves all but x0 to x3 and x30 into the frame at x0, which it keeps.
save_frame:
  stp x4, x5, [x0, #32]
  stp x6, x7, [x0, #48]
  x8_to_x29 stp, x0, 64
  mrs x1, sp_el0
  str x1, [x0, #FRAME_SP]
  mrs x1, elr_el1
  mrs x2, spsr_el1
  stp x1, x2, [x0, #FRAME_ELR]
  mrs x1, cpacr_el1
  mrs x2, fpsr
  stp x1, x2, [x0, #FRAME_CPACR]
  mrs x1, fpcr
  str x1, [x0, #FRAME_FPCR]
  add x1, x0, #FRAME_Q
  all_vector_registers stp, x1
  ret

// Both take the frame in x0.
resume_thread:
  msr tpidrro_el0, x0
  ldr x1, [x0, #FRAME_SP]
  msr sp_el0, x1
restore_frame:
  add x1, x0, #FRAME_Q
  all_vector_registers ldp, x1
  ldr x1, [x0, #FRAME_FPCR]
  msr fpcr, x1
  ldp x1, x2, [x0, #FRAME_CPACR]
  msr fpsr, x2
  msr cpacr_el1, x1
  ldp x1, x2, [x0, #FRAME_ELR]
  msr elr_el1, x1
  msr spsr_el1, x2
  ldr x30, [x0, #FRAME_LR]
  x8_to_x29 ldp, x0, 64
  ldp x6, x7, [x0, #48]
  ldp x4, x5, [x0, #32]
  ldp x2, x3, [x0, #16]
  ldp x0, x1, [x0]
  eret

// The guarded section's vectors. A synchronous exception or SError taken there saves its frame on
// the guarded stack, below the stack pointer of the moment, and runs the kernel's handling on the
// handler stack before it returns into the section. Its IRQs are masked: the slots only stop.
  .section __jkg_code, "ax"
  .balign 0x4000                        // The section's pages hold nothing else.
function __mrl_arch_jkg_vectors
  b guarded_exception
  dead_slot
  dead_slot
  .balign 0x80
function __mrl_arch_jkg_abort_vector
  b guarded_exception

  .balign 0x80                          // From the kernel's handlers, which the section calls.
  check_handler_stack
  b from_handler
  dead_slot
  dead_slot
  .balign 0x80
  check_handler_stack
  b from_handler

  .rept 8
  dead_slot
  .endr

guarded_exception:
  msr tpidr_el1, x0
  mrs x0, sp_el0
  sub x0, x0, #FRAME_STACK_SIZE
  msr sp_el0, x0
  stp x2, x3, [x0, #16]
  mrs x2, tpidr_el1
  stp x2, x1, [x0]
  str x30, [x0, #FRAME_LR]
  bl save_frame
  add x1, x0, #FRAME_STACK_SIZE         // The frame shows the stack as it was interrupted.
  str x1, [x0, #FRAME_SP]
  mov x19, x0                           // Saved in the frame already.
  bl _mrl_arm_guarded_exception
  mov x0, x19
  ldr x1, [x0, #FRAME_SP]
  msr sp_el0, x1
  b restore_frame

// The gate: x0 the entry, x1 its argument, x2 the section's stack top, x3 its vector base.
  .text
function _mrl_arch_guarded_enter
  stp x29, x30, [sp, #-32]!
  stp x19, x20, [sp, #16]
  mov x29, sp
  mov x19, sp
  mrs x20, vbar_el1
  cbz x2, 1f
  mov sp, x2
1:cbz x3, 2f
  msr vbar_el1, x3
  isb
2:mov x9, x0
  mov x0, x1
  blr x9
  msr vbar_el1, x20
  isb
  mov sp, x19
  ldp x19, x20, [sp, #16]
  ldp x29, x30, [sp], #32
  ret
