// Registers of the GPU that the firmware reaches: byte offsets in the register windows that the
// configuration record describes. Unless a namespace says otherwise they lie in the main block
// (window row 3). Offsets that the hardware's description leaves open are this tree's own choices
// and are marked so.
#pragma once

#include <array>
#include <cstddef>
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
inline constexpr uint32_t kBankSelectValue = 0x100;
/// The units' work-size registers, by data master: a work mark's high size in bits 16-29 and its
/// low size in bits 0-13, each at most `kSizeLimit`; the pixel unit's also takes the vertex work's.
/// The set-up writes the largest high size.
inline constexpr uint64_t kWorkSizes[] = {0x10278, 0x10048, 0x1A468};
inline constexpr base::Field kSizeLow{.shift = 0, .width = 14}, kSizeHigh{.shift = 16, .width = 14};
inline constexpr uint32_t kSizeLimit = 0x3FFF;
inline constexpr uint64_t kWorkSizeSetup = 0x3FFF0000;
static_assert(kWorkSizeSetup == kSizeHigh.mask());

/// The reference counter runs at the 24 MHz of the timebase; the cycle counter, in two 32-bit
/// halves, at the GPU's clock.
inline constexpr uint64_t kReferenceCounter = 0x10848;
inline constexpr uint64_t kCycleCounterLow = 0x10908, kCycleCounterHigh = 0x1090C;

/// Identifier and tag of the job on each data master, while counters are not recorded.
inline constexpr uint64_t kJobTag[3] = {0x108B8, 0x108B0, 0x108C0};
inline constexpr uint64_t kSampleMarker = 0x108A8;
inline constexpr uint64_t kSampleMarkerValue = 0xFEED000000000000;

inline constexpr uint64_t kSamplingState = 0x10B00;  ///< Eight 64-bit registers.
inline constexpr uint32_t kSamplingStateCount = 8;
inline constexpr uint64_t kDrainStatus = 0x10B40;
inline constexpr uint64_t kDrainStatusBusy = 0x00FF00FF001FFFFF;
inline constexpr uint64_t kLatchedTime = 0x10B48;
inline constexpr uint64_t kSamplingInterval = 0x10B58;
inline constexpr uint64_t kTimeLatch = 0x10B60;
/// The drain request, bit 0 set until done; the same register's bits in `kTrackingShapeMask` give
/// the tracking window's shape.
inline constexpr uint64_t kDrainRequest = 0x10E00;
inline constexpr uint64_t kDrainRequestValue = 0x40F01;
inline constexpr uint64_t kTrackingShape = kDrainRequest;
inline constexpr uint32_t kTrackingShapeMask = 0x1F06;

inline constexpr uint64_t kGroupSelect = 0x112F8;
inline constexpr uint64_t kSamplingControl = 0x11300;
inline constexpr uint64_t kGroupValues = 0x11308;  ///< Eight 64-bit registers, low halves used.
inline constexpr uint32_t kGroupValueCount = 8;
namespace sampling_control {
inline constexpr base::Bit kRun{0}, kHold{2}, kSetup3{3}, kSetup4{4};
}

/// The GPU's own hardware sampler.
inline constexpr uint64_t kSamplerActive = 0x1FA00;
/// The number of cores less one, in bits 8, 24, 40 and 56 of each.
inline constexpr uint64_t kSamplerCores[2] = {0x1FA10, 0x1FA18};
inline constexpr uint64_t kSamplerBusy = 0x1FA08;
inline constexpr uint64_t kSamplerGroupControl = 0x1FA20;
inline constexpr uint64_t kSamplerFourth = 0x1FA28, kSamplerFifth = 0x1FA30;
inline constexpr uint64_t kSamplerSecond = 0x1FA38;
inline constexpr uint64_t kSamplerStart = 0x1FA40, kSamplerLast = 0x1FA48;
inline constexpr uint64_t kSamplerThird = 0x1FA50, kSamplerThirdCopy = 0x1FA58;
inline constexpr uint64_t kSamplerSelections = 0x1F000;  ///< 256 u32.

// Handshake override: the request's low byte forces the answer while it reads 1.
inline constexpr uint64_t kOverrideControl = 0x19000;
inline constexpr uint64_t kOverrideRequest = 0x19028;
inline constexpr base::Field kOverride{.shift = 0, .width = 8};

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
inline constexpr base::Bit kApply{0};

}  // namespace regs

/// The arbitration units' registers, by unit: vertex, pixel, compute sub-queues 0 to 2.
namespace arbitration_regs {
inline constexpr uint64_t kUnits[5] = {0x10930, 0x10938, 0x10198, 0x101A0, 0x101A8};
inline constexpr base::Field kLevel{.shift = 0, .width = 2}, kWeight{.shift = 2, .width = 6},
    kSlice{.shift = 8, .width = 16};
}  // namespace arbitration_regs

namespace regs {}  // namespace regs

/// The start commands' register blocks: a start record's blocks go to these registers, in order.
/// Each unit's work amount is in its first block's first register; the vertex block's second
/// register takes the pages that the work will use.
namespace start_regs {
inline constexpr uint64_t kVertexBlockA[11] = {0x14C88, 0x10130, 0x10120, 0x10128, 0x14C78, 0x14C68,
                                               0x14C70, 0x14C80, 0x14CA8, 0x10170, 0x10168};
inline constexpr uint64_t kVertexBlockB[22] = {0x10140, 0x14820, 0x14C98, 0x14CA0, 0x10148, 0x10138,
                                               0x10108, 0x10110, 0x10118, 0x14C38, 0x14C30, 0x14C20,
                                               0x11850, 0x10150, 0x14D98, 0x14DA0, 0x14DA8, 0x14DB0,
                                               0x14DB8, 0x10060, 0x11860, 0x11868};
inline constexpr uint64_t kComputeBlock[6] = {0x10080, 0x1A420, 0x118D0, 0x10070, 0x118E0, 0x118E8};
/// The pixel unit's register file, one register per block position, for both pixel start
/// commands: block A starts with the pair that the pixel reload also writes; the rest is this
/// tree's fixed choice.
template <size_t kCount>
constexpr std::array<uint64_t, kCount> RegisterRun(std::array<uint64_t, 2> head, uint64_t first,
                                                   uint64_t step) {
  std::array<uint64_t, kCount> run{};
  for (size_t i = 0; i < kCount; ++i) run[i] = i < head.size() ? head[i] : first + (i - 2) * step;
  return run;
}
inline constexpr auto kPixelBlockA = RegisterRun<16>({0x15378, 0x15380}, 0x15400, 4);
inline constexpr auto kPixelBlockB = RegisterRun<42>({0x15800, 0x15808}, 0x15810, 8);
static_assert(kPixelBlockA[2] == 0x15400 && kPixelBlockA[15] == 0x15434 &&
              kPixelBlockB[41] == 0x15948);
inline constexpr uint64_t kVertexWork = kVertexBlockA[0], kVertexPages = kVertexBlockA[1];
inline constexpr uint64_t kPixelWork = kPixelBlockA[0], kComputeWork = kComputeBlock[0];
}  // namespace start_regs

/// The hardware queues' time stamps of their current work, by hardware queue: pixel, vertex,
/// compute. The time is in the low 54 bits.
namespace queue_regs {
inline constexpr uint64_t kStartTime[3] = {0x10850, 0x10860, 0x10870};
inline constexpr uint64_t kEndTime[3] = {0x10858, 0x10868, 0x10878};
inline constexpr base::Field kTime{.shift = 0, .width = 54};
}  // namespace queue_regs

/// The data masters' units, each table by data master: vertex, pixel, compute. The select register
/// chooses the sub-queue that the unit's other registers show.
namespace dm_regs {
inline constexpr const uint64_t (&kSelect)[3] = regs::kBankSelects;
inline constexpr uint64_t kStart[3] = {0x10100, 0x10040, 0x10180};
/// `kProbe` written to the vertex or pixel start register asks whether the selected sub-queue
/// still runs: the answer is in `kStillRunning`, by data master, once the pixel unit's
/// `kPixelStopping` has cleared.
inline constexpr uint32_t kProbe = 2;
inline constexpr base::Field kStillRunning[2] = {{.shift = 16, .width = 3},
                                                 {.shift = 17, .width = 2}};
inline constexpr base::Bit kPixelStopping{16};
/// Bits 8-31 the kick's high operand, bits 0-5 its low one; read back, bits 8-13 are the tag of the
/// selected sub-queue's work.
inline constexpr uint64_t kKickWord[3] = {0x10208, 0x10210, 0x10200};
inline constexpr base::Field kWorkTag{.shift = 8, .width = 6};
inline constexpr uint64_t kStop[3] = {0x14C50, 0x16020, 0x10088};
/// How the selected sub-queue's work ended: vertex and compute say whether it stopped part-way,
/// pixel whether it is done.
inline constexpr uint64_t kOutcome[3] = {0x14C60, 0x16038, 0x1A450};
inline constexpr base::Bit kOutcomeBit[3] = {base::Bit{1}, base::Bit{0}, base::Bit{1}};
/// Bit 0 resumes the compute sub-queue's stopped work, and clears when it has.
inline constexpr uint64_t kComputeResume = 0x10188;
/// The buffer bound to the vertex and the pixel unit; the loaded buffer in the low byte.
inline constexpr uint64_t kVertexBuffer = 0x16830, kPixelBuffer = 0x16838;
inline constexpr base::Field kLoadedBuffer{.shift = 0, .width = 8};
}  // namespace dm_regs

namespace regs {

inline constexpr uint64_t kFaultStatus = 0x10A08;
namespace fault_status {
inline constexpr base::Bit kSecondKind{34}, kPageFault{35};
}

/// The second fault kind's detail: the faulting unit's index, and the data master of each index.
namespace second_kind {
inline constexpr uint64_t kDetail = 0x11108;
inline constexpr base::Bit kValid{0};
inline constexpr base::Field kIndex{.shift = 2, .width = 3};
inline constexpr uint32_t kDataMaster[8] = {1, 1, 1, 0, 0, 2, 2, 2};
}  // namespace second_kind

/// A page fault's detail: the requestor, whose class says which data masters to search, and the
/// faulting work's tag.
namespace page_fault {
inline constexpr uint64_t kDetail = 0x17030;
inline constexpr base::Bit kValid{0};
inline constexpr base::Field kRequestor{.shift = 9, .width = 8};
inline constexpr base::Field kTag{.shift = 17, .width = 6};
inline constexpr uint32_t kNoRequestor = 0xFF;
}  // namespace page_fault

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

/// The parameter buffers' slot handshake, read-back and reload. Each takes a command word (the
/// loaded buffer's index from bit 8, bit 0 to go), and the read-back also `kFlushAll`, which writes
/// every loaded buffer back. Bit 0 of `kGranted` says the slot is acquired; the read-back and the
/// reload clear bit 0 when done.
namespace parambuf_regs {
inline constexpr uint64_t kAcquire = 0x16860, kGranted = 0x16868, kReadBack = 0x16870,
                          kReload = 0x16878;
inline constexpr base::Field kLoaded{.shift = 8, .width = 8};
inline constexpr base::Bit kGo{0};
inline constexpr uint32_t kFlushAll = 3;
/// The index is written as it stands.
constexpr uint32_t CommandWord(uint32_t loaded, bool go) {
  return loaded << kLoaded.shift | (go ? 1u : 0u);
}
}  // namespace parambuf_regs

/// The vertex unit's stalls for want of memory, for the sub-queue that its select register names.
/// A stall is acknowledged with 1, whose bit 0 falls back to 0 when done. The stalled work goes on
/// after memory arrived (`kResumeMode` 1, then `kResumeAfterMemory` 1) or after a partial render
/// (the vertex buffer loaded again, `kResumeMode` 2, then `kResumeAfterRender` 1). The vertex
/// event 0x10 is acknowledged with 1 in `kEvent10Acknowledge`.
namespace vertex_regs {
inline constexpr uint64_t kStallAcknowledge = 0x14CE0, kEvent10Acknowledge = 0x16C58;
inline constexpr uint64_t kResumeMode = 0x10090, kResumeAfterMemory = 0x14CE8,
                          kResumeAfterRender = 0x14CD8;
inline constexpr uint32_t kModeAfterMemory = 1, kModeAfterRender = 2;
/// Work stopped part-way: what remains of it and what was done (ns), the address it resumes at,
/// and the control whose bits 12-13 a restore clears.
inline constexpr uint64_t kRemaining = 0x14C38, kDone = 0x14C30, kResumeAddress = 0x14C20,
                          kControl = 0x10168;
inline constexpr uint64_t kControlRestoreCleared = 0x3000;
}  // namespace vertex_regs

/// The pixel unit's control, whose bit 4 a restore of stopped work sets and whose bit 16 is the
/// reload's mode; the resume registers of work stopped part-way, read to save it and written to
/// restore it; and the buffer level that a pixel start writes and a reload clears.
namespace pixel_regs {
inline constexpr uint64_t kControl = 0x10038;
inline constexpr base::Bit kRestored{4}, kReloadMode{16};
inline constexpr uint64_t kSaved[2] = {0x16908, 0x168D8}, kRestore[2] = {0x16900, 0x168D0};
inline constexpr uint64_t kBufferLevel = 0x16090;
/// Bit 0 of the mark: the pixel unit's work is part of a partial render. The event kick is
/// written 1 wherever the mark is set or found set.
inline constexpr uint64_t kPartialRenderMark = 0x168F0, kEventKick = 0x16928;
inline constexpr base::Bit kPartialRenderMarkBit{0};
}  // namespace pixel_regs

/// What a pixel reload writes besides the size pair (the first two of `start_regs::kPixelBlockA`)
/// and the control's reload mode: the reload pair, a word cleared with the buffer level, the load
/// enable and its four load addresses, the format, and the reload control, whose bits say which
/// addresses are set and whose bits 56-59 a reload of the size clears.
namespace pixel_reload_regs {
inline constexpr uint64_t kReload[2] = {0x15368, 0x15370};
inline constexpr uint64_t kCleared = 0x15058;
inline constexpr uint64_t kLoadEnable = 0x15358;
inline constexpr base::Bit kLoadEnableBit{5};
inline constexpr uint64_t kLoads[4] = {0x15330, 0x153C8, 0x15340, 0x153D8};
inline constexpr uint64_t kFormat = 0x15308;
inline constexpr base::Bit kFormatBit{9};
inline constexpr uint64_t kControl = 0x15318;
inline constexpr base::Bit kLoadAOn{19}, kLoadDOn{18}, kStoreB1On{15}, kStoreB2On{14};
inline constexpr base::Field kControlCleared{.shift = 56, .width = 4};
}  // namespace pixel_reload_regs

/// The range trackers, `kStride` apart. The start register takes the owner, the kind and the
/// first 128-byte granule, and turns the tracker on; the end register takes the granule past the
/// range, and marks it valid.
namespace tracker_regs {
inline constexpr uint64_t kStart = 0x17040, kEnd = 0x17048, kStride = 16;
inline constexpr uint32_t kGranuleShift = 7, kOwnerShift = 33, kKindShift = 39;
inline constexpr base::Bit kOn{47}, kEndValid{33};
}  // namespace tracker_regs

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
/// The performance state in force (0 is off). A state written with `kChangeRequest` asks for it;
/// the bit reads set until the change is done.
inline constexpr uint64_t kState = 0x1000;
inline constexpr base::Field kStateValue{.shift = 0, .width = 4};
inline constexpr base::Bit kChangeRequest{4};
/// Counts while the GPU is in a state.
inline constexpr uint64_t kResidency = 0x14050;
/// The vertex queue's ordering classes, in bits 0-3.
inline constexpr uint64_t kVertexClassCount = 0x401C;
inline constexpr base::Field kVertexClasses{.shift = 0, .width = 4};
inline constexpr uint64_t kEventControl = 0x1401C;
/// The power controller's event mode, in the low byte of `kEventControl`.
inline constexpr base::Field kEventMode{.shift = 0, .width = 8};
inline constexpr uint64_t kCounterA = 0x14020, kCounterB = 0x14028;
/// The tracking window: its period, two words cleared with it, and its mode. Stopping the GPU's
/// sampler writes 0 to the mode (the drain gate) and, after the drain, to the period.
inline constexpr uint64_t kTrackingPeriod = 0x18100, kTrackingCleared[2] = {0x18124, 0x18110},
                          kTrackingMode = 0x18128;
inline constexpr uint64_t kDrainGate = kTrackingMode, kDrainRelease = kTrackingPeriod;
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
/// One u32 signal register a completion event in each of the four units' blocks, `kUnitStride`
/// apart: writing 1 signals the event.
inline constexpr uint64_t kEventSignal = 0x13FFC, kUnitStride = 0x40000;
inline constexpr uint32_t kSignalUnits = 4;
constexpr uint64_t EventSignal(uint32_t event, uint32_t unit) {
  return kEventSignal + 4 * uint64_t{event} + kUnitStride * unit;
}
}  // namespace unit_regs

/// The co-processor wrapper, through the kernel's wrapper device.
namespace wrapper_regs {
inline constexpr uint64_t kOptions = 0x140020;
inline constexpr base::Bit kOption23{23};
}  // namespace wrapper_regs

}  // namespace gpufw::wire
