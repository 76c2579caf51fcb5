// From the image's first instruction to the MMU being on, for a cold boot and for a resume alike.
//
// The image may have been loaded anywhere. Until the MMU is on, `adr` gives physical addresses and
// `ldr =` gives linked ones.
//
//   x19  the loader's argument     x20  the data segment's physical minus its linked address
//   x21  the resume flag
#include "kernel/arch/arm64/assembly.h"

#define CURRENT_EL3 0xC
#define SPSR_EL1_ALL_MASKED 0x3C5

  .section .start.boot_vectors, "ax"
function mrl_start_anywhere
  b enter
  dead_slot
  dead_slot
  dead_slot
  .balign 0x80
  b .                                   // The identification header follows.

  .section .start.entry, "ax"
enter:
  mov x19, x0
  mrs x0, CurrentEL
  cmp x0, #CURRENT_EL3
  b.ne 1f
  mov x0, #SPSR_EL1_ALL_MASKED
  msr spsr_el3, x0
  adr x0, 1f
  msr elr_el3, x0
  eret

1:msr daifset, #3
  msr spsel, #1
  adr x22, mrl_start_anywhere
  msr vbar_el1, x22
  mov x0, #CPACR_FLOATING_POINT_ON
  msr cpacr_el1, x0
  msr pan, #0
  isb

  // The data lies where the header says, or else at its linked distance from the text. The header's
  // word is unaligned, and without the MMU that would fault.
  mov x0, #0
  add x1, x22, #HEADER_DATA_ADDRESS
  mov x2, #7
2:ldrb w3, [x1, x2]
  orr x0, x3, x0, lsl #8
  subs x2, x2, #1
  b.pl 2b
  ldr x1, =_mrl_text_start
  sub x20, x22, x1
  cbz x0, 3f
  ldr x1, =_mrl_data_start
  sub x20, x0, x1

3:ldr x0, =_mrl_power_section
  add x0, x0, x20
  ldr x21, [x0, #POWER_RESUME_FLAG]

  // The handler stack is the only one that is not in use across a hibernation.
  ldr x1, =_mrl_handler_stack_top
  add sp, x1, x20
  mov x1, x22
  mov x2, x20
  adr x3, link_layout
  bl _mrl_arm_prepare_translation

  // Once the MMU is on this code is no longer where it runs, so the way on is an exception.
  ldr x0, =early_vectors
  msr vbar_el1, x0
  mrs x0, sctlr_el1
  ldr x1, =SCTLR_ON
  orr x0, x0, x1
  bic x0, x0, #SCTLR_ALIGNMENT_CHECK
  isb
  msr sctlr_el1, x0
  isb
  tlbi alle3                            // Undefined at EL1.
  b .

  .balign 8
link_layout:                            // LinkLayout of start.cpp.
  .quad _mrl_text_start, _mrl_data_start, _mrl_data_end
  .ltorg

  .section .start.cold_boot, "ax"
cold_boot:
  ldr x0, =_mrl_handler_stack_top
  mov sp, x0
  msr spsel, #0
  ldr x0, =_mrl_init_stack_top
  mov sp, x0
  ldr x29, =BOTTOM_FRAME_POINTER
  mov x0, x19
  b _mrl_arm_start_bootstrap_area
  .ltorg

  .section .start.early_vectors, "ax"
early_vectors:
  .rept 4
  dead_slot
  .endr

  .balign 0x80                          // Synchronous, handler mode.
  ldr x0, =RESUME_DUE
  cmp x21, x0
  b.ne cold_boot
  ldr x0, =_mrl_power_section
  ldr x0, [x0, #POWER_RESUME_ADDRESS]
  cbz x0, 1f
  br x0
1:b .
  .ltorg

  .rept 11
  dead_slot
  .endr
