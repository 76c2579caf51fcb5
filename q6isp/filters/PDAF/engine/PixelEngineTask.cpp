// A pixel-engine request: its inputs retained, the pass run here or by the host, the answer
// consumed on the filter's task, and the update buffer returned at the end.
#include "q6isp/filters/PDAF/engine/PixelEngineTask.h"

#include "hal/memory.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/PDAF/engine/PixelEngine.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/wire/pdaf_update.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/mmu.h"
#include "vrn/os/os.h"

namespace PDAF::PixelEngine {

namespace {

/// Input buffers by request kind ("FPC+AFE", "FPC+AFE-DUAL", "AFE", "AFE-DUAL", "SHIFTMAP").
constexpr uint32_t kInputsByKind[kInputModeCount] = {2, 4, 1, 2, 1};

/// The remote request's sub-command by its number of inputs.
uint32_t SubCommandFor(uint32_t inputs) {
  // The three counts are those kInputsByKind holds, and their codes fall within the 14 to 17 that
  // handleSignal accepts; 0 falls outside it.
  switch (inputs) {
    case 1:
      return 14;
    case 2:
      return 15;
    case 4:
      return 17;
    default:
      return 0;
  }
}

// The host is handed the Context alone, so this offset is added both to the mapped address for
// cache work and to the device address in the request.
constexpr uint32_t kContextOffset = offsetof(Update, context);

/// The host's status as the traces name it; 6 is the ISP's tear-down.
const char* StatusName(uint32_t status) {
  static constexpr const char* kNames[] = {"OK",
                                           "ERROR_TIMEOUT",
                                           "ERROR_NO_RESOURCE",
                                           "ERROR_PARAMETER",
                                           "ERROR_FILE_ACCESS",
                                           "ERROR_OTHERS",
                                           "ERROR_ISP_TEAR_DOWN"};
  // The status comes from the host, so a value past the table, such as 7, is caught before it
  // indexes kNames.
  return status < std::size(kNames) ? kNames[status] : "UNKNOWN";
}
constexpr uint32_t kStatusTearDown = 6;

/// The 32-bit device address of a host-visible range; none when the host cannot be given it.
std::optional<uint32_t> DeviceAddress32(hal::Address address) {
  const auto bus = hal::Translate(address);
  // Request entries carry 32-bit addresses. A higher one is refused rather than cut short, which
  // makes FillRequest fail and process run the pass locally.
  if (!bus || bus->value() > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(bus->value());
}

const uint16_t* Words(hal::Address address, uint32_t size) {
  const auto bytes = hal::Resolve(address, size, hal::Access::kRead);
  return bytes ? reinterpret_cast<const uint16_t*>(bytes->data()) : nullptr;
}

}  // namespace

bool Task::process(unsigned int kind, CBuffer** buffers) {
  // The inputs are retained before either path is chosen, because a non-blocking request still
  // needs them after this method has returned. releaseBuffers gives them back once the request has
  // ended.
  const uint32_t inputs = RetainInputs(kind, buffers);
  const uint64_t begin = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
  // The state and its stamp are written directly instead of through setState, so that the stamp
  // and the elapsed-time traces share the same `begin`.
  state_ = State::running;
  timeStamps_[static_cast<uint32_t>(State::running)] = begin;
  Update* record = update();
  // Replaces the scalar default that UpdateSetup wrote. It has to precede the write-back below, or
  // the host would not see the choice.
  if (record != nullptr) record->context.engineImpl = pool_->vector_;

  if (pool_->rpc_ == nullptr) pool_->LookUpRPC();
  if (pool_->rpc_ != nullptr && pool_->protocol_ != Protocol::LOCAL && record != nullptr) {
    TraceBegin("REMOTE_B", kind);
    // The host reads memory and not this processor's cache, so the filled Context must be written
    // back before the request is sent.
    WriteBackDataCacheRange(getUpdate(true) + kContextOffset, sizeof(Context));
    if (FillRequest(inputs, pool_->protocol_ == Protocol::REMOTE_NON_BLOCKING)) {
      RunRemote(begin);
      // RunRemote has set a blocking request to done, giving true; a non-blocking one is still
      // running, giving false, and ends in handleSignal or kill.
      return state_ == State::done;
    }
    // An input the host cannot address: the request runs here.
  }
  RunLocal(kind, inputs, begin);
  return true;
}

uint32_t Task::RetainInputs(unsigned int kind, CBuffer** buffers) {
  // A kind outside the table counts as zero inputs, so `buffers` is not read for it.
  const uint32_t inputs = kind < kInputModeCount ? kInputsByKind[kind] : 0;
  for (uint32_t i = 0; i < kMaxInputs; ++i) {
    // Slots beyond the count are cleared, and a null slot is what releaseBuffers skips.
    inputs_[i] = i < inputs ? buffers[i] : nullptr;
    inputPlanes_[i] = {};
    inputSizes_[i] = 0;
    if (inputs_[i] == nullptr) continue;
    const vrn::Plane plane = inputs_[i]->PlaneGet(0);
    inputPlanes_[i] = BSP_SHARED_CACHED_VIRTUAL_VP(plane.address);
    inputSizes_[i] = plane.size;
    inputs_[i]->Retain();
  }
  return inputs;
}

bool Task::FillRequest(uint32_t inputs, bool nonBlocking) {
  request_ = {};
  request_.mode = nonBlocking ? 1 : 0;
  // A blocking request is given the completion semaphore; a non-blocking one gets 0 here and the
  // callback below instead.
  request_.semaphore = nonBlocking ? 0 : static_cast<uint64_t>(completion_);
  request_.sub_command = SubCommandFor(inputs);
  // The Context takes the entry after the last input: kind 1 has four inputs, so five entries with
  // the Context at index 4.
  request_.entry_count = inputs + 1;
  for (uint32_t i = 0; i < inputs; ++i) {
    // A missing input is sent as address 0 with size 0 and does not make the request fail; only an
    // address that cannot be expressed does.
    const auto address = inputs_[i] != nullptr ? DeviceAddress32(inputs_[i]->AddressGet(0))
                                               : std::optional<uint32_t>(0);
    if (!address) return false;
    request_.entries[i] = {*address, inputSizes_[i], 1};
  }
  const auto context = DeviceAddress32(getUpdate(false) + kContextOffset);
  if (!context) return false;
  request_.entries[inputs] = {*context, static_cast<uint32_t>(sizeof(Context)), 0};
  if (nonBlocking) {
    request_.callback = &Task::RemoteCompleted;
    request_.context = this;
    request_.tag = static_cast<uint32_t>(frame_);  // The low half of the frame number.
  }
  return true;
}

void Task::RunRemote(uint64_t begin) {
  const bool blocking = pool_->protocol_ == Protocol::REMOTE_BLOCKING;
  (void)pool_->rpc_->SendUserRequest(&request_);
  if (blocking) {
    // The host wrote the result behind the cache, so the old lines are dropped before the task
    // becomes done and the channel reads it. Only the result part is dropped, not the whole
    // update.
    InvalidateDataCacheRange(getUpdate(true) + kUpdateResultOffset, kUpdateResultSize);
    releaseBuffers();
    setState(State::done);
  }
  TraceElapsed("REMOTE_E", begin, blocking ? "BLOCKING" : "NON_BLOCKING");
}

void Task::RunLocal(unsigned int kind, uint32_t inputs, uint64_t begin) {
  TraceBegin("LOCAL_B", kind);
  const uint16_t* planes[kMaxInputs] = {};
  bool reachable = true;
  for (uint32_t i = 0; i < inputs; ++i) {
    // Cached lines of the planes may be older than what was written to memory, so they are dropped
    // before the pass reads.
    InvalidateDataCacheRange(inputPlanes_[i], inputSizes_[i]);
    planes[i] = Words(inputPlanes_[i], inputSizes_[i]);
    // One plane that cannot be resolved is enough to skip the pass; buffers are still released and
    // the task still becomes done.
    reachable = reachable && planes[i] != nullptr;
  }
  Update* record = update();
  if (record != nullptr && reachable) {
    Context& context = record->context;
    if (inputs == 1) Process_x1(planes[0], context);
    if (inputs == 2) Process_x2(planes[0], planes[1], context);
    if (inputs == 4) Process_x4(planes, context);
  }
  releaseBuffers();
  setState(State::done);
  TraceElapsed("LOCAL_E", begin, nullptr);
}

// Runs on another task, so it touches neither buffers nor state. The signal comes last because
// handleSignal reads the recorded fields once it arrives.
void Task::RemoteCompleted(CRPCClient::_sRPCUserRequestCmd* request, uint32_t status) {
  Task* task = static_cast<Task*>(request->context);
  task->statusText_ = StatusName(status);
  task->error_ = status != 0 ? 1 : 0;
  task->tearDown_ = status == kStatusTearDown ? 1 : 0;
  KS_signal(static_cast<SEMA>(task->signal_));
}

bool Task::handleSignal(long signal, bool& ready, bool& aborted) {
  // A signal of another task changes nothing here, so the caller can offer the same signal to each
  // task in turn.
  if (signal != signal_) return false;
  // Any error drops the cached client. After a tear-down the pool hands out no more tasks; after
  // other errors the look-up runs at once, since ForgetRPC also clears its time.
  if (error_ != 0) {
    pool_->ForgetRPC();
    if (tearDown_ != 0) {
      pool_->Disable();
    } else {
      pool_->LookUpRPC();
    }
  }
  if (request_.sub_command < 14 || request_.sub_command > 17) return false;
  TraceStatus("SIGRECV");
  releaseBuffers();
  // The task must be done before abort is called below: abort only marks a running task stale and
  // would keep its update buffer.
  setState(State::done);
  if (stale_ != 0 || error_ != 0) {
    ready = false;
    abort(aborted);
    return true;
  }
  InvalidateDataCacheRange(getUpdate(true) + kUpdateResultOffset, kUpdateResultSize);
  ready = true;
  aborted = false;
  return true;
}

void Task::setState(State state) {
  // Each state has one stamp, overwritten on every entry, so the stamps describe the latest pass
  // through the life cycle.
  timeStamps_[static_cast<uint32_t>(state)] = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
  state_ = state;
  if (state == State::finalized && Tracing()) PrintSummary();
}

void Task::abort(bool& aborted) {
  switch (state_) {
    case State::done:
    case State::finalized:
      Trace("ABORT");
      channel_ = -1;
      frame_ = -1;
      Release(updateBuffer_);
      setState(State::free);
      aborted = true;
      break;
    case State::free:
      Trace("ABORT");
      aborted = true;
      break;
    case State::running:
      // The host may still be using the buffers, so nothing is released; the stale mark set below
      // makes handleSignal abort the task later.
      aborted = false;  // Thrown away when its signal comes.
      break;
    case State::unused:
      break;
  }
  stale_ = aborted ? 0 : 1;
}

void Task::kill() {
  Trace("KILL");
  if (state_ == State::running) {
    Trace("WAIT");
    // Takes the signal here, in place of handleSignal. Only then may the buffers go, and with the
    // state at done the abort below really frees the task.
    KS_wait(static_cast<SEMA>(signal_));
    TraceDone("SIGRECV");
    releaseBuffers();
    setState(State::done);
  }
  bool aborted = false;
  abort(aborted);
}

// Does not look at the state and returns only the update buffer, so the request must have ended
// and released its inputs before this is called.
void Task::reset() {
  Trace("RESET");
  channel_ = -1;
  frame_ = -1;
  Release(updateBuffer_);
  setState(State::free);
}

void Task::releaseBuffers() {
  for (uint32_t i = 0; i < kMaxInputs; ++i) {
    if (inputs_[i] == nullptr) continue;
    TraceBufferRelease(i, inputs_[i]->AddressGet(0));
    Release(inputs_[i]);
  }
}

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing and
// a buffer is not released twice.
void Task::Release(CBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->Release();
  buffer = nullptr;
}

hal::Address Task::getUpdate(bool mapped) const {
  if (updateBuffer_ == nullptr) return {};
  const hal::Address address = updateBuffer_->AddressGet(0);
  // The unmapped address is the one translated for the host; the mapped one serves cache
  // maintenance and access from this side.
  return mapped ? BSP_SHARED_CACHED_VIRTUAL_VP(address) : address;
}

Update* Task::update() const {
  if (updateBuffer_ == nullptr) return nullptr;
  return hal::ResolveAs<Update>(getUpdate(true));
}

}  // namespace PDAF::PixelEngine
