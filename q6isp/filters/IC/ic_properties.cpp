// The capture filter's property table (capture commands 89 and 90): one row an id, sorted by id,
// over one dispatcher. A row either stores a word or a flag of the property settings, or names its
// action. Access W acts on a write only (a read answers 0), R/W reads back what it stores, any acts
// on reads and writes alike. A property of an absent device answers 0 and changes nothing.
#include <algorithm>
#include <array>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3";

using q6isp::eICProperty;
using q6isp::sICPropertySettings;
namespace bits = q6isp::ic_property_bits;

/// Events of the contexts machine that property 0x532 posts.
constexpr int kContextsEnterEvent = 9;
constexpr int kContextsLeaveEvent = 10;

constexpr float kQ8 = 256.0f;

}  // namespace

struct CImageCaptureQ3::PropertyRow {
  enum class Access : uint8_t { kWrite, kReadWrite, kAny };
  using Action = uint32_t (*)(CImageCaptureQ3& self, uint32_t value, bool write);

  eICProperty id;
  Access access;
  uint32_t sICPropertySettings::* word = nullptr;  ///< A stored word.
  uint8_t sICPropertySettings::* flag = nullptr;   ///< A stored flag: value != 0.
  Action action = nullptr;
  bool unsupported = false;  ///< Logged from the error debug level on, answered 0.

  static constexpr PropertyRow Word(eICProperty id, uint32_t sICPropertySettings::* word) {
    return {.id = id, .access = Access::kReadWrite, .word = word};
  }
  static constexpr PropertyRow Flag(eICProperty id, uint8_t sICPropertySettings::* flag,
                                    Access access = Access::kReadWrite) {
    return {.id = id, .access = access, .flag = flag};
  }
  static constexpr PropertyRow Unsupported(eICProperty id) {
    return {.id = id, .access = Access::kAny, .unsupported = true};
  }
  static constexpr PropertyRow Act(eICProperty id, Access access, Action action) {
    return {.id = id, .access = access, .action = action};
  }
};

const CImageCaptureQ3::PropertyRow* CImageCaptureQ3::PropertyRowFind(uint32_t id) {
  using Row = PropertyRow;
  using A = Row::Access;
  using P = eICProperty;
  using S = sICPropertySettings;
  using Self = CImageCaptureQ3;
  static constexpr Row kRows[] = {
      Row::Act(P::kProjectorGuard, A::kWrite,
               [](Self& f, uint32_t, bool) { return f.PropertyProjectorGuard(); }),
      Row::Word(P::kSifModeWord, &S::sifModeWord),
      Row::Act(P::kMipiErrorInject, A::kAny,
               [](Self& f, uint32_t v, bool) { return f.PropertyMipiErrorInject(v); }),
      Row::Act(P::kMetaDataSection, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyMetaDataSection(v, w); }),
      Row::Word(P::kRawReprocessOption, &S::rawReprocessOption),
      Row::Act(P::kHdrRatio, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyHdrRatio(v, w); }),
      Row::Flag(P::kFlag507, &S::flag507),
      Row::Act(P::kFrameSkipping, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyFrameSkipping(v, w); }),
      Row::Act(P::kLpdpExternalFilter, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.lpdp_ != nullptr) f.lpdp_->PHYExternalFilterEnable(v != 0);
                 return 0;
               }),
      Row::Act(P::kTraceTrigger, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 // A read with 0 clears it too.
                 f.traceTrigger_ = v != 0 ? 1 : 0;
                 return 0;
               }),
      Row::Act(P::kLpdpReadCoefficients, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.lpdp_ != nullptr) f.lpdp_->ReadCoefficientsAtOffSet(v != 0);
                 return 0;
               }),
      Row::Act(P::kMetaDataSectionInit, A::kAny,
               [](Self& f, uint32_t, bool) -> uint32_t {
                 f.HostMetadataSectionInit();
                 return 0;
               }),
      Row::Act(P::kOisCalFudgeFactor, A::kWrite,
               [](Self& f, uint32_t v, bool) { return f.PropertyOisCalibration(v); }),
      Row::Word(P::kDebugWord, &S::debugWord),
      Row::Act(P::kNoGelThreshold, A::kAny,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 CLogger::Print("No Gel Detection threshold changed to %d um", static_cast<int>(v));
                 if (w) f.gelThresholdUm_ = v;
                 return 0;
               }),
      Row::Act(P::kNoGelFrames, A::kAny,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 CLogger::Print("No gel Detection #frame changed to %d ", static_cast<int>(v));
                 if (w) f.gelFrameThreshold_ = v;
                 return 0;
               }),
      Row::Flag(P::kFlag528, &S::flag528, A::kWrite),
      Row::Act(P::kStatsDecimation, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.properties_.statsDecimation;
                 f.properties_.statsDecimation = v == 0 ? 1 : v;
                 return 0;
               }),
      Row::Act(P::kContexts, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 (void)CFSM::PostCallback(f.fsmCSs_,
                                          v != 0 ? kContextsEnterEvent : kContextsLeaveEvent);
                 return 0;
               }),
      Row::Unsupported(P::kMultiSync),
      Row::Unsupported(P::kUnsupported534),
      Row::Unsupported(P::kUnsupported535),
      Row::Unsupported(P::kUnsupported536),
      Row::Act(P::kMultiSyncWord, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.sensor_ != nullptr) f.sensor_->SyncConfigSet(v);
                 return 0;
               }),
      Row::Unsupported(P::kUnsupported538),
      Row::Act(P::kMultiSyncFlag, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.sensor_ != nullptr) f.sensor_->SyncFlagSet(v != 0);
                 return 0;
               }),
      Row::Word(P::kGainCap, &S::gainCap),
      Row::Word(P::kExposureCap, &S::exposureCapUs),
      Row::Act(P::kWarmStartKeep, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyWarmStartKeep(v, w); }),
      Row::Act(P::kBioCapReplay, A::kAny,
               [](Self& f, uint32_t, bool) { return f.PropertyBioCapReplay(); }),
      Row::Flag(P::kReplayFlag, &S::replayFlag),
      Row::Act(P::kSyncMode, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.sensor_ != nullptr) {
                   f.sensor_->SetSyncMode(static_cast<eImageSensorMultiSync>(v));
                 }
                 return 0;
               }),
      Row::Act(P::kDeviceReset, A::kWrite,
               [](Self& f, uint32_t v, bool) { return f.PropertyDeviceReset(v); }),
      Row::Act(P::kReplayOption, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.replayOptions_;
                 f.replayOptions_ = v;
                 return 0;
               }),
      Row::Flag(P::kFlag543, &S::flag543),
      Row::Unsupported(P::kUnsupported544),
      Row::Unsupported(P::kUnsupported545),
      Row::Act(P::kOisLoopRate, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.oisLoopRate_;
                 f.oisLoopRate_ = v;
                 return 0;
               }),
      Row::Act(P::kApsVelocityA, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) f.focus_->apsOpenLoop.velocity[0] = v / kQ8;
                 return 0;
               }),
      Row::Act(P::kApsVelocityB, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) f.focus_->apsOpenLoop.velocity[1] = v / kQ8;
                 return 0;
               }),
      Row::Act(P::kApsRingingControl, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) f.focus_->apsOpenLoop.ringingControl = v != 0 ? 1 : 0;
                 return 0;
               }),
      Row::Act(P::kApsPositionDelta, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) f.focus_->apsOpenLoop.positionDelta = v / kQ8;
                 return 0;
               }),
      Row::Act(P::kSifrSkipRatio, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (f.sensor_ == nullptr) return 0;
                 if (!w) return static_cast<uint32_t>(f.sensor_->SifrSkipRatioGet());
                 f.sensor_->SifrSkipRatioSet(v);
                 return 0;
               }),
      Row::Word(P::kRawQuadraMode, &S::rawQuadraMode),
      Row::Act(P::kSifrRequest, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.capture_.sifrRequest;
                 f.capture_.sifrRequest = v != 0 ? 1 : 0;
                 return 0;
               }),
      Row::Word(P::kCaptureOptions, &S::captureOptions),
      Row::Word(P::kRawBinningOverride, &S::rawBinningOverride),
      Row::Act(P::kSplitPD, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertySplitPD(v, w); }),
      Row::Act(P::kBusSelect, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyBusSelect(v, w); }),
      Row::Flag(P::kReportErrors, &S::reportErrors),
      Row::Act(P::kProjectorOptions, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyProjectorOptions(v, w); }),
      Row::Act(P::kDebugPrint, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) { return f.PropertyDebugPrint(v, w); }),
      Row::Act(P::kProjectorWindow, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.projector.WindowThreshold() - bits::kProjectorWindowBias;
                 f.projector.SetWindowThreshold(v + bits::kProjectorWindowBias);
                 return 0;
               }),
      Row::Act(P::kProjectorControlIndex, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.projector.FillerCount();
                 f.projector.FillerCountStore(static_cast<uint8_t>(v));
                 return 0;
               }),
      Row::Act(P::kFakeSensor, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 (void)f.InstallFakeSensor(v);
                 return 0;
               }),
      Row::Act(P::kVisionRawResize, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!w) return f.visionRawResize_;
                 f.visionRawResize_ = v != 0 ? 1 : 0;
                 return 0;
               }),
      Row::Flag(P::kFlag5C1, &S::flag5C1),
      Row::Flag(P::kLogicalFocusPosition, &S::logicalFocusPosition),
      Row::Act(P::kTofOption, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!f.TimeOfFlightSensor()) return 0;
                 if (!w) return f.properties_.tofOption;
                 f.properties_.tofOption = v;
                 return 0;
               }),
      Row::Act(P::kTofInternalFSync, A::kReadWrite,
               [](Self& f, uint32_t, bool w) -> uint32_t {
                 // The internal frame sync itself is the time-of-flight sequencer's.
                 if (w || !f.TimeOfFlightSensor()) return 0;
                 return f.sensor_->SyncModeGet() == kSyncInternalFrame ? 1 : 0;
               }),
      Row::Act(P::kTofInternalFSyncRate, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (!f.TimeOfFlightSensor()) return 0;
                 if (!w) return f.properties_.tofInternalFSyncRate;
                 f.properties_.tofInternalFSyncRate = v;
                 return 0;
               }),
      Row::Act(P::kTofLaserIntensityScale, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.TimeOfFlightSensor() && f.strobe_ != nullptr) {
                   (void)f.strobe_->TofSetLaserIntensityScale(static_cast<float>(v) / 1000.0f);
                 }
                 return 0;
               }),
      Row::Act(P::kTofPllMultiplier, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (CTOFSensor* tof = f.TimeOfFlightSensor()) {
                   tof->TofPllVtMpySet(static_cast<uint16_t>(v & 0xFFFF), true);
                 }
                 return 0;
               }),
      Row::Act(P::kTofSensorSpecial, A::kWrite,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (CTOFSensor* tof = f.TimeOfFlightSensor()) (void)tof->SpecialFn(4, v, 0, 0);
                 return 0;
               }),
      Row::Act(P::kSidebandDisable, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.sensor_ != nullptr) f.sensor_->SidebandDisable(v);
                 return 0;
               }),
      Row::Act(P::kFocusArcControl, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) (void)f.focus_->FocusARCControlSet(v);
                 return 0;
               }),
      Row::Act(P::kFocusDacLimiting, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) f.focus_->FocusDACLimitingEnable(v != 0);
                 return 0;
               }),
      Row::Act(P::kFocusIsrcEnable, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) (void)f.focus_->FocusISRCEnableSet(v != 0);
                 return 0;
               }),
      Row::Act(P::kFocusEnable, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) {
                   (void)f.focus_->FocusEnable((v & 0xFFFF) != 0, static_cast<uint16_t>(v >> 16));
                 }
                 return 0;
               }),
      Row::Act(P::kProjectorScriptEnable, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (v != 0) (void)f.projector.ProjectorScriptEnable();
                 return 0;
               }),
      Row::Act(P::kFocusMacroLimiting, A::kAny,
               [](Self& f, uint32_t v, bool) -> uint32_t {
                 if (f.focus_ != nullptr) f.focus_->FocusMacroLimitingMode(v);
                 return 0;
               }),
      Row::Act(P::kStrobeDebugEntry, A::kReadWrite,
               [](Self& f, uint32_t v, bool w) -> uint32_t {
                 if (f.strobe_ == nullptr) return 0;
                 if (!w) return f.strobe_->DebugEntryGet();
                 f.strobe_->SetDebugEntry(v);
                 return 0;
               }),
      Row::Act(P::kStrobeNtcEnable, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeSetting(&CStrobeDriver::NTCEnableSet, v,
                                                "ISP_PROPERTY_IC_STROBE_NTC_ENABLE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobeNtcOverride, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeSetting(
                     &CStrobeDriver::NTCOverrideSet, v,
                     "ISP_PROPERTY_IC_STROBE_NTC_OVERRIDE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobeIvfmOverride, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeSetting(
                     &CStrobeDriver::IVFMOverrideSet, v,
                     "ISP_PROPERTY_IC_STROBE_IVFM_OVERRIDE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobeMainFlashCurrent, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeLimit(
                     &CStrobeDriver::LEDMainFlashCurrentLimitSet, v,
                     "ISP_PROPERTY_IC_STROBE_STROBE_CURRENT_OVERRIDE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobePreFlashCurrent, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeLimit(
                     &CStrobeDriver::LEDPreFlashCurrentLimitSet, v,
                     "ISP_PROPERTY_IC_STROBE_PREFLASH_CURRENT_OVERRIDE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobeTorchCurrent, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeLimit(
                     &CStrobeDriver::LEDTorchCurrentLimitSet, v,
                     "ISP_PROPERTY_IC_STROBE_MOVIETORCH_CURRENT_OVERRIDE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobeFlashlightCurrent, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeLimit(
                     &CStrobeDriver::LEDFlashlightCurrentLimitSet, v,
                     "ISP_PROPERTY_IC_STROBE_FLASHLIGHT_CURRENT_OVERRIDE: value: 0x%x\n");
               }),
      Row::Act(P::kStrobeTxPinForceDisable, A::kWrite,
               [](Self& f, uint32_t v, bool) {
                 return f.PropertyStrobeSetting(
                     &CStrobeDriver::TxPinForceDisableSet, v,
                     "ISP_PROPERTY_IC_STROBE_TX_PIN_FORCE_DISABLE: value: 0x%x\n");
               }),
  };
  static_assert(std::ranges::is_sorted(kRows, {}, [](const Row& row) { return row.id; }));
  const auto* row = std::ranges::lower_bound(kRows, static_cast<eICProperty>(id), {}, &Row::id);
  return row != std::end(kRows) && row->id == static_cast<eICProperty>(id) ? row : nullptr;
}

unsigned int CImageCaptureQ3::PropertyAccess(unsigned int property, unsigned int value,
                                             bool write) {
  const PropertyRow* row = PropertyRowFind(property);
  if (row == nullptr) return 0;
  if (row->access == PropertyRow::Access::kWrite && !write) return 0;
  if (row->word != nullptr) {
    if (!write) return properties_.*(row->word);
    properties_.*(row->word) = value;
    return 0;
  }
  if (row->flag != nullptr) {
    if (!write) return properties_.*(row->flag);
    properties_.*(row->flag) = value != 0 ? 1 : 0;
    return 0;
  }
  if (row->unsupported) {
    VRN_ERROR("Property not supported: 0x%x\n", property);
    return 0;
  }
  return row->action(*this, value, write);
}
