// The classic filter as its exposure schedule sees it: the frame in work, the sensor and its
// writes, the strobe, the focus and the machines the results post to.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "rtxc/rtxc.h"

namespace {

/// The strobe kinds that are projectors.
constexpr uint32_t kProjectorKinds[] = {4, 5};

// Both halves of a gain write come from here. AnalogGain() and DigitalGain() pass the same value
// twice, so the two channels of an entry stay equal.
uBTColorEntry16 Pair(uint16_t first, uint16_t second) {
  uBTColorEntry16 entry{};
  entry.channel[0] = first;
  entry.channel[1] = second;
  return entry;
}

// Returns null without a sensor and hands on whatever ConfigGet() answers otherwise. Callers must
// test the result; the two users below turn null into 0.
const sCImageSensorConfig* CurrentConfig(CImageSensor* sensor) {
  return sensor != nullptr
             ? sensor->ConfigGet(static_cast<unsigned long>(sensor->CurrentConfigGet()))
             : nullptr;
}

}  // namespace

q6isp::sMetaData* Q3ScheduleHost::FrameRecord() { return filter_.FrameRecordGet(); }

// The adapter is bound again on each call, so it follows the sensor the filter holds now. The
// result points into the filter, not to a new object: ask for it again rather than keep it across
// a change of sensor. Null means that no sensor is attached.
q6isp::ic_exposure::SensorTiming* Q3ScheduleHost::Timing() {
  if (filter_.sensor_ == nullptr) return nullptr;
  filter_.sensorTiming_.Bind(*filter_.sensor_);
  return &filter_.sensorTiming_;
}

uint32_t Q3ScheduleHost::CameraPosition() const { return static_cast<uint32_t>(filter_.position_); }
uint32_t Q3ScheduleHost::StreamingMode() const { return filter_.streamingMode_; }
// A replay counts as active for as long as its frame count is not zero.
bool Q3ScheduleHost::RawReplayActive() const { return filter_.ReplayFrameCountGet() != 0; }
bool Q3ScheduleHost::InfraredCamera() const {
  return filter_.SensorInfoRecordGet().sensorKind != 0;
}
bool Q3ScheduleHost::HasStrobe() const { return filter_.strobe_ != nullptr; }
// False covers two cases, no strobe and a strobe of another kind. A caller that must tell them
// apart asks HasStrobe() as well.
bool Q3ScheduleHost::ProjectorStrobe() const {
  if (filter_.strobe_ == nullptr) return false;
  const uint32_t kind = filter_.strobe_->GetLEDType();
  return kind == kProjectorKinds[0] || kind == kProjectorKinds[1];
}
bool Q3ScheduleHost::HasFocus() const { return filter_.focus_ != nullptr; }
bool Q3ScheduleHost::HasLensController() const { return filter_.LensControllerGet() != nullptr; }
int Q3ScheduleHost::DebugLevel() const { return filter_.DbgLevelGet(); }
const char* Q3ScheduleHost::Name() const { return filter_.NameGet(); }
// The clock comes from the current configuration's record, while PixelClock() below asks the
// sensor for its main clock. The result is 0 without a sensor or a configuration, so test it
// before dividing by it.
uint32_t Q3ScheduleHost::PixelRate() const {
  const sCImageSensorConfig* config = CurrentConfig(filter_.sensor_);
  return config != nullptr ? config->pixelClock : 0;
}
uint32_t Q3ScheduleHost::ConfigLineLength() const {
  const sCImageSensorConfig* config = CurrentConfig(filter_.sensor_);
  return config != nullptr ? config->lineLength : 0;
}
// 0 is also the answer without a sensor, so the index alone does not show that one is attached.
unsigned Q3ScheduleHost::ConfigIndex() const {
  return filter_.sensor_ != nullptr ? static_cast<unsigned>(filter_.sensor_->CurrentConfigGet())
                                    : 0;
}

// From here on most sensor calls go straight through the pointer. The caller must know that a
// sensor is attached, for instance because Timing() gave a non-null result. HdrConfiguration() and
// PixelClock() make the test themselves.
uint32_t Q3ScheduleHost::ExposureDelay() { return filter_.sensor_->ExposureUpdateDelayGet(); }
uint32_t Q3ScheduleHost::GainDelay() { return filter_.sensor_->GainUpdateDelayGet(); }
uint32_t Q3ScheduleHost::HdrDelay(uint16_t ratio, uint16_t last) {
  return filter_.sensor_->HDRUpdateDelayGet(ratio, last);
}
// The question is about the configuration running now. During a context switch the filter asks the
// sensor about the next index itself and keeps that answer in hdrConfiguration_.
bool Q3ScheduleHost::HdrConfiguration() {
  return filter_.sensor_ != nullptr && filter_.sensor_->IsHDRConfiguration(ConfigIndex()) != 0;
}
uint32_t Q3ScheduleHost::SensorExtraVB() { return filter_.sensor_->SensorExtraVBGet(); }
uint32_t Q3ScheduleHost::SifrReadoutOffsetQuery(uint32_t lines) {
  return filter_.sensor_->SifrReadoutOffsetQuery(lines);
}
uint32_t Q3ScheduleHost::UpdateHdrRatio(uint16_t ratio) {
  return filter_.sensor_->UpdateHdrRatio(ratio);
}
uint32_t Q3ScheduleHost::HdrRatio() { return filter_.sensor_->HdrRatioGet(); }
uint32_t Q3ScheduleHost::SplitPDOn() { return filter_.sensor_->SplitPDOnGet(); }
bool Q3ScheduleHost::HasSplitPD() { return filter_.sensor_->GetSplitPDConfig() != nullptr; }
void Q3ScheduleHost::SplitPDLineTimeUpdate(bool on) { filter_.sensor_->SplitPDLineTimeUpdate(on); }
// Frame length and exposure reach the sensor in one call here; Exposure() and TotalV() write one
// of them alone.
uint32_t Q3ScheduleHost::ExposureWithTotalV(uint32_t frameLength, uint32_t offset,
                                            uint32_t exposure, uint32_t second) {
  return filter_.sensor_->ExposureWithTotalVUpdate(frameLength, offset, exposure, second);
}
uint32_t Q3ScheduleHost::Exposure(uint32_t exposure, uint32_t second) {
  return filter_.sensor_->ExposureUpdate(exposure, second);
}
uint32_t Q3ScheduleHost::TotalV(uint32_t frameLength, uint32_t offset) {
  return filter_.sensor_->TotalVSizeSet(frameLength, offset);
}
uint32_t Q3ScheduleHost::TotalVGet() { return filter_.sensor_->TotalVSizeGet(); }
uint32_t Q3ScheduleHost::SplitPDLineLength() { return filter_.sensor_->TotalHSizeSPDGet(); }
void Q3ScheduleHost::SifrSkipRatio(uint32_t ratio) { filter_.sensor_->SifrSkipRatioSet(ratio); }
// The two arguments become two separate entries, each with equal channels: gains 512 and 256 are
// sent as {512, 512} and {256, 256}.
uint32_t Q3ScheduleHost::AnalogGain(uint16_t gain, uint16_t second) {
  return filter_.sensor_->AnalogGainUpdate(Pair(gain, gain), Pair(second, second));
}
uint32_t Q3ScheduleHost::InverseBinningGain(uint16_t factor) {
  return filter_.sensor_->InverseBinningGainFactorSet(factor);
}
uint32_t Q3ScheduleHost::DigitalGain(uint16_t gain, uint16_t second) {
  return filter_.sensor_->DigitalGainUpdate(Pair(gain, gain), Pair(second, second));
}
uint64_t Q3ScheduleHost::PixelClock() {
  return filter_.sensor_ != nullptr ? filter_.sensor_->MainClockGet() : 0;
}

void Q3ScheduleHost::FocusPositionUpdate(uint16_t position) {
  filter_.FocusPositionUpdate(position);
}
// 0 is returned without a focus device too, so HasFocus() has to tell a missing lens from a lens
// at position 0.
uint16_t Q3ScheduleHost::FocusPosition() {
  return filter_.focus_ != nullptr ? filter_.focus_->CurrentPositionGet() : 0;
}
void Q3ScheduleHost::StrobeTimed(uint32_t type, uint32_t parameter, uint32_t level,
                                 uint32_t exposureUs, const q6isp::ProjectorMode& applied) {
  // The driver gets the address of a local copy, so anything it writes there is gone on return and
  // the caller's row stays as it was.
  q6isp::ProjectorMode row = applied;
  (void)filter_.strobe_->ProjectorModeControl(static_cast<eStrobeType>(type), parameter, level,
                                              exposureUs, &row);
}
void Q3ScheduleHost::StrobeRow(const q6isp::ProjectorMode& row) {
  (void)filter_.strobe_->ProjectorModeControl(&row);
}
void Q3ScheduleHost::ProjectorRowStore(const q6isp::ProjectorMode& row) {
  // The row lands in the projector's look-up table at its own entry.
  (void)filter_.projector.ProjectorLUTUpdate(&row, row.lutEntry, 1);
}
void Q3ScheduleHost::ProjectorDeviceOn() {
  (void)filter_.projector.ProjectorDeviceControl(true, 1);
}
uint32_t Q3ScheduleHost::ProjectorTableMode(uint32_t) {
  // Strobe types 3 to 7 select the projector's control table: the mode it runs now.
  const q6isp::ProjectorMode* mode = filter_.strobe_->ProjectorCurrentModeGet();
  // Entry 0 and "no mode is running" give the same answer.
  return mode != nullptr ? mode->lutEntry.get() : 0;
}
// Without a timer the call does nothing. The milliseconds are handed on as ticks one for one, and
// the saturating cast clamps a value too large for TICKS; plain narrowing could turn a long
// timeout into a short one.
void Q3ScheduleHost::RestartFrameWatchdog(uint32_t milliseconds) {
  if (filter_.frameDoneTimer_ == nullptr) return;
  KS_restart_timer(filter_.frameDoneTimer_, base::SaturateCast<TICKS>(milliseconds), 0);
}
void Q3ScheduleHost::LensHold() {
  // The stabiliser holds while the flash fires: property 0x523 of the position's lens driver.
  constexpr uint32_t kHoldProperty = 0x523;
  // The lens controller is used without a test, so HasLensController() must hold before this call.
  // A position without a driver is skipped.
  CLensCtrlDrv* driver = filter_.LensControllerGet()->LensCtrlDrvGet(filter_.position_);
  if (driver != nullptr) (void)driver->PropertyAccess(kHoldProperty, 1, true);
}
// A filter without the switch machine counts as idle, so nobody waits for a switch that cannot
// run. ContextsState() and FlashIdle() follow the same rule.
bool Q3ScheduleHost::ContextSwitchIdle() const {
  return filter_.fsmCS_ == nullptr || CFSM::Get(filter_.fsmCS_) == ic_cs_fsm::kIdle;
}
int Q3ScheduleHost::ContextsState() const {
  return filter_.fsmCSs_ != nullptr ? CFSM::Get(filter_.fsmCSs_) : ic_contexts_fsm::kNormal;
}
// The result of the post is dropped, so the caller does not learn whether the machine took the
// event.
void Q3ScheduleHost::PostContexts(int event) {
  if (filter_.fsmCSs_ != nullptr) (void)CFSM::PostCallback(filter_.fsmCSs_, event);
}
bool Q3ScheduleHost::FlashIdle() const {
  return filter_.fsmFlash_ == nullptr || CFSM::Get(filter_.fsmFlash_) == 0;
}
void Q3ScheduleHost::PostFlash(int event) {
  if (filter_.fsmFlash_ != nullptr) (void)CFSM::PostCallback(filter_.fsmFlash_, event);
}
uint8_t Q3ScheduleHost::QuadraCaptureEnable() const { return filter_.quadraFullRes_; }
uint32_t Q3ScheduleHost::WatchdogFrames() const { return filter_.watchdogFrames_; }
uint32_t Q3ScheduleHost::FrameRateGet() const { return filter_.capture_.frameRate; }
// The field is shared with the context switch, which stores frames per second times 256 in it: 30
// frames per second is 7680. A rate set here has to use the same scale.
void Q3ScheduleHost::FrameRateSet(uint32_t rate) { filter_.capture_.frameRate = rate; }
// Slot 0 holds the result that a context switch converts, slot 1 the saved exposure or the
// sequence. The slot number is not checked, so it must lie within the array.
void Q3ScheduleHost::ContextSlotStore(int slot, const void* result, size_t bytes) {
  if (filter_.csResult_ == nullptr) return;
  // At most one record is copied. A shorter result overwrites only the front of the slot, and the
  // rest keeps what it held before.
  std::memcpy(&filter_.csResult_[slot], result,
              bytes < sizeof(q6isp::sAEMetaDataExt) ? bytes : sizeof(q6isp::sAEMetaDataExt));
  // The mark is set after the copy, so it stands only for a slot that has been filled.
  filter_.csPending_ = 1;
}
void Q3ScheduleHost::ContextPendingClear() { filter_.csPending_ = 0; }
// The classic line reprocesses no raw frames before the replay joins it: nothing waits.
bool Q3ScheduleHost::ReprocessPending() const { return false; }
// False tells the schedule that the exposure was not taken over here.
bool Q3ScheduleHost::ReprocessExposure(const q6isp::sAEMetaData&, uint32_t) { return false; }
void Q3ScheduleHost::TraceResult(bool focus) {
  KTraceMarker(focus ? KTRACE_EVENT_GETAFIRQ : KTRACE_EVENT_GETAEIRQ);
}
bool Q3ScheduleHost::FallingSyncSeen() const { return filter_.FrameTimesGet().frameEndSeen != 0; }
q6isp::ic_exposure::SyncTimes Q3ScheduleHost::SyncTimesGet() const {
  // The two sync times use different units: the rising one is in microseconds, the falling one is
  // a raw time code like nowCode. Only the falling one can be compared with nowCode directly.
  const sCaptureFrameTimes& times = filter_.FrameTimesGet();
  return {.nowCode = IspTimeCodeGet(),
          .risingUs = times.frameStartTimeUs,
          .fallingCode = times.frameEndTime};
}
bool Q3ScheduleHost::ExposureLogging() const { return filter_.exposureLogging_ != 0; }
