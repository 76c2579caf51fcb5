// The core filter's events: `SignalProcessor` tests a signalled semaphore against the 30 in
// their order and runs the first match; the frame end, DMA done and frame start drive the frame,
// the rest report errors, time-outs, the auxiliary tasks' ends, the flash timing and the
// projector timer. Also the exposure filter's stream pause and resume.
#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_frame_state.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

using q6isp::core::eStopState;
namespace frame_error = q6isp::capture::frame_error;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

/// Sensor event-log entries of the frame events.
constexpr evtType kLogFrameStart = kEvtRVSync;
constexpr evtType kLogFrameEnd = kEvtFVSync;
constexpr evtType kLogDmaDone = kEvtDmaDone;
/// The flash sequence's step event.
constexpr int kFlashStepEvent = 10;
/// The MIPI-recovery property word: its low four bits enable the recovery.
constexpr uint32_t kMipiRecoveryBits = 0xF;
/// The sensor's special function the time-out logs with.
constexpr uint64_t kSensorTimeoutDump = 0xEAA0A;
/// The time-of-flight recovery's watchdog, frames; recoveries before a notification.
constexpr uint32_t kRecoveryWatchdogFrames = 8;
constexpr uint32_t kRecoveriesBeforeNotice = 3;
/// The frame-done-timeout notification on output 3.
constexpr size_t kNoticeChannelByte = 28;
constexpr size_t kMessageDataByte = offsetof(vrnMsg, data);
/// Stream pause: 100 µs units of 600 ticks, the restart's 0.9 ms in ticks, the bins of the pause
/// lengths (100 ms, 250 ms, 400 ms).
constexpr uint64_t kTicksPerPauseUnit = 600;
constexpr uint64_t kRestartMarginTicks = 5400;
constexpr uint64_t kTicksPerMs = 6000;
constexpr uint64_t kPauseBins[3] = {600000, 1500000, 2400000};
constexpr uint32_t kDebugPause = 1u << 31;
constexpr uint32_t kPausePaused = 4;
constexpr uint32_t kPauseRequested = 1;
/// The strobe's torch control when the projector comes back.
constexpr unsigned kTorchOn = 1;

uint64_t Us(uint64_t timeCode) { return timeCode / 6; }
}  // namespace

int CImageCaptureCore::SignalProcessor(os::Semaphore semaphore) {
  const auto is = [&](eCoreEvent event) { return semaphore == EventGet(event); };
  if (is(eCoreEvent::kFrameEnd)) {
    FrameEndHandle();
  } else if (is(eCoreEvent::kSifBit9)) {
  } else if (is(eCoreEvent::kCaptureDmaDone)) {
    CaptureDmaDoneHandle();
  } else if (is(eCoreEvent::kFrameStart)) {
    FrameStartHandle();
  } else if (is(eCoreEvent::kSourceDone)) {
  } else if (is(eCoreEvent::kSifArm)) {
    (void)ProcessSifArm();
  } else if (is(eCoreEvent::kMipiError)) {
    MipiErrorHandle();
  } else if (is(eCoreEvent::kSifError)) {
    (void)ProcessSifError();
  } else if (is(eCoreEvent::kFrameDoneTimeout)) {
    FrameDoneTimeoutHandle();
  } else if (is(eCoreEvent::kAxiError)) {
    AxiErrorHandle();
  } else if (is(eCoreEvent::kAckReady)) {
    (void)EventAckReady();
  } else if (is(eCoreEvent::kCaptureStartDone)) {
    // The waits for a ready device end with the capture start; a deferred streaming start is
    // released by its own token once the stream runs.
    WaitDeviceReadyAcknowledge();
    if (startStreamingAfterCapture_ != 0) {
      (void)StartStreaming();
      StreamingStartAcknowledge();
    }
  } else if (is(eCoreEvent::kSensorBootDone)) {
    SensorBootDone();
  } else if (is(eCoreEvent::kFlashStep)) {
    (void)CFSM::PostCallback(fsmFlash_, kFlashStepEvent);
  } else if (is(eCoreEvent::kProjectorTimer)) {
    ProjectorTimerHandle();
  } else {
    return -1;
  }
  return 0;
}

void CImageCaptureCore::FrameEndHandle() {
  (void)OneFrameDone();
  (void)ProcessFVSync();
  if (stopState_ == eStopState::kStopRequested) StopComplete();
  if (sensor_ != nullptr) {
    sensor_->EventLog(kLogFrameEnd, frameTimes_.frameEndTime, frameTimes_.frameStartCount);
  }
}

void CImageCaptureCore::StopComplete() {
  (void)ProcessStoppedOTF();
  (void)StopStreaming();
  (void)ProcessStopped();
  stopState_ = eStopState::kStopped;
  sensorArmed_ = 0;
  // The replay stop still owed: a loop-back replay's, which the capture stop leaves to this frame
  // end. Any other replay the capture stop has already stopped.
  if (ReplayActive() && replay_.mode != 0) (void)ReplayStop();
}

void CImageCaptureCore::CaptureDmaDoneHandle() {
  if (held_.leftoverRaw != nullptr && counters_.missedArmCount == 0 && captureFlag_ != 0) {
    VRN_WARNING("Missed arm leftover raw buffer %p", static_cast<void*>(held_.leftoverRaw));
    held_.leftoverRaw->Release();
    held_.leftoverRaw = nullptr;
  }
  if (sensor_ != nullptr) {
    sensor_->EventLog(kLogDmaDone, frameTimes_.sifDmaDoneTime, frameTimes_.frameStartCount);
  }
  if (ReplayActive() && replayThroughSif_ == 0) {
    frameTimes_.frameEndTime = IspTimeCodeGet();
    os::Signal(EventGet(eCoreEvent::kFrameEnd));
  }
}

void CImageCaptureCore::FrameStartHandle() {
  sensorArmed_ = 0;
  (void)ProcessRVSync();
  if (sensor_ != nullptr) {
    sensor_->EventLog(kLogFrameStart, frameTimes_.frameStartTime, frameTimes_.frameStartCount);
  }
  counters_.recoveryCount = 0;
}

void CImageCaptureCore::MipiErrorHandle() {
  VRN_ERROR("Got mipiError!");
  frameErrorFlags_ |= frame_error::kMipiSeen;
  // Without a MIPI driver (an LPDP sensor) nothing more happens.
  if (mipi_ != nullptr && (mipiRecoveryWord_ & kMipiRecoveryBits) != 0) (void)mipi_->ErrorRecover();
}

void CImageCaptureCore::FrameDoneTimeoutHandle() {
  if (ReplayActive()) return;    // Step 1.
  if (streamingStarted_ == 0) {  // Step 2.
    VRN_ERROR("Received frameDone Timeout when streaming is not started yet!");
    return;
  }
  // Step 3.
  VRN_ERROR("%s: Frame done timeout! rvsync signaled %d, proccessed %d. mipi errcnt %d @%llu uS\n",
            NameGet(), static_cast<int>(frameTimes_.frameStartCount),
            static_cast<int>(frameTimes_.processedCount),
            mipi_ != nullptr ? static_cast<int>(mipi_->ErrorCheck()) : 0,
            static_cast<unsigned long long>(Us(IspTimeCodeGet())));
  if (mipi_ != nullptr) (void)mipi_->ErrorRecover();
  if (sensor_ != nullptr) {
    CLogger::Print("Sensor frm cnt: %d\n", sensor_->GetFrameCount());
    (void)sensor_->SpecialFn(kSensorTimeoutDump, 0, 0, 0);
  }
  // A stop waits for a frame end, which a sensor that stopped sending (powered off under its
  // stream) never brings: the watchdog that the stop restarted completes it, as the time-of-flight
  // recovery below does, and the frame's buffers are released.
  if (tofSensor_ == nullptr && stopState_ == eStopState::kStopRequested) StopComplete();
  // Step 4: the time-of-flight module's link recovery.
  if (tofSensor_ != nullptr) {
    (void)RecoverTaskSpawn();
    ++counters_.recoveryCount;
    WatchdogRestart(kRecoveryWatchdogFrames);
    if (stopState_ == eStopState::kStopRequested && !IsDnlActive()) {
      os::Signal(EventGet(eCoreEvent::kFrameEnd));
    }
    if (counters_.recoveryCount < kRecoveriesBeforeNotice) return;
  }
  // Step 5: the notification, a data message with the channel at byte 28.
  if (CPipe* const pipe = OutputGet(q6isp::core::core_output::kNotification)) {
    // The message's data start at its byte 16: the kind word 0 there, the channel at byte 28.
    std::array<std::byte, q6isp::wire::kFrameMessageWithExtraInfo - kMessageDataByte> notice{};
    const auto channel = static_cast<uint32_t>(channel_);
    std::memcpy(notice.data() + kNoticeChannelByte - kMessageDataByte, &channel, sizeof(channel));
    (void)pipe->Post(vrnMsg::Data(counters_.outputSequence++, notice), os::kNoWait);
  }
  counters_.recoveryCount = 0;  // Step 6.
}

void CImageCaptureCore::AxiErrorHandle() {
  static constexpr const char* kTexts[7] = {
      "%s: AXIError: R FE (0x%x) # %d ", "%s: AXIError: R BE (0x%x) # %d ",
      "%s: AXIError: W FE (0x%x) # %d ", "%s: AXIError: W FE2 (0x%x) # %d ",
      "%s: AXIError: W BE (0x%x) # %d ", "%s: axiError: (0x%x) # %d ",
      "%s: axiError2: (0x%x) # %d "};
  for (size_t i = 0; i < axiErrors_.size(); ++i) {
    if (axiErrors_[i] == 0) continue;
    VRN_ERROR(kTexts[i], NameGet(), axiErrors_[i], static_cast<int>(frameTimes_.frameStartCount));
    axiErrors_[i] = 0;
  }
}

void CImageCaptureCore::ProjectorTimerHandle() {
  if (projectorTimerFlag_ != 0) {
    // The projector's first frame start.
    const uint64_t now = IspTimeCodeGet();
    frameTimes_.frameStartTime = now;
    frameTimes_.frameStartTimeUs = Us(now);
    counters_.framePeriod =
        static_cast<uint32_t>(base::DivideOrZero(uint64_t{256'000'000}, uint64_t{frameRate_}));
    if (strobe_ != nullptr) strobe_->LEDTorchControl(kTorchOn);
    projector.ProjectorControl();
    projector.ProjectorUpdateBrevantWindow();
    ProjectorMetaUpdate(true);
    projectorTimerFlag_ = 0;
    AEUpdateTrigger(true);
    AEUpdateTrigger(false);
    return;
  }
  // The capacitance capture of the test, else the presence scanner's window closes.
  projector.OnTimerSignal();
}

// The exposure filter's pause (0) and resume (any other value), once streaming has started.
void CImageCaptureCore::StreamPauseControl(uint32_t value) {
  q6isp::core::sCoreStreamPause& pause = pause_;
  const uint64_t now = IspTimeCodeGet();
  if (value == 0) {
    if (pause.state != 0) return;
    pause.state = kPauseRequested;
    pause.enabled = 1;
    if ((streamDebug_ & kDebugPause) != 0) {
      CLogger::Print("%s AE pause stream @ %llu\n", NameGet(),
                     static_cast<unsigned long long>(Us(now)));
    }
    return;
  }
  if (pause.state == kPausePaused) {
    if (StrobeIsProjector()) {
      ProjectorDeviceControl(true, 0);
      if (strobe_ != nullptr) strobe_->LEDTorchControl(kTorchOn);
    }
    bool tooShort = false;
    const uint64_t minimum = uint64_t{pause.minimum} * kTicksPerPauseUnit;
    if (pause.minimum != q6isp::core::sCoreStreamPause::kNoMinimum && pause.startTime != 0 &&
        now < pause.startTime + minimum) {
      tooShort = true;
      CLogger::Print("%s stream pause too short @ %llu - %llu, min %d uS\n", NameGet(),
                     static_cast<unsigned long long>(Us(pause.startTime)),
                     static_cast<unsigned long long>(Us(now)),
                     static_cast<int>(uint32_t{pause.minimum} * 100));
      const uint64_t wait = (pause.startTime + minimum - now + kRestartMarginTicks) / kTicksPerMs;
      ISP_delay(0, static_cast<int32_t>(wait));
      pause.minimum = q6isp::core::sCoreStreamPause::kNoMinimum;
    }
    if ((lineState_.sdpConfig & sdp_config::kMode) != 0) {
      (void)StartDeviceStreaming(0, 0, 0, 0);
    } else if (sensor_ != nullptr) {
      (void)sensor_->Standby(false);
    }
    const uint64_t length = IspTimeCodeGet() - pause.startTime;
    size_t bin = 0;
    while (bin < 3 && length > kPauseBins[bin]) ++bin;
    ++pause.lengths[bin];
    if ((streamDebug_ & kDebugPause) != 0 || tooShort) {
      CLogger::Print("%s AE stream restarted @ %llu\n", NameGet(),
                     static_cast<unsigned long long>(Us(IspTimeCodeGet())));
    }
    pause.startTime = 0;
    pause.minimum = 0;
  }
  pause.state = 0;
  pause.enabled = 0;
}
