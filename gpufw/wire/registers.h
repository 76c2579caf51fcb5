// Registers of the GPU that the firmware reaches: byte offsets in the register windows that the
// configuration record describes. Unless a namespace says otherwise they lie in the main block
// (window row 3). Offsets that the hardware's description leaves open are this tree's own choices
// and are marked so.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace gpufw::wire {

/// Register window rows besides the main block.
enum class Window : uint32_t {
  kPower = 0,  ///< The power controller; always present.
  kOptional2 = 2,
  kMain = 3,
  kOptional5 = 5,
  kHandshake = 8,
  kSleep = 10,
  kUnits = 11,  ///< Per-core counter blocks and per-context flush words.
  kOptional12 = 12,
};

namespace regs {

// Counter sampling and register set-up. A data master's bank select also selects which of its
// sub-queues the unit's registers show, by data master: vertex, pixel, compute.
inline constexpr uint64_t kBankSelects[3] = {0x100E8, 0x100E0, 0x100F0};
inline constexpr uint64_t kSetupMasks[] = {0x10278, 0x10048, 0x1A468};
inline constexpr uint32_t kBankSelectValue = 0x100;
inline constexpr uint64_t kSetupMaskValue = 0x3FFF0000;

inline constexpr uint64_t kCycleCounterLow = 0x10908, kCycleCounterHigh = 0x1090C;

/// Identifier and tag of the job on each data master, while counters are not recorded.
inline constexpr uint64_t kJobTag[3] = {0x108B8, 0x108B0, 0x108C0};
inline constexpr uint64_t kSampleMarker = 0x108A8;
inline constexpr uint64_t kSampleMarkerValue = 0xFEED000000000000;

inline constexpr uint64_t kSamplingState = 0x10B00;  ///< Eight 64-bit registers.
inline constexpr uint64_t kDrainStatus = 0x10B40;
inline constexpr uint64_t kDrainStatusBusy = 0x00FF00FF001FFFFF;
inline constexpr uint64_t kLatchedTime = 0x10B48;
inline constexpr uint64_t kSamplingInterval = 0x10B58;
inline constexpr uint64_t kTimeLatch = 0x10B60;
inline constexpr uint64_t kDrainRequest = 0x10E00;
inline constexpr uint64_t kDrainRequestValue = 0x40F01;

inline constexpr uint64_t kGroupSelect = 0x112F8;
inline constexpr uint64_t kSamplingControl = 0x11300;
inline constexpr uint64_t kGroupValues = 0x11308;  ///< Eight 64-bit registers, low halves used.
inline constexpr uint32_t kGroupValueCount = 8;
namespace sampling_control {
inline constexpr base::Bit kRun{0}, kHold{2}, kSetup3{3}, kSetup4{4};
}

/// The GPU's own hardware sampler.
inline constexpr uint64_t kSamplerActive = 0x1FA00;
inline constexpr uint64_t kSamplerBusy = 0x1FA08;
inline constexpr uint64_t kSamplerGroupControl = 0x1FA20;
inline constexpr uint64_t kSamplerFourth = 0x1FA28, kSamplerFifth = 0x1FA30;
inline constexpr uint64_t kSamplerSecond = 0x1FA38;
inline constexpr uint64_t kSamplerStart = 0x1FA40, kSamplerLast = 0x1FA48;
inline constexpr uint64_t kSamplerThird = 0x1FA50, kSamplerThirdCopy = 0x1FA58;
inline constexpr uint64_t kSamplerSelections = 0x1F000;  ///< 256 u32.

// Handshake override.
inline constexpr uint64_t kOverrideControl = 0x19000;
inline constexpr uint64_t kOverrideRequest = 0x19028;

// Context maintenance.
inline constexpr uint64_t kContextCommand = 0x18030;
inline constexpr uint64_t kContextStatus = 0x18038;
namespace context_command {
inline constexpr base::Field kOperation{.shift = 16, .width = 4};
inline constexpr base::Field kSelector{.shift = 24, .width = 6};
inline constexpr base::Field kContext{.shift = 32, .width = 32};
inline constexpr uint32_t kBeforeMap = 0xF, kBeforeStamps = 0x7;
}  // namespace context_command
inline constexpr base::Bit kContextBusy{1};

/// The data masters' arbitration modes, two bits a compute sub-queue from bit 14: 2 once the
/// sub-queue's work finished, 3 when a preemption asks it to stop.
inline constexpr uint64_t kArbitrationModes = 0x10918;
constexpr base::Field ComputeMode(uint32_t subqueue) {
  return {.shift = 14 + 2 * subqueue, .width = 2};
}
inline constexpr uint32_t kComputeFinished = 2, kComputePreempted = 3;
/// Bit 0 applies the arbitration modes and weights.
inline constexpr uint64_t kArbitrationApply = 0x10190;

}  // namespace regs

/// The data masters' units, each table by data master: vertex, pixel, compute. The select register
/// chooses the sub-queue that the unit's other registers show.
namespace dm_regs {
inline constexpr const uint64_t (&kSelect)[3] = regs::kBankSelects;
inline constexpr uint64_t kStart[3] = {0x10100, 0x10040, 0x10180};
/// Bits 8-31 the kick's high operand, bits 0-5 its low one.
inline constexpr uint64_t kKickWord[3] = {0x10208, 0x10210, 0x10200};
inline constexpr uint64_t kStop[3] = {0x14C50, 0x16020, 0x10088};
/// How the selected sub-queue's work ended: vertex and compute say whether it stopped part-way,
/// pixel whether it is done.
inline constexpr uint64_t kOutcome[3] = {0x14C60, 0x16038, 0x1A450};
inline constexpr base::Bit kOutcomeBit[3] = {base::Bit{1}, base::Bit{0}, base::Bit{1}};
/// Bit 0 resumes the compute sub-queue's stopped work, and clears when it has.
inline constexpr uint64_t kComputeResume = 0x10188;
/// The buffer bound to the vertex and the pixel unit; the loaded buffer in the low byte.
inline constexpr uint64_t kVertexBuffer = 0x16830, kPixelBuffer = 0x16838;
}  // namespace dm_regs

namespace regs {

inline constexpr uint64_t kFaultStatus = 0x10A08;
namespace fault_status {
inline constexpr base::Bit kSecondKind{34}, kPageFault{35};
}

}  // namespace regs

/// The vertex and pixel buffers: a descriptor's address, 128-byte aligned, goes to the base and a 1
/// to the load register. The pixel buffer takes a second address too.
namespace buffer_regs {
inline constexpr uint64_t kVertexBase = 0x16C20, kVertexLoad = 0x16C28;
inline constexpr uint64_t kPixelBase = 0x168C0, kPixelSecond = 0x16898, kPixelLoad = 0x16890;
inline constexpr uint64_t kAlignment = 0x80;
/// How far the vertex data master has come (64-bit): counts of 1, 3 and 0x1800 units.
inline constexpr uint64_t kVertexProgress = 0x168A0;
namespace vertex_progress {
inline constexpr base::Field kOnes{.shift = 0, .width = 2}, kThrees{.shift = 2, .width = 11},
    kBlocks{.shift = 13, .width = 7};
}  // namespace vertex_progress
}  // namespace buffer_regs

/// Per-pipe state of the unified shader cores, vertex, pixel and compute: the pipe written to
/// `kServeSelect` makes the serve registers read it, the pipe written to `kDebugSelect` the debug
/// statuses.
namespace usc_regs {
inline constexpr uint64_t kServeSelect = 0x112D8;
inline constexpr uint64_t kServe[3] = {0x11218, 0x11228, 0x11238};
inline constexpr uint64_t kDebugSelect = 0x11000;
inline constexpr uint64_t kDebugStatus[3] = {0x11240, 0x11250, 0x11260};
}  // namespace usc_regs

/// Window 0, the power controller.
namespace power_regs {
inline constexpr uint64_t kState = 0x1000;
inline constexpr uint64_t kEventControl = 0x1401C;
inline constexpr uint64_t kCounterA = 0x14020, kCounterB = 0x14028;
inline constexpr uint64_t kDrainGate = 0x18128, kDrainRelease = 0x18100;
}  // namespace power_regs

/// Window 11.
namespace unit_regs {
/// The four counter blocks, one per core.
inline constexpr uint64_t kCoreBlocks[] = {0xC000, 0x4C000, 0x8C000, 0xCC000};
/// Flush words of a context: four units of 4 bytes. This tree's choice of offset.
inline constexpr uint64_t kContextFlush = 0x100;
constexpr uint64_t ContextFlushWord(uint32_t context, uint32_t unit) {
  return kContextFlush + context * 16 + unit * 4;
}
inline constexpr uint32_t kFlushUnits = 4;
inline constexpr uint32_t kFlushOnRelease = 1, kFlushNow = 2;
}  // namespace unit_regs

/// The co-processor wrapper, through the kernel's wrapper device.
namespace wrapper_regs {
inline constexpr uint64_t kOptions = 0x140020;
inline constexpr base::Bit kOption23{23};
}  // namespace wrapper_regs

}  // namespace gpufw::wire
