// Job preparation: the job record of each arriving frame, and the oldest queued frame turned into
// up to three engine runs within the limits on work in flight: its output buffers taken, its DMAs
// programmed by pipeline mode, its runs started alone, as a group under the engine server's lock,
// or held back.
#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Flow/Q8/frame_meta.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {

/// Pool slots of a channel.
namespace slot {
inline constexpr size_t kStream = 0, kStreamId = 1, kBypass = 2, kClr = 3, kBayer = 4,
                        kClrBypass = 5, kRsclSide = 18, kRscl1 = 19, kWaitSlot = 21,
                        kPyramidLuma = 22, kPyramidChroma = 23, kPyramidCopy = 24, kRscl0 = 25,
                        kTile = 27;
}  // namespace slot

// Runs and jobs are limited separately, since one job can start up to three runs.
constexpr uint32_t kMaxPendingRuns = 3, kMaxJobsInFlight = 3;
constexpr uint32_t kGroupSource = 0x24;
/// Host-metadata modes that ask the decimation service.
constexpr uint32_t kDecimatePreview = 4, kDecimateColour = 3;
/// Results of PrepareIspEngJob.
constexpr int kPrepared = 0, kDropped = 2, kWaiting = 3;

bool IsTwoPlaneFormat(uint32_t format) { return format >= 0x12 && format <= 0x15; }
bool IsHalfChroma(uint32_t format) { return format == 0x14 || format == 0x15; }
uint32_t ScalerOf(const sFlowBaseOutStrmConfig& stream) {
  return static_cast<uint32_t>(sFlowBaseOutStrmConfig::kScaler.in(stream.flags));
}
}  // namespace

bool CVideoFlowQ8::JobIsLast(const sIspPipelineInfoQ8& job) const { return job.last != 0; }

// Never waits. Null means either that the slot has no pool or that its pool is empty; callers for
// whom that matters ask SlotBound first.
CBuffer* CVideoFlowQ8::TakeBuffer(size_t ch, size_t poolSlot) const {
  CBufferPool* pool = BufferPoolGet(ch, 0, poolSlot);
  return pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
}

// A slot without a pool counts as having nothing free. The answer is only a look ahead: nothing is
// reserved until TakeBuffer.
bool CVideoFlowQ8::SlotHasFree(size_t ch, size_t poolSlot) const {
  const CBufferPool* pool = BufferPoolGet(ch, 0, poolSlot);
  return pool != nullptr && pool->BufferInPoolGet() != 0;
}

bool CVideoFlowQ8::SlotBound(size_t ch, size_t poolSlot) const {
  return BufferPoolGet(ch, 0, poolSlot) != nullptr;
}

// The job record of an arriving frame.

uint8_t CVideoFlowQ8::PassOf(const q6isp::wire::sFrameExtraInfo& info) const {
  // The clamp keeps the pass usable as an index into requestSlots and outSel, whatever number
  // arrives with the frame.
  return std::min<uint8_t>(info.passId, kFlowPasses - 1);
}

// Both the pass and the step must be the final ones of the channel's modes. With 2 passes and 3
// steps, only pass 1 with step 2 is the last job of the frame.
bool CVideoFlowQ8::IsLastOf(const sChannelInfoQ8& channel, uint8_t passId, uint8_t stepId) const {
  return passId == channel.maxP[channel.mpMode] - 1 &&
         stepId == channel.stepCounts[channel.msMode] - 1;
}

// Copies the channel's settings into the job when the frame arrives, so that later changes to the
// channel do not reach frames already queued. Tables and statistics buffers are shared and
// therefore retained.
sIspPipelineInfoQ8* CVideoFlowQ8::GetPplInfo(const q6isp::wire::sFrameExtraInfo& info, size_t ch) {
  sChannelInfoQ8& channel = Q8(ch);
  // 1. An exhausted pool drops the arriving frame.
  auto* job = static_cast<sIspPipelineInfoQ8*>(jobPool_->Get());
  // A null result leaves the frame without a record, a case that DropFrame and PostDropped handle
  // separately.
  if (job == nullptr) return nullptr;
  *job = sIspPipelineInfoQ8{};
  job->requestSlot = kFlowNoRequestSlot;
  // 2.
  job->input = channel.input;
  job->passId = PassOf(info);
  job->stepId = info.stepId;
  job->requestSlot = channel.requestSlots[job->passId];
  job->mpMode = channel.mpMode;
  job->msMode = channel.msMode;
  // 3.
  job->last = IsLastOf(channel, job->passId, job->stepId);
  // 4.
  job->pplMode = channel.pplMode;
  job->dataSrc = job->input.fromMemory != 0 ? 11 : channel.dataSrc;
  // The main run always sits at index 0, and its source is the job's own.
  job->runSources[0] = job->dataSrc;
  // 5.
  job->persistent = channel.persistent;
  job->persistentTrailing = channel.persistentTrailing;
  job->visProc = channel.visProc;
  job->hueMap = channel.hueMap;
  // 6.
  job->seqNum = channel.seqNum;
  // Moves on only after the frame's last job, so all jobs of a frame share one number. That number
  // is how the later steps find the earlier ones.
  channel.seqNum += job->last;
  // 7. The sync record carries the vision pipes' word in place of the frame's size.
  if (info.syncGroupSize >= 2 && SyncOutputEnabled() && job->last != 0) {
    q6isp::wire::sFrameExtraInfo synced = info;
    // The low half of the word goes into the width and the high half into the height: 0x04380780
    // gives 0x0780 and 0x0438. Only the local copy is changed.
    synced.width = static_cast<uint16_t>(channel.visProc.syncWord);
    synced.height = static_cast<uint16_t>(channel.visProc.syncWord >> 16);
    job->syncRecord = GetSyncBuffer(synced, ch);
  }
  // 8.
  for (size_t group = 0; group < kFlowOutGroups; ++group) {
    // Two streams per group come from the channel. The third scaler stream is kept apart there and
    // is added below as index 2 of its group.
    std::copy_n(channel.groups[group].begin(), 2, job->groups[group].begin());
  }
  job->groups[kFlowOutBesProc][2] = channel.thirdScalerStream;
  // 9.
  job->outSel = channel.outSel[job->passId];
  // The array copy above duplicated bare pointers. The job needs references of its own, which
  // FreePplResource gives back.
  for (sFlowPersistentTable& table : job->persistent) {
    if (table.buffer != nullptr) table.buffer->Retain();
  }
  for (size_t s = 0; s < kStatsHolders; ++s) {
    job->stats[s] = *channel.statsHolders[s];
    if (job->stats[s].configuration != nullptr) job->stats[s].configuration->Retain();
  }
  // 10.
  TakeCtfHistory(channel, *job);
  // 11.
  DeriveDmaEnables(channel, *job);
  // 12.
  job->dstEn = channel.dstEn;
  job->mbnr = channel.mbnr;
  job->pyramid = channel.pyramid;
  job->vioExponent = channel.vioExponent;
  job->pyramidWidth = channel.pyramidWidth;
  job->pyramidHeight = channel.pyramidHeight;
  // The first flag byte goes into the low half and the second into the high half, so 1 and 2
  // become 0x0201.
  job->tileGdcFlags = static_cast<uint16_t>(channel.tileGdcFlags[0] | channel.tileGdcFlags[1] << 8);
  job->strip = channel.strip;
  return job;
}

/// What one frame writes the next frame reads: the two history buffers swap after each job.
void CVideoFlowQ8::TakeCtfHistory(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  const bool stepped = job.msMode >= 2 && job.msMode <= 5;
  // In msModes 2 to 5 only step 1 uses the history. A job that does not use it must not swap the
  // buffers, or the next reader would get the wrong one.
  const bool applies = stepped ? job.stepId == 1 : flow_destination::kNoi.in(channel.dstEn);
  if (!applies) return;
  job.ctfEnable[0] = channel.ctfEnable[0];
  job.ctfEnable[1] = channel.ctfEnable[1];
  job.ctfSize = channel.ctfSize;
  job.ctfDmaFormat = channel.ctfDmaFormat;
  job.ctfPackType = channel.ctfPackType;
  job.ctfRead = channel.ctfHistory[0];
  job.ctfWrite = channel.ctfHistory[1];
  // The reset request is handed to one job and then cleared, so the frames after it read the
  // history normally again.
  job.ctfReset = channel.ctfReset;
  channel.ctfReset = 0;
  // With buffers A and B, the first job reads A and writes B, and the next reads B and writes A.
  std::swap(channel.ctfHistory[0], channel.ctfHistory[1]);
}

// Reads outSel, the stream groups and the pipeline mode, so GetPplInfo must fill those in first.
void CVideoFlowQ8::DeriveDmaEnables(const sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) const {
  using namespace flow_block;
  auto& en = job.dmaEnInfo;
  en = channel.dmaEnInfo;
  if (channel.tileGdcFlags[0] != 0 && job.pplMode != flow_pipeline::kYuvReplay) {
    en[kClr] |= 0x180;
    en[kBes] |= 0x3;
    job.tileGdcParams[0] = static_cast<uint16_t>(channel.frameCompanion[0]);
    job.tileGdcParams[1] = static_cast<uint16_t>(channel.frameCompanion[1]);
  } else {
    // Cleared because the copied channel mask may still have these bits set. The output selection
    // further down can switch the colour bits on again.
    en[kClr] &= ~0x180u;
    en[kBes] &= ~0x3u;
    if (job.pplMode == flow_pipeline::kYuvReplay) en[kBes] |= 0xC;
  }
  if ((job.outSel & 0x01) != 0) {
    // The cap matches the three stream entries that GetPplInfo fills.
    for (size_t i = 0; i < std::min<size_t>(channel.outStrmCount, 3); ++i) {
      const sFlowBaseOutStrmConfig& stream = job.groups[kFlowOutBesProc][i];
      const uint32_t s = ScalerOf(stream);
      // Each scaler has two neighbouring bits: 0x20 and 0x40 for scaler 0, 0x80 and 0x100 for
      // scaler 1, 0x200 and 0x400 for scaler 2. The second is set only for two-plane formats.
      en[kBes] |= 0x20u << 2 * s;
      if (IsTwoPlaneFormat(stream.dmaFormat)) en[kBes] |= 0x40u << 2 * s;
    }
  }
  if ((job.outSel & 0x02) != 0) en[kBayer] |= 0x10;
  if ((job.outSel & 0x04) != 0) {
    en[kClr] |= IsHalfChroma(job.groups[kFlowOutClrProc][0].dmaFormat) ? 0x180 : 0x80;
  }
  if ((job.outSel & 0x10) != 0) en[kRscl] |= 0x8;
}

// Preparing and starting.

int CVideoFlowQ8::PrepareIspEngJob(size_t ch) {
  // Prepares queued frames until the queue is empty, the run limit is reached or a frame has to
  // wait. kPrepared is also the answer when there was nothing to do.
  sChannelInfoQ8& channel = Q8(ch);
  // 1.
  if (!IsReadyToPrepare(channel) || channel.inFrameQ->CountGet() == 0) return kPrepared;
  if (channel.jobPendingCnt >= kMaxPendingRuns) return kPrepared;
  // 2.
  int result = kPrepared;
  // The run count is tested again on each round, because StartRuns raises it. The result keeps an
  // earlier kDropped even if a later frame is prepared.
  while (channel.inFrameQ->CountGet() != 0 && channel.jobPendingCnt <= 2) {
    if (!PrepareOne(channel, result)) break;
  }
  return result;
}

// True means go on with the next frame, after a success or a drop; false means stop. A frame that
// must wait stays at the head and blocks those behind it, which keeps the order. Three free DMA
// managers are demanded up front because a job can need that many.
bool CVideoFlowQ8::PrepareOne(sChannelInfoQ8& channel, int& result) {
  const size_t ch = channel.channel;
  // 2.1
  if (JobsInFlight() > kMaxJobsInFlight || channel.dmaMgrQ->CountGet() < 3) return false;
  // 2.2
  sBuff* entry = EntryAt(channel, 0);
  sIspPipelineInfoQ8& job = *entry->record.job;
  const uint8_t flags = entry->record.flags;
  // 2.3
  if (sFlowInFrameRecord::kWaitForSlot21.in(flags) && !SlotHasFree(ch, slot::kWaitSlot)) {
    result = kWaiting;
    return false;
  }
  // 2.4
  if (job.msMode == 3 && job.stepId == 2 &&
      (channel.step1Job == nullptr || channel.step1Job->seqNum != job.seqNum)) {
    DropOldest(channel);
    result = kDropped;
    return true;
  }
  // 2.5
  if (channel.tileGdcFlags[0] != 0 && job.pplMode != flow_pipeline::kYuvReplay &&
      !SlotHasFree(ch, slot::kTile)) {
    result = kWaiting;
    return false;
  }
  // 2.6
  if (job.msMode == 4 && job.last != 0) {
    const auto* step0 = static_cast<const sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(0));
    const bool pyramids = step0 != nullptr && step0->seqNum == job.seqNum &&
                          step0->out.pyramidLuma != nullptr &&
                          step0->out.pyramidChroma != nullptr && step0->out.pyramidCopy != nullptr;
    // Step 0 must have delivered its three pyramid images and three new buffers must be free. All
    // of this is tested before any buffer is taken, so the drop has nothing to give back.
    if (!pyramids || !SlotHasFree(ch, slot::kPyramidLuma) ||
        !SlotHasFree(ch, slot::kPyramidChroma) || !SlotHasFree(ch, slot::kPyramidCopy)) {
      DropOldest(channel);
      result = kDropped;
      return true;
    }
  }
  // 2.7-2.11
  bool bypass = false;
  if (const int taken = TakeScalerOutputs(channel, job, *entry, bypass); taken != kPrepared) {
    result = taken;
    if (taken == kDropped) {
      DropOldest(channel);
      return true;
    }
    return false;
  }
  bool rsclMissing = false;
  // On failure this also releases the scaler outputs taken just before. A frame that has to wait
  // therefore holds no output buffers and starts afresh on the next attempt.
  if (const int taken = TakeSideOutputs(channel, job, rsclMissing); taken != kPrepared) {
    result = taken;
    if (taken == kDropped) {
      if (rsclMissing && DropDebugLevel() >= vrn::kWarningLevel) {
        CLogger::Log("ch=%d can't get RSCLProc output buf, dropped frame=%d (%d) %d",
                     static_cast<int>(ch), static_cast<int>(entry->record.frameNumber),
                     static_cast<int>(channel.frameDropped), static_cast<int>(job.seqNum));
      }
      DropOldest(channel);
      return true;
    }
    return false;
  }
  // The direct path copies the whole input into stream 0's buffer: a stream smaller than the
  // input, or without a buffer, would be written past its end. Such a frame is dropped.
  if (job.dstEn != 0 && job.pplMode == flow_pipeline::kDirectCopy && !DirectCopyFits(job)) {
    // The outputs go back to their pools before the drop, which then frees a job without them.
    ReleaseOutputs(job);
    if (DropDebugLevel() >= vrn::kWarningLevel) {
      CLogger::Log("ch=%d direct copy of %dx%d does not fit stream 0, dropped frame=%d",
                   static_cast<int>(ch), static_cast<int>(job.input.width),
                   static_cast<int>(job.input.height), static_cast<int>(entry->record.frameNumber));
    }
    DropOldest(channel);
    result = kDropped;
    return true;
  }
  // 2.12
  job.jobId =
      flow_job::Make(FlowIdGet(), static_cast<uint32_t>(ch), job.seqNum, job.passId, job.stepId);
  // The main run uses the job's own word, from which completion finds the channel and the job.
  job.runJobWords[0] = job.jobId;
  // From here the job owns the frame's entry, and FreePplResource returns it. No path below drops
  // the frame, so everything that can fail comes before this line.
  job.frame = TakeEntry(channel);
  job.managers[0] = static_cast<sFlowDmaManager*>(channel.dmaMgrQ->Get());
  // Needs jobId, since Register takes the channel from it. The job then enters pplInfoQ before
  // StartRuns, so that even an immediate completion finds it.
  Register(job, job.dataSrc, eDataDestination{0});
  // 2.13
  if (job.dstEn != 0) ProgramDmas(channel, job);
  // 2.14
  ++job.runCount;
  (void)channel.pplInfoQ->Put(&job);
  // 2.15-2.16
  StartRuns(channel, job, *job.frame);
  // 2.17
  if (job.msMode == 4 && job.last == 0) (void)channel.pplInfoQ2->Put(&job);
  return true;
}

/// Steps 7, 8 and 10: the scaler streams' and the colour processor's outputs.
int CVideoFlowQ8::TakeScalerOutputs(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job,
                                    const sBuff& entry, bool& bypass) {
  const size_t ch = channel.channel;
  const auto meta = flow_meta::Read(entry.count >= 2 ? entry.buffers[sBuff::kMetaData] : nullptr);
  const uint32_t decimation = meta ? meta->flow.hostMetaDataMode.get() : 0;
  const uint32_t rate = meta ? meta->head.frameRate >> 8 : 0;
  // Bypass frames use their own pool slots and may wait for a buffer, where other frames are
  // dropped.
  bypass = sFlowInFrameRecord::kKind2.in(entry.record.flags) ||
           job.pplMode == flow_pipeline::kRawToYuvSlots25;
  bool missing = false;
  if ((job.outSel & 0x01) != 0 && !(job.msMode == 5 && job.stepId == 2)) {
    const sFlowBaseOutStrmConfig& stream0 = job.groups[kFlowOutBesProc][0];
    if (meta && meta->flow.destinationSupplied != 0 && entry.count > sBuff::kDestination &&
        entry.buffers[sBuff::kDestination] != nullptr) {
      job.out.stream0 = entry.buffers[sBuff::kDestination];
      // The frame's entry keeps its reference to this buffer and the job needs a second one, as
      // both are released separately.
      job.out.stream0->Retain();
    } else if (channel.outStrmCount != 0) {
      // Bypass goes before the stream-id flag, which goes before the plain stream slot.
      const size_t from = bypass ? slot::kBypass
                          : sFlowBaseOutStrmConfig::kStreamId.in(stream0.flags) != 0
                              ? slot::kStreamId
                              : slot::kStream;
      job.out.stream0 = TakeBuffer(ch, from);
      missing = job.out.stream0 == nullptr;
    }
    // In the preview decimation mode the service decides frame by frame whether stream 1 is
    // produced. A skipped stream is not a missing buffer, so the frame goes on without it.
    const bool second =
        channel.outStrmCount >= 2 && (decimation != kDecimatePreview ||
                                      ShouldOutputPreivewStrm(ch, entry.record.frameNumber, rate));
    if (!missing && second) {
      const sFlowBaseOutStrmConfig& stream1 = job.groups[kFlowOutBesProc][1];
      job.out.stream1 =
          TakeBuffer(ch, sFlowBaseOutStrmConfig::kStreamId.in(stream1.flags) != 0 ? slot::kStreamId
                                                                                  : slot::kStream);
      missing = job.out.stream1 == nullptr;
    }
  }
  // The colour output follows the same pattern with its own decimation mode, and is not tried once
  // a stream buffer was missing.
  if (!missing && (job.outSel & 0x04) != 0 &&
      !(decimation == kDecimateColour &&
        !ShouldOutputPreivewStrm(ch, entry.record.frameNumber, rate))) {
    job.out.clr = TakeBuffer(ch, bypass ? slot::kClrBypass : slot::kClr);
    missing = job.out.clr == nullptr;
  }
  if (!missing) return kPrepared;
  // 10.
  for (CBuffer** taken : {&job.out.stream0, &job.out.stream1, &job.out.clr}) {
    if (*taken != nullptr) (*taken)->Release();
    *taken = nullptr;
  }
  if (!bypass) return kDropped;
  CBuffer* raw = entry.count > 0 ? entry.buffers[sBuff::kRaw] : nullptr;
  // While the raw buffer's pool has others free, the producer can carry on and this frame may
  // wait. Once that pool is empty the frame is dropped, which gives its raw buffer back. Without a
  // raw buffer it waits.
  const bool producerHasMore =
      raw == nullptr || (raw->PoolGet() != nullptr && raw->PoolGet()->BufferInPoolGet() != 0);
  return producerHasMore ? kWaiting : kDropped;
}

/// Steps 9 and 11: the Bayer processor's and the raw scalers' outputs; `rsclMissing` tells
/// whether the buffer that could not be had was a raw scaler's.
int CVideoFlowQ8::TakeSideOutputs(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job,
                                  bool& rsclMissing) {
  const size_t ch = channel.channel;
  bool missing = false;
  if ((job.outSel & 0x02) != 0) {
    job.out.bayer = TakeBuffer(ch, slot::kBayer);
    missing = job.out.bayer == nullptr;
  }
  // This output is optional: if no pool is bound to the slot it is skipped, and only a bound but
  // empty pool counts as missing.
  if (!missing && (job.outSel & 0x10) != 0 && SlotBound(ch, slot::kRscl0)) {
    job.out.rscl0 = TakeBuffer(ch, slot::kRscl0);
    missing = rsclMissing = job.out.rscl0 == nullptr;
  }
  if (!missing && (job.outSel & 0x08) != 0) {
    // The side slot is preferred while it has a free buffer. Otherwise kRscl1 must deliver, and
    // only its failure counts as missing.
    job.out.rscl1 = SlotBound(ch, slot::kRsclSide) && SlotHasFree(ch, slot::kRsclSide)
                        ? TakeBuffer(ch, slot::kRsclSide)
                        : TakeBuffer(ch, slot::kRscl1);
    missing = rsclMissing = job.out.rscl1 == nullptr;
  }
  if (!missing) return kPrepared;
  ReleaseOutputs(job);
  // While fewer complete frames are queued than the limit, waiting is affordable. With a limit of
  // 3, a count of 2 waits and a count of 3 drops.
  return static_cast<uint16_t>(channel.framesQueuedComplete) < channel.completeFrameLimit
             ? kWaiting
             : kDropped;
}

void CVideoFlowQ8::ReleaseOutputs(sIspPipelineInfoQ8& job) {
  for (CBuffer** taken : {&job.out.stream0, &job.out.stream1, &job.out.clr, &job.out.bayer,
                          &job.out.rscl0, &job.out.rscl1}) {
    if (*taken != nullptr) (*taken)->Release();
    *taken = nullptr;
  }
}

// Equal sizes fit, and both dimensions must be large enough. PrepareOne asks only after the
// buffers have been taken, so a null stream 0 really means none was provided.
bool CVideoFlowQ8::DirectCopyFits(const sIspPipelineInfoQ8& job) {
  const sFlowBaseOutStrmConfig& stream = job.groups[kFlowOutBesProc][0];
  return job.out.stream0 != nullptr && stream.width >= job.input.width &&
         stream.height >= job.input.height;
}

void CVideoFlowQ8::ProgramDmas(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  // Each case sets up the DMAs for its kind of input. The slots-25 variant shares the ordinary raw
  // path, as the two differ only in the buffers taken earlier.
  switch (job.pplMode) {
    case flow_pipeline::kRawToYuv:
    case flow_pipeline::kRawToYuvSlots25:
      PrepareDmaRaw2Yuv(channel, job);
      break;
    case flow_pipeline::kYuvToYuv:
      PrepareDmaYuv2Yuv(channel, job);
      break;
    case flow_pipeline::kYuvReplay:
      PrepareDmaYuvReplay(channel, job);
      break;
    case flow_pipeline::kDirectCopy:
      PrepareDmaDirect(channel, job);
      break;
    case flow_pipeline::kSensorCopy:
      PrepareDmaSif2BesBitPerfect(channel, job);
      break;
    default:  // Mode 3 runs nothing on the engine.
      break;
  }
}

void CVideoFlowQ8::AttachSyncBuffers(sIspPipelineInfoQ8& job, CBuffer* image, CBuffer* meta,
                                     CBuffer* second, CBuffer* vision) {
  sFlowSyncRecord* record = job.syncRecord;
  if (record == nullptr || !SyncOutputEnabled()) return;
  CBuffer* const attached[sFlowSyncRecord::kBuffers] = {image, meta, second, vision};
  for (size_t i = 0; i < sFlowSyncRecord::kBuffers; ++i) {
    // The first buffer attached to a place stays there. A repeated call neither replaces it nor
    // counts it again, so count equals the number of filled places.
    if (attached[i] == nullptr || record->buffers[i] != nullptr) continue;
    attached[i]->Retain();
    record->buffers[i] = attached[i];
    ++record->count;
  }
  // Only a new record moves to collecting; one that is already complete or dropped keeps its
  // state.
  if (record->state == sFlowSyncRecord::kNew) record->state = sFlowSyncRecord::kCollecting;
}

/// Steps 15 and 16: nothing runs, the runs wait, one run starts alone, or the job's runs start
/// as a group.
void CVideoFlowQ8::StartRuns(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job, const sBuff& entry) {
  CIspEngineClientQ8* client = channel.engineClient;
  if (job.dstEn == 0 || job.pplMode == flow_pipeline::kNoEngineRun) {
    // The sync record gets the images of the frame's first job, the same one OutputFrame sends in
    // mpMode 3.
    if (job.mpMode == 3 && job.last != 0 && job.syncRecord != nullptr && SyncOutputEnabled()) {
      if (auto* first = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(0))) {
        const sBuff* frame = first->frame;
        AttachSyncBuffers(job, first->out.stream0,
                          frame != nullptr ? frame->buffers[sBuff::kMetaData] : nullptr,
                          frame != nullptr ? frame->buffers[2] : nullptr, first->out.vision[0]);
      }
    }
    // Counted as a run although the engine does nothing, because the acknowledgement goes through
    // normal completion, which takes one off again.
    ++channel.jobPendingCnt;
    SendIspEngJobDoneAck(job.jobId);
    return;
  }
  // A frame with this flag starts only when nothing is running and nothing is deferred, so it
  // cannot overtake earlier runs.
  const bool hold = sFlowInFrameRecord::kHoldWhilePending.in(entry.record.flags) &&
                    (channel.jobPendingCnt != 0 || !channel.ispJobQ->IsEmpty());
  // Defers every run of the job, so a group is not split by the limit. The completion code starts
  // them later.
  if (channel.jobPendingCnt > 2 || hold) {
    for (size_t run = 0; run < job.runCount; ++run) DeferRun(channel, job, run);
    return;
  }
  if (job.runCount == 1) {
    (void)client->SourceGo(job.dataSrc, job.requestSlot, job.managers[0]->index, job.jobId, 0, 0,
                           false);
    ++channel.jobPendingCnt;
    return;
  }
  // Holding the lock over the loop places the group's requests together. Held-back runs are
  // deferred and not counted as pending until StartDeferred sends them.
  CIspEngineServer::lockCmpnReq();
  for (size_t run = 0; run < job.runCount; ++run) {
    if (job.heldBack[run] != 0) {
      DeferRun(channel, job, run);
      continue;
    }
    (void)client->SourceGo(job.runSources[run], job.requestSlot, job.managers[run]->index,
                           job.runJobWords[run], 0, 1, false);
    ++channel.jobPendingCnt;
  }
  CIspEngineServer::unlockCmpnReq();
}

// Copies what SourceGo will need into a pooled record. The group source equals the run's own
// source for a one-run job, which StartHeldBackAfterCompletion uses to tell the two kinds apart.
// With 3 runs, run 2 is marked as the job's last.
void CVideoFlowQ8::DeferRun(sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job, size_t run) {
  auto* deferred = static_cast<sFlowDeferredJob*>(DeferredJobPoolGet()->Get());
  if (deferred == nullptr) return;
  *deferred = sFlowDeferredJob{
      .requestSlot = job.requestSlot,
      .dmaManagerIndex = job.managers[run] != nullptr ? job.managers[run]->index : 0,
      .jobWord = job.runJobWords[run],
      .dataSource = job.runSources[run],
      .groupSource = job.runCount > 1 ? kGroupSource : job.runSources[run],
      .lastOfJob = static_cast<uint8_t>(run + 1 == job.runCount),
      .heldBack = job.heldBack[run]};
  // A record the queue refused goes straight back to its pool.
  if (channel.ispJobQ->Put(deferred) != 0) (void)DeferredJobPoolGet()->Return(deferred);
}

// The caller still owns the record and returns it to the pool afterwards. The run counts as
// pending from here, not from when it was deferred.
void CVideoFlowQ8::StartDeferred(sChannelInfoQ8& channel, const sFlowDeferredJob& run,
                                 bool grouped) {
  (void)channel.engineClient->SourceGo(run.dataSource, run.requestSlot, run.dmaManagerIndex,
                                       run.jobWord, 0, grouped ? 1 : 0, false);
  ++channel.jobPendingCnt;
}

// Preparation calls this before the runs start, and CompleteHead calls it again for each run
// source with destination 0. A channel without an engine client is left alone.
void CVideoFlowQ8::Register(const sIspPipelineInfoQ8& job, uint32_t source,
                            eDataDestination destination) {
  const sChannelInfoQ8& channel = Q8(flow_job::kChannel.in(job.jobId));
  if (channel.engineClient != nullptr) {
    (void)channel.engineClient->DataDestinationConfig(source, destination, job.requestSlot);
  }
}
