// The block set-ups of a job, one member a block, all of one shape: the current run's manager
// with its cached enable word, the block's DMAs per enable bit with buffers from the pools or the
// job's persistent tables, and the destinations registered for the job's source.
#include <algorithm>

#include "base/bits.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Flow/Q8/flow_dma.h"
#include "q6isp/filters/Flow/Q8/frame_meta.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CVideoFlowQ8";

using flow_dma::Program;
using flow_dma::Transfer;
using D = eDataDestination;

// Shifts first, then masks; `bit` must stay below 32. The highest one used here is 28, in the
// second statistics set.
bool Bit(uint32_t word, unsigned bit) { return (word >> bit & 1) != 0; }
// Rounds odd sizes up, so 135 becomes 68 and the last line or column still has a place in the next
// pyramid level.
uint16_t HalfUp(uint32_t value) { return static_cast<uint16_t>((value + 1) / 2); }

/// The statistics sets: pool, enable bits, DMAs and destinations.
struct StatsSet {
  // `configBit` and `configDma` belong to the set's configuration buffer. `bits[k]`, `dmas[k]` and
  // the statistics record's `outputs[k]` describe the same output, so the three orders must change
  // together.
  unsigned configBit;
  uint32_t configDma;
  std::array<unsigned, 6> bits;
  std::array<uint32_t, 6> dmas;
  std::array<D, 2> destinations;
};
// In the first set, for example, k = 2 pairs enable bit 4 with DMA 0x26 and `outputs[2]`.
constexpr std::array<StatsSet, 2> kStatsSets = {{
    {1, 0x24, {9, 10, 4, 12, 13, 11}, {0x34, 0x35, 0x26, 0x37, 0x38, 0x36}, {D{0x222}, D{0x224}}},
    {16,
     0x2C,
     {24, 25, 19, 27, 28, 26},
     {0x3B, 0x3C, 0x2E, 0x3E, 0x3F, 0x3D},
     {D{0x223}, D{0x225}}},
}};
// Pool slots as TakeBuffer expects them. Some are drawn on twice by one job: slot 12 by the two
// statistics sets, slot 10 by the two raw scaler paths and slot 8 by the colour side buffers.
constexpr size_t kStatsSlot = 12, kRsclSlot = 10, kRawSideSlot = 18, kRsmSlot = 20, kMsSlot = 21,
                 kClrSideSlot = 8, kTileSlot = 27, kVisionSlot = 15, kVisionSecondSlot = 16,
                 kPyramidLumaSlot = 22, kPyramidChromaSlot = 23, kPyramidCopySlot = 24;
/// Frame-companion line counts of pyramid levels 0 to 4.
constexpr std::array<uint32_t, 5> kLevelLines = {112, 56, 28, 14, 7};
// Luma ids advance by 6 a level and chroma lies 3 above luma: level 2 uses 0xD6 and 0xD9. Both
// tables have five entries, which is why the level count is capped at 5 before they are indexed.
constexpr std::array<uint32_t, 5> kLumaLevelDmas = {0xCA, 0xD0, 0xD6, 0xDC, 0xE2};
constexpr std::array<uint32_t, 5> kChromaLevelDmas = {0xCD, 0xD3, 0xD9, 0xDF, 0xE5};
/// The noise block's register that a temporal-filter reset sets bit 0 of.
constexpr uint32_t kNoiResetRegister = 0x50164;
/// The level-0 copy's frame-companion line count.
constexpr uint32_t kLevel0CopyLines = 224;

/// The first frame-companion word of a pyramid or fusion DMA: its flags and the lines the
/// companion hands on at a time. The DMA's length stays its plane's.
namespace frame_companion {
// The flags fill bits 0 to 2 and the line count starts at bit 3, so 112 lines with all three flags
// give 112 * 8 + 7 = 903.
inline constexpr base::Field kFlags{.shift = 0, .width = 3}, kLines{.shift = 3, .width = 14};
inline constexpr base::Bit kStepOne{0}, kStepOneSecond{1}, kOddFlow{2};
inline constexpr q6isp::wire::eCIspMCacheStreamID kStream{1};
}  // namespace frame_companion

/// Gives the DMA `id` of `manager` its frame-companion line count and flags, the other companion
/// words as they were, and tags it with the companion's stream.
void FrameCompanionSet(CISPLogicalDMAManagerQ8* manager, uint32_t id, uint32_t lines,
                       uint32_t flags) {
  // Looks up a DMA and never creates one; with a null manager or an unknown id nothing changes.
  // The callers therefore run Program for the id first.
  CISPLogicalDMAQ8* dma = manager != nullptr ? manager->ExistingDma(id) : nullptr;
  if (dma == nullptr) return;
  CISPLogicalDMAQ8::_sCmpnDmaParameterFrmCmpn companion{};
  // The configuration is handed over as a whole, so the words already set on the DMA are copied in
  // first. Otherwise changing the line count would replace the others with zeros.
  if (dma->frmCmpn != nullptr)
    std::copy_n(dma->frmCmpn, std::size(companion.words), companion.words);
  if (dma->frmCmpnExt != nullptr) {
    std::copy_n(dma->frmCmpnExt, std::size(companion.extension), companion.extension);
  }
  // Replaces only the flag and line fields of the first word; its remaining bits keep the value
  // copied above.
  companion.words[0] =
      frame_companion::kLines.with(frame_companion::kFlags.with(companion.words[0], flags), lines);
  dma->DMAFrmCmpnConfig(&companion);
  dma->DMASetStreamId(frame_companion::kStream);
}
}  // namespace

// Takes both buffers from the frame entry, input at index 4 and output at index 5, and registers
// under a source of its own instead of `job.dataSrc`. Without an input no DMA is programmed and
// the destination is not registered.
void CVideoFlowQ8::PrepareDmaHueMap(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kHue[] = {D{0x23F}};
  constexpr uint32_t kHueSource = 0x23;
  // Leaves before BlockManager, so a job without hue map neither touches the block's cached enable
  // word nor disables its DMAs.
  if (job.dmaEnInfo[flow_block::kHueMap] == 0) return;
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kHueMap, kHue);
  const sBuff* frame = job.frame;
  // Index 4 exists only when the entry holds at least five buffers, hence the count test before
  // the access; the output needs six.
  const CBuffer* input = frame != nullptr && frame->count > 4 ? frame->buffers[4] : nullptr;
  CBuffer* output = frame != nullptr && frame->count > 5 ? frame->buffers[5] : nullptr;
  if (input == nullptr) return;
  const sFlowBaseHueMapDmaDstConfigInfo& hue = job.hueMap;
  // Width sits in the low half and height in the high half: 0x04380780 is 1920 by 1080.
  const uint16_t width = static_cast<uint16_t>(hue.size);
  const uint16_t height = static_cast<uint16_t>(hue.size >> 16);
  const vrn::Plane luma = input->PlaneGet(0);
  // The second plane starts after the first, rounded up to a multiple of 64. A stride of 1000 with
  // 10 lines gives 10000 bytes and an offset of 10048. The line count is the configured height,
  // not one taken from the buffer.
  const uint32_t chroma = (luma.stride * height + 63u) & ~63u;
  Program(manager, {.id = 0x105,
                    .buffer = input,
                    .width = width,
                    .height = height,
                    .format = hue.dmaFormat,
                    .pack = hue.packType,
                    .byteOffset = chroma});
  Program(manager, {.id = 0x104,
                    .buffer = input,
                    .width = width,
                    .height = height,
                    .format = hue.dmaFormat,
                    .pack = hue.packType});
  flow_dma::Disable(manager, 0x106);
  flow_dma::Disable(manager, 0x107);
  Program(manager, {.id = 0x108,
                    .buffer = output,
                    .width = width,
                    .height = height,
                    .format = hue.dmaFormat,
                    .pack = hue.packType});
  if (output != nullptr) {
    // This buffer comes with the frame entry and not from a pool. The job needs a reference of its
    // own because it gives back what `job.out` holds.
    output->Retain();
    job.out.hueMap = output;
  }
  (void)channel;
  Register(job, kHueSource, kHue[0]);
}

// Each set enabled in `dstEn` takes one buffer from the pool, and its outputs share that buffer at
// the offsets given by the statistics record. Both destinations of the set are registered even if
// none of its six output bits is on.
void CVideoFlowQ8::PrepareDmaStats(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kAll[] = {D{0x222}, D{0x223}, D{0x224}, D{0x225}};
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kStats, kAll);
  const uint32_t enables = job.dmaEnInfo[flow_block::kStats];
  for (size_t s = 0; s < kStatsSets.size(); ++s) {
    if (!(s == 0 ? flow_destination::kStats0 : flow_destination::kStats1).in(job.dstEn)) continue;
    const StatsSet& set = kStatsSets[s];
    const sFlowBaseStatsBufferInfo& info = job.stats[s];
    // A reference, so the buffer taken below is stored in the job itself and can be given back
    // with its other outputs.
    CBuffer*& out = s == 0 ? job.out.stats0 : job.out.stats1;
    out = TakeBuffer(channel.channel, kStatsSlot);
    // The configuration DMA needs both its enable bit and a buffer; the outputs below do not
    // depend on it.
    if (Bit(enables, set.configBit) && info.configuration != nullptr) {
      Program(manager, {.id = set.configDma,
                        .buffer = info.configuration,
                        .width = info.geometry[0],
                        .height = info.geometry[1],
                        .format = 4,
                        .pack = 1,
                        .mode = 1});
    }
    for (size_t k = 0; k < set.bits.size(); ++k) {
      if (!Bit(enables, set.bits[k])) continue;
      Program(manager, {.id = set.dmas[k],
                        .buffer = out,
                        .byteOffset = info.outputs[k].offset,
                        .length = info.outputs[k].length});
    }
    for (const D destination : set.destinations) Register(job, job.dataSrc, destination);
  }
}

// Feeds the raw scaler from the frame's raw buffer and sets up its two output paths by bits 0 and
// 1 of `dstEn`. `job.out.rscl0` and `job.out.rscl1` must already be filled in, because only the
// pool buffers are taken here.
void CVideoFlowQ8::PrepareDmaRsclProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kRscl[] = {D{0x230}, D{0x231}, D{0x232}};
  constexpr uint32_t kRawInput = 0x18, kRawInputCompressed = 0x1A, kSecondInput = 0x19;
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kRscl, kRscl);
  const CBuffer* raw = job.frame != nullptr ? job.frame->buffers[sBuff::kRaw] : nullptr;
  const sFlowBaseInputConfig& in = job.input;
  const CBufferPool* rawPool = raw != nullptr ? raw->PoolGet() : nullptr;
  const auto* compression = rawPool != nullptr ? rawPool->CompressionGet() : nullptr;
  // The pool the buffer came from decides, not the input configuration: a first descriptor marked
  // 1 selects DMA 0x1A, anything else, including a buffer without a pool, selects 0x18.
  const bool compressed = compression != nullptr && (*compression)[0].compressed == 1;
  Program(manager, {.id = compressed ? kRawInputCompressed : kRawInput,
                    .compressed = static_cast<uint8_t>(compressed),
                    .buffer = raw,
                    .width = in.width,
                    .height = in.height,
                    .format = in.dmaFormat,
                    .pack = in.packType,
                    .cropX = in.x,
                    .cropY = in.y});
  Program(manager, {.id = kSecondInput,
                    .buffer = raw,
                    .plane = 1,
                    .width = in.width,
                    .height = in.height,
                    .format = in.dmaFormat,
                    .pack = in.packType});
  const auto& tables = job.persistent;
  struct Path {
    unsigned dstBit;
    uint32_t table, pool, output, fourth;
    // Refers to the job's field, so assigning the taken buffer through the table also records it
    // in the job.
    CBuffer*& poolBuffer;
    // A plain copy of the pointer, made when the table is built; a later change of the job's
    // output would not be seen here.
    CBuffer* result;
    size_t tableIndex;
  };
  Path paths[] = {
      {0, 0x44, 0x45, 0x46, 0x47, job.out.rsclPool0, job.out.rscl0,
       sFlowBasePersistentTables::kRawScale0},
      {1, 0x49, 0x4A, 0x4B, 0x4C, job.out.rsclPool1, job.out.rscl1,
       sFlowBasePersistentTables::kRawScale1},
  };
  for (Path& path : paths) {
    // `dstBit` is also the index into `kRscl`: path 0 registers 0x230 and path 1 registers 0x231.
    if (!Bit(job.dstEn, path.dstBit)) continue;
    path.poolBuffer = TakeBuffer(channel.channel, kRsclSlot);
    Program(manager, {.id = path.table, .buffer = tables[path.tableIndex].buffer});
    Program(manager, {.id = path.pool, .buffer = path.poolBuffer});
    Program(manager, {.id = path.output,
                      .buffer = path.result,
                      .width = in.width,
                      .height = in.height,
                      .format = in.dmaFormat,
                      .pack = in.packType});
    Program(manager, {.id = path.fourth,
                      .buffer = path.result,
                      .plane = 1,
                      .width = in.width,
                      .height = in.height,
                      .format = in.dmaFormat,
                      .pack = in.packType});
    Register(job, job.dataSrc, kRscl[path.dstBit]);
  }
  // The third destination depends on the source alone and is registered even when neither path is
  // enabled.
  if (job.dataSrc == 11) Register(job, job.dataSrc, kRscl[2]);
}

// Writes to one of two buffers or to none, and registers its destination in each of these cases.
void CVideoFlowQ8::PrepareDmaBayerProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kBayer[] = {D{0x233}};
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kBayer, kBayer);
  const uint32_t enables = job.dmaEnInfo[flow_block::kBayer];
  const auto& tables = job.persistent;
  // Enable bits 1 and 2 each load one persistent table, the first two entries of the job's set.
  if (Bit(enables, 1)) Program(manager, {.id = 0x4D, .buffer = tables[0].buffer});
  if (Bit(enables, 2)) Program(manager, {.id = 0x4E, .buffer = tables[1].buffer});
  const sFlowBaseInputConfig& in = job.input;
  const sFlowBaseOutStrmConfig& group = job.groups[kFlowOutBayerProc][0];
  CBuffer* output = nullptr;
  // Bit 1 of `outSel` selects the Bayer output the job already holds. Otherwise a side buffer is
  // used if slot 18 is bound, has one free and enable bit 3 is clear. Asking for a free buffer
  // first makes this output optional: an exhausted pool only leaves it out.
  if ((job.outSel & 0x02) != 0) {
    output = job.out.bayer;
  } else if (SlotBound(channel.channel, kRawSideSlot) &&
             SlotHasFree(channel.channel, kRawSideSlot) && !Bit(enables, 3)) {
    job.out.rawSide = TakeBuffer(channel.channel, kRawSideSlot);
    output = job.out.rawSide;
  }
  if (output != nullptr) {
    Program(manager, {.id = 0x50,
                      .buffer = output,
                      .width = in.width,
                      .height = in.height,
                      .format = group.dmaFormat,
                      .pack = group.packType});
  } else {
    // BlockManager disables DMAs only when the enable word changes. With an unchanged word the
    // transfer of an earlier job would stay programmed, so it is switched off here.
    flow_dma::Disable(manager, 0x50);
  }
  Register(job, job.dataSrc, kBayer[0]);
}

// Reads from memory only when the job's source is 0x18; for other sources no input DMA is
// programmed here. Output goes to one buffer from slot 20, with its two planes on DMAs 0x5B and
// 0x5E.
void CVideoFlowQ8::PrepareDmaRsmProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kRsm[] = {D{0x235}};
  constexpr uint32_t kRsmSource = 0x18;
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kRsm, kRsm);
  const uint32_t enables = job.dmaEnInfo[flow_block::kRsm];
  const sFlowBaseInputConfig& in = job.input;
  if (job.dataSrc == kRsmSource) {
    const CBuffer* input = job.frame != nullptr ? job.frame->buffers[sBuff::kRaw] : nullptr;
    if (input == nullptr) {
      VRN_LOG_AT(static_cast<int>(DmaDebugLevel()), vrn::kErrorLevel, vrn::prefix::kError,
                 "No Input buffer provided!");
    }
    Program(manager, {.id = 0x56,
                      .buffer = input,
                      .width = in.width,
                      .height = in.height,
                      .format = in.dmaFormat,
                      .pack = in.packType});
  }
  // Without enable bit 5 no buffer is taken, and both output DMAs below are given whatever
  // `job.out.rsm` already holds.
  if (Bit(enables, 5)) job.out.rsm = TakeBuffer(channel.channel, kRsmSlot);
  for (const uint32_t id : {0x5Bu, 0x5Eu}) {
    Program(manager, {.id = id,
                      .buffer = job.out.rsm,
                      .plane = id == 0x5E ? 1u : 0u,
                      .width = in.width,
                      .height = in.height,
                      .format = in.dmaFormat,
                      .pack = in.packType});
  }
  if (job.frame != nullptr && sFlowInFrameRecord::kWaitForSlot21.in(job.frame->record.flags)) {
    // Only the plane 0 DMA gets this stream id. The lookup can return null, so the tag is applied
    // only if the DMA exists.
    if (CISPLogicalDMAQ8* dma = manager != nullptr ? manager->ExistingDma(0x5B) : nullptr) {
      dma->DMASetStreamId(q6isp::wire::eCIspMCacheStreamID{2});
    }
  }
  Register(job, job.dataSrc, kRsm[0]);
}

// Sets up two runs over one buffer from slot 21: the current run with the first group of DMAs,
// then an added run whose second group covers the same levels at the same offsets. Sizes and
// offsets have to match in both loops, or the runs would disagree about where a level lies.
void CVideoFlowQ8::PrepareDmaMsProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kFirst[] = {D{0x236}}, kSecond[] = {D{0x237}};
  constexpr uint32_t kSecondSource = 0x1B;
  constexpr std::array<uint32_t, 5> kFirstDmas = {0x64, 0x67, 0x6B, 0x6E, 0x71};
  constexpr std::array<uint32_t, 5> kSecondDmas = {0x74, 0x77, 0x7B, 0x7E, 0x81};
  CISPLogicalDMAManagerQ8* first = BlockManager(job, flow_block::kBlock12, kFirst);
  job.out.msnr = TakeBuffer(channel.channel, kMsSlot);
  const sMsMbnrM$ConfigInfo& mbnr = job.mbnr;
  // Level 0 has no enable of its own and is on in each job. Levels 1 to 4 look one entry back: k =
  // 3 tests `levelEnable[2]` and starts at `bytes[2]`, while widths and heights are indexed by k
  // directly.
  const auto level = [&](size_t k) { return k == 0 || (k <= 4 && mbnr.levelEnable[k - 1] != 0); };
  for (size_t k = 0; k < kFirstDmas.size(); ++k) {
    if (!level(k)) continue;
    Program(first, {.id = kFirstDmas[k],
                    .buffer = job.out.msnr,
                    .width = mbnr.widths[k],
                    .height = mbnr.heights[k],
                    .byteOffset = k == 0 ? 0u : mbnr.bytes[k - 1].get()});
  }
  Register(job, job.dataSrc, kFirst[0]);
  // The first destination is registered before this point, under the old source. If no further run
  // can be added, the job keeps its first run and its source.
  if (!AddRun(channel, job, kSecondSource)) return;
  // Block set-ups that follow and register with `job.dataSrc` now belong to the second run.
  job.dataSrc = kSecondSource;
  // `runCount` is the index of the current run, not a number of runs: 0 for the first, 1 after one
  // AddRun. The entry read here is therefore the manager just added.
  CISPLogicalDMAManagerQ8* second = job.managers[job.runCount]->manager;
  for (size_t k = 0; k < kSecondDmas.size(); ++k) {
    if (!level(k)) continue;
    Program(second, {.id = kSecondDmas[k],
                     .buffer = job.out.msnr,
                     .width = mbnr.widths[k],
                     .height = mbnr.heights[k],
                     .byteOffset = k == 0 ? 0u : mbnr.bytes[k - 1].get()});
  }
  Register(job, kSecondSource, kSecond[0]);
}

// Combines the pyramid buffers of an earlier job with this job's stream 0. Multi-step mode 4 gives
// fusion a run of its own; in other modes it joins the current run. If that run cannot be added,
// nothing is programmed or registered.
void CVideoFlowQ8::PrepareDmaFuseProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kFusion[] = {D{0x238}};
  constexpr uint32_t kFusionSource = 0x19;
  if (job.msMode == 4 && !AddRun(channel, job, kFusionSource)) return;
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kFusion, kFusion);
  // Clears all 42 ids of the level range first, because only the levels in use are programmed
  // afterwards. Moving this below the Program calls would switch off 0x10C and the levels again.
  for (uint32_t id = 0x10A; id <= 0x133; ++id) flow_dma::Disable(manager, id);
  // The earlier job is the head of the second queue. It is only peeked at, so it stays queued and
  // keeps its buffers; with an empty queue the three inputs are null.
  const auto* step0 = static_cast<const sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(0));
  const CBuffer* luma = step0 != nullptr ? step0->out.pyramidLuma : nullptr;
  const CBuffer* chroma = step0 != nullptr ? step0->out.pyramidChroma : nullptr;
  const CBuffer* copy = step0 != nullptr ? step0->out.pyramidCopy : nullptr;
  Program(manager, {.id = 0x109, .buffer = copy});
  Program(manager, {.id = 0x10C, .buffer = job.out.stream0});
  // The cap matches the five entries of `kLevelLines`. The last level starts at 0x12A and ends at
  // 0x130, inside the range cleared above.
  const uint32_t levels = std::min<uint32_t>(
      static_cast<uint32_t>(sFlowBasePyramidConfig::kLevels.in(job.pyramid.enable)), 5);
  for (uint32_t n = 0; n < levels; ++n) {
    // Each level owns eight ids. Level 2 starts at 0x11A: luma on 0x11A and 0x11F, chroma on 0x11D
    // and 0x120. Id 0x10C, used for stream 0, is offset 2 of level 0 and so collides with none of
    // them.
    const uint32_t base = 0x10A + 8 * n;
    for (const auto& [offset, buffer] :
         {std::pair{0u, luma}, std::pair{3u, chroma}, std::pair{5u, luma}, std::pair{6u, chroma}}) {
      // The pyramid level serves as the plane index, since one buffer holds all levels of luma or
      // chroma.
      Program(manager, {.id = base + offset, .buffer = buffer, .plane = n});
      FrameCompanionSet(manager, base + offset, kLevelLines[n], 0);
    }
  }
  // Takes the source of the current run, because the AddRun above leaves `job.dataSrc` as it was.
  Register(job, job.runSources[job.runCount], kFusion[0]);
}

// Programs the frame input and the temporal filter's history: a read pair on 0x86 and 0x88 and a
// write pair on 0x8A and 0x8C, each with plane 0 first and plane 1 second. A reset drops the read
// pair but keeps the write pair.
void CVideoFlowQ8::PrepareDmaNoiProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kNoi[] = {D{0x239}};
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kNoi, kNoi);
  const uint16_t width = static_cast<uint16_t>(job.ctfSize);
  const uint16_t height = static_cast<uint16_t>(job.ctfSize >> 16);
  // Size and format are shared by the four history transfers; the copies below add only buffer, id
  // and plane. The size word is packed with the width in its low half.
  const Transfer plane{
      .width = width, .height = height, .format = job.ctfDmaFormat, .pack = job.ctfPackType};
  const CBuffer* input = job.frame != nullptr ? job.frame->buffers[sBuff::kRaw] : nullptr;
  Program(manager, {.id = 0x85,
                    .buffer = input,
                    .width = job.input.width,
                    .height = job.input.height,
                    .format = job.input.dmaFormat,
                    .pack = job.input.packType});
  if (job.ctfReset == 0) {
    Transfer read = plane;
    read.buffer = job.ctfRead;
    read.id = 0x86;
    Program(manager, read);
    read.id = 0x88;
    read.plane = 1;
    Program(manager, read);
  } else {
    // On a reset there is no history to use, so the read DMAs left from an earlier job must not
    // run.
    flow_dma::Disable(manager, 0x86);
    flow_dma::Disable(manager, 0x88);
    // The slot indexes the request list, so it is checked against the list's size first. Without a
    // valid slot or list the reads are still disabled, but the reset bit is not set.
    if (job.requestSlot < CIspEngineClientQ8::nbrOfReq &&
        CIspEngineClientQ8::ppReqList != nullptr) {
      CIspHWRegConfigQ8* shadow = CIspEngineClientQ8::ppReqList[job.requestSlot];
      uint32_t value = 0;
      // Read, then written back with bit 0 added, so the other bits of the register keep their
      // values for this request.
      shadow->ReadRegValue(kNoiResetRegister, value);
      shadow->WriteRegValue(kNoiResetRegister, value | 1);
    }
  }
  // Done on a reset as well, so that this job still leaves a picture behind as history.
  Transfer write = plane;
  write.buffer = job.ctfWrite;
  write.id = 0x8A;
  Program(manager, write);
  write.id = 0x8C;
  write.plane = 1;
  Program(manager, write);
  (void)channel;
  Register(job, job.dataSrc, kNoi[0]);
}

// Writes either the job's colour output or, on the tile path, an intermediate buffer from slot 27
// that PrepareDmaBesProc later uses as its tile input. This member therefore has to run before
// that one.
void CVideoFlowQ8::PrepareDmaClrProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kClr[] = {D{0x23A}, D{0x23B}};
  constexpr uint32_t kTileSource = 0x21;
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kClr, kClr);
  const uint32_t enables = job.dmaEnInfo[flow_block::kClr];
  // Only the low byte of the flags switches the tile path on: 0x0100 leaves it off, 0x0001 turns
  // it on if enable bit 7 is set too. The high byte is used later as the held-back value.
  const bool tile = (job.tileGdcFlags & 0xFF) != 0 && Bit(enables, 7);
  const sFlowBaseOutStrmConfig& stream = job.groups[kFlowOutClrProc][0];
  const bool compressed = (stream.flags & sFlowBaseOutStrmConfig::kCompressed) != 0;
  if (tile) job.out.tile = TakeBuffer(channel.channel, kTileSlot);
  CBuffer* output = tile ? job.out.tile : job.out.clr;
  // Compressed and plain output go through different DMAs, 0x9F and 0x9A.
  Program(manager, {.id = compressed ? 0x9Fu : 0x9Au,
                    .compressed = static_cast<uint8_t>(compressed),
                    .buffer = output,
                    .width = stream.width,
                    .height = stream.height,
                    .format = stream.dmaFormat,
                    .pack = stream.packType});
  // Both ids are disabled, because an earlier job may have used the other compression setting.
  if (output == nullptr) {
    flow_dma::Disable(manager, 0x9A);
    flow_dma::Disable(manager, 0x9F);
  }
  const auto& tables = job.persistent;
  Program(manager, {.id = 0x91, .buffer = tables[sFlowBasePersistentTables::kColour0].buffer});
  Program(manager, {.id = 0x92, .buffer = tables[sFlowBasePersistentTables::kColour1].buffer});
  // Two separate takes from the same slot, so a job holds two side buffers at once and both must
  // be given back.
  job.out.clrSide[0] = TakeBuffer(channel.channel, kClrSideSlot);
  job.out.clrSide[1] = TakeBuffer(channel.channel, kClrSideSlot);
  Program(manager, {.id = 0x93, .buffer = job.out.clrSide[0]});
  Program(manager, {.id = 0x99, .buffer = job.out.clrSide[1]});
  Program(manager, {.id = 0x95,
                    .buffer = output,
                    .plane = 1,
                    .width = stream.width,
                    .height = flow_dma::ChromaHeight(stream.dmaFormat, stream.height),
                    .format = stream.dmaFormat,
                    .pack = stream.packType});
  // Bits 6 and 7 register independently, and either, both or neither may be set.
  if (Bit(enables, 6)) Register(job, job.dataSrc, kClr[0]);
  if (Bit(enables, 7)) Register(job, job.dataSrc, kClr[1]);
  // The new run comes after the registrations, which therefore stay with the run that produces the
  // tile buffer. Later block set-ups see the tile source; if the run cannot be added, they keep
  // the old one.
  if (tile && AddRun(channel, job, kTileSource)) job.dataSrc = kTileSource;
}

// Programs up to two scaler streams, the tile input where there is one, and the mesh table. It
// acts only if a scaler destination is enabled or the tile path is on.
void CVideoFlowQ8::PrepareDmaBesProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kScaler[] = {D{0x23C}, D{0x23D}};
  const bool tile = (job.tileGdcFlags & 0xFF) != 0;
  if (!flow_destination::kAuxScaler.in(job.dstEn) &&
      !flow_destination::kBackEndScaler.in(job.dstEn) && !tile) {
    return;
  }
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kBes, kScaler);
  // Without bit 0 of `outSel` there is no stream output to write, so the DMAs of both destinations
  // are switched off and nothing is registered. Multi-step mode 5 goes on regardless of that bit.
  if ((job.outSel & 0x01) == 0 && job.msMode != 5) {
    for (const D destination : kScaler) {
      if (manager != nullptr) manager->DisableAllDMAByDestination(destination);
    }
    return;
  }
  const auto meta = flow_meta::Read(job.frame != nullptr ? job.frame->buffers[1] : nullptr);
  // The job has only two stream buffers and two configurations are read here, so a larger stream
  // count is cut to 2.
  for (size_t i = 0; i < std::min<size_t>(channel.outStrmCount, 2); ++i) {
    const sFlowBaseOutStrmConfig& stream = job.groups[kFlowOutBesProc][i];
    CBuffer* output = i == 0 ? job.out.stream0 : job.out.stream1;
    const uint32_t scaler = static_cast<uint32_t>(sFlowBaseOutStrmConfig::kScaler.in(stream.flags));
    const bool compressed = (stream.flags & sFlowBaseOutStrmConfig::kCompressed) != 0;
    // The id follows from scaler and compression. Scaler 0 uses 0xB7 and 0xB8 plain or 0xB3 and
    // 0xB5 compressed; any other value uses 0xBD and 0xBE plain or 0xB9 and 0xBB compressed.
    const uint32_t luma = scaler == 0 ? (compressed ? 0xB3 : 0xB7) : (compressed ? 0xB9 : 0xBD);
    const uint32_t chroma = scaler == 0 ? (compressed ? 0xB5 : 0xB8) : (compressed ? 0xBB : 0xBE);
    CISPLogicalDMAManagerQ8* target = manager;
    // On the tile path the current run is the added one. A stream of the other scaler belongs to
    // the run before it and is programmed on that run's manager. The test for run 0 keeps the
    // index from wrapping below zero.
    if (scaler != 0 && tile && job.runCount != 0 && job.managers[job.runCount - 1] != nullptr) {
      target = job.managers[job.runCount - 1]->manager;
    }
    const bool fromMeta = (stream.flags & sFlowBaseOutStrmConfig::kCropFromMetaData) != 0;
    // A crop taken from metadata starts at 0, 0 and stays there if the frame carries no metadata;
    // the configured crop is not used as a fallback.
    uint32_t x = fromMeta ? 0 : stream.cropX;
    uint32_t y = fromMeta ? 0 : stream.cropY;
    if (fromMeta && meta && i < q6isp::sMetaDataFlow::kStreams) {
      x = meta->flow.streamCrop[i][0];
      y = meta->flow.streamCrop[i][1];
    }
    uint16_t width = stream.width;
    uint16_t height = stream.height;
    // Strips replace the stream's size: a strip 512 wide with an overlap of 16 is programmed as
    // 528. The crop position is left as chosen above.
    if (job.msMode == 5) {
      width = static_cast<uint16_t>(job.strip.width + job.strip.overlap);
      height = job.strip.height;
    }
    if (compressed) {
      const CBufferPool* pool = output != nullptr ? output->PoolGet() : nullptr;
      const auto* descriptor = pool != nullptr ? pool->CompressionGet() : nullptr;
      if (descriptor == nullptr || (*descriptor)[0].compressed != 1) {
        CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                       "Wrong BufferPool compress type\n");
      }
    }
    Program(target, {.id = luma,
                     .compressed = static_cast<uint8_t>(compressed),
                     .buffer = output,
                     .width = width,
                     .height = height,
                     .format = stream.dmaFormat,
                     .pack = stream.packType,
                     .cropX = x,
                     .cropY = y});
    // Formats with a single plane have no second transfer. For the others the chroma height
    // depends on the format, while width and crop are passed as for luma.
    if (flow_dma::IsTwoPlane(stream.dmaFormat)) {
      Program(target, {.id = chroma,
                       .compressed = static_cast<uint8_t>(compressed),
                       .buffer = output,
                       .plane = 1,
                       .width = width,
                       .height = flow_dma::ChromaHeight(stream.dmaFormat, height),
                       .format = stream.dmaFormat,
                       .pack = stream.packType,
                       .cropX = x,
                       .cropY = y});
    }
  }
  // Feeds the tile buffer written by the colour block back in, one DMA per plane, with the
  // geometry of the colour stream. Replay jobs skip this.
  if (tile && job.pplMode != flow_pipeline::kYuvReplay) {
    const sFlowBaseOutStrmConfig& clr = job.groups[kFlowOutClrProc][0];
    Program(manager, {.id = 0xA6,
                      .buffer = job.out.tile,
                      .width = clr.width,
                      .height = clr.height,
                      .format = clr.dmaFormat,
                      .pack = clr.packType});
    Program(manager, {.id = 0xAB,
                      .buffer = job.out.tile,
                      .plane = 1,
                      .width = clr.width,
                      .height = flow_dma::ChromaHeight(clr.dmaFormat, clr.height),
                      .format = clr.dmaFormat,
                      .pack = clr.packType});
    // The high byte of the flags goes to the current run: 0x0301 means tile path on and a
    // held-back value of 3.
    job.heldBack[job.runCount] = static_cast<uint8_t>(job.tileGdcFlags >> 8);
  }
  Program(manager,
          {.id = 0xB2, .buffer = job.persistent[sFlowBasePersistentTables::kGdcMesh].buffer});
  // Uses the current run's source, so both destinations follow the added tile run when there is
  // one.
  for (const D destination : kScaler) Register(job, job.runSources[job.runCount], destination);
}

// Builds the pyramid from a finished image. It writes the metadata, adopts the stream buffers of a
// remembered first step, programs the input, then the optional full-size copy and up to five
// halved levels. Buffers must be adopted before the input is chosen, because the input may be one
// of them.
void CVideoFlowQ8::PrepareDmaAuxPyrProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kPyramid[] = {D{0x23E}};
  constexpr uint32_t kPyramidSource = 0x22;
  CBuffer* metaBuffer = job.frame != nullptr ? job.frame->buffers[1] : nullptr;
  // 1.
  flow_meta::WritePyramid(metaBuffer, job.msMode == 4 ? 10 : 8, job.pyramid.pack);
  // 2.
  if (job.msMode == 3 && channel.step1Job != nullptr) {
    // The exchange empties the channel's pointer in the same step, so the remembered job is used
    // once and cannot be picked up again by a later frame.
    sIspPipelineInfoQ8& step1 = *std::exchange(channel.step1Job, nullptr);
    for (auto [from, to] : {std::pair{step1.out.stream0, &job.out.stream0},
                            std::pair{step1.out.stream1, &job.out.stream1}}) {
      // A buffer the job already holds wins. An adopted one is retained, because the first job
      // still has its own reference to give back.
      if (from != nullptr && *to == nullptr) {
        from->Retain();
        *to = from;
      }
    }
    // Comes after the adoption, so the sync record gets the stream 0 buffer of the first step and
    // not a null one.
    AttachSyncBuffers(job, job.out.stream0, metaBuffer,
                      job.frame != nullptr ? job.frame->buffers[2] : nullptr, job.out.vision[0]);
  }
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kPyramid, kPyramid);
  // 3.
  const CBuffer* input = channel.outStrmCount >= 2 ? job.out.stream1 : job.out.stream0;
  // Bit 2 set with bit 0 clear means a colour output but no scaler stream. So 0x04 and 0x06 read
  // the colour buffer, while 0x05 stays with the stream.
  if ((job.outSel & 0x05) == 0x04) input = job.out.clr;
  const uint32_t width =
      static_cast<uint32_t>(sFlowBasePyramidConfig::kWidth.in(job.pyramid.inputSize));
  const uint32_t height =
      static_cast<uint32_t>(sFlowBasePyramidConfig::kHeight.in(job.pyramid.inputSize));
  Program(manager, {.id = 0xC1,
                    .buffer = input,
                    .width = static_cast<uint16_t>(width),
                    .height = static_cast<uint16_t>(height),
                    .format = job.pyramid.format,
                    .pack = job.pyramid.pack});
  Program(manager,
          {.id = 0xC2,
           .buffer = input,
           .plane = 1,
           .width = static_cast<uint16_t>(width),
           .height = flow_dma::ChromaHeight(job.pyramid.format, static_cast<uint16_t>(height)),
           .format = job.pyramid.format,
           .pack = job.pyramid.pack});
  // This registers the input side under the pyramid's own source; the destination of the pyramid
  // outputs follows at the end, where the source can differ.
  Register(job, kPyramidSource, D{0x23D});
  // 4.
  const uint32_t levelFormat = job.pyramid.pack == 0x12 || job.pyramid.pack == 0x14 ? 0x16 : 0x17;
  const bool stepOne = job.msMode == 4 && job.stepId == 1;
  // Step one of mode 4 sets bits 0 and 1, and an odd flow id adds bit 2: flow 3 in step one gives
  // 7, flow 2 outside it gives 0.
  uint32_t companionFlags = 0;
  companionFlags = frame_companion::kStepOne.with(companionFlags, stepOne);
  companionFlags = frame_companion::kStepOneSecond.with(companionFlags, stepOne);
  companionFlags = frame_companion::kOddFlow.with(companionFlags, (FlowIdGet() & 1) != 0);
  // 5.
  const uint32_t enable = job.pyramid.enable;
  // The copy has the full input size and is not one of the halved levels, so it has its own
  // buffer, DMA and line count.
  if (sFlowBasePyramidConfig::kLevel0Copy.in(enable) != 0) {
    job.out.pyramidCopy = TakeBuffer(channel.channel, kPyramidCopySlot);
    Program(manager, {.id = 0xC7,
                      .buffer = job.out.pyramidCopy,
                      .width = static_cast<uint16_t>(width),
                      .height = static_cast<uint16_t>(height),
                      .format = levelFormat});
    FrameCompanionSet(manager, 0xC7, kLevel0CopyLines, companionFlags);
  }
  // 6-7.
  job.out.pyramidLuma = TakeBuffer(channel.channel, kPyramidLumaSlot);
  // Without this bit no chroma buffer is taken here, and the chroma transfers below are programmed
  // with what the job's field already holds.
  if (sFlowBasePyramidConfig::kChromaEnable.in(enable) != 0) {
    job.out.pyramidChroma = TakeBuffer(channel.channel, kPyramidChromaSlot);
  }
  const uint32_t levels =
      std::min<uint32_t>(static_cast<uint32_t>(sFlowBasePyramidConfig::kLevels.in(enable)), 5);
  uint32_t w = width;
  uint32_t h = height;
  // The size is halved before it is used, so level 0 is already half the input. From 1920 by 1080
  // the levels are 960x540, 480x270, 240x135, 120x68 and 60x34.
  for (uint32_t n = 0; n < levels; ++n) {
    w = HalfUp(w);
    h = HalfUp(h);
    const Transfer level{.width = static_cast<uint16_t>(w),
                         .height = static_cast<uint16_t>(h),
                         .format = levelFormat};
    Transfer luma = level;
    luma.id = kLumaLevelDmas[n];
    // Each level has two enable bits, luma at 4 + 2n and chroma at 5 + 2n, so level 2 uses bits 8
    // and 9. A level switched off still passes through Program, with a null buffer, and the size
    // is halved for the next one all the same.
    luma.buffer = Bit(enable, 4 + 2 * n) ? job.out.pyramidLuma : nullptr;
    luma.plane = n;
    Program(manager, luma);
    FrameCompanionSet(manager, luma.id, kLevelLines[n], companionFlags);
    Transfer chroma = level;
    chroma.id = kChromaLevelDmas[n];
    chroma.buffer = Bit(enable, 5 + 2 * n) ? job.out.pyramidChroma : nullptr;
    chroma.plane = n;
    Program(manager, chroma);
    FrameCompanionSet(manager, chroma.id, kLevelLines[n], companionFlags);
  }
  // 8.
  const bool tilePath = (job.tileGdcFlags & 0xFF) != 0 && job.runCount != 0;
  // On the tile path the pyramid outputs are registered with the run before the current one;
  // otherwise with the pyramid source.
  Register(job, tilePath ? job.runSources[job.runCount - 1] : kPyramidSource, kPyramid[0]);
}

// Sets up a main image and a second image with the same geometry, plus the mesh table. The enable
// bits come from the back-end scaler's word, although the manager and its cached word are those of
// the vision block.
void CVideoFlowQ8::PrepareDmaVisProc(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr D kVision[] = {D{0x23C}, D{0x228}, D{0x229}, D{0x22A}, D{0x22B}};
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kVision, kVision);
  const uint32_t bes = job.dmaEnInfo[flow_block::kBes];
  const sFlowBaseVisProcDmaDstConfigInfo& vis = job.visProc;
  const Transfer image{
      .width = vis.width, .height = vis.height, .format = vis.dmaFormat, .pack = vis.packType};
  // Either of the two bits asks for the main image; both together still take only one buffer.
  if (Bit(bes, 4) || Bit(bes, 5)) {
    job.out.vision[0] = TakeBuffer(channel.channel, kVisionSlot);
    Transfer main = image;
    main.id = 0xB7;
    main.buffer = job.out.vision[0];
    Program(manager, main);
  }
  const CBuffer* mesh = job.persistent[sFlowBasePersistentTables::kGdcMesh].buffer;
  // The mesh is programmed only when there is a main image. With a mesh but no such buffer the
  // error is logged and the second image is still set up.
  if (mesh != nullptr && job.out.vision[0] == nullptr) {
    VRN_LOG_AT(static_cast<int>(DmaDebugLevel()), vrn::kErrorLevel, vrn::prefix::kError,
               "Mesh buffer for GDC is missing ch=%d", static_cast<int>(channel.channel));
  } else if (mesh != nullptr) {
    Program(manager, {.id = 0xB2, .buffer = mesh});
  }
  // The second image moves to slot 16 only if the main image got a buffer from slot 15; without a
  // main image it draws on slot 15 itself.
  job.out.vision[1] =
      TakeBuffer(channel.channel, job.out.vision[0] != nullptr ? kVisionSecondSlot : kVisionSlot);
  // Three DMAs share one buffer: 0xEA and 0xEF take plane 0, 0xF0 takes plane 1.
  for (const uint32_t id : {0xEAu, 0xEFu, 0xF0u}) {
    Transfer out = image;
    out.id = id;
    out.buffer = job.out.vision[1];
    out.plane = id == 0xF0 ? 1 : 0;
    Program(manager, out);
  }
  Register(job, job.dataSrc, kVision[0]);
  // Bits 13 to 16 map to entries 1 to 4 of `kVision`: bit 13 registers 0x228 and bit 16 registers
  // 0x22B. Entry 0 is registered above without a condition.
  for (unsigned bit = 13; bit <= 16; ++bit) {
    if (Bit(bes, bit)) Register(job, job.dataSrc, kVision[bit - 12]);
  }
}
