// Registers of the QIV, the SoC's interrupt controller, as one co-processor sees it.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::qiv {

inline constexpr uint32_t kWindowSize = 0x10000;

inline constexpr uint32_t kCapabilities = 0x0004;
inline constexpr base::Field kLineCount{.shift = 0, .width = 10};

inline constexpr uint32_t kControl = 0x0010;
inline constexpr base::Bit kEnable{0};

/// The next pending interrupt, in the form of an interrupt id. The read masks a hardware line.
inline constexpr uint32_t kEvent = 0x2004;
inline constexpr base::Field kEventLine{.shift = 0, .width = 10};
inline constexpr base::Field kEventKind{.shift = 16, .width = 3};
enum class EventKind : uint32_t { kNone = 0, kHardwareLine = 1, kInterProcessor = 4 };

/// These four take kIpiBit. The mask registers read as the mask.
inline constexpr uint32_t kIpiRaise = 0x2008;
inline constexpr uint32_t kIpiAcknowledge = 0x200C;
inline constexpr uint32_t kIpiMask = 0x2024;
inline constexpr uint32_t kIpiUnmask = 0x2028;
inline constexpr uint32_t kIpiBit = 0x80000000;

/// One word a line: the processors that it goes to.
inline constexpr uint32_t kRouting = 0x3000;

/// Arrays of one bit a line.
inline constexpr uint32_t kRaise = 0x4000;
inline constexpr uint32_t kHoldOff = 0x4080;  ///< Takes back a raise while the handler runs.
inline constexpr uint32_t kMask = 0x4100;
inline constexpr uint32_t kUnmask = 0x4180;
inline constexpr uint32_t kLineWords = 32;

}  // namespace kernel::wire::qiv
