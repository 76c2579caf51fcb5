// The core filter's flash sequence "FSMFlashCore": the table that both capture lines run and the
// core filter's actions. The events, states, request, frame words and the pulse and cool-down
// arithmetic are the shared ones (capture_flash.h); the core filter tells the lens controller of
// the stabiliser's flash mode by message and keeps the flash words in its own record.
#include <algorithm>
#include <iterator>

#include "base/wire.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/CImageCaptureCoreFlash";

using namespace capture_flash;
using Core = CImageCaptureCore;

/// The flash type once the stabiliser has left its flash mode.
constexpr uint32_t kFlashTypeAfterStabiliser = 4;
/// LED types whose pre-flash takes the record's second colour temperature.
constexpr uint32_t kSecondCctLedTypes[] = {6, 9, 11};

bool SwitchesStabiliser(uint32_t type) { return type == 1 || type == 8; }

uint8_t RequestByte(const q6isp::sCICFlashParam& p) { return p.master; }
bool AfDuringPreflash(const q6isp::sCICFlashParam& p) { return p.focus != 0; }
uint32_t FlashType(const q6isp::sCICFlashParam& p) { return p.oisBracketingMode.get(); }
uint32_t DelayMs(const q6isp::sCICFlashParam& p) {
  return uint32_t{p.value8.get()} | (uint32_t{p.value10.get()} << 16);
}
bool PreflashWordsSet(const q6isp::sCICFlashParam& p) {
  return p.value16.get() != 0 && p.value20.get() != 0;
}
uint32_t MetadataWord(const q6isp::sCICFlashParam& p) { return p.value24.get(); }

/// The lens controller's stabiliser flash-mode message: the mode, then whether to enter it.
struct sStabiliserFlashMode {
  base::Le<uint32_t> mode;
  uint8_t enter;
  std::byte pad[3];
};
static_assert(sizeof(sStabiliserFlashMode) == 8);

}  // namespace

const sCFSMElem CImageCaptureCore::icFSMDefinitionFlash[] = {
    fsm::Begin("FSMFlashCore"),
    fsm::State(kStateIdle, "Idle"),
    fsm::On(kFrameStart, "FrameStart", kStateIdle, "Idle",
            fsm::Action<&Core::FSMFlashOffFrameDone>),
    fsm::On(kRequest, "Request", kStateRequested, "Requested"),
    fsm::State(kStateRequested, "Requested"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kFrameStart, "FrameStart", kStatePreflash1, "Preflash1",
            fsm::Action<&Core::FSMFlashPreflash1Start>),
    fsm::State(kStatePreflash1, "Preflash1"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kExposureResult, "ExposureResult", kStatePreflash1, "Preflash1",
            fsm::Action<&Core::FSMFlashPreflash1AEUpdate>),
    fsm::On(kWhiteBalanceDone, "WhiteBalanceDone", kStatePreflash1, "Preflash1",
            fsm::Action<&Core::FSMFlashPreflash1AWBUpdate>),
    fsm::On(kSecondPreflash, "SecondPreflash", kStatePreflash2, "Preflash2",
            fsm::Action<&Core::FSMFlashPreflash2Start>),
    fsm::On(kPreflashDone, "PreflashDone", kStateMainDelay, "MainDelay",
            fsm::Action<&Core::FSMPreflashDone>),
    fsm::State(kStatePreflash2, "Preflash2"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kExposureResult, "ExposureResult", kStatePreflash2, "Preflash2",
            fsm::Action<&Core::FSMFlashPreflash2AEUpdate>),
    fsm::On(kFocusDone, "FocusDone", kStatePreflash2, "Preflash2",
            fsm::Action<&Core::FSMFlashPreflashAFUpdate>),
    fsm::On(kWhiteBalanceDone, "WhiteBalanceDone", kStatePreflash2, "Preflash2",
            fsm::Action<&Core::FSMFlashPreflash2AWBUpdate>),
    fsm::On(kPreflashDone, "PreflashDone", kStateMainDelay, "MainDelay",
            fsm::Action<&Core::FSMPreflashDone>),
    fsm::State(kStateMainDelay, "MainDelay"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kTimerExpired, "TimerExpired", kStateMainExposure, "MainExposure",
            fsm::Action<&Core::FSMPMainflashDelayDone>),
    fsm::State(kStateMainExposure, "MainExposure"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kExposureResult, "ExposureResult", kStateMainSettings, "MainSettings",
            fsm::Action<&Core::FSMPMainflashAEDone>),
    fsm::State(kStateMainSettings, "MainSettings"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kSettingsApplied, "SettingsApplied", kStateSettingsApplied, "SettingsApplied"),
    fsm::On(kMainExposureReady, "MainExposureReady", kStateExposureReady, "ExposureReady"),
    fsm::State(kStateSettingsApplied, "SettingsApplied"),
    fsm::On(kFrameStart, "FrameStart", kStateSettingsApplied, "SettingsApplied"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kRisingSync, "RisingSync", kStateSettingsApplied, "SettingsApplied"),
    fsm::On(kMainExposureReady, "MainExposureReady", kStateArmed, "Armed",
            fsm::Action<&Core::FSMFlashMainFlashSettingApplied>),
    // An abort waits here until the settings are applied.
    fsm::State(kStateExposureReady, "ExposureReady"),
    fsm::On(kSettingsApplied, "SettingsApplied", kStateArmed, "Armed",
            fsm::Action<&Core::FSMFlashMainFlashSettingApplied>),
    fsm::State(kStateArmed, "Armed"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kRisingSync, "RisingSync", kStateMainFirstFrame, "MainFirstFrame"),
    fsm::State(kStateMainFirstFrame, "MainFirstFrame"),
    fsm::On(kFrameStart, "FrameStart", kStateMainFirstFrame, "MainFirstFrame",
            fsm::Action<&Core::FSMFlashMainFlash1FrameDone>),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kFirstMainFrameDone, "FirstMainFrameDone", kStateMainFrames, "MainFrames",
            fsm::Action<&Core::FSMFlashMainFlash1Done>),
    fsm::State(kStateMainFrames, "MainFrames"),
    fsm::On(kFrameStart, "FrameStart", kStateMainFrames, "MainFrames",
            fsm::Action<&Core::FSMFlashMainFlash2FrameDone>),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kMainFlashFinished, "MainFlashFinished", kStateCoolDown, "CoolDown",
            fsm::Action<&Core::FSMFlashMainFlash2Done>),
    fsm::State(kStateCoolDown, "CoolDown"),
    fsm::On(kFrameStart, "FrameStart", kStateCoolDown, "CoolDown",
            fsm::Action<&Core::FSMFlashOffFrameDone>),
    fsm::On(kTimerExpired, "TimerExpired", kStateIdle, "Idle"),
    fsm::On(kRequest, "Request", kStateWaitingCoolDown, "WaitingCoolDown"),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::State(kStateWaitingCoolDown, "WaitingCoolDown"),
    fsm::On(kFrameStart, "FrameStart", kStateWaitingCoolDown, "WaitingCoolDown",
            fsm::Action<&Core::FSMFlashOffFrameDone>),
    fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
    fsm::On(kTimerExpired, "TimerExpired", kStateRequested, "Requested"),
    fsm::End(),
};

void CImageCaptureCore::FlashTimerStart(uint32_t ms) {
  if (generalTimer_ == nullptr) return;
  KS_start_timer(generalTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 EventGet(eCoreEvent::kFlashStep));
}

void CImageCaptureCore::StabiliserFlashModePost(uint32_t mode, bool enter) {
  CPipe* pipe = OutputPipeGet(q6isp::core::core_output::kLensController);
  if (!StreamingGet() || pipe == nullptr) return;
  const sStabiliserFlashMode body{.mode = mode, .enter = static_cast<uint8_t>(enter ? 1 : 0)};
  if (pipe->Post(vrnMsg::Data(++counters_.outputSequence, vrn::BytesOf(body)), os::kNoWait) != 0) {
    VRN_WARNING("%s: Not able to send message to LensController!\n", NameGet());
  }
}

int CImageCaptureCore::FSMFlashOffFrameDone() {
  flashWords_.frameCounter = 0;
  flashWords_.lastFrame = 0;
  flashWords_.thirdByte = 0;
  flashWords_.requestByte = 0;
  if (mainFlashArmed_ != 0 && SwitchesStabiliser(FlashType(flashParams_)) && ois_ != nullptr) {
    // The receiver reads the mode only when entering.
    StabiliserFlashModePost(0, false);
    flashParams_.oisBracketingMode = kFlashTypeAfterStabiliser;
  }
  mainFlashArmed_ = 0;
  return 0;
}

void CImageCaptureCore::FSMFlashPreflashCommon() {
  if (strobe_ == nullptr) {
    flashWords_.strengthRatio = 256;
    flashWords_.ratioBase = 256;
    flashRequest_.afPending = 0;
    return;
  }
  if (currentMeta_ != nullptr) {
    const q6isp::sAWBMetaData& awb = currentMeta_->awb;
    const uint32_t type = strobe_->GetLEDType();
    const bool second = std::ranges::find(kSecondCctLedTypes, type) != std::end(kSecondCctLedTypes);
    strobe_->SetCCT(second ? awb.reportedCCT.get() : static_cast<uint16_t>(awb.cct.get()),
                    awb.manualCCTTag.get());
  }
  if (focus_ != nullptr && sensor_ != nullptr) {
    const auto clock = static_cast<uint32_t>(sensor_->MainClockGet());
    strobe_->Fp2Cpre(static_cast<uint8_t>(focus_->CurrentPositionGet()),
                     flashRequest_.distances[0] / 4, flashRequest_.exposureUs, clock / 15, 256,
                     static_cast<uint16_t>(flashRequest_.distances[1] / 4), clock);
  }
  flashWords_.ratioBase = 256;
  eFlashLEDType type{};
  sPerModuleLEDCalibData calibration{};
  strobe_->GetWhitePointProjector(strobe_->GetCStrMax(), &flashWords_.whitePoint[0],
                                  &flashWords_.whitePoint[1], &type, &calibration);
  flashWords_.ledType = static_cast<uint32_t>(type);
  if (!PreflashWordsSet(flashParams_)) {
    preflashStartTime_ = IspTimeCodeGet();
    KTraceMarker(KTRACE_EVENT_PREFLASH_ON);
    strobe_->SetPreFlash(strobe_->GetCPreMax());
  }
  flashWords_.strengthRatio = strobe_->gStrLookup(strobe_->GetCPreMax(), strobe_->GetCStrMax());
  flashRequest_.afPending = 0;
}

int CImageCaptureCore::FSMFlashPreflash1Start() {
  KTraceMarker(KTRACE_EVENT_PREFLASH1_START);
  FSMFlashPreflashCommon();
  if (AfDuringPreflash(flashParams_) && focus_ != nullptr) flashRequest_.afPending = 0;
  flashWords_.frameCounter = 0;
  flashWords_.focusStage = 2;
  flashWords_.flashStage = 2;
  flashWords_.preflashOn = 1;
  flashWords_.requestByte = RequestByte(flashParams_);
  return 0;
}

int CImageCaptureCore::FSMFlashPreflash1AEUpdate() {
  KTraceMarker(KTRACE_EVENT_PREFLASH1_AE_DONE);
  flashWords_.flashStage = 3;
  flashWords_.whiteBalanceStage = 2;
  return 0;
}

int CImageCaptureCore::FSMFlashPreflash1AWBUpdate() {
  KTraceMarker(KTRACE_EVENT_PREFLASH1_AWB_DONE);
  flashWords_.whiteBalanceDone = 0;
  flashWords_.whiteBalanceStage = 3;
  const bool focusPass = AfDuringPreflash(flashParams_) && focus_ != nullptr;
  (void)CFSM::PostCallback(fsmFlash_, focusPass ? kSecondPreflash : kPreflashDone);
  return 0;
}

int CImageCaptureCore::FSMFlashPreflash2Start() {
  KTraceMarker(KTRACE_EVENT_PREFLASH2_START);
  flashWords_.secondPreflash[0] = 1;
  flashWords_.secondPreflash[1] = 0;
  flashRequest_.afPending = 0;
  return 0;
}

int CImageCaptureCore::FSMFlashPreflash2AEUpdate() {
  KTraceMarker(KTRACE_EVENT_PREFLASH2_AE_DONE);
  flashWords_.flashStage = 5;
  flashWords_.whiteBalanceStage = 4;
  return 0;
}

int CImageCaptureCore::FSMFlashPreflashAFUpdate() {
  KTraceMarker(KTRACE_EVENT_PREFLASH_AF_DONE);
  if (flashRequest_.afPending == 0) return 0;
  FSMFlashPreflashCommon();
  flashRequest_.afPending = 0;
  flashWords_.flashStage = 4;
  flashWords_.focusStage = 4;
  return 0;
}

int CImageCaptureCore::FSMFlashPreflash2AWBUpdate() {
  KTraceMarker(KTRACE_EVENT_PREFLASH2_AWB_DONE);
  flashWords_.whiteBalanceDone = 0;
  flashWords_.whiteBalanceStage = 5;
  (void)CFSM::PostCallback(fsmFlash_, kPreflashDone);
  return 0;
}

int CImageCaptureCore::FSMPreflashDone() {
  KTraceMarker(KTRACE_EVENT_PREFLASH_DONE);
  if (strobe_ != nullptr) {
    strobe_->Standby(true);
    KTraceMarker(KTRACE_EVENT_PREFLASH_TORCH_OFF);
    preflashEndTime_ = IspTimeCodeGet();
  }
  flashWords_.focusStage = 0;
  uint32_t delay = DelayMs(flashParams_);
  if (SwitchesStabiliser(FlashType(flashParams_)) && ois_ != nullptr) {
    StabiliserFlashModePost(FlashType(flashParams_), true);
    delay = std::max(delay, kStabiliserDelayMs);
  }
  FlashTimerStart(delay);
  return 0;
}

int CImageCaptureCore::FSMPMainflashDelayDone() {
  KTraceMarker(KTRACE_EVENT_MAINFLASH_DELAY_DONE);
  mainFlashArmed_ = 1;
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AE);
  flashWords_.flashStage = 6;
  return 0;
}

int CImageCaptureCore::FSMPMainflashAEDone() {
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AE_DONE);
  if (flashRequest_.noExposureWait == 0) (void)CFSM::PostCallback(fsmFlash_, kMainExposureReady);
  return 0;
}

int CImageCaptureCore::FSMFlashMainFlashSettingApplied() {
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_ON);
  flashWords_.focusStage = 6;
  if (strobe_ == nullptr) return 0;
  uint32_t strength = flashRequest_.mainStrength;
  if (strength == 0xFFFF) {
    strength = flashRequest_.aeMainValue != 0
                   ? strobe_->AdjustMainFlash(static_cast<uint16_t>(flashRequest_.aeMainValue),
                                              strobe_->GetCStrMax())
                   : strobe_->GetCStrMax();
  }
  strobe_->SetStrobe(strength);
  uint32_t led0 = 0;
  uint32_t led1 = 0;
  strobe_->LEDConvertStrobeRegisterToCurrents(strobe_->GetCStrMax(), &led0, &led1);
  strobe_->StrobeCurrentSet(static_cast<uint16_t>(led0), static_cast<uint16_t>(led1));
  eFlashLEDType type{};
  sPerModuleLEDCalibData calibration{};
  strobe_->GetWhitePointProjector(strobe_->GetCStrMax(), &flashWords_.whitePoint[0],
                                  &flashWords_.whitePoint[1], &type, &calibration);
  flashWords_.ledType = static_cast<uint32_t>(type);
  if (sensor_ == nullptr) return 0;
  if (CStrobeDriver::strobe_hi_period_frames == 4) {
    sensor_->FlashOutRequest(true);
    return 0;
  }
  const sPulse pulse =
      MainFlashPulse(flashRequest_.pulseMode != 0, flashRequest_.exposureUs, flashWords_.readoutUs,
                     flashRequest_.marginUs, flashRequest_.flashOnUs);
  if (pulse.tooLong) {
    VRN_ERROR("%s: FlashOn(%d) too long,  exposure(%d), readout %u margin %d", NameGet(),
              static_cast<int>(flashRequest_.flashOnUs), static_cast<int>(flashRequest_.exposureUs),
              flashWords_.readoutUs, static_cast<int>(flashRequest_.marginUs));
  }
  sensor_->FlashOutPulseConfig(pulse.start, pulse.length);
  sensor_->FlashOutTrigger();
  return 0;
}

int CImageCaptureCore::FSMFlashMainFlash1FrameDone() {
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AE_APPLIED);
  (void)CFSM::PostCallback(fsmFlash_, kFirstMainFrameDone);
  return 0;
}

int CImageCaptureCore::FSMFlashMainFlash1Done() { return FSMFlashMainFlash1Done2AWB(); }

int CImageCaptureCore::FSMFlashMainFlash1Done2AWB() {
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AWB);
  flashWords_.mainParameters[0] = flashRequest_.mainParameters[0];
  flashWords_.mainParameters[1] = flashRequest_.mainParameters[1];
  flashWords_.whiteBalanceStage = 6;
  flashWords_.metadataWord = MetadataWord(flashParams_);
  flashRequest_.framesLeft = CStrobeDriver::strobe_hi_period_frames - 1;
  ++flashWords_.frameCounter;
  if (flashRequest_.framesLeft == 1) flashWords_.lastFrame = 1;
  return 0;
}

int CImageCaptureCore::FSMFlashMainFlash2FrameDone() {
  if (flashRequest_.framesLeft != 0) --flashRequest_.framesLeft;
  if (flashRequest_.framesLeft == 1) {
    if (flashWords_.whiteBalanceDone == 0 && noWhiteBalanceMode_ == 0) {
      VRN_ERROR("%s Missing AWB for the flash image. ", NameGet());
    }
    KTraceMarker(KTRACE_EVENT_MAIN_FLASH_TAKE_FINAL);
    flashWords_.flashStage = 1;
    flashWords_.whiteBalanceDone = 0;
    flashWords_.metadataWord = MetadataWord(flashParams_);
    flashWords_.lastFrame = 1;
  }
  if (flashRequest_.framesLeft == 0) {
    KTraceMarker(KTRACE_EVENT_MAIN_FLASH_STOP);
    (void)CFSM::PostCallback(fsmFlash_, kMainFlashFinished);
  } else {
    ++flashWords_.frameCounter;
  }
  return 0;
}

int CImageCaptureCore::FSMFlashMainFlash2Done() {
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_OFF);
  if (strobe_ != nullptr) {
    strobe_->Standby(true);
    uint32_t first = 0;
    uint32_t second = 0;
    strobe_->DurationGet(&first, &second);
    // A zero duration or frame rate takes the other branch's 200 ms.
    FlashTimerStart(CoolDownMs(flashWords_.frameCounter, first, second, frameRate_));
  } else {
    (void)CFSM::PostCallback(fsmFlash_, kTimerExpired);
  }
  if (sensor_ != nullptr) sensor_->FlashOutRequest(false);
  flashWords_.frameCounter = 0;
  flashWords_.lastFrame = 0;
  flashWords_.thirdByte = 0;
  flashWords_.flashStage = kStageIdle;
  flashWords_.whiteBalanceStage = kStageIdle;
  flashWords_.focusStage = kStageIdle;
  flashWords_.preflashOn = 0;
  flashWords_.metadataWord = 0;
  flashRequested_ = 0;
  KTraceMarker(KTRACE_EVENT_FLASH_CAPTURE_DONE);
  return 0;
}
