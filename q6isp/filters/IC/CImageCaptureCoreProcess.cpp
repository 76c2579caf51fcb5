// The core filter's state handling, in place of a main state machine: power-up, tear-down, reset
// with discovery, start, the stop in its three steps, the frame-start and rising
// synchronisations with the stream pause, the SIF arm check and SIF errors, the acknowledgement
// that arms the next frame, and the queues of commands that wait.
#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "q6isp/filters/IC/update_queue.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CMsgQueue.h"
#include "vrn/os/interrupts.h"

using q6isp::core::eStopState;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

/// Every sensor interface's sources at once (InterruptsControl's index).
constexpr int kAllInterfaces = -1;
/// The start-up frames, the sensor configuration mark and the last frame count after power-up.
constexpr int32_t kStartupFrames = 3;
constexpr uint32_t kNoConfiguration = 0xFFFF'FFFF;
constexpr int32_t kNoStartedConfig = -1;
/// A replay's watchdog multiple: off in practice.
constexpr uint32_t kReplayWatchdog = 65535;
/// The strobe's interrupt masked while a replay drives the devices on the dummy bus.
constexpr int kStrobeInterrupt = 14;
/// Stream phases.
constexpr uint8_t kPhaseStarted = 1;
/// The capture-start state once a capture start has ended.
constexpr uint8_t kCaptureStartDone = 2;
constexpr uint8_t kPhaseStreaming = 2;
constexpr uint8_t kPhaseGroup3 = 3;
constexpr uint8_t kPhaseGroup4 = 4;
/// Projector states the stop sets, and the reason the pause switches it off with.
constexpr uint32_t kProjectorStopping = 2;
constexpr uint32_t kProjectorPauseOff = 6;
/// Stream pause: the minimum's units (100 µs), the margin added (1 ms) and the short pause (10 ms).
constexpr int64_t kPauseUnitUs = 100;
constexpr int64_t kPauseMarginUs = 1000;
constexpr int64_t kShortPauseUs = 10000;
/// Every 128th SIF error raises the MIPI-error event.
constexpr uint32_t kMipiErrorEvery = 0x7F;
/// The flash sequence's events at the synchronisations.
constexpr int kFlashRising = 2;
constexpr int kFlashFrameStart = 3;

/// A queued command's apply-now flag: 1 runs it at the next command step, else it is parked.
constexpr size_t kApplyNowByte = offsetof(q6isp::sCICCommandArea, applyNow);

uint64_t Us(uint64_t timeCode) { return timeCode / 6; }

void BandwidthRefresh() {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  if (configurator == nullptr) return;
  uint32_t read = 0;
  uint32_t write = 0;
  configurator->GetRTBWR(read, write);
  configurator->PMPBandWidthRequest(read, write);
}
}  // namespace

void CImageCaptureCore::ProcessPowerUp() {
  sensor_ = nullptr;
  focus_ = nullptr;
  strobe_ = nullptr;
  module_ = {};
  module_.dummySensor = new CImageSensorDummy("DummySensor", this);
  configIndex_ = kNoConfiguration;
  start_.lastStartedConfig = kNoStartedConfig;
  counters_.lastFrameCount = -1;
  counters_.startupCountdown = kStartupFrames;
}

void CImageCaptureCore::ProcessTearDown() {
  module_.serialNumber = nullptr;
  module_.colorCal = nullptr;
  module_.lscCal = nullptr;
  module_.dpc = nullptr;
}

int CImageCaptureCore::ProcessReset() {
  KTraceMarker(KTRACE_EVENT_IC_RESET_START);
  // The discovery itself asks whether the bus works.
  if (module_.devicesInitialised == 0) DevicesDiscover();
  if (initialised_ == 0) Initialization();
  // A sensor that needs its boot gets it on "SensorBootTask"; its end acknowledges the command
  // that waits for it.
  if (sensor_ != nullptr && sensor_->IsBootRequired() != 0) (void)SensorBootTaskSpawn();
  // The per-stream control fields; the configuration that the sensor was last started in is
  // forgotten, so that the next start configures it.
  start_.lastStartedConfig = kNoStartedConfig;
  counters_ = {};
  counters_.startupCountdown = kStartupFrames;
  counters_.lastFrameCount = -1;
  captureFlag_ = 0;
  frameSending_ = 0;
  sensorArmed_ = 0;
  frameTimes_ = {};
  if (sensor_ != nullptr) CaptureDataReset();
  if (errors_.AnyNonZero()) {
    if (DbgLevelGet() >= vrn::kWarningLevel) {
      CLogger::Print(
          "Error counter not zero, sifErrorCount: %d, motionPktErrorCount: %d, lpdpErrorCount "
          "%d, missedArmCount %d, projErrorCount %d, flagThrottle %d\n",
          static_cast<int>(errors_.sifErrorCount), static_cast<int>(errors_.motionPktErrorCount),
          static_cast<int>(errors_.lpdpErrorCount), static_cast<int>(errors_.missedArmTotal),
          static_cast<int>(errors_.projErrorCount), static_cast<int>(errors_.flagThrottle));
    }
    errors_.sifErrorCount = 0;
    errors_.motionPktErrorCount = 0;
    errors_.lpdpErrorCount = 0;
    errors_.missedArmTotal = 0;
    errors_.projErrorCount = 0;
    errors_.flagThrottle = 0;
  }
  return 0;
}

int CImageCaptureCore::ProcessStart() {
  // Step 1.
  counters_ = {};
  counters_.startupCountdown = kStartupFrames;
  counters_.lastFrameCount = -1;
  frameTimes_ = {};
  frameTimes_.frameStartCount = 0;
  lastRisingSyncTime_ = 0;
  captureFlag_ = 0;
  frameSending_ = 0;
  sensorArmed_ = 0;
  streamPhase_ = kPhaseStarted;
  // No sensor write is held to the vertical blank before the first frame start's trigger.
  lastTriggerRising_ = 1;
  stopState_ = eStopState::kNone;
  // A replay that an earlier stream ran to its end is no longer this stream's to stop.
  replayStopOwed_ = 0;
  // Step 2. A start over one that no stopped processing ended (raw reprocessing started twice,
  // say) first gives back what that start took of the interrupts: registered again beside its
  // routines, every interrupt would be served twice, and the sources' mask counts would never
  // come back to 0.
  if (streaming_ != 0) InterruptsRelease();
  if (sensorInterface_ != nullptr) sensorInterface_->AttachFEP(static_cast<unsigned>(channel_));
  thumbnailDma_ = GetThumbOutputDMA();
  (void)InterruptsRegister();
  (void)InterruptsControl(false, kAllInterfaces);
  // Step 3. No capture start runs without a sensor: it ends here, or the streaming start that
  // follows would wait for its end for ever.
  if (sensor_ == nullptr) {
    captureStartState_ = kCaptureStartDone;
    return ProcessStopped();
  }
  // Step 4.
  (void)InterruptsControl(false, static_cast<int>(sifIndex_));
  MetaBufferGet();
  // Step 5: a replay drives the devices on the dummy bus.
  if (ReplayActive()) ReplayDevicesDetach();
  PendingControlFlush();  // Step 6.
  // From here the filter streams: the frame-start synchronisations prepare its frames, until the
  // stopped processing.
  streaming_ = 1;
  if (streamingMode_ != q6isp::core::streaming_mode::kReprocess5 &&
      streamingMode_ != q6isp::core::streaming_mode::kReprocess6) {
    (void)CaptureDataStart(0, false);  // Step 7.
  } else {
    // No capture start runs for reprocessed frames: none is left running, or a wait for the
    // ready sensor (213) and the next stop would wait for its end for ever.
    captureStartState_ = kCaptureStartDone;
  }
  return 0;
}

void CImageCaptureCore::ReplayDevicesDetach() {
  CSMBusController* const dummy = CSystemConfigurator::instance != nullptr
                                      ? CSystemConfigurator::instance->DummyInstanceGet()
                                      : nullptr;
  if (sensor_ != nullptr) sensor_->SMBusControllerSet(dummy);
  if (focus_ != nullptr) focus_->SMBusControllerSet(dummy);
  if (strobe_ != nullptr) {
    strobe_->SMBusControllerSet(dummy);
    if (CISRManager::instance != nullptr) CISRManager::instance->Mask(kStrobeInterrupt);
  }
  // The capture stop gives the devices their buses back (the bus-detached flag), and the multiple
  // that live frames are watched with comes back with them: a replay that ends before its frames
  // ran leaves a stop waiting for a frame end that only the watchdog brings.
  busDetached_ = 1;
  if (replayDevicesDetached_ == 0) watchdogBeforeReplay_ = watchdogMultiple_;
  replayDevicesDetached_ = 1;
  watchdogMultiple_ = kReplayWatchdog;
}

void CImageCaptureCore::DetachedDevicesRestore() {
  if (busDetached_ != 0) BusControllersRestore();
  busDetached_ = 0;
  reprocessDevicesDetached_ = 0;
  if (replayDevicesDetached_ != 0) watchdogMultiple_ = watchdogBeforeReplay_;
  replayDevicesDetached_ = 0;
}

int CImageCaptureCore::ProcessStopping() {
  // Step 1: a paused stream is restarted first.
  if (pause_.state == 4) {
    const uint64_t now = IspTimeCodeGet();
    CLogger::Print("sensor in pause state, restarting %llu\n",
                   static_cast<unsigned long long>(Us(now)));
    const uint64_t minimum = uint64_t{pause_.minimum} * 600;
    if (pause_.startTime != 0 && pause_.minimum != q6isp::core::sCoreStreamPause::kNoMinimum &&
        now < pause_.startTime + minimum) {
      CLogger::Print("%s %s: stream pause too short @ %llu - %llu, min %d uS\n", NameGet(),
                     "ProcessStopping", static_cast<unsigned long long>(Us(pause_.startTime)),
                     static_cast<unsigned long long>(Us(now)),
                     static_cast<int>(uint32_t{pause_.minimum} * 100));
      ISP_delay(0, static_cast<int32_t>((pause_.startTime + minimum - now + 5400) / 6000));
      pause_.minimum = q6isp::core::sCoreStreamPause::kNoMinimum;
    }
    if (sensor_ != nullptr) (void)sensor_->StreamingStart();
    UpdateCoolDownState();
  }
  // Step 2.
  pause_.state = 0;
  projectorState_ = kProjectorStopping;
  // Step 3: twice the usual period.
  WatchdogRestart(uint64_t{2} * watchdogMultiple_);
  // Step 4: the stop completes at a later frame.
  stopToken_ = CmdDeferringRequest();
  return 0;
}

int CImageCaptureCore::ProcessStoppedOTF() {
  if (aeQueues_[0] != nullptr && aeQueues_[0]->UpdateQueueSize() != 0) {
    VRN_WARNING("%s: #%d pending AE Updates at stop", NameGet(),
                static_cast<int>(aeQueues_[0]->UpdateQueueSize()));
  }
  if (inProcessing_ != 0 && frameSending_ == 0) return 0;
  if (sifOutputDma_ != nullptr) sifOutputDma_->Enable(false);
  return StopStreaming();
}

int CImageCaptureCore::StopStreaming() {
  if (inProcessing_ != 0 && streamingMode_ == q6isp::core::streaming_mode::kDma &&
      lineState_.rawBuffer != nullptr && held_.metadata != nullptr && currentMeta_ != nullptr) {
    q6isp::core::sCoreFrameFlags flags = q6isp::core::CoreFlagsOf(*currentMeta_);
    flags.lastFrame = 1;
    q6isp::core::CoreFlagsSet(*currentMeta_, flags);
    (void)CaptureDataSend(held_.metadata);
  }
  BuffersRelease();
  if (tofSensor_ != nullptr) TofFrameSeqReset(true);
  if (thumbnailDma_ != nullptr) thumbnailDma_->Enable(false);
  if (sensorInterface_ != nullptr) sensorInterface_->Enable(false, true);
  frameSending_ = 0;
  inProcessing_ = 0;
  return 0;
}

int CImageCaptureCore::ProcessStopped() {
  if (sensor_ != nullptr && streamingMode_ != q6isp::core::streaming_mode::kReprocess5 &&
      streamingMode_ != q6isp::core::streaming_mode::kReprocess6) {
    (void)CaptureDataStop(false);
  }
  PendingControlFlush();
  MetaBufferRelease();
  InterruptsRelease();
  if (sensorInterface_ != nullptr) sensorInterface_->DettachFEP();
  thumbnailDma_ = nullptr;
  pause_.state = 0;
  lastRisingSyncTime_ = 0;
  WatchdogStop();
  streaming_ = 0;
  streamingStarted_ = 0;
  if (stopToken_) {
    TokenAcknowledge(stopToken_);
    stopToken_ = {};
  } else {
    CmdAcknowledge();
  }
  return 0;
}

void CImageCaptureCore::InterruptsRelease() {
  if (sensor_ != nullptr) (void)InterruptsControl(true, static_cast<int>(sifIndex_));
  (void)InterruptsControl(true, kAllInterfaces);
  (void)InterruptsUnregister();
}

int CImageCaptureCore::ProcessFVSync() {
  if (CSystemConfigurator::instance != nullptr) {
    if (TunableManager* const tunables = TunableManager::GetInstance()) {
      tunables->InitRTDmaConfig(static_cast<uint32_t>(channel_), true);
    }
    BandwidthRefresh();
  }
  lastFrameStartSyncTime_ = frameTimes_.frameEndTime;
  if (streaming_ != 0) {
    if (traceLevel_ != 0) {
      CLogger::Print("\tFVSYNC %llu\n",
                     static_cast<unsigned long long>(Us(frameTimes_.frameEndTime)));
    }
    if (fsmFlash_ != nullptr && CFSM::Get(fsmFlash_) != 0) {
      (void)CFSM::PostCallback(fsmFlash_, kFlashFrameStart);
    }
    if (!ReplayActive()) NewFrameProcessing(streamingMode_);
  }
  if (streamPhase_ != kPhaseGroup3 && streamPhase_ != kPhaseGroup4) streamPhase_ = kPhaseStreaming;
  return 0;
}

int CImageCaptureCore::ProcessRVSync() {
  // Step 1: the frame's number is the frame-start count of this synchronisation.
  counters_.lastFrameCount = static_cast<int32_t>(frameTimes_.frameStartCount);
  counters_.frameNumber = frameTimes_.frameStartCount;
  BandwidthRefresh();
  // Step 2.
  if (lpdp_ != nullptr && sensor_ != nullptr) {
    errors_.lpdpErrorCount = lpdp_->ErrorCheck(static_cast<int>(channel_));
  }
  // Step 3: the stream pause, counted at the rising synchronisations.
  if (streamPhase_ != kPhaseGroup4 && pause_.enabled != 0) PauseAdvance();
  if (pause_.state == 0) WatchdogRestart(watchdogMultiple_);
  if (fsmFlash_ != nullptr && CFSM::Get(fsmFlash_) != 0) {
    (void)CFSM::PostCallback(fsmFlash_, kFlashRising);
  }
  // Step 4.
  if (traceLevel_ != 0) {
    CLogger::Print("\tRVSYNC %llu\n",
                   static_cast<unsigned long long>(frameTimes_.frameStartTimeUs));
  }
  ProcessAtSOF();
  UpdateHostMetaData(held_.hostMetadata);
  ComputeBLC();
  if (mipi_ != nullptr) (void)mipi_->ErrorCheck();
  lastRisingSyncTime_ = frameTimes_.frameStartTime;
  // Step 5, the debug trigger's cross-trigger, writes the co-processor's own debug block and an
  // implementation-defined system register, which this system's cores do not have: left out.
  return 0;
}

// ProcessRVSync's step 3: 1 → 2 → 3, then the pause itself.
void CImageCaptureCore::PauseAdvance() {
  const uint64_t now = IspTimeCodeGet();
  if (pause_.state == 1 || pause_.state == 2) {
    ++pause_.state;
    if (traceLevel_ != 0) {
      CLogger::Print("%s stream pause state %d @ %llu\n", NameGet(), static_cast<int>(pause_.state),
                     static_cast<unsigned long long>(Us(now)));
    }
    return;
  }
  if (pause_.state < 3) return;
  if (pause_.state == 4) return;
  WatchdogStop();
  if (StrobeIsProjector()) ProjectorDeviceControl(false, kProjectorPauseOff);
  if (sensor_ != nullptr) (void)sensor_->Standby(true);
  pause_.state = 4;
  pause_.startTime = now;
  const int64_t elapsed = static_cast<int64_t>(Us(now) - Us(lastRisingSyncTime_));
  const int64_t period =
      static_cast<int64_t>(base::DivideOrZero(uint64_t{256'000'000}, uint64_t{frameRate_}));
  if (elapsed < kShortPauseUs) {
    pause_.minimum = static_cast<uint16_t>(((period - elapsed) + kPauseMarginUs) / kPauseUnitUs);
  } else if (elapsed < period - kPauseMarginUs) {
    pause_.minimum =
        static_cast<uint16_t>(((2 * period - elapsed) + kPauseMarginUs) / kPauseUnitUs);
  } else {
    VRN_ERROR("a big delay(%d us) occured in stream pause!\n", static_cast<int>(elapsed));
  }
  if (traceLevel_ != 0) {
    CLogger::Print("%s stream stopping @ %llu fl %d\n", NameGet(),
                   static_cast<unsigned long long>(Us(now)), static_cast<int>(period));
  }
}

int CImageCaptureCore::ProcessSifArm() {
  const uint64_t go = frameTimes_.sifGoTime;
  if (go != 0 && go >= lastRisingSyncTime_) {
    ++errors_.missedArmTotal;
    if (DbgLevelGet() >= vrn::kErrorLevel) {
      CLogger::Print("%s: SIF not armed (fc %d, total %d,config=%d)", NameGet(),
                     static_cast<int>(frameTimes_.frameStartCount),
                     static_cast<int>(errors_.missedArmTotal), static_cast<int>(configIndex_));
      CLogger::Print("%s: RVsync@%lld, GO@%lld, diff(%duS) TS: %f", NameGet(),
                     static_cast<long long>(lastRisingSyncTime_), static_cast<long long>(go),
                     static_cast<int>(Us(go - lastRisingSyncTime_)),
                     static_cast<double>(IspTimeCodeGet()) / 6e6);
    }
    return 0;
  }
  errors_.missedArmTotal = 0;
  return 0;
}

int CImageCaptureCore::ProcessSifError() {
  ++errors_.sifErrorCount;
  if (errors_.errorReport != 0 && CRPCClient::instance != nullptr) {
    VRN_ERROR("ch %zu: Reporting Error %#x to Driver!", static_cast<size_t>(channel_),
              errors_.sifErrorCode);
    CRPCClient::instance->ErrorNotification(0, errors_.sifErrorCode,
                                            static_cast<uint32_t>(channel_));
  }
  VRN_ERROR("ch %zu: SIF errors: Irq=%#x, fc(%d), config(%d)!", static_cast<size_t>(channel_),
            errors_.sifErrorCode, static_cast<int>(frameTimes_.frameStartCount),
            static_cast<int>(configIndex_));
  if ((errors_.sifErrorCount & kMipiErrorEvery) == 0) os::Signal(EventGet(eCoreEvent::kMipiError));
  return 0;
}

int CImageCaptureCore::EventAckReady() { return ReadyToArm(true); }

int CImageCaptureCore::EventQueueCmd(sEntry* entry) {
  if (entry == nullptr) return -1;
  CMsgQueue* const queue = entry->command.arguments[kApplyNowByte] == std::byte{1}
                               ? commands_.Ready()
                               : commands_.Pending();
  return queue != nullptr && queue->Put(entry) == 0 ? 0 : -1;
}

int CImageCaptureCore::EventExeCmd(sEntry* /*entry*/) {
  CMsgQueue* const ready = commands_.Ready();
  if (ready == nullptr) return 0;
  eCListMsgCmdType type{};
  while (sEntry* const entry = ready->Get(&type)) {
    if (entry->command.handler != nullptr) {
      entry->command.handler(this, entry->command.kind, entry->command.length,
                             entry->command.arguments);
    }
    commands_.Return(entry);
  }
  return 0;
}

int CImageCaptureCore::CmdRejected(sEntry* entry) {
  // Only an entry that could not be queued goes back here.
  if (entry != nullptr) commands_.Return(entry);
  return 0;
}

void CImageCaptureCore::WatchdogRestart(uint64_t frames) {
  if (frameDoneTimer_ == nullptr) return;
  // An all-ones multiple switches the watchdog off.
  if (frames >= 0xFFFF'FFFF) {
    KS_stop_timer(frameDoneTimer_);
    return;
  }
  const uint32_t ms =
      q6isp::core_cmd::FrameDoneWatchdogMs(static_cast<uint32_t>(frames), frameRate_);
  // Without a frame rate there is no period to watch.
  if (ms == 0) {
    KS_stop_timer(frameDoneTimer_);
    return;
  }
  KS_start_timer(frameDoneTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 EventGet(eCoreEvent::kFrameDoneTimeout));
}

void CImageCaptureCore::WatchdogStop() {
  if (frameDoneTimer_ != nullptr) KS_stop_timer(frameDoneTimer_);
}
