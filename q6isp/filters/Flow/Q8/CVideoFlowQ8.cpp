// The Q8 flow's life, its own setters, the extra commands 26 and 27, and its description.
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"

#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CVideoFlowQ8";
// The constructor copies both limits into the record of each channel, so they apply per channel
// and not to the flow as a whole.
constexpr uint16_t kCompleteFrameLimit = 5, kQueueThreshold = 6;
constexpr size_t kSignals = 1;
}  // namespace

// Forwards the layout and does nothing else: no channel records, no job pool and no spawned task.
// `jobPool_` keeps its null initialiser, which is why JobRecordsInUse tests it.
CVideoFlowQ8::CVideoFlowQ8(const char* name, CObject* parent, int priority, const Layout& layout)
    : CFlowBase(name, parent, priority, layout) {}

// Builds what the task works on before Spawn: one record per channel with its statistics holders,
// then the job-record pool. Spawn stays last so that the task cannot meet a half-built channel or
// a null pool.
CVideoFlowQ8::CVideoFlowQ8(const char* name, CObject* parent, int priority, size_t channels,
                           size_t outChannels)
    : CFlowBase(name, parent, priority, channels, outChannels, kInputsPerChannel,
                kOutputsPerChannel, kPoolsPerChannel, kSignals) {
  for (size_t ch = 0; ch < channels; ++ch) {
    // The empty braces zero the record, so pointers such as `step1Job`, `carriedBayer` and the two
    // history buffers start out null and can be tested before use.
    auto* channel = new sChannelInfoQ8{};
    InitChannelInfoBase(*channel, ch);
    channel->completeFrameLimit = kCompleteFrameLimit;
    channel->queueThreshold = kQueueThreshold;
    for (sFlowBaseStatsBufferInfo*& holder : channel->statsHolders) {
      holder = new sFlowBaseStatsBufferInfo{};
    }
    ChannelInfoSet(ch, channel);
  }
  // One pool serves all channels; its size grows with their number, but no share is reserved for a
  // single channel.
  jobPool_ = new CPool(static_cast<int>(kPoolRecordsPerChannel * channels),
                       sizeof(sIspPipelineInfoQ8), alignof(sIspPipelineInfoQ8));
  const os::Semaphore own = OwnSemaphore();
  Spawn(kStackSize, std::span(&own, 1));
}

CVideoFlowQ8::~CVideoFlowQ8() {
  // The task must have ended before the records and the pool it works with are freed below.
  EndTask();
  for (size_t ch = 0; ch < ChannelCount(); ++ch) {
    auto* channel = static_cast<sChannelInfoQ8*>(ChannelInfoGet(ch));
    if (channel == nullptr) continue;
    for (sFlowBaseStatsBufferInfo* holder : channel->statsHolders) delete holder;
    UnInitChannelInfoBase(*channel);
    // The slot is cleared before the delete, so ChannelInfoGet cannot hand out a freed record.
    ChannelInfoSet(ch, nullptr);
    delete channel;
  }
  delete jobPool_;
}

// Dereferences without a test, so the channel must have a record. ChannelQ8Get returns the pointer
// instead, for callers that have to check.
CVideoFlowQ8::sChannelInfoQ8& CVideoFlowQ8::Q8(size_t ch) const {
  return *static_cast<sChannelInfoQ8*>(ChannelInfoGet(ch));
}

const CVideoFlowQ8::sChannelInfoQ8* CVideoFlowQ8::ChannelQ8Get(size_t ch) const {
  return static_cast<const sChannelInfoQ8*>(ChannelInfoGet(ch));
}

size_t CVideoFlowQ8::JobRecordsInUse() const {
  return jobPool_ != nullptr ? jobPool_->InUseGet() : 0;
}

// The downcast holds because the constructor stores sChannelInfoQ8 objects in the channel slots.
void CVideoFlowQ8::CurrentSlotSet(sChannelInfoBase& channel, uint16_t slot) {
  static_cast<sChannelInfoQ8&>(channel).currentSlot = slot;
}

// The generation's setters.

int CVideoFlowQ8::SetupFlow(const sFlowBaseSetupInfo& info, unsigned long ch) {
  sFlowSetupCommand command{ch, info};
  return Post(flow_code::kSetupFlow, command);
}

/// The start record's buffer part travels by reference: the caller waits.
int CVideoFlowQ8::StartFlow(const sFlowBaseStartInfo& info, unsigned long ch) {
  sFlowStartCommand command{ch, info};
  return Post(flow_code::kStartFlow, command);
}

int CVideoFlowQ8::UpdateAlgData(const sFlowBaseAlgDataInfo& info, void*, uint32_t* answer,
                                unsigned long ch) {
  sFlowUpdateCommand command{.channel = ch, .info = info};
  // Seeds the in-out word from the caller's buffers, or with 0 when there are none.
  // CmdUpdateAlgData receives the command by non-const reference and may change the word, so it is
  // copied to `answer` only after Post has returned; `answer` may be null.
  command.inOut = info.buffers != nullptr ? info.buffers->inOut : 0;
  const int result = Post(flow_code::kUpdateAlgData, command);
  if (answer != nullptr) *answer = command.inOut;
  return result;
}

int CVideoFlowQ8::StatsBufferConfig(const sFlowBaseStatsBufferInfo& info, uint32_t index,
                                    unsigned long ch) {
  sFlowStatsBufferCommand command{.channel = ch, .info = info, .index = index};
  return Post(flow_code::kStatsBufferConfig, command);
}

int CVideoFlowQ8::SetVisProcDmaDstConfig(const sFlowBaseVisProcDmaDstConfigInfo& info,
                                         unsigned long ch) {
  sFlowVisProcDstCommand command{.channel = ch, .info = info};
  return Post(flow_code::kSetVisProcDmaDstConfig, command);
}

int CVideoFlowQ8::SetHueMapDmaDstConfig(const sFlowBaseHueMapDmaDstConfigInfo& info,
                                        unsigned long ch) {
  sFlowHueMapDstCommand command{.channel = ch, .info = info};
  return Post(flow_code::kSetHueMapDmaDstConfig, command);
}

int CVideoFlowQ8::ExtraCmdProcessor(int code, void* arguments) {
  // The channel is read before the code is examined, so every command that reaches this point must
  // begin with its 64-bit channel number.
  const uint64_t ch = *static_cast<const uint64_t*>(arguments);
  if (ChannelInfoGet(ch) != nullptr && code == flow_code::kSetVisProcDmaDstConfig) {
    // The whole record is replaced. The DMA set-ups read the copy held by the job, not this one.
    Q8(ch).visProc = static_cast<const sFlowVisProcDstCommand*>(arguments)->info;
  } else if (ChannelInfoGet(ch) != nullptr && code == flow_code::kSetHueMapDmaDstConfig) {
    Q8(ch).hueMap = static_cast<const sFlowHueMapDstCommand*>(arguments)->info;
  } else {
    VRN_LOG_AT(static_cast<int>(CommandDebugLevel()), vrn::kErrorLevel, vrn::prefix::kError,
               "unsupported command=%ld\n", static_cast<long>(code));
  }
  return 0;
}

int CVideoFlowQ8::Info() const {
  os::Sleep(1);
  (void)CFlowBase::Info();
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  // Without a configurator the clock counts as 2 and prints "Vnom", as does any value other than 0
  // and 1.
  const uint32_t clock = configurator != nullptr ? configurator->DefaultISPClkControlGet() : 2;
  CLogger::Print("%s,SyncOutEnabled=%d,SyncQSize=%d, InSyncQSize=%d\n",
                 clock == 0   ? "Vmin"
                 : clock == 1 ? "Vmid"
                              : "Vnom",
                 SyncOutputEnabled() ? 1 : 0, static_cast<int>(SyncQueueSize()),
                 static_cast<int>(SyncInputQueueSize()));
  // The call blocks its caller: 1 unit of sleep at the start and 2 per channel, so 9 units for
  // four channels, besides the printing.
  for (size_t ch = 0; ch < ChannelCount(); ++ch) {
    os::Sleep(2);
    InfoChannel(ch);
  }
  return 0;
}
