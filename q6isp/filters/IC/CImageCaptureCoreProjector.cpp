// The core capture filter's projector members: its face to the projector control over the
// filter's devices, frame record and host metadata, and the operations that its lifecycle, frame
// path, inputs and command processor call.
#include "q6isp/filters/IC/CImageCaptureCoreProjector.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/host_metadata_layout.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/frame_record.h"
#include "vrn/buffer/CBuffer.h"

namespace q6isp::projector {

namespace {

/// Words of the exposure result that each frame record holds as bytes.
template <typename T>
T ExposureField(const sMetaData& record, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const std::byte*>(&record.exposure) + offset, sizeof value);
  return value;
}
template <typename T>
void ExposureFieldSet(sMetaData& record, size_t offset, T value) {
  std::memcpy(reinterpret_cast<std::byte*>(&record.exposure) + offset, &value, sizeof value);
}

constexpr size_t kStrobeTypeAt = offsetof(sAEMetaData, strobeType);
constexpr size_t kAnalogGainAt = offsetof(sAEMetaData, analogGain);
constexpr size_t kFrameLengthAt = offsetof(sAEMetaData, vFrameSize);

}  // namespace

const char* CoreProjectorHost::Name() const { return filter_.NameGet(); }
int CoreProjectorHost::DebugLevel() const { return filter_.DbgLevelGet(); }
uint32_t CoreProjectorHost::CameraChannel() const { return filter_.CameraChannelGet(); }
CStrobeDriver* CoreProjectorHost::Strobe() const { return filter_.strobe_; }

bool CoreProjectorHost::HasSensor() const { return filter_.sensor_ != nullptr; }
uint32_t CoreProjectorHost::SensorExposureTimeUpdate(uint32_t microseconds) {
  return filter_.sensor_->ExposureTimeUpdate(microseconds);
}
uint32_t CoreProjectorHost::SensorExposureReport() {
  return static_cast<uint32_t>(filter_.sensor_->SpecialFn(1, 1, 0, 0));
}
uint64_t CoreProjectorHost::SensorClockHz() { return filter_.sensor_->MainClockGet(); }
uint32_t CoreProjectorHost::SensorFrameLength() { return filter_.sensor_->TotalVSizeGet(); }
uint32_t CoreProjectorHost::SensorFrameRateSet(uint16_t rate) {
  return filter_.sensor_->FrameRateSet(rate);
}
void CoreProjectorHost::SensorAnalogGainUpdate(uint16_t gain) {
  uBTColorEntry16 gains{};
  for (uint16_t& channel : gains.channel) channel = gain;
  filter_.sensor_->AnalogGainUpdate(gains);
}
uint16_t CoreProjectorHost::SensorMaxFrameRate() {
  const int config = filter_.sensor_->CurrentConfigGet();
  const sCImageSensorConfig* record =
      config >= 0 ? filter_.sensor_->ConfigGet(static_cast<unsigned long>(config)) : nullptr;
  return record != nullptr ? record->maxFrameRate : 0xFFFF;
}
// The sensor base offers no delayed-rate query; the sensors of this line apply a rate at once.
bool CoreProjectorHost::SensorDelaysFrameRate() const { return false; }

bool CoreProjectorHost::Streaming() const { return filter_.StreamingGet(); }
int32_t CoreProjectorHost::FrameCount() const {
  return static_cast<int32_t>(filter_.frameTimes_.frameStartCount);
}
uint64_t CoreProjectorHost::FrameStartUs() const { return filter_.frameTimes_.frameStartTimeUs; }
uint32_t CoreProjectorHost::FramePeriodUs() const { return filter_.projectorFrameTimeUs_; }
bool CoreProjectorHost::ProjectorFrameStartPending() const {
  return filter_.projectorTimerFlag_ != 0;
}
SEMA CoreProjectorHost::ProjectorSemaphore() const {
  return filter_.EventGet(core::eCoreEvent::kProjectorTimer);
}

uint32_t CoreProjectorHost::CurrentExposureUs() const { return filter_.projectorExposureUs_; }
void CoreProjectorHost::SetCurrentExposureUs(uint32_t microseconds) {
  filter_.projectorExposureUs_ = microseconds;
}
uint32_t CoreProjectorHost::FrameRate() const { return filter_.frameRate_; }
void CoreProjectorHost::SetFrameRate(uint32_t rate) {
  filter_.frameRate_ = static_cast<uint16_t>(rate);
}
uint32_t CoreProjectorHost::PendingFrameRate() const { return filter_.manual_.requestedFrameRate; }
void CoreProjectorHost::SetPendingFrameRate(uint32_t rate) {
  filter_.manual_.requestedFrameRate = rate;
}
uint16_t CoreProjectorHost::AnalogGain() const { return filter_.manual_.analogGain; }
void CoreProjectorHost::SetAnalogGain(uint16_t gain) { filter_.manual_.analogGain = gain; }
void CoreProjectorHost::SetStrobeType(uint32_t type) { filter_.strobeOverride_[0] = type; }
void CoreProjectorHost::RaiseFrameErrors(uint16_t flags) {
  filter_.frameErrorFlags_ = static_cast<uint16_t>(filter_.frameErrorFlags_ | flags);
}
// The core line plays no infrared brackets: the projector owns every frame.
void CoreProjectorHost::ClearInfraredBracketing() {}
bool CoreProjectorHost::InfraredBracketing() const { return false; }
void CoreProjectorHost::AddFloodFrame() { filter_.ProjectorAddFloodFrame(); }

bool CoreProjectorHost::HasFrame() const { return filter_.currentMeta_ != nullptr; }
ProjectorMode& CoreProjectorHost::FrameMode() {
  return filter_.currentMeta_->tail.appliedProjector;
}
uint32_t CoreProjectorHost::FrameExposureUs() const {
  return capture::CaptureExposureOf(*filter_.currentMeta_).exposureUs;
}
void CoreProjectorHost::SetFrameExposureUs(uint32_t microseconds) {
  capture::sAECaptureBlock block = capture::CaptureExposureOf(*filter_.currentMeta_);
  block.exposureUs = microseconds;
  capture::CaptureExposureSet(*filter_.currentMeta_, block);
}
uint32_t CoreProjectorHost::FrameStrobeType() const {
  return ExposureField<uint32_t>(*filter_.currentMeta_, kStrobeTypeAt);
}
void CoreProjectorHost::SetFrameStrobeType(uint32_t type) {
  ExposureFieldSet(*filter_.currentMeta_, kStrobeTypeAt, type);
}
uint32_t CoreProjectorHost::FrameScannerState() const {
  return capture::ProjectorWordsOf(*filter_.currentMeta_).presenceState;
}
void CoreProjectorHost::SetFrameScannerState(uint32_t state) {
  capture::sFrameProjectorWords words = capture::ProjectorWordsOf(*filter_.currentMeta_);
  words.presenceState = state;
  capture::ProjectorWordsSet(*filter_.currentMeta_, words);
}
uint32_t CoreProjectorHost::FrameScannerWindow() const {
  return capture::ProjectorWordsOf(*filter_.currentMeta_).presenceWindow;
}
void CoreProjectorHost::SetFrameScannerWindow(uint32_t phase) {
  capture::sFrameProjectorWords words = capture::ProjectorWordsOf(*filter_.currentMeta_);
  words.presenceWindow = phase;
  capture::ProjectorWordsSet(*filter_.currentMeta_, words);
}
void CoreProjectorHost::SetFrameTemperature(uint32_t word) {
  capture::sFrameProjectorWords words = capture::ProjectorWordsOf(*filter_.currentMeta_);
  words.temperature = word;
  capture::ProjectorWordsSet(*filter_.currentMeta_, words);
}
void CoreProjectorHost::SetFrameAnalogGain(uint16_t gain) {
  ExposureFieldSet(*filter_.currentMeta_, kAnalogGainAt, gain);
}
void CoreProjectorHost::SetFrameRateWord(uint16_t rate) {
  filter_.currentMeta_->head.frameRate = rate;
}
void CoreProjectorHost::SetFrameLength(uint32_t lines) {
  ExposureFieldSet(*filter_.currentMeta_, kFrameLengthAt, lines);
}

std::byte* CoreProjectorHost::ProjectorSection() {
  CBuffer* buffer = filter_.held_.hostMetadata;
  if (buffer == nullptr || filter_.ReplayActive()) return nullptr;
  const HostMetaDataLayout& layout = filter_.HostMetaLayoutGet();
  const uint32_t offset = layout.Offset(wire::kSectionProjector);
  const std::span<std::byte> bytes = buffer->DataGet();
  const uint32_t size = wire::kHostMetaDataSectionSize[wire::kSectionProjector];
  if (offset == 0 || uint64_t{offset} + size > bytes.size()) return nullptr;
  return bytes.data() + offset;
}

}  // namespace q6isp::projector

void CImageCaptureCore::ProjectorReset() { projector.ProjectorReset(); }
void CImageCaptureCore::ProjectorInit() { projector.ProjectorInit(); }
void CImageCaptureCore::ProjectorRelease() { projector.ProjectorRelease(); }
void CImageCaptureCore::ProjectorMetaUpdate(bool start) { projector.ProjectorMetaUpdate(start); }
void CImageCaptureCore::ProjectorBrevantSignal(uint32_t state, uint32_t reason, uint32_t value) {
  static_cast<void>(projector.ProjectorBrevantSignal(state, reason, value));
}
void CImageCaptureCore::ProjectorDeviceControl(bool on, uint32_t reason) {
  static_cast<void>(projector.ProjectorDeviceControl(on, reason));
}
void CImageCaptureCore::PDESafetyUpdate(uint32_t first, uint32_t second, uint64_t time) {
  projector.PDESafetyUpdate(first, second, time);
}
void CImageCaptureCore::ProjectorErrorFilter(uint32_t result) {
  projector.ProjectorErrorFilter(result);
}
// "State 4 or 5" is the strobe's type: a projector's control plays its frames and triggers the
// exposure update itself from before its first pulse on.
bool CImageCaptureCore::ProjectorStateActive() const { return StrobeIsProjector(); }

void CImageCaptureCore::ProjectorFrameStart() {
  // The projector times its pulse, latch and window by the sensor's frame time, µs.
  if (sensor_ != nullptr)
    projectorFrameTimeUs_ = base::SaturateCast<uint32_t>(sensor_->FrameTimeGet());
  static_cast<void>(projector.ProjectorConfigCheck(0));
  static_cast<void>(AEUpdateTrigger(true));
  projector.ProjectorControl();
  projector.ProjectorUpdateBrevantWindow();
  static_cast<void>(projector.ProjectorConfigCheck(1));
}
