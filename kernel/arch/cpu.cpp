/*
 * Turns the processor's identity register into a model number and sets the implementation-defined
 * register bits that this model needs. The lookup in kProcessors drives _mrl_arch_cpu_tune, while
 * the early tuning and the wait workaround compare the identity with one constant directly.
 * _mrl_arch_wait_for_interrupt runs the workaround before each wait.
 */
#include "kernel/arch/cpu.h"

#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/interrupts.h"
#include "kernel/patchbay.h"

namespace {

struct KnownProcessor {
  uint32_t identity;  ///< MIDR_EL1 without variant and revision.
  uint32_t model;
};
// Clears bits 20 to 23 and 0 to 3, so 0x761F00E1 becomes 0x760F00E0 and is found as model 6.
constexpr uint64_t kVariantAndRevision = 0x00F0000F;
constexpr uint32_t kPrefetchErratumIdentity = 0x760F00E0;
// Several identities can share a model number, and with it the same tuning. An identity without a
// row ends in MRL_abort.
constexpr KnownProcessor kProcessors[] = {
    {0x760F00D0, 2}, {0x760F00F0, 2}, {0x760F0150, 3}, {0x760F2400, 4},
    {0x760F2410, 4}, {0x760F2430, 5}, {0x760F2440, 5}, {kPrefetchErratumIdentity, 6},
    {0x760F0140, 7}, {0x760F2420, 8}, {0x760F2450, 9},
};

constexpr base::Field kRetentionSupport{.shift = 2, .width = 2};  // Of AIDR_EL1.

// Implementation-defined registers. Only the values that each model needs are documented, so they
// are named by their encoding.
constexpr hal::SystemRegister kC1_2{3, 0, 15, 1, 2}, kC1_3{3, 0, 15, 1, 3};
constexpr hal::SystemRegister kC3_1{3, 0, 15, 3, 1}, kC4_1{3, 0, 15, 4, 1};
constexpr hal::SystemRegister kC10_0{3, 0, 15, 10, 0}, kC10_1{3, 0, 15, 10, 1};

constexpr base::Bit kSmallPages{34};                                                // Of C1_2.
constexpr base::Bit kModel6IgnoreHint{46};                                          // Of C1_3.
constexpr base::Bit kModel6Tuning{50}, kPrefetcherOff{37};                          // Of C10_0.
constexpr base::Bit kModel2TuningA{2};                                              // Of C3_1.
constexpr base::Bit kModel2TuningB{39};                                             // Of C4_1.
constexpr base::Bit kModel2TuningC{17}, kModel2TuningD{19}, kModel2IgnoreHint{20};  // Of C10_1.

uint64_t Identity() { return hal::Read<hal::sysreg::kMidr>() & ~kVariantAndRevision; }

}  // namespace

uint32_t _mrl_arch_cpu_model() {
  const uint64_t identity = Identity();
  for (const KnownProcessor& processor : kProcessors) {
    if (processor.identity == identity) return processor.model;
  }
  // Prints the unmasked register, so that the variant and revision can be seen too.
  MRL_abort("!MIDR: 0x%llx", static_cast<unsigned long long>(hal::Read<hal::sysreg::kMidr>()));
}

void _mrl_arch_cpu_early_tune() {
  // Does not use _mrl_arch_cpu_model, which walks a table in memory and may abort; neither fits
  // before the MMU is on.
  if (Identity() == kPrefetchErratumIdentity) hal::SetBits<kC1_2>(kSmallPages.mask());
}

void _mrl_arch_cpu_tune() {
  const uint32_t model = _mrl_arch_cpu_model();
  const bool ignore_hint = _mrl_patch_armv8_ignorenthint.Read() != 0;
  if (model == 6 || model == 7) {
    hal::SetBits<kC10_0>(kModel6Tuning.mask());
    if (ignore_hint) hal::SetBits<kC1_3>(kModel6IgnoreHint.mask());
  } else if (model == 2) {
    hal::SetBits<kC3_1>(kModel2TuningA.mask());
    hal::SetBits<kC4_1>(kModel2TuningB.mask());
    // With ignore_hint false the last term is 0. That leaves the bit as it was and does not clear
    // it.
    hal::SetBits<kC10_1>(kModel2TuningC.mask() | kModel2TuningD.mask() |
                         kModel2IgnoreHint.of(ignore_hint));
  }
  // Goes by the granule in use and applies to every model, unlike the branches above.
  if (hal::tcr::kGranule0.in(hal::Read<hal::sysreg::kTcr>()) == hal::tcr::kGranule0Of4K) {
    hal::SetBits<kC1_2>(kSmallPages.mask());
  }
  // Makes the register writes above take effect before the code that follows.
  hal::InstructionBarrier();
}

bool _mrl_arch_has_retention() {
  return kRetentionSupport.in(hal::Read<hal::sysreg::kAidr>()) != 0;
}

void wait_for_interrupt_hwp_workaround() {
  if (Identity() != kPrefetchErratumIdentity) return;
  // Rewriting the translation base and pulsing the prefetcher's switch drains what it has in
  // flight.
  hal::Write<hal::sysreg::kTtbr0>(hal::Read<hal::sysreg::kTtbr0>());
  // The old value is kept so that the second write restores the switch as it was found. The
  // barrier between the writes makes the "off" state take effect first.
  const uint64_t settings = hal::Read<kC10_0>();
  hal::Write<kC10_0>(settings | kPrefetcherOff.mask());
  hal::InstructionBarrier();
  hal::Write<kC10_0>(settings);
  hal::InstructionBarrier();
}

void _mrl_arch_wait_for_interrupt() {
  wait_for_interrupt_hwp_workaround();
  // Outstanding memory accesses complete before the core goes to sleep. An interrupt that is
  // pending but masked still ends the wait.
  hal::DataBarrier();
  hal::WaitForInterrupt();
}
