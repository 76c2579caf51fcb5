/*
 * Runs a multi-channel filter on its own task and turns its public setters into commands for that
 * task. A setter packs its arguments into a record and posts it with Cmd, so the caller does not
 * change channel state itself. Most records live in the filter's state, one per command and
 * channel, and so outlive the call that posts them. The constructor collects semaphores from
 * shared pools before it spawns the task; Started hands them to the worker pool, and Stopped
 * deletes the channels before closing that pool. The destructor ends the task before it frees
 * anything the task uses.
 */
#include "q6isp/filters/PDAF/CPDAF.h"

#include <algorithm>
#include <cstring>

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/PDAF/pdaf_filter_state.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace {

// Reported twice when the filter is built: by name to the profiler and by number to the host
// trace.
constexpr uint32_t kCreatedEvent = 281;
/// The event names begin with "KTRACE_EVENT_".
constexpr size_t kEventPrefix = 13;

using PDAF::CommandCode;
using PDAF::CommandHead;

}  // namespace

CPDAF::CPDAF(const char* name, CObject* parent, int priority, size_t channels)
    : CMultiFilter(name, parent, priority,
                   Layout{channels, channels, 1, 1, kInputPorts, kOutputPorts, kPools}),
      state_(new State) {
  State& s = *state_;
  s.engineSupported = PDAF::PixelEngine::TaskPool::isSupported();
  // Capped at kMaxTasks, the size of the local array that the loop below fills.
  s.semaphoreCount = std::min(s.pool.taskCount(), PDAF::PixelEngine::TaskPool::kMaxTasks);
  std::array<os::Semaphore, PDAF::PixelEngine::TaskPool::kMaxTasks> extra{};
  size_t taken = 0;
  // Each turn needs a signal and then a semaphore, and the loop stops at the first turn that
  // cannot have its signal. The entries taken are therefore contiguous from 0.
  for (unsigned long k = 0; k < s.semaphoreCount; ++k) {
    if (CSignalPool::instance == nullptr || CSemaphorePool::instance == nullptr ||
        !CSignalPool::instance->Acquire()) {
      break;
    }
    s.semaphores[k] = CSemaphorePool::instance->Acquire();
    extra[taken++] = static_cast<os::Semaphore>(s.semaphores[k]);
  }
  // Lowered to what was really obtained: if 4 were wanted and the signals ran out after 2, Spawn
  // and the worker pool are both given 2.
  s.semaphoreCount = taken;
  if (CResourcePool::instance != nullptr) s.resource = CResourcePool::instance->Acquire();
  // The state must be filled in before this call, because the new task can reach Started, which
  // reads the semaphores and their count.
  Spawn(kStackSize, std::span<const os::Semaphore>(extra.data(), taken));
  // The name may be null, in which case a fixed text is used; otherwise its common prefix of 13
  // characters is skipped.
  const char* event = GetString_eKTraceEventLog(kCreatedEvent);
  if (CTimeProfiler::instance != nullptr) {
    CTimeProfiler::instance->Profiling(event != nullptr ? event + kEventPrefix : "UNKNOWN_EVENT");
  }
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(8, 8, kCreatedEvent,
                                         static_cast<uint32_t>(os::CurrentTask()), 0, 0);
  }
}

// The task must end first, since it uses the state freed below. Stopped sets the channel pointers
// to null after deleting them, so the loop here deletes only what is left. A resource of 0 means
// none was acquired.
CPDAF::~CPDAF() {
  EndTask();
  if (state_->resource != 0 && CResourcePool::instance != nullptr) {
    CResourcePool::instance->Return(state_->resource);
  }
  for (PDAF::Channel*& channel : state_->channels) {
    delete channel;
    channel = nullptr;
  }
  delete state_;
}

// Overwrites `record` and passes its address to Cmd, so posting the same command again for the
// same channel reuses the same storage. `timeout` says how long the caller may be held.
template <typename Args>
static int PostRecord(CIOObject& object, sCIOObjectCmd& record, size_t sequence, int code,
                      const Args& args, int timeout) {
  record = sCIOObjectCmd::With(sequence, code, args);
  return object.Cmd(&record, timeout);
}

int CPDAF::PropertyWrite(size_t channel, uint32_t id, uint32_t value, int timeout) {
  if (!ChannelValid(channel)) return -1;
  PDAF::PropertyArgs args{.head = PDAF::MakeHead(channel), .id = id, .value = value};
  sCIOObjectCmd record{};
  return PostRecord(*this, record, NextCommandSequence(),
                    static_cast<int>(CommandCode::kPropertyWrite), args, timeout);
}

// Goes through Call with arguments that can be written, because the answer comes back in
// `args.value`. On failure `*value` is left untouched.
int CPDAF::PropertyRead(size_t channel, uint32_t id, uint32_t* value) {
  if (!ChannelValid(channel)) return -1;
  PDAF::PropertyArgs args{.head = PDAF::MakeHead(channel), .id = id, .value = 0};
  const int result = Call(static_cast<int>(CommandCode::kPropertyRead), args);
  if (result == 0 && value != nullptr) *value = args.value;
  return result;
}

// Concerns the whole filter, so there is a single record and the head simply names channel 0.
int CPDAF::rpcSetupChanged() {
  return PostRecord(*this, state_->rpcSetupRecord, NextCommandSequence(),
                    static_cast<int>(CommandCode::kRPCSetupChanged), PDAF::MakeHead(0),
                    os::kForever);
}

int CPDAF::setMultiCamBehavior(PDAFMultiCamBehavior behavior) {
  const PDAF::MultiCamBehaviorArgs args{.behavior = behavior};
  return PostRecord(*this, state_->multiCamRecord, NextCommandSequence(),
                    static_cast<int>(CommandCode::kSetMultiCamBehavior), args, os::kForever);
}

int CPDAF::configure(size_t channel, const PDAF::Sensor& sensor) {
  if (!ChannelValid(channel)) return -1;
  const PDAF::ConfigureArgs args{.head = PDAF::MakeHead(channel), .sensor = sensor};
  return PostRecord(*this, state_->configureRecords[channel], NextCommandSequence(),
                    static_cast<int>(CommandCode::kConfigure), args, os::kForever);
}

// `wait` chooses between waiting without limit and returning at once; the record is in the state
// either way.
int CPDAF::setVisibleRect(size_t channel, const q6isp::wire::sCIspRectNormalized& rect, bool wait) {
  if (!ChannelValid(channel)) return -1;
  const PDAF::VisibleRectArgs args{.head = PDAF::MakeHead(channel),
                                   .x = rect.x,
                                   .y = rect.y,
                                   .width = rect.width,
                                   .height = rect.height};
  return PostRecord(*this, state_->visibleRectRecords[channel], NextCommandSequence(),
                    static_cast<int>(CommandCode::kSetVisibleRect), args,
                    wait ? os::kForever : os::kNoWait);
}

int CPDAF::focusHint(size_t channel) {
  if (!ChannelValid(channel)) return -1;
  const PDAF::ChannelArgs args{.head = PDAF::MakeHead(channel)};
  return PostRecord(*this, state_->focusHintRecords[channel], NextCommandSequence(),
                    static_cast<int>(CommandCode::kFocusHint), args, os::kNoWait);
}

// The command travels as raw bytes, and the assertion stops the build if the two sizes ever
// differ.
int CPDAF::focusNow(size_t channel, const q6isp::wire::sCIspCmdVelmoChAFFocusNow& command) {
  if (!ChannelValid(channel)) return -1;
  PDAF::FocusNowArgs args{.head = PDAF::MakeHead(channel), .record = {}};
  static_assert(sizeof(args.record) == sizeof(command));
  std::memcpy(args.record, &command, sizeof(args.record));
  return PostRecord(*this, state_->focusNowRecords[channel], NextCommandSequence(),
                    static_cast<int>(CommandCode::kFocusNow), args, os::kNoWait);
}

int CPDAF::control(size_t channel, uint32_t size, const uint8_t* data) {
  if (!ChannelValid(channel)) return -1;
  PDAF::ControlArgs args{.head = PDAF::MakeHead(channel), .value = size, .data = {}};
  if (data != nullptr) std::memcpy(args.data, data, sizeof(args.data));
  return PostRecord(*this, state_->controlRecords[channel], NextCommandSequence(),
                    static_cast<int>(CommandCode::kControl), args, os::kNoWait);
}

int CPDAF::setDebug(unsigned long channel, unsigned int mask, bool enable) {
  if (!ChannelValid(channel)) return -1;
  const PDAF::SetDebugArgs args{.head = PDAF::MakeHead(channel),
                                .mask = mask,
                                .enable = static_cast<uint8_t>(enable ? 1 : 0)};
  return PostRecord(*this, state_->setDebugRecords[channel], NextCommandSequence(),
                    static_cast<int>(CommandCode::kSetDebug), args, os::kForever);
}

// Reads the channel directly instead of posting a command. An invalid number, or a channel with no
// object yet, counts as not enabled.
bool CPDAF::isEnabled(size_t channel) const {
  if (!ChannelValid(channel)) return false;
  const PDAF::Channel* pdaf = state_->channels[channel];
  return pdaf != nullptr && pdaf->isEnabled();
}

int CPDAF::Info() const { return CMultiFilter::Info(); }

// The worker pool is set up before the base class starts, so it is ready for whatever that start
// sets going.
void CPDAF::Started() {
  State& s = *state_;
  s.pool.init(this, s.semaphoreCount, s.semaphores.data());
  CMultiFilter::Started();
}

// The reverse of Started: the channels go first, then the pool, and the base class last. Clearing
// each pointer keeps a later Stopped or the destructor from freeing it twice.
void CPDAF::Stopped() {
  State& s = *state_;
  for (PDAF::Channel*& channel : s.channels) {
    delete channel;
    channel = nullptr;
  }
  s.pool.deinit();
  if (s.traceBuffer != nullptr) {
    _vrnFree(s.traceBuffer);
    s.traceBuffer = nullptr;
  }
  CMultiFilter::Stopped();
}

void CPDAF::ChannelStarted(size_t channel) {
  if (ChannelValid(channel)) {
    // One bit per channel: channel 3 sets 0x8. The 1 is widened to 64 bits first, because shifting
    // an int would fail from channel 31 or 32 on.
    state_->focusHintStreak |= uint64_t{1} << channel;
    state_->focusHintCount[channel] = 0;
  }
  CMultiFilter::ChannelStarted(channel);
}

// Clears the visible rectangle so that the next run does not inherit it. The channel object is
// stopped and reset but kept for reuse; Stopped deletes it. The base class is told even when the
// number is invalid.
void CPDAF::ChannelStopped(size_t channel) {
  if (ChannelValid(channel)) {
    state_->visibleRects[channel] = {};
    if (PDAF::Channel* pdaf = state_->channels[channel]; pdaf != nullptr) {
      pdaf->stop();
      pdaf->reset();
    }
  }
  CMultiFilter::ChannelStopped(channel);
}
