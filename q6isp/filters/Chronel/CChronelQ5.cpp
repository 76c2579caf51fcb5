// The multi-camera frame history's life and commands: its pairing pool and queues, the
// multi-capture machine, the slave white-balance defaults, the sync groups as commands 11 and 20
// define them, a channel joining and leaving the synchronisation, and the commands it adds to the
// frame history's own.
#include "q6isp/filters/Chronel/CChronelQ5.h"

#include <algorithm>

#include "q6isp/filters/Chronel/chronel_frame.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/CChronelQ5";

constexpr size_t kMachineRing = 4;

/// The slave white balance used until the group's master sends its own.
constexpr q6isp::sSlaveAwbState SlaveAwbDefaults() {
  q6isp::sSlaveAwbState s{};
  s.toneWord[0] = 0x4000;
  s.toneWord[1] = 0x4000;
  s.colourTemperature = 4000;
  constexpr uint32_t kGains[3] = {7611, 4096, 9183};
  for (size_t i = 0; i < 3; ++i) {
    s.gains[i] = kGains[i];
    s.secondGains[i] = kGains[i];
  }
  constexpr int32_t kMatrix[9] = {6876, -2423, -357, -1144, 6600, -1361, 189, -3088, 6996};
  for (size_t i = 0; i < 9; ++i) s.colourMatrix[i] = kMatrix[i];
  constexpr uint32_t kFifteenPointFive = 0x41780000;  // 15.5 in single precision.
  s.extra[0] = kFifteenPointFive;
  s.extra[1] = kFifteenPointFive;
  s.extra[2] = 0;
  return s;
}

}  // namespace

struct ChronelQ5Fsm {
  static int Check(void* owner, int) { return static_cast<CChronelQ5*>(owner)->FSMCheckQueue(); }
  static int Output(void* owner, int) {
    return static_cast<CChronelQ5*>(owner)->FSMOutputMultiCap();
  }
};

namespace multi_cap {
enum State : int { kIdle = 0, kCheck = 1, kWaitGroup = 2, kOutput = 3 };
enum Event : int { kCapture = 0, kCollected = 1, kNoGroup = 2, kSent = 3 };

constexpr sCFSMElem multiCapFSMDefinition[] = {
    fsm::Begin("MultiCapFSM"),
    fsm::State(kIdle, "Idle"),
    fsm::On(kCapture, "Capture", kCheck, "Check"),
    fsm::State(kCheck, "Check", &ChronelQ5Fsm::Check),
    fsm::On(kNoGroup, "NoGroup", kWaitGroup, "WaitGroup"),
    fsm::On(kCollected, "Collected", kOutput, "Output"),
    fsm::State(kWaitGroup, "WaitGroup"),
    fsm::On(kCollected, "Collected", kOutput, "Output"),
    fsm::State(kOutput, "Output", &ChronelQ5Fsm::Output),
    fsm::On(kSent, "Sent", kIdle, "Idle"),
    fsm::End(),
};
}  // namespace multi_cap

CChronelQ5::CChronelQ5(const char* name, CObject* parent, int priority, unsigned maxDepth,
                       unsigned syncDepth)
    : CChronel(name, parent, priority, maxDepth, SpawnLater{}), syncDepth(syncDepth) {
  pairingPool = new CPool(static_cast<int>(kChannels * syncDepth), sizeof(sMSFrameDescriptor), 8);
  for (size_t ch = 0; ch < kChannels; ++ch) {
    if (syncDepth != 0) syncRecords[ch].pairingQueue = new CMsgQueue(pairingPool, this, syncDepth);
    ParamReset(ch);
  }
  if (CFSM::instance != nullptr) {
    multiCapFsm = CFSM::instance->Create(multi_cap::multiCapFSMDefinition, "MultiCapFSM", this,
                                         multi_cap::kIdle, kMachineRing, DbgLevelGet());
  }
  Spawn(kTaskStack);
}

CChronelQ5::~CChronelQ5() {
  if (standIn_) return;
  EndTask();
  for (size_t ch = 0; ch < kChannels; ++ch) {
    FlushPairing(ch);
    ReleasePending(ch);
    delete syncRecords[ch].pairingQueue;
    syncRecords[ch].pairingQueue = nullptr;
  }
  delete pairingPool;
  if (multiCapFsm != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(multiCapFsm);
}

size_t CChronelQ5::PairingCountGet(size_t ch) const {
  const CMsgQueue* const queue = syncRecords[ch].pairingQueue;
  return queue != nullptr ? queue->CountGet() : 0;
}

void CChronelQ5::ParamReset(size_t ch) {
  CChronel::ParamReset(ch);
  sChronelSyncRecord& record = syncRecords[ch];
  record.slaveAwb = SlaveAwbDefaults();
  record.awbSyncActive = 1;
  record.awbSyncFrame = 0;
}

void CChronelQ5::ChannelStarted(size_t ch) {
  if (ch >= kChannels) return;
  sChronelSyncRecord& record = syncRecords[ch];
  if (record.syncStarted == 0) {
    record.syncStarted = 1;
    ++startedCount;
    if (groupOfChannel[ch] < kGroups) {
      sChronelSyncGroup& group = syncGroups[groupOfChannel[ch]];
      group.activeMask |= 1u << ch;
      ++group.activeCount;
      CurrXHSyncInfo();
    }
  }
  CChronel::ChannelStarted(ch);
  record.awbSyncFrame = 0;
  record.awbSyncActive = 1;
  stillMask = 0;
  stillMaskCopy = 0;
}

void CChronelQ5::ChannelStopped(size_t ch) {
  if (ch >= kChannels) return;
  FlushPairing(ch);
  if (groupOfChannel[ch] < kGroups) {
    const uint32_t mask = syncGroups[groupOfChannel[ch]].channelMask;
    for (size_t other = 0; other < kChannels; ++other) {
      if ((mask >> other & 1u) != 0) FlushPairing(other);
    }
  }
  LeaveSync(ch);
  CChronel::ChannelStopped(ch);
  syncRecords[ch].awbSyncFrame = 0;
  syncRecords[ch].awbSyncActive = 1;
  stillMask = 0;
  stillMaskCopy = 0;
}

void CChronelQ5::FlushPairing(size_t ch) {
  CMsgQueue* const queue = syncRecords[ch].pairingQueue;
  if (queue == nullptr) return;
  while (sEntry* const entry = queue->Get(nullptr)) {
    for (CBuffer*& buffer : entry->buffers.references) {
      if (buffer != nullptr) buffer->Release();
      buffer = nullptr;
    }
    (void)pairingPool->Return(entry);
  }
}

void CChronelQ5::ReleasePending(size_t ch) {
  if (pendingFrames[ch] == nullptr) return;
  if (descr_[ch].keepInQueue == 0) ReleaseOneFrame(pendingFrames[ch]);
  pendingFrames[ch] = nullptr;
}

void CChronelQ5::LeaveSync(size_t ch) {
  sChronelSyncRecord& record = syncRecords[ch];
  if (record.syncStarted != 0) {
    record.syncStarted = 0;
    if (startedCount != 0) --startedCount;
    if (groupOfChannel[ch] < kGroups) {
      sChronelSyncGroup& group = syncGroups[groupOfChannel[ch]];
      group.activeMask &= ~(1u << ch);
      if (group.activeCount != 0) --group.activeCount;
      if (group.master == ch) group.master = kNone;
    }
    CurrXHSyncInfo();
  }
  ReleasePending(ch);
}

// Commands.

int CChronelQ5::CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) {
  if (standIn_ || kind < 0 || kind > kChronelLastCmd) {
    return CChronel::CmdProcessor(kind, length, reply_capacity, arguments);
  }
  const auto code = static_cast<eChronelCmd>(kind);
  if (code == eChronelCmd::MSControlEnable) {
    CmdMSControlEnable(vrn::RecordAt<sChronelCmdMSControlEnable>(arguments).mask);
    return 0;
  }
  if (code == eChronelCmd::MultiCamSessionsCreate) {
    CmdMultiCamSessions(vrn::RecordAt<sChronelCmdMultiCamSessions>(arguments));
    return 0;
  }
  if (code == eChronelCmd::GeneralProcessSessionStart ||
      code == eChronelCmd::GeneralProcessSessionStop) {
    return CChronel::CmdProcessor(kind, length, reply_capacity, arguments);
  }
  ChChronelDescr* const d = DescrOf(vrn::RecordAt<sChronelCmdHead>(arguments).channel);
  if (d != nullptr) {
    auto& value = vrn::RecordAt<sChronelCmdValue>(arguments);
    switch (code) {
      case eChronelCmd::PropertyWrite:
        if (value.first == chronel_property::kStillMask) {
          stillMask = value.second;
          stillMaskCopy = value.second;
        }
        if (value.first == chronel_property::kMSControl) msControl = value.second != 0 ? 1 : 0;
        break;
      case eChronelCmd::PropertyRead:
        if (value.first == chronel_property::kStillMask) value.second = stillMask;
        if (value.first == chronel_property::kMSControl) value.second = msControl;
        break;
      case eChronelCmd::FlushMasterSlaveSyncFrames:
        CmdFlushMasterSlaveSyncFrames(*d);
        break;
      case eChronelCmd::SuspendQueue:
        CmdSuspendQueueMulti(*d, vrn::RecordAt<sChronelCmdSuspendQueue>(arguments).suspend);
        return 0;
      case eChronelCmd::CmdReleaseInternalBuffers:
        ReleaseInternalBuffers(*d);
        break;
      case eChronelCmd::EnqueueFrameEnable:
        d->enqueueAll = value.first != 0 ? 1 : 0;
        break;
      default:
        break;
    }
  }
  return CChronel::CmdProcessor(kind, length, reply_capacity, arguments);
}

void CChronelQ5::CmdFlushMasterSlaveSyncFrames(ChChronelDescr& d) {
  const size_t ch = d.channel;
  if (groupOfChannel[ch] >= kGroups) {
    VRN_WARNING("ch %zu not in XH sync, no chronel flush \n", ch);
  } else {
    const uint32_t mask = syncGroups[groupOfChannel[ch]].channelMask;
    for (size_t other = 0; other < kChannels; ++other) {
      if ((mask >> other & 1u) != 0) FlushChronel(descr_[other]);
    }
  }
  LeaveSync(ch);
}

void CChronelQ5::CmdMSControlEnable(uint32_t mask) {
  syncGroups = {};
  syncGroups[0].channelMask = mask;
  for (size_t ch = 0; ch < kChannels; ++ch) {
    const bool member = (mask >> ch & 1u) != 0;
    groupOfChannel[ch] = member ? 0 : kNone;
    if (member && syncRecords[ch].syncStarted != 0) {
      syncGroups[0].activeMask |= 1u << ch;
      ++syncGroups[0].activeCount;
    }
  }
  groupCount = mask != 0 ? 1 : 0;
}

void CChronelQ5::CmdMultiCamSessions(const sChronelCmdMultiCamSessions& command) {
  msControl = command.enable;
  syncGroups = {};
  groupOfChannel.fill(kNone);
  groupCount = 0;
  if (command.enable == 0) return;
  groupCount = std::min<uint32_t>(command.count, kGroups);
  for (size_t group = 0; group < groupCount; ++group)
    syncGroups[group].channelMask = command.masks[group];
  for (size_t ch = 0; ch < kChannels; ++ch) {
    const uint8_t group = command.groups[ch];
    groupOfChannel[ch] = group < kGroups ? group : kNone;
    if (group < kGroups && syncRecords[ch].syncStarted != 0) {
      syncGroups[group].activeMask |= 1u << ch;
      ++syncGroups[group].activeCount;
    }
  }
}

void CChronelQ5::CmdSuspendQueueMulti(ChChronelDescr& d, uint16_t suspend) {
  const uint8_t groupIndex = groupOfChannel[d.channel];
  if (msControl == 0 || groupIndex >= kGroups) {
    CmdSuspendQueue(d, suspend);
    return;
  }
  const uint8_t master = syncGroups[groupIndex].master;
  const uint8_t masterGroup = master < kChannels ? groupOfChannel[master] : groupIndex;
  const uint32_t mask = syncGroups[masterGroup < kGroups ? masterGroup : groupIndex].channelMask;
  const bool keepState =
      master < kChannels && (descr_[master].captureTag & sChronelSnapShot::kKeepCaptureState) != 0;
  for (size_t ch = 0; ch < kChannels; ++ch) {
    if ((mask >> ch & 1u) == 0) continue;
    ChChronelDescr& member = descr_[ch];
    if (suspend != 0) {
      member.suspended = 1;
      member.suspendRequest = 1;
      continue;
    }
    member.suspendRequest = 0;
    if (keepState) {
      FlushChronel(member);
    } else {
      member.suspended = 0;
    }
  }
}

int CChronelQ5::Info() const {
  int length = CChronel::Info();
  const vrn::Outputter print = InfoOutputterGet();
  for (size_t group = 0; group < kGroups; ++group) {
    const sChronelSyncGroup& g = syncGroups[group];
    length += print("  group %zu: mask 0x%x active 0x%x master %u\n", group, g.channelMask,
                    g.activeMask, unsigned{g.master});
  }
  return length;
}
