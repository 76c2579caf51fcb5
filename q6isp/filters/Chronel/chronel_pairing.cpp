// Master-slave pairing: a synchronised frame waits in its channel's pairing queue until the
// frames of the other cameras with the same sync tag have arrived; the complete group then picks
// its storing master, shares the white-balance master's results, is stored and goes out together
// (chronel_pair_send.cpp). At most one unpaired frame a channel waits; a newer one replaces it.
#include <algorithm>
#include <array>

#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "q6isp/filters/Chronel/chronel_group.h"
#include "q6isp/filters/Chronel/host_sections.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_pairing";

using q6isp::sMetaData;
namespace host = chronel::host;

constexpr int kMultiCapWaitGroup = 2, kMultiCapCollected = 1;
constexpr size_t kPairingPin = 0;
/// The channels whose history state the group's count does not follow.
bool CountExempt(size_t ch) { return ch == 2 || ch == 3; }

void ReleaseEntryBuffers(sFrameDescriptor* entry) {
  for (CBuffer*& buffer : entry->frame().references) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

}  // namespace

void CChronelQ5::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                 std::span<std::byte> extra) {
  const size_t ch = ChannelOfIndex(input);
  sMetaData* const r =
      ch < kChannels ? chronel::RecordOf(chronel::At(buffers, chronel::input::kMetaData)) : nullptr;
  if (standIn_ || r == nullptr || msControl == 0 || groupOfChannel[ch] >= kGroups ||
      input != PipeIndexGet(ch, 0, kPairingPin) || r->history.pairingBypass != 0) {
    CChronel::BufferProcessor(input, buffers, extra);
    return;
  }
  ChChronelDescr& d = descr_[ch];
  sChronelSyncGroup& group = syncGroups[groupOfChannel[ch]];
  const uint32_t state = chronel::HistoryState(*r);
  if (chronel::StoreInHistory(*r)) {
    if (chronel::Synchronised(state) && group.master != ch) {
      group.master = static_cast<uint8_t>(ch);
      group.masterChanged = 1;
    }
    r->history.groupMaster = static_cast<uint8_t>(ch);
  } else {
    r->history.groupMaster = group.master;
  }
  sChronelSyncRecord& sync = syncRecords[ch];
  if (r->history.awbMaster != sync.awbSyncActive) {
    sync.awbSyncActive = r->history.awbMaster;
    if (sync.awbSyncActive != 0) sync.awbSyncFrame = r->head.frameNumber.get();
  }
  d.historyState = state;
  if (chronel::Synchronised(state) && startedCount >= 2) {
    MasterSlaveProcess(input, buffers, extra);
    for (CBuffer* buffer : buffers) {
      if (buffer != nullptr) buffer->Release();
    }
    return;
  }
  if (ch == 0 || ch == 1) SlaveAWBProcess(ch, *r);
  CChronel::BufferProcessor(input, buffers, extra);
}

void CChronelQ5::MasterSlaveProcess(size_t input, std::span<CBuffer*> buffers,
                                    std::span<std::byte> extra) {
  const size_t ch = ChannelOfIndex(input);
  const sMetaData& r = *chronel::RecordOf(chronel::At(buffers, chronel::input::kMetaData));
  const uint32_t tag = chronel::SyncTag(r);
  const uint32_t size = chronel::HistoryState(r);
  Group group;
  group.input = input;
  size_t found = 0;
  for (size_t other = 0; other < kChannels && found + 1 < size; ++other) {
    CMsgQueue* const queue = syncRecords[other].pairingQueue;
    if (queue == nullptr) continue;
    const size_t count = queue->CountGet();
    for (size_t turn = 0; turn < count; ++turn) {
      if (other == ch) {
        const sFrameDescriptor* const held = sFrameDescriptor::Of(queue->PeekByIndex(turn));
        if ((held->tag & 0xFFFFFF) == tag) {
          VRN_ERROR("ch=%ld, received two frames with the same syncTag=%#x!!!",
                    static_cast<long>(ch), tag);
        }
        continue;
      }
      sFrameDescriptor* const held = sFrameDescriptor::Of(queue->Get(nullptr));
      if ((held->tag & 0xFFFFFF) == tag) {
        group.members[other].entry = held;
        ++found;
        break;
      }
      (void)queue->Put(&held->entry);
    }
  }

  // The frame's own pairing entry; its input references become the entry's.
  auto* const entry = static_cast<sFrameDescriptor*>(pairingPool->Get());
  if (entry == nullptr) {
    for (size_t other = 0; other < kChannels; ++other) {
      if (group.members[other].entry != nullptr)
        (void)syncRecords[other].pairingQueue->Put(&group.members[other].entry->entry);
    }
    return;
  }
  *entry = sFrameDescriptor{};
  entry->entry.type = eCListMsgCmdType::kBufferReferences;
  entry->frame().input = input;
  entry->frame().count = sFrameDescriptor::kSlots;
  for (size_t slot = 0; slot < sFrameDescriptor::kSlots && slot < buffers.size(); ++slot) {
    entry->frame().references[slot] = buffers[slot];
    if (buffers[slot] != nullptr) buffers[slot]->Retain();
  }
  entry->frame().extra_length = std::min(extra.size(), sizeof(entry->frame().extra));
  std::copy_n(extra.begin(), entry->frame().extra_length, entry->frame().extra);
  entry->tag = r.sensor.frameTag.get();
  RenewHueMap(descr_[ch], r, buffers);

  CMsgQueue* const own = syncRecords[ch].pairingQueue;
  if (found + 1 < size) {
    if (own->CountGet() >= kUnpairedLimit) {
      sEntry* const oldest = own->Get(nullptr);
      ReleaseEntryBuffers(sFrameDescriptor::Of(oldest));
      (void)pairingPool->Return(oldest);
    }
    (void)own->Put(&entry->entry);
    for (size_t other = 0; other < kChannels; ++other) {
      if (group.members[other].entry != nullptr)
        (void)syncRecords[other].pairingQueue->Put(&group.members[other].entry->entry);
    }
    return;
  }
  group.members[ch].entry = entry;
  CompleteGroup(group);
}

void CChronelQ5::CompleteGroup(Group& group) {
  GroupRoles(group);
  GroupHostMetaData(group);
  const size_t m = group.master;
  if (m >= kChannels) {
    for (size_t u = 0; u < kChannels; ++u) DropMember(group, u);
    return;
  }
  const uint8_t groupIndex = groupOfChannel[m];
  if (groupIndex < kGroups && syncGroups[groupIndex].masterChanged != 0) {
    const uint32_t mask = syncGroups[groupIndex].channelMask;
    for (size_t u = 0; u < kChannels; ++u) {
      if ((mask >> u & 1u) != 0) FlushChronel(descr_[u]);
    }
  }
  if (!GroupStore(group)) {
    for (size_t u = 0; u < kChannels; ++u) DropMember(group, u);
    return;
  }
  GroupSlaveAwb(group);
  GroupLiveFlags(group);
  GroupHistoryWords(group);
  GroupCaptureMembers(group);

  const sMetaData& master = *group.RecordOf(m);
  const bool masterFirst = descr_[m].sysFlag == 0;
  if (master.history.captureFrameType32.get() == kCaptureMainSifr) {
    const uint8_t keep = descr_[m].keepInQueue;
    group.firstOfTwo = true;
    SendInOrder(group, group.capture, masterFirst, kCaptureMain, 1);
    group.firstOfTwo = false;
    SendInOrder(group, group.capture, masterFirst, kCaptureSifr, keep);
  } else {
    SendInOrder(group, group.capture, masterFirst,
                static_cast<eCIspCaptureFrameType>(master.history.captureFrameType32.get()),
                descr_[m].keepInQueue);
  }
  for (size_t u = 0; u < kChannels; ++u) DropMember(group, u);
  if (groupIndex < kGroups) syncGroups[groupIndex].masterChanged = 0;
}

void CChronelQ5::GroupRoles(Group& group) {
  size_t counted = 0;
  for (size_t u = 0; u < kChannels; ++u) {
    const sMetaData* const r = group.RecordOf(u);
    if (r == nullptr) continue;
    if (r->history.awbMaster != 0) group.awbMaster = u;
    if (chronel::StoreInHistory(*r)) group.master = u;
    const q6isp::sEnqueueConfig& config = r->history.enqueueConfig;
    if (config.present != 0) {
      descr_[u].enqueueAll = config.enqueue != 0 || chronel::StoreInHistory(*r) ? 1 : 0;
      for (const auto& pair : config.pairs) {
        if (pair.channel == u) descr_[u].slaveProcMode = pair.slaveProcMode;
      }
    }
    if (!CountExempt(u) && (descr_[u].slaveProcMode == 0 || chronel::StoreInHistory(*r))) ++counted;
  }
  group.counted = static_cast<uint32_t>(counted);
}

void CChronelQ5::GroupHostMetaData(Group& group) {
  const size_t m = group.master;
  const CBuffer* const masterHost = m < kChannels ? group.HostOf(m) : nullptr;
  const CBuffer* const awbHost =
      group.awbMaster < kChannels ? group.HostOf(group.awbMaster) : nullptr;
  for (size_t u = 0; u < kChannels; ++u) {
    sMetaData* const r = group.RecordOf(u);
    if (r == nullptr) continue;
    r->history.groupMaster = static_cast<uint8_t>(m < kChannels ? m : kNone);
    CBuffer* const own = group.HostOf(u);
    if (u != m && m < kChannels && r->tail.projectorMode.get() == 1 && own != nullptr &&
        masterHost != nullptr) {
      host::AddProjectorPair(host::Bytes(masterHost), host::Bytes(own));
      const sMetaData* const master = group.RecordOf(m);
      if (master != nullptr) r->tail.projectorParameter = master->tail.projectorParameter.get();
    }
    if (u != group.awbMaster && own != nullptr && awbHost != nullptr) {
      const std::span<std::byte> from = host::Bytes(awbHost), to = host::Bytes(own);
      const auto fromAe = host::Section(from, q6isp::wire::kSectionAE);
      const auto toAe = host::Section(to, q6isp::wire::kSectionAE);
      host::Put<uint32_t>(toAe, host::exposure::kWbCopy,
                          host::Get32(fromAe, host::exposure::kWbCopy));
      const auto fromAwb = host::Section(from, q6isp::wire::kSectionAWB);
      const auto toAwb = host::Section(to, q6isp::wire::kSectionAWB);
      host::Put<uint32_t>(toAwb, host::kAwbReplaced, host::Get32(fromAwb, host::kAwbReplaced));
    }
    if (!CountExempt(u)) {
      descr_[u].historyState = u == m || descr_[u].slaveProcMode == 0 ? group.counted : 1;
    }
  }
}

bool CChronelQ5::GroupStore(Group& group) {
  const size_t m = group.master;
  const sMetaData& master = *group.RecordOf(m);
  ChChronelDescr& dm = descr_[m];
  if (chronel::SourceMode(master) == chronel::kSourceHostRaw && !chronel::StillRequest(master)) {
    if (dm.depth == 0 && dm.frameQueue->CountGet() != 0) {
      for (size_t u = 0; u < kChannels; ++u) {
        if (group.members[u].entry != nullptr) FlushChronel(descr_[u]);
      }
    }
    group.capture = false;
    return true;
  }
  group.capture = chronel::CaptureTagged(master);
  if (group.capture) {
    for (size_t u = 0; u < kChannels; ++u) {
      if (group.members[u].entry == nullptr) continue;
      if (descr_[u].keepInQueue == 0) FlushChronel(descr_[u]);
      if (descr_[u].suspendRequest == 0) descr_[u].suspended = 0;
    }
  }
  if (multiCapFsm != nullptr && CFSM::Get(multiCapFsm) == kMultiCapWaitGroup) {
    for (size_t u = 0; u < kChannels; ++u) {
      Group::Member& member = group.members[u];
      if (member.entry == nullptr) continue;
      FlushChronel(descr_[u]);
      sFrameDescriptor* kept = nullptr;
      (void)PutFrameInChronel(descr_[u], member.entry->frame().input, group.BuffersOf(u),
                              group.ExtraOf(u), member.evicted, &kept, true, !group.capture);
      pendingFrames[u] =
          kept != nullptr ? kept : sFrameDescriptor::Of(descr_[u].frameQueue->Get(nullptr));
    }
    captureMaster = static_cast<uint8_t>(m);
    captureFrame = pendingFrames[m];
    (void)CFSM::PostCallback(multiCapFsm, kMultiCapCollected);
    group.handedToCapture = true;
    return true;
  }
  Group::Member& own = group.members[m];
  const bool stored =
      PutFrameInChronel(dm, own.entry->frame().input, group.BuffersOf(m), group.ExtraOf(m),
                        own.evicted, &own.capture, false, !group.capture);
  if (!stored) return true;
  for (size_t u = 0; u < kChannels; ++u) {
    Group::Member& member = group.members[u];
    if (u == m || member.entry == nullptr || (descr_[u].enqueueAll == 0 && !group.capture))
      continue;
    (void)PutFrameInChronel(descr_[u], member.entry->frame().input, group.BuffersOf(u),
                            group.ExtraOf(u), member.evicted, &member.capture, true,
                            !group.capture);
  }
  return true;
}

void CChronelQ5::GroupSlaveAwb(Group& group) {
  const sMetaData* const awb =
      group.awbMaster < kChannels ? group.RecordOf(group.awbMaster) : nullptr;
  if (awb == nullptr) return;
  for (size_t u = 0; u < kChannels; ++u) {
    if (u == group.awbMaster || group.members[u].entry == nullptr) continue;
    const q6isp::sSlaveAwbBlock& block = awb->history.slaveAwb[u];
    if (block.valid != 0) syncRecords[u].slaveAwb = block.state;
  }
}

void CChronelQ5::GroupLiveFlags(Group& group) {
  const size_t m = group.master;
  group.members[m].live = !group.capture;
  bool differs = false;
  for (size_t u = 0; u < kChannels; ++u) {
    const sMetaData* const r = group.RecordOf(u);
    if (u == m || r == nullptr) continue;
    group.members[u].live =
        r->history.aeMulti != 0 || r->history.fmulti != 0 ? group.members[m].live : true;
    differs = differs || group.members[u].live != group.members[m].live;
  }
  if (!differs) return;
  for (size_t u = 0; u < kChannels; ++u) {
    sMetaData* const r = group.RecordOf(u);
    if (r == nullptr) continue;
    descr_[u].historyState = 1;
    r->history.still = 1;
  }
}

void CChronelQ5::GroupHistoryWords(Group& group) {
  const size_t m = group.master;
  if (descr_[m].pdeEnable != 0) {
    if (m != 2) AssignPairedChannelsForPDE(group);
    return;
  }
  for (size_t u = 0; u < kChannels; ++u) {
    sMetaData* const r = group.RecordOf(u);
    CBuffer* const own = group.HostOf(u);
    if (r == nullptr || own == nullptr) continue;
    const std::span<std::byte> input = host::Section(host::Bytes(own), q6isp::wire::kSectionInput);
    const uint32_t sectionState = static_cast<uint32_t>(
        q6isp::sync_word::kHistoryState.in(host::Get32(input, host::input::kHistoryWord)));
    const uint32_t state = m == 2 ? sectionState : descr_[u].historyState;
    host::Put<uint32_t>(input, host::input::kHistoryWord,
                        static_cast<uint32_t>(
                            q6isp::sync_word::kHistoryState.with(r->sensor.frameTag.get(), state)));
    if (m != 2) r->history.still = 1;
  }
}

void CChronelQ5::GroupCaptureMembers(Group& group) {
  if (!group.capture) return;
  const size_t m = group.master;
  for (size_t u = 0; u < kChannels; ++u) {
    const sMetaData* const r = group.RecordOf(u);
    if (u == m || r == nullptr) continue;
    const bool multi = r->history.aeMulti != 0 || r->history.fmulti != 0;
    if ((stillMask != 0 && (stillMask >> u & 1u) == 0) || !multi) {
      DropMember(group, u);
      continue;
    }
    if (descr_[m].sysFlag != 0) {
      group.RecordOf(u)->history.still = group.members[u].live ? 0 : 1;
    } else if (!group.members[u].live) {
      CLogger::Log(
          "XH: Prepare sending still frame from ch %zu. masterCh %u, BitMask 0x%x, aeMulti %u, "
          "fmulti %u\n",
          u, static_cast<unsigned>(m), stillMask, unsigned{r->history.aeMulti},
          unsigned{r->history.fmulti});
    }
  }
}

void CChronelQ5::DropMember(Group& group, size_t u) {
  Group::Member& member = group.members[u];
  member.evicted.Release();
  if (member.capture != nullptr && !group.handedToCapture) ReleaseOneFrame(member.capture);
  member.capture = nullptr;
  if (member.entry != nullptr) {
    ReleaseEntryBuffers(member.entry);
    (void)pairingPool->Return(member.entry);
  }
  member.entry = nullptr;
}
