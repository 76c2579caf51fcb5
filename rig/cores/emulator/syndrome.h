// The fields of an exception syndrome (ESR_EL2) that the emulated core acts on.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace rig::emulator::syndrome {

inline constexpr base::Field kClass{.shift = 26, .width = 6};
enum class Class : uint8_t {
  kSupervisorCall = 0x15,
  kHypervisorCall = 0x16,
  kInstructionAbort = 0x20,
  kDataAbort = 0x24,
};

inline constexpr base::Field kCallNumber{.shift = 0, .width = 16};

// Aborts.
inline constexpr base::Bit kWrite{6};
/// The processor was reading the image's translation tables.
inline constexpr base::Bit kTableWalk{7};
/// The rest is given only for a single load or store of a general register, without write-back.
inline constexpr base::Bit kDescribed{24};
inline constexpr base::Field kSizeLog2{.shift = 22, .width = 2};
inline constexpr base::Bit kSignExtend{21};
inline constexpr base::Field kRegister{.shift = 16, .width = 5};
inline constexpr base::Bit kWideRegister{15};

/// The page number in HPFAR_EL2.
inline constexpr base::Field kFaultPage{.shift = 4, .width = 40};

}  // namespace rig::emulator::syndrome
