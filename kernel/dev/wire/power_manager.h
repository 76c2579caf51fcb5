// Registers of the SoC's power manager. A board's domain table says where each one lies.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::pmgr {

/// Values of the three state fields.
inline constexpr uint32_t kOff = 0, kClockGated = 4, kOn = 15;

namespace power_state {
inline constexpr base::Field kRequested{.shift = 0, .width = 4};
inline constexpr base::Field kActual{.shift = 4, .width = 4};
/// Sticky: a flag is cleared by writing it back as 1.
inline constexpr base::Field kEvents{.shift = 8, .width = 2};
inline constexpr base::Bit kFirstEvent{8}, kSecondEvent{9};
inline constexpr base::Bit kOption{13};
/// The lowest state that the hardware may reach on its own.
inline constexpr base::Field kFloor{.shift = 16, .width = 4};
inline constexpr base::Bit kAutomaticGating{28};
inline constexpr base::Bit kReset{31};
}  // namespace power_state

namespace clock_control {
inline constexpr base::Field kDivider{.shift = 0, .width = 5};
inline constexpr base::Bit kOption{12};
inline constexpr base::Field kSource{.shift = 24, .width = 4};
inline constexpr base::Bit kBusy{30};
inline constexpr base::Bit kEnable{31};
}  // namespace clock_control

namespace auxiliary_control {
inline constexpr base::Field kValue{.shift = 28, .width = 2};
inline constexpr base::Bit kEnable{31};
}  // namespace auxiliary_control

/// A register that a domain does not have.
inline constexpr uint64_t kNoRegister = UINT64_MAX;

/// One row of a domain table: offsets in the power manager's window.
struct Domain {
  uint32_t key;  ///< Not 0.
  uint32_t reserved = 0;
  uint64_t clock_control = kNoRegister;
  uint64_t power_state = kNoRegister;
  uint64_t auxiliary_control = kNoRegister;
};
static_assert(sizeof(Domain) == 32);

}  // namespace kernel::wire::pmgr
