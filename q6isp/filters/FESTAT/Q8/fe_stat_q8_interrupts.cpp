// The statistics pipe's interrupts and the statistics they complete. Per frame the task decides
// which status bits make each statistic complete; the handlers OR the pending bits into the
// collected words and signal the task once a statistic's word equals its mask. The task then
// moves the window results into the buffer's fixed slots and posts them to the consumers.
//
// For AE, AWB and AF, bits 0-31 of a mask are statistics-event status bits and bits 32-63
// statistics-DMA status bits; for LTM and HR all bits are DMA status bits.
#include <cstdint>
#include <cstring>

#include "hal/cache.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

// Turns hardware status into per-statistic completion and publishes a frame's results.
// StatInterruptSelect writes the expected masks from the task; the event and DMA handlers add
// matching bits to collectedStats, and whichever brings in the last bit raises that statistic's
// semaphore. The matching process function then marks collectedMask, calls CollectWindows and
// posts a message prepared earlier. The masks are shared between task and interrupt context, so
// they are replaced with interrupts held off. The window copies find their places through statHdr,
// which must still describe the frame being collected.
constexpr char kLogSource[] = "q6isp/filters/FESTAT/Q8/CFEStatQ8";

/// Registration order: the two event sources, the six DMA sources, the pipe source.
constexpr eQeltInterruptSource kSources[2][CFEStatQ8::kInterrupts] = {
    {37, 39, 31, 33, 35, 51, 49, 29, 56},
    {38, 40, 32, 34, 36, 52, 50, 30, 58},
};
constexpr size_t kEventSources = 2, kDMASources = 6, kPipe = 8;
/// Mask order, and unmask order with the pause before the last two.
constexpr eQeltInterruptSource kMaskOrder[2][CFEStatQ8::kInterrupts] = {
    {37, 39, 31, 33, 35, 49, 51, 56, 29},
    {38, 40, 32, 34, 36, 50, 52, 58, 30},
};

constexpr uint64_t kDMA = 32;  // DMA status bit n is bit 32 + n of a mask.
constexpr uint32_t kDMABankSwap = 27, kDMAStats = 30, kDMARowSums = 31, kDMAHist0 = 24,
                   kDMAColorHist = 26, kDMAAFTile = 14, kDMAThumbnail = 23, kDMALocalHist = 22;

// A slot has room for the largest record, so the window number alone gives its place: AF window 2
// begins at 2 × 248 = 496. The 768 bytes ahead of the AF slots hold eight AE/AWB slots of 96.
constexpr size_t kSlotAEAWB = 96, kSlotAF = 248;
constexpr size_t kFixedSlots = 4736, kAFSlots = 768;

}  // namespace

const eQeltInterruptSource* CFEStatQ8::InterruptSources() const {
  return kSources[statIndex == 0 ? 0 : 1];
}

void CFEStatQ8::InterruptsRegister() {
  CConfigDrvQ8* config = CConfigDrvQ8::Instance();
  const eQeltInterruptSource* sources = InterruptSources();
  for (size_t i = 0; i < kInterrupts; ++i) {
    const InterruptCallback handler = i < kEventSources                 ? &ISRStatIRQ
                                      : i < kEventSources + kDMASources ? &ISRStatDMAIRQ
                                                                        : &ISRPipeIRQ;
    // The object itself is the handlers' context, so the registrations must be gone before it is
    // destroyed.
    interruptHandles[i] =
        static_cast<uint32_t>(config->InterruptRegister(sources[i], handler, this));
  }
}

void CFEStatQ8::InterruptsUnregister() {
  CConfigDrvQ8* config = CConfigDrvQ8::Instance();
  // Handle 0 stands for not registered. Zeroing it after the release makes a second
  // InterruptsUnregister do nothing.
  const auto release = [&](size_t i) {
    if (interruptHandles[i] != 0)
      config->InterruptUnregister(static_cast<int>(interruptHandles[i]));
    interruptHandles[i] = 0;
  };
  release(kPipe);
  for (size_t i = 0; i < kPipe; ++i) release(i);
}

void CFEStatQ8::InterruptsMask() {
  for (const eQeltInterruptSource source : kMaskOrder[statIndex == 0 ? 0 : 1]) {
    CConfigDrvQ8::Instance()->Mask(source);
  }
}

void CFEStatQ8::InterruptsUnmask() {
  const auto& order = kMaskOrder[statIndex == 0 ? 0 : 1];
  for (size_t i = 0; i < 7; ++i) CConfigDrvQ8::Instance()->Unmask(order[i]);
  VRN_WARNING("%s, need some delay ?", NameGet());
  CConfigDrvQ8::Instance()->Unmask(order[7]);
  CConfigDrvQ8::Instance()->Unmask(order[8]);
}

// Interrupt context.

void CFEStatQ8::Signal(Semaphore semaphore) const {
  os::SignalFromInterrupt(semaphores[semaphore]);
}

namespace {

/// Clears a complete accumulator and says so.
bool Completes(const uint64_t& mask, uint64_t& collected) {
  // A zero mask means the statistic is not expected; without this test an empty word would match
  // it on each interrupt. Clearing on completion lets the word gather the next round and keeps one
  // completion from raising the semaphore twice.
  if (mask == 0 || collected != mask) return false;
  collected = 0;
  return true;
}

}  // namespace

int CFEStatQ8::ISRStatIRQ(void* context, uint32_t pending, eQeltInterruptSource) {
  auto& self = *static_cast<CFEStatQ8*>(context);
  // The pending word has 32 bits, so this handler fills only the low half of a collected word.
  // Bits outside the mask are dropped because Completes compares for equality, and one foreign bit
  // would prevent the match.
  for (size_t s : {kStatAE, kStatAWB, kStatAF}) {
    self.collectedStats[s] |= self.expectedStats[s] & pending;
  }
  static constexpr Semaphore kDone[] = {kSemAE, kSemAWB, kSemAF};
  // Either handler may deliver the last bit. With AE window 0 and no optional AE output the mask
  // is bit 16 plus bit 62: if the DMA bit came first, AE completes here, otherwise in
  // ISRStatDMAIRQ.
  for (size_t s : {kStatAE, kStatAWB, kStatAF}) {
    if (Completes(self.expectedStats[s], self.collectedStats[s])) self.Signal(kDone[s]);
  }
  return 1;
}

int CFEStatQ8::ISRStatDMAIRQ(void* context, uint32_t pending, eQeltInterruptSource) {
  auto& self = *static_cast<CFEStatQ8*>(context);
  for (size_t s : {kStatAE, kStatAWB, kStatAF}) {
    self.collectedStats[s] |= self.expectedStats[s] & (uint64_t{pending} << kDMA);
  }
  for (size_t s : {kStatLTM, kStatHR}) self.collectedStats[s] |= self.expectedStats[s] & pending;
  if ((pending >> kDMABankSwap & 1) != 0) self.Signal(kSemIgnored1);
  if ((pending >> kDMAStats & 1) != 0) self.Signal(kSemIgnored0);
  // Indexed by the Statistic value, so the entries must keep that enum's order.
  static constexpr Semaphore kDone[] = {kSemAE, kSemAWB, kSemAF, kSemLTM, kSemHR};
  for (size_t s = 0; s < kStatCount; ++s) {
    if (Completes(self.expectedStats[s], self.collectedStats[s])) self.Signal(kDone[s]);
  }
  return 1;
}

int CFEStatQ8::ISRPipeIRQ(void* context, uint32_t pending, eQeltInterruptSource) {
  auto& self = *static_cast<CFEStatQ8*>(context);
  const uint32_t done = self.statIndex == 0 ? 1u << 13 : 1u << 14;
  if ((pending & done) != 0) self.Signal(kSemAll);
  return 1;
}

// Task context.

void CFEStatQ8::StatInterruptSelect() {
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  ++frameCounter;
  h.aePresent = 0;
  h.afPresent = 0;
  h.awbPresent = 0;
  // Windows 2 and 3 without a face are switched off every frame: they give no event.
  const bool faceWindows = faceAWBRect.width != 0 && faceAWBRect.height != 0;
  uint64_t ae = 0, awb = 0, af = 0;
  for (uint32_t i = 0; i < q6isp::kAEAWBWindows; ++i) {
    const bool faceOnly = (i == 2 || i == 3) && !faceWindows;
    // A window counts only with both a size and its enable. Waiting for one that gives no event
    // would leave the statistic incomplete.
    if (h.aeWindowSize[i] != 0 && h.aeWindowEnable[i] != 0 && !faceOnly) ae |= 1u << (16 + i);
    if (h.awbWindowSize[i] != 0 && h.awbWindowEnable[i] != 0) awb |= 1u << (16 + i);
  }
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    if (h.afWindowSize[i] != 0 && h.afWindowEnable[i] != 0) af |= 1u << i;
  }
  if (ae != 0) h.aePresent = 1;
  if (awb != 0) h.awbPresent = 1;
  if (af != 0) h.afPresent = 1;
  const auto dma = [](uint32_t bit) { return uint64_t{1} << (kDMA + bit); };
  // Taken before the DMA bits go in, because those make ae and awb non-zero even when no window is
  // active.
  const bool anyAE = ae != 0, anyAWB = awb != 0, anyAF = af != 0;
  ae |= dma(kDMAStats);
  if (h.lumaRowSumEnable != 0) ae |= dma(kDMARowSums);
  if (h.hist0Enable != 0) ae |= dma(kDMAHist0);
  awb |= dma(kDMAStats);
  if (h.colorHistEnable != 0) awb |= dma(kDMAColorHist);
  // InputProcessCommon enables the tile DMA under the same test. If the two differed, AF could
  // wait for a transfer that was never started.
  if (h.afTileColumns != 0 && h.afTileRows != 0) af |= dma(kDMAAFTile);
  // In this mode the window records arrive by DMA, so a statistic with windows also waits for DMA
  // bit 27, which is bit 59 of its mask.
  if (bankOpMode == 1) {
    if (anyAE) ae |= dma(kDMABankSwap);
    if (anyAWB) awb |= dma(kDMABankSwap);
    if (anyAF) af |= dma(kDMABankSwap);
  }
  uint64_t ltm = 0;
  if (h.thumbnailCount != 0) ltm |= 1u << kDMAThumbnail;
  if (h.localHistEnable != 0) ltm |= 1u << kDMALocalHist;
  uint32_t expected = fe_stat_bit::kAll | fe_stat_bit::kAE | fe_stat_bit::kAWB;
  if (af != 0) expected |= fe_stat_bit::kAF;
  if (ltm != 0) expected |= fe_stat_bit::kLTM | fe_stat_bit::kHR;

  // The guard holds to the end of the function, so a handler meets either the old set of masks or
  // the new one, not a half-replaced mixture.
  const os::InterruptsMasked masked;
  expectedStats[kStatAE] = ae;
  expectedStats[kStatAWB] = awb;
  expectedStats[kStatAF] = af;
  expectedStats[kStatLTM] = ltm;
  expectedStats[kStatHR] = ltm;
  expectedMask = expected;
  collectedMask = 0;
}

bool CFEStatQ8::StatisticReady(Statistic, const sMetaData&) const {
  // Without the decimation service every statistic is processed every frame.
  return true;
}

void CFEStatQ8::CollectWindows(Statistic statistic) {
  std::byte* area = currentSlot->statsArea;
  if (area == nullptr) return;
  const q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  // R, C and H must add up to the same base as in UpdateMiscStatDMASize, because the packed
  // records start right behind them. With only the colour histogram on, dump is misc + 16384, AE
  // slot 2 lies at 16384 + 4736 + 192 = 21312 and AF slot 1 at 16384 + 4736 + 768 + 248 = 22136.
  const uint32_t R = h.lumaRowSumEnable != 0 ? h.lumaRows.get() : 0u;
  const uint32_t C = h.lumaColumnSumEnable != 0 ? h.lumaColumns.get() : 0u;
  const uint32_t H = (h.colorHistEnable != 0 ? 16384u : 0u) + (h.hist0Enable != 0 ? 3072u : 0u) +
                     (h.hist0BEnable != 0 ? 3072u : 0u) + (h.hist1Enable != 0 ? 4096u : 0u);
  std::byte* misc = area + h.miscAreaOffset;
  std::byte* dump = misc + R + C + H;
  std::byte* aeSlots = dump + kFixedSlots;
  std::byte* afSlots = aeSlots + kAFSlots;
  const uint64_t mask = expectedStats[statistic];
  if (bankOpMode != 1) {
    if (statistic == kStatAF) {
      for (uint32_t w = 0; w < q6isp::kAFWindows; ++w) {
        if ((mask >> w & 1) == 0) continue;
        auto* slot = reinterpret_cast<q6isp::_AF_Stat_Elem_Q8*>(afSlots + kSlotAF * w);
        statDrv->AFStatsGet(slot, w);
        // The driver call fills the slot through the cache; cleaning pushes it to memory for
        // readers that do not share this cache.
        hal::MaintainDataCache(hal::CacheOperation::kClean, slot, kSlotAF);
      }
      return;
    }
    for (uint32_t w = 0; w < q6isp::kAEAWBWindows; ++w) {
      if ((mask >> (16 + w) & 1) == 0) continue;
      auto* slot = reinterpret_cast<q6isp::_AEAWB_Stat_Elem*>(aeSlots + kSlotAEAWB * w);
      statDrv->AWBAEStatsGet(slot, w);
      hal::MaintainDataCache(hal::CacheOperation::kClean, slot, kSlotAEAWB);
    }
    return;
  }
  // Bank mode 1: the engine dumped the records, packed, into the misc area.
  const uint64_t aeawb = expectedStats[kStatAE] | expectedStats[kStatAWB];
  std::byte* cursor = dump;
  for (uint32_t w = 0; w < q6isp::kAEAWBWindows; ++w) {
    // AE and AWB share one packed record per window, so a window active for either moves the
    // cursor. Going by one mask alone would misplace the records behind the first window that only
    // the other uses.
    if ((aeawb >> (16 + w) & 1) == 0) continue;
    const size_t size = (h.aeExtendedMask >> w & 1) != 0 ? 96 : 64;
    // AF runs through this loop just to move the cursor past the AE/AWB records.
    if (statistic != kStatAF) std::memcpy(aeSlots + kSlotAEAWB * w, cursor, size);
    cursor += size;
  }
  if (statistic != kStatAF) return;
  for (uint32_t w = 0; w < q6isp::kAFWindows; ++w) {
    if ((mask >> w & 1) == 0) continue;
    std::byte* slot = afSlots + kSlotAF * w;
    std::memcpy(slot, cursor, 128);
    cursor += 128;
    // Optional parts are packed in the dump but have fixed places in the slot. A window with
    // counts and no sums takes 128 + 24 = 152 bytes of the dump, and its counts land at slot
    // offset 224.
    if ((h.afSumMask >> w & 1) != 0) {
      std::memcpy(slot + 128, cursor, 48);
      cursor += 48;
    }
    if ((h.afSecondSumMask >> w & 1) != 0) {
      std::memcpy(slot + 176, cursor, 48);
      cursor += 48;
    }
    if ((h.afCountMask >> w & 1) != 0) {
      std::memcpy(slot + 224, cursor, 24);
      cursor += 24;
    }
  }
}

void CFEStatQ8::AEStatsProcess() {
  // Marked before the checks, so a statistic that cannot be posted still counts as collected for
  // the frame.
  collectedMask |= fe_stat_bit::kAE;
  const sMetaData* meta = MetaOf(currentSlot);
  if (meta == nullptr || !StatisticReady(kStatAE, *meta) || OutputGet(0) == nullptr) return;
  CollectWindows(kStatAE);
  KTraceMarker(KTRACE_EVENT_COLLECTED_AE);
  static_cast<void>(PostMessage(0, message1));
}

void CFEStatQ8::AFStatsProcess() {
  collectedMask |= fe_stat_bit::kAF;
  const sMetaData* meta = MetaOf(currentSlot);
  if (meta == nullptr || !StatisticReady(kStatAF, *meta) || OutputGet(1) == nullptr) return;
  CollectWindows(kStatAF);
  KTraceMarker(KTRACE_EVENT_COLLECTED_AF);
  static_cast<void>(PostMessage(1, message1));
}

void CFEStatQ8::AWBStatsProcess() {
  collectedMask |= fe_stat_bit::kAWB;
  const sMetaData* meta = MetaOf(currentSlot);
  if (meta == nullptr || !StatisticReady(kStatAWB, *meta) || OutputGet(2) == nullptr ||
      meta->head.controlA == 0) {
    return;
  }
  const q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  // Serves one capture request. It stays pending until a frame really has the histogram and a
  // statistics area, and the target must hold 16384 bytes.
  if ((expectedStats[kStatAWB] >> (kDMA + kDMAColorHist) & 1) != 0 && h.colorHistEnable != 0 &&
      histCaptureRequest != 0 && currentSlot->statsArea != nullptr) {
    const uint32_t R = h.lumaRowSumEnable != 0 ? h.lumaRows.get() : 0u;
    const uint32_t C = h.lumaColumnSumEnable != 0 ? h.lumaColumns.get() : 0u;
    std::memcpy(histCaptureTarget, currentSlot->statsArea + h.miscAreaOffset + R + C, 16384);
    histCaptureRequest = 0;
  }
  CollectWindows(kStatAWB);
  KTraceMarker(KTRACE_EVENT_COLLECTED_AWB);
  // changePending survives a failed post, so the change stays marked until an AWB message has
  // reached the pipe.
  if (PostMessage(2, message2)) changePending = 0;
}
