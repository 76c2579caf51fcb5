// The classic capture filter's semaphores, turned into the main machine's events: the frame
// edges, the errors, the devices' machines and the auxiliary tasks' completions. The interrupt
// routines stored their time codes and status words before they signalled.
#include <cinttypes>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "hal/registers.h"
#include "hal/system_registers.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/capture_timing.h"
#include "q6isp/wire/trace_unit.h"
#include "vrn/core/CTimeProfiler.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/capture_signals";
constexpr uint32_t kSensorDumpFunction = 0xEAA0A;
// Used as a mask, so it has to stay one less than a power of two.
constexpr uint32_t kErrorEscalation = 0x7F;  ///< Every 128th sensor-interface error.
constexpr int kStateCameraPosition3Stop = ic_fsm::kStopping;
constexpr uint64_t kTicksPerMicrosecond = 6;
constexpr uint32_t kCaptureStartDone = 2;

namespace trace = q6isp::wire::trace_unit;

// The profiler receives only the low 32 bits of the time code. Without a profiler nothing happens.
void ProfileAt(const char* label, uint64_t timeCode) {
  if (CTimeProfiler::instance != nullptr) {
    CTimeProfiler::instance->Profiling(label, static_cast<uint32_t>(timeCode));
  }
}

bool Idle(const fsm::Machine* machine) { return machine == nullptr || CFSM::Get(machine) == 0; }

}  // namespace

// Offers the semaphore to three groups in turn. Each returns 0 when the semaphore is its own,
// which ends the search, and -1 when it is not; -1 from the last group therefore tells the caller
// that nothing here claimed it.
int CImageCaptureQ3::SignalProcessor(os::Semaphore semaphore) {
  if (SignalFrameEdges(semaphore) == 0) return 0;
  if (SignalErrors(semaphore) == 0) return 0;
  return SignalDevices(semaphore);
}

// The go request is claimed with 0 although nothing is done for it, so it does not go on to the
// later groups.
int CImageCaptureQ3::SignalFrameEdges(os::Semaphore semaphore) {
  using enum eICSemaphore;
  if (semaphore == SemaphoreGet(kFvsync)) {
    FallingSync();
  } else if (semaphore == SemaphoreGet(kSifGoRequest)) {
    // The Q8 layer's.
  } else if (semaphore == SemaphoreGet(kFrameDone)) {
    DmaDone();
  } else if (semaphore == SemaphoreGet(kRvsync)) {
    RisingSync();
  } else if (semaphore == SemaphoreGet(kSifNotArmed)) {
    NotArmed();
  } else {
    return -1;
  }
  return 0;
}

int CImageCaptureQ3::SignalErrors(os::Semaphore semaphore) {
  using enum eICSemaphore;
  if (semaphore == SemaphoreGet(kMipiError)) {
    MipiError();
  } else if (semaphore == SemaphoreGet(kSifError)) {
    SifError();
  } else if (semaphore == SemaphoreGet(kFrameDoneTimeout)) {
    FrameDoneTimeout();
  } else if (semaphore == SemaphoreGet(kAxiError)) {
    AxiErrors();
  } else if (semaphore == SemaphoreGet(kHandshakeA)) {
    // Not an error: NewFrameRecordFields hands this semaphore out in the frame's hand-shake
    // record, and its signal lets the main machine arm.
    CFSM::PostCallback(fsm_, ic_fsm::kReadyToArm);
  } else {
    return -1;
  }
  return 0;
}

int CImageCaptureQ3::SignalDevices(os::Semaphore semaphore) {
  using enum eICSemaphore;
  if (semaphore == SemaphoreGet(kFlashTimer)) {
    CFSM::PostCallback(fsmFlash_, 10);
    if (commandSettings_.capturePrepareAckPending != 0) {
      // The flag is cleared before the acknowledgement, so one pending request is answered once
      // and later timer signals only step the flash machine.
      commandSettings_.capturePrepareAckPending = 0;
      CapturePrepareAcknowledge();
    }
  } else if (semaphore == SemaphoreGet(kFocus)) {
    CFSM::PostCallback(fsmFocus_, 2);
  } else if (semaphore == SemaphoreGet(kOisMachine)) {
    CFSM::PostCallback(fsmOis_, 2);
  } else if (semaphore == SemaphoreGet(kOisSample)) {
    OisSignalProcess(ois_);
  } else if (semaphore == SemaphoreGet(kApsMachine)) {
    CFSM::PostCallback(fsmAps_, 2);
  } else if (semaphore == SemaphoreGet(kApsSample)) {
    ApsSignalProcess(focus_);
  } else if (semaphore == SemaphoreGet(kOisLoopRate)) {
    OisLoopRateSignal();
  } else if (semaphore == SemaphoreGet(kCapturePrepDone)) {
    CapturePrepDone();
  } else if (semaphore == SemaphoreGet(kProjector)) {
    ProjectorTimer();
  } else if (semaphore == SemaphoreGet(kSensorBootDone)) {
    SensorBootDone();
  } else {
    return -1;
  }
  return 0;
}

// Reads the current real-time bandwidth figures and requests them anew. Both sync edges call it,
// so a changed figure is taken up at the next edge.
void CImageCaptureQ3::BandwidthRefresh() {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return;
  uint32_t read = 0;
  uint32_t write = 0;
  configurator->GetRTBWR(read, write);
  configurator->PMPBandWidthRequest(read, write);
}

// The tunables, the bandwidth and the event log are served on every falling edge, but the machines
// hear of it only once streaming has started. The auxiliary machines get their events before the
// main one.
void CImageCaptureQ3::FallingSync() {
  if (CSystemConfigurator::instance != nullptr) {
    if (TunableManager* tunables = TunableManager::GetInstance()) {
      tunables->InitRTDmaConfig(static_cast<uint32_t>(position_), true);
    }
    BandwidthRefresh();
  }
  if (sensor_ != nullptr) {
    sensor_->EventLog(kEvtFVSync, frameTimes_.frameEndTime, frameTimes_.frameStartCount);
  }
  if (capture_.streamingStarted == 0) return;
  ProfileAt("\tFVSYNC", frameTimes_.frameEndTime);
  if (sensor_ != nullptr && !Idle(fsmCS_)) CFSM::PostCallback(fsmCS_, 19);
  if (!Idle(fsmFlash_)) CFSM::PostCallback(fsmFlash_, 3);
  // Channel 3 needs its own event while it is stopping; every other channel and state takes the
  // ordinary frame start.
  const bool channel3Stop = position_ == 3 && CFSM::Get(fsm_) == kStateCameraPosition3Stop;
  CFSM::PostCallback(fsm_, channel3Stop ? ic_fsm::kStopChannel3 : ic_fsm::kFrameStart);
  // RisingSync clears this flag, so it is set only between a falling edge and the next rising one.
  frameTimes_.frameEndSeen = 1;
}

void CImageCaptureQ3::DmaDone() {
  KTraceMarker(KTRACE_EVENT_DMADONE);
  if (sensor_ != nullptr) {
    sensor_->EventLog(kEvtDmaDone, frameTimes_.sifDmaDoneTime, frameTimes_.frameStartCount);
  }
  CFSM::PostCallback(fsm_, ic_fsm::kFrameDoneEvent);
}

// The time is worked out afresh from the watchdog's frame count and the given rate, so a new rate
// takes effect at the next restart.
void CImageCaptureQ3::WatchdogRestart(uint32_t frameRate) {
  const uint32_t ms = WatchdogMilliseconds(watchdogFrames_, frameRate);
  KS_restart_timer(frameDoneTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0);
}

void CImageCaptureQ3::RisingSync() {
  frameTimes_.frameEndSeen = 0;
  // Copied before any event is posted, because the new-frame processing writes this number into
  // the frame's record and hand-shake record.
  frame_.frameNumber = frameTimes_.frameStartCount;
  BandwidthRefresh();
  if (lpdp_ != nullptr && sensor_ != nullptr) {
    // The receiver sums the error counters of the channel's own lanes: a channel on MIPI has
    // none of them.
    frame_.lastLpdpError = lpdp_->ErrorCheck(static_cast<int>(position_));
  }
  // The pause step comes before the rising-sync event, and is left out while the machine is idle
  // or streaming has not started.
  if (CFSM::Get(fsm_) != ic_fsm::kIdle && capture_.streamingStarted != 0) StreamPauseStep();
  ProfileAt("\tRVSYNC", frameTimes_.frameStartTime);
  if (sensor_ != nullptr) {
    sensor_->EventLog(kEvtRVSync, frameTimes_.frameStartTime, frameTimes_.frameStartCount);
  }
  if (!Idle(fsmFlash_)) CFSM::PostCallback(fsmFlash_, 2);
  CFSM::PostCallback(fsm_, ic_fsm::kRisingSync);
  projector.TestMiscUpdate(false);
  if (traceTrigger_ != 0) TraceTrigger();
}

void CImageCaptureQ3::TraceTrigger() {
  const hal::Window unit{hal::Address(trace::kBase)};
  // The unlock must come first, since the trace unit ignores register writes while its lock is
  // closed. The barriers at the end make the writes complete before execution goes on.
  unit.write32(trace::kLockAccess, trace::kUnlockKey);
  unit.write32(trace::kTriggerA, trace::kTriggerValue);
  unit.write32(trace::kTriggerB, trace::kTriggerValue);
  hal::Write<trace::kTraceControl>(trace::kTraceStart);
  hal::DataBarrier();
  hal::InstructionBarrier();
}

// Each signal is counted, but details are printed only when the go was recorded at or after the
// rising edge, that is, when it came too late.
void CImageCaptureQ3::NotArmed() {
  ++notArmedCount_;
  const uint64_t go = frameTimes_.sifGoTime;
  const uint64_t rise = frameTimes_.frameStartTime;
  if (go == 0 || go < rise || DbgLevelGet() < vrn::kErrorLevel) return;
  CLogger::Print("%s: SIF not armed (fc %d, total %d,config=%d)", NameGet(),
                 static_cast<int>(frameTimes_.frameStartCount), static_cast<int>(notArmedCount_),
                 static_cast<int>(capture_.configIndex));
  const uint64_t now = IspTimeCodeGet();
  CLogger::Print("%s: RVsync@%lld, GO@%lld, diff(%duS) TS: %f", NameGet(),
                 static_cast<long long>(rise), static_cast<long long>(go),
                 static_cast<int>((go - rise) / kTicksPerMicrosecond),
                 static_cast<double>(now) / IspTimestampFrequency());
}

// Also reached without an error from the receiver: SifError and FakeMipiErrCallBack raise the same
// semaphore. The flag is set in any case, but the main machine is told only when there is a
// receiver and the low four bits of the mode word are not zero.
void CImageCaptureQ3::MipiError() {
  VRN_ERROR("Got mipiError!");
  frame_.errorFlags |= frame_error::kMipiSeen;
  if (mipi_ != nullptr && (properties_.sifModeWord & 0xF) != 0) {
    mipi_->ErrorReport();
    CFSM::PostCallback(fsm_, ic_fsm::kMipiErrorEvent);
  }
}

void CImageCaptureQ3::SifError() {
  ++sifErrorCount_;
  const uint32_t status = frame_.sifErrorStatus;
  if (properties_.reportErrors != 0 && CRPCClient::instance != nullptr) {
    CLogger::Print("ch %zu: Reporting Error %#x to Driver!", static_cast<size_t>(position_),
                   status);
    CRPCClient::instance->ErrorNotification(0, status, static_cast<uint32_t>(position_));
  }
  CLogger::Print("ch %zu: SIF errors: Irq=%#x, fc(%d), config(%d)!", static_cast<size_t>(position_),
                 status, static_cast<int>(frameTimes_.frameStartCount),
                 static_cast<int>(capture_.configIndex));
  // The count was raised above, so errors 1 to 127 are only reported; the 128th, 256th and so on
  // also signal a MIPI error.
  if ((sifErrorCount_ & kErrorEscalation) == 0) os::Signal(SemaphoreGet(eICSemaphore::kMipiError));
}

// Prints the state of the receiver, the sensor and the main machine first, and posts the timeout
// afterwards, so that the log shows the state in which the channel was stuck. A timeout before
// streaming has started is only noted.
void CImageCaptureQ3::FrameDoneTimeout() {
  if (capture_.streamingStarted == 0) {
    CLogger::Print("Received frameDone Timeout when streaming is not started yet!");
    return;
  }
  CMipiCsi2* mipi = mipi_;
  CLogger::Print(
      "%s: Frame done timeout! rvsync signaled %d, proccessed %d. mipi errcnt %d @%llu uS\n",
      NameGet(), static_cast<int>(frameTimes_.frameStartCount),
      static_cast<int>(frameTimes_.processedCount),
      mipi != nullptr ? static_cast<int>(mipi->ErrorCountGet()) : 0,
      static_cast<unsigned long long>(IspTimeCodeToMicroSeconds(IspTimeCodeGet())));
  if (mipi != nullptr) mipi->ErrorReport();
  if (sensor_ != nullptr) {
    CLogger::Print("Sensor frm cnt: %d\n", sensor_->GetFrameCount());
    sensor_->SpecialFn(kSensorDumpFunction, 0, 0, 0);
  }
  CFSM::Log(fsm_, CLogger::Print);
  // The cast to the base class makes both pointers the same type, so that the comparison tests for
  // the same object.
  const bool simulated = sensor_ != nullptr && module_.dummySensor != nullptr &&
                         sensor_ == static_cast<CImageSensor*>(module_.dummySensor);
  // A stop that waits for a frame that is never sent (a standby frame, which has no buffer to
  // send) ends here too: aborted, rather than holding the machine so that no start is taken.
  const int state = CFSM::Get(fsm_);
  // A dummy sensor never leads to the event, not even during a stop. With a real one, a non-zero
  // mode word or either of the two stopping states is enough.
  if (sensor_ != nullptr && !simulated &&
      (properties_.sifModeWord != 0 || state == ic_fsm::kStoppingLastFrame ||
       state == ic_fsm::kStopping)) {
    CFSM::PostCallback(fsm_, ic_fsm::kFrameDoneTimeout);
  }
}

// Each text belongs to the word at the same index, so the table must keep the order in which the
// words are stored.
void CImageCaptureQ3::AxiErrors() {
  static constexpr const char* kTexts[7] = {
      "%s: AXIError: R FE (0x%x) # %d ", "%s: AXIError: R BE (0x%x) # %d ",
      "%s: AXIError: W FE (0x%x) # %d ", "%s: AXIError: W FE2 (0x%x) # %d ",
      "%s: AXIError: W BE (0x%x) # %d ", "%s: axiError: (0x%x) # %d ",
      "%s: axiError2: (0x%x) # %d "};
  std::span<uint32_t> words = axiErrors_;
  for (size_t i = 0; i < words.size() && i < 7; ++i) {
    if (words[i] == 0) continue;
    CLogger::Print(kTexts[i], NameGet(), words[i], static_cast<int>(frameTimes_.frameStartCount));
    // Cleared once printed, so that the next signal reports only words stored since.
    words[i] = 0;
  }
}

// Records that the preparation is done, then settles what waited for it. A pending start goes
// ahead and is acknowledged; failing that, a machine in its wait for the preparation gets the stop
// event. In other states nothing more happens. SensorBootDone makes the same ready
// acknowledgement, again after storing its own state.
void CImageCaptureQ3::CapturePrepDone() {
  captureStartTask_ = kCaptureStartDone;
  WaitDeviceReadyAcknowledge();
  if (startStreamingWhenReady_) {
    StartStreaming();
    StreamingStartAcknowledge();
  } else if (CFSM::Get(fsm_) == ic_fsm::kWaitCapturePrep) {
    CFSM::PostCallback(fsm_, ic_fsm::kStop);
  }
}

// The first signal of a projector run sets up the frame's times and starts the light; later ones
// go to the projector's own timer handling.
void CImageCaptureQ3::ProjectorTimer() {
  if (frame_.projectorFirstFrame != 0) {
    // The rate is 8.8, so a second's 1,000,000 microseconds are scaled by 256 as well: at 30
    // frames a second, 256,000,000 / 7680 gives 33333.
    frame_.frameTimeUs = base::DivideOrZero(256'000'000u, capture_.frameRate);
    frameTimes_.frameStartTimeUs = IspTimeCodeToMicroSeconds(IspTimeCodeGet());
    if (strobe_ != nullptr) strobe_->LEDTorchControl(1);
    projector.ProjectorControl();
    projector.ProjectorUpdateBrevantWindow();
    projector.ProjectorMetaUpdate(true);
    // Ends the first-frame path, so that the next timer signal reaches OnTimerSignal.
    frame_.projectorFirstFrame = 0;
    AEUpdateTrigger(true);
    AEUpdateTrigger(false);
    return;
  }
  projector.OnTimerSignal();
}

void CImageCaptureQ3::SensorBootDone() {
  sensorBoot_ = eSensorBoot::kBooted;
  CLogger::Print("%s SensorBootDone. ictask %d @ %llu\n", NameGet(), static_cast<int>(KS_inqtask()),
                 static_cast<unsigned long long>(IspTimeCodeToMicroSeconds(IspTimeCodeGet())));
  WaitDeviceReadyAcknowledge();
}

void CImageCaptureQ3::OisLoopRateSignal() {
  constexpr uint32_t kOisStopped = 4;
  constexpr uint32_t kLoopRateHz = 1000;
  // All three must hold: a restart was asked for, a stabiliser is present, and it has not been
  // stopped.
  if (oisLoopRestart_ != 0 && ois_ != nullptr && oisRunState_ != kOisStopped) {
    OisLoopRateAdjust(kLoopRateHz);
  }
}

// Runs in interrupt context, so it only signals and leaves the work to MipiError. The second
// argument must be the pointer to the CImageCaptureQ3 itself, because the cast back from void
// cannot adjust for another type.
void CImageCaptureQ3::FakeMipiErrCallBack(unsigned long, void* filter) {
  auto* self = static_cast<CImageCaptureQ3*>(filter);
  os::SignalFromInterrupt(self->SemaphoreGet(eICSemaphore::kMipiError));
}
