// The flash sequence's machine and actions, one implementation for both capture lines. A filter
// F keeps the sequence's state under the names used here (the flash command's parameters
// `flashParams_`, the request `flashRequest_`, the frame words `flashWords_`, the armed flag, the
// pre-flash times, the request-active flag, its devices and its current record) and names
// FlashSequence<F> a friend; its own steps are its hooks:
//   FlashTimerStart(ms)               the flash timer, which signals event 10
//   FlashStabiliserSwitch(type, on)   the stabiliser's flash mode, entered or left
//   FlashIdleFrameTail()              what the line adds to an idle frame start
//   FlashNoWhiteBalanceMode()         the filter runs without white balance
//   FlashFrameRateGet()               the frame rate (8.8) of the cool-down
// The machine's table is kMachine; its actions run on the filter's task.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/capture_flash.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace capture_flash {
namespace sequence_detail {

// Drives the strobe, stabiliser and sensor through one still-capture flash, and keeps the stage
// words reported with the frames in step with it. A request waits for a frame start, which lights
// the first pre-flash; exposure and white-balance results then lead to a focus pass or straight to
// the delay before the main flash. The main flash fires once its exposure and its settings have
// both arrived, in either order, and is counted down by frame starts into a timed cool-down.
// Actions share state through the filter, and several post the event that causes the next
// transition, so a table row and its action must be changed together.
constexpr char kLogSource[] = "./q6isp/filters/IC/capture_flash_sequence";

/// The flash type once the stabiliser has left its flash mode.
constexpr uint32_t kFlashTypeAfterStabiliser = 4;
/// LED types whose pre-flash takes the record's second colour temperature.
constexpr uint32_t kSecondCctLedTypes[] = {6, 9, 11};

// Types 1 and 8 enter the stabiliser's flash mode when the pre-flash ends and leave it on a later
// idle frame start. The type written on leaving, 4, is neither of them, so a second check of the
// same parameters switches nothing.
constexpr bool SwitchesStabiliser(uint32_t type) { return type == 1 || type == 8; }

inline uint8_t RequestByte(const q6isp::sCICFlashParam& p) { return p.master; }
inline bool AfDuringPreflash(const q6isp::sCICFlashParam& p) { return p.focus != 0; }
inline uint32_t FlashType(const q6isp::sCICFlashParam& p) { return p.oisBracketingMode.get(); }
// The delay is split over two 16-bit halves, low half first: value8 = 100 and value10 = 1 give 100
// + 65,536 = 65,636 ms. The high half is widened before the shift so that its top bit cannot run
// into the sign of an int.
inline uint32_t DelayMs(const q6isp::sCICFlashParam& p) {
  return uint32_t{p.value8.get()} | (uint32_t{p.value10.get()} << 16);
}
// Both words must be non-zero to count as set. FSMFlashPreflashCommon then leaves out its own
// SetPreFlash call and start time; with just one of them set it still lights the pre-flash itself.
inline bool PreflashWordsSet(const q6isp::sCICFlashParam& p) {
  return p.value16.get() != 0 && p.value20.get() != 0;
}
inline uint32_t MetadataWord(const q6isp::sCICFlashParam& p) { return p.value24.get(); }

}  // namespace sequence_detail

// Holds no data of its own: each action is static and finds its state in the filter passed as
// owner, which lets kMachine be a compile-time table of plain function pointers.
template <typename F>
class FlashSequence {
 public:
  static int FSMFlashOffFrameDone(void* owner);
  static int FSMFlashPreflash1Start(void* owner);
  static int FSMFlashPreflash1AEUpdate(void* owner);
  static int FSMFlashPreflash1AWBUpdate(void* owner);
  static int FSMFlashPreflash2Start(void* owner);
  static int FSMFlashPreflash2AEUpdate(void* owner);
  static int FSMFlashPreflashAFUpdate(void* owner);
  static int FSMFlashPreflash2AWBUpdate(void* owner);
  static int FSMPreflashDone(void* owner);
  static int FSMPMainflashDelayDone(void* owner);
  static int FSMPMainflashAEDone(void* owner);
  static int FSMFlashMainFlashSettingApplied(void* owner);
  static int FSMFlashMainFlash1FrameDone(void* owner);
  static int FSMFlashMainFlash1Done(void* owner);
  static int FSMFlashMainFlash2FrameDone(void* owner);
  static int FSMFlashMainFlash2Done(void* owner);

  /// Idle, request, two pre-flashes, the delay, the main flash's exposure and settings, the armed
  /// and firing frames, the cool-down. Events not listed for a state are ignored.
  static constexpr sCFSMElem kMachine[] = {
      fsm::Begin("icFSMDefinitionFlash"),
      fsm::State(kStateIdle, "Idle"),
      fsm::On(kFrameStart, "FrameStart", kStateIdle, "Idle", &FSMFlashOffFrameDone),
      fsm::On(kRequest, "Request", kStateRequested, "Requested"),
      fsm::State(kStateRequested, "Requested"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kFrameStart, "FrameStart", kStatePreflash1, "Preflash1", &FSMFlashPreflash1Start),
      fsm::State(kStatePreflash1, "Preflash1"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kExposureResult, "ExposureResult", kStatePreflash1, "Preflash1",
              &FSMFlashPreflash1AEUpdate),
      fsm::On(kWhiteBalanceDone, "WhiteBalanceDone", kStatePreflash1, "Preflash1",
              &FSMFlashPreflash1AWBUpdate),
      fsm::On(kSecondPreflash, "SecondPreflash", kStatePreflash2, "Preflash2",
              &FSMFlashPreflash2Start),
      fsm::On(kPreflashDone, "PreflashDone", kStateMainDelay, "MainDelay", &FSMPreflashDone),
      fsm::State(kStatePreflash2, "Preflash2"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kExposureResult, "ExposureResult", kStatePreflash2, "Preflash2",
              &FSMFlashPreflash2AEUpdate),
      fsm::On(kFocusDone, "FocusDone", kStatePreflash2, "Preflash2", &FSMFlashPreflashAFUpdate),
      fsm::On(kWhiteBalanceDone, "WhiteBalanceDone", kStatePreflash2, "Preflash2",
              &FSMFlashPreflash2AWBUpdate),
      fsm::On(kPreflashDone, "PreflashDone", kStateMainDelay, "MainDelay", &FSMPreflashDone),
      fsm::State(kStateMainDelay, "MainDelay"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kTimerExpired, "TimerExpired", kStateMainExposure, "MainExposure",
              &FSMPMainflashDelayDone),
      fsm::State(kStateMainExposure, "MainExposure"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kExposureResult, "ExposureResult", kStateMainSettings, "MainSettings",
              &FSMPMainflashAEDone),
      fsm::State(kStateMainSettings, "MainSettings"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kSettingsApplied, "SettingsApplied", kStateSettingsApplied, "SettingsApplied"),
      fsm::On(kMainExposureReady, "MainExposureReady", kStateExposureReady, "ExposureReady"),
      fsm::State(kStateSettingsApplied, "SettingsApplied"),
      fsm::On(kFrameStart, "FrameStart", kStateSettingsApplied, "SettingsApplied"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kRisingSync, "RisingSync", kStateSettingsApplied, "SettingsApplied"),
      fsm::On(kMainExposureReady, "MainExposureReady", kStateArmed, "Armed",
              &FSMFlashMainFlashSettingApplied),
      // An abort waits here until the settings are applied.
      fsm::State(kStateExposureReady, "ExposureReady"),
      fsm::On(kSettingsApplied, "SettingsApplied", kStateArmed, "Armed",
              &FSMFlashMainFlashSettingApplied),
      fsm::State(kStateArmed, "Armed"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kRisingSync, "RisingSync", kStateMainFirstFrame, "MainFirstFrame"),
      fsm::State(kStateMainFirstFrame, "MainFirstFrame"),
      fsm::On(kFrameStart, "FrameStart", kStateMainFirstFrame, "MainFirstFrame",
              &FSMFlashMainFlash1FrameDone),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kFirstMainFrameDone, "FirstMainFrameDone", kStateMainFrames, "MainFrames",
              &FSMFlashMainFlash1Done),
      fsm::State(kStateMainFrames, "MainFrames"),
      fsm::On(kFrameStart, "FrameStart", kStateMainFrames, "MainFrames",
              &FSMFlashMainFlash2FrameDone),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kMainFlashFinished, "MainFlashFinished", kStateCoolDown, "CoolDown",
              &FSMFlashMainFlash2Done),
      fsm::State(kStateCoolDown, "CoolDown"),
      fsm::On(kFrameStart, "FrameStart", kStateCoolDown, "CoolDown", &FSMFlashOffFrameDone),
      fsm::On(kTimerExpired, "TimerExpired", kStateIdle, "Idle"),
      fsm::On(kRequest, "Request", kStateWaitingCoolDown, "WaitingCoolDown"),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::State(kStateWaitingCoolDown, "WaitingCoolDown"),
      fsm::On(kFrameStart, "FrameStart", kStateWaitingCoolDown, "WaitingCoolDown",
              &FSMFlashOffFrameDone),
      fsm::On(kAbort, "Abort", kStateIdle, "Idle"),
      fsm::On(kTimerExpired, "TimerExpired", kStateRequested, "Requested"),
      fsm::End(),
  };

 private:
  // The cast from void* adjusts no address, so the owner given to the machine must have been an F*
  // when it was converted, not a pointer to one of F's bases.
  static F& Of(void* owner) { return *static_cast<F*>(owner); }
  /// The pre-flash programming of both pre-flashes and the focus pass.
  static void FSMFlashPreflashCommon(F& f);
  /// The first main-flash frame's white-balance step, which FSMFlashMainFlash1Done runs.
  static int FSMFlashMainFlash1Done2AWB(F& f);
  static void WhitePointRecord(F& f);
};

// Runs on frame starts in Idle, CoolDown and WaitingCoolDown. The Abort rows carry no action, so
// after an abort it is this step, at the next frame start, that clears the frame words and the
// armed flag.
template <typename F>
int FlashSequence<F>::FSMFlashOffFrameDone(void* owner) {
  using namespace sequence_detail;
  F& f = Of(owner);
  f.flashWords_.frameCounter = 0;
  f.flashWords_.lastFrame = 0;
  f.flashWords_.thirdByte = 0;
  f.flashWords_.requestByte = 0;
  // The armed flag and the flash type are both read here before they are overwritten below. The
  // flag limits the switch to the first idle frame start after an armed main flash; later ones
  // find it at 0.
  if (f.mainFlashArmed_ != 0 && SwitchesStabiliser(FlashType(f.flashParams_)) &&
      f.ois_ != nullptr) {
    f.FlashStabiliserSwitch(0, false);
    f.flashParams_.oisBracketingMode = kFlashTypeAfterStabiliser;
  }
  f.mainFlashArmed_ = 0;
  f.FlashIdleFrameTail();
  return 0;
}

// Reports the white point for the strobe's maximum strength, whatever strength is in use. It does
// not test strobe_, so callers must have ruled out null first, as both do. The calibration data is
// an output of the call that is not kept.
template <typename F>
void FlashSequence<F>::WhitePointRecord(F& f) {
  eFlashLEDType type{};
  sPerModuleLEDCalibData calibration{};
  f.strobe_->GetWhitePointProjector(f.strobe_->GetCStrMax(), &f.flashWords_.whitePoint[0],
                                    &f.flashWords_.whitePoint[1], &type, &calibration);
  f.flashWords_.ledType = static_cast<uint32_t>(type);
}

// Shared by the first pre-flash and by the focus pass, which repeats it so that the lens position
// is read again after focusing. Both paths out of it clear afPending, so one pending focus pass is
// programmed once.
template <typename F>
void FlashSequence<F>::FSMFlashPreflashCommon(F& f) {
  using namespace sequence_detail;
  // With no strobe the frame reports 256 over 256, a ratio of 1.0, and the sequence carries on
  // through its remaining states. The white-point words are left as they were.
  if (f.strobe_ == nullptr) {
    f.flashWords_.strengthRatio = 256;
    f.flashWords_.ratioBase = 256;
    f.flashRequest_.afPending = 0;
    return;
  }
  if (f.currentMeta_ != nullptr) {
    const q6isp::sAWBMetaData& awb = f.currentMeta_->awb;
    const uint32_t led = f.strobe_->GetLEDType();
    // For LED type 9 the search succeeds and the record's reportedCCT is used; for type 4 it ends
    // at the end of the list and cct is used, cut to 16 bits.
    const bool second = std::ranges::find(kSecondCctLedTypes, led) != std::end(kSecondCctLedTypes);
    f.strobe_->SetCCT(second ? awb.reportedCCT.get() : static_cast<uint16_t>(awb.cct.get()),
                      awb.manualCCTTag.get());
  }
  // Needs the lens position as well as the sensor clock, so it is left out when either device is
  // absent. The two distances are passed as quarters, for example 400 as 100, with the remainder
  // dropped.
  if (f.focus_ != nullptr && f.sensor_ != nullptr) {
    const auto clock = static_cast<uint32_t>(f.sensor_->MainClockGet());
    f.strobe_->Fp2Cpre(static_cast<uint8_t>(f.focus_->CurrentPositionGet()),
                       f.flashRequest_.distances[0] / 4, f.flashRequest_.exposureUs, clock / 15,
                       256, static_cast<uint16_t>(f.flashRequest_.distances[1] / 4), clock);
  }
  f.flashWords_.ratioBase = 256;
  WhitePointRecord(f);
  // The start time is taken just before the LED is switched on, and FSMPreflashDone takes the
  // matching end time. The ratio below is worked out whether or not the pre-flash is lit here.
  if (!PreflashWordsSet(f.flashParams_)) {
    f.preflashStartTime_ = IspTimeCodeGet();
    KTraceMarker(KTRACE_EVENT_PREFLASH_ON);
    f.strobe_->SetPreFlash(f.strobe_->GetCPreMax());
  }
  f.flashWords_.strengthRatio =
      f.strobe_->gStrLookup(f.strobe_->GetCPreMax(), f.strobe_->GetCStrMax());
  f.flashRequest_.afPending = 0;
}

// Runs on the first frame start after a request, so the pre-flash begins on a frame boundary.
// Stage words start at 2 here; with a pending focus pass flashStage then runs 3, 4, 5, 6 and
// returns to 1 at the end.
template <typename F>
int FlashSequence<F>::FSMFlashPreflash1Start(void* owner) {
  using namespace sequence_detail;
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH1_START);
  FSMFlashPreflashCommon(f);
  if (AfDuringPreflash(f.flashParams_) && f.focus_ != nullptr) f.flashRequest_.afPending = 0;
  f.flashWords_.frameCounter = 0;
  f.flashWords_.focusStage = 2;
  f.flashWords_.flashStage = 2;
  f.flashWords_.preflashOn = 1;
  f.flashWords_.requestByte = RequestByte(f.flashParams_);
  return 0;
}

// The exposure result keeps the machine in Preflash1. It moves whiteBalanceStage to 2, and the
// white-balance result that follows is what ends this pre-flash.
template <typename F>
int FlashSequence<F>::FSMFlashPreflash1AEUpdate(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH1_AE_DONE);
  f.flashWords_.flashStage = 3;
  f.flashWords_.whiteBalanceStage = 2;
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashPreflash1AWBUpdate(void* owner) {
  using namespace sequence_detail;
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH1_AWB_DONE);
  f.flashWords_.whiteBalanceDone = 0;
  f.flashWords_.whiteBalanceStage = 3;
  // The focus pass needs both the request and a focus device. With focus = 1 and a device,
  // kSecondPreflash leads to Preflash2; with focus = 0 or no device, kPreflashDone leads directly
  // to MainDelay. Preflash1 has a row for each of these events, and the machine is still in that
  // state after this action.
  const bool focusPass = AfDuringPreflash(f.flashParams_) && f.focus_ != nullptr;
  (void)CFSM::PostCallback(f.fsmFlash_, focusPass ? kSecondPreflash : kPreflashDone);
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashPreflash2Start(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH2_START);
  f.flashWords_.secondPreflash[0] = 1;
  f.flashWords_.secondPreflash[1] = 0;
  f.flashRequest_.afPending = 0;
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashPreflash2AEUpdate(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH2_AE_DONE);
  f.flashWords_.flashStage = 5;
  f.flashWords_.whiteBalanceStage = 4;
  return 0;
}

// A focus result that finds afPending at 0 changes nothing. Otherwise the pre-flash is programmed
// again, and flashStage and focusStage both move to 4.
template <typename F>
int FlashSequence<F>::FSMFlashPreflashAFUpdate(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH_AF_DONE);
  if (f.flashRequest_.afPending == 0) return 0;
  FSMFlashPreflashCommon(f);
  f.flashRequest_.afPending = 0;
  f.flashWords_.flashStage = 4;
  f.flashWords_.focusStage = 4;
  return 0;
}

// The second white-balance result ends the pre-flash without a further choice: kPreflashDone takes
// Preflash2 to the same MainDelay state that a capture without focus reaches from Preflash1.
template <typename F>
int FlashSequence<F>::FSMFlashPreflash2AWBUpdate(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH2_AWB_DONE);
  f.flashWords_.whiteBalanceDone = 0;
  f.flashWords_.whiteBalanceStage = 5;
  (void)CFSM::PostCallback(f.fsmFlash_, kPreflashDone);
  return 0;
}

// Both pre-flash states end here. The strobe goes to standby before the end time is taken, then
// the main-flash delay starts. MainDelay has no exit but an abort or the timer's event, so
// FlashTimerStart has to be called on every path, even for a delay of 0.
template <typename F>
int FlashSequence<F>::FSMPreflashDone(void* owner) {
  using namespace sequence_detail;
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_PREFLASH_DONE);
  if (f.strobe_ != nullptr) {
    f.strobe_->Standby(true);
    KTraceMarker(KTRACE_EVENT_PREFLASH_TORCH_OFF);
    f.preflashEndTime_ = IspTimeCodeGet();
  }
  f.flashWords_.focusStage = 0;
  uint32_t delay = DelayMs(f.flashParams_);
  // The stabiliser is switched before the timer starts, so the whole delay counts as its settling
  // time. A requested 20 ms becomes 50 ms here, while 120 ms stays as it is; for other types, or
  // without a stabiliser, 20 ms stays 20 ms.
  if (SwitchesStabiliser(FlashType(f.flashParams_)) && f.ois_ != nullptr) {
    f.FlashStabiliserSwitch(FlashType(f.flashParams_), true);
    delay = std::max(delay, kStabiliserDelayMs);
  }
  f.FlashTimerStart(delay);
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMPMainflashDelayDone(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_MAINFLASH_DELAY_DONE);
  // From here on an idle frame start knows that a main flash was prepared and, for types 1 and 8,
  // takes the stabiliser out of its flash mode.
  f.mainFlashArmed_ = 1;
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AE);
  f.flashWords_.flashStage = 6;
  return 0;
}

// The machine moves to MainSettings with this result. The event posted here and kSettingsApplied
// may come in either order: through ExposureReady or through SettingsApplied, both routes reach
// Armed and run FSMFlashMainFlashSettingApplied once.
template <typename F>
int FlashSequence<F>::FSMPMainflashAEDone(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AE_DONE);
  if (f.flashRequest_.noExposureWait == 0) {
    (void)CFSM::PostCallback(f.fsmFlash_, kMainExposureReady);
  }
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashMainFlashSettingApplied(void* owner) {
  using namespace sequence_detail;
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_ON);
  f.flashWords_.focusStage = 6;
  if (f.strobe_ == nullptr) return 0;
  // 0xFFFF means that the request fixes no strength. A non-zero aeMainValue is then adjusted with
  // the strobe's maximum as the second argument, and 0 selects the maximum itself. A strength
  // below 0xFFFF is passed on unchanged.
  uint32_t strength = f.flashRequest_.mainStrength;
  if (strength == 0xFFFF) {
    strength = f.flashRequest_.aeMainValue != 0
                   ? f.strobe_->AdjustMainFlash(static_cast<uint16_t>(f.flashRequest_.aeMainValue),
                                                f.strobe_->GetCStrMax())
                   : f.strobe_->GetCStrMax();
  }
  f.strobe_->SetStrobe(strength);
  // These currents are converted from the maximum strength, not from the strength chosen above, so
  // a change to that choice does not reach them. Both start at 0 so that they are defined before
  // the conversion fills them.
  uint32_t led0 = 0;
  uint32_t led1 = 0;
  f.strobe_->LEDConvertStrobeRegisterToCurrents(f.strobe_->GetCStrMax(), &led0, &led1);
  f.strobe_->StrobeCurrentSet(static_cast<uint16_t>(led0), static_cast<uint16_t>(led1));
  WhitePointRecord(f);
  if (f.sensor_ == nullptr) return 0;
  // With a period of four frames the sensor's flash output is requested as a level and no pulse is
  // set up. FSMFlashMainFlash2Done withdraws that request at the end of the flash.
  if (CStrobeDriver::strobe_hi_period_frames == 4) {
    f.sensor_->FlashOutRequest(true);
    return 0;
  }
  const capture_flash::sFlashRequest& r = f.flashRequest_;
  // With exposure 30,000, readout 10,000, margin 1,000 and flash-on 5,000 µs, pulse mode starts at
  // 24,000 and lasts 5,000. Without pulse mode the start is -1,800 and the length 42,400, which
  // ends 600 µs after exposure plus readout. The readout time must already be in the frame words.
  const sPulse pulse = MainFlashPulse(r.pulseMode != 0, r.exposureUs, f.flashWords_.readoutUs,
                                      r.marginUs, r.flashOnUs);
  // An overlong pulse is reported but still configured and triggered below. With the same numbers
  // and an exposure of 12,000 µs, readout, margin and flash-on add up to 16,000, so the message is
  // printed and the start becomes 6,000.
  if (pulse.tooLong) {
    VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: FlashOn(%d) too long,  exposure(%d), readout %u margin %d", f.NameGet(),
               static_cast<int>(r.flashOnUs), static_cast<int>(r.exposureUs),
               f.flashWords_.readoutUs, static_cast<int>(r.marginUs));
  }
  f.sensor_->FlashOutPulseConfig(pulse.start, pulse.length);
  f.sensor_->FlashOutTrigger();
  return 0;
}

// The frame start seen in MainFirstFrame only posts the event that leads to MainFrames. It is
// therefore not counted by FSMFlashMainFlash2FrameDone, whose countdown begins with the following
// frame start.
template <typename F>
int FlashSequence<F>::FSMFlashMainFlash1FrameDone(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AE_APPLIED);
  (void)CFSM::PostCallback(f.fsmFlash_, kFirstMainFrameDone);
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashMainFlash1Done(void* owner) {
  return FSMFlashMainFlash1Done2AWB(Of(owner));
}

template <typename F>
int FlashSequence<F>::FSMFlashMainFlash1Done2AWB(F& f) {
  using namespace sequence_detail;
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_AWB);
  f.flashWords_.mainParameters[0] = f.flashRequest_.mainParameters[0];
  f.flashWords_.mainParameters[1] = f.flashRequest_.mainParameters[1];
  f.flashWords_.whiteBalanceStage = 6;
  f.flashWords_.metadataWord = MetadataWord(f.flashParams_);
  // With a period of 4 and a counter at 0, framesLeft becomes 3 and frameCounter 1. The next two
  // frame starts give 2 left with counter 2, then 1 left with counter 3, the last frame; the one
  // after gives 0 left and finishes with the counter still 3.
  f.flashRequest_.framesLeft = CStrobeDriver::strobe_hi_period_frames - 1;
  ++f.flashWords_.frameCounter;
  // With a period of 2 this is already the last frame. The test in FSMFlashMainFlash2FrameDone
  // comes after its decrement, sees 0 and not 1, and so would not mark it.
  if (f.flashRequest_.framesLeft == 1) f.flashWords_.lastFrame = 1;
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashMainFlash2FrameDone(void* owner) {
  using namespace sequence_detail;
  F& f = Of(owner);
  // The guard keeps the count at 0 if another frame start arrives before the finishing event is
  // handled; without it the unsigned count would wrap to 0xFFFFFFFF and the flash would not end.
  if (f.flashRequest_.framesLeft != 0) --f.flashRequest_.framesLeft;
  if (f.flashRequest_.framesLeft == 1) {
    // A last frame without a white-balance result is logged and still taken, unless the filter
    // runs without white balance. The flag is tested before it is cleared below for the next use.
    if (f.flashWords_.whiteBalanceDone == 0 && !f.FlashNoWhiteBalanceMode()) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s Missing AWB for the flash image. ", f.NameGet());
    }
    KTraceMarker(KTRACE_EVENT_MAIN_FLASH_TAKE_FINAL);
    f.flashWords_.flashStage = 1;
    f.flashWords_.whiteBalanceDone = 0;
    f.flashWords_.metadataWord = MetadataWord(f.flashParams_);
    f.flashWords_.lastFrame = 1;
  }
  // The frame start that brings the count to 0 belongs to no flash frame, so it ends the flash and
  // leaves frameCounter at the number of frames flashed, which the cool-down needs.
  if (f.flashRequest_.framesLeft == 0) {
    KTraceMarker(KTRACE_EVENT_MAIN_FLASH_STOP);
    (void)CFSM::PostCallback(f.fsmFlash_, kMainFlashFinished);
  } else {
    ++f.flashWords_.frameCounter;
  }
  return 0;
}

template <typename F>
int FlashSequence<F>::FSMFlashMainFlash2Done(void* owner) {
  F& f = Of(owner);
  KTraceMarker(KTRACE_EVENT_MAIN_FLASH_OFF);
  // The cool-down reads frameCounter, so it must come before the clearing below. Three frames, a
  // second value of 10 and a rate of 30.0 (7,680 in 8.8) give 76,800,000 / 76,800 = 1,000 ms. With
  // no strobe there is nothing to cool, and the timer's own event is posted so that CoolDown still
  // ends.
  if (f.strobe_ != nullptr) {
    f.strobe_->Standby(true);
    uint32_t first = 0;
    uint32_t second = 0;
    f.strobe_->DurationGet(&first, &second);
    // A zero duration or frame rate takes the other branch's 200 ms.
    f.FlashTimerStart(CoolDownMs(f.flashWords_.frameCounter, first, second, f.FlashFrameRateGet()));
  } else {
    (void)CFSM::PostCallback(f.fsmFlash_, kTimerExpired);
  }
  if (f.sensor_ != nullptr) f.sensor_->FlashOutRequest(false);
  f.flashWords_.frameCounter = 0;
  f.flashWords_.lastFrame = 0;
  f.flashWords_.thirdByte = 0;
  f.flashWords_.flashStage = kStageIdle;
  f.flashWords_.whiteBalanceStage = kStageIdle;
  f.flashWords_.focusStage = kStageIdle;
  f.flashWords_.preflashOn = 0;
  f.flashWords_.metadataWord = 0;
  f.flashRequested_ = 0;
  KTraceMarker(KTRACE_EVENT_FLASH_CAPTURE_DONE);
  return 0;
}

}  // namespace capture_flash
