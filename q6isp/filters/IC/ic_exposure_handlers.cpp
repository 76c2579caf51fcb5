// The manual exposure, gain and frame-rate commands (codes 18, 21-24, 92, 93) and the capture
// prepare (166). Before streaming starts they store first-frame values; while streaming they build
// an exposure result from the command and the current frame and hand it to the exposure schedule,
// so that a manual setting reaches the sensor at a frame edge as an automatic one does.
#include <cstring>
#include <optional>
#include <utility>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/ic_handler_args.h"
#include "q6isp/filters/IC/ic_manual_exposure.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_records.h"

namespace {

using q6isp::sAEMetaData;
using q6isp::capture::ArgumentAt;
using q6isp::capture::ArgumentSet;
namespace update = q6isp::ae_update;

constexpr uint16_t kUnity = 0x100;
/// Code 92's exposure that stands for the projector's own exposure time.
constexpr uint32_t kProjectorExposureMarker = 0xCA1B;
/// Code 92's default target word A.
constexpr uint32_t kTargetWordUnset = 0xDEADBEEF;
constexpr uint16_t kExposureGainFlags = update::kExposure | update::kAnalogGain | update::kIspGain |
                                        update::kFrameLength | update::kDigitalGain;  // 0x3E.
constexpr uint16_t kRateFlags =
    update::kExposure | update::kAnalogGain | update::kIspGain | update::kFrameLength;  // 0x1E.

CImageCaptureQ3& FilterOf(void* filter) { return *static_cast<CImageCaptureQ3*>(filter); }

}  // namespace

std::optional<sAEMetaData> CImageCaptureQ3::FrameExposureGet() {
  const q6isp::sMetaData* frame = FrameRecordGet();
  if (frame == nullptr) return std::nullopt;
  return q6isp::AERecordOf(frame->exposure);
}

const sCImageSensorConfig* CImageCaptureQ3::SensorCurrentConfig() const {
  if (sensor_ == nullptr) return nullptr;
  const int index = sensor_->CurrentConfigGet();
  return index < 0 ? nullptr : sensor_->ConfigGet(static_cast<unsigned long>(index));
}

void CImageCaptureQ3::ManualSubmit(sAEMetaData& record, bool haveFrame) {
  q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(record);
  block.requestCounter = haveFrame ? schedule_.lastRequestCounter : 0;
  record.currentEIT =
      q6isp::ExposureBookkeeping(record.analogGain, record.exposure, record.digitalGain,
                                 block.sensorDigitalGain, block.hdrSecondary);
  (void)AEUpdateSplitAndEnque(&record, false, nullptr, nullptr, nullptr);
}

void CImageCaptureQ3::CmdExposureTimeSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint32_t exposureUs = ArgumentAt<uint32_t>(arguments, 68);
  if (self.capture_.streamingStarted == 0) {
    self.capture_.initial.exposureUs = exposureUs;
    return;
  }
  if (self.flashRequested_ != 0 || self.sensor_ == nullptr) return;
  const std::optional<sAEMetaData> frame = self.FrameExposureGet();
  sAEMetaData& record = self.aeManual_.core;
  record = {};
  q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(record);
  record.status = update::kExposure;
  record.exposure = static_cast<uint32_t>(
      q6isp::ExposureClocks(static_cast<uint32_t>(self.sensor_->PixelClockGet()), exposureUs));
  record.analogGain = frame ? frame->analogGain : kUnity;
  block.sensorDigitalGain = frame ? q6isp::CaptureBlockOf(*frame).sensorDigitalGain.get() : kUnity;
  record.digitalGain = frame ? frame->digitalGain : kUnity;
  record.hdrExposureRatio = frame ? frame->hdrExposureRatio : kUnity;
  block.hdrSecondary = frame ? q6isp::CaptureBlockOf(*frame).hdrSecondary.get() : kUnity;
  // Without a frame-length cap the exposure is only quantised and raised to the minimum.
  self.AdjustExposure(&record, true);
  if (const sCImageSensorConfig* config = self.SensorCurrentConfig()) {
    record.vFrameSize = q6isp::FreeFrameLength(q6isp::ModeTermsOf(*config), record.exposure);
    record.status |= update::kFrameLength;
  }
  self.ManualSubmit(record, frame.has_value());
}

void CImageCaptureQ3::ManualGainSet(int code, const void* arguments) {
  const uint16_t gain = ArgumentAt<uint16_t>(arguments, 68);
  if (code == static_cast<int>(q6isp::eCICCmd::ManualAnalogGainSet))
    initialAnalogGain_ = static_cast<int16_t>(gain);
  if (flashRequested_ != 0 || sensor_ == nullptr) return;
  const std::optional<sAEMetaData> frame = FrameExposureGet();
  sAEMetaData& record = aeManual_.core;
  record = {};
  q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(record);
  const q6isp::capture::sAECaptureBlock* frameBlock =
      frame ? &q6isp::CaptureBlockOf(*frame) : nullptr;
  // What every gain command takes of the frame: the exposure, the HDR secondary value and the
  // inverse binning gain.
  record.exposure = frame ? frame->exposure : 1;
  block.hdrSecondary = frameBlock != nullptr ? frameBlock->hdrSecondary.get() : kUnity;
  record.binningGain = frame ? frame->binningGain : kUnity;
  switch (static_cast<q6isp::eCICCmd>(code)) {
    case q6isp::eCICCmd::ManualAnalogGainSet:
      record.status = update::kAnalogGain;
      record.analogGain = gain;
      block.sensorDigitalGain = kUnity;
      record.digitalGain = kUnity;
      AdjustAEGains(&record);
      break;
    case q6isp::eCICCmd::ManualSensorDigitalGainSet:
      // The ISP gain stays 0.
      record.status = update::kDigitalGain;
      block.sensorDigitalGain = gain;
      record.analogGain = frame ? frame->analogGain : kUnity;
      break;
    default:
      record.status = update::kIspGain;
      record.digitalGain = gain;
      record.analogGain = frame ? frame->analogGain : kUnity;
      block.sensorDigitalGain =
          frameBlock != nullptr ? frameBlock->sensorDigitalGain.get() : kUnity;
      break;
  }
  ManualSubmit(record, frame.has_value());
}

void CImageCaptureQ3::CmdAGCSet(void* filter, int code, size_t, const void* arguments) {
  FilterOf(filter).ManualGainSet(code, arguments);
}
void CImageCaptureQ3::CmdSDGCSet(void* filter, int code, size_t, const void* arguments) {
  FilterOf(filter).ManualGainSet(code, arguments);
}
void CImageCaptureQ3::CmdDGCSet(void* filter, int code, size_t, const void* arguments) {
  FilterOf(filter).ManualGainSet(code, arguments);
}

uint32_t CImageCaptureQ3::ProjectorExposureUs(uint32_t exposureUs) const {
  if (exposureUs != kProjectorExposureMarker || !ProjectorAttached()) return exposureUs;
  ProjectorSpec spec{};
  return strobe_->GetProjectorSpec(&spec) == 0 ? spec.pulseDuration : exposureUs;
}

void CImageCaptureQ3::CmdExposureGainSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint32_t exposureUs = self.ProjectorExposureUs(ArgumentAt<uint32_t>(arguments, 68));
  ArgumentSet(arguments, 68, exposureUs);
  const uint16_t analogGain = ArgumentAt<uint16_t>(arguments, 72);
  const uint16_t sensorDigitalGain = ArgumentAt<uint16_t>(arguments, 74);
  const uint16_t ispGain = ArgumentAt<uint16_t>(arguments, 76);
  const uint32_t rate = ArgumentAt<uint32_t>(arguments, 80);
  if (self.capture_.streamingStarted == 0) {
    self.capture_.initial.exposureUs = exposureUs;
    self.initialAnalogGain_ = static_cast<int16_t>(analogGain);
    self.capture_.initial.sensorDigitalGain = static_cast<int16_t>(sensorDigitalGain);
    self.capture_.initial.ispGain = static_cast<int16_t>(ispGain);
    self.initialFrameRate_ = rate;
    return;
  }
  const sCImageSensorConfig* config = self.SensorCurrentConfig();
  if (self.flashRequested_ != 0 || config == nullptr) return;
  const q6isp::sManualModeTerms mode = q6isp::ModeTermsOf(*config);
  const std::optional<sAEMetaData> frame = self.FrameExposureGet();

  sAEMetaData& record = self.aeManual_.core;
  record = {};
  q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(record);
  const uint64_t clockMicroseconds = self.sensor_->PixelClockGet() * exposureUs;
  record.exposure = static_cast<uint32_t>(clockMicroseconds / 1'000'000);
  record.sifrPresent =
      self.sensor_->IsSifrOnGet(static_cast<unsigned long>(self.sensor_->CurrentConfigGet())) != 0
          ? 1
          : 0;
  const q6isp::sSecondReadoutPlan second =
      q6isp::SecondReadoutPlan(record.sifrPresent != 0, clockMicroseconds, exposureUs, rate,
                               self.capture_.frameRate, self.sensor_->LineTimeGet());
  record.vFrameSize =
      rate == 0 ? q6isp::FreeFrameLength(mode, uint64_t{record.exposure} + second.exposure)
                : q6isp::RateFrameLength(mode, rate);
  record.analogGain = analogGain;
  block.sensorDigitalGain = sensorDigitalGain;
  record.digitalGain = ispGain;
  self.SecondReadoutSet(record, second, analogGain, sensorDigitalGain, ispGain);
  block.targetWord[1] = ArgumentAt<uint32_t>(arguments, 84);
  self.ExposureGainFinish(record, frame);
}

void CImageCaptureQ3::SecondReadoutSet(sAEMetaData& record, const q6isp::sSecondReadoutPlan& plan,
                                       uint16_t analogGain, uint16_t sensorDigitalGain,
                                       uint16_t ispGain) {
  const bool used = plan.exposure != 0;
  record.sifrExposure = plan.exposure;
  record.sifrRDOffset = plan.readoutOffset;
  record.sifrAnalogGain = used ? analogGain : 0;
  record.sifrDigitalGain = used ? sensorDigitalGain : 0;
  record.sifrIspGain = used ? ispGain : 0;
  record.sifrSkip = used ? 1 : 0;
  record.sifrOn = 0;
}

void CImageCaptureQ3::ExposureGainFinish(sAEMetaData& record,
                                         const std::optional<sAEMetaData>& frame) {
  q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(record);
  record.status = static_cast<uint16_t>(record.status | kExposureGainFlags);
  record.hdrExposureRatio = frame ? frame->hdrExposureRatio : kUnity;
  block.hdrSecondary = frame ? q6isp::CaptureBlockOf(*frame).hdrSecondary.get() : kUnity;
  record.binningGain = frame ? frame->binningGain : kUnity;
  block.targetWord[0] =
      frame ? q6isp::CaptureBlockOf(*frame).targetWord[0].get() : kTargetWordUnset;
  AdjustExposure(&record, false);
  AdjustAEGains(&record);
  ManualSubmit(record, frame.has_value());
}

void CImageCaptureQ3::CmdExposureGainProjectorSet(void* filter, int, size_t,
                                                  const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint32_t exposureUs = ArgumentAt<uint32_t>(arguments, 68);
  self.capture_.initial.exposureUs = exposureUs;
  const sCImageSensorConfig* config = self.SensorCurrentConfig();
  if (self.flashRequested_ != 0 || config == nullptr) return;
  const q6isp::sManualModeTerms mode = q6isp::ModeTermsOf(*config);
  const uint32_t rate = ArgumentAt<uint32_t>(arguments, 80);
  const std::optional<sAEMetaData> frame = self.FrameExposureGet();

  q6isp::sAEMetaDataExt& extended = self.aeManualExtended_.record;
  self.aeManualExtended_ = {};
  sAEMetaData& record = extended.core;
  q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(record);
  record.exposure = static_cast<uint32_t>(
      q6isp::ExposureClocks(static_cast<uint32_t>(self.sensor_->PixelClockGet()), exposureUs));
  // This command keeps only the low 16 bits of a rate's frame length.
  record.vFrameSize = rate == 0 ? q6isp::FreeFrameLength(mode, record.exposure)
                                : q6isp::RateFrameLength(mode, rate) & 0xFFFF;
  record.analogGain = ArgumentAt<uint16_t>(arguments, 72);
  block.sensorDigitalGain = ArgumentAt<uint16_t>(arguments, 74);
  record.digitalGain = ArgumentAt<uint16_t>(arguments, 76);
  const auto* row =
      reinterpret_cast<const q6isp::ProjectorMode*>(ArgumentAt<uintptr_t>(arguments, 92));
  if (row != nullptr) extended.strobe.applied.projector = *row;
  block.targetWord[1] = ArgumentAt<uint32_t>(arguments, 84);
  // The projector row goes with the exposure.
  record.status = update::kProjectorRow;
  self.ExposureGainFinish(record, frame);
}

void CImageCaptureQ3::CmdFrameRateSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint16_t rate = ArgumentAt<uint16_t>(arguments, 68);
  const uint32_t mode = ArgumentAt<uint32_t>(arguments, 72);
  if (self.flashRequested_ != 0 || self.sensor_ == nullptr) return;
  const sCImageSensorConfig* config =
      self.capture_.configIndex < 0
          ? nullptr
          : self.sensor_->ConfigGet(static_cast<unsigned long>(self.capture_.configIndex));
  const q6isp::sMetaData* frame = self.FrameRecordGet();
  if (config == nullptr || self.sensor_->CurrentConfigGet() < 0 || frame == nullptr) return;
  // Mode 0 only raises the rate; any other mode sets every rate.
  if (mode == 0 && rate <= self.capture_.frameRate) return;

  sAEMetaData& record = self.aeManual_.core;
  record = q6isp::AERecordOf(frame->exposure);
  q6isp::CaptureBlockOf(record).sequenceActive = 0;
  q6isp::CaptureBlockOf(record).lastOfSequence = 0;
  const q6isp::sRateChange change =
      q6isp::FrameRateChange(q6isp::ModeTermsOf(*config), rate, record.exposure);
  record.vFrameSize = change.frameLength;
  record.exposure = change.exposure;
  record.status = kRateFlags;
  (void)self.AEUpdateSplitAndEnque(&record, false, nullptr, nullptr, nullptr);
  self.capture_.frameRate = rate;
  self.capture_.lastStartFrameRate = rate;
}

void CImageCaptureQ3::CmdCapturePrepare(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint32_t type = ArgumentAt<uint32_t>(arguments, 68);
  if (type == 0 && self.quadraFullRes_ == 1) {
    if (const std::optional<sAEMetaData> frame = self.FrameExposureGet()) {
      // The context buffer's pending word is cleared and the frame's exposure kept for the
      // return from the full-resolution capture.
      self.csPending_ = 0;
      self.SaveEitParams(&self.schedule_.RestoreRecord(), &*frame, 0, 0);
    }
  }
  if (CFSM::Get(self.fsmFlash_) == 0) {
    self.commandSettings_.capturePrepareAckPending = 0;
    self.CommandRecordAcknowledge(arguments);
    return;
  }
  // The flash sequence's completion acknowledges the command (CapturePrepareAcknowledge).
  self.commandSettings_.capturePrepareAckPending = 1;
  std::memcpy(&self.capturePrepareToken_,
              static_cast<const std::byte*>(arguments) + q6isp::capture::kCommandTokenOffset,
              sizeof self.capturePrepareToken_);
}

void CImageCaptureQ3::CapturePrepareAcknowledge() {
  if (commandSettings_.capturePrepareAckPending == 0) return;
  commandSettings_.capturePrepareAckPending = 0;
  TokenAcknowledge(std::exchange(capturePrepareToken_, {}));
}
