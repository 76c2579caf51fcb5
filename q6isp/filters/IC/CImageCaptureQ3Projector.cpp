// The classic capture filter's projector members: its face to the projector control over the
// filter's devices, frame record and host metadata, the operations that its lifecycle and command
// processor call, and the flood frame of a manual start.
#include "q6isp/filters/IC/CImageCaptureQ3Projector.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/host_metadata_layout.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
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

const char* ClassicProjectorHost::Name() const { return filter_.NameGet(); }
int ClassicProjectorHost::DebugLevel() const { return filter_.DbgLevelGet(); }
uint32_t ClassicProjectorHost::CameraChannel() const { return filter_.CameraChannelGet(); }
CStrobeDriver* ClassicProjectorHost::Strobe() const { return filter_.strobe_; }

bool ClassicProjectorHost::HasSensor() const { return filter_.sensor_ != nullptr; }
uint32_t ClassicProjectorHost::SensorExposureTimeUpdate(uint32_t microseconds) {
  return filter_.sensor_->ExposureTimeUpdate(microseconds);
}
uint32_t ClassicProjectorHost::SensorExposureReport() {
  return static_cast<uint32_t>(filter_.sensor_->SpecialFn(1, 1, 0, 0));
}
uint64_t ClassicProjectorHost::SensorClockHz() { return filter_.sensor_->MainClockGet(); }
uint32_t ClassicProjectorHost::SensorFrameLength() { return filter_.sensor_->TotalVSizeGet(); }
uint32_t ClassicProjectorHost::SensorFrameRateSet(uint16_t rate) {
  return filter_.sensor_->FrameRateSet(rate);
}
void ClassicProjectorHost::SensorAnalogGainUpdate(uint16_t gain) {
  uBTColorEntry16 gains{};
  for (uint16_t& channel : gains.channel) channel = gain;
  filter_.sensor_->AnalogGainUpdate(gains);
}
uint16_t ClassicProjectorHost::SensorMaxFrameRate() {
  const int config = filter_.sensor_->CurrentConfigGet();
  const sCImageSensorConfig* record =
      config >= 0 ? filter_.sensor_->ConfigGet(static_cast<unsigned long>(config)) : nullptr;
  return record != nullptr ? record->maxFrameRate : 0xFFFF;
}
// The sensor base offers no delayed-rate query; the sensors of this line apply a rate at once.
bool ClassicProjectorHost::SensorDelaysFrameRate() const { return false; }

bool ClassicProjectorHost::Streaming() const { return filter_.StreamingGet(); }
int32_t ClassicProjectorHost::FrameCount() const { return filter_.frameCount_; }
uint64_t ClassicProjectorHost::FrameStartUs() const { return filter_.frameTimes_.frameStartTimeUs; }
uint32_t ClassicProjectorHost::FramePeriodUs() const { return filter_.frame_.frameTimeUs; }
bool ClassicProjectorHost::ProjectorFrameStartPending() const {
  return filter_.frame_.projectorFirstFrame != 0;
}
SEMA ClassicProjectorHost::ProjectorSemaphore() const {
  return filter_.SemaphoreGet(capture::eICSemaphore::kProjector);
}

uint32_t ClassicProjectorHost::CurrentExposureUs() const { return filter_.projectorExposureUs_; }
void ClassicProjectorHost::SetCurrentExposureUs(uint32_t microseconds) {
  filter_.projectorExposureUs_ = microseconds;
}
uint32_t ClassicProjectorHost::FrameRate() const { return filter_.capture_.frameRate; }
void ClassicProjectorHost::SetFrameRate(uint32_t rate) { filter_.capture_.frameRate = rate; }
uint32_t ClassicProjectorHost::PendingFrameRate() const {
  return filter_.capture_.firstFrame.frameRate;
}
void ClassicProjectorHost::SetPendingFrameRate(uint32_t rate) {
  filter_.capture_.firstFrame.frameRate = rate;
}
uint16_t ClassicProjectorHost::AnalogGain() const {
  const int16_t gain = filter_.capture_.firstFrame.analogGain;
  return gain < 0 ? 0 : static_cast<uint16_t>(gain);
}
void ClassicProjectorHost::SetAnalogGain(uint16_t gain) {
  filter_.capture_.firstFrame.analogGain = static_cast<int16_t>(gain);
}
void ClassicProjectorHost::SetStrobeType(uint32_t type) {
  filter_.capture_.firstFrame.strobeType = type;
}
void ClassicProjectorHost::RaiseFrameErrors(uint16_t flags) {
  filter_.frame_.errorFlags = static_cast<uint16_t>(filter_.frame_.errorFlags | flags);
}
void ClassicProjectorHost::ClearInfraredBracketing() { filter_.ScheduleGet().infraredBracket = 0; }
bool ClassicProjectorHost::InfraredBracketing() const {
  return filter_.schedule_.infraredBracket != 0;
}
void ClassicProjectorHost::AddFloodFrame() { filter_.ProjectorAddFloodFrame(); }

bool ClassicProjectorHost::HasFrame() const { return filter_.currentMeta_ != nullptr; }
ProjectorMode& ClassicProjectorHost::FrameMode() {
  return filter_.currentMeta_->tail.appliedProjector;
}
uint32_t ClassicProjectorHost::FrameExposureUs() const {
  return capture::CaptureExposureOf(*filter_.currentMeta_).exposureUs;
}
void ClassicProjectorHost::SetFrameExposureUs(uint32_t microseconds) {
  capture::sAECaptureBlock block = capture::CaptureExposureOf(*filter_.currentMeta_);
  block.exposureUs = microseconds;
  capture::CaptureExposureSet(*filter_.currentMeta_, block);
}
uint32_t ClassicProjectorHost::FrameStrobeType() const {
  return ExposureField<uint32_t>(*filter_.currentMeta_, kStrobeTypeAt);
}
void ClassicProjectorHost::SetFrameStrobeType(uint32_t type) {
  ExposureFieldSet(*filter_.currentMeta_, kStrobeTypeAt, type);
}
uint32_t ClassicProjectorHost::FrameScannerState() const {
  return capture::ProjectorWordsOf(*filter_.currentMeta_).presenceState;
}
void ClassicProjectorHost::SetFrameScannerState(uint32_t state) {
  capture::sFrameProjectorWords words = capture::ProjectorWordsOf(*filter_.currentMeta_);
  words.presenceState = state;
  capture::ProjectorWordsSet(*filter_.currentMeta_, words);
}
uint32_t ClassicProjectorHost::FrameScannerWindow() const {
  return capture::ProjectorWordsOf(*filter_.currentMeta_).presenceWindow;
}
void ClassicProjectorHost::SetFrameScannerWindow(uint32_t phase) {
  capture::sFrameProjectorWords words = capture::ProjectorWordsOf(*filter_.currentMeta_);
  words.presenceWindow = phase;
  capture::ProjectorWordsSet(*filter_.currentMeta_, words);
}
void ClassicProjectorHost::SetFrameTemperature(uint32_t word) {
  capture::sFrameProjectorWords words = capture::ProjectorWordsOf(*filter_.currentMeta_);
  words.temperature = word;
  capture::ProjectorWordsSet(*filter_.currentMeta_, words);
}
void ClassicProjectorHost::SetFrameAnalogGain(uint16_t gain) {
  ExposureFieldSet(*filter_.currentMeta_, kAnalogGainAt, gain);
}
void ClassicProjectorHost::SetFrameRateWord(uint16_t rate) {
  filter_.currentMeta_->head.frameRate = rate;
}
void ClassicProjectorHost::SetFrameLength(uint32_t lines) {
  ExposureFieldSet(*filter_.currentMeta_, kFrameLengthAt, lines);
}

std::byte* ClassicProjectorHost::ProjectorSection() {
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

void CImageCaptureQ3::ProjectorReset() { projector.ProjectorReset(); }
void CImageCaptureQ3::ProjectorInit() { projector.ProjectorInit(); }
void CImageCaptureQ3::ProjectorRelease() { projector.ProjectorRelease(); }
int CImageCaptureQ3::ProjectorPowerOn() { return projector.ProjectorPowerOn(); }
int CImageCaptureQ3::ProjectorPowerOff() { return projector.ProjectorPowerOff(); }

void CImageCaptureQ3::ProjectorForceOff() {
  if (!StrobeIsProjector()) return;
  static_cast<void>(projector.ProjectorPowerOff());
  strobe_->LockDown();
}

int CImageCaptureQ3::ProjectorLUTUpdate(const q6isp::ProjectorMode* request, uint32_t index,
                                        uint32_t value) {
  return projector.ProjectorLUTUpdate(request, index, value);
}

int CImageCaptureQ3::ProjectorSeqCreate(bool arm) { return projector.ProjectorSeqCreate(arm); }

void CImageCaptureQ3::ProjectorSafetyQuery(uint32_t* state, uint32_t* switchOffs, uint32_t* words,
                                           uint64_t ignored) {
  projector.ProjectorSafetyQuery(state, switchOffs, words, static_cast<unsigned long>(ignored));
}

void CImageCaptureQ3::ProjectorAddFloodFrame() {
  // Exposure time and projector mode: the flood's half pulse at unit gains.
  constexpr uint16_t kFloodUpdate = 0x402;
  constexpr uint16_t kUnityGain = 256;
  floodResult_ = q6isp::sAEMetaData{};
  if (floodPending_ == 0 || sensor_ == nullptr) return;
  floodPending_ = 0;
  q6isp::sAEMetaData& r = floodResult_;
  r.status = kFloodUpdate;
  r.frameCounter = 1;
  r.exposure = static_cast<uint32_t>(uint64_t{projector.Spec().floodPulseWidth / 2} *
                                     sensor_->MainClockGet() / 1'000'000);
  r.analogGain = kUnityGain;
  r.digitalGain = kUnityGain;
  q6isp::CaptureBlockOf(r).sensorDigitalGain = kUnityGain;
  if (currentMeta_ != nullptr) {
    r.vFrameSize = q6isp::projector::ExposureField<uint32_t>(
        *currentMeta_, offsetof(q6isp::sAEMetaData, vFrameSize));
  }
  q6isp::ScheduleFieldsOf(r).projectorMode = static_cast<uint32_t>(projectorModeWord_);
  static_cast<void>(AEUpdateSplitAndEnque(&r, false, nullptr, nullptr, nullptr));
}

void CImageCaptureQ3::ProjectorFrameStart() {
  // The projector times its pulse, latch and window by the sensor's frame time, µs.
  if (sensor_ != nullptr)
    frame_.frameTimeUs = base::SaturateCast<uint32_t>(sensor_->FrameTimeGet());
  static_cast<void>(projector.ProjectorConfigCheck(0));
  static_cast<void>(AEUpdateTrigger(true));
  if (schedule_.infraredBracket == 0) projector.ProjectorControl();
  projector.ProjectorUpdateBrevantWindow();
  static_cast<void>(projector.ProjectorConfigCheck(1));
}

int CImageCaptureQ3::CmdProjectorScriptSet(void* filter, int, size_t, const void* arguments) {
  auto& self = *static_cast<CImageCaptureQ3*>(filter);
  const auto* area = static_cast<const std::byte*>(arguments);
  uint32_t length = 0;
  uint32_t address = 0;
  std::memcpy(&length, area + q6isp::kCICArgumentsOffset, sizeof length);
  std::memcpy(&address, area + q6isp::kCICArgumentsOffset + sizeof length, sizeof address);
  return static_cast<int>(self.projector.CmdProjectorScriptSet(length, address));
}
