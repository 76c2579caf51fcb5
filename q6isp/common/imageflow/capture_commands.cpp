// The capture filter's commands as the channel controller posts them: one implementation over the
// command table, which places each setter's arguments in the argument area and copies the
// answered fields back once the filter has acknowledged the command.
#include <cstring>
#include <span>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/IC/CICCommand.h"

using q6isp::ApplyNow;
using q6isp::ArgForm;
using q6isp::CICArgument;
using q6isp::CICCommandRow;
using q6isp::eCICCmd;
using q6isp::kCICCommandAreaOffset;
using q6isp::sCICCommandArea;

namespace {

/// Where message byte `byte` lies in the argument area.
std::span<std::byte> FieldOf(std::span<std::byte> area, const CICArgument& argument) {
  return area.subspan(argument.byte - kCICCommandAreaOffset, argument.width);
}

/// The low `field.size()` bytes of `value`, little-endian as both ports are.
void PutValue(std::span<std::byte> field, uint64_t value) {
  std::memcpy(field.data(), &value, field.size() < sizeof(value) ? field.size() : sizeof(value));
}

/// Commands whose arguments start at byte 52 carry no channel and no apply-now flag.
void PutHead(const CICCommandRow& row, unsigned long channel, bool applyNow,
             sCICCommandArea& area) {
  if (!q6isp::CICCommandCarriesChannel(row.code)) return;
  area.channel = channel;
  switch (row.applyNow) {
    case ApplyNow::kAlways:
      area.applyNow = 1;
      break;
    case ApplyNow::kFromArgument:
    case ApplyNow::kFromSecondArgument:
      area.applyNow = applyNow ? 1 : 0;
      break;
    case ApplyNow::kUnwritten:
      break;
  }
}

void PutArgument(std::span<std::byte> field, const CICArgument& argument, const CICArg& given) {
  if (argument.form == ArgForm::kCopy) {
    if (given.record != nullptr) std::memcpy(field.data(), given.record, field.size());
    return;
  }
  PutValue(field, given.value);
}

void CopyBack(std::span<std::byte> field, const CICArg& given) {
  if (given.kind != CICArg::Kind::kOut || given.out == nullptr) return;
  std::memcpy(given.out, field.data(), given.size < field.size() ? given.size : field.size());
}

}  // namespace

int CICBase::Post(eCICCmd code, unsigned long channel, bool applyNow,
                  std::initializer_list<CICArg> arguments) {
  const CICCommandRow* row = q6isp::CICCommandRowGet(code);
  if (row == nullptr) return -1;
  sCICCommandArea area{};
  const std::span<std::byte> bytes = std::as_writable_bytes(std::span(&area, 1));
  PutHead(*row, channel, applyNow, area);
  const CICArg* given = arguments.begin();
  for (size_t n = 0; n < row->argumentCount; ++n) {
    const CICArgument& argument = row->arguments[n];
    if (argument.form == ArgForm::kFixed) {
      PutValue(FieldOf(bytes, argument), argument.fixed);
      continue;
    }
    // A setter gives every argument of its row but the fixed ones, in row order.
    if (given == arguments.end()) return -1;
    PutArgument(FieldOf(bytes, argument), argument, *given++);
  }
  const int result = Command(code, area);
  if (result != 0) return result;
  given = arguments.begin();
  for (size_t n = 0; n < row->argumentCount; ++n) {
    if (row->arguments[n].form == ArgForm::kFixed) continue;
    CopyBack(FieldOf(bytes, row->arguments[n]), *given++);
  }
  return 0;
}

// The setters whose arguments are not their row's one for one.

uint32_t CICBase::MetaDataSizeGet(unsigned long channel) {
  uint32_t size = 0;
  return Post(eCICCmd::MetaDataSizeGet, channel, true, {CICArg::Pointer(&size)}) == 0 ? size : 0;
}

int CICBase::PowerSupplyInfoGet(unsigned long channel, q6isp::sCICPowerSupplyInfo* info) {
  return Post(eCICCmd::PowerSupplyInfoGet, channel, true,
              {CICArg::Value(info->request.get()), CICArg::Pointer(info)});
}

int CICBase::SensorEnableSideband(unsigned long channel, unsigned char enable,
                                  unsigned char applyNow) {
  return Post(eCICCmd::SensorEnableSideband, channel, applyNow != 0, {CICArg::Value(enable)});
}

int CICBase::SensorHsOutputLevelSet(unsigned long channel, unsigned short level) {
  uint32_t answer = 0;
  return Post(eCICCmd::SensorHsOutputLevelSet, channel, true,
              {CICArg::Value(level), CICArg::Out(&answer)});
}

int CICBase::SensorMipiFreqSet(unsigned long channel, sCICCmdSensorCurrentMipiFreqSet* request) {
  uint32_t taken = 0;
  const int result = Post(eCICCmd::SensorMipiFreqSet, channel, true,
                          {CICArg::Value(request->index.get()), CICArg::Out(&taken)});
  if (result == 0) request->taken = taken;
  return result;
}

int CICBase::SensorChargePumpFreqSet(unsigned long channel,
                                     sCICCmdSensorCurrentChargePumpFreqSet* request) {
  uint32_t taken = 0;
  const int result = Post(eCICCmd::SensorChargePumpFreqSet, channel, true,
                          {CICArg::Value(request->index.get()), CICArg::Out(&taken)});
  if (result == 0) request->taken = taken;
  return result;
}

int CICBase::SensorPixFreqSet(unsigned long channel, sCICCmdSensorCurrentPixFreqSet* request) {
  return Post(eCICCmd::SensorPixFreqSet, channel, true, {CICArg::Value(request->index.get())});
}

int CICBase::SensorCurrentAgileFreqArraySet(unsigned long channel, uint32_t first, uint32_t second,
                                            const void* frequencies, uint32_t* result) {
  return Post(eCICCmd::SensorCurrentAgileFreqArraySet, channel, true,
              {CICArg::Value(first), CICArg::Value(second), CICArg::Pointer(frequencies),
               CICArg::Out(result)});
}

int CICBase::DoFlash(unsigned long channel, const q6isp::sCICFlashParam* parameters) {
  // The filter answers all ones when its flash sequence is busy: the request is refused.
  uint32_t answer = 0;
  const int result =
      Post(eCICCmd::DoFlash, channel, true, {CICArg::Record(parameters), CICArg::Out(&answer)});
  return result | static_cast<int>(answer);
}

int CICBase::DeviceNVMGet(unsigned long channel, eCICDevice device, unsigned char* data,
                          unsigned int length, unsigned int* read) {
  // The length goes out in the field that answers the count read; the offset is 0.
  *read = length;
  return Post(eCICCmd::DeviceNVMGet, channel, true,
              {CICArg::Value(device), CICArg::Pointer(data), CICArg::Value(0), CICArg::Out(read)});
}

// The setters whose arguments are their row's, in order.

int CICBase::InfoGet(unsigned long channel, q6isp::sCICInfo* info) {
  return Post(eCICCmd::InfoGet, channel, true, {CICArg::Pointer(info)});
}

int CICBase::Reset(unsigned long channel, bool applyNow) {
  return Post(eCICCmd::Reset, channel, applyNow, {});
}

int CICBase::ConfigurationSet(unsigned long channel, unsigned int configuration, bool applyNow) {
  return Post(eCICCmd::ConfigurationSet, channel, applyNow, {CICArg::Value(configuration)});
}

int CICBase::CaptureConfig(unsigned long channel, uint16_t mode, uint16_t count,
                           q6isp::wire::sBTRect crop, uint16_t width, uint16_t height,
                           bool applyNow) {
  return Post(eCICCmd::CaptureConfig, channel, applyNow,
              {CICArg::Value(mode), CICArg::Value(count), CICArg::Record(&crop),
               CICArg::Value(width), CICArg::Value(height)});
}

int CICBase::CaptureStart(unsigned long channel) {
  return Post(eCICCmd::CaptureStart, channel, true, {});
}

int CICBase::CapturePrepare(unsigned long channel, eCICStillCapturePrepareType type) {
  return Post(eCICCmd::CapturePrepare, channel, true, {CICArg::Value(type)});
}

int CICBase::CaptureNow(unsigned long channel, const q6isp::sCICCaptureNowOptions* options) {
  return Post(eCICCmd::CaptureNow, channel, true, {CICArg::Record(options)});
}

int CICBase::CreateNewConfig(unsigned long channel, unsigned char base, unsigned short x,
                             unsigned short y, unsigned short width, unsigned short height) {
  return Post(eCICCmd::CreateNewConfig, channel, true,
              {CICArg::Value(base), CICArg::Value(x), CICArg::Value(y), CICArg::Value(width),
               CICArg::Value(height)});
}

int CICBase::StreamingModeGet(unsigned long channel, uint32_t* mode) {
  return Post(eCICCmd::StreamingModeGet, channel, true, {CICArg::Pointer(mode)});
}

int CICBase::ISPConfigured(unsigned long channel, bool configured) {
  return Post(eCICCmd::ISPConfigured, channel, true, {CICArg::Value(configured)});
}

int CICBase::SetfileInfoSet(unsigned long channel, uint32_t address, uint32_t size) {
  return Post(eCICCmd::SetfileInfoSet, channel, true,
              {CICArg::Value(address), CICArg::Value(size)});
}

int CICBase::PreviewScalerSet(unsigned long channel, bool enable) {
  return Post(eCICCmd::PreviewScalerSet, channel, true, {CICArg::Value(enable)});
}

int CICBase::PreviewStreamSet(unsigned long channel, ePreviewStreamSel selection) {
  return Post(eCICCmd::PreviewStreamSet, channel, true, {CICArg::Value(selection)});
}

int CICBase::InitSifrBufferConfig(unsigned long channel) {
  return Post(eCICCmd::InitSifrBufferConfig, channel, true, {});
}

int CICBase::InitExposureTimeSet(unsigned long channel, unsigned int exposureTime, bool applyNow) {
  return Post(eCICCmd::InitExposureTimeSet, channel, applyNow, {CICArg::Value(exposureTime)});
}

int CICBase::InitFrameRateSet(unsigned long channel, unsigned int frameRate) {
  return Post(eCICCmd::InitFrameRateSet, channel, true, {CICArg::Value(frameRate)});
}

int CICBase::QudraFullResCaptureEnable(unsigned long channel, eCICQudraFullCaptureMode mode) {
  return Post(eCICCmd::QudraFullResCaptureEnable, channel, true, {CICArg::Value(mode)});
}

int CICBase::QuadraFullResCaptureConfig(unsigned long channel, bool enable) {
  return Post(eCICCmd::QuadraFullResCaptureConfig, channel, true, {CICArg::Value(enable)});
}

int CICBase::HighFPSAFConfig(unsigned long channel, bool enable) {
  return Post(eCICCmd::HighFPSAFConfig, channel, true, {CICArg::Value(enable)});
}

int CICBase::WaitDeviceReady(unsigned long channel, uint32_t device) {
  return Post(eCICCmd::WaitDeviceReady, channel, true, {CICArg::Value(device)});
}

int CICBase::HighFPSAFRestoreAEEnable(unsigned long channel, bool restore) {
  return Post(eCICCmd::HighFPSAFRestoreAEEnable, channel, true, {CICArg::Value(restore)});
}

int CICBase::SetImageOrientation(unsigned long channel, int orientation) {
  return Post(eCICCmd::SetImageOrientation, channel, true, {CICArg::Value(orientation)});
}

int CICBase::UBCaptureFramePropertySet(unsigned long channel, const uint8_t* captureTypes,
                                       const sAWBReflowParam* reflow, uint32_t frameCount) {
  return Post(eCICCmd::UBCaptureFramePropertySet, channel, true,
              {CICArg::Record(captureTypes), CICArg::Record(reflow), CICArg::Value(frameCount)});
}

int CICBase::VHDREnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::VHDREnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::SBSEnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::SBSEnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::AFStatConfig(unsigned long channel, bool enable) {
  return Post(eCICCmd::AFStatConfig, channel, true, {CICArg::Value(enable)});
}

int CICBase::StatsUseSlinForBLC(unsigned long channel, bool enable) {
  return Post(eCICCmd::StatsUseSlinForBLC, channel, true, {CICArg::Value(enable)});
}

int CICBase::MasterSlaveParamsSet(unsigned long channel, const q6isp::sCICMasterParams& master,
                                  uint8_t slaveCount, const sCIspMultiCamSlaveConfig* slaves) {
  return Post(eCICCmd::MasterSlaveParamsSet, channel, true,
              {CICArg::Record(&master), CICArg::Value(slaveCount), CICArg::Record(slaves)});
}

int CICBase::Zoom1xFESCropSet(unsigned long channel, q6isp::wire::sBTRect crop) {
  return Post(eCICCmd::Zoom1xFESCropSet, channel, true, {CICArg::Record(&crop)});
}

int CICBase::ZoomUpdate(unsigned long channel, const q6isp::sZoomParam* zoom) {
  return Post(eCICCmd::ZoomUpdate, channel, true, {CICArg::Pointer(zoom)});
}

int CICBase::MultiCamZoomUpdate(unsigned long channel, uint8_t count,
                                const q6isp::sMultiCamZoomCmdParam* entries) {
  return Post(eCICCmd::MultiCamZoomUpdate, channel, true,
              {CICArg::Value(count), CICArg::Pointer(entries)});
}

int CICBase::FSCLSizeSet(unsigned long channel, q6isp::wire::sBTRect crop, uint16_t width,
                         uint16_t height) {
  return Post(eCICCmd::FSCLSizeSet, channel, true,
              {CICArg::Record(&crop), CICArg::Value(width), CICArg::Value(height)});
}

int CICBase::ProcWindowSizeSet(unsigned long channel, eProcWindow window,
                               const q6isp::wire::sBTRect* rect,
                               const q6isp::wire::sRectSize* size) {
  return Post(eCICCmd::ProcWindowSizeSet, channel, true,
              {CICArg::Value(window), CICArg::Pointer(rect), CICArg::Pointer(size)});
}

int CICBase::CameraControlROISet(unsigned long channel, q6isp::wire::sBTRect roi) {
  return Post(eCICCmd::CameraControlROISet, channel, true, {CICArg::Record(&roi)});
}

int CICBase::MultiCamFOVDeltaSet(unsigned long channel, int16_t x, int16_t y) {
  return Post(eCICCmd::MultiCamFOVDeltaSet, channel, true, {CICArg::Value(x), CICArg::Value(y)});
}

int CICBase::VisionRawResizeEnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::VisionRawResizeEnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::ManualExposureTimeSet(unsigned long channel, unsigned int exposureTime,
                                   bool applyNow) {
  return Post(eCICCmd::ManualExposureTimeSet, channel, applyNow, {CICArg::Value(exposureTime)});
}

int CICBase::ManualAnalogGainSet(unsigned long channel, unsigned short gain, bool applyNow) {
  return Post(eCICCmd::ManualAnalogGainSet, channel, applyNow, {CICArg::Value(gain)});
}

int CICBase::ManualSensorDigitalGainSet(unsigned long channel, unsigned short gain, bool applyNow) {
  return Post(eCICCmd::ManualSensorDigitalGainSet, channel, applyNow, {CICArg::Value(gain)});
}

int CICBase::ManualDigitalGainSet(unsigned long channel, unsigned short gain, bool applyNow) {
  return Post(eCICCmd::ManualDigitalGainSet, channel, applyNow, {CICArg::Value(gain)});
}

int CICBase::ManualFrameRateSet(unsigned long channel, unsigned short frameRate,
                                eCICManualFrameRateMode mode, bool applyNow) {
  return Post(eCICCmd::ManualFrameRateSet, channel, applyNow,
              {CICArg::Value(frameRate), CICArg::Value(mode)});
}

int CICBase::ManualExposureGainSet(unsigned long channel, unsigned int exposureTime,
                                   unsigned short analogGain, unsigned short sensorDigitalGain,
                                   unsigned short digitalGain, unsigned int frameLength,
                                   unsigned int lineTime, bool applyNow) {
  return Post(
      eCICCmd::ManualExposureGainSet, channel, applyNow,
      {CICArg::Value(exposureTime), CICArg::Value(analogGain), CICArg::Value(sensorDigitalGain),
       CICArg::Value(digitalGain), CICArg::Value(frameLength), CICArg::Value(lineTime)});
}

int CICBase::ManualExposureGainProjectorSet(unsigned long channel, uint32_t exposureTime,
                                            uint16_t analogGain, uint16_t ispGain,
                                            uint16_t digitalGain, uint32_t frameRate,
                                            const q6isp::ProjectorMode* projector, uint32_t tag,
                                            bool applyNow) {
  return Post(eCICCmd::ManualExposureGainProjectorSet, channel, applyNow,
              {CICArg::Value(exposureTime), CICArg::Value(analogGain), CICArg::Value(ispGain),
               CICArg::Value(digitalGain), CICArg::Value(frameRate), CICArg::Value(tag),
               CICArg::Pointer(projector)});
}

int CICBase::ISOChareterizationSet(unsigned long channel, unsigned char index, unsigned int gain,
                                   unsigned int iso) {
  return Post(eCICCmd::ISOChareterizationSet, channel, true,
              {CICArg::Value(index), CICArg::Value(gain), CICArg::Value(iso)});
}

int CICBase::ISOBaseGet(unsigned long channel, unsigned int index, unsigned int* iso) {
  return Post(eCICCmd::ISOBaseGet, channel, true, {CICArg::Value(index), CICArg::Out(iso)});
}

int CICBase::SensorChareterizationSet(unsigned long channel, uint8_t index,
                                      const sSensorNoiseModel* model) {
  return Post(eCICCmd::SensorChareterizationSet, channel, true,
              {CICArg::Value(index), CICArg::Record(model)});
}

int CICBase::SensorHdrRatioSet(unsigned long channel, unsigned short ratio) {
  return Post(eCICCmd::SensorHdrRatioSet, channel, true, {CICArg::Value(ratio)});
}

int CICBase::TestPatternConfig(unsigned long channel, unsigned short pattern, unsigned short value,
                               bool applyNow) {
  return Post(eCICCmd::TestPatternConfig, channel, applyNow,
              {CICArg::Value(pattern), CICArg::Value(value)});
}

int CICBase::WarmStartupSet(unsigned long channel, bool enable, bool applyNow) {
  return Post(eCICCmd::WarmStartupSet, channel, applyNow, {CICArg::Value(enable)});
}

int CICBase::FocusPositionSet(unsigned long channel, uint32_t position, uint16_t mode, bool wait) {
  return Post(eCICCmd::FocusPositionSet, channel, wait,
              {CICArg::Value(position), CICArg::Value(mode)});
}

int CICBase::FocusStepSizeSet(unsigned long channel, uint16_t step, bool wait) {
  return Post(eCICCmd::FocusStepSizeSet, channel, wait, {CICArg::Value(step)});
}

int CICBase::FocusLimitsSet(unsigned long channel, uint16_t low, uint16_t high, bool wait) {
  return Post(eCICCmd::FocusLimitsSet, channel, wait, {CICArg::Value(low), CICArg::Value(high)});
}

int CICBase::FocusConfigGet(unsigned long channel, q6isp::sCICFocusConfig* config) {
  return Post(eCICCmd::FocusConfigGet, channel, true, {CICArg::Pointer(config)});
}

int CICBase::FocusSoftLandingConfigGet(unsigned long channel,
                                       q6isp::sCICFocusSoftLandingConfig* config) {
  return Post(eCICCmd::FocusSoftLandingConfigGet, channel, true, {CICArg::Pointer(config)});
}

int CICBase::FocusSoftLandingConfigSet(unsigned long channel,
                                       const q6isp::sCICFocusSoftLandingConfig* config) {
  return Post(eCICCmd::FocusSoftLandingConfigSet, channel, true, {CICArg::Record(config)});
}

int CICBase::NativeFocusLimitsSet(unsigned long channel, uint16_t low, uint16_t high, bool wait) {
  return Post(eCICCmd::NativeFocusLimitsSet, channel, wait,
              {CICArg::Value(low), CICArg::Value(high)});
}

int CICBase::NativeFocusLimitsGet(unsigned long channel, uint16_t* low, uint16_t* high,
                                  uint16_t* bits, bool wait) {
  return Post(eCICCmd::NativeFocusLimitsGet, channel, wait,
              {CICArg::Pointer(low), CICArg::Pointer(high), CICArg::Pointer(bits)});
}

int CICBase::FocusDACLimitingEnable(unsigned long channel, bool enable, bool wait) {
  return Post(eCICCmd::FocusDACLimitingEnable, channel, wait, {CICArg::Value(enable)});
}

int CICBase::FocusEnable(unsigned long channel, bool enable, uint16_t value, uint32_t* notSupported,
                         bool wait) {
  return Post(eCICCmd::FocusEnable, channel, wait,
              {CICArg::Value(enable), CICArg::Value(value), CICArg::Out(notSupported)});
}

int CICBase::FocusGravityZOverride(unsigned long channel, bool enable, int16_t z, bool wait) {
  return Post(eCICCmd::FocusGravityZOverride, channel, wait,
              {CICArg::Value(enable), CICArg::Value(z)});
}

int CICBase::OisStatusGet(unsigned long channel, sCICOisStatus* status) {
  return Post(eCICCmd::OisStatusGet, channel, true, {CICArg::Out(status)});
}

int CICBase::CameraOisVideoExtendedStroke(unsigned long channel, bool enable) {
  return Post(eCICCmd::CameraOisVideoExtendedStroke, channel, true, {CICArg::Value(enable)});
}

int CICBase::CameraAlignmentCalSet(unsigned long channel, const void* data, unsigned long size) {
  return Post(eCICCmd::CameraAlignmentCalSet, channel, true,
              {CICArg::Pointer(data), CICArg::Value(size)});
}

int CICBase::CameraCalibrationDataSet(unsigned long channel,
                                      const q6isp::sCameraCalibrationData* data) {
  return Post(eCICCmd::CameraCalibrationDataSet, channel, true, {CICArg::Record(data)});
}

int CICBase::LSCTableSourceSet(unsigned long channel, uint8_t source) {
  return Post(eCICCmd::LSCTableSourceSet, channel, true, {CICArg::Value(source)});
}

int CICBase::DeviceReset(unsigned long channel, eCICDevice device) {
  return Post(eCICCmd::DeviceReset, channel, true, {CICArg::Value(device)});
}

int CICBase::DeviceNVMReload(unsigned long channel, eCICDevice device, unsigned long offset,
                             unsigned long length) {
  return Post(eCICCmd::DeviceNVMReload, channel, true,
              {CICArg::Value(device), CICArg::Value(offset), CICArg::Value(length)});
}

int CICBase::DevAccessAllowed(unsigned long channel, unsigned int device, bool* allowed) {
  return Post(eCICCmd::DevAccessAllowed, channel, true,
              {CICArg::Value(device), CICArg::Out(allowed)});
}

int CICBase::NVStorageInfoGet(q6isp::sCICNVStorageInfo* info) {
  return Post(eCICCmd::NVStorageInfoGet, 0, true, {CICArg::Pointer(info)});
}

int CICBase::MetaDataNVMEnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::MetaDataNVMEnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::ErrorCountGet(unsigned long channel, eCICErrorSource source, unsigned int* count) {
  return Post(eCICCmd::ErrorCountGet, channel, true,
              {CICArg::Value(source), CICArg::Pointer(count)});
}

int CICBase::DistortionInfoGet(unsigned long channel, q6isp::sCICCmdDistortionInfo* info) {
  return Post(eCICCmd::DistortionInfoGet, channel, true, {CICArg::Pointer(info)});
}

int CICBase::DistortionDataGet(unsigned long channel, q6isp::sCICCmdDistortionData* data) {
  return Post(eCICCmd::DistortionDataGet, channel, true, {CICArg::Pointer(data)});
}

int CICBase::PowerSupplyValidateConfig(unsigned long channel, uint32_t* result) {
  return Post(eCICCmd::PowerSupplyValidateConfig, channel, true, {CICArg::Out(result)});
}

int CICBase::SensorInstall(unsigned long channel, unsigned int sensor) {
  return Post(eCICCmd::SensorInstall, channel, true, {CICArg::Value(sensor)});
}

int CICBase::SensorInterfaceConfig(unsigned long channel, eFEPixelFormat format,
                                   eFEPixelPackType pack, bool first, bool second) {
  return Post(
      eCICCmd::SensorInterfaceConfig, channel, true,
      {CICArg::Value(format), CICArg::Value(pack), CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::SensorCustomSettingsSet(unsigned long channel, unsigned short count,
                                     const unsigned short* registers, const unsigned char* values) {
  return Post(eCICCmd::SensorCustomSettingsSet, channel, true,
              {CICArg::Value(count), CICArg::Pointer(registers), CICArg::Pointer(values)});
}

int CICBase::SensorTemperatureGet(unsigned long channel, sCICSensorTemp* temperature) {
  return Post(eCICCmd::SensorTemperatureGet, channel, true, {CICArg::Pointer(temperature)});
}

int CICBase::SensorDefectTableGet(unsigned long channel, unsigned int index,
                                  sCImageSensorStaticDefecTableInfo* info, unsigned int* count,
                                  sCIspStaticDPCData* data, bool flag) {
  return Post(eCICCmd::SensorDefectTableGet, channel, true,
              {CICArg::Value(index), CICArg::Pointer(info), CICArg::Out(count),
               CICArg::Pointer(data), CICArg::Value(flag)});
}

int CICBase::SensorFPDCGet(unsigned long channel, sCIspCmdChSensorFPDCGet* record) {
  return Post(eCICCmd::SensorFPDCGet, channel, true, {CICArg::Pointer(record)});
}

int CICBase::SensorPerModuleLSCInfoGet(unsigned long channel, unsigned char* first,
                                       unsigned char* second, unsigned short* size) {
  return Post(eCICCmd::SensorPerModuleLSCInfoGet, channel, true,
              {CICArg::Pointer(first), CICArg::Pointer(second), CICArg::Pointer(size)});
}

int CICBase::SensorPerModuleLSCGet(unsigned long channel, unsigned char* first,
                                   unsigned char* second, float* a, float* b) {
  return Post(
      eCICCmd::SensorPerModuleLSCGet, channel, true,
      {CICArg::Pointer(first), CICArg::Pointer(second), CICArg::Pointer(a), CICArg::Pointer(b)});
}

int CICBase::SensorBLCUpdateSuspend(unsigned long channel) {
  return Post(eCICCmd::SensorBLCUpdateSuspend, channel, true, {});
}

int CICBase::SensorBLCUpdateResume(unsigned long channel) {
  return Post(eCICCmd::SensorBLCUpdateResume, channel, true, {});
}

int CICBase::SensorBLCReadEnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::SensorBLCReadEnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::DynamicBLCEnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::DynamicBLCEnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::DynamicBLCConfig(unsigned long channel, bool enable, unsigned char value) {
  return Post(eCICCmd::DynamicBLCConfig, channel, true,
              {CICArg::Value(enable), CICArg::Value(value)});
}

int CICBase::SensorBlackLevelUpdate(unsigned long channel, uint16_t level) {
  return Post(eCICCmd::SensorBlackLevelUpdate, channel, true, {CICArg::Value(level)});
}

int CICBase::SensorBinningModeSet(unsigned long channel, eImageSensorBinningType type) {
  return Post(eCICCmd::SensorBinningModeSet, channel, true, {CICArg::Value(type)});
}

int CICBase::SensorBinningModeSupportGet(unsigned long channel, unsigned int type,
                                         unsigned int* supported) {
  return Post(eCICCmd::SensorBinningModeSupportGet, channel, true,
              {CICArg::Value(type), CICArg::Pointer(supported)});
}

int CICBase::SensorPublicKey(unsigned long channel, bool flag, unsigned char* key,
                             unsigned int* keySize, unsigned long long nonce,
                             unsigned char* signature, unsigned int signatureSize) {
  return Post(eCICCmd::SensorPublicKey, channel, true,
              {CICArg::Value(nonce), CICArg::Value(flag), CICArg::Pointer(key),
               CICArg::Pointer(keySize), CICArg::Pointer(signature), CICArg::Value(signatureSize)});
}

int CICBase::SensorSecureBootSequenceSet(unsigned long channel, uint32_t address, uint32_t size) {
  return Post(eCICCmd::SensorSecureBootSequenceSet, channel, true,
              {CICArg::Value(address), CICArg::Value(size)});
}

int CICBase::SensorPowerOffCmd(unsigned long channel) {
  return Post(eCICCmd::SensorPowerOffCmd, channel, true, {});
}

int CICBase::SensorPowerOnCmd(unsigned long channel) {
  return Post(eCICCmd::SensorPowerOnCmd, channel, true, {});
}

int CICBase::SensorStreamingStandby(unsigned long channel, bool standby) {
  return Post(eCICCmd::SensorStreamingStandby, channel, true, {CICArg::Value(standby)});
}

int CICBase::SensorValidateConfig(unsigned long channel, uint32_t* result) {
  return Post(eCICCmd::SensorValidateConfig, channel, true, {CICArg::Out(result)});
}

int CICBase::BrindoParamsSet(unsigned long channel, uint32_t kind, const void* parameters) {
  return Post(eCICCmd::BrindoParamsSet, channel, true,
              {CICArg::Value(kind), CICArg::Pointer(parameters)});
}

int CICBase::SensorCurrentMipiFreqGet(unsigned long channel, sCICCurrentMipi* current) {
  return Post(eCICCmd::SensorCurrentMipiFreqGet, channel, true, {CICArg::Pointer(current)});
}

int CICBase::SensorMipiFrequencyGet(unsigned long channel, sCICMipiFreq* frequencies,
                                    unsigned int index) {
  return Post(eCICCmd::SensorMipiFrequencyGet, channel, true,
              {CICArg::Value(index), CICArg::Pointer(frequencies)});
}

int CICBase::SensorCurrentMipiFrequencyTotalGet(unsigned long channel,
                                                sCICCurrCfgMIPITotal* total) {
  return Post(eCICCmd::SensorCurrentMipiFrequencyTotalGet, channel, true, {CICArg::Pointer(total)});
}

int CICBase::SensorCurrentPixFreqGet(unsigned long channel, sCICCurrentPix* current) {
  return Post(eCICCmd::SensorCurrentPixFreqGet, channel, true, {CICArg::Pointer(current)});
}

int CICBase::SensorPixFrequencyGet(unsigned long channel, sCICPixFreq* frequencies,
                                   unsigned int index) {
  return Post(eCICCmd::SensorPixFrequencyGet, channel, true,
              {CICArg::Value(index), CICArg::Pointer(frequencies)});
}

int CICBase::SensorCurrentChargePumpFreqGet(unsigned long channel, sCICCurrentChargePump* current) {
  return Post(eCICCmd::SensorCurrentChargePumpFreqGet, channel, true, {CICArg::Pointer(current)});
}

int CICBase::SensorChargePumpFrequencyGet(unsigned long channel, sCICChargePumpFreq* frequencies,
                                          unsigned int index) {
  return Post(eCICCmd::SensorChargePumpFrequencyGet, channel, true,
              {CICArg::Value(index), CICArg::Pointer(frequencies)});
}

int CICBase::SensorCurrentChargePumpFrequencyTotalGet(unsigned long channel,
                                                      sCICCurrCfgChargePumpTotal* total) {
  return Post(eCICCmd::SensorCurrentChargePumpFrequencyTotalGet, channel, true,
              {CICArg::Pointer(total)});
}

int CICBase::SensorCurrentAgileFreqArrayGet(unsigned long channel,
                                            sCICCurrentAgileFreqArray* current) {
  return Post(eCICCmd::SensorCurrentAgileFreqArrayGet, channel, true, {CICArg::Pointer(current)});
}

int CICBase::SensorAgileFreqArrayTotalGet(unsigned long channel, sCICAgileFreqArrayTotal* total) {
  return Post(eCICCmd::SensorAgileFreqArrayTotalGet, channel, true, {CICArg::Pointer(total)});
}

int CICBase::SensorLpdpFrequencyGet(unsigned long channel, sCICLpdpFreq* frequencies,
                                    unsigned int index) {
  return Post(eCICCmd::SensorLpdpFrequencyGet, channel, true,
              {CICArg::Value(index), CICArg::Pointer(frequencies)});
}

int CICBase::LEDTorchSet(unsigned long channel, unsigned int level) {
  return Post(eCICCmd::LEDTorchSet, channel, true, {CICArg::Value(level)});
}

int CICBase::LEDIndicatorSet(unsigned long channel, unsigned char mode, unsigned char on,
                             unsigned char off) {
  return Post(eCICCmd::LEDIndicatorSet, channel, true,
              {CICArg::Value(mode), CICArg::Value(on), CICArg::Value(off)});
}

int CICBase::LEDTurnOff(unsigned long channel) {
  return Post(eCICCmd::LEDTurnOff, channel, true, {});
}

int CICBase::StrobeNTCStatusGet(unsigned long channel, unsigned char* status) {
  return Post(eCICCmd::StrobeNTCStatusGet, channel, true, {CICArg::Out(status)});
}

int CICBase::StrobeNTCStatusGetEnable(unsigned long channel, bool enable) {
  return Post(eCICCmd::StrobeNTCStatusGetEnable, channel, true, {CICArg::Value(enable)});
}

int CICBase::LEDParmsSet(unsigned long channel, uint16_t type, uint16_t parameter) {
  return Post(eCICCmd::LEDParmsSet, channel, true, {CICArg::Value(type), CICArg::Value(parameter)});
}

int CICBase::LEDTorchManualSet(unsigned long channel, unsigned short current) {
  return Post(eCICCmd::LEDTorchManualSet, channel, true, {CICArg::Value(current)});
}

int CICBase::LEDTorchColorModeSet(unsigned long channel, unsigned char mode, unsigned short value) {
  return Post(eCICCmd::LEDTorchColorModeSet, channel, true,
              {CICArg::Value(mode), CICArg::Value(value)});
}

int CICBase::LEDTorchCurrentsGet(unsigned long channel, unsigned short* first,
                                 unsigned short* second) {
  return Post(eCICCmd::LEDTorchCurrentsGet, channel, true,
              {CICArg::Out(first), CICArg::Out(second)});
}

int CICBase::LEDFlashlightSelectSet(unsigned long channel, unsigned int selection) {
  return Post(eCICCmd::LEDFlashlightSelectSet, channel, true, {CICArg::Value(selection)});
}

int CICBase::LEDPreFlashCurrentSet(unsigned long channel, unsigned short first,
                                   unsigned short second) {
  return Post(eCICCmd::LEDPreFlashCurrentSet, channel, true,
              {CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::LEDMainFlashCurrentSet(unsigned long channel, unsigned short first,
                                    unsigned short second) {
  return Post(eCICCmd::LEDMainFlashCurrentSet, channel, true,
              {CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::LEDTorchCurrentSet(unsigned long channel, unsigned short first,
                                unsigned short second) {
  return Post(eCICCmd::LEDTorchCurrentSet, channel, true,
              {CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::LEDTotalStrobeOverrideSet(unsigned long channel, unsigned int first,
                                       unsigned int second) {
  return Post(eCICCmd::LEDTotalStrobeOverrideSet, channel, true,
              {CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::LEDFlashlightCurrentSet(unsigned long channel, unsigned short first,
                                     unsigned short second) {
  return Post(eCICCmd::LEDFlashlightCurrentSet, channel, true,
              {CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::LEDColorConfigParamsSet(unsigned long channel, unsigned short a, unsigned short b,
                                     unsigned short c, void* parameters) {
  return Post(eCICCmd::LEDColorConfigParamsSet, channel, true,
              {CICArg::Value(a), CICArg::Value(b), CICArg::Value(c), CICArg::Pointer(parameters)});
}

int CICBase::LEDLumaConfigParamsSet(unsigned long channel, unsigned short a, unsigned short b,
                                    void* parameters) {
  return Post(eCICCmd::LEDLumaConfigParamsSet, channel, true,
              {CICArg::Value(a), CICArg::Value(b), CICArg::Pointer(parameters)});
}

int CICBase::LEDPerModuleCalibDataSet(unsigned long channel, const void* data, unsigned long size) {
  return Post(eCICCmd::LEDPerModuleCalibDataSet, channel, true,
              {CICArg::Pointer(data), CICArg::Value(size)});
}

int CICBase::StatusLEDBrightnessManSet(unsigned short brightness) {
  return Post(eCICCmd::StatusLEDBrightnessManSet, 0, true, {CICArg::Value(brightness)});
}

int CICBase::StatusLEDBrightnessManGet(unsigned short* brightness) {
  return Post(eCICCmd::StatusLEDBrightnessManGet, 0, true, {CICArg::Pointer(brightness)});
}

int CICBase::StatusLEDDebugSet(unsigned char mode, unsigned short a, unsigned short b) {
  return Post(eCICCmd::StatusLEDDebugSet, 0, true,
              {CICArg::Value(mode), CICArg::Value(a), CICArg::Value(b)});
}

int CICBase::ProjectorWDTSet(unsigned long channel, uint32_t timeout) {
  return Post(eCICCmd::ProjectorWDTSet, channel, true, {CICArg::Value(timeout)});
}

int CICBase::ProjectorForceOff(unsigned long channel) {
  return Post(eCICCmd::ProjectorForceOff, channel, true, {});
}

int CICBase::ProjectorAllowOn(unsigned long channel) {
  return Post(eCICCmd::ProjectorAllowOn, channel, true, {});
}

int CICBase::ProjectorLUTSet(unsigned long channel, const q6isp::ProjectorMode* mode,
                             uint32_t flag) {
  return Post(eCICCmd::ProjectorLUTSet, channel, true, {CICArg::Record(mode), CICArg::Value(flag)});
}

int CICBase::ProjectorSequenceSet(unsigned long channel, const uint16_t* entries,
                                  const uint16_t* values) {
  return Post(eCICCmd::ProjectorSequenceSet, channel, true,
              {CICArg::Pointer(entries), CICArg::Pointer(values)});
}

int CICBase::ProjectorCalCurrentSet(unsigned long channel, unsigned int* currents) {
  return Post(eCICCmd::ProjectorCalCurrentSet, channel, true, {CICArg::Pointer(currents)});
}

int CICBase::ProjectorSerialNumSet(unsigned long channel, unsigned int kind, const void* serial,
                                   unsigned int size) {
  return Post(eCICCmd::ProjectorSerialNumSet, channel, true,
              {CICArg::Value(kind), CICArg::Value(size), CICArg::Pointer(serial)});
}

int CICBase::ProjectorTemperatureGet(unsigned long channel, q6isp::sCICProjectorTemp* temperature) {
  return Post(eCICCmd::ProjectorTemperatureGet, channel, true, {CICArg::Pointer(temperature)});
}

int CICBase::ProjectorSpecGet(unsigned long channel, uint16_t* vendor, uint16_t* capabilities,
                              uint32_t* currents, uint32_t* delays, uint32_t* widths,
                              uint16_t* entryCount) {
  return Post(eCICCmd::ProjectorSpecGet, channel, true,
              {CICArg::Pointer(vendor), CICArg::Pointer(capabilities), CICArg::Pointer(currents),
               CICArg::Pointer(delays), CICArg::Pointer(widths), CICArg::Pointer(entryCount)});
}

int CICBase::ProjectorRequest(unsigned long channel, uint32_t kind, uint32_t value) {
  // The request's further places (three addresses and a size) stay empty.
  return Post(eCICCmd::ProjectorRequest, channel, true,
              {CICArg::Value(kind), CICArg::Value(value), CICArg::Pointer(nullptr),
               CICArg::Pointer(nullptr), CICArg::Pointer(nullptr), CICArg::Value(0)});
}

int CICBase::ProjectorUsageGet(unsigned long channel, q6isp::wire::sProjectorUsage* usage) {
  return Post(eCICCmd::ProjectorUsageGet, channel, true, {CICArg::Pointer(usage)});
}

int CICBase::ProjectorChangeOTPPage(unsigned long channel, uint32_t page, uint32_t* result) {
  return Post(eCICCmd::ProjectorChangeOTPPage, channel, true,
              {CICArg::Value(page), CICArg::Out(result)});
}

int CICBase::ProjectorEnableTestMode(unsigned long channel, bool enable, uint32_t* result) {
  return Post(eCICCmd::ProjectorEnableTestMode, channel, true,
              {CICArg::Value(enable), CICArg::Out(result)});
}

int CICBase::ProjectorValidateConfig(unsigned long channel, int32_t word, uint32_t* result) {
  return Post(eCICCmd::ProjectorValidateConfig, channel, true,
              {CICArg::Value(word), CICArg::Out(result)});
}

int CICBase::ProjectorScriptSet(unsigned long channel, uint32_t size, uint32_t address) {
  return Post(eCICCmd::ProjectorScriptSet, channel, true,
              {CICArg::Value(size), CICArg::Value(address)});
}

int CICBase::TofPreloadFrameSet(unsigned long channel, const void* first, const void* second) {
  return Post(eCICCmd::TofPreloadFrameSet, channel, true,
              {CICArg::Pointer(first), CICArg::Pointer(second)});
}

int CICBase::TofFrameSet(unsigned long channel, const void* first, const void* second,
                         uint32_t value) {
  return Post(eCICCmd::TofFrameSet, channel, true,
              {CICArg::Pointer(first), CICArg::Pointer(second), CICArg::Value(value)});
}

int CICBase::TofOffsetFrameSet(unsigned long channel, const void* a, const void* b, const void* c,
                               const void* d, uint32_t first, uint32_t second) {
  return Post(eCICCmd::TofOffsetFrameSet, channel, true,
              {CICArg::Pointer(a), CICArg::Pointer(b), CICArg::Pointer(c), CICArg::Pointer(d),
               CICArg::Value(first), CICArg::Value(second)});
}

int CICBase::TofFrameSequenceSet(unsigned long channel, const void* sequence) {
  return Post(eCICCmd::TofFrameSequenceSet, channel, true, {CICArg::Pointer(sequence)});
}

int CICBase::TofComplianceModeSet(unsigned long channel, uint32_t mode, bool enable) {
  return Post(eCICCmd::TofComplianceModeSet, channel, true,
              {CICArg::Value(mode), CICArg::Value(enable)});
}

int CICBase::TofBuiltinSequenceSet(unsigned long channel, uint32_t a, uint32_t b, uint32_t c,
                                   uint32_t d, uint32_t e) {
  return Post(
      eCICCmd::TofBuiltinSequenceSet, channel, true,
      {CICArg::Value(a), CICArg::Value(b), CICArg::Value(c), CICArg::Value(d), CICArg::Value(e)});
}

int CICBase::Replay(unsigned long channel, const char* name, unsigned long size, bool loop,
                    eReplayInputOption option, const char* second, CBuffer* buffer,
                    CBuffer* metadata) {
  return Post(
      eCICCmd::Replay, channel, true,
      {CICArg::Pointer(name), CICArg::Value(size), CICArg::Value(loop), CICArg::Value(option),
       CICArg::Pointer(second), CICArg::Pointer(buffer), CICArg::Pointer(metadata)});
}

int CICBase::ReplayPixelFormatGet(unsigned long channel, eFEPixelFormat* format,
                                  eFEPixelPackType* pack, bool* flag,
                                  eDMACompandExpandType* compand) {
  return Post(eCICCmd::ReplayPixelFormatGet, channel, true,
              {CICArg::Pointer(format), CICArg::Pointer(pack), CICArg::Pointer(flag),
               CICArg::Pointer(compand)});
}

int CICBase::ReplaySifDMAEn(unsigned long channel, bool enable) {
  return Post(eCICCmd::ReplaySifDMAEn, channel, true, {CICArg::Value(enable)});
}
