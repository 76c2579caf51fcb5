// The neural engine's task descriptors (TDs) and the task manager's registers. A TD is a header
// and then register-write records up to its end; the task manager fetches chains of them.
//
// The register meanings that the firmware relies on but the hardware's maker does not name are
// fixed here, and only here: the word of the engine configuration that holds the number of active
// engines, and the base register against which a next-TD pointer resolves (bar 0, the TD section).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace ombrel::wire {

using base::Le;

struct ombrel_TD_HEADER_t {
  Le<uint32_t> Hdr0;
  Le<uint32_t> Hdr1;
  Le<uint32_t> Hdr2;
  Le<uint32_t> Hdr3;
  Le<uint32_t> Hdr4;
  Le<uint32_t> Hdr5;  ///< Next-TD pointer: offset from bar 0; 0 on an operation's last TD.
  Le<uint32_t> Hdr6;
  Le<uint32_t> Hdr7;  ///< Only with `hdr4::kTDE`.
};
static_assert(sizeof(ombrel_TD_HEADER_t) == 32);

/// The smallest TD, whose header has no eighth word.
inline constexpr size_t kShortTdHeader = sizeof(ombrel_TD_HEADER_t) - 4;

namespace hdr0 {
inline constexpr base::Field kTaskId{.shift = 0, .width = 16};
inline constexpr base::Field kNetID{.shift = 16, .width = 8};
inline constexpr base::Bit kNotFirst{24}, kLast{25};
}  // namespace hdr0
namespace hdr1 {
/// Length of the next TD in words, minus one.
inline constexpr base::Field kNextSize{.shift = 16, .width = 8};
}  // namespace hdr1
namespace hdr2 {
inline constexpr uint32_t kLinked = 0x2000;   ///< On every TD but an operation's last.
inline constexpr uint32_t kLastLow = 0x2022;  ///< The low half of the last TD's word.
inline constexpr base::Field kLow{.shift = 0, .width = 16};
}  // namespace hdr2
namespace hdr3 {
inline constexpr base::Field kEventEnables{.shift = 0, .width = 16};
inline constexpr uint32_t kEdgeEvents = 0x68;     ///< Of an operation's first and last TD.
inline constexpr uint32_t kCheckEvents = 0x1C00;  ///< With the TD-check switch.
}  // namespace hdr3
namespace hdr4 {
inline constexpr base::Bit kTSR{12};
inline constexpr base::Bit kTDE{24};  ///< The header has an eighth word.
}  // namespace hdr4
namespace hdr6 {
inline constexpr base::Field kENE{.shift = 16, .width = 8};  ///< Mask of the enabled engines.
}  // namespace hdr6

/// A register-write record's command word; the data words follow it.
namespace td_record {
inline constexpr base::Field kWordIndex{.shift = 2, .width = 24};
inline constexpr base::Field kWordsMinusOne{.shift = 26, .width = 6};
}  // namespace td_record

/// The register image that TDs write: 3 MiB of 32-bit words.
inline constexpr uint32_t kRegisterWords = 0xC0000;
/// The engine registers that a TD writes, as the TD decoder leaves them.
using OMBRELRegs_t = std::array<uint32_t, kRegisterWords>;

/// The engine configuration word `Common.r.Cfg`, and its two-bit field ActiveNE: 2^ActiveNE
/// engines.
inline constexpr uint32_t kCommonCfgWord = 0x0;
inline constexpr base::Field kActiveNE{.shift = 19, .width = 2};

/// The ENE byte that a TD must carry when `active_ne` is in force.
constexpr uint32_t EnabledEngines(uint32_t active_ne) { return (1u << (1u << active_ne)) - 1; }

/// The largest first TD of a list, and how far TDs of one operation lie apart in the built-ins.
inline constexpr uint32_t kMaxListHeadTd = 1024;
inline constexpr uint32_t kTdListAlignment = 256;
inline constexpr uint32_t kTdBlock = 16 * 1024;  ///< A TD lies within one such block.

// The task manager, at kTaskManagerBase on the bus: the engine's block of registers.
inline constexpr uint64_t kTaskManagerBase = 0x2'6BC0'0000;
inline constexpr uint64_t kTaskManagerWindow = 0x20000;
inline constexpr uint64_t kEngineCoreBase = 0x2'6B84'0000;

namespace tm {
inline constexpr uint32_t kListAddress = 0x1D000;
inline constexpr uint32_t kListShape = 0x1D004;
inline constexpr uint32_t kListQueue = 0x1D008;  ///< Writing it commits the list.
inline constexpr uint32_t kControl = 0x1D00C;
inline constexpr uint32_t kEventCount = 0x1D014;
inline constexpr uint32_t kEventFifo = 0x1D018;
inline constexpr uint32_t kDebugEventCount = 0x1D024;
inline constexpr uint32_t kDebugEventFifo = 0x1D028;  ///< Word, time low, time high.
inline constexpr uint32_t kLastCommitted = 0x1D03C;
inline constexpr uint32_t kStatus = 0x1D054;
inline constexpr uint32_t kSetupA = 0x1D064;
inline constexpr uint32_t kSetupAAtReset = 0x4000000;  ///< What the driver writes at reset.
inline constexpr uint32_t kInterruptStatus = 0x1D068;
inline constexpr uint32_t kSetupB = 0x1D06C;
inline constexpr uint32_t kSetupBAtReset = 6;
inline constexpr uint32_t kQueueAbort = 0x1D0F0;
inline constexpr uint32_t kQueueBlocks = 0x1E000;
inline constexpr uint32_t kQueueBlockSize = 0xC0;
inline constexpr uint32_t kKernelConfig = 0x8800;

namespace list_shape {
inline constexpr base::Field kCount{.shift = 0, .width = 16};
inline constexpr base::Field kHeadWordsMinusOne{.shift = 16, .width = 8};
}  // namespace list_shape
namespace list_queue {
inline constexpr base::Field kPriority{.shift = 0, .width = 6};
inline constexpr base::Field kQueue{.shift = 8, .width = 3};
}  // namespace list_queue
namespace control {
inline constexpr base::Bit kQueuesEnabled{13};
}
namespace event_count {
inline constexpr base::Field kCount{.shift = 0, .width = 7};
}
namespace debug_event_count {
inline constexpr base::Field kCount{.shift = 0, .width = 12};
}
namespace last_committed {
inline constexpr base::Field kTdIndex{.shift = 0, .width = 16};
inline constexpr base::Field kNid{.shift = 16, .width = 8};
}  // namespace last_committed
namespace status {
inline constexpr base::Bit kIdle{0};
}
namespace interrupt_status {
inline constexpr base::Bit kEvents{1}, kDebugEvents{2};
}
namespace queue_abort {
inline constexpr base::Field kQueue{.shift = 0, .width = 3};
inline constexpr base::Bit kRequest{4};
}  // namespace queue_abort
namespace kernel_config {
inline constexpr base::Bit kKeepKernel{12}, kUsePrevKernel{14};
}

/// Offsets in the block of one queue.
namespace queue {
inline constexpr uint32_t kPrepare = 0x00;
inline constexpr uint32_t kPending = 0x0C;   ///< Bits 0 to 15.
inline constexpr uint32_t kPriority = 0x10;  ///< `tqPrty`: bits 0 to 5.
struct Slot {
  uint32_t bars;     ///< Eight words.
  uint32_t network;  ///< Bit 0 valid, bits 8 to 15 NID.
  /// Where a push into this slot writes the size word and the address, and which pair it clears.
  uint32_t size_word, address, other_size_word, other_address;
};
inline constexpr Slot kSlots[2] = {
    {.bars = 0x20,
     .network = 0x40,
     .size_word = 0x70,
     .address = 0x74,
     .other_size_word = 0x44,
     .other_address = 0x48},
    {.bars = 0x4C,
     .network = 0x6C,
     .size_word = 0x44,
     .address = 0x48,
     .other_size_word = 0x70,
     .other_address = 0x74},
};
inline constexpr base::Bit kNetworkValid{0};
inline constexpr base::Field kNetworkNid{.shift = 8, .width = 8};
inline constexpr base::Field kSizeWordsMinusOne{.shift = 24, .width = 8};
inline constexpr base::Field kPending16{.shift = 0, .width = 16};
inline constexpr base::Field kTQPriority{.shift = 0, .width = 6};
}  // namespace queue

constexpr uint32_t QueueBlock(unsigned queue) { return kQueueBlocks + queue * kQueueBlockSize; }
}  // namespace tm

/// The word of the engine core's block that resets the core.
inline constexpr uint32_t kCoreReset = 0x4;

/// An event word of the task manager's FIFOs.
namespace event_word {
inline constexpr base::Field kTid{.shift = 0, .width = 16};
inline constexpr base::Field kNid{.shift = 16, .width = 8};
inline constexpr base::Field kCode{.shift = 24, .width = 4};
inline constexpr base::Field kPreviousQueue{.shift = 28, .width = 4};
inline constexpr uint32_t kLastFetched = 1, kListDone = 5;
inline constexpr uint32_t kTdStart = 3, kTdEnd = 5, kTdSwitch = 6;
inline constexpr uint32_t kCodes = 14;
}  // namespace event_word

}  // namespace ombrel::wire
