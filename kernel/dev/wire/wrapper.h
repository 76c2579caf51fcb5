// Registers of the co-processor's wrapper: its configuration, interrupt unit and CPU control.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire {

/// Blocks in the wrapper's window.
namespace wrapper {
inline constexpr uint32_t kMailboxBlock = 0x4000;
inline constexpr uint32_t kDoorbellBlock = 0x8000;
}  // namespace wrapper

/// Wrapper configuration, in the wrapper's window.
namespace wrapper_config {
inline constexpr uint32_t kControl = 0x000;
inline constexpr uint32_t kControlAtInit = 0x60000003;

inline constexpr uint32_t kSettings = 0x040;
inline constexpr base::Bit kEnable{0};
inline constexpr base::Field kFirstValue{.shift = 8, .width = 8};
inline constexpr base::Field kSecondValue{.shift = 16, .width = 4};

inline constexpr uint32_t kMode = 0x400;
inline constexpr base::Bit kModeBit{10};
}  // namespace wrapper_config

/// Interrupt unit, in the wrapper's window. Either mask register reads as the current mask.
namespace icu {
inline constexpr uint32_t kReset = 0x808;
/// The most urgent pending interrupt's id, or 0. The read masks that line.
inline constexpr uint32_t kEvent = 0x81C;

/// Arrays of one bit an external line.
inline constexpr uint32_t kPendingSet = 0x900;
inline constexpr uint32_t kAcknowledge = 0x980;
inline constexpr uint32_t kMaskSet = 0xA00;
inline constexpr uint32_t kMaskClear = 0xA80;
inline constexpr uint32_t kMaskWords = 4;

inline constexpr uint32_t kConfiguration[] = {0xC00, 0xC04};
inline constexpr uint32_t kConfigurationValue = 10;

/// One register for each of the two local timer events, which are lines 0-7 and 8-15.
inline constexpr uint32_t kTimerMaskSet[] = {0xC10, 0xC14};
inline constexpr uint32_t kTimerMaskClear[] = {0xC18, 0xC1C};
inline constexpr uint32_t kLinesPerTimerEvent = 8;
inline constexpr uint32_t kTimerMask = 2;
}  // namespace icu

/// CPU control, in a window of its own.
namespace cpu_control {
inline constexpr uint32_t kWindowSize = 4 * 1024 * 1024;

inline constexpr uint32_t kSettingC = 0x120008;
inline constexpr uint32_t kSettingB = 0x120010;
inline constexpr uint32_t kState[] = {0x140008, 0x140010, 0x140018};  ///< 64 bits each

inline constexpr uint32_t kRunControl = 0x150000;  ///< 64 bits
inline constexpr base::Bit kRunGateClosed{37};
inline constexpr base::Bit kSettingA{44};

/// 64-bit registers that moved between chip generations.
inline constexpr uint32_t kGeneration2Options = 0x51838;
inline constexpr base::Bit kGeneration2SettingD{20};
inline constexpr uint32_t kGeneration2State[] = {0x52038, 0x52058, 0x52068};
inline constexpr uint32_t kGeneration6Options = 0x51C18;  ///< also generation 7
inline constexpr base::Bit kGeneration6SettingD{46};
inline constexpr uint32_t kGeneration6State[] = {0x52138, 0x52158};
}  // namespace cpu_control

}  // namespace kernel::wire
