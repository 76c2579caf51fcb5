// Direct commands whose work is another concern's operation of the filter: the defect table with
// its binning, the devices' resets, a sensor's installation, an HDR ratio through the exposure
// schedule, the test and boot scripts, the stabiliser's alignment and stroke, and the projector's
// usage.
#include <cstring>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "q6isp/filters/IC/direct_commands.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/wire/projector_commands.h"

namespace {
// DeviceReset's devices.
constexpr uint32_t kResetSensor = 0;
constexpr uint32_t kResetFocus = 1;
constexpr uint32_t kResetStrobe = 2;
/// The update flags of an HDR-ratio request.
constexpr uint16_t kHdrRatioFlags = 0x1E;
}  // namespace

struct CImageCaptureQ3::HookCommands {
  using Call = DirectCall;

  // 46: without a sensor the table's description is zero.
  static void DefectTable(CImageCaptureQ3& f, Call& call) {
    auto* info = call.Pointer<sCImageSensorStaticDefecTableInfo>(76);
    if (f.sensor_ == nullptr) {
      if (info != nullptr) *info = {};
      return;
    }
    auto* count = reinterpret_cast<unsigned int*>(call.At(84));
    f.sensor_->StaticDefectTableGet(call.Arg<uint32_t>(68), info, count,
                                    call.Pointer<sCIspStaticDPCData>(92));
    if (call.Arg<uint8_t>(100) != 0 && info != nullptr) f.UpdateDPCForSIFBinning(info);
  }

  // 69.
  static void DeviceReset(CImageCaptureQ3& f, Call& call) {
    switch (call.Arg<uint32_t>(68)) {
      case kResetSensor:
        if (f.sensor_ != nullptr) (void)f.sensor_->Reset();
        break;
      case kResetFocus:
        if (f.focus_ != nullptr) f.FocusDriverReset();
        break;
      case kResetStrobe:
        if (f.strobe_ != nullptr) (void)f.strobe_->Reset();
        break;
      default:
        break;
    }
  }

  // 75: a set-up filter is taken down first, and the module read again after; the real sensor
  // back (id 0) is not supported and installs nothing, so the devices stay.
  static void SensorInstall(CImageCaptureQ3& f, Call& call) {
    const auto id = call.Arg<uint32_t>(68);
    if (f.hostMetaInitialised_ != 0 && id != capture_discovery::kRealSensorId) {
      f.DeInitialization();
      f.moduleInfoRead_ = 0;
    }
    (void)f.InstallFakeSensor(id);
  }

  // 83: the current frame's exposure with the new ratio, scheduled as its own update.
  static void HdrRatio(CImageCaptureQ3& f, Call& call) {
    if (f.currentMeta_ == nullptr) return;
    // The record is the first 8,008 bytes from the frame's exposure section.
    static_assert(offsetof(q6isp::sMetaData, exposure) + sizeof(f.hdrRatioRequest_) <=
                  sizeof(q6isp::sMetaData));
    std::memcpy(&f.hdrRatioRequest_, &f.currentMeta_->exposure, sizeof(f.hdrRatioRequest_));
    q6isp::sAEMetaData& request = f.hdrRatioRequest_.core;
    q6isp::capture::sAECaptureBlock& block = q6isp::CaptureBlockOf(request);
    block.sequenceActive = 0;
    block.lastOfSequence = 0;
    request.status = kHdrRatioFlags;
    request.hdrExposureRatio = call.Arg<uint16_t>(68);
    (void)f.AEUpdateSplitAndEnque(&request, false, nullptr, nullptr, nullptr);
  }

  static void AfTestScript(CImageCaptureQ3& f, Call& call) {
    CmdAFTestScriptSet(&f, call.code, call.length, call.area);
  }
  static void SecureBootSequence(CImageCaptureQ3& f, Call& call) {
    call.result = CmdSensorSecureBootSeqSet(&f, call.code, call.length, call.area);
  }

  static void AlignmentCalibration(CImageCaptureQ3& f, Call& call) {
    f.CameraAlignmentCalibrationDataSet(call.Pointer<const void>(68));
  }
  static void ExtendedStroke(CImageCaptureQ3& f, Call& call) {
    f.CameraOisExtendedStrokeSet(call.Arg<uint8_t>(68) != 0);
  }

  // 149: the eight pulse counters, then the four stream-pause counters widened.
  static void ProjectorUsage(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::wire::sProjectorUsage>(68);
    if (out == nullptr) return;
    const q6isp::projector::UsageCounters& usage = f.projector.Usage();
    out->dotHigh = usage.channel1High;
    out->dotLow = usage.channel1Low;
    out->spotHigh = usage.channel2High;
    out->spotLow = usage.channel2Low;
    out->flood = usage.channel3;
    out->pulsesA = usage.channel4;
    out->pulsesB = usage.channel5;
    out->shutdowns = usage.withoutFiring;
    for (size_t n = 0; n < 4; ++n) out->counters[n] = f.pause_.durations[n];
  }

  static constexpr DirectRow kRows[] = {
      {46, &DefectTable},           {69, &DeviceReset},
      {75, &SensorInstall},         {83, &HdrRatio},
      {121, &AfTestScript},         {123, &SecureBootSequence},
      {134, &AlignmentCalibration}, {149, &ProjectorUsage},
      {168, &ExtendedStroke},
  };
};

std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::HookRows() {
  return HookCommands::kRows;
}
