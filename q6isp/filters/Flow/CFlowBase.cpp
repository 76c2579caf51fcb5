// The flow base's life: its pools, queues and signals, the channel records' state machines, the
// framework's hooks, the setters and the debug levels.
#include "q6isp/filters/Flow/CFlowBase.h"

#include <algorithm>

#include "vrn/core/CFSM.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {

/// The channel state machine: five states, events as CFlowBase::Event names them.
constexpr sCFSMElem kChannelMachine[] = {
    fsm::Begin("FlowChannel"),
    fsm::State(CFlowBase::kIdle, ""),
    fsm::On(CFlowBase::kObjectStarted, "", CFlowBase::kStartedState, ""),
    fsm::State(CFlowBase::kStartedState, ""),
    fsm::On(CFlowBase::kFlowSetUp, "", CFlowBase::kSetUp, ""),
    fsm::On(CFlowBase::kObjectStopped, "", CFlowBase::kIdle, ""),
    fsm::State(CFlowBase::kSetUp, ""),
    fsm::On(CFlowBase::kFlowStarted, "", CFlowBase::kRunning, ""),
    fsm::On(CFlowBase::kFlowExited, "", CFlowBase::kStartedState, ""),
    fsm::On(CFlowBase::kFlowStopped, "", CFlowBase::kSetUp, ""),
    fsm::State(CFlowBase::kRunning, ""),
    fsm::On(CFlowBase::kStopRequested, "", CFlowBase::kStopping, ""),
    fsm::On(CFlowBase::kFlowStopped, "", CFlowBase::kSetUp, ""),
    fsm::State(CFlowBase::kStopping, ""),
    fsm::On(CFlowBase::kLastRunCompleted, "", CFlowBase::kSetUp, ""),
    fsm::On(CFlowBase::kStopTimeOut, "", CFlowBase::kSetUp, ""),
    fsm::End(),
};
constexpr size_t kEventRing = 8;
}  // namespace

// With a channel count of 0, no pools, queues, signals or lock are created. Loops over the
// channels do nothing, ChannelInfoGet answers null for every index, and the destructor neither
// returns a lock nor lowers msFlowCnt.
CFlowBase::CFlowBase(const char* name, CObject* parent, int priority, const Layout& layout)
    : CMultiFilter(name, parent, priority, layout), channelCount_(0) {}

CFlowBase::CFlowBase(const char* name, CObject* parent, int priority, size_t channels,
                     size_t outChannels, size_t inputsPerChannel, size_t outputsPerChannel,
                     size_t poolsPerChannel, size_t signals)
    : CMultiFilter(name, parent, priority,
                   Layout{.input_channels = channels,
                          .output_channels = outChannels,
                          .input_ports = 1,
                          .output_ports = 1,
                          .input_pins = inputsPerChannel,
                          .output_pins = outputsPerChannel,
                          .pool_pins = poolsPerChannel}),
      channelCount_(channels),
      flowId_(msFlowCnt++),
      counted_(true) {
  // Each pool is sized for all channels together: 8 records a channel, so two channels share 16.
  // That matches the depth of 8 given to each channel's inFrameQ.
  const int records = static_cast<int>(kPoolRecordsPerChannel * channels);
  // The entries start null. The subclass allocates the records and registers them through
  // ChannelInfoSet, so code walking this array has to test each entry.
  channels_ = new sChannelInfoBase*[channels]();
  deferredJobPool_ = new CPool(records, sizeof(sFlowDeferredJob), alignof(sFlowDeferredJob));
  inFramePool_ = new CPool(records, sizeof(sEntry), alignof(sEntry));
  syncInputPool_ = new CPool(records, sizeof(sEntry), alignof(sEntry));
  syncRecordPool_ = new CPool(records, sizeof(sFlowSyncRecord), alignof(sFlowSyncRecord));
  syncQueue_ = new CFifo(kSyncQueuePerChannel * channels);
  syncInputQueue_ = new CMsgQueue(syncInputPool_, this, kInFrameDepth);
  const uint32_t level = static_cast<uint32_t>(DbgLevelGet());
  keptLevel_ = commandLevel_ = dmaLevel_ = level;
  // Only the first flow reports its drops at the object's level.
  dropLevel_ = static_cast<uint16_t>(flowId_ == 0 ? level : 200);
  // A request above kMaxSignals is cut to 2. The first semaphore acquired is the one OwnSemaphore
  // hands out.
  signalCount_ = std::min(signals, kMaxSignals);
  for (size_t s = 0; s < signalCount_; ++s) signals_[s] = CSemaphorePool::instance->Acquire();
  commandLock_ = os::AcquireMutex();
}

// The two queues go before the pools, because syncInputQueue_ was built on syncInputPool_. Only
// the array of channel pointers is freed here; the records stay the subclass's to release, after
// UnInitChannelInfoBase.
CFlowBase::~CFlowBase() {
  if (counted_) --msFlowCnt;
  delete syncInputQueue_;
  delete syncQueue_;
  delete syncRecordPool_;
  delete syncInputPool_;
  delete inFramePool_;
  delete deferredJobPool_;
  delete[] channels_;
  if (commandLock_ != 0) os::ReturnMutex(commandLock_);
}

CFlowBase::sChannelInfoBase* CFlowBase::ChannelInfoGet(size_t ch) const {
  return ch < channelCount_ ? channels_[ch] : nullptr;
}

// Stores the pointer without taking ownership; an index past the channel count is ignored.
void CFlowBase::ChannelInfoSet(size_t ch, sChannelInfoBase* channel) {
  if (ch < channelCount_) channels_[ch] = channel;
}

// Fields not assigned here, such as seqNum, jobPendingCnt and startup modes, keep what the caller
// left in them, so the record should arrive already cleared.
void CFlowBase::InitChannelInfoBase(sChannelInfoBase& channel, size_t ch) {
  channel.channel = static_cast<uint32_t>(ch);
  channel.dataSrc = kFlowNoDataSource;
  channel.input.dataSourceOverride = kFlowNoDataSource;
  channel.reserved = {};
  channel.frameRate = kDefaultFrameRate;
  channel.requestSlots.fill(kFlowNoRequestSlot);
  // One pass and one step is the starting value for every multi-pass and multi-step mode.
  channel.maxP.fill(1);
  channel.stepCounts.fill(1);
  const vrn::Name name = NameAppend("FSMCh", static_cast<int>(ch));
  channel.fsm =
      CFSM::instance->Create(kChannelMachine, name, this, kIdle, kEventRing, DbgLevelGet());
  // All channels' frame queues draw on the flow's one in-frame pool, so that pool must outlive
  // every channel record.
  channel.inFrameQ = new CMsgQueue(inFramePool_, this, kInFrameDepth);
  channel.ispJobQ = new CFifo(kInFrameDepth);
  channel.pplInfoQ = new CFifo(kInFrameDepth);
  channel.pplInfoQ2 = new CList(kInFrameDepth);
  channel.dmaMgrQ = new CFifo(kInFrameDepth);
}

// Pointers are cleared after deletion, so a second call does nothing harmful, and StateGet then
// reports kIdle while PostEvent ignores events.
void CFlowBase::UnInitChannelInfoBase(sChannelInfoBase& channel) {
  if (channel.fsm != nullptr) CFSM::instance->Delete(channel.fsm);
  channel.fsm = nullptr;
  delete channel.inFrameQ;
  delete channel.ispJobQ;
  delete channel.pplInfoQ;
  delete channel.pplInfoQ2;
  delete channel.dmaMgrQ;
  channel.inFrameQ = nullptr;
  channel.ispJobQ = channel.pplInfoQ = channel.dmaMgrQ = nullptr;
  channel.pplInfoQ2 = nullptr;
  channel.reserved = {};
}

void CFlowBase::PostEvent(sChannelInfoBase& channel, Event event) {
  if (channel.fsm != nullptr) (void)CFSM::PostCallback(channel.fsm, event);
}

int CFlowBase::StateGet(const sChannelInfoBase& channel) const {
  return channel.fsm != nullptr ? CFSM::Get(channel.fsm) : kIdle;
}

void CFlowBase::Started() {
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    if (channels_[ch] != nullptr) PostEvent(*channels_[ch], kObjectStarted);
  }
}

// The table accepts kObjectStopped only in kStartedState, so a channel that was set up gets back
// to kIdle only once kFlowExited has returned it to kStartedState.
void CFlowBase::Stopped() {
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    if (channels_[ch] != nullptr) PostEvent(*channels_[ch], kObjectStopped);
  }
}

// Restarts the drop counts and the frame rate only; seqNum and the pending and done job counts
// carry on.
void CFlowBase::ChannelStarted(size_t ch) {
  sChannelInfoBase* channel = ChannelInfoGet(ch);
  if (channel == nullptr) return;
  channel->reserved = {};
  channel->frameDropped = 0;
  channel->recentDrops = 0;
  channel->frameRate = kDefaultFrameRate;
}

// The lock is held until the base call returns, so a second caller cannot post in between. The
// frame-only constructor leaves the lock at 0, and its commands go straight through.
int CFlowBase::Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) {
  if (commandLock_ == 0) return CIOObject::Cmd(command, wait);
  const CScopedLock lock(commandLock_);
  return CIOObject::Cmd(command, wait);
}

// This also replaces the 200 that later flows start with as their drop level: after
// DbgLevelSet(5), flow 1 has drop level 5 like flow 0.
int CFlowBase::DbgLevelSet(int level) {
  const int old = CMultiFilter::DbgLevelSet(level);
  keptLevel_ = commandLevel_ = dmaLevel_ = static_cast<uint32_t>(level);
  dropLevel_ = static_cast<uint16_t>(level);
  return old;
}

// A value below 256 sets the kept and command levels together. Above that, the low byte is the
// level and the first matching category bit wins: 0x405 sets the DMA level to 5, while 0x305 sets
// only the kept level. With no known category bit, as in 0x1005, nothing changes.
void CFlowBase::PropertyDebugLevels(uint32_t value) {
  if (value < 256) {
    keptLevel_ = commandLevel_ = value;
    return;
  }
  const uint32_t low = value & 0xFF;
  if ((value & kCategoryKept) != 0) {
    keptLevel_ = low;
  } else if ((value & kCategoryCommand) != 0) {
    commandLevel_ = low;
  } else if ((value & kCategoryDma) != 0) {
    dmaLevel_ = low;
  } else if ((value & kCategoryDrop) != 0) {
    dropLevel_ = static_cast<uint16_t>(low);
  }
}

int CFlowBase::Info() const {
  (void)CMultiFilter::Info();
  for (size_t ch = 0; ch < channelCount_; ++ch) {
    const sChannelInfoBase* c = channels_[ch];
    // Channels never registered, or already torn down, have no queues to count and are skipped.
    if (c == nullptr || c->inFrameQ == nullptr) continue;
    CLogger::Print(
        "flow=%d,ch=%d,inFrameQSize=%d,ispJobQSize=%d,pplInfoQSize=%d, dmaMgrQSize=%d\n",
        static_cast<int>(flowId_), static_cast<int>(ch), static_cast<int>(c->inFrameQ->CountGet()),
        static_cast<int>(c->ispJobQ->CountGet()), static_cast<int>(c->pplInfoQ->CountGet()),
        static_cast<int>(c->dmaMgrQ->CountGet()));
    CLogger::Print("seqNum=%d, jobDoneCnt=%d, jobPendingCnt=%d, frameDropped=%d\n",
                   static_cast<int>(c->seqNum), static_cast<int>(c->jobDoneCnt),
                   static_cast<int>(c->jobPendingCnt), static_cast<int>(c->frameDropped));
    (void)CFSM::Log(c->fsm, CLogger::Print);
  }
  return 0;
}
