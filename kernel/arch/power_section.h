// The power section, `_mrl_power`: all that the entry code needs to resume after a hibernation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kernel::arch {

/// arm64/hibernate.S knows the order of these fields.
struct HibernationContext {
  uint64_t frame_pointer, spsr;
  uint64_t x8_to_x28[21];
  uint64_t caller_frame_pointer, return_address;
  uint64_t thread_stack, handler_stack;
  uint64_t tpidrro;
  uint32_t sctlr, actlr;
  uint32_t cpacr, zero;
  uint64_t tcr, mair;
  uint64_t ttbr0, ttbr1;
  uint64_t vbar;
};

struct FloatingPointContext {
  uint32_t fpcr, fpsr;
  uint64_t q[32][2];
};

struct PowerSection {
  static constexpr uint64_t kColdBoot = 0xFEED1B00, kResumeDue = 0xCAFE4B0B;

  uint64_t _mrl_crt_mmu_addr_space_size_log2;
  uint64_t _mrl_crt_mmu_ttbr_select_bitmap;
  HibernationContext _hb_context;
  HibernationContext* _arm_hb_context;
  FloatingPointContext _fp_context;
  FloatingPointContext* _arm_fp_context;
  /// The contexts of the last save.
  HibernationContext* _arm_hb_context_addr;
  FloatingPointContext* _arm_fp_context_addr;
  uint32_t _arm_hb_wake_count;
  uint32_t _arm_hb_sleep_count;
  uint64_t _arm_resume_flag;
  void (*_arm_resume_address)();
};
static_assert(sizeof(PowerSection) == 0x368 && offsetof(PowerSection, _fp_context) == 0x130 &&
              offsetof(PowerSection, _arm_hb_context_addr) == 0x340 &&
              offsetof(PowerSection, _arm_resume_flag) == 0x358);

}  // namespace kernel::arch

extern "C" kernel::arch::PowerSection _mrl_power_section;
