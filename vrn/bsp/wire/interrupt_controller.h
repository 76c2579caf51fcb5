// The camera processor's interrupt controller and its interrupt numbers. Reading an event masks its
// source until the handler unmasks it again. All registers have 32 bits.
#pragma once

#include <array>
#include <cstdint>

#include "base/bits.h"

namespace bsp::wire {

namespace interrupt {
inline constexpr int kFirstDoorbell = 4, kDoorbells = 4;
inline constexpr int kFirstHostTimer = 8, kHostTimers = 6;
inline constexpr int kExternalPin = 14;
/// The numbers below this are the controller's own lines.
inline constexpr int kLines = 104;
inline constexpr int kPhysicalTimer = 105, kVirtualTimer = 106;
inline constexpr int kFirstMailboxEvent = 107, kMailboxEvents = 4;
}  // namespace interrupt

namespace controller {

inline constexpr uint64_t kSize = 0x8000;

inline constexpr uint64_t kHold = 0x808;
inline constexpr base::Bit kHoldAll{0};
inline constexpr uint64_t kConfiguration = 0x80C;
inline constexpr uint32_t kDeliverAll = 1u << 0 | 1u << 29 | 1u << 30;

/// The next event, or 0.
inline constexpr uint64_t kEvent = 0x81C;
inline constexpr base::Field kEventKind{.shift = 16, .width = 3};
inline constexpr base::Field kEventNumber{.shift = 0, .width = 10};
inline constexpr base::Field kEventTimer{.shift = 0, .width = 4};
enum class EventKind { kLine = 1, kMailbox = 4, kTimer = 7 };
inline constexpr uint32_t kPhysicalTimerSource = 1, kVirtualTimerSource = 9;

/// One bit a line, in consecutive words. Reading a set word gives the masks.
inline constexpr uint64_t kMaskSet = 0xA00, kMaskClear = 0xA80;
inline constexpr unsigned kMaskWords = 4, kLinesPerWord = 32;

/// The physical timer's registers; the virtual timer's follow at `kVirtualTimerOffset`.
inline constexpr uint64_t kTimerRouting = 0xC00, kTimerMask = 0xC10, kTimerUnmask = 0xC18;
inline constexpr uint64_t kVirtualTimerOffset = 4;
inline constexpr base::Field kTimerRoute{.shift = 1, .width = 5};
inline constexpr uint32_t kTimerRouteToCore = 7;
inline constexpr base::Bit kTimerEvent{1};

inline constexpr uint64_t kMailboxMask = 0x4100, kMailboxUnmask = 0x4104;
inline constexpr std::array<uint32_t, interrupt::kMailboxEvents> kMailboxBits = {0x10, 0x1, 0x1000,
                                                                                 0x100};
inline constexpr uint32_t kAllMailboxBits = 0x5555'1111;

}  // namespace controller

/// A pin's configuration word.
namespace pin {
inline constexpr base::Bit kInterruptEnable{9};
/// With the interrupt enabled, by eExternalInterruptTriggerMode.
inline constexpr std::array<uint32_t, 4> kTriggerModes = {0x300, 0x200, 0x380, 0x280};
}  // namespace pin

}  // namespace bsp::wire
