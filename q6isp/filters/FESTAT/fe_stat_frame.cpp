// One frame through the statistics filter: the statistics buffer and its header, the programming
// of the frame, the re-fed frames from memory, the output messages, and the end of the frame.
// The statistics buffer is a buffer of pool 0, or a part of the host metadata when it has a
// statistics section large enough; it starts with the header and holds the DMA areas at the
// offsets that the header gives.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/arithmetic.h"
#include "base/scope_exit.h"
#include "hal/cache.h"
#include "hal/memory.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/filters/FESTAT/CFEStatQ3.h"
#include "q6isp/filters/FESTAT/fe_stat_linearisation.h"
#include "q6isp/wire/frame_extra_info.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

// Carries a frame from its input entry to its release. InputProcessCommon selects the register
// bank, runs waiting commands, finds a statistics area and programs driver, DMAs and routing from
// the header in statHdr. OutputPrepare builds the messages and copies the header into the area,
// and the functions for the single statistics post them as data arrives. ProcessCompleted drops
// the references and swaps the two slots. The layout computed by StatHdrBufferFill must agree with
// what the DMAs write and what CollectWindows reads, and currentSlot must stay on the same frame
// until it completes.
constexpr char kLogSource[] = "q6isp/filters/FESTAT/CFEStatQ3";

using q6isp::sMetaData;
using HostMeta = q6isp::wire::sCIspMetaDataShared;
using q6isp::wire::sFrameExtraInfo;

constexpr uint32_t kHeaderSize = sizeof(q6isp::_FE_3A_Stats_Q8);
constexpr uint32_t kAlignment = 64;
constexpr uint32_t kTileAreaOffset = 1152;
/// The statistics destinations number the front-end processors' outputs from 9.
constexpr uint32_t kFirstFrontEndProcessorInput = 9;
constexpr uint32_t kColorHistBytes = 16384, kHist0Bytes = 3072, kHist1Bytes = 4096;

// Rounds up to a multiple of 64: 1153 becomes 1216, while 1152 stays as it is.
constexpr uint32_t RoundUp64(uint32_t v) { return (v + 63) & ~63u; }

/// Buffer positions in a frame's input.
enum InputBuffer : size_t {
  kRawFrame = 0,
  kMetaData = 1,
  kHostMetaData = 2,
  kLensShading = 4,
  kRawTarget5 = 5,
  kRawTarget6 = 6,
};

/// Output pipes.
enum Output : size_t { kOutAE = 0, kOutAF = 1, kOutAWB = 2, kOutHR = 3, kOutLTM = 5, kOutDone = 6 };

/// Metadata pixel format to the DMA's, for re-fed frames; -1 is none.
constexpr int kRefedFormat[16] = {0, 1, 2, 3, 9, -1, -1, 18, -1, -1, -1, 16, -1, -1, 10, 4};

// Gives null alike for a missing entry, an index past the count and an empty position, so callers
// need one test. No reference is taken; the buffer stays the entry's.
CBuffer* BufferAt(const sEntry* entry, size_t index) {
  if (entry == nullptr || index >= entry->buffers.count) return nullptr;
  return entry->buffers.references[index];
}

// Extra data shorter than the record counts as absent, so callers never read past its end.
const sFrameExtraInfo* ExtraOf(const sEntry* entry) {
  if (entry == nullptr || entry->buffers.extra_length < sizeof(sFrameExtraInfo)) return nullptr;
  return reinterpret_cast<const sFrameExtraInfo*>(entry->buffers.extra);
}

HostMeta* HostOf(const sEntry* entry) {
  CBuffer* buffer = BufferAt(entry, kHostMetaData);
  if (buffer == nullptr) return nullptr;
  return base::View<HostMeta>(buffer->DataGet());
}

constexpr eDataDestination Destination(uint32_t d) { return static_cast<eDataDestination>(d); }

// Returns 0 when the address has no translation. The DMA calls below also take 0 for a
// switched-off output.
uint64_t BusOf(const void* pointer) {
  const auto bus = hal::BusAddressOf(pointer);
  return bus ? bus->value() : 0;
}

}  // namespace

sMetaData* CFEStatQ3::MetaOf(const sProcessingFrameDescr* slot) const {
  CBuffer* buffer = BufferAt(slot->entry, kMetaData);
  return buffer == nullptr ? nullptr : base::View<sMetaData>(buffer->DataGet());
}

// Any non-zero bank in the message becomes 1, and a frame without extra data uses bank 0.
// Programming and routing both call this, so they agree on the bank.
uint32_t CFEStatQ3::BankOf(const sProcessingFrameDescr* slot) const {
  const sFrameExtraInfo* extra = ExtraOf(slot->entry);
  return extra != nullptr && extra->bank != 0 ? 1 : 0;
}

// The header.

void CFEStatQ3::UpdateMiscStatDMASize() {
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  // The sums and histograms come first in the misc area and the packed window records right after
  // them, so CollectWindows repeats this sum to find the records.
  const uint32_t base =
      (h.lumaRowSumEnable != 0 ? h.lumaRows.get() : 0u) +
      (h.lumaColumnSumEnable != 0 ? h.lumaColumns.get() : 0u) +
      (h.colorHistEnable != 0 ? kColorHistBytes : 0) + (h.hist0Enable != 0 ? kHist0Bytes : 0) +
      (h.hist0BEnable != 0 ? kHist0Bytes : 0) + (h.hist1Enable != 0 ? kHist1Bytes : 0);
  // The reserve does not depend on which windows are enabled. Windows can therefore change from
  // frame to frame without moving the areas behind this one.
  h.miscAreaReserve = base + 5120;
  uint32_t size = base;
  for (uint32_t w = 0; w < q6isp::kAEAWBWindows; ++w) {
    // A window enabled for AE, AWB or both takes a single record, so it is counted once.
    if (h.aeWindowEnable[w] == 0 && h.awbWindowEnable[w] == 0) continue;
    size += (h.aeExtendedMask >> w & 1) != 0 ? 96 : 64;
  }
  for (uint32_t w = 0; w < q6isp::kAFWindows; ++w) {
    if (h.afWindowEnable[w] == 0) continue;
    // The sizes must match the steps CollectWindows takes through the dump. With the colour
    // histogram, histogram 0, one plain AE window and one AF window with sums, the transfer is
    // 16384 + 3072 + 64 + 176 = 19696 bytes.
    size += (h.afSumMask >> w & 1) != 0 ? 176 : 128;
    if ((h.afSecondSumMask >> w & 1) != 0) size += 48;
    if ((h.afCountMask >> w & 1) != 0) size += 24;
  }
  h.miscDMASize = size;
}

void CFEStatQ3::StatHdrTileOffsetUpdate() {
  sBTRect tiles{};
  statDrv->RegionGet(kComponentTiles, &tiles);
  statHdr->tileOriginX = static_cast<uint16_t>(tiles.x);
  statHdr->tileOriginY = static_cast<uint16_t>(tiles.y);
}

// Fetches the configuration from the driver and then lays the areas out one behind the other. Each
// offset is built from the previous area's offset and size, so the order of the assignments
// matters. Without a driver the header keeps its former contents.
void CFEStatQ3::StatHdrBufferFill() {
  if (statDrv == nullptr) {
    VRN_WARNING("StatsFEDrv not ready yet");
    return;
  }
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  statDrv->StatsHdrGet(&h);
  h.tileAreaOffset = kTileAreaOffset;
  h.tileAreaSize = uint32_t{h.numTilesX} * h.numTilesY * 64;
  // 1215 is the tile area's offset 1152 plus 63, so this is the end of the tiles rounded up to 64.
  // With 64 × 48 tiles the tile area has 196608 bytes and the misc area starts at 197760.
  h.miscAreaOffset = (h.tileAreaSize + 1215) & ~63u;
  UpdateMiscStatDMASize();
  // 4799 is 4736 plus 63 for rounding. Reserve and gap together leave 5120 + 4736 = 9856 bytes
  // behind the histograms; the AF slots of CollectWindows start 5504 bytes into that stretch,
  // which leaves 4352 bytes for them, enough for 17.
  h.thumbnailAreaOffset = (h.miscAreaOffset + h.miscAreaReserve + 4799) & ~63u;
  const uint32_t thumbW = h.thumbnailSize >> 16, thumbH = h.thumbnailSize & 0xFFFF;
  // Width is in the upper half of the packed size and height in the lower. One 640 × 480 thumbnail
  // with cells of 10 × 10 takes 64 × 48 × 2 = 6144 bytes. A cell size of zero gives an area of
  // zero instead of a division fault.
  h.thumbnailAreaSize = h.thumbnailCount == 0
                            ? 0
                            : h.thumbnailCount *
                                  base::DivideOrZero(thumbW, uint32_t{h.thumbnailCellWidth}) *
                                  base::DivideOrZero(thumbH, uint32_t{h.thumbnailCellHeight}) * 2;
  h.localHistAreaOffset = RoundUp64(h.thumbnailAreaOffset + h.thumbnailAreaSize);
  const uint32_t histW = h.localHistSize >> 16, histH = h.localHistSize & 0xFFFF;
  // Blocks across times blocks down times bins, two bytes each: 1920 × 1080 in blocks of 240 × 135
  // with 64 bins gives 8 × 8 × 64 × 2 = 8192 bytes.
  h.localHistAreaSize =
      h.localHistEnable == 0
          ? 0
          : RoundUp64(base::DivideOrZero(histW, uint32_t{h.localHistBlockWidth}) *
                      base::DivideOrZero(histH, uint32_t{h.localHistBlockHeight}) *
                      h.localHistBins * 2);
  h.fpnsAreaOffset = h.localHistAreaOffset + h.localHistAreaSize;
  h.fpnsAreaSize = 0;
  StatHdrTileOffsetUpdate();
  h.totalSize = RoundUp64(h.fpnsAreaOffset + h.fpnsAreaSize);
  totalStatsSize = h.totalSize;
}

void CFEStatQ3::CmdConfigGet(void* record) {
  // Refilled before answering, so the size reflects what the driver is set to now and not the last
  // frame's header.
  StatHdrBufferFill();
  auto& answer = *static_cast<fe_stat::ConfigAnswer*>(record);
  answer.size = statHdr->totalSize;
  answer.alignment = kAlignment;
}

// Programming one frame.

void CFEStatQ3::PlaceStatsArea(sProcessingFrameDescr* slot) {
  // Tries the host metadata first and falls back to the pool. Only the pool case sets slot->stats,
  // which then holds a buffer that ProcessCompleted releases; an area in the host metadata lives
  // as long as the input entry.
  HostMeta* host = HostOf(slot->entry);
  if (host != nullptr && slot->entry->buffers.count >= 3) {
    CBuffer* hostBuffer = BufferAt(slot->entry, kHostMetaData);
    const auto data = hostBuffer->DataGet();
    const uint32_t offset = host->sectionOffset[q6isp::wire::kSectionStatistics];
    if (offset != 0 && data.size() > statHdr->totalSize) {
      const uint32_t rounded = RoundUp64(offset);
      // Checked again after rounding, since moving the start up may push the end out of the
      // buffer.
      if (base::Fits(rounded, statHdr->totalSize, data.size())) {
        // The rounded offset is written back so that readers of the host metadata find the area
        // where it really starts: an offset of 1000 becomes 1024.
        host->sectionOffset[q6isp::wire::kSectionStatistics] = rounded;
        slot->statsArea = data.data() + rounded;
        slot->statsAreaSize = data.size() - rounded;
      }
    }
  }
  if (slot->statsArea != nullptr) return;
  CBufferPool* pool = BufferPoolGet(0);
  // Does not wait. With an empty pool statsArea stays null, and InputProcessCommon programs the
  // frame without statistics.
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer == nullptr) return;
  slot->stats = buffer;
  const auto data = buffer->DataGet();
  slot->statsArea = data.data();
  slot->statsAreaSize = data.size();
}

void CFEStatQ3::InputProcessCommon(sProcessingFrameDescr* slot) {
  KTraceMarker(KTRACE_EVENT_STATIN);
  // Set up at the start so that the closing marker is written on both return paths.
  const base::ScopeExit done([] { KTraceMarker(KTRACE_EVENT_STATPROGRAMMED); });
  sMetaData* meta = MetaOf(slot);
  const sFrameExtraInfo* extra = ExtraOf(slot->entry);
  // Must be cleared first, because PlaceStatsArea takes a non-null area as already placed.
  slot->statsArea = nullptr;
  slot->statsAreaSize = 0;
  slot->mode =
      meta != nullptr
          ? static_cast<uint32_t>(q6isp::stream_word::kStreamingMode.in(meta->head.streamWord))
          : 0;
  // A frame that comes in two parts completes at its second all-done. The record does not place
  // the alternate input size of such a frame, so both take the message's size.
  waitingSecondPart = meta != nullptr && meta->tail.secondReadoutMark != 0 ? 1 : 0;
  // EventAllStatCollected sets this at the first all-done and ends the wait at the second.
  firstPartSeen = 0;
  const uint32_t W = extra != nullptr ? extra->width.get() : inputWidth;
  const uint32_t H = extra != nullptr ? extra->height.get() : inputHeight;
  const uint32_t firstPixel =
      meta != nullptr
          ? static_cast<uint32_t>(q6isp::stream_word::kFirstPixel.in(meta->head.streamWord))
          : 0;

  if (meta != nullptr) {
    // Reduced to 0 or 1, so only a switch between off and on counts as a change. The first frame
    // after a stop has no valid predecessor and raises nothing, but its value is stored for the
    // next comparison.
    const uint8_t controlA = meta->head.controlA != 0 ? 1 : 0;
    if (controlA != lastControlA && firstFrameAfterStop == 0) changePending = 1;
    lastControlA = controlA;
  }

  // Comes before the commands and all programming below, so that their register writes go to this
  // frame's bank.
  statDrv->RegisterBankSelect(static_cast<eRegisterBankSelection>(BankOf(slot)));
  // Commands run before the header is fetched again, so the header and the DMA sizes include their
  // effect.
  CommandProcess();
  DecimationProcess(slot);

  PlaceStatsArea(slot);
  RawPixelOutput(slot, meta, W, H);
  if (slot->statsArea == nullptr) {
    // A frame without statistics still gets its phase-detection pixels and its route.
    statDrv->Config(W, H, firstPixel);
    // semaphoreB is raised here for a frame that got no statistics area; semaphoreA follows in
    // FinishProgramming for frames with and without one.
    if (extra != nullptr && extra->semaphoreB != 0) {
      os::Signal(static_cast<os::Semaphore>(extra->semaphoreB.get()));
    }
    return FinishProgramming(slot, meta, extra);
  }

  // The record carries no bracket flags yet, so no frame is a bracket frame.
  const BracketFlags bracket{};
  if (bracketConfigured != 0) ConfigAFWindow4BracketCapture(bracket);
  if (bracketConfigured == 0 || !bracket.frame) {
    ConfigAF4Floating(floatingRect);
    ConfigAFWindow4FD(meta);
  }

  ConfigAWBWindow4FD();
  // The pre-scale is 16.16, so 32768 halves a width of 4000 to 2000. The stage behind it gets that
  // size shifted down once more: with shiftH at 1 it is 1000.
  const uint32_t width = preScaleH * W >> 16, height = preScaleV * H >> 16;
  statDrv->Config(width, height, firstPixel);
  statDrv->StatBESrcFrameSizeSet(width >> shiftH, height >> shiftV);

  std::byte* area = slot->statsArea;
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  // Drops cached lines of the tile area before the engine writes it by DMA; otherwise a later read
  // could return old data from the cache.
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, area + h.tileAreaOffset, h.tileAreaSize);
  // Fetched again because commands and the window updates above may have changed what the header
  // describes.
  statDrv->StatsHdrGet(&h);
  statDrv->TileMiscStatDMAOutputEnable(true);
  const bool thumbnails = h.thumbnailCount != 0;
  // Address and size both go to zero when there are no thumbnails, the same call with which
  // EventAllStatCollected turns the transfer off.
  statDrv->ThumbnailDMATransfer(thumbnails ? BusOf(area + h.thumbnailAreaOffset) : 0,
                                thumbnails ? h.thumbnailAreaSize.get() : 0);
  const bool localHist = h.localHistEnable != 0;
  statDrv->LocalHistogramDMATransfer(localHist ? BusOf(area + h.localHistAreaOffset) : 0,
                                     localHist ? h.localHistAreaSize.get() : 0);
  // The size is known only from the driver's answer, so the header gets it here and not in
  // StatHdrBufferFill.
  h.fpnsAreaSize =
      4 * statDrv->FPNSDMATransfer(h.fpnsEnable != 0 ? BusOf(area + h.fpnsAreaOffset) : 0);
  // StatInterruptSelect adds the tile DMA bit to the AF mask under the same condition, so the two
  // tests must change together.
  if (h.afTileColumns != 0 && h.afTileRows != 0) {
    statDrv->AFTileDMATransfer(BusOf(area + h.afTileAreaOffset), h.afTileAreaSize);
    statDrv->AFTileDMAOutputEnable(true);
  } else {
    statDrv->AFTileDMAOutputEnable(false);
  }

  KTraceMarker(KTRACE_EVENT_STATDMA);
  // Must precede the next three steps: it can move AF windows, StatsAFHdrUpdate brings them into
  // the header, UpdateMiscStatDMASize counts their records, and the transfer is then set up with
  // that size.
  MetaDataProcess(slot);
  KTraceMarker(KTRACE_EVENT_STATMETAPROCESS);
  statDrv->StatsAFHdrUpdate(&h);
  UpdateMiscStatDMASize();
  statDrv->StatsDMATransfer(BusOf(area + h.miscAreaOffset), BusOf(area + h.tileAreaOffset),
                            h.miscDMASize, h.tileAreaSize,
                            h.lumaRowSumEnable != 0 ? h.lumaRows.get() : 0u,
                            h.lumaColumnSumEnable != 0 ? h.lumaColumns.get() : 0u);

  CBuffer* raw = BufferAt(slot->entry, kRawFrame);
  // A frame fed again from memory: the raw input DMA reads it in place of the capture channel.
  if (raw != nullptr && slot->mode == 1 && meta != nullptr) {
    const uint32_t pixelFormat = meta->head.pixelFormat;
    const int format = pixelFormat < 16 ? kRefedFormat[pixelFormat] : -1;
    const auto pack =
        static_cast<eFEPixelPackType>(q6isp::stream_word::kPackType.in(meta->head.streamWord));
    rawInDma->Config(W, H, static_cast<eDMAPixelFormat>(format), pack, 0);
    const vrn::Plane plane = raw->PlaneGet();
    const auto bus = hal::Translate(plane.address);
    rawInDma->DMAConfig(bus ? bus->value() : 0, plane.stride, 0, 0);
    rawInDma->Enable(true);
    // RouteEngine reads this field to choose the frame's source, so it has to be changed before
    // FinishProgramming runs.
    meta->head.dataSource = DataSourceGet();
  }

  if (BufferAt(slot->entry, kLensShading) == nullptr) {
    VRN_WARNING("lscBuffer is null, bypass LSC in stats pipe\n");
    lsc->Enable(false);
  } else {
    const auto table = BufferAt(slot->entry, kLensShading)->DataGet();
    // If no config can be loaded, the stage is left as it was.
    if (const auto config = base::Load<sCLSCConfig>(table, 110704)) {
      ApplyLSCConfig(*config);
      lsc->LSCDMASizeConfig();
    }
  }

  FinishProgramming(slot, meta, extra);
}

void CFEStatQ3::FinishProgramming(sProcessingFrameDescr* slot, sMetaData* meta,
                                  const void* message) {
  // The message arrives untyped and must be the result of ExtraOf, or null.
  const auto* extra = static_cast<const sFrameExtraInfo*>(message);
  InputProcessPDP(meta, extra);
  ValidateFloatingWindow();
  // Routing comes after the stages are set up, and semaphoreA after the routing, so whoever waits
  // on it finds the frame fully programmed.
  RouteEngine(slot, meta);
  if (extra != nullptr && extra->semaphoreA != 0) {
    os::Signal(static_cast<os::Semaphore>(extra->semaphoreA.get()));
  }
  if (HostMeta* host = HostOf(slot->entry);
      host != nullptr && host->sectionOffset[q6isp::wire::kSectionDMAConfig] != 0) {
    statDrv->HostMetaDataDMAConfigInfoSet(static_cast<uint32_t>(ChannelGet()),
                                          reinterpret_cast<::sCIspMetaDataShared*>(host));
  }
}

void CFEStatQ3::RawPixelOutput(sProcessingFrameDescr* slot, const sMetaData* meta, uint32_t W,
                               uint32_t H) {
  // The host metadata's raw-output control of processing mode 5 is not in its record: only the
  // stored raw output source decides.
  if (rawOutSource == -1) return;
  CBuffer* target = BufferAt(slot->entry, kRawTarget6);
  if (target != nullptr) {
    // Retained so that both ways of getting a target leave the slot with one reference, which
    // ProcessCompleted releases. A frame of mode 5 does not fall back to the pool.
    target->Retain();
  } else if (slot->mode != 5) {
    CBufferPool* pool = BufferPoolGet(1);
    target = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  }
  if (target == nullptr) return;
  slot->rawOut = target;
  const auto index = static_cast<uint32_t>(rawOutSource);
  // The shift applies to both directions. For a 4000 × 3000 input, source 3 writes 1000 × 750 in
  // format 35, source 5 writes 2000 × 1500 in format 37, and source 9 keeps the full size, also in
  // format 37.
  const bool quarter = index <= 4 || index == 7 || index == 8;
  const bool half = index == 5 || index == 6;
  const uint32_t shift = quarter ? 2 : half ? 1 : 0;
  const uint32_t format = index <= 8 ? 32 + index : 37;
  const auto pack =
      meta != nullptr
          ? static_cast<eFEPixelPackType>(q6isp::stream_word::kPackType.in(meta->head.streamWord))
          : eFEPixelPackType{0};
  rawOutDma->Config(W >> shift, H >> shift, static_cast<eDMAPixelFormat>(format), pack, 0);
  const vrn::Plane plane = target->PlaneGet();
  const auto bus = hal::Translate(plane.address);
  rawOutDma->DMAConfig(bus ? bus->value() : 0, plane.stride, 0, 0);
  rawOutDma->Enable(true);
}

void CFEStatQ3::RouteEngine(sProcessingFrameDescr* slot, const sMetaData* meta) {
  // Stored in the slot because StartRefedSource and ProcessCompleted need the same bank later.
  slot->bank = BankOf(slot);
  CConfigDrvQ8* config = CConfigDrvQ8::Instance();
  // The frame's own source: the capture channel's, or the engine's for a frame fed again.
  const uint32_t source = meta != nullptr ? meta->head.dataSource.get() : DataSourceGet();
  const bool engine0 = statIndex == 0;
  config->DataDestinationConfig(source, Destination(engine0 ? 546 : 547), slot->bank);
  config->DataDestinationConfig(source, Destination(engine0 ? 548 : 549), slot->bank);
  CIspRTResourceManagerQ8* manager = CIspRTResourceManagerQ8::q8Instance;
  const uint32_t fep = manager != nullptr
                           ? manager->GetFEPIndex(static_cast<uint32_t>(ChannelGet()))
                           : CIspRTResourceManagerQ8::kNoFEP;
  // A channel without a front-end processor keeps the input that routing its source chose.
  if (fep != CIspRTResourceManagerQ8::kNoFEP) {
    // Has to follow the routing above, whose choice of input it replaces. Front-end processor 2 is
    // input 2 + 9 = 11.
    config->InSel(fep + kFirstFrontEndProcessorInput, Destination(engine0 ? 546 : 547));
  }
  config->InSel(engine0 ? 41 : 42, Destination(engine0 ? 548 : 549));
}

void CFEStatQ3::StartRefedSource(const sProcessingFrameDescr* slot) {
  // Does nothing unless the frame is of mode 1 and has a raw buffer. RouteEngine must have run
  // before, since slot->bank is used for the start.
  if (BufferAt(slot->entry, kRawFrame) == nullptr || slot->mode != 1) return;
  if (HostMeta* host = HostOf(slot->entry);
      host != nullptr && host->sectionOffset[q6isp::wire::kSectionDMAConfig] != 0) {
    rawInDma->DMAConfigInfoGet(static_cast<uint32_t>(ChannelGet()),
                               reinterpret_cast<::sCIspMetaDataShared*>(host));
  }
  static_cast<void>(CConfigDrvQ8::Instance()->SourceGo(DataSourceGet(), slot->bank, 255));
}

void CFEStatQ3::MetaDataProcess(sProcessingFrameDescr* slot) {
  sMetaData* meta = MetaOf(slot);
  if (meta == nullptr) return;
  // Run once per frame: beyond the range it scales the gain in the metadata, and a second call
  // would scale it again.
  const uint16_t gain16 = IBLCGain(*meta);
  // The IBLC offsets and gains of every frame, in the stage's channel order.
  for (const uint32_t c : {1u, 2u, 0u, 3u}) iblc->OffsetsSet(c, 0, 7483);
  for (const uint32_t c : {1u, 2u, 0u, 3u}) iblc->GainSet(c, gain16);
  const HostMeta* host = HostOf(slot->entry);
  const auto* input =
      host != nullptr && host->sectionOffset[q6isp::wire::kSectionInput] != 0
          ? base::View<const q6isp::wire::sCIspMetaDataSharedInput>(
                std::span<const std::byte>(BufferAt(slot->entry, kHostMetaData)->DataGet()),
                host->sectionOffset[q6isp::wire::kSectionInput])
          : nullptr;
  // Takes lens shading and black level out and leaves the matrix at its fixed diagonal, whatever
  // the colour gains say.
  const bool bypass = slot->mode == 5 && input != nullptr && input->noFrameLengthOverride == 1;
  int diagonal[3] = {4624, 4624, 4624};
  if (bypass) {
    lsc->Enable(false);
    blc->Enable(false);
  } else {
    const q6isp::wire::sBTRGGB16& gains = meta->head.colourGains;
    const uint16_t used[3] = {gains.r, gains.gr, gains.b};
    for (size_t k = 0; k < 3; ++k) {
      // The factor turns a colour gain of 4096 into 4624, the value used for bypass; adding 0.5
      // rounds to nearest. The gr gain stands for green.
      diagonal[k] = base::SaturateCast<int>(used[k] * 1.12890625 + 0.5);
    }
  }
  const int ccm[9] = {diagonal[0], 0, 0, 0, diagonal[1], 0, 0, 0, diagonal[2]};
  statDrv->LocalStatCCMSet(ccm);
  static constexpr int kOffsets[6] = {-7483, -7483, -7483, 0, 0, 0};
  statDrv->LocalStatOffsetSet(kOffsets);
  SensorLinearisation(*meta, bypass);
  UpdateHostMetaAFWindow(slot);
}

uint16_t CFEStatQ3::IBLCGain(sMetaData& meta) {
  q6isp::sAEMetaData record = q6isp::AERecordOf(meta.exposure);
  const uint32_t isp = record.ispGain;
  // An ISP gain of 256 gives 4096 × 0.8858132, rounded to 3628. The double and the saturating cast
  // keep large gains from wrapping before the range test.
  uint32_t gain16 = base::SaturateCast<uint32_t>(static_cast<double>(isp << 4) * 0.8858132 + 0.5);
  if (gain16 >= 65536) {
    // Beyond the stage's range the rest of the gain moves into the exposure-change compensation
    // gain, which the exposure record names its intermediate gain.
    const uint32_t ratio = (gain16 << 8) / 65535;
    gain16 = 65535;
    record.intermediateGain =
        static_cast<uint16_t>(std::min<uint32_t>(record.intermediateGain * ratio / 256, 0xFFFF));
    // The record is a copy, so without this call the moved gain would be lost.
    q6isp::AERecordSet(meta.exposure, record);
  }
  return static_cast<uint16_t>(gain16);
}

void CFEStatQ3::SensorLinearisation(const sMetaData& meta, bool bypass) {
  // Converts the little-endian curve entry by entry into a plain array, the form in which the
  // driver call takes it.
  const auto load = [&](const base::Le<uint32_t>* curve) {
    uint32_t table[fe_stat::kLinearisationEntries];
    for (size_t i = 0; i < fe_stat::kLinearisationEntries; ++i) table[i] = curve[i];
    statDrv->SLinMemAccess(4, table, 0, fe_stat::kLinearisationEntries, true);
  };
  const bool requested =
      meta.linearisation.hdrConfiguration != 0 || meta.sensor.linearisationRequest != 0;
  // The frame's camera position is its master channel.
  const bool master = meta.head.cameraPosition == ChannelGet();
  if (bypass) {
    statDrv->SlinEnable(false);
  } else if (requested) {
    load(meta.linearisation.curve[master ? 1 : 0]);
    statDrv->SlinEnable(true);
  } else {
    statDrv->SlinEnable(false);
  }
  if (!master) return;
  if (meta.tail.reprocessed != 0 && meta.tail.builtinLinearisation != 0) {
    uint32_t table[fe_stat::kLinearisationEntries];
    std::copy(fe_stat::kBuiltinLinearisation.begin(), fe_stat::kBuiltinLinearisation.end(), table);
    statDrv->SLinMemAccess(4, table, 0, fe_stat::kLinearisationEntries, true);
    statDrv->SlinEnable(true);
  } else {
    statDrv->SlinEnable(false);
  }
}

// Outputs.

void CFEStatQ3::OutputPrepare() {
  // Must run after programming, because the header is copied here and later changes of statHdr do
  // not reach the buffer. The three messages differ in what they carry: the third has just
  // statistics and metadata, without host metadata or lens shading.
  sProcessingFrameDescr* slot = currentSlot;
  if (slot->entry == nullptr) return;
  const sEntry* entry = slot->entry;
  CBuffer* stats = slot->stats;
  CBuffer* meta = BufferAt(entry, kMetaData);
  CBuffer* host = BufferAt(entry, kHostMetaData);
  CBuffer* shading = BufferAt(entry, kLensShading);
  const std::span<const std::byte> extra(entry->buffers.extra, entry->buffers.extra_length);
  CBuffer* const first[] = {stats, meta, host, shading};
  // The host metadata is left out only if the statistics have their own buffer; otherwise the
  // statistics lie inside it and the consumer needs it.
  CBuffer* const second[] = {stats, meta,
                             stats != nullptr && outConfig.value[0] == 0 ? nullptr : host, shading};
  CBuffer* const third[] = {stats, meta};
  message1 = vrnMsg::Buffers(NextMessageSequence(), first, extra);
  message2 = vrnMsg::Buffers(NextMessageSequence(), second, extra);
  message3 = vrnMsg::Buffers(NextMessageSequence(), third, extra);
  if (slot->statsArea == nullptr) return;
  std::memcpy(slot->statsArea, statHdr, kHeaderSize);
  if (stats != nullptr) {
    stats->PayloadSet(kHeaderSize);
    hal::MaintainDataCache(hal::CacheOperation::kClean, slot->statsArea, kHeaderSize);
    // The payload ends as the whole plane, so that consumers also see the areas behind the header.
    stats->PayloadSet(stats->PlaneGet().size);
    // The header has just been cleaned, so no write-back is left to do. The areas behind it are
    // filled by DMA, so cached lines must be dropped before they are read.
    if (stats->IsCached()) {
      stats->WriteBackPendingSet(false);
      stats->InvalidatePendingSet(true);
    }
  }
}

bool CFEStatQ3::PostMessage(size_t output, const vrnMsg& message) {
  // The pipe reserves the buffers for its consumer.
  CPipe* pipe = OutputGet(output);
  // Does not wait: a missing pipe and a refused message both give false, and the caller decides
  // whether that matters.
  return pipe != nullptr && pipe->Post(message, os::kNoWait) == 0;
}

void CFEStatQ3::HDRStatsProcess() {
  collectedMask |= fe_stat_bit::kHR;
  if (OutputGet(kOutHR) == nullptr) return;
  KTraceMarker(KTRACE_EVENT_COLLECTED_HR);
  static_cast<void>(PostMessage(kOutHR, message1));
}

void CFEStatQ3::LTMStatsProcess() {
  // Set before the checks, so the frame can complete even if no one takes the statistic.
  collectedMask |= fe_stat_bit::kLTM;
  if (OutputGet(kOutLTM) == nullptr || currentSlot->entry == nullptr) return;
  KTraceMarker(KTRACE_EVENT_COLLECTED_LSC);
  const sEntry* entry = currentSlot->entry;
  CBuffer* stats = currentSlot->stats;
  // Host metadata goes along only when the statistics have no buffer of their own and therefore
  // lie in it.
  CBuffer* const buffers[] = {stats, BufferAt(entry, kMetaData),
                              stats != nullptr ? nullptr : BufferAt(entry, kHostMetaData)};
  const vrnMsg message = vrnMsg::Buffers(
      NextMessageSequence(), buffers,
      std::span<const std::byte>(entry->buffers.extra, entry->buffers.extra_length));
  static_cast<void>(PostMessage(kOutLTM, message));
}

int CFEStatQ3::EventAllStatCollected() {
  // Turns off what InputProcessCommon enabled for the frame; the next frame sets addresses and
  // sizes anew.
  statDrv->TileMiscStatDMAOutputEnable(false);
  statDrv->ThumbnailDMATransfer(0, 0);
  statDrv->LocalHistogramDMATransfer(0, 0);
  static_cast<void>(statDrv->FPNSDMATransfer(0));
  collectedMask |= fe_stat_bit::kAll;
  // Copies out of the statistics area, so it must run before ProcessCompleted releases the buffer.
  UpdateLocalHistogram();
  firstFrameAfterStop = 0;
  if (waitingSecondPart != 0) {
    // The first call for a two-part frame only notes the first part; the second ends the wait.
    if (firstPartSeen == 0) {
      firstPartSeen = 1;
    } else {
      waitingSecondPart = 0;
    }
  }
  const sEntry* entry = currentSlot->entry;
  const sMetaData* meta = MetaOf(currentSlot);
  // Posts the completion message only for a linked channel 0 or 1 whose frame tag has 2 in bits 24
  // to 27, as in 0x02000000.
  if (entry != nullptr && entry->buffers.count >= 2 && meta != nullptr && ChannelGet() <= 1 &&
      IsLinkedChannel() && (meta->sensor.frameTag >> 24 & 0xF) == 2 &&
      OutputGet(kOutDone) != nullptr) {
    static_cast<void>(PostMessage(kOutDone, message3));
  }
  return 0;
}

void CFEStatQ3::UpdateLocalHistogram() {
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  HostMeta* host = HostOf(currentSlot->entry);
  if (host == nullptr || localHistMeta == 0 || h.localHistEnable == 0) return;
  const uint32_t offset = host->sectionOffset[q6isp::wire::kSectionLocalHistogram];
  if (offset == 0 || currentSlot->statsArea == nullptr) return;
  const uint16_t width = static_cast<uint16_t>(h.localHistSize >> 16);
  const uint16_t height = static_cast<uint16_t>(h.localHistSize & 0xFFFF);
  // Six 16-bit fields go ahead of the data. The last two are blocks across and down, so a
  // 1920-wide region with blocks of 240 gives 8.
  const base::Le<uint16_t> fields[6] = {
      h.localHistEnable,
      h.localHistBins,
      h.localHistBlockWidth,
      h.localHistBlockHeight,
      static_cast<uint16_t>(base::DivideOrZero(width, uint16_t{h.localHistBlockWidth})),
      static_cast<uint16_t>(base::DivideOrZero(height, uint16_t{h.localHistBlockHeight}))};
  const auto data = BufferAt(currentSlot->entry, kHostMetaData)->DataGet();
  // Fields and histogram are checked together before anything is written, so a section that is too
  // small stays untouched.
  if (!base::Fits(offset, sizeof(fields) + h.localHistAreaSize, data.size())) return;
  std::memcpy(data.data() + offset, fields, sizeof(fields));
  std::memcpy(data.data() + offset + sizeof(fields), currentSlot->statsArea + h.localHistAreaOffset,
              h.localHistAreaSize);
}

// The board's system configurator keeps no linked channels.
bool CFEStatQ3::IsLinkedChannel() const { return false; }

int CFEStatQ3::ProcessCompleted() {
  sProcessingFrameDescr* slot = currentSlot;
  if (slot->entry != nullptr && BufferAt(slot->entry, kRawFrame) != nullptr && slot->mode == 1) {
    CConfigDrvQ8* config = CConfigDrvQ8::Instance();
    // Undoes the route of a re-fed frame. The steps need slot->bank and the entry's raw buffer, so
    // they come before the entry is freed and the slot reset.
    config->DataDestinationConfig(DataSourceGet(), q6isp::wire::kDestinationNone, slot->bank);
    static_cast<void>(config->SourceGo(DataSourceGet(), slot->bank, 255));
    rawInDma->Enable(false);
  }
  collectedMask = 0;
  if (lsc != nullptr) lsc->LSCTableSet(0, 128);
  if (rawOutDma != nullptr) rawOutDma->Enable(false);
  // Gives back the references held by the slot: the pool's statistics buffer and the raw target.
  // Statistics placed in the host metadata have no buffer here and go with the entry.
  if (slot->stats != nullptr) slot->stats->Release();
  if (slot->rawOut != nullptr) slot->rawOut->Release();
  if (slot->entry != nullptr) BuffRefFree(slot->entry);
  *slot = sProcessingFrameDescr{};
  // The slot just cleared becomes the next one, and the frame prepared there becomes current.
  // Pointers taken from currentSlot before this call no longer refer to the current frame.
  std::swap(currentSlot, nextSlot);
  return 0;
}

// Debug dumps.

void CFEStatQ3::DMAInfo() {
  if (statDrv != nullptr) statDrv->DMAInfo();
  if (lsc != nullptr) lsc->DMAInfo();
  // A stage that was never initialised has no header to show.
  if (statHdr == nullptr) return;
  const q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  CLogger::Print(" %s: misc %d tile %d, thumbnail %d, localhist %d, fpns %d\n", NameGet(),
                 static_cast<int>(h.miscDMASize.get()), static_cast<int>(h.tileAreaSize.get()),
                 static_cast<int>(h.thumbnailAreaSize.get()),
                 static_cast<int>(h.localHistAreaSize.get()),
                 static_cast<int>(h.fpnsAreaSize.get()));
}

int CFEStatQ3::Info() const {
  const int result = CFEStat::Info();
  if (currentSlot != nullptr && currentSlot->entry != nullptr) {
    const sMetaData* meta = MetaOf(currentSlot);
    CLogger::Print("  Frame %d, Mode = %d\n",
                   meta != nullptr ? static_cast<int>(meta->head.frameNumber.get()) : 0,
                   static_cast<int>(currentSlot->mode));
  }
  CLogger::Print("  inputMode %d\n", static_cast<int>(streamingMode));
  CLogger::Print("  completedControl 0x%x, control 0x%x \n", collectedMask, expectedMask);
  static constexpr const char* kNames[kStatCount] = {"AE", "AWB", "AF", "LTM", "HR"};
  // The printing order differs from the order of kNames, which is harmless because the Statistic
  // value picks the name.
  for (size_t s : {kStatAE, kStatAF, kStatAWB, kStatLTM, kStatHR}) {
    // Each 64-bit word is printed as two halves, upper first. AE waiting for window 0 and the
    // statistics DMA shows as 0x4000000000010000.
    CLogger::Print(
        "  Collected %s: %#08x%08x, expected %#08x%08x\n", kNames[s],
        static_cast<unsigned>(collectedStats[s] >> 32), static_cast<unsigned>(collectedStats[s]),
        static_cast<unsigned>(expectedStats[s] >> 32), static_cast<unsigned>(expectedStats[s]));
  }
  // The header exists once the graph has set the statistics up.
  if (statHdr != nullptr) {
    const auto yes = [](uint8_t enable) { return enable != 0 ? "YES" : "NO"; };
    for (size_t i = 0; i < q6isp::kAEAWBWindows; ++i) {
      CLogger::Print("  AE window [%zu]: w(%d), h(%d), enable (%s)\n", i,
                     static_cast<int>(statHdr->aeWindowSize[i] >> 16),
                     static_cast<int>(statHdr->aeWindowSize[i] & 0xFFFF),
                     yes(statHdr->aeWindowEnable[i]));
      CLogger::Print("  AWB window [%zu]: w(%d), h(%d), enable (%s) \n", i,
                     static_cast<int>(statHdr->awbWindowSize[i] >> 16),
                     static_cast<int>(statHdr->awbWindowSize[i] & 0xFFFF),
                     yes(statHdr->awbWindowEnable[i]));
    }
    for (size_t i = 0; i < q6isp::kAFWindows; ++i) {
      CLogger::Print("  AF window [%zu]: w(%d), h(%d), enable (%s) \n", i,
                     static_cast<int>(statHdr->afWindowSize[i] >> 16),
                     static_cast<int>(statHdr->afWindowSize[i] & 0xFFFF),
                     yes(statHdr->afWindowEnable[i]));
    }
    CLogger::Print("  Tile window: w(%d), h(%d), [%d x %d] \n",
                   static_cast<int>(statHdr->tileRegionWidth.get()),
                   static_cast<int>(statHdr->tileRegionHeight.get()),
                   static_cast<int>(statHdr->numTilesX.get()),
                   static_cast<int>(statHdr->numTilesY.get()));
  }
  CLogger::Print("  In use Buffers:\n");
  if (currentSlot != nullptr && currentSlot->stats != nullptr) {
    CLogger::Print(
        "    stats: %p, BP = %s [%p]\n", static_cast<void*>(currentSlot->stats),
        currentSlot->stats->PoolGet() != nullptr ? currentSlot->stats->PoolGet()->NameGet() : "",
        static_cast<void*>(currentSlot->stats->PoolGet()));
  } else {
    // Also shown when the statistics lie in the host metadata, since only a pool buffer is kept in
    // stats.
    CLogger::Print("    stats: NONE\n");
  }
  const sEntry* entry = currentSlot != nullptr ? currentSlot->entry : nullptr;
  if (entry == nullptr) {
    CLogger::Print("    Input buffers: NONE\n");
    return result;
  }
  CLogger::Print("    Input buffers: %zu\n", entry->buffers.count);
  for (size_t i = 0; i < entry->buffers.count; ++i) {
    CBuffer* buffer = entry->buffers.references[i];
    // Positions in the entry may be empty, so the pool is asked for only when there is a buffer.
    CBufferPool* pool = buffer != nullptr ? buffer->PoolGet() : nullptr;
    CLogger::Print("      [%zu]: %p, BP = %s [%p]\n", i, static_cast<void*>(buffer),
                   pool != nullptr ? pool->NameGet() : "", static_cast<void*>(pool));
  }
  return result;
}
