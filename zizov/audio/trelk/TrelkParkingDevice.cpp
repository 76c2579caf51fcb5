/*
 * Runs a parking attempt: the move down to PreWarm1 starts it, and an interrupt, a time-out or a
 * move back up to Powered ends it. These paths all go through _enableParking, which switches the
 * port, timer and interrupt, publishes the status and asks the client chain for On at the start or
 * Idle at the end. The interrupt entry merely disables the line and signals; the handlers do the
 * work on the run loop, under the lock. A completed ending adds one to the statistics.
 */
#include "zizov/audio/trelk/TrelkParkingDevice.h"

#include <cstring>

#include "kernel/dev/interrupt.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/core/Chain.h"
#include "zizov/audio/trelk/TrelkThreads.h"
#include "zizov/wire/trelk.h"

namespace audio {
namespace {

namespace pp = TrelkParkingProperties;

/// What the parking node asks of its client chain (property 202 of the chain).
struct ParkingPowerRequest {
  uint64_t client;     ///< "prkC".
  uint64_t timeStamp;  ///< Microseconds.
  int32_t reserved0;   ///< -1.
  uint32_t state;
  uint64_t kind;  ///< 3.
  uint64_t completion;
  uint64_t reserved1;
};
// The request is handed over as raw bytes, so its size and these field offsets must match
// ClientPowerRequest.
static_assert(sizeof(ParkingPowerRequest) == sizeof(ClientPowerRequest) &&
              offsetof(ParkingPowerRequest, state) == offsetof(ClientPowerRequest, state) &&
              offsetof(ParkingPowerRequest, completion) ==
                  offsetof(ClientPowerRequest, completion));

constexpr uint64_t kRequestKind = 3;

}  // namespace

TrelkParkingDevice::TrelkParkingDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                       mrl_register_window* window,
                                       VelmoAOPAudioNodeBase* parkingClient, const Config& config)
    : VelmoAOPAudioNode(identifier, Code("tkpk"), table, false),
      window_(window),
      mParkingClient(parkingClient),
      config_(config) {
  setValue(pp::kParkingStatus, kParkingUninitialised);
}

Status TrelkParkingDevice::ready(RunLoop* workLoop) {
  AUDIO_EXPECT(VelmoAOPAudioNode::ready(workLoop));
  AUDIO_REQUIRE_PTR(runLoop(), kNoResources);
  AUDIO_EXPECT(static_cast<Status>(MRL_lock_init(&lock_)));
  // Both handlers are bound to the run loop before parking can enable the line, which stays off
  // until _enableTrelkInt attaches an entry.
  timer_.init<&TrelkParkingDevice::handleParkingTimeout>(this);
  timer_.attach(*runLoop());
  interrupt_.init<&TrelkParkingDevice::handleParkingInt>(this);
  interrupt_.attach(*runLoop());
  MRL_interrupt_disable(config_.interrupt);
  return kOk;
}

Status TrelkParkingDevice::getProperty(uint32_t id, void* out, size_t* inoutSize) {
  if (id != pp::kStatistics && id != pp::kTimeOut)
    return VelmoAOPAudioNode::getProperty(id, out, inoutSize);
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
  const uint64_t timeOut = config_.mTimeOutTimeUs.count();
  const void* data = id == pp::kStatistics ? static_cast<const void*>(&statistics_) : &timeOut;
  const size_t size = id == pp::kStatistics ? sizeof statistics_ : sizeof timeOut;
  // A buffer that is too small is refused, not filled in part; a larger one is accepted and
  // *inoutSize returns the bytes written.
  AUDIO_REQUIRE(*inoutSize >= size, kBadArgument);
  std::memcpy(out, data, size);
  *inoutSize = size;
  return kOk;
}

Status TrelkParkingDevice::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id == pp::kStatistics || id == pp::kTimeOut) return AUDIO_FAIL(kNotWritable);
  return VelmoAOPAudioNode::_setProperty(id, data, size);
}

Status TrelkParkingDevice::_performStateChange(uint32_t type, bool* outPending) {
  const bool parking = value(pp::kParkingStatus) == kParkingActive;
  if (type == change::kDownToPreWarm1) {
    // A second start would overwrite startTime_ and attach the interrupt again while an attempt is
    // open, so it is an error.
    AUDIO_REQUIRE_AS(!parking,
                     "!(kParkingActive == "
                     "mPropertyTable[TrelkParkingProperties::kParkingStatus].value)",
                     kInternal);
    AUDIO_EXPECT(_enableParking(true, kParkingActive));
  } else if (type == change::kUpToPowered && parking) {
    // Powering up before the interrupt or time-out is handled ends the attempt as cancelled, and
    // the statistics count it like the other endings.
    AUDIO_EXPECT(_enableParking(false, kParkingCancelled));
  }
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

Status TrelkParkingDevice::_requestParkingClientState(FourCC state) {
  if (mParkingClient == nullptr) return AUDIO_FAIL(kNoDevice);
  const ParkingPowerRequest request{.client = Code("prkC"),
                                    .timeStamp = SPU_get_current_timestamp().count(),
                                    .reserved0 = -1,
                                    .state = state,
                                    .kind = kRequestKind,
                                    .completion = 0,
                                    .reserved1 = 0};
  return mParkingClient->setProperty(ClientManagerProperties::kCurrentPowerRequest, &request,
                                     sizeof request);
}

// status matters just when enable is false; a start sets kParkingActive itself. The port, timer
// and interrupt are switched first, so an ending stops its event sources before it publishes the
// result.
Status TrelkParkingDevice::_enableParking(bool enable, FourCC status) {
  AUDIO_EXPECT(_enablePort(enable));
  _enableTimer(enable, config_.mTimeOutTimeUs);
  AUDIO_EXPECT(_enableTrelkInt(enable));
  if (enable) {
    setValue(pp::kParkingStatus, kParkingActive);
    startTime_ = SPU_get_current_timestamp();
    AUDIO_EXPECT(_requestParkingClientState(AudioNodeStates::kStateOn));
    return kOk;
  }
  setValue(pp::kParkingStatus, status);
  // The right-hand side is built from the old count before the assignment, so count grows by one.
  // startTime_ still holds the moment the attempt began.
  statistics_ = {.count = statistics_.count + 1,
                 .lastStatus = status,
                 .reserved0 = 0,
                 .startTime = startTime_.count(),
                 .endTime = SPU_get_current_timestamp().count(),
                 .interruptStatus = lastInterruptStatus_,
                 .reserved1 = 0};
  // Cleared so that a later attempt ending by time-out or cancellation does not report the word of
  // an earlier interrupt.
  lastInterruptStatus_ = 0;
  AUDIO_EXPECT(_requestParkingClientState(AudioNodeStates::kStateIdle));
  return kOk;
}

Status TrelkParkingDevice::_enablePort(bool enable) {
  AUDIO_REQUIRE_PTR(window_, kNoDevice);
  EnableTrelkPort(*window_, config_.port, enable);
  return kOk;
}

Status TrelkParkingDevice::_enableTrelkInt(bool enable) {
  if (!enable) {
    MRL_interrupt_disable(config_.interrupt);
    (void)MRL_interrupt_detach(config_.interrupt);
    return kOk;
  }
  AUDIO_EXPECT(static_cast<Status>(MRL_interrupt_attach(config_.interrupt, InterruptEntry, this)));
  MRL_interrupt_enable(config_.interrupt);
  return kOk;
}

/// Stopping drops a time-out that is already signalled.
void TrelkParkingDevice::_enableTimer(bool enable, base::Micros timeOut) {
  if (enable) {
    timer_.arm(timeOut);
    return;
  }
  // Cancelling stops a running timer, but an expiry already signalled could still reach the
  // handler and end a finished attempt, so that is dropped too.
  timer_.cancel();
  timer_.clearPending();
}

void TrelkParkingDevice::_clearIntGetStatus() {
  lastInterruptStatus_ = window_->registers().read32(spu::trelk::PortWord(config_.statusIndex));
}

Status TrelkParkingDevice::_handleParkingCompletion(FourCC status) {
  return _enableParking(false, status);
}

void TrelkParkingDevice::InterruptEntry(void* device) {
  auto* self = static_cast<TrelkParkingDevice*>(device);
  // Keeps the line quiet while the run loop handles the event; the next parking start enables it
  // again.
  MRL_interrupt_disable(self->config_.interrupt);
  self->interrupt_.signal();
}

void TrelkParkingDevice::handleParkingInt() {
  kernel::LockGuard guard(lock_);
  // Must come before the completion, which copies lastInterruptStatus_ into the statistics and
  // then zeroes it.
  _clearIntGetStatus();
  if (const Status status = _handleParkingCompletion(kParkingSuccess); status != kOk)
    AUDIO_LOG("parking completion failed: %#x", status);
}

void TrelkParkingDevice::handleParkingTimeout() {
  kernel::LockGuard guard(lock_);
  timer_.cancel();
  if (const Status status = _handleParkingCompletion(kParkingTimerTimeout); status != kOk)
    AUDIO_LOG("parking time-out failed: %#x", status);
}

}  // namespace audio
