// The deferred capture commands that store a value or configure the sensor: they run on the
// filter's task when the main machine reaches a command step. The manual exposure commands are in
// ic_exposure_handlers.cpp.
#include <algorithm>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/ic_handler_args.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3Cmd";

using q6isp::capture::ArgumentAt;

/// Event 5: posted by code 0; no state of the main machine takes it.
constexpr int kTriggerEvent = 5;

/// Bits of the stream configuration word that code 42 sets.
namespace stream_config {
inline constexpr base::Field kPixelFormat{.shift = 16, .width = 8};
inline constexpr base::Field kPackType{.shift = 32, .width = 4};
inline constexpr base::Field kInterfaceMode{.shift = 36, .width = 4};
/// Bit 48 is the flag, bits 49-55 are cleared with it.
inline constexpr base::Field kFlagByte{.shift = 48, .width = 8};
}  // namespace stream_config

/// Bits per pixel of a sensor-interface format for the bandwidth request: 8, 10, 12, 16 for the
/// formats 0, 1, 2, 15, else 14; 16 for any packed format but 0.
uint32_t BitsPerPixelOf(uint32_t format, uint32_t packType) {
  if (packType == 1 && format != 0) return 16;
  switch (format) {
    case 0:
      return 8;
    case 1:
      return 10;
    case 2:
      return 12;
    case 15:
      return 16;
    default:
      return 14;
  }
}

CImageCaptureQ3& FilterOf(void* filter) { return *static_cast<CImageCaptureQ3*>(filter); }

}  // namespace

void CImageCaptureQ3::CmdTrigger(void* filter, int, size_t, const void*) {
  (void)CFSM::PostCallback(FilterOf(filter).fsm_, kTriggerEvent);
}

void CImageCaptureQ3::CmdReset(void* filter, int, size_t, const void*) {
  (void)CFSM::PostCallback(FilterOf(filter).fsm_, ic_fsm::kReset);
}

void CImageCaptureQ3::CmdCaptureSet(void*, int, size_t, const void*) {
  // The capture is set by its configuration (code 6); this code changes nothing.
}

void CImageCaptureQ3::CmdCaptureConfig(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  self.capture_.captureWidth = ArgumentAt<uint16_t>(arguments, 68);
  self.capture_.captureHeight = ArgumentAt<uint16_t>(arguments, 70);
  self.capture_.captureConfigCrop = ArgumentAt<q6isp::wire::sBTRect>(arguments, 72);
  self.capture_.configuredOutputWidth = ArgumentAt<uint16_t>(arguments, 88);
  self.capture_.configuredOutputHeight = ArgumentAt<uint16_t>(arguments, 90);
  self.captureConfigured_ = 1;
}

void CImageCaptureQ3::CmdConfigurationSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  CImageSensor* sensor = self.sensor_;
  if (sensor == nullptr) return;
  const uint32_t k = ArgumentAt<uint32_t>(arguments, 68);
  self.capture_.configIndex = static_cast<int32_t>(k);
  sensor->ConfigUpdate(k);
  const sCImageSensorConfig* config = sensor->ConfigGet(k);
  sensor->ImageDataRegionGet(k, &self.imageRegion_);
  if (config == nullptr) return;
  const bool secondReadout = sensor->IsSifrOnGet(k) != 0;
  self.capture_.captureWidth = config->width;
  self.capture_.captureHeight = config->height;
  self.capture_.sensorPixelFormat = config->pixelFormat;
  // With a second readout the capture takes the image region's height only.
  const uint32_t height = secondReadout ? self.imageRegion_.height.get() : config->height;
  self.captureRect_ = {.x = 0, .y = 0, .width = config->width, .height = height};
  self.regionRect_ = {.x = 0,
                      .y = 0,
                      .width = self.imageRegion_.width.get(),
                      .height = self.imageRegion_.height.get()};
  self.InitProcWindow(config->width, static_cast<unsigned short>(height));
  const uint64_t frameClocks = uint64_t{sensor->TotalVSizeGet()} * config->lineLength;
  self.capture_.frameRate = base::SaturateCast<uint32_t>(
      base::DivideOrZero(uint64_t{config->pixelClock} * 256, frameClocks));
  self.FocusDriverInitCheck();
  self.ComputeCameraCalData();
}

void CImageCaptureQ3::CmdFocusPositionSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint32_t request = ArgumentAt<uint32_t>(arguments, 68);
  const uint16_t target = ArgumentAt<uint16_t>(arguments, 72);
  self.frame_.lastFocusId = request;
  if (self.focus_ == nullptr) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: There is no AF driver!", self.NameGet());
    return;
  }
  if (target == self.focus_->CurrentPositionGet()) {
    self.frame_.lastReachedFocusId = request;
  }
  self.FocusPositionUpdate(target);
  self.commandSettings_.lastFocusTarget = target;
}

void CImageCaptureQ3::CmdStreamingModeSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  if (self.CheckBusySource()) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "SIF for %s still busy!",
                   self.NameGet());
  }
  self.streamingMode_ = ArgumentAt<uint8_t>(arguments, 68);
  // The processor held this command's acknowledgement back: the caller waits for the mode.
  self.CommandRecordAcknowledge(arguments);
}

void CImageCaptureQ3::CmdInitExposureTimeSet(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).initExposureTimeUs_ = ArgumentAt<uint32_t>(arguments, 68);
}

void CImageCaptureQ3::CmdTestPatternConfig(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  if (self.sensor_ == nullptr) return;
  const uint16_t enable = ArgumentAt<uint16_t>(arguments, 68);
  const uint16_t pattern = ArgumentAt<uint16_t>(arguments, 70);
  self.capture_.testPattern = enable != 0 ? pattern : -1;
  if (self.sensor_->VBlankMarginEnabled()) self.sensor_->TestPatternSet(pattern, enable != 0);
}

void CImageCaptureQ3::CmdWarmStartupSet(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).capture_.warmStartup = ArgumentAt<uint8_t>(arguments, 68);
}

void CImageCaptureQ3::CmdSifConfig(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  const uint32_t format = ArgumentAt<uint32_t>(arguments, 68);
  const uint32_t packType = ArgumentAt<uint32_t>(arguments, 72);
  const uint32_t mode = ArgumentAt<uint32_t>(arguments, 76);
  const uint8_t flag = ArgumentAt<uint8_t>(arguments, 80);
  uint64_t word = self.capture_.streamWord;
  word = stream_config::kPixelFormat.with(word, format & 0xFF);
  word = stream_config::kPackType.with(word, packType & 0xF);
  word = stream_config::kInterfaceMode.with(word, mode & 0xF);
  word = stream_config::kFlagByte.with(word, flag != 0 ? 1u : 0u);
  self.capture_.streamWord = word;

  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (self.sensor_ == nullptr || configurator == nullptr) return;
  const sChannelConnectivity* wiring = configurator->ConnectivitiesGet(self.position_);
  if (wiring == nullptr) return;
  // The stream's real-time DMA is its sensor interface's output.
  configurator->SensorRTDmaConfig(static_cast<uint32_t>(self.position_),
                                  static_cast<uint32_t>(wiring->sif), self.capture_.captureWidth,
                                  BitsPerPixelOf(format, packType), self.sensor_->LineTimeGet());
}

void CImageCaptureQ3::CmdSetfileInfoSet(void* filter, int, size_t, const void* arguments) {
  const uint64_t position = FilterOf(filter).position_;
  if (position >= q6isp::capture::kPositionCount) return;
  setfileMainVersion[position] = ArgumentAt<uint32_t>(arguments, 68);
  setfileSubVersion[position] = ArgumentAt<uint32_t>(arguments, 72);
}

void CImageCaptureQ3::CmdLSCTableSourceSet(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).commandSettings_.lscTableSource = ArgumentAt<uint8_t>(arguments, 68);
}

void CImageCaptureQ3::CmdInitFrameRateSet(void* filter, int, size_t, const void* arguments) {
  CImageCaptureQ3& self = FilterOf(filter);
  self.initFrameRate_ = ArgumentAt<uint32_t>(arguments, 68);
  self.capture_.lastStartFrameRate = self.initFrameRate_;
}

void CImageCaptureQ3::CmdSetImageOrientation(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).commandSettings_.imageOrientation = ArgumentAt<int32_t>(arguments, 68);
}

void CImageCaptureQ3::CmdPreviewStreamSet(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).commandSettings_.previewStream = ArgumentAt<uint32_t>(arguments, 68);
}

void CImageCaptureQ3::CmdQudraFullResCaptureEnable(void* filter, int, size_t,
                                                   const void* arguments) {
  FilterOf(filter).quadraFullRes_ = ArgumentAt<uint32_t>(arguments, 68);
}

void CImageCaptureQ3::CmdStatsUseSlinForBLC(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).commandSettings_.statsUseSlinForBLC = ArgumentAt<uint8_t>(arguments, 68);
}

void CImageCaptureQ3::CmdQuadraFullResCaptureConfig(void* filter, int, size_t,
                                                    const void* arguments) {
  FilterOf(filter).commandSettings_.quadraFullResConfig = ArgumentAt<uint8_t>(arguments, 68);
}

void CImageCaptureQ3::CmdAFStatConfig(void* filter, int, size_t, const void* arguments) {
  FilterOf(filter).commandSettings_.afStatConfig = ArgumentAt<uint8_t>(arguments, 68);
}

void CImageCaptureQ3::CmdMultiCamFOVDeltaSet(void* filter, int, size_t, const void* arguments) {
  q6isp::FovFactorsSet(FilterOf(filter).commandSettings_, ArgumentAt<uint16_t>(arguments, 68),
                       ArgumentAt<uint16_t>(arguments, 70));
}

void CImageCaptureQ3::CmdProcWindowSizeSet(void* filter, int, size_t, const void* arguments) {
  const uint32_t window = ArgumentAt<uint32_t>(arguments, 68);
  // Both pointers point into the poster's memory, which waits for the answer.
  const auto* rect =
      reinterpret_cast<const q6isp::wire::sBTRect*>(ArgumentAt<uintptr_t>(arguments, 76));
  const auto* size =
      reinterpret_cast<const q6isp::wire::sRectSize*>(ArgumentAt<uintptr_t>(arguments, 84));
  FilterOf(filter).zoomStaging_.SetProcWindow(window, rect, size);
}

void CImageCaptureQ3::ProcessZoomUpdate(const q6isp::sZoomParam* zoom) {
  if (zoom != nullptr) zoomStaging_.Stage(*zoom);
}
