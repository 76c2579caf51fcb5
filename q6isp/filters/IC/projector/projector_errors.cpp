// The error filter: a driver error becomes two error words for section 28, frame-error flags, host
// notifications and log lines; over-current interrupts are tracked over the following frames.
#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_log.h"

namespace q6isp::projector {

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/projector/projector_errors";

/// Host notifications.
constexpr uint32_t kNotifyWord0 = 3, kNotifyWord1 = 4, kNotifyTemperatureChip = 5,
                   kNotifyCapacitance = 6;
/// An over-current interrupt: (code & kOverCurrentMask) == kOverCurrent with a low bit set.
constexpr uint32_t kOverCurrentMask = 0xFF00, kOverCurrent = 0x7C00, kOverCurrentBits = 3;
/// Over-current tracking: frames it lasts at most, frames per error it tolerates, and from
/// how many frames a rate of errors counts as too many.
constexpr uint32_t kTrackedFramesMax = 59, kFramesPerErrorMax = 10, kJudgedFrom = 10,
                   kTooManyAt = 3;

bool Has(uint8_t byte, unsigned bit) { return ((byte >> bit) & 1U) != 0; }

}  // namespace

void CaptureProjector::ProjectorErrorFilter(uint32_t code) {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return;
  if (code == kAskDriver) code = static_cast<uint32_t>(driver->InterruptCheck(driver));
  if (code != 0) TakeErrorReport(driver);
  TrackOverCurrent();
  if ((code & kOverCurrentMask) == kOverCurrent && (code & kOverCurrentBits) != 0) {
    ++errors_.overCurrentErrors;
    if (errors_.overCurrentFrames == 0) {
      errors_.overCurrentFrames = 1;
      PROJECTOR_ERROR("OVERCURRENT ERROR DETECTED! START TRACKING. %02x @ %llu\n", code & 0xFF,
                      static_cast<unsigned long long>(NowUs()));
    } else {
      PROJECTOR_ERROR("OVERCURRENT ERROR DETECTED! %x {%d out of %d} @ %llu\n", code,
                      static_cast<int>(errors_.overCurrentErrors),
                      static_cast<int>(errors_.overCurrentFrames),
                      static_cast<unsigned long long>(NowUs()));
    }
  }
}

void CaptureProjector::TakeErrorReport(CStrobeDriver* driver) {
  ++errors_.count;
  ProjectorError report{};
  driver->GetProjectorErrors(&report);
  const uint8_t* s = report.status;
  errors_.word[0] = uint32_t{s[0]} << 24 | uint32_t{s[1]} << 16 | uint32_t{s[2]} << 8 | s[3];
  errors_.word[1] = uint32_t{report.fault} << 24 | uint32_t{report.detail[0]} << 16 |
                    uint32_t{report.detail[1]} << 8 | report.detail[2];
  uint16_t flags = frame_error::kProjector;
  Notify(kNotifyWord0, errors_.word[0]);
  Notify(kNotifyWord1, errors_.word[1]);
  const uint8_t* chip = report.temperatureChip;
  if (Has(s[1], 6)) {
    flags |= frame_error::kCapacitanceMonitor;
    Notify(kNotifyCapacitance, report.capacitanceError);
    PROJECTOR_ERROR("QP ERROR DETECTED! %02x%02x\n", unsigned(report.capacitanceError >> 8),
                    unsigned(report.capacitanceError & 0xFF));
  }
  if (Has(s[1], 7)) {
    flags |= frame_error::kTemperatureChip;
    Notify(kNotifyTemperatureChip, chip[0]);
    PROJECTOR_ERROR("QX ERROR DETECTED! %02x%02x\n", unsigned{chip[1]}, unsigned{chip[0]});
  }
  if (Has(s[1], 2) || Has(s[3], 4)) {
    flags |= frame_error::kThrottle;
    errors_.throttle =
        (uint32_t{report.throttle[0]} | ErrorBlock::kThrottleUnreported) + report.throttle[1];
    PROJECTOR_ERROR("THROTTLE DETECTED!\n");
  }
  host_.RaiseFrameErrors(flags);
  if (Has(s[1], 5) || (Has(s[1], 7) && Has(chip[0], 4))) PROJECTOR_ERROR("PC error occurred\n");
  if ((s[3] & 0x05) != 0 || (s[2] & 0x50) != 0 || (Has(s[1], 7) && Has(chip[0], 3))) {
    if (history_.strobeLatch == 0) {
      PROJECTOR_ERROR("STRANGE! DC error at the 1st frame !\n");
    } else {
      CLogger::Print("ERR: DC error: fc %d, fr %x, {ls %llu rv %llu cs %d}\n",
                     static_cast<int>(host_.FrameCount()), host_.FrameRate(),
                     static_cast<unsigned long long>(history_.strobeLatch),
                     static_cast<unsigned long long>(host_.FrameStartUs()),
                     static_cast<int>(history_.consecutiveFloods));
    }
  }
  static_cast<void>(ProjectorConfigCheck(kPhaseDump));
}

void CaptureProjector::TrackOverCurrent() {
  if (errors_.overCurrentFrames == 0) return;
  const uint32_t frames = ++errors_.overCurrentFrames;
  const uint32_t perError = base::DivideOrZero(frames, errors_.overCurrentErrors);
  if (frames <= kTrackedFramesMax && perError <= kFramesPerErrorMax) {
    if (frames >= kJudgedFrom && perError <= kTooManyAt) {
      PROJECTOR_ERROR("TOO MANY PROJECTOR ERRORS! %d out of %d @ %llu\n",
                      static_cast<int>(errors_.overCurrentErrors), static_cast<int>(frames),
                      static_cast<unsigned long long>(NowUs()));
      // The host hears of every error (notifications 3 and 4) and decides on the stream.
      PROJECTOR_ERROR("STREAMING SHUTTING DOWN.\n");
    }
    return;
  }
  PROJECTOR_ERROR("%d falses over %d frames. OVERCURRENT TRACKING CLEARED. @ %llu\n",
                  static_cast<int>(errors_.overCurrentErrors), static_cast<int>(frames),
                  static_cast<unsigned long long>(NowUs()));
  errors_.overCurrentFrames = 0;
  errors_.overCurrentErrors = 0;
}

void CaptureProjector::Notify(uint32_t code, uint32_t value) const {
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->ErrorNotification(code, value, host_.CameraChannel());
  }
}

}  // namespace q6isp::projector
