// Playing the control table: at every frame start the entry at the play position becomes the
// frame's mode and fires when its pulse fits the exposure; the sensor's exposure follows the next
// entry's pulse one frame ahead. Also the stream's start and stop and the host's power commands.
#include <bit>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_lock.h"
#include "q6isp/filters/IC/projector/projector_log.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"

namespace q6isp::projector {

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/projector/projector_play";

/// Below this projector temperature (°C) the projector runs at the cold intensity.
constexpr float kColdBelow = -4.0F;
/// The classic line takes a reading at or below this as no reading.
constexpr float kNoReadingAtOrBelow = -273.0F;
/// ProjectorState's answers.
constexpr uint32_t kStateIdle = 3, kStateActive = 4;
/// Device-control triggers.
constexpr uint32_t kPowerUp = 0, kFrame = 1;
/// The manual start's strobe type that lights the flood at the cold intensity.
constexpr uint32_t kFloodStrobe = 3;

}  // namespace

void CaptureProjector::ReadTemperature(uint8_t request, bool linkWanted) {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return;
  temperature_.request = request;
  temperature_.linkAllowed =
      linkWanted && CMotionCaptureAOP::instance != nullptr && !Debug(stream_debug::kNoLinkMessages);
  driver->ProjectorTemperatureReadGet(&temperature_);
}

void CaptureProjector::RetimeSensor(uint32_t pulseWidth, bool atStart) {
  if (!host_.HasSensor() || pulseWidth == 0 || pulseWidth == host_.CurrentExposureUs()) return;
  if (host_.SensorExposureTimeUpdate(pulseWidth) == 0) {
    host_.SetCurrentExposureUs(pulseWidth);
  } else if (atStart) {
    PROJECTOR_ERROR("ProjectorStart ExposureTimeUpdate FAILed.\n");
  } else {
    CLogger::Print("ProjectorControl ExposureTimeUpdate FAILed.\n");
  }
}

void CaptureProjector::PlayEntry(IRProjectorControl& copy) {
  const uint32_t exposure = host_.CurrentExposureUs();
  const bool exposureUnset = exposure == kExposureUnset;
  const bool fits = copy.pulseWidth >= exposure || (exposureUnset && host_.HasFrame() &&
                                                    copy.pulseWidth >= host_.FrameExposureUs());
  if (armed_ == 0 || !fits) {
    copy.flags &= ~IRProjectorControl::kFired.mask();
    return;
  }
  ProjectorMode& mode = RecordMode();
  mode.flags = control_word::kPulseWidthGiven;
  // Without an exposure of its own the filter fires the entry's pulse as it stands.
  mode.lutEntry = exposureUnset ? copy.pulseWidth : exposure;
  Driver()->ProjectorModeControl(&mode);
  static_cast<void>(ProjectorDeviceControl(true, kFrame));
  history_.lastFiring = NowUs();
  copy.flags |= IRProjectorControl::kFired.mask();
}

uint32_t CaptureProjector::NextPosition(const IRProjectorControl& played) {
  // The terminal entry (and a switch's repeated frame) hands play back to entry 0, which may be
  // a loop's end like any other.
  const uint32_t next = played.repeat == IRProjectorControl::kForever
                            ? 0
                            : base::Remainder(position_ + 1, tableLength_);
  IRProjectorControl& mark = table_[next];
  if (mark.mode.flags != control_word::kLoopEnd) return next;
  if (mark.number != next &&
      (mark.repeat == IRProjectorControl::kForever || (mark.repeat > 1 && --mark.repeat != 0))) {
    return mark.number;
  }
  // Play leaves the loop: the next pass through the table runs it its full count again.
  mark.repeat = mark.mode.lutEntry;
  return base::Remainder(next + 1, tableLength_);
}

void CaptureProjector::ProjectorControl() {
  if (!Present()) return;
  ProjectorLock lock(lock_);
  if (errors_.overCurrentFrames != 0) ++errors_.overCurrentFrames;
  static_cast<void>(ProjectorSafetyCheck());
  if (options::kPollErrors.in(options_)) ProjectorErrorFilter(kAskDriver);
  if (table_ != nullptr && modes_ != nullptr) {
    const IRProjectorControl& entry = table_[position_];
    IRProjectorControl& copy = CurrentCopy();
    const uint32_t played = copy.frameCount;
    copy = entry;
    copy.frameCount = played + 1;
    if (host_.HasFrame()) host_.FrameMode() = entry.mode;
    PlayEntry(copy);
    position_ = NextPosition(entry);
    RetimeSensor(table_[position_].pulseWidth, false);
  }
  bool linkWanted = table_ != nullptr;
  if (CMotionCaptureAOP::instance != nullptr && !Debug(stream_debug::kNoLinkMessages) &&
      HistoryBlock::kScannerChanged.in(history_.dumpFlags)) {
    history_.dumpFlags = static_cast<uint16_t>(
        HistoryBlock::kScannerChanged.with(uint32_t{history_.dumpFlags}, false));
    linkWanted = true;
  }
  static_cast<void>(lock.Release());
  ReadTemperature(0, linkWanted);
  TakeTemperatureFlags();
}

void CaptureProjector::TakeTemperatureFlags() {
  uint16_t flags = 0;
  if (sProjectorTemperature::kFlagA.in(temperature_.flags)) flags |= frame_error::kTemperatureA;
  if (sProjectorTemperature::kFlagB.in(temperature_.flags)) flags |= frame_error::kTemperatureB;
  if (sProjectorTemperature::kStatusA.in(temperature_.status)) {
    flags |= frame_error::kTemperatureStatus;
  }
  if (flags != 0) host_.RaiseFrameErrors(flags);
  if (host_.HasFrame()) host_.SetFrameTemperature(std::bit_cast<uint32_t>(temperature_.reading[2]));
}

int CaptureProjector::ProjectorPowerOn() {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return kNoLock;
  ProjectorLock lock(lock_);
  driver->AllowOn();
  if (table_ == nullptr) ProjectorBuildCtrlTbl();
  armed_ = 1;
  if (host_.Streaming()) {
    uint8_t detail = 0;
    const uint32_t state = driver->ProjectorState(false, &detail);
    if (state == kStateIdle || state == kStateActive) {
      PROJECTOR_WARNING("Projector already in idle/active state\n");
    } else {
      static_cast<void>(ProjectorDeviceControl(true, kPowerUp));
    }
  }
  return lock.Release();
}

int CaptureProjector::ProjectorPowerOff() {
  ProjectorLock lock(lock_);
  runState_ = RunState::kPowerOffRequested;
  if (modes_ != nullptr) CurrentCopy().flags = 0;
  return lock.Release();
}

void CaptureProjector::ProjectorStart() {
  qpEnabled_ = 0;
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return;
  TakeTimer();
  if (host_.HasFrame()) host_.SetFrameScannerState(WindowBlock::kNoState);
  window_.lastSent = WindowBlock::kNoState;
  window_.pending = WindowBlock::kNoState;
  position_ = 0;
  history_ = HistoryBlock{};
  if (Debug(stream_debug::kStartTrace)) {
    CLogger::Print("ProjectorStart - @ %llu uS\n", static_cast<unsigned long long>(NowUs()));
  }
  driver->Reset();
  if (Debug(stream_debug::kSetErrorRecovery)) {
    driver->SetErrorRecovery(Debug(stream_debug::kErrorRecovery));
  }
  ReadTemperature(0, true);
  if (armed_ != 0 && !TableCapable(driver)) {
    static_cast<void>(ProjectorDeviceControl(true, kPowerUp));
  } else {
    lowTemperatureIntensity_ = IntensityFor(temperature_.reading[0]);
    if (armed_ == 0 || table_ == nullptr) {
      StartManual(driver);
    } else {
      StartTable(driver);
    }
    static_cast<void>(ProjectorDeviceControl(true, kPowerUp));
    driver->IsPDECompatible(&RecordMode(), nullptr, &history_.records[history_.next].depthCode,
                            nullptr);
    pulseDurationUnits_ =
        static_cast<uint32_t>(uint64_t{spec_.pulseDuration} * host_.SensorClockHz() / 1'000'000);
  }
  SubscribeScanner();
  runState_ = RunState::kRunning;
  driver->StrobePulseCountGet(true);
}

bool CaptureProjector::TableCapable(const CStrobeDriver* driver) {
  // The face-depth module's driver, type 4, plays tables of modes.
  return driver->GetLEDType() == kFaceDepthType;
}

uint32_t CaptureProjector::IntensityFor(float celsius) const {
  if (std::isnan(celsius)) return kFullIntensity;
  if (line_ == Line::kClassic && celsius <= kNoReadingAtOrBelow) return kFullIntensity;
  return celsius < kColdBelow ? kColdIntensity : kFullIntensity;
}

void CaptureProjector::TakeTimer() {
  if (timer_ != nullptr || CSystemConfigurator::instance == nullptr) return;
  timer_ = CSystemConfigurator::instance->ISPTimerGet();
  CLogger::Print("Projector timer: %p (%zu %f %llu)\n", static_cast<void*>(timer_),
                 static_cast<size_t>(timer_ != nullptr ? timer_->MinPeriodGet() : 0),
                 static_cast<double>(timer_ != nullptr ? timer_->MaxPeriodGet() : 0) / 1000.0,
                 static_cast<unsigned long long>(NowUs()));
}

void CaptureProjector::StartManual(CStrobeDriver* driver) {
  if (Debug(stream_debug::kStartTrace)) {
    CLogger::Print(" %s ProjectorStart: s %x f %x e %d g %x\n", host_.Name(), override_.strobeType,
                   unsigned{override_.frameRate}, int{override_.exposureUs},
                   unsigned{override_.analogGain});
  }
  if (override_.exposureUs == 0) {
    driver->ProjectorModeControl(static_cast<eStrobeType>(StartOverride::kNone), 0, kFullIntensity,
                                 host_.CurrentExposureUs(), &RecordMode());
  } else {
    host_.SetCurrentExposureUs(override_.exposureUs);
    host_.SetStrobeType(override_.strobeType);
    const uint32_t intensity =
        override_.strobeType == kFloodStrobe ? lowTemperatureIntensity_ : kFullIntensity;
    driver->ProjectorModeControl(static_cast<eStrobeType>(override_.strobeType), 0, intensity,
                                 override_.exposureUs, &RecordMode());
    host_.AddFloodFrame();
  }
  if (override_.frameRate != 0) host_.SetPendingFrameRate(override_.frameRate);
  if (override_.analogGain != 0) host_.SetAnalogGain(override_.analogGain);
  override_ = StartOverride{};
}

void CaptureProjector::StartTable(CStrobeDriver* driver) {
  IRProjectorControl& entry = table_[position_];
  ProjectorMode& mode = RecordMode();
  mode = entry.mode;
  driver->ProjectorModeControl(&mode);
  RetimeSensor(entry.pulseWidth, true);
}

void CaptureProjector::SubscribeScanner() {
  CMotionCaptureAOP* link = CMotionCaptureAOP::instance;
  if (Debug(stream_debug::kNoScannerCoexistence) || link == nullptr) return;
  link->SubscribeBrevantReport();
  window_.subscribed = 1;
  if (armed_ != 0 && table_ != nullptr) {
    window_.lastSent = 1;
    static_cast<void>(ProjectorBrevantSignal(1, WindowBlock::kAnnounced, host_.FramePeriodUs()));
  }
}

void CaptureProjector::ProjectorStop(bool full) {
  CStrobeDriver* driver = Driver();
  if (runState_ == RunState::kStopped || driver == nullptr) return;
  ProjectorLock lock(lock_);
  if (full) {
    ProjectorErrorFilter(kAskDriver);
    driver->EnterProtectionMode(false, 0);
    static_cast<void>(ProjectorDeviceControl(false, kSwitchOff));
    ClearSafety();
  } else {
    static_cast<void>(ProjectorDeviceControl(false, kFrame));
  }
  delete[] table_;
  table_ = nullptr;
  tableLength_ = 0;
  armed_ = 0;
  position_ = 0;
  if (modes_ != nullptr) CurrentCopy().flags = 0;
  static_cast<void>(lock.Release());
  CMotionCaptureAOP* link = CMotionCaptureAOP::instance;
  if ((window_.subscribed != 0 || !Debug(stream_debug::kNoScannerCoexistence)) && link != nullptr) {
    if (host_.HasFrame() && host_.FrameScannerState() != WindowBlock::kNoState) {
      static_cast<void>(
          ProjectorBrevantSignal(host_.FrameScannerState(), WindowBlock::kStopped, 0));
      host_.SetFrameScannerState(WindowBlock::kNoState);
    }
    link->UnsubscribeBrevantReport();
    window_.subscribed = 0;
  }
  runState_ = RunState::kStopped;
  ReturnTimer();
}

void CaptureProjector::ReturnTimer() {
  if (timer_ == nullptr) return;
  timer_->Stop();
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->ISPTimerReturn(timer_);
  }
  timer_ = nullptr;
}

void CaptureProjector::OverrideInput(uint32_t word0, uint32_t word1) {
  override_.strobeType = static_cast<uint32_t>((word0 >> 16) & 0xFF);
  override_.analogGain = static_cast<uint16_t>(word0 & 0xFFFF);
  override_.exposureUs = static_cast<uint16_t>(word1 & 0xFFFF);
  override_.frameRate = static_cast<uint16_t>(word1 >> 16);
}

}  // namespace q6isp::projector
