// The processor's system registers by their encodings, and the fields that firmware and rig both
// look at.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace hal {

/// The register that the assembler calls S<op0>_<op1>_C<crn>_C<crm>_<op2>.
struct SystemRegister {
  uint8_t op0, op1, crn, crm, op2;

  /// Bits 5 to 20 of an `mrs` or `msr` instruction.
  constexpr uint16_t encoding() const { return op0 << 14 | op1 << 11 | crn << 7 | crm << 3 | op2; }
};

namespace sysreg {

// Identification.
inline constexpr SystemRegister kMidr{3, 0, 0, 0, 0};
inline constexpr SystemRegister kIdAa64Pfr0{3, 0, 0, 4, 0};
inline constexpr SystemRegister kIdAa64Mmfr0{3, 0, 0, 7, 0};
inline constexpr SystemRegister kAidr{3, 1, 0, 0, 7};

// Cache geometry.
inline constexpr SystemRegister kCcsidr{3, 1, 0, 0, 0};
inline constexpr SystemRegister kClidr{3, 1, 0, 0, 1};
inline constexpr SystemRegister kCsselr{3, 2, 0, 0, 0};
inline constexpr SystemRegister kCtr{3, 3, 0, 0, 1};

// Control and translation.
inline constexpr SystemRegister kSctlr{3, 0, 1, 0, 0};
inline constexpr SystemRegister kActlr{3, 0, 1, 0, 1};
inline constexpr SystemRegister kCpacr{3, 0, 1, 0, 2};
inline constexpr SystemRegister kTtbr0{3, 0, 2, 0, 0};
inline constexpr SystemRegister kTtbr1{3, 0, 2, 0, 1};
inline constexpr SystemRegister kTcr{3, 0, 2, 0, 2};
inline constexpr SystemRegister kMair{3, 0, 10, 2, 0};

// Exceptions and threads.
inline constexpr SystemRegister kEsr{3, 0, 5, 2, 0};
inline constexpr SystemRegister kFar{3, 0, 6, 0, 0};
inline constexpr SystemRegister kPar{3, 0, 7, 4, 0};
inline constexpr SystemRegister kVbar{3, 0, 12, 0, 0};
inline constexpr SystemRegister kIsr{3, 0, 12, 1, 0};
inline constexpr SystemRegister kTpidrro{3, 3, 13, 0, 3};

// The generic timer: the counter, then the physical and the virtual timer.
inline constexpr SystemRegister kCntfrq{3, 3, 14, 0, 0};
inline constexpr SystemRegister kCntpct{3, 3, 14, 0, 1};
inline constexpr SystemRegister kCntvct{3, 3, 14, 0, 2};
inline constexpr SystemRegister kCntpTval{3, 3, 14, 2, 0};
inline constexpr SystemRegister kCntpCtl{3, 3, 14, 2, 1};
inline constexpr SystemRegister kCntpCval{3, 3, 14, 2, 2};
inline constexpr SystemRegister kCntvTval{3, 3, 14, 3, 0};
inline constexpr SystemRegister kCntvCtl{3, 3, 14, 3, 1};
inline constexpr SystemRegister kCntvCval{3, 3, 14, 3, 2};

}  // namespace sysreg

/// CNTP_CTL_EL0 and CNTV_CTL_EL0.
namespace timer_control {
inline constexpr base::Bit kEnable{0}, kMasked{1}, kExpired{2};
}

/// The result of an address translation instruction.
namespace par {
inline constexpr base::Bit kFailed{0};
inline constexpr base::Field kPage{.shift = 12, .width = 36};
}  // namespace par

namespace isr {
inline constexpr base::Bit kIrqPending{7};
}

namespace sctlr {
inline constexpr base::Bit kMmu{0}, kAlignmentCheck{1}, kDataCache{2}, kInstructionCache{12};
}

namespace tcr {
/// The lower space (TTBR0) and the upper (TTBR1) each span 2^(64 - size offset) bytes.
inline constexpr base::Field kSizeOffset0{.shift = 0, .width = 6};
inline constexpr base::Field kSizeOffset1{.shift = 16, .width = 6};
inline constexpr base::Bit kNoWalks0{7}, kNoWalks1{23};
/// The two granule fields code their sizes differently.
inline constexpr base::Field kGranule0{.shift = 14, .width = 2};
inline constexpr base::Field kGranule1{.shift = 30, .width = 2};
inline constexpr uint64_t kGranule0Of4K = 0, kGranule0Of16K = 2;
inline constexpr uint64_t kGranule1Of4K = 2, kGranule1Of16K = 1;
inline constexpr base::Field kPhysicalSize{.shift = 32, .width = 3};
}  // namespace tcr

}  // namespace hal
