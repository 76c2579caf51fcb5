// The frame history's life: construction with its shared entry pool, the setting pool, each
// channel's queues and multi-pass machine; a channel's reset values, its start and stop; the
// filter's stop and its information.
#include "q6isp/filters/Chronel/CChronel.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"

namespace {

constexpr CMultiFilter::Layout kLayout{
    .input_channels = CChronel::kChannels,
    .output_channels = CChronel::kChannels,
    .input_ports = 1,
    .output_ports = 1,
    .input_pins = CChronel::kInputPins,
    .output_pins = CChronel::kOutputPins,
    .pool_pins = CChronel::kPoolPins,
};

/// The ring of a multi-pass machine: a pass posts at most one event while one runs.
constexpr size_t kMachineRing = 4;
/// Frames at the start of a stream whose loss is not counted in the 256-frame window.
constexpr uint32_t kExemptFramesAtStart = 30;
/// The channels whose system flag follows the configurator's mode word.
constexpr size_t kSystemFlagChannels[] = {2, 3};
/// The channel whose second still pass is off after reset.
constexpr size_t kNoSecondPassChannel = 3;

}  // namespace

// The state procedures of the multi-pass machine; their context is the channel's descriptor.
struct ChronelFsm {
  // `owner` is the descriptor address given to `Create` in `BuildChannels`, so the cast holds only
  // while that call passes a `ChChronelDescr`. The second argument is not used.
  static int Init(void* owner, int) {
    auto& d = *static_cast<ChChronelDescr*>(owner);
    return d.owner->FSMChMultiPassInit(d);
  }
  static int Output(void* owner, int) {
    auto& d = *static_cast<ChChronelDescr*>(owner);
    return d.owner->FSMChMultiPassOutput(d);
  }
};

namespace chronel_fsm {
enum State : int { kIdle = 0, kWait = 1, kOutput = 2 };
enum Event : int { kStart = 0, kNext = 1, kPause = 2, kDone = 3 };

// Start, Next, Done walks Idle, Output, Output, Idle, and entering Output again is how a further
// pass is run. Pause parks the machine in Wait, which has no procedure and is left only by Next.
constexpr sCFSMElem multiPassChFSMDefinition[] = {
    fsm::Begin("MultiPassFSM"),
    fsm::State(kIdle, "Idle", &ChronelFsm::Init),
    fsm::On(kStart, "Start", kOutput, "Output"),
    fsm::State(kWait, "Wait"),
    fsm::On(kNext, "Next", kOutput, "Output"),
    fsm::State(kOutput, "Output", &ChronelFsm::Output),
    fsm::On(kNext, "Next", kOutput, "Output"),
    fsm::On(kPause, "Pause", kWait, "Wait"),
    fsm::On(kDone, "Done", kIdle, "Idle"),
    fsm::End(),
};
}  // namespace chronel_fsm

// The task is spawned last, once the pools, queues and machines it works on exist.
CChronel::CChronel(const char* name, CObject* parent, int priority, unsigned maxDepth)
    : CChronel(name, parent, priority, maxDepth, SpawnLater{}) {
  Spawn(kTaskStack);
}

CChronel::CChronel(const char* name, CObject* parent, int priority, unsigned maxDepth, SpawnLater)
    : CMultiFilter(name, parent, priority, kLayout), maxDepth_(maxDepth) {
  // One pool of `maxDepth` entries serves the frame queues of all channels, so depth given to one
  // channel is taken from the others.
  entryPool_ = new CPool(static_cast<int>(maxDepth), sizeof(sFrameDescriptor), 8);
  settingPool_ = new CPool(static_cast<int>(kSettingEntries), sizeof(sFrameDescriptor), 8);
  BuildChannels();
}

// Builds no pools, queues or machines; `standIn_` makes the destructor return before it would
// touch them.
CChronel::CChronel(const char* name, CObject* parent, int priority, const Layout& layout)
    : CMultiFilter(name, parent, priority, layout), standIn_(true) {}

void CChronel::BuildChannels() {
  for (size_t ch = 0; ch < kChannels; ++ch) {
    ChChronelDescr& d = descr_[ch];
    // Set before the machine is created, because its procedures reach the filter through
    // `d.owner`.
    d.owner = this;
    d.channel = ch;
    d.frameQueue = new CMsgQueue(entryPool_, this, maxDepth_);
    d.settingCache = new CMsgQueue(settingPool_, this, 1);
    // Without the state machine service the pointer stays null, which `MultiPassIdle` counts as
    // idle and the other users here test for.
    if (CFSM::instance != nullptr) {
      d.multiPassFsm = CFSM::instance->Create(chronel_fsm::multiPassChFSMDefinition,
                                              NameAppend("MultiPassFSMCh", static_cast<int>(ch)),
                                              &d, chronel_fsm::kIdle, kMachineRing, DbgLevelGet());
    }
    // A virtual call during construction runs this class's `ParamReset`, not an override in a
    // derived class; such a class must apply its own reset values later.
    ParamReset(ch);
  }
}

// The order matters: the task ends first so that nothing else works on the channels, then held
// frames and buffers are released, then the queues go, and last the pools those queues were built
// on.
CChronel::~CChronel() {
  if (standIn_) return;
  EndTask();
  for (ChChronelDescr& d : descr_) {
    FlushChronel(d);
    ClearCachedSetting(d);
    ReleaseInternalBuffers(d);
    ResetCaptureParams(d);
    for (CBuffer*& buffer : d.settingBuffers) {
      if (buffer != nullptr) buffer->Release();
      buffer = nullptr;
    }
    delete d.frameQueue;
    delete d.settingCache;
    if (d.multiPassFsm != nullptr && CFSM::instance != nullptr)
      CFSM::instance->Delete(d.multiPassFsm);
  }
  delete entryPool_;
  delete settingPool_;
}

// Only overwrites values and releases nothing, so it is no replacement for flushing the queue or
// dropping held buffers. `exemptFrames` is also left alone; `ChannelStarted` sets it.
void CChronel::ParamReset(size_t ch) {
  ChChronelDescr& d = descr_[ch];
  d.bankToggle = 1;
  d.bankOpMode = 0;
  d.depth = 0;
  // Pool pins are numbered in runs of three per channel: channel 2 gets 6, 7 and 8.
  d.hostMetaPool = ch * kPoolPins + 0;
  d.metaPool = ch * kPoolPins + 1;
  d.hueMapPool = ch * kPoolPins + 2;
  d.attachEvicted = 0;
  d.settingId = 0;
  d.captureMode = eChronelCaptureMode::kSingle;
  d.requestedCaptureMode = eChronelCaptureMode::kSingle;
  d.passPause = 0;
  d.passCount = 1;
  d.passIndex = 0;
  d.passAbort = 0;
  d.windowDrops = 0;
  d.frameDropped = 0;
  d.storedFlag = 0;
  d.secondPassEnable = ch == kNoSecondPassChannel ? 0 : 1;
  d.keepInQueue = 0;
  d.selectionType = eChronelSelection::kOldest;
  d.suspended = 0;
  d.suspendRequest = 0;
  d.captureTag = 0;
  d.enqueueAll = 0;
  d.sysFlag = 0;
  d.ltmLocked = 0;
  d.bracketIndex = 0;
  d.requestedIndex = 255;
  d.slaveProcMode = 0;
  d.historyState = 1;
  d.bracketingTuning = {};
  d.hostMetaMode = 0;
  d.pdeEnable = 0;
}

// Restarts the loss counting for a new stream; a channel number past the last is ignored.
void CChronel::ChannelStarted(size_t ch) {
  if (ch >= kChannels) return;
  ChChronelDescr& d = descr_[ch];
  d.windowDrops = 0;
  d.frameDropped = 0;
  d.exemptFrames = kExemptFramesAtStart;
  // Read anew at each start, so a changed mode reaches channels 2 and 3 when they next start. The
  // other channels keep the 0 from their reset.
  for (const size_t systemChannel : kSystemFlagChannels) {
    if (ch != systemChannel) continue;
    CSystemConfigurator* const configurator = CSystemConfigurator::instance;
    d.sysFlag = configurator != nullptr && configurator->IrRgbModeGet() != 0 ? 1 : 0;
  }
}

void CChronel::ChannelStopped(size_t ch) {
  if (ch >= kChannels) return;
  ChChronelDescr& d = descr_[ch];
  // A machine parked in Wait would stay there after the stop. The abort flag is set before Next is
  // posted, so that the Output procedure finds it when it runs.
  if (d.multiPassFsm != nullptr && CFSM::Get(d.multiPassFsm) == chronel_fsm::kWait) {
    d.passAbort = 1;
    (void)CFSM::PostCallback(d.multiPassFsm, chronel_fsm::kNext);
  }
  ResetCaptureParams(d);
  if (d.hueMap != nullptr) d.hueMap->Release();
  // Cleared after the release, so a second stop does not give the same reference back twice.
  d.hueMap = nullptr;
  FlushChronel(d);
  // From here the channel keeps no frames and claims none of the shared entries until a depth is
  // set again.
  d.depth = 0;
  d.ltmLocked = 0;
  d.slaveProcMode = 0;
}

// Cached settings are dropped only when the whole filter stops; `ChannelStopped` does not clear
// them.
void CChronel::Stopped() {
  for (ChChronelDescr& d : descr_) ClearCachedSetting(d);
}

bool CChronel::MultiPassIdle(const ChChronelDescr& d) const {
  return d.multiPassFsm == nullptr || CFSM::Get(d.multiPassFsm) == chronel_fsm::kIdle;
}

// Returns the sum of the lengths reported by the base class, the print calls and the machine logs,
// so a line added here must add its own length too.
int CChronel::Info() const {
  int length = CMultiFilter::Info();
  const vrn::Outputter print = InfoOutputterGet();
  for (const ChChronelDescr& d : descr_) {
    length += print("  CH %d\n", static_cast<int>(d.channel));
    if (d.multiPassFsm != nullptr) length += CFSM::Log(d.multiPassFsm, print);
    length += print("  frameDropped=%d\n", static_cast<int>(d.frameDropped));
  }
  return length;
}
