// Direct commands of the focus actuator and the stabiliser: step size and limits, the focus
// configuration, closed-loop settings, PWM and bias, enable and gravity override, native limits,
// the stabiliser's temperature and loop rate. Without the device a command does nothing; a
// closed-loop command needs an actuator with a position sensor.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/filters/IC/direct_commands.h"

struct CImageCaptureQ3::FocusCommands {
  using Call = DirectCall;

  static bool ClosedLoop(const CImageCaptureQ3& f) {
    return f.focus_ != nullptr && f.focus_->HasPositionSensor();
  }

  static void StepSize(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->StepSizeSet(call.Arg<uint16_t>(68));
  }
  static void Limits(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr)
      f.focus_->FocusLimitsSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
  }

  // 13.
  static void Configuration(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICFocusConfig>(68);
    if (f.focus_ == nullptr || out == nullptr) return;
    unsigned short low = 0;
    unsigned short high = 0;
    f.focus_->FocusLimitsGet(&low, &high);
    out->nearLimit = low;
    out->farLimit = high;
    out->stepSize = f.focus_->StepSizeGet();
    out->position = f.focus_->CurrentPositionGet();
    out->dacPosition = f.focus_->FocusDACPositionGet();
  }

  static void SearchLimits(CImageCaptureQ3& f, Call& call) {
    if (ClosedLoop(f)) {
      f.focus_->ClosedLoopFocusSearchLimitsSet(call.Arg<uint32_t>(68), call.Arg<uint32_t>(72));
    }
  }

  // 100, 104.
  static void OisTemperature(CImageCaptureQ3& f, Call& call) {
    if (f.ois_ == nullptr) return;
    unsigned short temperature = 0;
    (void)f.ois_->OisTemperatureGet(&temperature);
    call.Reply<uint16_t>(68, temperature);
  }

  static void OisLoopRate(CImageCaptureQ3& f, Call& call) {
    if (f.ois_ != nullptr) call.Reply<uint32_t>(68, f.oisLoopRate_);
  }

  static void ApsOverride(CImageCaptureQ3& f, Call& call) {
    if (ClosedLoop(f)) f.apsOverride_ = call.Arg<uint32_t>(68);
  }

  static void RecalibratedBeta(CImageCaptureQ3& f, Call& call) {
    if (ClosedLoop(f)) {
      f.focus_->SetRecalibratedBetaValues(call.Arg<int16_t>(68), call.Arg<int16_t>(70));
    }
  }

  static void Pwm(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->SetPWM(call.Arg<int8_t>(68), call.Arg<int8_t>(69));
  }

  // 125, 126: one byte of the position system's feature.
  static void ApsByteSet(CImageCaptureQ3& f, Call& call) {
    if (!ClosedLoop(f)) return;
    f.apsByte_ = call.Arg<uint8_t>(68);
    f.focus_->ApsFeatureFlagSet(f.apsByte_ != 0);
  }
  static void ApsByteGet(CImageCaptureQ3& f, Call& call) {
    if (ClosedLoop(f)) call.Reply<uint8_t>(68, f.apsByte_);
  }

  // 127: the field end-stop calibration into the poster's record; the poster is held for the
  // calibration's duration.
  static void FieldCalibrationGet(CImageCaptureQ3& f, Call& call) {
    if (!ClosedLoop(f)) return;
    const vrn::CmdToken token = f.CmdDeferringRequest();
    sCICApsFieldCalibration record{};
    f.FieldEndstopCalibration(&record);
    if (auto* out = call.Pointer<sCICApsFieldCalibration>(68)) *out = record;
    if (token) f.TokenAcknowledge(token);
  }
  // 128: the calibration the arguments carry, from message byte 68 (what the message holds of it).
  static void FieldCalibrationSet(CImageCaptureQ3& f, Call& call) {
    if (f.sensor_ == nullptr || f.focus_ == nullptr) return;
    constexpr size_t kFirst = 68 - q6isp::kCICCommandAreaOffset;
    sCICApsFieldCalibration record{};
    if (call.length > kFirst) {
      std::memcpy(&record, call.At(68), std::min(sizeof(record), call.length - kFirst));
    }
    f.FieldEndstopCalibrationSet(&record);
  }

  static void EndStopClampSet(CImageCaptureQ3& f, Call& call) {
    if (ClosedLoop(f)) f.focus_->setEndStopClampFlag(call.Arg<int32_t>(68));
  }
  static void EndStopClampGet(CImageCaptureQ3& f, Call& call) {
    if (ClosedLoop(f)) call.Reply<uint32_t>(68, f.focus_->EndStopClampFlagGet());
  }

  static void ApsBias(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->SetAPSBias(call.Arg<uint8_t>(68) != 0);
  }
  static void OisBias(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr && f.ois_ != nullptr) f.focus_->SetOISBias(call.Arg<uint8_t>(68) != 0);
  }

  static void DacLimiting(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr) f.focus_->FocusDACLimitingEnable(call.Arg<uint8_t>(68) != 0);
  }

  // 162: 1 when it failed or there is no actuator.
  static void Enable(CImageCaptureQ3& f, Call& call) {
    const bool failed = f.focus_ == nullptr || f.focus_->FocusEnable(call.Arg<uint8_t>(68) != 0,
                                                                     call.Arg<uint16_t>(70)) != 0;
    call.Reply<uint32_t>(72, failed ? 1 : 0);
  }

  // 165: the override, then the gravity it gives, forced while the focus machine idles.
  static void GravityOverride(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ == nullptr) return;
    const auto z = call.Arg<int16_t>(70);
    (void)f.focus_->FocusGravityZOverride(call.Arg<uint8_t>(68) != 0, z);
    const bool idle = f.fsmFocus_ == nullptr || CFSM::Get(f.fsmFocus_) == 0;
    (void)f.focus_->UpdateZGravity(static_cast<float>(z), idle);
  }

  static void NativeLimitsSet(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ != nullptr) {
      f.focus_->NativeFocusLimitsSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
    }
  }
  static void NativeLimitsGet(CImageCaptureQ3& f, Call& call) {
    if (f.focus_ == nullptr) return;
    f.focus_->NativeFocusLimitsGet(call.Pointer<unsigned short>(68),
                                   call.Pointer<unsigned short>(76),
                                   call.Pointer<unsigned short>(84));
  }

  static constexpr DirectRow kRows[] = {
      {11, &StepSize},
      {12, &Limits},
      {13, &Configuration},
      {58, &SearchLimits},
      {100, &OisTemperature},
      {104, &OisTemperature},
      {108, &OisLoopRate},
      {112, &ApsOverride},
      {116, &RecalibratedBeta},
      {124, &Pwm},
      {125, &ApsByteSet},
      {126, &ApsByteGet},
      {127, &FieldCalibrationGet},
      {128, &FieldCalibrationSet},
      {129, &EndStopClampSet},
      {130, &EndStopClampGet},
      {131, &ApsBias},
      {132, &OisBias},
      {136, &DacLimiting},
      {162, &Enable},
      {165, &GravityOverride},
      {169, &NativeLimitsSet},
      {170, &NativeLimitsGet},
  };
};

std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::FocusRows() {
  return FocusCommands::kRows;
}
