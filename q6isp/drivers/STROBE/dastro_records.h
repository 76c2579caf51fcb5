// The face-depth projector chip's context block and register list, as the projector driver keeps
// them: the mode control fills the context, the context becomes values of the register list, and
// turning the projector on writes the list to the chip.
#pragma once

#include <cstddef>
#include <cstdint>

/// Context A of the projector chip.
struct sDastroContext {
  /// Of `channelMask`.
  static constexpr uint32_t kIout2 = 1u << 0;  ///< The flood illuminator.
  static constexpr uint32_t kIout1 = 1u << 1;  ///< The primary dot output.
  static constexpr uint32_t kIout0 = 1u << 2;  ///< The second dot output.
  /// The auxiliary outputs' limit, µA.
  static constexpr uint32_t kAuxMaxUa = 163000;

  uint32_t delayUs;
  uint32_t delay2Us;  ///< Nothing sets it: 0.
  uint32_t iout0Ua;   ///< 0 when off.
  uint32_t iout1Ua;
  uint32_t iout2Ua;
  uint32_t iout3Ua;  ///< At most kAuxMaxUa.
  uint32_t iout4Ua;
  uint32_t enabled;
  uint32_t channelMask;
  uint32_t pulseWidthUs;
};
static_assert(sizeof(sDastroContext) == 40 && offsetof(sDastroContext, iout0Ua) == 8 &&
              offsetof(sDastroContext, enabled) == 28 &&
              offsetof(sDastroContext, pulseWidthUs) == 36);

/// One entry of a register list: a register and its value, a wait, or the end.
struct sDastroRegPair {
  static constexpr uint16_t kWait = 0x1000;  ///< Wait `value` ms.
  static constexpr uint16_t kEnd = 0x8000;

  uint16_t reg;
  uint16_t value;
};
static_assert(sizeof(sDastroRegPair) == 4 && offsetof(sDastroRegPair, value) == 2);
