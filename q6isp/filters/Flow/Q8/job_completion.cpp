// Completion: an engine run's done, matched to its job; held-back runs started; the oldest jobs
// whose runs are all done handed to the outputs in order and freed. Dropping a queued frame does
// the same bookkeeping and tells algorithm control.
#include <algorithm>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Flow/Q8/frame_meta.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"

namespace {
constexpr uint32_t kCarryFlag = 1u << 16;

// A job owns the closed range from its first run's word to its last, which relies on the words
// rising from run to run. The test for zero runs comes first because runCount - 1 would wrap.
bool Within(const sIspPipelineInfoQ8& job, uint32_t jobWord) {
  return job.runCount != 0 && job.runJobWords[0] <= jobWord &&
         jobWord <= job.runJobWords[job.runCount - 1];
}
}  // namespace

// Also hands back the job's place in the queue, which tells the caller whether it is the head. If
// nothing matches, position equals the queue's length and the result is null.
sIspPipelineInfoQ8* CVideoFlowQ8::FindJob(sChannelInfoQ8& channel, uint32_t jobWord,
                                          size_t& position) {
  for (position = 0; position < channel.pplInfoQ->CountGet(); ++position) {
    auto* job = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ->PeekByIndex(position));
    if (Within(*job, jobWord)) return job;
  }
  return nullptr;
}

// Takes one finished run at a time. Runs may finish out of order, but jobs leave pplInfoQ only
// from the head, so the outputs keep the order in which jobs were prepared.
void CVideoFlowQ8::ProcessIspEngJobDone(uint32_t jobWord) {
  const size_t ch = flow_job::kChannel.in(jobWord);
  if (ChannelInfoGet(ch) == nullptr) return;
  sChannelInfoQ8& channel = Q8(ch);
  // 1.
  size_t position = 0;
  sIspPipelineInfoQ8* job = FindJob(channel, jobWord, position);
  if (job != nullptr) {
    ++job->runsDone;
    job->allRunsDone = job->runsDone == job->runCount;
  }
  // Counts the run here unless it was its job's last one. For the last run CompleteHead does the
  // counting, so no run is taken off jobPendingCnt twice.
  if (job == nullptr || job->allRunsDone == 0) {
    if (channel.jobPendingCnt != 0) --channel.jobPendingCnt;
    ++channel.jobDoneCnt;
    // With nothing running, no later completion would wake the deferred runs, so one is started
    // now.
    if (channel.jobPendingCnt == 0) {
      if (auto* held = static_cast<sFlowDeferredJob*>(channel.ispJobQ->Get())) {
        StartDeferred(channel, *held, true);
        (void)DeferredJobPoolGet()->Return(held);
      }
    }
  }
  // 2.
  if (job != nullptr && position == 0) {
    // One completion can free several jobs. If B finishes before A, it is only marked; when A at
    // the head finishes, this loop completes A and then B.
    while (auto* head = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ->PeekByIndex(0))) {
      if (head->allRunsDone == 0) break;
      CompleteHead(channel);
    }
  }
  // 9.
  if (AnyFrameQueued()) os::Signal(OwnSemaphore());
}

/// Steps 3-8 for the head job of pplInfoQ, all of whose runs are done.
void CVideoFlowQ8::CompleteHead(sChannelInfoQ8& channel) {
  // The job leaves the queue here, and from now on only this call holds it until FinishJob frees
  // it or parks it in pplInfoQ2.
  auto& job = *static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ->Get());
  // 3.
  for (size_t run = 0; run < job.runCount; ++run) {
    Register(job, job.runSources[run], eDataDestination{0});
  }
  // 4.
  if (StateGet(channel) == kRunning) StartHeldBackAfterCompletion(channel);
  // 5.
  if (channel.jobPendingCnt != 0) --channel.jobPendingCnt;
  ++channel.jobDoneCnt;
  // 6.
  if (job.last != 0) {
    // In msMode 3 the images belong to the step-1 job that FinishJob parked in pplInfoQ2. That job
    // is output and freed here, while the finishing job goes through FinishJob below.
    if (job.msMode == 3) {
      if (auto* step1 = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->Get())) {
        OutputFrame(channel, *step1);
        FreePplResource(*step1, channel);
      }
    } else {
      OutputFrame(channel, job);
      // Must follow OutputFrame, which takes the raw image from the step-0 job freed here.
      if (job.msMode == 4) FreeSecondQueueJobs(channel, job.seqNum);
    }
  } else if (job.msMode == 4 && job.stepId == 0 && job.out.pyramidLuma != nullptr) {
    const auto meta = flow_meta::Read(job.frame != nullptr ? job.frame->buffers[1] : nullptr);
    if (meta && meta->flow.fdPyramidFlag != 0) OutputFDPyr(channel, job);
  }
  // 7.
  if (StateGet(channel) == kStopping) {
    if (channel.jobPendingCnt == 0) {
      while (auto* held = static_cast<sFlowDeferredJob*>(channel.ispJobQ->Get())) {
        (void)DeferredJobPoolGet()->Return(held);
        if (auto* other = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ->Get())) {
          FreePplResource(*other, channel);
        }
      }
      // Posted only once jobPendingCnt is 0, so a stop with runs still on the engine waits for a
      // later completion.
      PostEvent(channel, kLastRunCompleted);
    }
  } else {
    OutputAlgData(channel, job);
  }
  // 8.
  FinishJob(channel, job);
}

void CVideoFlowQ8::StartHeldBackAfterCompletion(sChannelInfoQ8& channel) {
  auto* first = static_cast<sFlowDeferredJob*>(channel.ispJobQ->PeekByIndex(0));
  if (first == nullptr) return;
  // DeferRun gives the run of a one-run job its own source as group source, so equality means it
  // can start alone, without the server's lock.
  if (first->dataSource == first->groupSource) {
    (void)channel.ispJobQ->Get();
    StartDeferred(channel, *first, false);
    (void)DeferredJobPoolGet()->Return(first);
    return;
  }
  // The runs of one job are started as a group, and the lock keeps other holders of it from
  // placing a request between them.
  CIspEngineServer::lockCmpnReq();
  while (auto* run = static_cast<sFlowDeferredJob*>(channel.ispJobQ->PeekByIndex(0))) {
    (void)channel.ispJobQ->Get();
    StartDeferred(channel, *run, true);
    // Read before the record goes back to the pool, where it may be reused.
    const bool last = run->lastOfJob != 0;
    (void)DeferredJobPoolGet()->Return(run);
    if (last) break;
    const auto* next = static_cast<const sFlowDeferredJob*>(channel.ispJobQ->PeekByIndex(0));
    // A held-back run ends this batch and waits for the next completion. With flags 0, 0, 1 the
    // first call starts runs 0 and 1, the next starts run 2. The first run in the queue starts
    // whatever its flag says.
    if (next == nullptr || next->heldBack != 0) break;
  }
  CIspEngineServer::unlockCmpnReq();
}

// Decides who owns the job from here on: it is freed, or kept in pplInfoQ2 for a later job of the
// same frame.
void CVideoFlowQ8::FinishJob(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  if (job.last != 0) {
    FreePplResource(job, channel);
    if ((job.passId != 0 && job.mpMode == 3) || job.msMode == 5) {
      if (auto* kept = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->Get())) {
        FreePplResource(*kept, channel);
      }
    }
    return;
  }
  const auto meta = flow_meta::Read(job.frame != nullptr ? job.frame->buffers[1] : nullptr);
  if (job.passId == 0 && job.mpMode != 0 && meta && (meta->multiPass & kCarryFlag) != 0) {
    if (channel.carriedBayer != nullptr) channel.carriedBayer->Release();
    // The reference moves to the channel. Clearing the job's pointer keeps FreePplResource from
    // releasing the buffer that later frame outputs will send.
    channel.carriedBayer = std::exchange(job.out.bayer, nullptr);
    FreePplResource(job, channel);
    return;
  }
  const bool lastStep = job.stepId == channel.stepCounts[job.msMode] - 1;
  // These jobs are needed after their own completion: OutputFrame or CompleteHead reads them from
  // pplInfoQ2 when the frame's last job is done. A step-1 job whose step 2 was dropped has no such
  // reader and is freed below.
  if ((lastStep && job.mpMode == 3) || (job.msMode == 5 && job.stepId == 1) ||
      (job.msMode == 3 && job.stepId == 1 && job.companionDropped == 0)) {
    (void)channel.pplInfoQ2->Put(&job);
    return;
  }
  if (job.msMode == 4) return;  // Kept where preparation put it.
  FreePplResource(job, channel);
}

void CVideoFlowQ8::FreeSecondQueueJobs(sChannelInfoQ8& channel, uint32_t seqNum) {
  for (size_t i = 0; i < channel.pplInfoQ2->CountGet();) {
    auto* kept = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(i));
    if (kept->seqNum != seqNum) {
      // The index moves on only past a job that stays. After a removal the next job has slid into
      // the same place.
      ++i;
      continue;
    }
    (void)channel.pplInfoQ2->RemoveByIndex(i);
    FreePplResource(*kept, channel);
  }
}

void CVideoFlowQ8::ReturnDeferredRuns(sChannelInfoQ8& channel) {
  while (auto* held = static_cast<sFlowDeferredJob*>(channel.ispJobQ->Get())) {
    (void)DeferredJobPoolGet()->Return(held);
  }
}

// Undoes what GetPplInfo and PrepareOne acquired. Each pointer is cleared after its release, and
// null ones are skipped, so a half-prepared job can be freed too.
void CVideoFlowQ8::FreePplResource(sIspPipelineInfoQ8& job, sChannelInfoQ8& channel) {
  auto& out = job.out;
  for (CBuffer** held :
       {&out.stream0,       &out.stream1,     &out.clr,       &out.bayer,      &out.rscl0,
        &out.rscl1,         &out.stats0,      &out.stats1,    &out.rsclPool0,  &out.rsclPool1,
        &out.rawSide,       &out.rsm,         &out.msnr,      &out.clrSide[0], &out.clrSide[1],
        &out.tile,          &out.vision[0],   &out.vision[1], &out.vision[2],  &out.pyramidLuma,
        &out.pyramidChroma, &out.pyramidCopy, &out.hueMap}) {
    if (*held != nullptr) (*held)->Release();
    *held = nullptr;
  }
  for (sFlowPersistentTable& table : job.persistent) {
    if (table.buffer != nullptr) table.buffer->Release();
    table.buffer = nullptr;
  }
  for (sFlowBaseStatsBufferInfo& stats : job.stats) {
    if (stats.configuration != nullptr) stats.configuration->Release();
    stats.configuration = nullptr;
  }
  if (job.frame != nullptr) {
    for (CBuffer*& buffer : std::span(job.frame->buffers).first(job.frame->count)) {
      if (buffer != nullptr) buffer->Release();
      buffer = nullptr;
    }
    ReturnEntry(job.frame);
    job.frame = nullptr;
  }
  for (sFlowDmaManager*& manager : job.managers) {
    if (manager == nullptr) continue;
    // The manager must be quiet before it returns to the queue, where the next job takes it.
    manager->manager->DisableAllDMABySource(job.dataSrc);
    (void)channel.dmaMgrQ->Put(manager);
    manager = nullptr;
  }
  // PrepareOne compares later frames with step1Job, so it must not keep pointing at a record that
  // is back in the pool.
  if (channel.step1Job == &job) channel.step1Job = nullptr;
  (void)jobPool_->Return(&job);
}

// Handles a frame that never reached the engine. The order matters: PostDropped still reads the
// job, so the job is freed last.
void CVideoFlowQ8::DropFrame(sBuff* entry) {
  const size_t ch = entry->sourcePipe / kInputsPerChannel;
  sChannelInfoQ8& channel = Q8(ch);
  sIspPipelineInfoQ8* job = entry->record.job;
  // 1.
  for (CBuffer*& buffer : std::span(entry->buffers).first(entry->count)) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
  // 2.
  PostDropped(channel, *entry);
  if (job == nullptr) {
    // No job record was left for the frame at its arrival: it counts as its record would have.
    if (channel.frameRate < channel.seqNum) ++channel.recentDrops;
    // The next job that uses the history buffers takes this flag over and clears it in
    // TakeCtfHistory.
    channel.ctfReset = 1;
    channel.frameDropped += IsLastOf(channel, PassOf(entry->info), entry->info.stepId) ? 1 : 0;
    return;
  }
  // 3.
  if (job->syncRecord != nullptr && SyncOutputEnabled()) {
    job->syncRecord->state = sFlowSyncRecord::kDropped;
    CheckSyncBufferQ();
  }
  // 4. Drops of the first second after the start are not reported.
  if (channel.frameRate < channel.seqNum) ++channel.recentDrops;
  channel.ctfReset = 1;
  // 5.
  channel.framesQueuedComplete -= job->last;
  // last is 0 or 1, so a frame split into several jobs counts as one dropped frame.
  channel.frameDropped += job->last;
  // 6.
  if (job->msMode == 3 && job->stepId == 2) DropCompanion(channel, *job, 1);
  // A dropped last step makes step 0 useless, just as a dropped step 2 does to step 1 in msMode 3
  // on the line above.
  if (job->msMode == 4 && job->last != 0) DropCompanion(channel, *job, 0);
  // 7.
  FreePplResource(*job, channel);
}

/// The earlier step of a dropped frame: marked while it is in flight, else freed.
void CVideoFlowQ8::DropCompanion(sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job,
                                 uint8_t step) {
  for (size_t i = 0; i < channel.pplInfoQ->CountGet(); ++i) {
    auto* other = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ->PeekByIndex(i));
    if (other->seqNum == job.seqNum && other->stepId == step) {
      // The engine may still be writing into this job's buffers, so it is only marked, and
      // completion deals with it.
      other->companionDropped = 1;
      return;
    }
  }
  if (step == 1) {
    for (size_t i = 0; i < channel.pplInfoQ2->CountGet(); ++i) {
      auto* kept = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(i));
      if (kept->seqNum != job.seqNum) continue;
      (void)channel.pplInfoQ2->RemoveByIndex(i);
      FreePplResource(*kept, channel);
      return;
    }
    return;
  }
  FreeSecondQueueJobs(channel, job.seqNum);
}
