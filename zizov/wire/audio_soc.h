// The always-on audio hardware as the board and its rig both see it: the audio power manager and
// its clock generators, the two serial-port (MCA) blocks and the audio DMA shim. Addresses, the
// power-domain rows and the shim's FIFO sizes are this board's choice.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "kernel/dev/wire/power_manager.h"

namespace spu::audio_soc {

/// The audio blocks lie above the co-processor's 16 MiB window (trelk.h).
/// The audio power manager: one power-state register a domain, at 0x10 times its row.
inline constexpr uint64_t kPowerManagerBase = 0x2'4C00'0000, kPowerManagerSize = 0x1000;
/// Domains by key: 1 and 2 the MCA blocks, 3 the co-processor, 6 the audio shim, 7 their parent.
inline constexpr uint32_t kDomainKeys[] = {1, 2, 3, 6, 7};
constexpr kernel::wire::pmgr::Domain DomainRow(uint32_t index) {
  return {.key = kDomainKeys[index],
          .clock_control = 0x10 * index + 4,
          .power_state = 0x10 * index,
          .auxiliary_control = 0x10 * index + 8};
}

/// The clock-generator block. A generator's key is its register's offset in the block.
inline constexpr uint64_t kClockGenBase = 0x2'4C10'0000, kClockGenSize = 0x41000;
inline constexpr uint64_t kClockGenPage = 0x40000, kClockGenPageSize = 0x1000;
inline constexpr uint32_t kCoprocessorClock = 0x40004, kMclk0Clock = 0x40008, kMclk1Clock = 0x4000C,
                          kShimClock = 0x4002C;
namespace clock_gen {
inline constexpr base::Bit kEnable{31}, kBusy{30}, kGatingOff{12};
inline constexpr base::Field kSource{.shift = 24, .width = 4};
}  // namespace clock_gen

/// Fixed frequencies of the clock sources, in Hz.
inline constexpr uint64_t kXi0Hz = 24'000'000, kPllfHz = 288'000'000, kPllaHz = 48'000'000;

/// The two serial-port blocks.
inline constexpr uint64_t kMcaBase[] = {0x2'4C20'0000, 0x2'4C20'4000};
inline constexpr uint64_t kMcaSize = 0x1000;
/// The small clock configuration block beside them; mapped at set-up, written by no driver.
inline constexpr uint64_t kMiniClockConfigBase = 0x2'4C20'8000, kMiniClockConfigSize = 0x1000;
namespace mca {
inline constexpr uint32_t kClockGen = 0x000, kSyncGen = 0x100, kI2s = 0x600;
inline constexpr uint32_t kRxSerDesA = 0x200, kTxSerDesA = 0x300, kRxSerDesB = 0x400,
                          kTxSerDesB = 0x500;
/// Enable and reset word of a component: bit 0 enable, bit 1 reset (self-clearing); a SerDes
/// also shows bit 3 while it drains after a reset.
inline constexpr uint32_t kEnableReset = 0x0;
inline constexpr base::Bit kEnable{0}, kReset{1}, kDraining{3};
/// Words of a component after its enable word.
inline constexpr uint32_t kClockGenConfig = 0x4;
inline constexpr uint32_t kSyncGenConfig = 0x4, kSyncGenWord1 = 0x8, kSyncGenWord2 = 0xC;
inline constexpr uint32_t kI2sMode = 0x0, kI2sSelect = 0x4, kI2sFormat = 0x8, kI2sCoprocessor = 0xC;
/// A receive SerDes's words; each mask word holds the complement of its mask.
inline constexpr uint32_t kRxMcaMask = 0x4, kRxControl = 0x8, kRxWord = 0xC, kRxSecondMask = 0x10,
                          kRxFirstMask = 0x14;
/// A transmit SerDes's words: it takes both masks twice.
inline constexpr uint32_t kTxControl = 0x4, kTxWord = 0x8, kTxSecondMask = 0xC, kTxFirstMask = 0x10,
                          kTxSecondMaskAgain = 0x14, kTxFirstMaskAgain = 0x18;
namespace serdes_control {
inline constexpr base::Field kSlotsLessOne{.shift = 0, .width = 6};
inline constexpr base::Field kWidthSelect{.shift = 6, .width = 3};
inline constexpr base::Bit kFlag{10}, kTwelve{12}, kThirteen{13}, kTransmit{14};
inline constexpr base::Field kSyncSelect{.shift = 16, .width = 3};
}  // namespace serdes_control
}  // namespace mca

/// The audio DMA shim between the co-processor's ports and memory.
inline constexpr uint64_t kShimBase = 0x2'4C30'0000, kShimSize = 0x3000;
inline constexpr uint32_t kShimLines[] = {80, 81, 82};  ///< Data, event, error.
/// The DMA shim of MCA 0's receivers: its FIFO 0 takes the microphones.
inline constexpr uint64_t kMicDmaBase = 0x2'4C34'0000, kMicDmaSize = 0x3000;
inline constexpr uint64_t kMicDmaFifoBase = 0x2'4C35'0000;
inline constexpr uint32_t kMicDmaLines[] = {83, 84, 85};  ///< Data, event, error.
/// Room for 3,584 bytes, the largest read of the input path, and slack.
inline constexpr uint32_t kMicFifoBytes = 8192;
/// The hardware FIFO in front of the microphone channel: control, fill level and pop words.
inline constexpr uint64_t kMicFifoBase = 0x2'4C32'0000, kMicFifoSize = 0x1000;
/// The same FIFO of the first serial-port block's other side, which this board leaves unused.
inline constexpr uint64_t kSideBFifoBase = 0x2'4C32'1000;
namespace dma_fifo {
inline constexpr uint32_t kControl = 0x00, kFill = 0x08, kPop = 0x10;
}

}  // namespace spu::audio_soc
