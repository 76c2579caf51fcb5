// The low-power audio co-processor as the always-on processor and the rig both see it: its 16 MiB
// window of memories and registers, its ports and its FIFO pop words, and the block beside it that
// holds its frame generator and its FIFOs. Offsets are in the window; counts are 32-bit words.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace spu::trelk {

/// The whole co-processor address space, 0 to 0xFFFFFF.
inline constexpr uint64_t kWindowBase = 0x2'4B00'0000, kWindowSize = 0x100'0000;

/// Each core's memories and registers lie in a 1 MiB slice of its own.
namespace core {
inline constexpr uint32_t kStride = 0x10'0000;
inline constexpr uint32_t kMemoryA = 0x0, kMemoryB = 0x3'0000, kMemoryC = 0x4'0000,
                          kMemoryD = 0x7'0000;
inline constexpr uint32_t kControlMask = 0x8'0008, kControlStart = 0x8'000C, kCapability = 0x8'0010;
/// Per-slot registers: two single words, two groups of 4 and one of 7, each 4 bytes a slot.
inline constexpr uint32_t kSlotWordA = 0x8'0024, kSlotWordB = 0x8'00AC;
inline constexpr uint32_t kSlotGroupA = 0x8'00CC, kSlotGroupB = 0x8'00EC, kSlotGroupStride = 128;
inline constexpr uint32_t kSlotGroupC = 0x8'028C, kSlotGroupCStride = 32;
inline constexpr uint32_t kTail = 0x8'0370, kTailWords = 4;
}  // namespace core

/// The cluster's own registers.
inline constexpr uint32_t kSlotTable = 0xE0'0000, kSlotTableStride = 1024;
inline constexpr uint32_t kIdentity = 0xF0'0000, kCoreCount = 0xF0'0008;
inline constexpr uint32_t kClearBlocks = 0xF0'0800, kBlockStride = 0x100, kBlockWords = 64;
inline constexpr uint32_t kFifoPop = 0xF0'0A00;
inline constexpr uint32_t kPortEnable = 0xF0'1000;
constexpr uint32_t FifoPopWord(uint32_t fifo) { return kFifoPop + 8 * fifo; }
constexpr uint32_t PortWord(uint32_t port) { return kPortEnable + 8 * port; }

/// The parking port, and the port word that holds its interrupt status.
inline constexpr uint32_t kParkingPort = 122, kParkingStatusPort = 124;
/// External line 46 (parking) and 53 (the FIFOs of the misc block).
inline constexpr uint32_t kParkingLine = 46, kFifoLine = 53;

/// The Trelk-W misc block: frame generator, its mux and the FIFOs.
inline constexpr uint64_t kMiscBase = 0x2'4C40'0000, kMiscSize = 0x1000;
namespace misc {
inline constexpr uint32_t kFrameGen = 0x004, kFrameGenTiming = 0x02C, kFifoInterrupts = 0x0F4;
inline constexpr uint32_t kMux = 0x120, kMuxEntries = 69, kMuxUnassigned = 32;
inline constexpr uint32_t kFifoStatus = 0x238, kFifoEnables = 0x26C, kFifoControl = 0x348;
inline constexpr uint32_t kFrameGenA = 0x37C, kFrameGenB = 0x380;
/// The frame generator's configuration word, its timing word, and each mux entry.
inline constexpr base::Field kFrameGenConfig{.shift = 0, .width = 17};
inline constexpr base::Field kTimingHigh{.shift = 8, .width = 16},
    kTimingLow{.shift = 0, .width = 8};
inline constexpr base::Field kMuxValue{.shift = 0, .width = 6};
/// The four frame parameters, two in each of the words A and B.
inline constexpr base::Field kFrameA{.shift = 16, .width = 12}, kFrameB{.shift = 0, .width = 12};
inline constexpr base::Field kFrameC{.shift = 16, .width = 8}, kFrameD{.shift = 0, .width = 8};
}  // namespace misc

/// The always-on processor's DMA FIFOs of the two data threads (haptics, then its debug copy),
/// laid out as the microphones' (audio_soc.h).
inline constexpr uint64_t kDataFifoBase[] = {0x2'4C41'0000, 0x2'4C41'1000};
inline constexpr uint64_t kDataFifoSize = 0x1000;
/// A third such FIFO, which no data thread of this board uses.
inline constexpr uint64_t kSpareDataFifoBase = 0x2'4C41'2000;

/// Windows that the board maps at set-up though no driver of its graph reaches them: the
/// co-processor's global registers and its six serial-port blocks.
inline constexpr uint64_t kGlobalRegistersBase = 0x2'4C42'0000, kGlobalRegistersSize = 0x1000;
inline constexpr uint64_t kMcaBase = 0x2'4C43'0000, kMcaStride = 0x1000, kMcaSize = 0x1000;

}  // namespace spu::trelk
