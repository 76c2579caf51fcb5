// Direct commands of the core capture filter's flash LEDs, strobe and projector: torch, indicator,
// flash requests, the LED types and colour modes, current limits and calibration, the flashlight
// selection and device access, the projector commands that the strobe driver answers, and the
// module's status LED. A command for a missing strobe or LED does nothing.
#include <cstring>

#include "q6isp/bases/CStatusLED.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "vrn/core/CLogger.h"

namespace {
/// LED types whose torch takes the second colour temperature; the type whose rail 4 stays on.
constexpr uint32_t kLedTypeSecondCct = 6;
constexpr uint32_t kLedTypeSecondCctB = 9;
constexpr uint32_t kLedTypeOwnRail = 12;
// Flash machine: the states that take a request, and its request event.
constexpr int kFlashIdle = 0;
constexpr int kFlashReady = 2;
constexpr int kFlashEventRequest = 0;
/// The largest maximum load a flash may ask for.
constexpr uint32_t kMaxStrobeLoad = 0x10000;
/// DevAccessAllowed: the device and the strobes whose lock closes it.
constexpr uint32_t kGuardedDevice = 0x55;
constexpr uint32_t kGuardedStrobeA = 0xB6;
constexpr uint32_t kGuardedStrobeB = 0x1B6;
}  // namespace

struct CImageCaptureCore::StrobeCommands {
  using Call = q6isp::core_cmd::DirectCall;
  using DirectRow = q6isp::core_cmd::DirectRow;

  static uint16_t Cct(const q6isp::sAWBMetaData& awb, bool second) {
    return second ? awb.reportedCCT.get() : static_cast<uint16_t>(awb.cct.get());
  }

  /// The GPIO of the camera's torch rail (4); -1 without one.
  static int TorchRailGpio(const CImageCaptureCore& f, CPowerSupply& supply) {
    void* rails = nullptr;
    if (supply.GetPowerRail(f.channel_, kPowerRailPhotometer, &rails) == 0 || rails == nullptr) {
      return -1;
    }
    return static_cast<int>(static_cast<const sPowerRailDescr*>(rails)->gpio);
  }
  static void TorchRailGpioSet(const CImageCaptureCore& f, bool high) {
    CPowerSupply* supply = CPowerSupply::instance;
    CSystemConfigurator* configurator = CSystemConfigurator::instance;
    if (supply == nullptr || configurator == nullptr) return;
    const int gpio = TorchRailGpio(f, *supply);
    if (gpio >= 0) configurator->GpioSet(gpio, high);
  }

  // 33.
  static void TorchSet(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ == nullptr) return;
    if (f.StrobeIsProjector()) {
      f.ProjectorDeviceControl(true, 0);
      return;
    }
    if (f.strobe_->TorchOnGet() == 0) {
      f.torchOnTime_ = IspTimeCodeGet();
      f.torchOn_ = 1;
    }
    if (f.currentMeta_ != nullptr && f.StreamingGet()) {
      f.strobe_->SetCCT(Cct(f.currentMeta_->awb, false), f.currentMeta_->awb.manualCCTTag.get());
    }
    if (CPowerSupply* supply = CPowerSupply::instance) {
      const bool ownRail = f.strobe_->GetLEDType() == kLedTypeOwnRail;
      if (ownRail) {
        (void)f.SetTofBankOverride(0, 15);
      } else {
        TorchRailGpioSet(f, false);
      }
      if (f.strobe_->IsPowerOn() == 0) {
        (void)supply->TurnOnPower(f.channel_, ownRail ? kPowerRailAll : kPowerRailProjector);
      }
    }
    f.strobe_->LEDTorchControl(call.Arg<uint32_t>(68));
  }

  static void Indicator(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr) {
      f.strobe_->LEDIndicatorContrl(call.Arg<uint8_t>(68), call.Arg<uint8_t>(69),
                                    call.Arg<uint8_t>(70));
    }
  }

  // 35.
  static void TurnOff(CImageCaptureCore& f, Call&) {
    if (f.strobe_ == nullptr) return;
    if (f.torchOn_ != 0) {
      f.torchOffTime_ = IspTimeCodeGet();
      f.torchOn_ = 0;
    }
    if (f.StrobeIsProjector()) {
      f.ProjectorDeviceControl(false, 0);
      return;
    }
    f.strobe_->PowerOff();
    TorchRailGpioSet(f, true);
  }

  // 36: only while the flash sequence is idle or ready; the status word answers.
  static void Flash(CImageCaptureCore& f, Call& call) {
    const int state = f.fsmFlash_ != nullptr ? CFSM::Get(f.fsmFlash_) : -1;
    if (state != kFlashIdle && state != kFlashReady) {
      call.Reply<uint32_t>(96, 0xFFFF'FFFFU);
      return;
    }
    std::memcpy(&f.flashParams_, call.At(68), sizeof(f.flashParams_));
    f.flashSequenceActive_ = 1;
    if (f.strobe_ != nullptr) MaxLoadSet(f, f.flashParams_.value12.get());
    if (f.fsmFlash_ != nullptr) (void)CFSM::PostCallback(f.fsmFlash_, kFlashEventRequest);
    call.Reply<uint32_t>(96, 0);
  }

  static void MaxLoadSet(CImageCaptureCore& f, uint32_t load) {
    if (load > kMaxStrobeLoad) {
      CLogger::Print("CIC_CMD_DO_FLASH: camStrobeMaxLoad > 0x10000\n");
      return;
    }
    if (load == f.strobeMaxLoad_) return;
    CLogger::Print("CIC_CMD_DO_FLASH: camStrobeMaxLoad : 0x%08x\n", load);
    f.strobeMaxLoad_ = load;
    (void)f.strobe_->LEDMainFlashCurrentLimitSet(1, static_cast<uint16_t>(load >> 8));
  }

  static void NtcStatus(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr) {
      call.Reply<uint8_t>(68, static_cast<uint8_t>(f.strobe_->StrobeNTCStatusGet()));
    }
  }
  static void NtcEnable(CImageCaptureCore& f, Call& call) {
    f.strobeNtcEnable_ = call.Arg<uint8_t>(68);
  }
  static void LedType(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr) {
      f.strobe_->SetLEDType(static_cast<eFlashLEDType>(call.Arg<uint16_t>(68)),
                            call.Arg<uint16_t>(70));
    }
  }

  // 78: not for a projector.
  static void TorchManual(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ == nullptr || f.StrobeIsProjector()) return;
    if (f.currentMeta_ != nullptr) {
      const uint32_t type = f.strobe_->GetLEDType();
      const bool second = type == kLedTypeSecondCct || type == kLedTypeSecondCctB;
      f.strobe_->SetCCT(Cct(f.currentMeta_->awb, second), f.currentMeta_->awb.manualCCTTag.get());
    }
    f.strobe_->LEDTorchControl(call.Arg<uint16_t>(68));
  }

  static void ColorMode(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr)
      f.strobe_->SetColorMode(call.Arg<uint8_t>(68), call.Arg<uint16_t>(70));
  }

  // 80: without a strobe the first reply word is 0.
  static void TorchCurrents(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ == nullptr) {
      call.Reply<uint32_t>(68, 0);
      return;
    }
    unsigned short first = 0;
    unsigned short second = 0;
    f.strobe_->LEDTorchCurrentsGet(&first, &second);
    call.Reply<uint16_t>(68, first);
    call.Reply<uint16_t>(70, second);
  }

  // 138: projectors and time-of-flight emitters, seconds to milliseconds.
  static void WatchdogInterval(CImageCaptureCore& f, Call& call) {
    if (f.StrobeIsProjector() || (f.strobe_ != nullptr && f.strobeType_ == 12)) {
      f.strobe_->SetWDTInterval(call.Arg<uint32_t>(68) * 1000U);
    }
  }

  static void CalCurrents(CImageCaptureCore& f, Call& call) {
    if (f.StrobeIsProjector()) f.strobe_->SetCalCurrents(call.Pointer<unsigned int>(68));
  }

  // 144: kind 0 with data.
  static void SerialNumber(CImageCaptureCore& f, Call& call) {
    auto* data = call.Pointer<unsigned char>(76);
    if (!f.StrobeIsProjector() || call.Arg<uint32_t>(68) != 0 || call.Arg<uint32_t>(72) == 0 ||
        data == nullptr) {
      return;
    }
    f.strobe_->SetVosmereSN(data);
  }

  static void BrindoParams(CImageCaptureCore& f, Call& call) {
    if (f.StrobeIsProjector()) {
      f.strobe_->SetBrindoParams(call.Pointer<unsigned char>(76), call.Arg<uint32_t>(68));
    }
  }

  // 150, 151: 1 and a line without a strobe.
  static void OtpPage(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ == nullptr) {
      call.Reply<uint32_t>(72, 1);
      CLogger::Print("%s: CIC_CMD_PROJECTOR_CHANGE_OTP_PAGE - There is no device", f.NameGet());
      return;
    }
    call.Reply<uint32_t>(72, f.strobe_->ChangeOTPPage(call.Arg<uint32_t>(68)));
  }
  static void TestMode(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ == nullptr) {
      call.Reply<uint32_t>(72, 1);
      CLogger::Print("%s: CIC_CMD_PROJECTOR_CHANGE_OTP_PAGE - There is no device", f.NameGet());
      return;
    }
    call.Reply<uint32_t>(72, f.strobe_->EnableTestMode(call.Arg<uint8_t>(68) != 0));
  }

  // 172: the flashlight's rails, then its LEDs unless a projector.
  static void FlashlightSelect(CImageCaptureCore& f, Call& call) {
    if (CPowerSupply* supply = CPowerSupply::instance) {
      (void)supply->TurnOffPower(f.channel_, kPowerRailPhotometer);
      (void)supply->TurnOnPower(f.channel_, kPowerRailProjector);
    }
    if (f.strobe_ != nullptr && !f.StrobeIsProjector()) {
      f.strobe_->LEDIndividualFlashlightControl(call.Arg<uint32_t>(68));
    }
  }

  // 173-177: not for a projector.
  static bool LedStrobe(const CImageCaptureCore& f) {
    return f.strobe_ != nullptr && !f.StrobeIsProjector();
  }
  static void PreFlashLimit(CImageCaptureCore& f, Call& call) {
    if (LedStrobe(f)) {
      (void)f.strobe_->LEDPreFlashCurrentLimitSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
    }
  }
  static void MainFlashLimit(CImageCaptureCore& f, Call& call) {
    if (LedStrobe(f)) {
      (void)f.strobe_->LEDMainFlashCurrentLimitSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
    }
  }
  static void TorchLimit(CImageCaptureCore& f, Call& call) {
    if (LedStrobe(f)) {
      (void)f.strobe_->LEDTorchCurrentLimitSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
    }
  }
  static void TotalOverride(CImageCaptureCore& f, Call& call) {
    if (LedStrobe(f)) {
      (void)f.strobe_->LEDTotalStrobeOverrideSet(call.Arg<uint32_t>(68), call.Arg<uint32_t>(72));
    }
  }
  static void FlashlightLimit(CImageCaptureCore& f, Call& call) {
    if (LedStrobe(f)) {
      (void)f.strobe_->LEDFlashlightCurrentLimitSet(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70));
    }
  }

  static void ColorParams(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr) {
      f.strobe_->LEDColorParamsConfig(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70),
                                      call.Arg<uint16_t>(72), call.Pointer<void>(76));
    }
  }
  static void LumaParams(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr) {
      f.strobe_->LEDLumaParamsConfig(call.Arg<uint16_t>(68), call.Arg<uint16_t>(70),
                                     call.Pointer<void>(76));
    }
  }
  static void PerModuleCalibration(CImageCaptureCore& f, Call& call) {
    if (f.strobe_ != nullptr) {
      f.strobe_->SetLEDPerModuleCalibData(call.Pointer<unsigned char>(68), call.Arg<uint64_t>(76));
    }
  }

  // 191: allowed, but for the guarded device while its strobe is locked.
  static void AccessAllowed(CImageCaptureCore& f, Call& call) {
    uint8_t allowed = 1;
    if (call.Arg<uint32_t>(68) == kGuardedDevice && f.strobe_ != nullptr) {
      const uint32_t id = f.strobe_->IDGet();
      if ((id == kGuardedStrobeA || id == kGuardedStrobeB) && f.strobe_->LockStateGet() <= 0) {
        allowed = 0;
      }
    }
    call.Reply<uint8_t>(72, allowed);
  }

  // 156-158: the status LED, found with the sensor; these take no channel.
  static void StatusLedBrightnessSet(CImageCaptureCore& f, Call& call) {
    if (f.module_.led != nullptr) f.module_.led->BrightnessManSet(call.Arg<uint16_t>(54));
  }
  static void StatusLedBrightnessGet(CImageCaptureCore& f, Call& call) {
    auto* out = call.Pointer<uint16_t>(60);
    if (f.module_.led != nullptr && out != nullptr) f.module_.led->BrightnessManGet(out);
  }
  static void StatusLedDebugSet(CImageCaptureCore& f, Call& call) {
    if (f.module_.led == nullptr) return;
    f.module_.led->DebugSet(call.Arg<uint8_t>(53), call.Arg<uint16_t>(54), call.Arg<uint16_t>(56));
  }

  static constexpr DirectRow kRows[] = {
      {33, &TorchSet},
      {34, &Indicator},
      {35, &TurnOff},
      {36, &Flash},
      {37, &NtcStatus},
      {38, &NtcEnable},
      {39, &LedType},
      {78, &TorchManual},
      {79, &ColorMode},
      {80, &TorchCurrents},
      {138, &WatchdogInterval},
      {143, &CalCurrents},
      {144, &SerialNumber},
      {148, &BrindoParams},
      {150, &OtpPage},
      {151, &TestMode},
      {156, &StatusLedBrightnessSet},
      {157, &StatusLedBrightnessGet},
      {158, &StatusLedDebugSet},
      {172, &FlashlightSelect},
      {173, &PreFlashLimit},
      {174, &MainFlashLimit},
      {175, &TorchLimit},
      {176, &TotalOverride},
      {177, &FlashlightLimit},
      {179, &ColorParams},
      {180, &LumaParams},
      {181, &PerModuleCalibration},
      {191, &AccessAllowed},
  };
};

std::span<const q6isp::core_cmd::DirectRow> CImageCaptureCore::StrobeRows() {
  return StrobeCommands::kRows;
}
