// Direct commands of the filter's own state: capture start and stop, streaming start, the
// streaming mode, properties, the stored flags, capture-now requests, the calibration record, the
// sensor's power and the replay requests.
#include <cmath>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/direct_commands.h"
#include "vrn/core/CFifo.h"

namespace {
// The CAPTURE_ERROR and CAPTURE_WARNING lines take their source name from the kLogSource in scope,
// which is why Replay can replace it with a local one.
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3Cmd";

// Flash machine: the stop event.
constexpr int kFlashEventStop = 12;
// Context-switch machine: configured, not configured.
constexpr int kContextConfigured = 4;
constexpr int kContextNotConfigured = 3;
// Replay machine.
constexpr int kReplayEventRequest = 0;
// Unlike the event above, this and the next are states, compared with what CFSM::Get returns for
// the replay machine, so they have to keep that machine's numbering.
constexpr int kReplayLoopBack = 1;
constexpr int kReplayPending = 2;

/// Capture-start task states.
constexpr uint32_t kCaptureStartStarted = 1;
// Only tested here, never set; CaptureStart sets the state before it, and 0 means that no start
// was requested.
constexpr uint32_t kCaptureStartDone = 2;

constexpr double kShortStartStopSeconds = 0.3;
/// Streaming modes in which a streaming start does nothing more than note its time.
constexpr uint8_t kStreamingModeSecondReadout = 5;
constexpr uint8_t kStreamingModeSecondReadoutB = 6;
/// Streaming modes that run on the fly, where a full-resolution still is refused.
constexpr uint8_t kStreamingModeOnTheFly = 2;
constexpr uint8_t kStreamingModeOnTheFlyB = 4;
/// The calibration's aspect matches a configuration within this many pixels of width.
constexpr double kCalibrationWidthTolerance = 10.0;
constexpr uint32_t kDeviceSensor = 0;
/// More configurations than any sensor's table holds.
constexpr unsigned long kMaxConfigurations = 64;
}  // namespace

// The handlers mostly store flags in the filter or post events to its state machines. A command
// that cannot finish at once takes a token from CmdDeferringRequest and stores it in the filter,
// so that it can be completed later.
struct CImageCaptureQ3::StateCommands {
  using Call = DirectCall;

  // 7.
  static void CaptureStart(CImageCaptureQ3& f, Call&) {
    // A repeated start is only logged; the handler goes on and posts the event again.
    if (f.captureStartTask_ != 0) {
      CLogger::Log("%s capture start task already %s!\n", f.NameGet(),
                   f.captureStartTask_ == kCaptureStartStarted ? "STARTED" : "DONE");
    }
    // Both flags are cleared before the event is posted, so a request noted in an earlier round
    // does not carry over into this start.
    f.startStreamingWhenReady_ = false;
    f.startAfterStop_ = false;
    // The old state is saved before it is overwritten, and both are written before the post, so
    // that CaptureStartAnswered finds them in place whenever it runs.
    f.captureStartTaskBefore_ = f.captureStartTask_;
    f.captureStartTask_ = kCaptureStartStarted;
    (void)CFSM::PostCallback(f.fsm_, ic_fsm::kStart, &CImageCaptureQ3::CaptureStartAnswered);
  }

  // 8: streaming starts now when the capture start is done, else when it is.
  static void StreamingStart(CImageCaptureQ3& f, Call&) {
    // Noted ahead of the early return below, because CaptureStop measures the run from it in these
    // modes too.
    f.streamingStartTime_ = IspTimeCodeGet();
    if (f.streamingMode_ == kStreamingModeSecondReadout ||
        f.streamingMode_ == kStreamingModeSecondReadoutB) {
      return;
    }
    if (f.captureStartTask_ == kCaptureStartDone) {
      (void)f.StartStreaming();
      return;
    }
    // The capture start is not done yet, so the wish is stored and the command stays open under
    // the token until the streaming can begin.
    f.startStreamingWhenReady_ = true;
    f.streamingStartToken_ = f.CmdDeferringRequest();
  }

  // 9.
  static void CaptureStop(CImageCaptureQ3& f, Call&) {
    const uint32_t frequency = IspTimestampFrequency();
    // The difference is made a double before the division, which keeps the fraction: 2,400,000
    // ticks at 24,000,000 per second give 0.1. A frequency of 0 gives 0.0 seconds instead of a
    // division by zero, and so counts as short.
    const double seconds =
        frequency == 0 ? 0.0
                       : static_cast<double>(IspTimeCodeGet() - f.streamingStartTime_) / frequency;
    // A short run causes no more than a warning; the stop goes ahead.
    if (seconds < kShortStartStopSeconds && f.errorCounterSelector_ != 2) {
      CAPTURE_WARNING(f, "%s: very short start-stop duraton  (%f seconds, fc %d)!", f.NameGet(),
                      seconds, static_cast<int>(f.frameCount_));
    }
    (void)CFSM::PostCallback(f.fsm_, ic_fsm::kStop);
    if (f.fsmFlash_ != nullptr) (void)CFSM::PostCallback(f.fsmFlash_, kFlashEventStop);
    if (f.ReplayActive()) (void)f.ReplayStop();
    // Puts the devices back on the filter's own debug level. Each device is optional, and the flag
    // is cleared so that the next stop does not repeat this.
    if (f.deviceDebugRaised_ != 0) {
      if (f.sensor_ != nullptr) (void)f.sensor_->DbgLevelSet(f.DbgLevelGet());
      if (f.focus_ != nullptr) (void)f.focus_->DbgLevelSet(f.DbgLevelGet());
      if (f.strobe_ != nullptr) (void)f.strobe_->DbgLevelSet(f.DbgLevelGet());
      f.deviceDebugRaised_ = 0;
    }
    if (f.strobe_ != nullptr && f.fsmFlash_ != nullptr) {
      (void)CFSM::PostCallback(f.fsmFlash_, kFlashEventStop);
    }
    f.flashRequested_ = 0;
  }

  // 17.
  static void StreamingModeGet(CImageCaptureQ3& f, Call& call) {
    if (auto* out = call.Pointer<uint32_t>(68)) *out = f.streamingMode_;
  }

  // 19: whether a pending focus update could be taken.
  static void PendingControlFree(CImageCaptureQ3& f, Call& call) {
    // A filter without the pool answers 0, the same as one whose pool is used up.
    const bool free = f.pendingFocusPool_ != nullptr && f.pendingFocusPool_->AvailableGet() > 0;
    call.Reply<uint8_t>(68, free ? 1 : 0);
  }

  // 43.
  static void ConfigurationWait(CImageCaptureQ3& f, Call&) {
    (void)CFSM::PostCallback(f.fsm_, ic_fsm::kRawInputReady);
  }

  // 44.
  static void IspConfigured(CImageCaptureQ3& f, Call& call) {
    // The context-switch machine is optional; without it the command has no effect.
    if (f.fsmCS_ == nullptr) return;
    (void)CFSM::PostCallback(
        f.fsmCS_, call.Arg<uint8_t>(68) != 0 ? kContextConfigured : kContextNotConfigured);
  }

  // 105: the stabiliser's status is not kept on this line: it answers 0.
  static void OisStatus(CImageCaptureQ3&, Call& call) { call.Reply<uint32_t>(68, 0); }

  static void HighFpsAf(CImageCaptureQ3& f, Call& call) {
    // Reduced to 0 or 1 here, whereas RestoreAe below keeps the host's byte as it came.
    f.highFpsAf_ = call.Arg<uint16_t>(68) != 0 ? 1 : 0;
  }
  static void RestoreAe(CImageCaptureQ3& f, Call& call) { f.restoreAe_ = call.Arg<uint8_t>(68); }

  // 86: the NVM joins the host metadata only while stopped, and only with a sensor.
  static void MetaDataNvm(CImageCaptureQ3& f, Call& call) {
    // Switching off is accepted in any state. It clears the size along with the flag, so a
    // disabled NVM does not leave a size behind.
    if (call.Arg<uint8_t>(68) == 0) {
      f.metaNvmEnabled_ = 0;
      f.metaNvmSize_ = 0;
      return;
    }
    // A refused request changes nothing and gives the host no answer; an earlier setting stays in
    // force.
    if (CFSM::Get(f.fsm_) != ic_fsm::kIdle || f.sensor_ == nullptr) return;
    f.metaNvmEnabled_ = 1;
    f.metaNvmSize_ = f.sensor_->NVMDataSizeGet();
  }

  // 87.
  static void MetaDataSize(CImageCaptureQ3& f, Call& call) {
    if (auto* out = call.Pointer<uint32_t>(68)) *out = f.hostMetaSize_;
  }

  // 89, 90.
  static void PropertyWrite(CImageCaptureQ3& f, Call& call) {
    (void)f.PropertyAccess(call.Arg<uint32_t>(68), call.Arg<uint32_t>(72), true);
  }
  static void PropertyRead(CImageCaptureQ3& f, Call& call) {
    // The last argument, false, makes this a read. The bytes at 72 serve twice: their value goes
    // in with the request and the answer replaces it.
    call.Reply<uint32_t>(72,
                         f.PropertyAccess(call.Arg<uint32_t>(68), call.Arg<uint32_t>(72), false));
  }

  static void BankOpMode(CImageCaptureQ3& f, Call& call) {
    f.registerBankOpMode_ = call.Arg<uint32_t>(68);
  }

  // 154: a still of full resolution, only on options word 0.
  static void CaptureNow(CImageCaptureQ3& f, Call& call) {
    if (call.Arg<uint32_t>(68) != 0) return;
    // A count of 0 while a capture is in progress means that it was not started by this command.
    // With a count of 1 or more a further request is accepted and added, so two in a row give 2.
    if (f.captureNowCount_ == 0 && f.captureNowInProgress_ != 0) {
      CLogger::Log("%s: Quadra full res capture now cmd not supported during bracketing capture\n",
                   f.NameGet());
      return;
    }
    // Both refusals come before the count is touched, so a refused request leaves the state as it
    // was.
    if (f.quadraFullRes_ != 0 && (f.streamingMode_ == kStreamingModeOnTheFly ||
                                  f.streamingMode_ == kStreamingModeOnTheFlyB)) {
      CLogger::Log("%s: Full res still capture not supported in OTF mode\n", f.NameGet());
      return;
    }
    ++f.captureNowCount_;
    f.captureNowInProgress_ = 1;
  }

  // The call through f reaches the filter's method of the same name; without the f. the name would
  // mean this handler. The same holds for SensorPowerOn and InitSifrBuffer.
  static void SensorPowerOff(CImageCaptureQ3& f, Call&) { f.SensorPowerOff(); }
  static void SensorPowerOn(CImageCaptureQ3& f, Call&) { f.SensorPowerOn(); }
  static void Sbs(CImageCaptureQ3& f, Call& call) { f.sbsEnable_ = call.Arg<uint8_t>(68); }
  static void VisionRawResize(CImageCaptureQ3& f, Call& call) {
    f.visionRawResize_ = call.Arg<uint8_t>(68);
  }

  // 192: at most one replay runs and one waits.
  static void Replay(CImageCaptureQ3& f, Call& call) {
    // The replay requests' lines name the processor by its short source.
    constexpr char kLogSource[] = "CImageCaptureQ3Cmd";
    if (f.fsmReplay_ == nullptr) return;
    // Read once, so both tests below judge the same state.
    const int state = CFSM::Get(f.fsmReplay_);
    // A running replay alone does not refuse the request: the loop-back flag has to be set too.
    // Without it the new request is taken as the one that waits.
    if (state == kReplayLoopBack && f.replayLoopBack_ != 0) {
      CAPTURE_ERROR(f, "Replay loopback in progress, discard new replay request");
      return;
    }
    if (state == kReplayPending) {
      CAPTURE_ERROR(f,
                    "One replay in progress and one replay in pending, discard new replay request");
      return;
    }
    // Copied only after the refusals, so a request that already waits is not overwritten, and
    // before the post, so that the machine finds it in place.
    std::memcpy(f.replayRequest_, call.area, sizeof(f.replayRequest_));
    // The command stays open only while the filter is started and the replay is no loop-back;
    // otherwise it ends with this call.
    if (f.IsStarted() && f.replayLoopBack_ == 0) f.replayToken_ = f.CmdDeferringRequest();
    (void)CFSM::PostCallback(f.fsmReplay_, kReplayEventRequest);
  }

  static void ReplaySifDma(CImageCaptureQ3& f, Call& call) {
    f.replayThroughSifDma_ = call.Arg<uint8_t>(68);
  }

  // 195.
  static void PostStreamingStart(CImageCaptureQ3& f, Call&) {
    // Without an active replay the command has no effect.
    if (f.ReplayActive()) (void)f.ReplayStart();
  }

  static void PreviewScaler(CImageCaptureQ3& f, Call& call) {
    f.previewScaler_ = call.Arg<uint8_t>(68);
  }

  // 198: the first unbinned configuration of the calibration's aspect.
  static void CalibrationSet(CImageCaptureQ3& f, Call& call) {
    // Worked on as a local copy, so the filter's record changes only at the end, once the index
    // has been settled.
    q6isp::sCameraCalibrationData record;
    std::memcpy(&record, call.At(68), sizeof(record));
    if (f.sensor_ == nullptr) {
      CAPTURE_ERROR(f, "%s: %s: Failed to set calibration, sensor is missing!", f.NameGet(),
                    "CmdProcessor");
      // The earlier record stays in calibration_ but no longer counts as valid.
      f.calibrationValid_ = 0;
      return;
    }
    const int index = MatchingConfiguration(*f.sensor_, record.width.get(), record.height.get());
    if (index < 0) {
      CAPTURE_ERROR(f, "%s: %s: Fail to match calibration config %ux%u", f.NameGet(),
                    "CmdProcessor", static_cast<unsigned>(record.width.get()),
                    static_cast<unsigned>(record.height.get()));
    } else {
      record.configurationIndex = static_cast<uint16_t>(index);
    }
    // Reached with or without a match; without one the record keeps the configurationIndex that
    // the host sent.
    f.calibration_ = record;
    f.calibrationValid_ = 1;
  }

  // Returns the index of the first match, or -1. A null from ConfigGet marks the end of the
  // sensor's table.
  static int MatchingConfiguration(const CImageSensor& sensor, uint16_t width, uint16_t height) {
    // Keeps the aspect below from being divided by zero.
    if (height == 0) return -1;
    const double aspect = static_cast<double>(width) / height;
    for (unsigned long n = 0; n < kMaxConfigurations; ++n) {
      const sCImageSensorConfig* config = sensor.ConfigGet(n);
      if (config == nullptr) return -1;
      // The width this configuration would have at the record's aspect. For a record of 4000x3000
      // and a configuration 1512 high it is 2016, so widths from 2006 to 2026 match.
      const double expected = aspect * config->height;
      // A binned configuration of the right aspect is passed over and the search goes on.
      if (std::fabs(config->width - expected) <= kCalibrationWidthTolerance &&
          config->hBinning == 0 && config->vBinning == 0) {
        return static_cast<int>(n);
      }
    }
    return -1;
  }

  static void ControlRoi(CImageCaptureQ3& f, Call& call) {
    // The size is that of the filter's record, so the message has to carry as many bytes from 68
    // on.
    std::memcpy(&f.cameraControlRoi_, call.At(68), sizeof(f.cameraControlRoi_));
  }
  static void InitSifrBuffer(CImageCaptureQ3& f, Call&) { (void)f.InitSifrBuffer(); }

  // 202.
  static void UBCaptureProperties(CImageCaptureQ3& f, Call& call) {
    // The offsets leave 12 bytes for the first array and 24 for the second. The sizes copied are
    // those of the members, so enlarging one would make it take in bytes of the next field.
    std::memcpy(f.ubCapture_.properties, call.At(68), sizeof(f.ubCapture_.properties));
    std::memcpy(f.ubCapture_.reflow, call.At(80), sizeof(f.ubCapture_.reflow));
    f.ubCapture_.count = call.Arg<uint8_t>(104);
  }

  static void VideoHdr(CImageCaptureQ3& f, Call& call) {
    // One host byte sets both entries, which therefore agree after this command.
    f.videoHdr_[0] = call.Arg<uint8_t>(68);
    f.videoHdr_[1] = f.videoHdr_[0];
  }

  // 213: the sensor is ready once its boot and the capture start have ended.
  static void WaitDeviceReady(CImageCaptureQ3& f, Call& call) {
    // For any other device, or without a sensor, the command ends at once and nothing is waited
    // for.
    if (call.Arg<uint32_t>(68) != kDeviceSensor || f.sensor_ == nullptr) return;
    // Both conditions have to hold for an immediate end. A capture start that was never requested
    // passes as well as one that is done; only a started one makes the host wait.
    if (f.sensorBoot_ != q6isp::capture::eSensorBoot::kBooting &&
        f.captureStartTask_ != kCaptureStartStarted) {
      return;
    }
    // Still booting or starting: the command stays open under this token.
    f.waitDeviceReadyToken_ = f.CmdDeferringRequest();
  }

  // The number in a row is the host's command, so it must not change with the handler's name or
  // place.
  static constexpr DirectRow kRows[] = {
      {7, &CaptureStart},
      {8, &StreamingStart},
      {9, &CaptureStop},
      {17, &StreamingModeGet},
      {19, &PendingControlFree},
      {43, &ConfigurationWait},
      {44, &IspConfigured},
      {81, &HighFpsAf},
      {82, &RestoreAe},
      {86, &MetaDataNvm},
      {87, &MetaDataSize},
      {89, &PropertyWrite},
      {90, &PropertyRead},
      {91, &BankOpMode},
      {105, &OisStatus},
      {154, &CaptureNow},
      {160, &SensorPowerOff},
      {161, &SensorPowerOn},
      {186, &Sbs},
      {190, &VisionRawResize},
      {192, &Replay},
      {194, &ReplaySifDma},
      {195, &PostStreamingStart},
      {197, &PreviewScaler},
      {198, &CalibrationSet},
      {200, &ControlRoi},
      {201, &InitSifrBuffer},
      {202, &UBCaptureProperties},
      {210, &VideoHdr},
      {213, &WaitDeviceReady},
  };
};

// The rows are static, so the span can be kept for the whole run and nothing has to be freed.
std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::StateRows() {
  return StateCommands::kRows;
}
