// Properties that the host writes with the property command, and that the firmware writes to its
// own parts: a 16-bit id whose second byte names the part that owns it.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace ombrel::wire::property {

/// The owner of a property id.
inline constexpr base::Field kOwner{.shift = 8, .width = 8};
inline constexpr uint32_t kControllerOwner = 0x00, kProgramOwner = 0x10, kCallOwner = 0x11,
                          kProgramLoopOwner = 0x12, kBackChannelOwner = 0x16;

// The controller's.
inline constexpr uint32_t kProgramInfo = 0x01;
inline constexpr uint32_t kDummySuccess = 0xA0;
inline constexpr uint32_t kPause = 0xB0;
inline constexpr uint32_t kEnginePower = 0xC0;

// The program manager's.
inline constexpr uint32_t kDebugLevel = 0x10A0;
inline constexpr uint32_t kPrintType = 0x10A1;
inline constexpr uint32_t kEventPrint = 0x10A2;
inline constexpr uint32_t kSaveDescriptors = 0x10A3;
inline constexpr uint32_t kDescriptorsReadOnly = 0x10A4;
inline constexpr uint32_t kInfoPrint = 0x10A5;
inline constexpr uint32_t kVerify = 0x10A6;
inline constexpr uint32_t kDescriptorCheck = 0x10B0;
inline constexpr uint32_t kBypass = 0x10C0;
inline constexpr uint32_t kAbortMode = 0x1201;
inline constexpr uint32_t kResetMode = 0x1202;
inline constexpr uint32_t kTaskSwitchEvents = 0x1203;

// The call manager's.
inline constexpr uint32_t kRepeat = 0x1101;

// The back channel's.
inline constexpr uint32_t kPowerControl = 0x1601;
inline constexpr uint32_t kTraceMask = 0x1602;
inline constexpr uint32_t kFlushPeriod = 0x1603;  ///< ms
inline constexpr uint32_t kUnreadByte = 0x1604;

}  // namespace ombrel::wire::property
