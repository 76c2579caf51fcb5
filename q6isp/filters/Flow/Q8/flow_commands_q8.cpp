// The Q8 flow's channel commands: set-up with its engine resources, start with the persistent
// tables, algorithm-data updates, stop with the drain of the runs in flight, and exit.
#include <algorithm>
#include <cstring>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/agent/Q8/agent_buffers.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/owned.h"

namespace {
constexpr char kLogSource[] = "CVideoFlowQ8";

/// The engine's completions that the flow listens to: front end and back end done.
constexpr std::array<eQeltInterruptSource, 2> kDoneSources = {isp_engine::kFrontEndDone,
                                                              isp_engine::kBackEndDone};
/// Sources of the channel's jobs by pipeline mode.
constexpr uint32_t kYuvSource = 0x21, kMemorySource = 5, kSensorCopySource = 6,
                   kTransferSource = 0x1F, kReplaySource = 6;
constexpr uint32_t kSensorInputBase = 5;
/// Every destination that a manager's DMAs may write, disabled when it is taken.
constexpr eDataDestination kManagedDestinations[] = {
    eDataDestination{0x230}, eDataDestination{0x231}, eDataDestination{0x233},
    eDataDestination{0x235}, eDataDestination{0x236}, eDataDestination{0x237},
    eDataDestination{0x239}, eDataDestination{0x23A}, eDataDestination{0x23B},
    eDataDestination{0x23C}, eDataDestination{0x23D}, eDataDestination{0x23E},
    eDataDestination{0x222}, eDataDestination{0x223}, eDataDestination{0x224},
    eDataDestination{0x225}, eDataDestination{0x228}, eDataDestination{0x229},
    eDataDestination{0x22A}, eDataDestination{0x22B}};
/// The stop's wait for runs in flight.
constexpr int kStopWaitMs = 3000, kStopStepMs = 10;
constexpr uint32_t kStopDumpWords = 0x8F;

bool IsTwoPlane(uint32_t format) { return format >= 0x12 && format <= 0x15; }
}  // namespace

uint32_t CVideoFlowQ8::DstEnWithScalerRule(const sChannelInfoQ8& channel, uint32_t dstEn) const {
  using namespace flow_destination;
  if (!kBackEndScaler.in(dstEn)) return dstEn;
  if (channel.outStrmCount >= 2) return dstEn | static_cast<uint32_t>(kAuxScaler.mask());
  const uint8_t scaler = static_cast<uint8_t>(
      sFlowBaseOutStrmConfig::kScaler.in(channel.groups[kFlowOutBesProc][0].flags));
  if (scaler == 1) {
    return (dstEn & ~static_cast<uint32_t>(kBackEndScaler.mask())) |
           static_cast<uint32_t>(kAuxScaler.mask());
  }
  return dstEn;
}

void CVideoFlowQ8::CmdSetupFlow(const sFlowSetupCommand& command) {
  const size_t ch = command.channel;
  sChannelInfoQ8& channel = Q8(ch);
  const sFlowBaseSetupInfo& info = command.info;
  // 1.
  channel.outSel = {};
  channel.dmaEnInfo = {};
  channel.groups = {};
  channel.seqNum = channel.frameDropped = channel.msMode = channel.dstEn = channel.jobDoneCnt = 0;
  channel.dataSrc = kFlowNoDataSource;
  // A set-up again without an exit gives the managers of the last one back first.
  ReturnDmaManagers(channel);
  // 2.
  channel.engineClient = info.engineClient;
  channel.input = info.input;
  channel.outStrmCount = info.streamCount;
  channel.frameSemaphore = info.frameSemaphore;
  // 5, before the bit-9 rule that reads stream 0.
  const uint32_t group = std::min<uint32_t>(info.outStrmGroup, kFlowOutGroups - 1);
  const size_t streams = std::min<size_t>(info.streamCount, sFlowBaseSetupInfo::kStreams);
  std::copy_n(info.streams, streams, channel.groups[group].begin());
  // 3.
  channel.dstEn = DstEnWithScalerRule(channel, info.dstEn);
  // 4.
  channel.mpMode = std::min<uint32_t>(info.mpMode, kFlowMultiPassModes - 1);
  channel.maxP[channel.mpMode] = info.passCount;
  if (channel.mpMode == 0) {
    channel.outSel[0] = info.streamCount == 0 || info.pplMode == flow_pipeline::kNoEngineRun
                            ? 0
                            : static_cast<uint8_t>(1u << group);
  }
  // 6.
  channel.pplMode = info.pplMode;
  SetupPipelineMode(channel, ch);
  if (info.input.dataSourceOverride != kFlowNoDataSource) {
    channel.dataSrc = info.input.dataSourceOverride;
  }
  // 7.
  if (!TakeDmaManagers(channel)) {
    VRN_LOG_AT(static_cast<int>(CommandDebugLevel()), vrn::kErrorLevel, vrn::prefix::kError,
               "ch=%d: fewer than %d DMA managers, set-up failed\n", static_cast<int>(ch),
               static_cast<int>(kDmaManagers));
    return;
  }
  // 8.
  PostEvent(channel, kFlowSetUp);
}

void CVideoFlowQ8::SetupPipelineMode(sChannelInfoQ8& channel, size_t ch) {
  switch (channel.pplMode) {
    case flow_pipeline::kRawToYuv:
    case flow_pipeline::kRawToYuvSlots25:
      RegisterEngineInterrupts(channel, true);
      channel.dataSrc = static_cast<uint32_t>(ch + kSensorInputBase);
      channel.dmaEnInfo[flow_block::kSensorInput] |= 1u << ((ch % 8) * 4 + 2);
      if (channel.pplMode == flow_pipeline::kRawToYuvSlots25) channel.completeFrameLimit = 8;
      break;
    case flow_pipeline::kYuvToYuv:
      RegisterEngineInterrupts(channel, true);
      channel.dataSrc = kYuvSource;
      channel.dmaEnInfo[flow_block::kBes] |= IsTwoPlane(channel.input.dmaFormat) ? 3 : 1;
      break;
    case flow_pipeline::kNoEngineRun:
      RegisterEngineInterrupts(channel, false);
      channel.dataSrc = kMemorySource;
      break;
    case flow_pipeline::kYuvReplay:
      RegisterEngineInterrupts(channel, true);
      break;
    case flow_pipeline::kDirectCopy:
      RegisterEngineInterrupts(channel, true);
      channel.dataSrc = kYuvSource;
      break;
    case flow_pipeline::kSensorCopy:
      RegisterEngineInterrupts(channel, true);
      channel.dataSrc = kSensorCopySource;
      break;
    default:
      break;
  }
}

void CVideoFlowQ8::RegisterEngineInterrupts(sChannelInfoQ8& channel, bool withCallback) {
  CIspEngineClientQ8* client = channel.engineClient;
  if (client == nullptr) return;
  for (size_t i = 0; i < kDoneSources.size(); ++i) {
    client->Unmask(kDoneSources[i]);
    channel.interruptSources[i] = kDoneSources[i];
    if (withCallback && channel.interruptHandles[i] == 0) {
      channel.interruptHandles[i] =
          client->InterruptRegister(kDoneSources[i], &CFlowBase::IspEngineCallback, this);
    }
  }
}

/// Seven managers from the engine client's pool, each with its DMAs for the channel's sources and
/// the managed destinations off; with fewer, those taken go back and the set-up fails.
bool CVideoFlowQ8::TakeDmaManagers(sChannelInfoQ8& channel) {
  CIspEngineClientQ8* client = channel.engineClient;
  if (client == nullptr || client->SlotPoolGet() == nullptr) return false;
  for (sFlowDmaManager& entry : channel.dmaManagers) {
    const CScopedLock lock(client->LockGet());
    entry = {};
    entry.cell = client->SlotPoolGet()->Get();
    if (entry.cell == nullptr) break;
    entry.index = agent_buffers::IndexIn(*client->SlotPoolGet(), entry.cell);
    entry.manager = client->ManagerGet(entry.index);
    if (entry.manager == nullptr) {
      (void)client->SlotPoolGet()->Return(entry.cell);
      entry = {};
      break;
    }
    if (channel.input.fromMemory != 0) {
      entry.manager->DisableAllDMABySource(kMemorySource);
      entry.manager->DisableAllDMABySource(kReplaySource);
    } else {
      entry.manager->DisableAllDMABySource(channel.dataSrc);
    }
    entry.manager->DisableAllDMABySource(kTransferSource);
    for (const eDataDestination destination : kManagedDestinations) {
      entry.manager->DisableAllDMAByDestination(destination);
    }
    ++channel.dmaManagersTaken;
    (void)channel.dmaMgrQ->Put(&entry);
  }
  if (channel.dmaManagersTaken == kDmaManagers) return true;
  ReturnDmaManagers(channel);
  return false;
}

void CVideoFlowQ8::ReturnDmaManagers(sChannelInfoQ8& channel) {
  CIspEngineClientQ8* client = channel.engineClient;
  for (size_t i = 0; i < channel.dmaManagersTaken && client != nullptr; ++i) {
    sFlowDmaManager& entry = channel.dmaManagers[i];
    const CScopedLock lock(client->LockGet());
    for (uint32_t id = 0; id < isp_engine::kDmaIds; ++id) {
      if (CISPLogicalDMAQ8* dma = entry.manager->ExistingDma(id)) dma->SetEnable(false);
    }
    (void)client->SlotPoolGet()->Return(entry.cell);
    entry = {};
  }
  channel.dmaManagersTaken = 0;
  channel.dmaMgrQ->Flush();
}

void CVideoFlowQ8::StorePersistent(sChannelInfoQ8& channel,
                                   const sFlowBasePersistentTables& tables) {
  for (size_t t = 0; t < sFlowBasePersistentTables::kTables; ++t) {
    const sFlowPersistentTable& given = tables.tables[t];
    sFlowPersistentTable& kept = channel.persistent[t];
    if (given.buffer != nullptr) {
      given.buffer->Retain();
      if (kept.buffer != nullptr) kept.buffer->Release();
      kept.buffer = given.buffer;
    }
    kept.words[0] = given.words[0];
    kept.words[1] = given.words[1];
  }
  channel.persistentTrailing = tables.trailing;
}

void CVideoFlowQ8::CmdStartFlow(const sFlowStartCommand& command) {
  sChannelInfoQ8& channel = Q8(command.channel);
  const sFlowBaseStartInfo& info = command.info;
  if (info.passIndex >= kFlowPasses) return;
  channel.requestSlots[info.passIndex] = info.requestSlot;
  channel.currentSlot = info.requestSlot;
  channel.framesQueuedComplete = 0;
  if (info.buffers != nullptr) StorePersistent(channel, *info.buffers);
  StartedMaskSet(static_cast<uint8_t>(StartedMask() | 1u << command.channel));
  PostEvent(channel, kFlowStarted);
}

void CVideoFlowQ8::CmdUpdateAlgData(sFlowUpdateCommand& command) {
  sChannelInfoQ8& channel = Q8(command.channel);
  const sFlowBaseAlgDataInfo& info = command.info;
  if (command.inOut != 0 || info.passIndex >= kFlowPasses) return;
  if (channel.requestSlots[info.passIndex] != info.requestSlot) {
    channel.requestSlots[info.passIndex] = info.requestSlot;
    channel.currentSlot = info.requestSlot;
  }
  if (info.buffers != nullptr) StorePersistent(channel, *info.buffers);
  command.inOut = channel.seqNum;
}

void CVideoFlowQ8::ReleasePersistent(sChannelInfoQ8& channel) {
  for (sFlowPersistentTable& table : channel.persistent) {
    if (table.buffer != nullptr) table.buffer->Release();
    table.buffer = nullptr;
  }
  for (sFlowBaseStatsBufferInfo* holder : channel.statsHolders) {
    if (holder->configuration != nullptr) holder->configuration->Release();
    holder->configuration = nullptr;
  }
  if (channel.carriedBayer != nullptr) channel.carriedBayer->Release();
  channel.carriedBayer = nullptr;
  for (CBuffer*& history : channel.ctfHistory) {
    if (history != nullptr) history->Release();
    history = nullptr;
  }
}

void CVideoFlowQ8::CmdStopFlow(size_t ch) {
  sChannelInfoQ8& channel = Q8(ch);
  // 1.
  channel.requestSlots.fill(kFlowNoRequestSlot);
  ReleasePersistent(channel);
  // 2.
  if (channel.jobPendingCnt != 0) {
    PostEvent(channel, kStopRequested);
    ReturnDeferredRuns(channel);
    DrainPendingRuns(channel);
  }
  // 3.
  while (auto* job = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ->Get())) {
    for (size_t run = 0; run < job->runCount; ++run) {
      Register(*job, job->runSources[run], eDataDestination{0});
    }
    FreePplResource(*job, channel);
  }
  // 4.
  while (sBuff* entry = TakeEntry(channel)) {
    DropFrame(entry);
    ReturnEntry(entry);
  }
  ReturnDeferredRuns(channel);
  while (auto* job = static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->Get())) {
    FreePplResource(*job, channel);
  }
  channel.step1Job = nullptr;
  // 5.
  StartedMaskSet(static_cast<uint8_t>(StartedMask() & ~(1u << ch)));
  channel.vioFactor = 0;
  channel.vioExponent = 0;
  channel.pyramid = {};
  PostEvent(channel, kFlowStopped);
}

/// Completions keep arriving while the task waits here: they are taken from input 1 inline.
void CVideoFlowQ8::DrainPendingRuns(sChannelInfoQ8& channel) {
  CPipe* loopBack = InputGet(PipeIndexGet(channel.channel, 0, kJobDoneInput));
  for (int waited = 0; waited < kStopWaitMs && channel.jobPendingCnt != 0; waited += kStopStepMs) {
    vrnMsg message;
    while (loopBack != nullptr && loopBack->Pend(&message, os::kNoWait) == 0) {
      if (message.word0.kind != vrn::MessageKind::kCommand) continue;
      sFlowJobDoneCommand done{};
      std::memcpy(&done, message.command.arguments, sizeof done);
      if (message.command.kind == flow_code::kIspEngJobDone) ProcessIspEngJobDone(done.jobWord);
    }
    if (channel.jobPendingCnt != 0) os::Sleep(kStopStepMs);
  }
  if (channel.jobPendingCnt == 0) return;
  VRN_LOG_AT(static_cast<int>(CommandDebugLevel()), vrn::kErrorLevel, vrn::prefix::kError,
             "No response from ispEngine for ch=%ld!!!\n", static_cast<long>(channel.channel));
  PostEvent(channel, kStopTimeOut);
  DumpHWRegisters(channel.channel, 0, kStopDumpWords, kFlowNoRequestSlot, true);
}

void CVideoFlowQ8::CmdExitFlow(size_t ch) {
  sChannelInfoQ8& channel = Q8(ch);
  CIspEngineClientQ8* client = channel.engineClient;
  for (size_t i = 0; i < kDoneSources.size() && client != nullptr; ++i) {
    if (channel.interruptHandles[i] != 0) client->InterruptUnregister(channel.interruptHandles[i]);
    channel.interruptHandles[i] = 0;
    client->Mask(kDoneSources[i]);
  }
  // The managers belong to the client's slots: their DMAs are switched off, not destroyed.
  ReturnDmaManagers(channel);
  channel.dmaEnInfo = {};
  channel.jobPendingCnt = 0;
  channel.reserved = {};
  PostEvent(channel, kFlowExited);
}
