// The flow's intake and scheduling: frames are queued a channel at a time (eight at most, the
// oldest dropped beyond), each queued frame is prepared once the channel is ready, and the engine's
// completions come back onto the flow's task through input 1.
#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Flow/CFlowBase.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CFlowBase";
/// The decimated stage of the preview stream.
constexpr uint16_t kPreviewSlot = 17;

using q6isp::wire::sFrameExtraInfo;

uint8_t FlagsOf(const sFrameExtraInfo& info) {
  using R = sFlowInFrameRecord;
  return static_cast<uint8_t>(R::kKind2.of(info.frameKind == q6isp::wire::kFrameKindBypass) |
                              R::kNoRawOutput.of((info.option & 0x01) != 0) |
                              R::kWaitForSlot21.of((info.option & 0x08) != 0) |
                              R::kHoldWhilePending.of((info.option & 0x10) != 0));
}
}  // namespace

void CFlowBase::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                std::span<std::byte> extra) {
  const size_t ch = input / kInputsPerChannel;
  sChannelInfoBase* channel = ChannelInfoGet(ch);
  if (channel == nullptr) {
    CMultiFilter::BufferProcessor(input, buffers, extra);
    return;
  }
  switch (input % kInputsPerChannel) {
    case kFrameInput:
      TakeFrame(*channel, input, buffers, extra);
      return;
    case kSyncInput:
      TakeSyncInput(input, buffers, extra);
      return;
    default:
      CMultiFilter::BufferProcessor(input, buffers, extra);
      return;
  }
}

/// Step 2: the frame rate from the first frame; drops reported once a 256 frames.
void CFlowBase::ReportDrops(sChannelInfoBase& channel, uint32_t frameNumber,
                            std::span<CBuffer*> buffers) {
  if (frameNumber == 0 && buffers.size() >= 2 && buffers[1] != nullptr) {
    if (const auto meta = base::Load<q6isp::sMetaDataHead>(buffers[1]->DataGet(0))) {
      channel.frameRate = meta->frameRate >> 8;
    }
  }
  if ((frameNumber == 0 || (frameNumber & 0xFF) == 0) && channel.recentDrops != 0) {
    if (dropLevel_ >= vrn::kErrorLevel) {
      CLogger::Log("flow=%d, ch=%ld seq=%d: %d frames dropped over last 256 frames",
                   static_cast<int>(flowId_), static_cast<long>(channel.channel),
                   static_cast<int>(channel.seqNum), static_cast<int>(channel.recentDrops));
    }
    channel.recentDrops = 0;
  }
}

void CFlowBase::TakeFrame(sChannelInfoBase& channel, size_t input, std::span<CBuffer*> buffers,
                          std::span<std::byte> extra) {
  sFrameExtraInfo info{};
  std::memcpy(&info, extra.data(), std::min(extra.size(), sizeof info));
  ReportDrops(channel, info.frameNumber, buffers);
  if (channel.frameSemaphore != 0) os::Signal(static_cast<os::Semaphore>(channel.frameSemaphore));
  // The entry keeps the message's references. Without an entry or a job record left the
  // arriving frame is dropped, and algorithm control told, as any dropped frame.
  auto* entry = static_cast<sEntry*>(inFramePool_->Get());
  sBuff spare{};
  auto& frame = entry != nullptr ? *reinterpret_cast<sBuff*>(&entry->buffers) : spare;
  static_assert(sizeof(sBuff) <= sizeof(sEntry) - offsetof(sEntry, buffers));
  frame = sBuff{.sourcePipe = static_cast<uint32_t>(input),
                .count = static_cast<uint32_t>(std::min(buffers.size(), sBuff::kBuffers))};
  std::copy_n(buffers.begin(), frame.count, frame.buffers);
  for (size_t i = frame.count; i < buffers.size(); ++i) {
    if (buffers[i] != nullptr) buffers[i]->Release();
  }
  frame.info = info;
  frame.record = {.frameNumber = info.frameNumber,
                  .word1 = uint32_t{info.width} | uint32_t{info.height} << 16,
                  .flags = FlagsOf(info),
                  .job = entry != nullptr ? GetPplInfo(info, channel.channel) : nullptr};
  if (frame.record.job == nullptr) {
    DropFrame(&frame);
    if (entry != nullptr) ReturnEntry(&frame);
    channel.lastPrepareDropped = 1;
    return;
  }
  channel.framesQueuedComplete += JobIsLast(*frame.record.job) ? 1 : 0;
  entry->type = eCListMsgCmdType::kBufferReferences;
  (void)channel.inFrameQ->Put(entry);
  const int result = PrepareIspEngJob(channel.channel);
  if (result == 2) channel.lastPrepareDropped = 1;
  if (result == 3) ++channel.oppMissed;
  if (channel.inFrameQ->CountGet() >= kInFrameDepth) {
    sBuff* oldest = EntryAt(channel, 0);
    const uint32_t number = oldest->record.frameNumber;
    DropOldest(channel);
    VRN_ERROR("flow=%d, ch=%d inputFrameBufQ is full (%d,%d), drop frame=%d (%d) %d %d",
              static_cast<int>(flowId_), static_cast<int>(channel.channel),
              static_cast<int>(channel.framesQueuedComplete),
              static_cast<int>(channel.ispJobQ->CountGet() + channel.pplInfoQ->CountGet() + 8),
              static_cast<int>(number), static_cast<int>(channel.frameDropped),
              static_cast<int>(channel.jobPendingCnt), static_cast<int>(JobsQueuedEverywhere()));
  }
}

sBuff* CFlowBase::EntryAt(const sChannelInfoBase& channel, size_t index) const {
  sEntry* entry = channel.inFrameQ->PeekByIndex(index);
  return entry != nullptr ? reinterpret_cast<sBuff*>(&entry->buffers) : nullptr;
}

sBuff* CFlowBase::TakeEntry(sChannelInfoBase& channel) {
  sEntry* entry = channel.inFrameQ->Get(nullptr);
  return entry != nullptr ? reinterpret_cast<sBuff*>(&entry->buffers) : nullptr;
}

void CFlowBase::ReturnEntry(sBuff* frame) {
  if (frame == nullptr) return;
  auto* entry =
      reinterpret_cast<sEntry*>(reinterpret_cast<std::byte*>(frame) - offsetof(sEntry, buffers));
  (void)inFramePool_->Return(entry);
}

void CFlowBase::DropOldest(sChannelInfoBase& channel) {
  sBuff* oldest = TakeEntry(channel);
  if (oldest == nullptr) return;
  DropFrame(oldest);
  ReturnEntry(oldest);
  channel.lastPrepareDropped = 1;
}

bool CFlowBase::IsReadyToPrepare(sChannelInfoBase& channel) {
  // 1.
  if (StateGet(channel) != kRunning || channel.inFrameQ->CountGet() == 0) return false;
  // 2.
  if (channel.framesQueuedComplete == 0) return !channel.dmaMgrQ->IsEmpty();
  // 3.
  if (static_cast<uint16_t>(channel.framesQueuedComplete) > channel.completeFrameLimit) {
    DropOldest(channel);
    return true;
  }
  // 4.
  const size_t queued =
      channel.pplInfoQ->CountGet() + channel.pplInfoQ2->CountGet() + channel.inFrameQ->CountGet();
  if ((queued & 0xFFFF) < channel.queueThreshold) return true;
  // 5.
  if (!AnyJobQueued()) DropOldest(channel);
  return true;
}

bool CFlowBase::AnyJobQueued() const {
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    const sChannelInfoBase* c = channels_[ch];
    if (c != nullptr && c->ispJobQ != nullptr &&
        (!c->ispJobQ->IsEmpty() || !c->pplInfoQ->IsEmpty())) {
      return true;
    }
  }
  return false;
}

bool CFlowBase::AnyFrameQueued() const {
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    const sChannelInfoBase* c = channels_[ch];
    if (c != nullptr && c->inFrameQ != nullptr && c->inFrameQ->CountGet() != 0) return true;
  }
  return false;
}

size_t CFlowBase::JobsInFlight() const {
  size_t jobs = 0;
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    const sChannelInfoBase* c = channels_[ch];
    if (c != nullptr && c->pplInfoQ != nullptr) {
      jobs += c->pplInfoQ->CountGet() + c->pplInfoQ2->CountGet();
    }
  }
  return jobs;
}

size_t CFlowBase::JobsQueuedEverywhere() const {
  size_t jobs = 0;
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    const sChannelInfoBase* c = channels_[ch];
    if (c != nullptr && c->ispJobQ != nullptr) {
      jobs += c->ispJobQ->CountGet() + c->pplInfoQ->CountGet();
    }
  }
  return jobs;
}

int CFlowBase::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore != OwnSemaphore()) return ExtraSignalProcessor(semaphore);
  const size_t last = static_cast<size_t>(lastOutputChannel_);
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    const sChannelInfoBase* c = channels_[ch];
    if (ch != last && c != nullptr && c->inFrameQ->CountGet() != 0) (void)PrepareIspEngJob(ch);
  }
  if (const sChannelInfoBase* c = ChannelInfoGet(last); c != nullptr) (void)PrepareIspEngJob(last);
  return 0;
}

int CFlowBase::ExtraSignalProcessor(os::Semaphore semaphore) {
  VRN_ERROR("unsupported signal=%d\n", static_cast<int>(semaphore));
  return 0;
}

/// The engine client hands the completed run's user word, the job word, as the last word.
int CFlowBase::IspEngineCallback(void* context, uint32_t, eQeltInterruptSource, uint32_t,
                                 uint32_t jobWord) {
  auto* flow = static_cast<CFlowBase*>(context);
  if (flow_job::kFlowId.in(jobWord) != flow->flowId_) return 1;
  flow->PostJobDone(jobWord);
  return 0;
}

void CFlowBase::SendIspEngJobDoneAck(uint32_t jobWord) { PostJobDone(jobWord); }

/// The loop-back: command 7 into input 1 of the job's channel, without waiting.
void CFlowBase::PostJobDone(uint32_t jobWord) {
  const size_t ch = flow_job::kChannel.in(jobWord);
  const sFlowJobDoneCommand command{.channel = ch, .jobWord = jobWord};
  CPipe* pipe = ch < channelCount_ ? InputGet(PipeIndexGet(ch, 0, kJobDoneInput)) : nullptr;
  const vrnMsg message =
      vrnMsg::Command(NextMessageSequence(), flow_code::kIspEngJobDone, vrn::BytesOf(command));
  if (pipe == nullptr || pipe->Post(message, os::kNoWait) != 0) {
    VRN_ERROR("IspEngine Job Ack queue is overflowed for ch=%d", static_cast<int>(ch));
  }
}

bool CFlowBase::ShouldOutputPreivewStrm(size_t ch, uint32_t frameNumber, uint32_t rate) const {
  CPipelineDecimationService* service = CPipelineDecimationService::instance;
  if (service == nullptr) return true;
  float interval = 0;
  int32_t slot = -1;
  int32_t row = -1;
  (void)ch;
  return service->IsSlotReadyToRun(kPreviewSlot, 0, frameNumber, interval, slot,
                                   static_cast<float>(rate), row);
}
