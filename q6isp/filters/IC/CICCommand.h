// The capture filters' commands: what `CICBase`'s setters post to a capture filter's task. A
// command's argument area starts at byte 52 of the message: the camera channel, the apply-now
// flag, and from byte 68 the command's own arguments and replies (the capture processor's payload
// offset is the message byte less 52). Four commands carry no channel; their arguments start at
// byte 52. Pointer arguments point into the poster's memory, which waits for the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/wire.h"
#include "q6isp/wire/geometry.h"

namespace q6isp {

using base::Le;

/// Command codes, named after the setter that posts them.
enum class eCICCmd : uint32_t {
  Reset = 1,
  ConfigurationGet = 2,
  ConfigurationCurrentGet = 3,
  ConfigurationSet = 4,
  CaptureConfig = 6,
  CaptureStart = 7,
  StreamingStart = 8,
  CaptureStop = 9,
  FocusPositionSet = 10,
  FocusStepSizeSet = 11,
  FocusLimitsSet = 12,
  FocusConfigGet = 13,
  FocusSoftLandingConfigSet = 14,
  FocusSoftLandingConfigGet = 15,
  StreamingModeSet = 16,
  StreamingModeGet = 17,
  ManualExposureTimeSet = 18,
  InitExposureTimeSet = 20,
  ManualAnalogGainSet = 21,
  ManualSensorDigitalGainSet = 22,
  ManualDigitalGainSet = 23,
  ManualFrameRateSet = 24,
  TestPatternConfig = 25,
  HwInfoGet = 26,
  InfoGet = 27,
  DeviceNVMGet = 28,
  DeviceNVMReload = 29,
  WarmStartupSet = 30,
  LEDTorchSet = 33,
  LEDIndicatorSet = 34,
  LEDTurnOff = 35,
  DoFlash = 36,
  StrobeNTCStatusGet = 37,
  StrobeNTCStatusGetEnable = 38,
  LEDParmsSet = 39,
  SensorCustomSettingsSet = 40,
  SensorTemperatureGet = 41,
  SensorInterfaceConfig = 42,
  ISPConfigured = 44,
  SetfileInfoSet = 45,
  SensorDefectTableGet = 46,
  SensorCurrentMipiFreqGet = 47,
  SensorMipiFrequencyGet = 48,
  SensorMipiFreqSet = 49,
  SensorCurrentMipiFrequencyTotalGet = 50,
  SensorCurrentChargePumpFreqGet = 51,
  SensorChargePumpFrequencyGet = 52,
  SensorChargePumpFreqSet = 53,
  SensorCurrentChargePumpFrequencyTotalGet = 54,
  SensorCurrentAgileFreqArrayGet = 55,
  SensorCurrentAgileFreqArraySet = 56,
  SensorAgileFreqArrayTotalGet = 57,
  SensorChareterizationSet = 59,
  ISOChareterizationSet = 60,
  ISOBaseGet = 61,
  LSCTableSourceSet = 62,
  SensorPerModuleLSCInfoGet = 63,
  SensorPerModuleLSCGet = 64,
  SensorCurrentPixFreqGet = 65,
  SensorPixFrequencyGet = 66,
  SensorPixFreqSet = 67,
  ErrorCountGet = 68,
  DeviceReset = 69,
  SensorBLCUpdateSuspend = 70,
  SensorBLCUpdateResume = 71,
  DynamicBLCEnable = 72,
  DynamicBLCConfig = 73,
  SensorBLCReadEnable = 74,
  SensorInstall = 75,
  SensorPublicKey = 76,
  SensorFPDCGet = 77,
  LEDTorchManualSet = 78,
  LEDTorchColorModeSet = 79,
  LEDTorchCurrentsGet = 80,
  HighFPSAFConfig = 81,
  HighFPSAFRestoreAEEnable = 82,
  SensorHdrRatioSet = 83,
  SensorBinningModeSet = 84,
  SensorBinningModeSupportGet = 85,
  MetaDataNVMEnable = 86,
  MetaDataSizeGet = 87,
  InitFrameRateSet = 88,
  PropertyWrite = 89,
  PropertyRead = 90,
  RegisterBankOpModeSet = 91,
  ManualExposureGainSet = 92,
  ManualExposureGainProjectorSet = 93,
  Zoom1xFESCropSet = 94,
  ZoomUpdate = 95,
  MultiCamZoomUpdate = 96,
  FSCLSizeSet = 97,
  ProcWindowSizeSet = 98,
  OisStatusGet = 105,
  ProjectorScriptSet = 122,
  SensorSecureBootSequenceSet = 123,
  SetImageOrientation = 133,
  CameraAlignmentCalSet = 134,
  PDAFInfoGet = 135,
  FocusDACLimitingEnable = 136,
  SensorEnableSideband = 137,
  ProjectorWDTSet = 138,
  ProjectorForceOff = 139,
  ProjectorAllowOn = 140,
  ProjectorLUTSet = 141,
  ProjectorSequenceSet = 142,
  ProjectorCalCurrentSet = 143,
  ProjectorSerialNumSet = 144,
  ProjectorTemperatureGet = 145,
  ProjectorSpecGet = 146,
  ProjectorRequest = 147,
  BrindoParamsSet = 148,
  ProjectorUsageGet = 149,
  ProjectorChangeOTPPage = 150,
  ProjectorEnableTestMode = 151,
  PreviewStreamSet = 152,
  QudraFullResCaptureEnable = 153,
  CaptureNow = 154,
  CreateNewConfig = 155,
  StatusLEDBrightnessManSet = 156,
  StatusLEDBrightnessManGet = 157,
  StatusLEDDebugSet = 158,
  NVStorageInfoGet = 159,
  SensorPowerOffCmd = 160,
  SensorPowerOnCmd = 161,
  FocusEnable = 162,
  StatsUseSlinForBLC = 163,
  QuadraFullResCaptureConfig = 164,
  FocusGravityZOverride = 165,
  CapturePrepare = 166,
  AFStatConfig = 167,
  CameraOisVideoExtendedStroke = 168,
  NativeFocusLimitsSet = 169,
  NativeFocusLimitsGet = 170,
  LEDFlashlightSelectSet = 172,
  LEDPreFlashCurrentSet = 173,
  LEDMainFlashCurrentSet = 174,
  LEDTorchCurrentSet = 175,
  LEDTotalStrobeOverrideSet = 176,
  LEDFlashlightCurrentSet = 177,
  DistortionInfoGet = 178,
  LEDColorConfigParamsSet = 179,
  LEDLumaConfigParamsSet = 180,
  LEDPerModuleCalibDataSet = 181,
  SensorBlackLevelUpdate = 182,
  DistortionDataGet = 183,
  SensorHsOutputLevelSet = 184,
  PowerSupplyInfoGet = 185,
  SBSEnable = 186,
  ProjectorValidateConfig = 187,
  SensorValidateConfig = 188,
  PowerSupplyValidateConfig = 189,
  VisionRawResizeEnable = 190,
  DevAccessAllowed = 191,
  Replay = 192,
  ReplayPixelFormatGet = 193,
  ReplaySifDMAEn = 194,
  PostStreamingStart = 195,
  MultiCamFOVDeltaSet = 196,
  PreviewScalerSet = 197,
  CameraCalibrationDataSet = 198,
  SensorInfoGet = 199,
  CameraControlROISet = 200,
  InitSifrBufferConfig = 201,
  UBCaptureFramePropertySet = 202,
  TofPreloadFrameSet = 203,
  TofFrameSet = 204,
  TofOffsetFrameSet = 205,
  TofFrameSequenceSet = 206,
  TofComplianceModeSet = 207,
  TofBuiltinSequenceSet = 209,
  VHDREnable = 210,
  SensorLpdpFrequencyGet = 211,
  SensorStreamingStandby = 212,
  WaitDeviceReady = 213,
  MasterSlaveParamsSet = 214,
};

/// Where the apply-now flag of a command comes from.
enum class ApplyNow : uint8_t {
  kFromArgument,        ///< The setter's last bool.
  kAlways,              ///< 1.
  kUnwritten,           ///< The byte is left as it was.
  kFromSecondArgument,  ///< 1 when the setter's second argument is not 0.
};

struct CICCommandRow {
  eCICCmd code;
  uint8_t size;  ///< The kind word's low byte: the message's bytes from the command code on.
  ApplyNow applyNow;
};

inline constexpr CICCommandRow kCICCommands[] = {
    {eCICCmd::Reset, 20, ApplyNow::kFromArgument},
    {eCICCmd::ConfigurationGet, 36, ApplyNow::kAlways},
    {eCICCmd::ConfigurationCurrentGet, 28, ApplyNow::kAlways},
    {eCICCmd::ConfigurationSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::CaptureConfig, 44, ApplyNow::kFromArgument},
    {eCICCmd::CaptureStart, 20, ApplyNow::kAlways},
    {eCICCmd::StreamingStart, 20, ApplyNow::kAlways},
    {eCICCmd::CaptureStop, 20, ApplyNow::kAlways},
    {eCICCmd::FocusPositionSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::FocusStepSizeSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::FocusLimitsSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::FocusConfigGet, 28, ApplyNow::kAlways},
    {eCICCmd::FocusSoftLandingConfigSet, 36, ApplyNow::kAlways},
    {eCICCmd::FocusSoftLandingConfigGet, 28, ApplyNow::kAlways},
    {eCICCmd::StreamingModeSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::StreamingModeGet, 28, ApplyNow::kFromArgument},
    {eCICCmd::ManualExposureTimeSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::InitExposureTimeSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::ManualAnalogGainSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::ManualSensorDigitalGainSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::ManualDigitalGainSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::ManualFrameRateSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::TestPatternConfig, 28, ApplyNow::kFromArgument},
    {eCICCmd::HwInfoGet, 36, ApplyNow::kAlways},
    {eCICCmd::InfoGet, 28, ApplyNow::kAlways},
    {eCICCmd::DeviceNVMGet, 52, ApplyNow::kAlways},
    {eCICCmd::DeviceNVMReload, 44, ApplyNow::kAlways},
    {eCICCmd::WarmStartupSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::LEDTorchSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDIndicatorSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDTurnOff, 20, ApplyNow::kAlways},
    {eCICCmd::DoFlash, 52, ApplyNow::kAlways},
    {eCICCmd::StrobeNTCStatusGet, 28, ApplyNow::kAlways},
    {eCICCmd::StrobeNTCStatusGetEnable, 28, ApplyNow::kAlways},
    {eCICCmd::LEDParmsSet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorCustomSettingsSet, 44, ApplyNow::kAlways},
    {eCICCmd::SensorTemperatureGet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorInterfaceConfig, 36, ApplyNow::kAlways},
    {eCICCmd::ISPConfigured, 28, ApplyNow::kAlways},
    {eCICCmd::SetfileInfoSet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorDefectTableGet, 60, ApplyNow::kAlways},
    {eCICCmd::SensorCurrentMipiFreqGet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorMipiFrequencyGet, 36, ApplyNow::kUnwritten},
    {eCICCmd::SensorMipiFreqSet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorCurrentMipiFrequencyTotalGet, 8, ApplyNow::kUnwritten},
    {eCICCmd::SensorCurrentChargePumpFreqGet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorChargePumpFrequencyGet, 36, ApplyNow::kUnwritten},
    {eCICCmd::SensorChargePumpFreqSet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorCurrentChargePumpFrequencyTotalGet, 8, ApplyNow::kUnwritten},
    {eCICCmd::SensorCurrentAgileFreqArrayGet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorCurrentAgileFreqArraySet, 44, ApplyNow::kUnwritten},
    {eCICCmd::SensorAgileFreqArrayTotalGet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorChareterizationSet, 44, ApplyNow::kAlways},
    {eCICCmd::ISOChareterizationSet, 36, ApplyNow::kAlways},
    {eCICCmd::ISOBaseGet, 28, ApplyNow::kAlways},
    {eCICCmd::LSCTableSourceSet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorPerModuleLSCInfoGet, 44, ApplyNow::kAlways},
    {eCICCmd::SensorPerModuleLSCGet, 52, ApplyNow::kAlways},
    {eCICCmd::SensorCurrentPixFreqGet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorPixFrequencyGet, 36, ApplyNow::kUnwritten},
    {eCICCmd::SensorPixFreqSet, 28, ApplyNow::kUnwritten},
    {eCICCmd::ErrorCountGet, 36, ApplyNow::kAlways},
    {eCICCmd::DeviceReset, 28, ApplyNow::kAlways},
    {eCICCmd::SensorBLCUpdateSuspend, 20, ApplyNow::kAlways},
    {eCICCmd::SensorBLCUpdateResume, 20, ApplyNow::kAlways},
    {eCICCmd::DynamicBLCEnable, 28, ApplyNow::kAlways},
    {eCICCmd::DynamicBLCConfig, 28, ApplyNow::kAlways},
    {eCICCmd::SensorBLCReadEnable, 28, ApplyNow::kAlways},
    {eCICCmd::SensorInstall, 28, ApplyNow::kAlways},
    {eCICCmd::SensorPublicKey, 68, ApplyNow::kAlways},
    {eCICCmd::SensorFPDCGet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDTorchManualSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDTorchColorModeSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDTorchCurrentsGet, 28, ApplyNow::kAlways},
    {eCICCmd::HighFPSAFConfig, 28, ApplyNow::kAlways},
    {eCICCmd::HighFPSAFRestoreAEEnable, 28, ApplyNow::kAlways},
    {eCICCmd::SensorHdrRatioSet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorBinningModeSet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorBinningModeSupportGet, 36, ApplyNow::kAlways},
    {eCICCmd::MetaDataNVMEnable, 28, ApplyNow::kAlways},
    {eCICCmd::MetaDataSizeGet, 28, ApplyNow::kAlways},
    {eCICCmd::InitFrameRateSet, 28, ApplyNow::kAlways},
    {eCICCmd::PropertyWrite, 28, ApplyNow::kAlways},
    {eCICCmd::PropertyRead, 28, ApplyNow::kAlways},
    {eCICCmd::RegisterBankOpModeSet, 28, ApplyNow::kAlways},
    {eCICCmd::ManualExposureGainSet, 44, ApplyNow::kFromArgument},
    {eCICCmd::ManualExposureGainProjectorSet, 52, ApplyNow::kFromArgument},
    {eCICCmd::Zoom1xFESCropSet, 36, ApplyNow::kAlways},
    {eCICCmd::ZoomUpdate, 28, ApplyNow::kAlways},
    {eCICCmd::MultiCamZoomUpdate, 36, ApplyNow::kAlways},
    {eCICCmd::FSCLSizeSet, 44, ApplyNow::kAlways},
    {eCICCmd::ProcWindowSizeSet, 44, ApplyNow::kAlways},
    {eCICCmd::OisStatusGet, 36, ApplyNow::kAlways},
    {eCICCmd::ProjectorScriptSet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SensorSecureBootSequenceSet, 28, ApplyNow::kUnwritten},
    {eCICCmd::SetImageOrientation, 28, ApplyNow::kAlways},
    {eCICCmd::CameraAlignmentCalSet, 36, ApplyNow::kAlways},
    {eCICCmd::PDAFInfoGet, 76, ApplyNow::kAlways},
    {eCICCmd::FocusDACLimitingEnable, 28, ApplyNow::kFromArgument},
    {eCICCmd::SensorEnableSideband, 28, ApplyNow::kFromSecondArgument},
    {eCICCmd::ProjectorWDTSet, 20, ApplyNow::kAlways},
    {eCICCmd::ProjectorForceOff, 20, ApplyNow::kAlways},
    {eCICCmd::ProjectorAllowOn, 20, ApplyNow::kAlways},
    {eCICCmd::ProjectorLUTSet, 100, ApplyNow::kAlways},
    {eCICCmd::ProjectorSequenceSet, 36, ApplyNow::kAlways},
    {eCICCmd::ProjectorCalCurrentSet, 28, ApplyNow::kAlways},
    {eCICCmd::ProjectorSerialNumSet, 36, ApplyNow::kAlways},
    {eCICCmd::ProjectorTemperatureGet, 28, ApplyNow::kAlways},
    {eCICCmd::ProjectorSpecGet, 68, ApplyNow::kAlways},
    {eCICCmd::ProjectorRequest, 20, ApplyNow::kAlways},
    {eCICCmd::BrindoParamsSet, 36, ApplyNow::kAlways},
    {eCICCmd::ProjectorUsageGet, 28, ApplyNow::kAlways},
    {eCICCmd::ProjectorChangeOTPPage, 28, ApplyNow::kAlways},
    {eCICCmd::ProjectorEnableTestMode, 28, ApplyNow::kAlways},
    {eCICCmd::PreviewStreamSet, 28, ApplyNow::kAlways},
    {eCICCmd::QudraFullResCaptureEnable, 28, ApplyNow::kAlways},
    {eCICCmd::CaptureNow, 28, ApplyNow::kAlways},
    {eCICCmd::CreateNewConfig, 36, ApplyNow::kAlways},
    {eCICCmd::StatusLEDBrightnessManSet, 8, ApplyNow::kUnwritten},
    {eCICCmd::StatusLEDBrightnessManGet, 20, ApplyNow::kUnwritten},
    {eCICCmd::StatusLEDDebugSet, 10, ApplyNow::kUnwritten},
    {eCICCmd::NVStorageInfoGet, 20, ApplyNow::kUnwritten},
    {eCICCmd::SensorPowerOffCmd, 20, ApplyNow::kAlways},
    {eCICCmd::SensorPowerOnCmd, 20, ApplyNow::kAlways},
    {eCICCmd::FocusEnable, 28, ApplyNow::kFromArgument},
    {eCICCmd::StatsUseSlinForBLC, 28, ApplyNow::kAlways},
    {eCICCmd::QuadraFullResCaptureConfig, 28, ApplyNow::kAlways},
    {eCICCmd::FocusGravityZOverride, 28, ApplyNow::kFromArgument},
    {eCICCmd::CapturePrepare, 28, ApplyNow::kAlways},
    {eCICCmd::AFStatConfig, 28, ApplyNow::kAlways},
    {eCICCmd::CameraOisVideoExtendedStroke, 28, ApplyNow::kAlways},
    {eCICCmd::NativeFocusLimitsSet, 28, ApplyNow::kFromArgument},
    {eCICCmd::NativeFocusLimitsGet, 44, ApplyNow::kFromArgument},
    {eCICCmd::LEDFlashlightSelectSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDPreFlashCurrentSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDMainFlashCurrentSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDTorchCurrentSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDTotalStrobeOverrideSet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDFlashlightCurrentSet, 28, ApplyNow::kAlways},
    {eCICCmd::DistortionInfoGet, 28, ApplyNow::kAlways},
    {eCICCmd::LEDColorConfigParamsSet, 36, ApplyNow::kAlways},
    {eCICCmd::LEDLumaConfigParamsSet, 36, ApplyNow::kAlways},
    {eCICCmd::LEDPerModuleCalibDataSet, 36, ApplyNow::kAlways},
    {eCICCmd::SensorBlackLevelUpdate, 28, ApplyNow::kAlways},
    {eCICCmd::DistortionDataGet, 28, ApplyNow::kAlways},
    {eCICCmd::SensorHsOutputLevelSet, 28, ApplyNow::kAlways},
    {eCICCmd::PowerSupplyInfoGet, 36, ApplyNow::kAlways},
    {eCICCmd::SBSEnable, 28, ApplyNow::kAlways},
    {eCICCmd::ProjectorValidateConfig, 28, ApplyNow::kAlways},
    {eCICCmd::SensorValidateConfig, 28, ApplyNow::kAlways},
    {eCICCmd::PowerSupplyValidateConfig, 28, ApplyNow::kAlways},
    {eCICCmd::VisionRawResizeEnable, 28, ApplyNow::kAlways},
    {eCICCmd::DevAccessAllowed, 28, ApplyNow::kAlways},
    {eCICCmd::Replay, 68, ApplyNow::kAlways},
    {eCICCmd::ReplayPixelFormatGet, 52, ApplyNow::kAlways},
    {eCICCmd::ReplaySifDMAEn, 28, ApplyNow::kAlways},
    {eCICCmd::PostStreamingStart, 20, ApplyNow::kAlways},
    {eCICCmd::MultiCamFOVDeltaSet, 28, ApplyNow::kAlways},
    {eCICCmd::PreviewScalerSet, 28, ApplyNow::kAlways},
    {eCICCmd::CameraCalibrationDataSet, 60, ApplyNow::kAlways},
    {eCICCmd::SensorInfoGet, 28, ApplyNow::kAlways},
    {eCICCmd::CameraControlROISet, 36, ApplyNow::kAlways},
    {eCICCmd::InitSifrBufferConfig, 20, ApplyNow::kAlways},
    {eCICCmd::UBCaptureFramePropertySet, 60, ApplyNow::kAlways},
    {eCICCmd::TofPreloadFrameSet, 36, ApplyNow::kAlways},
    {eCICCmd::TofFrameSet, 44, ApplyNow::kAlways},
    {eCICCmd::TofOffsetFrameSet, 60, ApplyNow::kAlways},
    {eCICCmd::TofFrameSequenceSet, 28, ApplyNow::kAlways},
    {eCICCmd::TofComplianceModeSet, 28, ApplyNow::kAlways},
    {eCICCmd::TofBuiltinSequenceSet, 44, ApplyNow::kAlways},
    {eCICCmd::VHDREnable, 28, ApplyNow::kAlways},
    {eCICCmd::SensorLpdpFrequencyGet, 36, ApplyNow::kUnwritten},
    {eCICCmd::SensorStreamingStandby, 28, ApplyNow::kAlways},
    {eCICCmd::WaitDeviceReady, 28, ApplyNow::kAlways},
    {eCICCmd::MasterSlaveParamsSet, 100, ApplyNow::kAlways},
};

/// The row of `code`, if a setter posts it.
constexpr std::optional<CICCommandRow> CICCommandRowGet(eCICCmd code) {
  for (const CICCommandRow& row : kCICCommands) {
    if (row.code == code) return row;
  }
  return std::nullopt;
}

/// The bytes of a message that lie before its argument area.
inline constexpr size_t kCICCommandAreaOffset = 52;
/// The area's offset of message byte 68, where a channel command's own arguments start.
inline constexpr size_t kCICArgumentsOffset = 68 - kCICCommandAreaOffset;

/// The argument area of a channel command.
struct sCICCommandArea {
  Le<uint64_t> channel;  ///< System-wide, not rebased to the filter.
  uint8_t applyNow;
  std::byte unwritten[7];
  std::byte arguments[140];
};
static_assert(sizeof(sCICCommandArea) == 208 - kCICCommandAreaOffset &&
              offsetof(sCICCommandArea, arguments) == kCICArgumentsOffset);

/// CaptureNow's options.
struct sCICCaptureNowOptions {
  std::byte options[4];
};
static_assert(sizeof(sCICCaptureNowOptions) == 4);

/// The answer of InfoGet, cleared first.
struct sCICInfo {
  Le<uint32_t> frameStartCount;
  Le<uint32_t> mainClock;  ///< Of the current configuration; 0 without a sensor.
  Le<uint32_t> exposureTime;
  Le<uint16_t> analogGain;
  Le<uint16_t> metaDataValue;
};
static_assert(sizeof(sCICInfo) == 16);

struct sCICFocusSoftLandingConfig {
  Le<uint32_t> value[3];
};
static_assert(sizeof(sCICFocusSoftLandingConfig) == 12);

struct sCICMasterParams {
  std::byte params[8];
};
static_assert(sizeof(sCICMasterParams) == 8);

/// DoFlash's parameters.
struct sCICFlashParam {
  uint8_t master;
  uint8_t focus;
  std::byte pad2[2];
  Le<uint32_t> oisBracketingMode;
  Le<uint16_t> value8;
  Le<uint16_t> value10;
  Le<uint32_t> value12;
  Le<uint32_t> value16;
  Le<uint32_t> value20;
  Le<uint32_t> value24;  ///< 0 unless the host's record is 48 bytes long.
};
static_assert(sizeof(sCICFlashParam) == 28);

/// CameraCalibrationDataSet's record.
struct sCameraCalibrationData {
  Le<double> scale;
  Le<uint64_t> passThrough;
  Le<double> pointX;
  Le<double> pointY;
  Le<uint16_t> width;
  Le<uint16_t> height;
  Le<uint16_t> configurationIndex;
  std::byte pad38[2];
};
static_assert(sizeof(sCameraCalibrationData) == 40);

/// NVStorageInfoGet's answer: whole memory, serial number, colour calibration, lens-shading
/// calibration, defect pixels, display light sensor.
struct sCICNVStorageInfo {
  struct Entry {
    uint8_t state;
    uint8_t bank;  ///< The second state byte of the whole memory.
    uint8_t valid;
    uint8_t zero;
    Le<uint32_t> size;
  };
  Entry entry[6];
};
static_assert(sizeof(sCICNVStorageInfo) == 48);

/// DistortionInfoGet's answer; calibration values × 1,000,000, truncated.
struct sCICCmdDistortionInfo {
  Le<int32_t> efl, radius, oc_X, oc_Y, dis_oc_x, dis_oc_y;
  Le<int32_t> temperature;      ///< Not scaled.
  Le<int32_t> base_inverse[8];  ///< Orders 0, 2, .., 14.
  Le<int32_t> dynamic_inverse[8];
  Le<int32_t> base[8];
  Le<int32_t> dynamic[8];
  Le<int32_t> staticDistortion[12];
};
static_assert(sizeof(sCICCmdDistortionInfo) == 204);

/// HwInfoGet's answer, cleared first. Module values are the sensor's module information.
struct sCICHwInfo {
  uint8_t sensorPresent;
  std::byte pad1;
  Le<uint16_t> moduleValue[6];
  uint8_t moduleByte[2];
  uint8_t one;
  uint8_t moduleLowByte;
  Le<uint16_t> moduleWord;
  Le<uint32_t> sensorId;
  Le<uint32_t> moduleA, moduleB;
  Le<uint16_t> moduleC[4];
  uint8_t moduleD;
  std::byte pad41;
  Le<uint16_t> moduleE;
  Le<uint32_t> moduleF;
  Le<uint32_t> moduleG;
  Le<uint16_t> moduleH;
  std::byte pad54[2];
  Le<uint32_t> moduleI;
  Le<uint32_t> sensorDriverWord;
  Le<uint32_t> sensorNVMSize;
  Le<uint32_t> focusFlags;  ///< Bit 0 present, 1 closed loop, 2 the second loop flag.
  uint8_t focusStatus;
  std::byte pad73[3];
  Le<uint32_t> focusId;
  Le<uint32_t> focusSize;
  uint8_t strobePresent;
  uint8_t strobeStatus;
  std::byte pad86[2];
  Le<uint32_t> strobeId;
  Le<uint32_t> strobeSize;
  uint8_t reserved96;
  std::byte pad97[3];
  Le<uint32_t> reserved100;
  Le<uint32_t> reserved104;
  uint8_t zero108;
  uint8_t stabiliserPresent;
  std::byte pad110[2];
  Le<uint32_t> moduleJ;
  char strobeSerial[18];
  std::byte pad134[2];
  Le<uint32_t> projectorStatus[2];
  Le<uint32_t> strobeDuration[2];
  Le<uint32_t> configurationCount;
  Le<uint32_t> mipiFrequencyCount;
  Le<uint32_t> thirdFrequencyCount;
  std::byte moduleData8[8];
  Le<uint16_t> moduleDataA;
  std::byte moduleData18[18];
  Le<uint16_t> moduleDataB;
  std::byte pad202[2];
  Le<uint32_t> moduleDataC;
  Le<uint16_t> moduleDataD;
  std::byte moduleData20[20];
  uint8_t moduleDataE;
  std::byte pad231;
  Le<uint32_t> splitReadout[2];
  std::byte reserved232[8];
};
static_assert(sizeof(sCICHwInfo) == 240);

/// FocusConfigGet's answer; nothing is written without a focus actuator.
struct sCICFocusConfig {
  Le<uint16_t> nearLimit;
  Le<uint16_t> farLimit;
  Le<uint16_t> stepSize;
  Le<uint16_t> position;  ///< The lens position.
  Le<uint16_t> dacPosition;
};
static_assert(sizeof(sCICFocusConfig) == 10);

/// SensorInfoGet's answer; all zero without a sensor.
struct sCICSensorInfo {
  uint8_t present;
  std::byte pad1[3];
  Le<uint32_t> sensorId;
  uint8_t flagA;
  uint8_t flagB;
  std::byte pad10[2];
  Le<uint32_t> sensorType;  ///< `eSensorType`.
  uint8_t flagC;
  std::byte pad17[3];
};
static_assert(sizeof(sCICSensorInfo) == 20 && offsetof(sCICSensorInfo, sensorType) == 12);

/// ProjectorTemperatureGet's answer: the projector's six words as it reports them, then a seventh.
struct sCICProjectorTemp {
  Le<uint32_t> word[7];
};
static_assert(sizeof(sCICProjectorTemp) == 28);

/// ZoomUpdate's staged windows, zero-filled and then set.
struct sZoomParam {
  uint8_t applySensorCrop;
  uint8_t applyFrontEndCrop;
  uint8_t applyFSCL;
  uint8_t applyBackEnd;
  uint8_t applyYCC;
  uint8_t applyFaceDetection;
  uint8_t applyCascadeSizes;
  uint8_t applyCascadeWindows;
  Le<uint32_t> cascadeMode;
  wire::sBTRect sensorCrop;
  wire::sBTRect frontEndCrop;
  wire::sBTRect fsclCrop;
  Le<uint32_t> fsclOutputWidth;
  Le<uint32_t> fsclOutputHeight;
  wire::sBTRect besCrop[3];
  wire::sRectSize cascadeSize[3];
  wire::sBTRect cascadeWindow[3];
  wire::sBTRect yccCrop;
  wire::sBTRect extraCrop;
  wire::sBTRect fdCrop;
  Le<uint32_t> fdScale[2];
  wire::sBTRect outputWindow[3];
  uint8_t configApply;  ///< Keep the record for the configuration being applied.
  uint8_t zoomFlagB;
  Le<uint16_t> achievedZoom[2];
  std::byte pad298[2];
  Le<uint32_t> zoomUpdateSeq;
};
static_assert(sizeof(sZoomParam) == 304);
static_assert(offsetof(sZoomParam, sensorCrop) == 0x0C && offsetof(sZoomParam, besCrop) == 0x44 &&
              offsetof(sZoomParam, cascadeSize) == 0x74 &&
              offsetof(sZoomParam, cascadeWindow) == 0x8C &&
              offsetof(sZoomParam, yccCrop) == 0xBC && offsetof(sZoomParam, fdScale) == 0xEC &&
              offsetof(sZoomParam, outputWindow) == 0xF4 &&
              offsetof(sZoomParam, configApply) == 292 && offsetof(sZoomParam, zoomFlagB) == 293 &&
              offsetof(sZoomParam, achievedZoom) == 294 &&
              offsetof(sZoomParam, zoomUpdateSeq) == 300);

/// A multi-camera zoom entry, one per group member.
struct sMultiCamZoomCmdParam {
  uint8_t channel;
  std::byte pad1[3];
  sZoomParam zoom;
};
static_assert(sizeof(sMultiCamZoomCmdParam) == 308);

/// DistortionDataGet's argument: the caller's three records.
struct sCICCmdDistortionData {
  struct sDistortionCalData* calibration;
  struct sDistortionParams* parameters;
  struct sExtBaseCalData* extrinsic;
};

}  // namespace q6isp
