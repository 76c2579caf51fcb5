// The probe's reset and vectors. It runs on SP_EL1 throughout, and its interrupt handler uses no
// floating-point register.

.equ FLOATING_POINT_ON, 0x300000
.equ FIQ_MASK, 1

  .section .text.start, "ax"
  .global start
start:
  ldr x1, =stack_top
  mov sp, x1
  adr x1, vectors
  msr vbar_el1, x1
  mov x1, #FLOATING_POINT_ON
  msr cpacr_el1, x1
  isb
  msr daifclr, #FIQ_MASK
  mov x29, xzr
  bl ProbeMain

  // Data among code that reads as `wfi`: the loader must leave it alone.
  .global probe_look_alike
probe_look_alike:
  .word 0xD503207F
  .ltorg

interrupt:
  .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 30
  str x\n, [sp, #-16]!
  .endr
  bl ProbeInterrupt
  .irp n, 30, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
  ldr x\n, [sp], #16
  .endr
  eret

.macro vector target
  .balign 0x80
  b \target
.endm

  .balign 0x800
vectors:
  .rept 5
  vector .
  .endr
  vector interrupt
  vector ProbeFastInterrupt
  .rept 9
  vector .
  .endr

  .bss
  .balign 16
  .space 0x4000
stack_top:
