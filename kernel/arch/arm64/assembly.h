// Offsets and values that the assembly files share with C++, which asserts them.
#pragma once

// kernel::wire::RegisterFrame
#define FRAME_LR 240
#define FRAME_SP 248
#define FRAME_ELR 256
#define FRAME_CPACR 272
#define FRAME_FPCR 288
#define FRAME_Q 296
#define FRAME_STACK_SIZE 832  // Rounded up for the stack pointer.

// kernel::arch::PowerSection
#define POWER_HB_CONTEXT_ADDR 0x340
#define POWER_WAKE_COUNT 0x350
#define POWER_SLEEP_COUNT 0x354
#define POWER_RESUME_FLAG 0x358
#define POWER_RESUME_ADDRESS 0x360
#define RESUME_DUE 0xCAFE4B0B

// kernel::arch::HibernationContext
#define HB_SPSR 8
#define HB_X8 16
#define HB_CALLER 184
#define HB_RETURN_ADDRESS 192
#define HB_STACKS 200
#define HB_TPIDRRO 216
#define HB_SCTLR 224
#define HB_CPACR 232
#define HB_TCR 240
#define HB_TTBR0 256
#define HB_VBAR 272

#define HEADER_DATA_ADDRESS 0x23C  // From the image's base.

#define BOTTOM_FRAME_POINTER 0x7777777777777700  // Every backtrace stops here.
#define CPACR_FLOATING_POINT_ON 0x300000
#define SCTLR_ON 0x881005
#define SCTLR_ALIGNMENT_CHECK 2

#ifdef __ASSEMBLER__
// clang-format off
.macro function name
  .globl \name
  .type \name, %function
\name:
.endm

// A vector slot that leaves the exception's details in x0 to x2 for a debugger, and stops.
.macro dead_slot
  .balign 0x80
  mrs x0, esr_el1
  mrs x1, far_el1
  mrs x2, elr_el1
  b .
.endm

// \op is `stp` or `ldp`; \base points at the room for q0 to q31.
.macro all_vector_registers op, base
  \op q0, q1, [\base, #0]
  \op q2, q3, [\base, #32]
  \op q4, q5, [\base, #64]
  \op q6, q7, [\base, #96]
  \op q8, q9, [\base, #128]
  \op q10, q11, [\base, #160]
  \op q12, q13, [\base, #192]
  \op q14, q15, [\base, #224]
  \op q16, q17, [\base, #256]
  \op q18, q19, [\base, #288]
  \op q20, q21, [\base, #320]
  \op q22, q23, [\base, #352]
  \op q24, q25, [\base, #384]
  \op q26, q27, [\base, #416]
  \op q28, q29, [\base, #448]
  \op q30, q31, [\base, #480]
.endm

// The same for x8 to x29, of which the first lies at \offset from \base.
.macro x8_to_x29 op, base, offset
  \op x8, x9, [\base, #\offset]
  \op x10, x11, [\base, #\offset + 16]
  \op x12, x13, [\base, #\offset + 32]
  \op x14, x15, [\base, #\offset + 48]
  \op x16, x17, [\base, #\offset + 64]
  \op x18, x19, [\base, #\offset + 80]
  \op x20, x21, [\base, #\offset + 96]
  \op x22, x23, [\base, #\offset + 112]
  \op x24, x25, [\base, #\offset + 128]
  \op x26, x27, [\base, #\offset + 144]
  \op x28, x29, [\base, #\offset + 160]
.endm
// clang-format on
#endif
