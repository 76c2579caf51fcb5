// The EL2 monitor: runs an image at EL1 and hands every trap to the rig.
//
// It decides nothing. It copies the image's registers into the slot, waits for the rig's answer and
// goes on with whatever registers the slot then holds. Exactly one of image and rig runs at a time,
// which is what makes a run repeatable. The monitor has no stack and its MMU stays off.

#include "rig/cores/emulator/monitor_layout.h"

#define STRING_OF(x) #x
#define FD_PATH(fd) "/proc/self/fd/", STRING_OF(fd)

// Stage 2 on; FIQ, IRQ and SError virtualised; SMC trapped; EL1 in AArch64.
.equ HCR_BASE, (1 << 0) | (7 << 3) | (1 << 19) | (1 << 31)
// 40-bit addresses in and out, 4 KiB granule, two concatenated level-1 tables.
.equ VTCR, (1 << 31) | (2 << 16) | (1 << 6) | 24
.equ MDCR_TRAP_PERFORMANCE_COUNTERS, (1 << 6) | 1
.equ CPTR_NO_TRAPS, 0x33FF
.equ SCTLR_AT_RESET, 0x30D00800
.equ SPSR_EL1H_MASKED, 0x3C5

.equ GIC_DISTRIBUTOR, 0x08000000
.equ GIC_CPU_INTERFACE, 0x08010000
.equ GICD_SET_ENABLE, 0x100
.equ GICC_PRIORITY_MASK, 0x4
.equ EL2_TIMER_INTERRUPT, 26

.equ SEMIHOSTING, 0xF000
.equ SYS_OPEN, 0x01
.equ SYS_WRITE, 0x05
.equ SYS_READ, 0x06
.equ OPEN_READ, 0
.equ OPEN_WRITE, 4

// Parameter blocks of the semihosting calls: handle, buffer, length.
.equ RING_BLOCK, SLOT_SCRATCH
.equ SLEEP_BLOCK, SLOT_SCRATCH + 24
.equ TOKENS, SLOT_SCRATCH + 48
.equ TOKENS_SIZE, 16

// SP_EL2 points at the slot throughout.

.macro semihost operation, block
  mov w0, #\operation
  add x1, sp, #\block
  hlt #SEMIHOSTING
.endm

.macro open_pipe block, path, mode, length
  adr x0, \path
  mov x1, #\mode
  mov x2, #(to_rig_path - to_monitor_path - 1)
  stp x0, x1, [sp, #\block]
  str x2, [sp, #\block + 16]
  semihost SYS_OPEN, \block
  add x1, sp, #TOKENS
  mov x2, #\length
  stp x0, x1, [sp, #\block]
  str x2, [sp, #\block + 16]
.endm

// Stores (stp) or loads (ldp) x2 to x29.
.macro transfer_pairs instruction, first, second, rest:vararg
  \instruction x\first, x\second, [sp, #SLOT_REGISTERS + 8 * \first]
  .ifnb \rest
  transfer_pairs \instruction, \rest
  .endif
.endm
.macro transfer_registers instruction
  transfer_pairs \instruction, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
  transfer_pairs \instruction, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29
.endm

.macro vector cause
  .balign 0x80
  stp x0, x1, [sp, #SLOT_REGISTERS]
  mov w0, #\cause
  b trapped
.endm

  .text
start:
  ldr x0, =MONITOR_MEMORY_BASE + MONITOR_SLOT_OFFSET
  mov sp, x0
  adr x0, vectors
  msr vbar_el2, x0
  open_pipe RING_BLOCK, to_rig_path, OPEN_WRITE, 1
  open_pipe SLEEP_BLOCK, to_monitor_path, OPEN_READ, TOKENS_SIZE

  ldr x0, =MONITOR_MEMORY_BASE + MONITOR_TABLES_OFFSET
  msr vttbr_el2, x0
  ldr x0, =VTCR
  msr vtcr_el2, x0
  mov x0, #CPTR_NO_TRAPS
  msr cptr_el2, x0
  // Nothing that follows the wall clock may reach the image.
  msr cnthctl_el2, xzr
  mov x0, #MDCR_TRAP_PERFORMANCE_COUNTERS
  msr mdcr_el2, x0

  // The heartbeat, which the image cannot see or mask, is the only real interrupt.
  mov x0, #GIC_DISTRIBUTOR
  mov w1, #1
  mov w2, #(1 << EL2_TIMER_INTERRUPT)
  str w2, [x0, #GICD_SET_ENABLE]
  str w1, [x0]
  mov x0, #GIC_CPU_INTERFACE
  mov w2, #0xFF
  str w2, [x0, #GICC_PRIORITY_MASK]
  str w1, [x0]
  bl arm_heartbeat
  b ready

// A whole period from now. It starts on the way back to the image, never before the rig's answer:
// an answer that took longer than a period would find the next heartbeat due, and the image would
// take it before its next instruction, for as long as the rig stays that slow.
arm_heartbeat:
  ldr x0, [sp, #SLOT_HEARTBEAT_TICKS]
  cbz x0, 1f
  msr cnthp_tval_el2, x0
  mov x0, #1
  msr cnthp_ctl_el2, x0
1:
  ret

// w0: the cause. x0 and x1 of the image are already in the slot.
trapped:
  transfer_registers stp
  str x30, [sp, #SLOT_REGISTERS + 8 * 30]
  str w0, [sp, #SLOT_CAUSE]
  mrs x1, esr_el2
  mrs x2, elr_el2
  stp x1, x2, [sp, #SLOT_SYNDROME]
  mrs x1, far_el2
  mrs x2, hpfar_el2
  stp x1, x2, [sp, #SLOT_FAULT_ADDRESS]
  cmp w0, #CAUSE_HEARTBEAT
  b.ne call_rig
  // Quiet until the image runs again.
  msr cnthp_ctl_el2, xzr
  b call_rig

ready:
  mov w0, #CAUSE_READY
  str w0, [sp, #SLOT_CAUSE]

// Publishes the request (number w19), polls for the answer as long as the rig allows, then sleeps.
call_rig:
  ldr w20, [sp, #SLOT_POLL_BUDGET]
  ldr w19, [sp, #SLOT_REQUEST_NUMBER]
  add w19, w19, #1
  dmb ishst
  str w19, [sp, #SLOT_REQUEST_NUMBER]
  dmb ish
  ldr w0, [sp, #SLOT_RIG_ASLEEP]
  cbz w0, poll
  semihost SYS_WRITE, RING_BLOCK
poll:
  ldr w0, [sp, #SLOT_ANSWER_NUMBER]
  cmp w0, w19
  b.eq answered
  subs w20, w20, #1
  b.hs poll

  mov w0, #1
  str w0, [sp, #SLOT_MONITOR_ASLEEP]
sleep:
  dmb ish
  ldr w0, [sp, #SLOT_ANSWER_NUMBER]
  cmp w0, w19
  b.eq awake
  semihost SYS_READ, SLEEP_BLOCK
  b sleep
awake:
  str wzr, [sp, #SLOT_MONITOR_ASLEEP]

answered:
  dmb ishld
  ldr w0, [sp, #SLOT_COMMAND]
  cmp w0, #COMMAND_TRANSLATE
  b.eq translate
  cmp w0, #COMMAND_RESET
  b.eq reset
  cmp w0, #COMMAND_FLUSH_TLB
  b.eq flush_tlb
  cmp w0, #COMMAND_LAST_EXCEPTION
  b.eq last_exception

resume:
  ldr w0, [sp, #SLOT_CAUSE]
  cmp w0, #CAUSE_HEARTBEAT
  b.ne 2f
  bl arm_heartbeat
2:
  // Writing HCR_EL2 is slow in QEMU, so only a change of the pending interrupts does it.
  ldr w0, [sp, #SLOT_PENDING]
  mov w1, #(HCR_BASE & 0xFFFF)
  movk w1, #(HCR_BASE >> 16), lsl #16
  orr x0, x0, x1
  mrs x1, hcr_el2
  cmp x0, x1
  b.eq 1f
  msr hcr_el2, x0
1:
  ldr x0, [sp, #SLOT_SYNDROME + 8]
  msr elr_el2, x0
  ldp x0, x1, [sp, #SLOT_REGISTERS]
  transfer_registers ldp
  ldr x30, [sp, #SLOT_REGISTERS + 8 * 30]
  eret

// Replaces the argument, an address of the image, with PAR_EL1 of a read there.
translate:
  ldr x0, [sp, #SLOT_ARGUMENT]
  mrs x1, par_el1
  at s1e1r, x0
  isb
  mrs x0, par_el1
  msr par_el1, x1
  str x0, [sp, #SLOT_ARGUMENT]
  b call_rig

flush_tlb:
  tlbi vmalls12e1
  dsb ish
  b call_rig

last_exception:
  mrs x0, esr_el1
  mrs x1, elr_el1
  stp x0, x1, [sp, #SLOT_LAST_EXCEPTION]
  mrs x0, far_el1
  str x0, [sp, #SLOT_LAST_EXCEPTION + 16]
  b call_rig

// Forgets all that a processor loses with its power. The rig has set the general registers.
reset:
  ldr x0, [sp, #SLOT_PROCESSOR_ID]
  msr vpidr_el2, x0
  ldr x0, =SCTLR_AT_RESET
  msr sctlr_el1, x0
  mov x0, #SPSR_EL1H_MASKED
  msr spsr_el2, x0
  .irp name, tcr_el1, ttbr0_el1, ttbr1_el1, mair_el1, vbar_el1, cpacr_el1, sp_el0, sp_el1, elr_el1
  msr \name, xzr
  .endr
  .irp name, spsr_el1, esr_el1, far_el1, par_el1, csselr_el1, contextidr_el1, fpcr, fpsr
  msr \name, xzr
  .endr
  .irp name, tpidr_el0, tpidrro_el0, tpidr_el1
  msr \name, xzr
  .endr
  .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
  movi v\n\().2d, #0
  .endr
  .irp n, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
  movi v\n\().2d, #0
  .endr
  tlbi vmalls12e1
  dsb ish
  isb
  b resume

  .ltorg
to_monitor_path:
  .ascii FD_PATH(FD_TO_MONITOR), "\0"
to_rig_path:
  .ascii FD_PATH(FD_TO_RIG), "\0"

  .balign 0x800
vectors:
  .rept 8
  vector CAUSE_MONITOR_FAULT
  .endr
  vector CAUSE_TRAP
  vector CAUSE_HEARTBEAT
  .rept 6
  vector CAUSE_MONITOR_FAULT
  .endr
