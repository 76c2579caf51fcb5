// Direct commands of the core capture filter's focus actuator and stabiliser: step size and
// limits, the closed-loop search limits and tuning byte, the stabiliser's temperature and status,
// the actuator's biases, PWM and DAC limiting, focus enable and the native limits. Each does
// nothing without its device.
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"

struct CImageCaptureCore::FocusCommands {
  using Call = q6isp::core_cmd::DirectCall;
  using DirectRow = q6isp::core_cmd::DirectRow;

  static bool ClosedLoop(const CImageCaptureCore& f) {
    return f.focus_ != nullptr && f.focus_->HasPositionSensor();
  }

  static void StepSize(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->StepSizeSet(call.Arg<uint16_t>(68));
  }
  static void Limits(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr)
      f.focus_->FocusLimitsSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
  }

  // 13.

  static void SearchLimits(CImageCaptureCore& f, Call& call) {
    if (ClosedLoop(f)) {
      f.focus_->ClosedLoopFocusSearchLimitsSet(call.Arg<uint32_t>(68), call.Arg<uint32_t>(72));
    }
  }

  // 100, 104.
  static void OisTemperature(CImageCaptureCore& f, Call& call) {
    if (f.ois_ == nullptr) return;
    unsigned short temperature = 0;
    (void)f.ois_->OisTemperatureGet(&temperature);
    call.Reply<uint16_t>(68, temperature);
  }

  static void RecalibratedBeta(CImageCaptureCore& f, Call& call) {
    if (ClosedLoop(f)) {
      f.focus_->SetRecalibratedBetaValues(call.Arg<int16_t>(68), call.Arg<int16_t>(70));
    }
  }

  static void Pwm(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->SetPWM(call.Arg<int8_t>(68), call.Arg<int8_t>(69));
  }

  // 125, 126: one byte of the position system's feature.
  static void ApsByteSet(CImageCaptureCore& f, Call& call) {
    if (!ClosedLoop(f)) return;
    f.apsByte_ = call.Arg<uint8_t>(68);
    f.focus_->ApsFeatureFlagSet(f.apsByte_ != 0);
  }
  static void ApsByteGet(CImageCaptureCore& f, Call& call) {
    if (ClosedLoop(f)) call.Reply<uint8_t>(68, f.apsByte_);
  }

  // 127: the field end-stop calibration into the poster's record; the poster is held for the
  // calibration's duration.
  // 128: the calibration the arguments carry, from message byte 68 (what the message holds of it).

  static void EndStopClampSet(CImageCaptureCore& f, Call& call) {
    if (ClosedLoop(f)) f.focus_->setEndStopClampFlag(call.Arg<int32_t>(68));
  }
  static void EndStopClampGet(CImageCaptureCore& f, Call& call) {
    if (ClosedLoop(f)) call.Reply<uint32_t>(68, f.focus_->EndStopClampFlagGet());
  }

  static void ApsBias(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->SetAPSBias(call.Arg<uint8_t>(68) != 0);
  }
  static void OisBias(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr && f.ois_ != nullptr) f.focus_->SetOISBias(call.Arg<uint8_t>(68) != 0);
  }

  static void DacLimiting(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->FocusDACLimitingEnable(call.Arg<uint8_t>(68) != 0);
  }

  // 162: 1 when it failed or there is no actuator.
  static void Enable(CImageCaptureCore& f, Call& call) {
    const bool failed = f.focus_ == nullptr || f.focus_->FocusEnable(call.Arg<uint8_t>(68) != 0,
                                                                     call.Arg<uint16_t>(70)) != 0;
    call.Reply<uint32_t>(72, failed ? 1 : 0);
  }

  static void NativeLimitsSet(CImageCaptureCore& f, Call& call) {
    if (f.focus_ != nullptr) {
      f.focus_->NativeFocusLimitsSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
    }
  }
  static void NativeLimitsGet(CImageCaptureCore& f, Call& call) {
    if (f.focus_ == nullptr) return;
    f.focus_->NativeFocusLimitsGet(call.Pointer<unsigned short>(68),
                                   call.Pointer<unsigned short>(76),
                                   call.Pointer<unsigned short>(84));
  }

  static constexpr DirectRow kRows[] = {
      {11, &StepSize},
      {12, &Limits},
      {58, &SearchLimits},
      {100, &OisTemperature},
      {104, &OisTemperature},
      {116, &RecalibratedBeta},
      {124, &Pwm},
      {125, &ApsByteSet},
      {126, &ApsByteGet},
      {129, &EndStopClampSet},
      {130, &EndStopClampGet},
      {131, &ApsBias},
      {132, &OisBias},
      {136, &DacLimiting},
      {162, &Enable},
      {169, &NativeLimitsSet},
      {170, &NativeLimitsGet},
  };
};

std::span<const q6isp::core_cmd::DirectRow> CImageCaptureCore::FocusRows() {
  return FocusCommands::kRows;
}
