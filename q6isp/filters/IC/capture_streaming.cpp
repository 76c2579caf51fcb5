// The classic capture filter's streaming start, the sensor's stream start with its side-band
// data, the exposure-requested stream pause and the restart after an out-of-sync error.
#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/capture_timing.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/capture_streaming";
// Bit of sdpConfig for stream 0. Streams 1 to 3 take bits 0 to 2, which the mask below covers.
constexpr uint32_t kImageStream = 0x8000;
constexpr uint32_t kSideBandStreams = 0x7;
constexpr uint32_t kDebugPause = 1u << 31;  ///< Of the stream-debug word: pause prints.
// Six ticks make a microsecond, so both tick constants describe the same clock.
constexpr uint64_t kTicksPerMs = 6000;
constexpr uint64_t kTicksPer100Us = 600;
constexpr uint32_t kPauseShortUs = 10'000;
constexpr uint32_t kPauseMarginUs = 1000;
/// The pause-duration counters' limits, in time-code ticks.
constexpr uint32_t kPauseLimits[3] = {600'000, 1'500'000, 2'400'000};
constexpr uint32_t kProjectorFirstFrameNs = 11'000'000;
constexpr size_t kProjectorIspTimer = 0;  ///< Of the filter's ISP timers.

// Sorts a pause into one of four counters with limits at 100, 250 and 400 ms. A pause of 150 ms is
// 900,000 ticks and lands in slot 1; anything above the last limit goes to slot 3.
void CountPause(std::array<uint16_t, 4>& counters, uint32_t ticks) {
  size_t slot = 3;
  for (size_t i = 0; i < 3; ++i) {
    if (ticks <= kPauseLimits[i]) {
      slot = i;
      break;
    }
  }
  ++counters[slot];
}

}  // namespace

// Rebuilds sdpConfig from the current configuration and switches on the side-band data of one
// stream. Without stream information the word stays 0, which StartStreaming and StreamResume read
// as no image stream. It uses lpdp_ unchecked, so the caller must have tested it.
void CImageCaptureQ3::SideBandConfigure() {
  lineState_.sdpConfig = 0;
  const CImageSensor::StreamInfo* info =
      sensor_->StreamInfoGet(static_cast<unsigned>(capture_.configIndex));
  if (info == nullptr) return;
  const CImageSensor::StreamEntry* used = nullptr;
  if (info->entries[0].enabled != 0) lineState_.sdpConfig |= kImageStream;
  for (size_t k = 1; k <= 3; ++k) {
    if (info->entries[k].enabled == 0) continue;
    lineState_.sdpConfig |= 1u << (k - 1);
    // The highest enabled stream wins. With streams 0, 1 and 3 enabled the word is 0x8005 and
    // entry 3 is configured.
    used = &info->entries[k];
  }
  if ((lineState_.sdpConfig & kSideBandStreams) == 0 || used == nullptr) return;
  const auto position = static_cast<int>(position_);
  // A ready side-band word takes precedence over a selection list; an entry with neither
  // configures nothing.
  if (used->sideBandWord != 0) {
    lpdp_->SidebandDataConfigure(position, capture_.configIndex, 0, used->sideBandWord, true);
  } else if (used->selection != nullptr && used->selectionCount != 0) {
    lpdp_->SidebandDataConfigure(
        position, true, 0, static_cast<const sStreamIDSel*>(used->selection), used->selectionCount);
  }
  CLogger::Print("%s StartDeviceStreaming: cfg %d sdp %x ON size %d @ %llu\n", NameGet(),
                 static_cast<int>(capture_.configIndex), lineState_.sdpConfig,
                 static_cast<int>(used->dataSize),
                 static_cast<unsigned long long>(IspTimeCodeToMicroSeconds(IspTimeCodeGet())));
}

// Frame length, exposure and gain go to the sensor only if all three are non-zero; a single zero
// selects the plain start. Returns -1 without a sensor, otherwise the sensor's result.
int CImageCaptureQ3::StartDeviceStreaming(unsigned int frameLength, unsigned int exposure,
                                          unsigned short gain) {
  if (sensor_ == nullptr) return -1;
  if (lpdp_ != nullptr) {
    // Only the configuration's stream information is read, which a sensor may lack: the host can
    // select an index outside the sensor's list.
    sensor_->StreamInfoSet(static_cast<unsigned>(capture_.configIndex));
    SideBandConfigure();
  }
  const uint32_t result = (frameLength == 0 || exposure == 0 || gain == 0)
                              ? sensor_->StreamingStart()
                              : sensor_->StreamingStart(frameLength, exposure, gain);
  const bool projectorStrobe = strobeType_ == 4 || strobeType_ == 5;
  CISPTimer* timer = ispTimers_[kProjectorIspTimer];
  // StreamResume calls this while the pause state is still 4, so a resumed stream does not arm the
  // first-frame timer. Only a start outside a pause does, for strobe types 4 and 5.
  if (pause_.state == 0 && projectorStrobe && timer != nullptr) {
    frame_.projectorFirstFrame = 1;
    timer->Start(kProjectorFirstFrameNs, 1,
                 &q6isp::projector::CaptureProjector::ProjectorTimerISRCallBack, &projector,
                 kTriggerSoftware, kExternalTriggerSource3, kExternalTriggerEdge0);
  } else {
    frame_.projectorFirstFrame = 0;
  }
  return static_cast<int>(result);
}

// Clears the side-band state before the sensor starts, so that data of the new stream is not mixed
// with old data. The start result goes to the state machine as an event, not to the caller, who
// gets 0.
int CImageCaptureQ3::StartStreaming() {
  startStreamingWhenReady_ = false;
  sideBandIndex_[0] = 0;
  sideBandIndex_[1] = 0;
  sideBand_.fill(std::byte{0});
  zoomStaging_.TakeSecondStage();
  // Kept so that the next preparation resumes this rate in FrameRateStart.
  capture_.lastStartFrameRate = capture_.frameRate;
  if (currentMeta_ != nullptr)
    currentMeta_->head.frameRate = static_cast<uint16_t>(capture_.frameRate);
  const int result = StartDeviceStreaming(0, 0, 0);
  const bool strobeWordSet =
      currentMeta_ != nullptr && CaptureExposureOf(*currentMeta_).strobeWordE.get() != 0xFFFFFFFF;
  // With an image stream and no strobe word the started event is not posted from here. In replay
  // it is not posted here either.
  if ((strobeWordSet || (lineState_.sdpConfig & kImageStream) == 0) && frame_.replay == 0) {
    CFSM::PostCallback(fsm_,
                       result == 0 ? ic_fsm::kStreamingStarted : ic_fsm::kStreamingStartFailed);
  }
  if (sensor_ != nullptr) sensor_->StreamingStartSimulate();
  capture_.streamingStarted = 1;
  // The timeout depends on the current frame rate, which is why the rate has to be settled before
  // streaming starts.
  const uint32_t ms = WatchdogMilliseconds(watchdogFrames_, capture_.frameRate);
  KS_start_timer(frameDoneTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 SemaphoreGet(eICSemaphore::kFrameDoneTimeout));
  KTraceMarker(KTRACE_EVENT_CH_STARTED);
  return 0;
}

void CImageCaptureQ3::StreamPauseRequest(uint32_t word) {
  // The top four bits are ignored: 0x10000000 still asks for a pause, while any bit below them
  // asks for a resume.
  const bool resume = (word & 0x0FFFFFFF) != 0;
  if (!resume) {
    if (pause_.state != 0) return;
    pause_.state = 1;
    if ((projector.StreamDebug() & kDebugPause) != 0) {
      CLogger::Print("%s AE pause stream @ %llu\n", NameGet(),
                     static_cast<unsigned long long>(IspTimeCodeGet()));
    }
    return;
  }
  // In states 1 to 3 the sensor is still running, so dropping the request is enough. State 4 means
  // standby and needs the full resume.
  if (pause_.state >= 1 && pause_.state <= 3) {
    pause_.state = 0;
    return;
  }
  if (pause_.state != 4) return;
  StreamResume();
}

// Ends a pause, but not before its minimum length. The pause fields are cleared at the very end
// because the restart, the counting and the last print still read them.
void CImageCaptureQ3::StreamResume() {
  if (strobeType_ == 4 || strobeType_ == 5) {
    projector.ProjectorDeviceControl(true, 0);
    if (strobe_ != nullptr) strobe_->LEDTorchControl(1);
  }
  const uint64_t now = IspTimeCodeGet();
  // The minimum is in units of 100 us: 250 means 25 ms, or 150,000 ticks.
  const uint64_t earliest = pause_.startTime + uint64_t{pause_.minimum} * kTicksPer100Us;
  if (pause_.startTime != 0 && now < earliest) {
    CLogger::Print("%s stream pause too short @ %llu - %llu, min %d uS\n", NameGet(),
                   static_cast<unsigned long long>(pause_.startTime),
                   static_cast<unsigned long long>(now), static_cast<int>(pause_.minimum) * 100);
    // Adding 5400 ticks rounds up unless less than 0.1 ms remains: 601 ticks wait 1 ms, 599 wait
    // none.
    ISP_delay(0, static_cast<int32_t>((earliest - now + 5400) / kTicksPerMs));
    // The marker replaces the minimum, which is no longer needed, and makes the restart print
    // below appear without the debug bit.
    pause_.minimum = sStreamPause::kLengthened;
  }
  if ((lineState_.sdpConfig & kImageStream) != 0) {
    StartDeviceStreaming(0, 0, 0);
  } else if (sensor_ != nullptr) {
    sensor_->Standby(false);
  }
  if (pause_.startTime != 0) {
    // Measured after the restart, so the added delay counts as part of the pause.
    CountPause(pause_.durations, static_cast<uint32_t>(IspTimeCodeGet() - pause_.startTime));
  }
  if ((projector.StreamDebug() & kDebugPause) != 0 || pause_.minimum == sStreamPause::kLengthened) {
    CLogger::Print("%s AE stream restarted %d @ %llu\n", NameGet(), CFSM::Get(fsm_),
                   static_cast<unsigned long long>(IspTimeCodeGet()));
  }
  pause_.startTime = 0;
  pause_.minimum = 0;
  pause_.state = 0;
}

// Advances a requested pause by one state per call. A request sets state 1, two calls bring it to
// 3, and the third call puts the sensor in standby. The watchdog is restarted only in state 0.
void CImageCaptureQ3::StreamPauseStep() {
  const bool debug = (projector.StreamDebug() & kDebugPause) != 0;
  switch (pause_.state) {
    case 0:
      if (frame_.replay == 0) WatchdogRestart(capture_.frameRate);
      return;
    case 1:
    case 2:
      ++pause_.state;
      if (debug) {
        CLogger::Print("%s stream pause state %d @ %llu\n", NameGet(),
                       static_cast<int>(pause_.state),
                       static_cast<unsigned long long>(IspTimeCodeGet()));
      }
      return;
    case 3:
      StreamPause(debug);
      return;
    default:
      return;
  }
}

void CImageCaptureQ3::StreamPause(bool debug) {
  // Stopped before standby, as the missing frames would otherwise look like a timeout.
  KS_stop_timer(frameDoneTimer_);
  if (strobeType_ == 4 || strobeType_ == 5) projector.ProjectorDeviceControl(false, 6);
  if (sensor_ != nullptr) sensor_->Standby(true);
  pause_.state = 4;
  pause_.startTime = IspTimeCodeGet();
  const uint32_t nowUs = static_cast<uint32_t>(IspTimeCodeToMicroSeconds(pause_.startTime));
  // Unsigned 32-bit subtraction gives the right distance even if the microsecond count wraps in
  // between.
  const uint32_t d = nowUs - static_cast<uint32_t>(frameTimes_.frameStartTimeUs);
  const uint32_t frame = frame_.frameTimeUs;
  if (d < kPauseShortUs) {
    // Early in the frame the pause lasts at least to that frame's end plus 1 ms: a frame of 33,333
    // us and d of 5,000 give 293, or 29.3 ms.
    pause_.minimum = static_cast<uint16_t>((frame - d + kPauseMarginUs) / 100);
  } else if (d < frame - kPauseMarginUs) {
    // Later on, the pause has to cover the following frame too: d of 20,000 gives 476, or 47.6 ms.
    // From 1 ms before the frame's end no minimum is set and the delay is logged.
    pause_.minimum = static_cast<uint16_t>((2 * frame - d + kPauseMarginUs) / 100);
  } else {
    VRN_ERROR("a big delay(%d us) occured in stream pause!\n", static_cast<int>(d));
  }
  if (debug) {
    CLogger::Print("%s stream stopping %d @ %llu fl %d\n", NameGet(), CFSM::Get(fsm_),
                   static_cast<unsigned long long>(frameTimes_.frameStartTime),
                   static_cast<int>(frame));
  }
}

void CImageCaptureQ3::UpdateCoolDownState() {
  // A non-zero start time marks a running pause, whose length so far is counted without ending it.
  if (pause_.startTime == 0) return;
  CountPause(pause_.durations, static_cast<uint32_t>(IspTimeCodeGet() - pause_.startTime));
}

void CImageCaptureQ3::OutOfSyncErrorRecoverStart() {
  CLogger::Print("%s: Perform error recovery start fc(%d)\n", NameGet(),
                 static_cast<int>(frameTimes_.frameStartCount));
  frame_.dualMode = 0;
  frame_.inProcessing = 0;
  frame_.frameSent = 0;
  ReleaseHeld(lineState_.rawBuffer);
  frame_.mipiRecoveryCountdown = 2;
  MetaBufferGet();
  // Called directly rather than through CaptureDataStart, so the preparation is complete before
  // StartStreaming runs, even where it is normally handed to a task. As a restart it keeps
  // geometry and focus.
  CaptureDataStartExecute(0, true);
  StartStreaming();
  CFSM::PostCallback(fsm_, ic_fsm::kMipiRecoveryDone);
}
