// The core filter as its exposure schedule sees it: the frame in work, the sensor and its writes,
// the projector, the flash machine and the frame-done watchdog.
#include "q6isp/filters/IC/core_schedule_host.h"

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "rtxc/rtxc.h"

namespace q6isp::core {
namespace {

// The entry is zeroed first, so anything in it beyond channels 0 and 1 is 0 rather than stack
// contents.
uBTColorEntry16 Pair(uint16_t first, uint16_t second) {
  uBTColorEntry16 entry{};
  entry.channel[0] = first;
  entry.channel[1] = second;
  return entry;
}

// Looked up afresh on each call, so a change of sensor configuration shows at the next query. Null
// means no sensor or no such configuration; PixelRate and ConfigLineLength turn that into 0.
const sCImageSensorConfig* CurrentConfig(CImageSensor* sensor) {
  return sensor != nullptr
             ? sensor->ConfigGet(static_cast<unsigned long>(sensor->CurrentConfigGet()))
             : nullptr;
}

}  // namespace

sMetaData* CoreScheduleHost::FrameRecord() { return filter_.FrameRecordGet(); }

// Binds the filter's single timing object to the present sensor on every call, so a pointer kept
// from an earlier call refers to the same, since rebound, object. The filter owns it, and null
// tells the schedule that there is no sensor.
ic_exposure::SensorTiming* CoreScheduleHost::Timing() {
  if (filter_.sensor_ == nullptr) return nullptr;
  filter_.sensorTiming_.Bind(*filter_.sensor_);
  return &filter_.sensorTiming_;
}

// The same channel number that CaptureDataSend compares with 5 to pick out the depth camera.
uint32_t CoreScheduleHost::CameraPosition() const {
  return static_cast<uint32_t>(filter_.channel_);
}
uint32_t CoreScheduleHost::StreamingMode() const { return filter_.streamingMode_; }
bool CoreScheduleHost::RawReplayActive() const { return filter_.ReplayActive(); }
// Projector units apply only with a projector: the strobe types 4 and 5.
bool CoreScheduleHost::HasStrobe() const { return filter_.StrobeIsProjector(); }
bool CoreScheduleHost::ProjectorStrobe() const { return filter_.StrobeIsProjector(); }
// The projector control's run state 1: running.
bool CoreScheduleHost::ProjectorFrames() const {
  return filter_.projector.State() == q6isp::projector::RunState::kRunning;
}
int CoreScheduleHost::DebugLevel() const { return filter_.DbgLevelGet(); }
const char* CoreScheduleHost::Name() const { return filter_.NameGet(); }
// Taken from the configuration table, whereas PixelClock asks the sensor for its main clock; both
// give 0 without a sensor.
uint32_t CoreScheduleHost::PixelRate() const {
  const sCImageSensorConfig* config = CurrentConfig(filter_.sensor_);
  return config != nullptr ? config->pixelClock : 0;
}
uint32_t CoreScheduleHost::ConfigLineLength() const {
  const sCImageSensorConfig* config = CurrentConfig(filter_.sensor_);
  return config != nullptr ? config->lineLength : 0;
}
// 0 is also the answer without a sensor, so it does not prove that configuration 0 is in use;
// HdrConfiguration therefore tests the sensor itself first.
unsigned CoreScheduleHost::ConfigIndex() const {
  return filter_.sensor_ != nullptr ? static_cast<unsigned>(filter_.sensor_->CurrentConfigGet())
                                    : 0;
}

// Needs a sensor: this and the plain forwarding calls below dereference it directly, so the caller
// must first have ruled out a null Timing().
uint32_t CoreScheduleHost::ExposureDelay() { return filter_.sensor_->ExposureUpdateDelayGet(); }
uint32_t CoreScheduleHost::GainDelay() { return filter_.sensor_->GainUpdateDelayGet(); }
uint32_t CoreScheduleHost::HdrDelay(uint16_t ratio, uint16_t last) {
  return filter_.sensor_->HDRUpdateDelayGet(ratio, last);
}
bool CoreScheduleHost::HdrConfiguration() {
  return filter_.sensor_ != nullptr && filter_.sensor_->IsHDRConfiguration(ConfigIndex()) != 0;
}
uint32_t CoreScheduleHost::SensorExtraVB() { return filter_.sensor_->SensorExtraVBGet(); }
uint32_t CoreScheduleHost::SifrReadoutOffsetQuery(uint32_t lines) {
  return filter_.sensor_->SifrReadoutOffsetQuery(lines);
}
uint32_t CoreScheduleHost::UpdateHdrRatio(uint16_t ratio) {
  return filter_.sensor_->UpdateHdrRatio(ratio);
}
uint32_t CoreScheduleHost::HdrRatio() { return filter_.sensor_->HdrRatioGet(); }
uint32_t CoreScheduleHost::SplitPDOn() { return filter_.sensor_->SplitPDOnGet(); }
// Tells whether the sensor has a split-phase-detection configuration at all; SplitPDOn tells its
// present setting, so this can be true while that is 0.
bool CoreScheduleHost::HasSplitPD() { return filter_.sensor_->GetSplitPDConfig() != nullptr; }
// Switching on also raises the event bit in the status word. Switching off clears only the flag
// and leaves a bit raised earlier in place.
void CoreScheduleHost::SplitPDLineTimeUpdate(bool on) {
  filter_.sensor_->SplitPDLineTimeUpdate(on);
  filter_.splitPDFlag_ = on ? 1 : 0;
  if (on) filter_.statusWord_ |= ic_exposure::ExposureSchedule::kSplitPDEventFlag;
}
// The sensor's result goes back unchanged, as with the other writes here; nothing is retried or
// logged at this level.
uint32_t CoreScheduleHost::ExposureWithTotalV(uint32_t frameLength, uint32_t offset,
                                              uint32_t exposure, uint32_t second) {
  return filter_.sensor_->ExposureWithTotalVUpdate(frameLength, offset, exposure, second);
}
uint32_t CoreScheduleHost::Exposure(uint32_t exposure, uint32_t second) {
  return filter_.sensor_->ExposureUpdate(exposure, second);
}
uint32_t CoreScheduleHost::TotalV(uint32_t frameLength, uint32_t offset) {
  return filter_.sensor_->TotalVSizeSet(frameLength, offset);
}
uint32_t CoreScheduleHost::TotalVGet() { return filter_.sensor_->TotalVSizeGet(); }
uint32_t CoreScheduleHost::SplitPDLineLength() { return filter_.sensor_->TotalHSizeSPDGet(); }
void CoreScheduleHost::SifrSkipRatio(uint32_t ratio) { filter_.sensor_->SifrSkipRatioSet(ratio); }
// Each gain fills both channels of its own entry: gain 512 with second 256 is sent as {512, 512}
// and {256, 256}.
uint32_t CoreScheduleHost::AnalogGain(uint16_t gain, uint16_t second) {
  return filter_.sensor_->AnalogGainUpdate(Pair(gain, gain), Pair(second, second));
}
uint32_t CoreScheduleHost::InverseBinningGain(uint16_t factor) {
  return filter_.sensor_->InverseBinningGainFactorSet(factor);
}
uint32_t CoreScheduleHost::DigitalGain(uint16_t gain, uint16_t second) {
  return filter_.sensor_->DigitalGainUpdate(Pair(gain, gain), Pair(second, second));
}
uint64_t CoreScheduleHost::PixelClock() {
  return filter_.sensor_ != nullptr ? filter_.sensor_->MainClockGet() : 0;
}

void CoreScheduleHost::StrobeTimed(uint32_t type, uint32_t parameter, uint32_t level,
                                   uint32_t exposureUs, const ProjectorMode& applied) {
  // The driver is given a pointer to this local copy, so nothing it writes there reaches the
  // caller's row.
  ProjectorMode row = applied;
  (void)filter_.strobe_->ProjectorModeControl(static_cast<eStrobeType>(type), parameter, level,
                                              exposureUs, &row);
}
void CoreScheduleHost::StrobeRow(const ProjectorMode& row) {
  (void)filter_.strobe_->ProjectorModeControl(&row);
}
// The projector keeps the table it was last given; the frame record holds the copy.
void CoreScheduleHost::ProjectorRowStore(const ProjectorMode&) {}
void CoreScheduleHost::ProjectorDeviceOn() { filter_.ProjectorDeviceControl(true, 1); }
// The strobe type is ignored: the answer comes from the mode the driver holds now, and is 0 when
// it holds none.
uint32_t CoreScheduleHost::ProjectorTableMode(uint32_t) {
  const ProjectorMode* mode = filter_.strobe_->ProjectorCurrentModeGet();
  return mode != nullptr ? mode->lutEntry.get() : 0;
}
void CoreScheduleHost::RestartFrameWatchdog(uint32_t milliseconds) {
  if (filter_.frameDoneTimer_ == nullptr) return;
  // Milliseconds are passed on as ticks one for one. Saturating keeps an oversized period at the
  // longest the timer type can hold; a wrapped value could be short and expire the watchdog in the
  // middle of a frame.
  KS_restart_timer(filter_.frameDoneTimer_, base::SaturateCast<TICKS>(milliseconds), 0);
}
// A filter without a flash machine counts as idle, so the schedule never waits for one that cannot
// run. This matches PostFlash, which drops the event in that case.
bool CoreScheduleHost::FlashIdle() const {
  return filter_.fsmFlash_ == nullptr || CFSM::Get(filter_.fsmFlash_) == 0;
}
void CoreScheduleHost::PostFlash(int event) {
  if (filter_.fsmFlash_ != nullptr) (void)CFSM::PostCallback(filter_.fsmFlash_, event);
}
uint32_t CoreScheduleHost::WatchdogFrames() const { return filter_.watchdogMultiple_; }
uint32_t CoreScheduleHost::FrameRateGet() const { return filter_.frameRate_; }
void CoreScheduleHost::FrameRateSet(uint32_t rate) {
  // The stored rate has 16 bits: 70000 is kept as 65535, where a plain cast would leave 4464.
  filter_.frameRate_ = base::SaturateCast<uint16_t>(rate);
}
// Pending lasts as long as the filter holds a waiting metadata buffer, the one ReprocessExposure
// is meant to fill.
bool CoreScheduleHost::ReprocessPending() const { return filter_.exposureWaitingMeta_ != nullptr; }
bool CoreScheduleHost::ReprocessExposure(const sAEMetaData& result, uint32_t exposureUs) {
  return filter_.ExposureWaitingMetaFill(result, exposureUs);
}
// Trace event 321 of the exposure results.
void CoreScheduleHost::TraceResult(bool) { KTraceMarker(KTRACE_EVENT_GETAEIRQ); }
bool CoreScheduleHost::FallingSyncSeen() const { return filter_.frameTimes_.readoutStarted != 0; }
// The times are not all in one unit: the rising time is divided by 6 into microseconds, while the
// other two stay time codes, so convert before subtracting. The division drops the remainder:
// 6000005 becomes 1000000.
ic_exposure::SyncTimes CoreScheduleHost::SyncTimesGet() const {
  return {.nowCode = IspTimeCodeGet(),
          .risingUs = filter_.lastRisingSyncTime_ / 6,
          .fallingCode = filter_.lastFrameStartSyncTime_};
}
// Governed by the filter's trace level, which is separate from the level DebugLevel returns.
bool CoreScheduleHost::ExposureLogging() const { return filter_.traceLevel_ != 0; }

}  // namespace q6isp::core
