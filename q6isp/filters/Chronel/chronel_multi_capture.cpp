// A still capture of a synchronised group: the request on any channel of the group takes the
// selected frames from the master's history, finds each partner's frame with the same sync tag,
// and sends master and partners out together on the master's port 0 through the multi-capture
// machine.
#include <algorithm>

#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_multi_capture";

namespace multi_cap_event {
inline constexpr int kCapture = 0, kCollected = 1, kNoGroup = 2, kSent = 3;
}
constexpr int kMultiCapIdle = 0;

}  // namespace

uint32_t CChronelQ5::PartnersOf(size_t master) const {
  const uint8_t group = groupOfChannel[master];
  return group < kGroups ? syncGroups[group].channelMask & ~(1u << master) : 0;
}

bool CChronelQ5::StillMaskValid(size_t ch, uint32_t mask) {
  const uint8_t group = groupOfChannel[ch];
  const uint32_t active = group < kGroups ? syncGroups[group].activeMask : 0;
  if ((mask & ~active) == 0) return true;
  VRN_ERROR("channel %u is not valid for still captire channel mask 0x%x\n",
            static_cast<unsigned>(ch), mask);
  return false;
}

int CChronelQ5::CmdSnapShot(ChChronelDescr& d, sChronelSnapShot& request) {
  const bool multi = chronel_channel_word::kMultiCamera.in(request.channel);
  const auto mask = static_cast<uint32_t>(chronel_channel_word::kMask.in(request.channel));
  if (request.frameCount == 0) {
    if (!multi) {
      VRN_WARNING("XH: numOfReqFrames zero but multibit is not set\n");
      return 0;
    }
    (void)StillMaskValid(d.channel, mask);
    stillMask = mask;
    stillMaskCopy = mask;
    return 0;
  }
  for (ChChronelDescr& channel : descr_) {
    channel.keepInQueue = request.retain != 0 ? 1 : 0;
    channel.captureTag = request.bracketTag;
    channel.selectionType = static_cast<eChronelSelection>(request.frameStoreType);
    channel.bracketIndex = 0;
  }
  if (!multi) return CChronel::CmdSnapShot(d, request);
  return MultiCameraRequest(d, request);
}

int CChronelQ5::MultiCameraRequest(ChChronelDescr& d, sChronelSnapShot& request) {
  const uint8_t group = groupOfChannel[d.channel];
  const uint8_t master = group < kGroups ? syncGroups[group].master : kNone;
  if (master >= kChannels) {
    VRN_ERROR("XH: master chennel has not determined yet for channel %u\n",
              static_cast<unsigned>(d.channel));
    return 1;
  }
  const auto mask = static_cast<uint32_t>(chronel_channel_word::kMask.in(request.channel));
  (void)StillMaskValid(d.channel, mask);
  stillMask = mask;
  stillMaskCopy = mask;
  if (startedCount < 2 || (multiCapFsm != nullptr && CFSM::Get(multiCapFsm) != kMultiCapIdle))
    return 1;

  ChChronelDescr& m = descr_[master];
  multiCapture = true;
  const int result =
      request.requestType != 0 ? IndexedRequest(m, request) : SelectionRequest(m, request);
  multiCapture = false;
  if ((m.captureTag & sChronelSnapShot::kKeepCaptureState) == 0) {
    for (ChChronelDescr& channel : descr_) ResetCaptureParams(channel);
  }
  if ((request.bracketTag & sChronelSnapShot::kKeepCaptureState) == 0) {
    stillMask = 0;
    stillMaskCopy = 0;
  }
  return result;
}

void CChronelQ5::FramesProcess(ChChronelDescr& d, int selected, int hold, int count,
                               eAEBracketingMode mode, eCIspCaptureFrameType type) {
  if (!multiCapture) {
    CChronel::FramesProcess(d, selected, hold, count, mode, type);
    return;
  }
  const uint32_t partners = PartnersOf(d.channel);
  // The index list's keep flag and requested index hold for the whole group.
  for (size_t ch = 0; ch < kChannels; ++ch) {
    if ((partners >> ch & 1u) == 0) continue;
    descr_[ch].keepInQueue = d.keepInQueue;
    descr_[ch].requestedIndex = d.requestedIndex;
  }
  const int queued = static_cast<int>(d.frameQueue->CountGet());
  if (queued == 0) return;
  const int lo = std::max(selected - count, -1);
  const int hi = std::min(selected - count >= -1 ? selected : count - 1, queued - 1);
  const auto handOver = [&](sFrameDescriptor* frame, int index) {
    q6isp::sMetaData* const r =
        chronel::RecordOf(frame->frame().references[chronel_slot::kMetaData]);
    if (r != nullptr) {
      r->ltm.brM = static_cast<uint8_t>(mode);
      r->history.captureFrameType = static_cast<uint8_t>(type);
      r->history.captureFrameType32 = type;
      if (mode != kNoBracketing) r->history.ltmReplace = 1;
    }
    captureType = type;
    if (mode != kNoBracketing && index == hold) {
      CBuffer* const* const slots = frame->frame().references;
      if (d.capturedLtm != nullptr) d.capturedLtm->Release();
      if (d.capturedMeta != nullptr) d.capturedMeta->Release();
      d.capturedLtm = slots[chronel_slot::kLtm];
      d.capturedMeta = slots[chronel_slot::kMetaData];
      if (d.capturedLtm != nullptr) d.capturedLtm->Retain();
      if (d.capturedMeta != nullptr) d.capturedMeta->Retain();
    }
    captureFrame = frame;
    captureMaster = static_cast<uint8_t>(d.channel);
    if (multiCapFsm != nullptr) (void)CFSM::PostCallback(multiCapFsm, multi_cap_event::kCapture);
  };
  if (d.keepInQueue != 0) {
    for (int index = lo + 1; index <= hi; ++index) {
      captureIndex = index;
      handOver(sFrameDescriptor::Of(d.frameQueue->PeekByIndex(static_cast<size_t>(index))), index);
    }
    return;
  }
  for (int index = 0; index <= hi; ++index) {
    sFrameDescriptor* const frame = sFrameDescriptor::Of(d.frameQueue->Get(nullptr));
    if (frame == nullptr) return;
    if (index > lo) {
      handOver(frame, index);
      continue;
    }
    ReleaseOneFrame(frame);
    // The partners' queues stay aligned with the master's.
    for (size_t ch = 0; ch < kChannels; ++ch) {
      if ((partners >> ch & 1u) == 0 || descr_[ch].frameQueue->CountGet() == 0) continue;
      ReleaseOneFrame(sFrameDescriptor::Of(descr_[ch].frameQueue->Get(nullptr)));
    }
  }
}

sFrameDescriptor* CChronelQ5::GetSlaveFrame(size_t ch, uint32_t tag) {
  ChChronelDescr& d = descr_[ch];
  const auto tagOf = [](sEntry* queued) {
    const q6isp::sMetaData* const r = chronel::RecordOf(
        sFrameDescriptor::Of(queued)->frame().references[chronel_slot::kMetaData]);
    return r != nullptr ? chronel::SyncTag(*r) : UINT32_MAX;
  };
  if (d.keepInQueue != 0) {
    for (size_t i = 0; i < d.frameQueue->CountGet(); ++i) {
      if (tagOf(d.frameQueue->PeekByIndex(i)) == tag)
        return sFrameDescriptor::Of(d.frameQueue->PeekByIndex(i));
    }
    return nullptr;
  }
  while (sEntry* const queued = d.frameQueue->Get(nullptr)) {
    if (tagOf(queued) == tag) return sFrameDescriptor::Of(queued);
    ReleaseOneFrame(sFrameDescriptor::Of(queued));
  }
  return nullptr;
}

int CChronelQ5::FSMCheckQueue() {
  if (captureMaster >= kChannels) {
    (void)CFSM::PostCallback(multiCapFsm, multi_cap_event::kNoGroup);
    return 0;
  }
  const size_t master = captureMaster;
  ChChronelDescr& m = descr_[master];
  pendingFrames = {};
  const q6isp::sMetaData* const r =
      captureFrame != nullptr
          ? chronel::RecordOf(captureFrame->frame().references[chronel_slot::kMetaData])
          : nullptr;
  const uint32_t partners = PartnersOf(master);
  if (r == nullptr || !chronel::Synchronised(chronel::HistoryState(*r))) {
    // A frame of one camera: the capture waits for the next live group.
    if (captureFrame != nullptr && m.keepInQueue == 0) ReleaseOneFrame(captureFrame);
    captureFrame = nullptr;
    FlushChronel(m);
    for (size_t ch = 0; ch < kChannels; ++ch) {
      if ((partners >> ch & 1u) != 0) FlushChronel(descr_[ch]);
    }
    (void)CFSM::PostCallback(multiCapFsm, multi_cap_event::kNoGroup);
    return 0;
  }
  m.historyState = chronel::HistoryState(*r);
  pendingFrames[master] = captureFrame;
  const uint32_t tag = chronel::SyncTag(*r);
  for (size_t ch = 0; ch < kChannels; ++ch) {
    if ((partners >> ch & 1u) == 0 || (stillMask != 0 && (stillMask >> ch & 1u) == 0)) continue;
    pendingFrames[ch] = GetSlaveFrame(ch, tag);
    if (pendingFrames[ch] == nullptr) {
      CLogger::Error(vrn::prefix::kWarning, kLogSource, __LINE__, "no frame in slave channel %zu\n",
                     ch);
      if (m.historyState != 0) --m.historyState;
    }
  }
  for (size_t ch = 0; ch < kChannels; ++ch) {
    if (ch == master || pendingFrames[ch] == nullptr) continue;
    descr_[ch].historyState = m.historyState;
    q6isp::sMetaData* const partner =
        chronel::RecordOf(pendingFrames[ch]->frame().references[chronel_slot::kMetaData]);
    if (partner != nullptr) partner->ltm.brM = r->ltm.brM;
  }
  (void)CFSM::PostCallback(multiCapFsm, multi_cap_event::kCollected);
  return 0;
}

int CChronelQ5::FSMOutputMultiCap() {
  const size_t master = captureMaster < kChannels ? captureMaster : 0;
  ChChronelDescr& m = descr_[master];
  const auto send = [&](size_t ch, eCIspCaptureFrameType type) {
    if (pendingFrames[ch] == nullptr) return;
    (void)CaptureProcess(descr_[ch], pendingFrames[ch], type, master);
  };
  const auto each = [&](bool masterFirst, auto&& action) {
    if (masterFirst) action(master);
    for (size_t ch = 0; ch < kChannels; ++ch) {
      if (ch != master) action(ch);
    }
    if (!masterFirst) action(master);
  };
  const bool masterFirst = m.sysFlag == 0;
  if (captureType == kCaptureMainSifr) {
    const uint8_t keep = m.keepInQueue;
    each(masterFirst, [&](size_t ch) {
      const uint8_t own = descr_[ch].keepInQueue;
      descr_[ch].keepInQueue = 1;
      send(ch, kCaptureMain);
      descr_[ch].keepInQueue = own;
    });
    each(masterFirst, [&](size_t ch) {
      descr_[ch].keepInQueue = keep;
      send(ch, kCaptureSifr);
    });
  } else {
    each(masterFirst, [&](size_t ch) { send(ch, captureType); });
  }
  pendingFrames = {};
  captureFrame = nullptr;
  captureMaster = kNone;
  (void)CFSM::PostCallback(multiCapFsm, multi_cap_event::kSent);
  return 0;
}
