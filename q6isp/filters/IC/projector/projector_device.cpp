// Switching the projector device: on for a frame or at power-up, where the filter waits up to
// 100 ms for the driver to report the projector ready, and off, with the capacitance monitor's
// last status and the presence scanner's window closed.
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_log.h"

namespace q6isp::projector {

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/projector/projector_device";

constexpr uint32_t kPowerUp = 0;
constexpr uint32_t kFrame = 1, kFrameB = 2;
/// ProjectorState while powering up: 1 to 3 are valid, 3 is ready.
constexpr uint32_t kFirstValidState = 1, kReady = 3;
constexpr int kPowerUpRounds = 100;
/// The trigger is given again every this many rounds of the wait.
constexpr int kTriggerAgainEvery = 16;
/// The capacitance monitor among the projector's components.
constexpr auto kCapacitanceMonitor = static_cast<eProjectorComponent>(1);
/// Lines of the power-up trace between pauses of the log.
constexpr uint32_t kTraceLinesPerPause = 8;
constexpr TICKS kTracePause = 8;

}  // namespace

int CaptureProjector::ProjectorDeviceControl(bool on, uint32_t trigger) {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return 0;
  if (!on) {
    DeviceOff(driver, trigger);
    return 0;
  }
  driver->LEDTorchControl(trigger);
  const bool stopped = runState_ == RunState::kStopped || runState_ == RunState::kStopRequested;
  if (stopped && (trigger == kFrame || trigger == kFrameB)) {
    const ProjectorMode& mode = DriverMode();
    const ProjectorMode::Pulse* p = mode.pulses;
    if (p[0].current != 0u || p[1].current != 0u || p[2].current != 0u) {
      CLogger::Print("trying to config projector in OFF state!\n");
      CLogger::Print(
          "ProjectorDeviceControl: expo %d {%d, %d, %d, %d, %d} - @ %llu uS\n",
          static_cast<int>(uint32_t{mode.lutEntry}), static_cast<int>(uint32_t{p[0].current}),
          static_cast<int>(uint32_t{p[1].current}), static_cast<int>(uint32_t{p[2].current}),
          static_cast<int>(uint32_t{p[3].current}), static_cast<int>(uint32_t{p[4].current}),
          static_cast<unsigned long long>(NowUs()));
    }
  } else if (trigger == kPowerUp) {
    PowerUpWait(driver);
  }
  return 0;
}

void CaptureProjector::DeviceOff(CStrobeDriver* driver, uint32_t trigger) {
  if (qpEnabled_ != 0) {
    qpStatus_ = static_cast<uint32_t>(driver->GetProjectorStatus(kCapacitanceMonitor, false));
    if (qpStatus_ != kQPReady) {
      PROJECTOR_ERROR("%d INVALID QP status %x\n", static_cast<int>(host_.CameraChannel()),
                      qpStatus_);
    }
    qpEnabled_ = 0;
  }
  driver->Standby(trigger != kSwitchOff);
  if (!Debug(stream_debug::kNoScannerWindow) && host_.HasFrame() &&
      host_.FrameScannerWindow() != WindowBlock::kStopped &&
      host_.FrameScannerState() != WindowBlock::kAnnounced) {
    static_cast<void>(ProjectorBrevantSignal(host_.FrameScannerState(), WindowBlock::kStopped, 0));
    host_.SetFrameScannerState(WindowBlock::kNoState);
    window_.lastSent = WindowBlock::kNoState;
  }
}

void CaptureProjector::PowerUpWait(CStrobeDriver* driver) {
  const uint64_t start = NowUs();
  powerUpTraceCount_ = 0;
  uint32_t state = 0;
  uint8_t detail = 0;
  for (int remaining = kPowerUpRounds; remaining-- > 0;) {
    ISP_delay(0, 1);
    state = driver->ProjectorState(false, &detail);
    TracePowerUp(detail);
    if (line_ == Line::kClassic && (state < kFirstValidState || state > kReady)) {
      PROJECTOR_ERROR("INVALID ProjectorState %x\n", state);
      for (int again = 0; again < 2; ++again) {
        ISP_delay(0, 1);
        driver->ProjectorState(true, &detail);
        TracePowerUp(detail);
      }
      PrintPowerUpTrace();
    }
    if (state == kReady) {
      qpStatus_ = static_cast<uint32_t>(driver->GetProjectorStatus(kCapacitanceMonitor, false));
      if (qpStatus_ != kQPReady) PROJECTOR_ERROR("enable INVALID QP status %x\n", qpStatus_);
      qpEnabled_ = 1;
      return;
    }
    if (remaining % kTriggerAgainEvery == 0) driver->LEDTorchControl(kPowerUp);
  }
  PROJECTOR_ERROR("Projector state invalid! %x. (%d %d) (%llu - %llu\n", state, int{detail},
                  kPowerUpRounds, static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(NowUs()));
  if (line_ == Line::kClassic) {
    driver->ProjectorState(true, &detail);
    TracePowerUp(detail);
    PrintPowerUpTrace();
  }
  if (driver->LockStateGet() > 0) {
    driver->ProjectorState(true, &detail);
    ProjectorError report{};
    driver->GetProjectorErrors(&report);
    uint64_t words[2] = {};
    static_assert(sizeof words <= sizeof report);
    std::memcpy(words, &report, sizeof words);
    PROJECTOR_ERROR("Projector error: 0x%016llx 0x%016llx\n",
                    static_cast<unsigned long long>(words[0]),
                    static_cast<unsigned long long>(words[1]));
    ProjectorErrorFilter(kAskDriver);
  } else {
    PROJECTOR_ERROR("Projector on not allowed!\n");
  }
}

void CaptureProjector::TracePowerUp(uint8_t state) {
  if (line_ != Line::kClassic || powerUpTraceCount_ >= kPowerUpTraceEntries) return;
  powerUpTrace_[powerUpTraceCount_++] = {.state = state, .timeUs = static_cast<uint32_t>(NowUs())};
}

void CaptureProjector::PrintPowerUpTrace() {
  for (uint32_t i = 0; i < powerUpTraceCount_; ++i) {
    CLogger::Print("   %02x @ %u\n", unsigned{powerUpTrace_[i].state}, powerUpTrace_[i].timeUs);
    if ((i + 1) % kTraceLinesPerPause == 0) KS_delay(SELFTASK, kTracePause);
  }
}

}  // namespace q6isp::projector
