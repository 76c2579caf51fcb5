// The capture filters' commands: what `CICBase`'s setters post to a capture filter's task. A
// command's argument area starts at byte 52 of the message: the camera channel, the apply-now
// flag, and from byte 68 the command's own arguments and replies (the capture processor's payload
// offset is the message byte less 52). Four commands carry no channel; their arguments start at
// byte 52. Pointer arguments point into the poster's memory, which waits for the answer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "base/wire.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/wire/geometry.h"

namespace q6isp {

using base::Le;

/// Command codes, named after the setter that posts them.
enum class eCICCmd : uint32_t {
  // The values are the numbers that travel in the message, and they also index kCICCommandPlaces,
  // so an existing command must keep its number. The sequence has gaps, such as 5, 19 and 43, for
  // which CICCommandRowGet answers null.
  Reset = 1,
  ConfigurationGet = 2,
  ConfigurationCurrentGet = 3,
  ConfigurationSet = 4,
  // Its 16 copied bytes lie between two pairs of u16: the copy starts at byte 72, and 72 + 16 = 88
  // is where the third u16 begins. Another size for the copied record would move the last two
  // arguments.
  CaptureConfig = 6,
  CaptureStart = 7,
  StreamingStart = 8,
  CaptureStop = 9,
  FocusPositionSet = 10,
  FocusStepSizeSet = 11,
  FocusLimitsSet = 12,
  FocusConfigGet = 13,
  // The set and the get move the same record differently: the set copies its 12 bytes into the
  // message, while the get sends the address of a record in the poster's memory.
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
  // Uses a pointer at byte 76 and also a reply word at byte 92, which the setter copies back out
  // of the message. Both must be in place before the poster reads its result.
  DeviceNVMGet = 28,
  DeviceNVMReload = 29,
  WarmStartupSet = 30,
  LEDTorchSet = 33,
  LEDIndicatorSet = 34,
  LEDTurnOff = 35,
  // The 28 parameter bytes start at byte 68 and end at 96, exactly where the reply word lies. A
  // longer sCICFlashParam would overlap the reply unless the row moves it.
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
  // The rows of codes 47 to 57, and of 65 to 67 further on, use ApplyNow::kUnwritten: their
  // setters leave the flag byte alone, so its content carries no meaning for these commands.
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
  // Unlike the MIPI and charge-pump sets, codes 49 and 53, its row has no reply field, so the
  // message does not bring back an index that was taken.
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
  // Its first six arguments lie where ManualExposureGainSet has them, and a pointer follows at
  // byte 92. With that it uses all seven argument places of a row.
  ManualExposureGainProjectorSet = 93,
  Zoom1xFESCropSet = 94,
  ZoomUpdate = 95,
  // The row writes zero over the eight bytes at 52, where other commands hold their channel.
  // CICCommandCarriesChannel therefore answers false for it, although its remaining arguments
  // start at byte 68 as usual.
  MultiCamZoomUpdate = 96,
  FSCLSizeSet = 97,
  ProcWindowSizeSet = 98,
  OisStatusGet = 105,
  ProjectorScriptSet = 122,
  SensorSecureBootSequenceSet = 123,
  SetImageOrientation = 133,
  CameraAlignmentCalSet = 134,
  // The reply is a whole 48-byte record inside the message, bytes 76 to 123, and not a pointer to
  // the poster's memory. The setter has to copy all of it back.
  PDAFInfoGet = 135,
  FocusDACLimitingEnable = 136,
  // The one row that uses ApplyNow::kFromSecondArgument: only the first argument is stored as a
  // field, at byte 68, and the second shows up solely as the flag.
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
  // The three status-LED commands put a constant byte of 1 at 52 and their own arguments after it,
  // so they have no room for a channel or an apply-now flag.
  StatusLEDBrightnessManSet = 156,
  StatusLEDBrightnessManGet = 157,
  StatusLEDDebugSet = 158,
  // Its only argument is a pointer at byte 60. The eight bytes at 52 are not written by this row,
  // and the message must not be read as carrying a channel.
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
  // Two copied records lie back to back: 68 + 12 = 80 starts the second, and 80 + 24 = 104 holds
  // the final byte. Neither may grow without moving what follows.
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
  // The largest code with a row, so the lookup table has 215 entries. A higher code enlarges the
  // table by itself once it is given a row.
  MasterSlaveParamsSet = 214,
};

/// Where the apply-now flag of a command comes from.
enum class ApplyNow : uint8_t {
  kFromArgument,        ///< The setter's last bool.
  kAlways,              ///< 1.
  // Needed where the flag's place belongs to something else: the flag is byte 60 of the message,
  // and NVStorageInfoGet and StatusLEDBrightnessManGet have a pointer starting there, which a
  // written flag would damage.
  kUnwritten,           ///< The byte is left as it was.
  // Any non-zero value is reduced to 1, so the flag byte does not carry the argument itself.
  kFromSecondArgument,  ///< 1 when the setter's second argument is not 0.
};

/// How a setter puts one argument into the message.
enum class ArgForm : uint8_t {
  kValue,    ///< An unsigned integer of the width.
  kSigned,   ///< A signed integer of the width.
  // Eight bytes wide in the message. The memory must stay valid until the answer arrives, which
  // holds because the poster waits for it.
  kPointer,  ///< The address of the caller's memory, which the processor reads or fills.
  // The width must equal the size of the record; the assertions after the record definitions check
  // this for several of the commands.
  kCopy,     ///< The caller's record, copied in whole.
  // Takes no argument from the setter's caller: the value comes from the row's `fixed` field.
  kFixed,    ///< A constant of the setter's own.
};

/// One argument or reply field of a command.
struct CICArgument {
  // Counted from the start of the message, not of the argument area. To index the area subtract
  // 52: byte 68 is area offset 16. As a u8 it cannot name a byte above 255; the largest used is
  // 140.
  uint8_t byte;  ///< In the message.
  // In bytes: 1, 2, 4 or 8 for values, 8 for pointers and the record's size for copies.
  uint8_t width;
  ArgForm form;
  // Combines with the form, which still tells how wide the field is and how it is read.
  // DevAccessAllowed, for example, answers in one byte and PDAFInfoGet in a 48-byte record.
  bool reply = false;  ///< The processor answers in it; the setter copies it back.
  // One byte only, whatever the width of the field: MultiCamZoomUpdate fills eight bytes with the
  // value 0, the status-LED commands one byte with the value 1.
  uint8_t fixed = 0;   ///< The value of a kFixed argument.
};

// Replay and ManualExposureGainProjectorSet use all seven. The table is built at compile time, so
// a row with an eighth argument writes outside the array during constant evaluation and fails to
// compile until this is raised.
inline constexpr size_t kCICMaxArguments = 7;

// Describes one message completely enough that a setter and the decoding side can work from the
// same row instead of each keeping its own offsets.
struct CICCommandRow {
  eCICCmd code;
  // The command code is the u32 at byte 48, just before the argument area, so a message ends at 48
  // + size. Size 20 ends at 68, with channel and flag but no arguments; size 28 ends at 76, which
  // leaves eight bytes for them.
  uint8_t size;  ///< The kind word's low byte: the message's bytes from the command code on.
  ApplyNow applyNow;
  // Entries from this index on are zero-filled and look like a kValue field of width 0 at byte 0,
  // so a reader must stop at the count and not search for an end mark.
  uint8_t argumentCount = 0;
  CICArgument arguments[kCICMaxArguments] = {};  ///< In message order.
};

namespace cic_argument {
// The helpers from here to Fixed take message bytes, so the table can be compared directly with
// the layout of a message. They leave `reply` false and `fixed` 0 unless they set them.
constexpr CICArgument U8(uint8_t byte) { return {byte, 1, ArgForm::kValue}; }
constexpr CICArgument U16(uint8_t byte) { return {byte, 2, ArgForm::kValue}; }
constexpr CICArgument U32(uint8_t byte) { return {byte, 4, ArgForm::kValue}; }
constexpr CICArgument U64(uint8_t byte) { return {byte, 8, ArgForm::kValue}; }
// Signed forms are kept apart from unsigned ones because a narrow negative value has to be
// sign-extended when it is widened: 0xFFFF read as S16 is -1, read as U16 it is 65535.
constexpr CICArgument S16(uint8_t byte) { return {byte, 2, ArgForm::kSigned}; }
constexpr CICArgument S32(uint8_t byte) { return {byte, 4, ArgForm::kSigned}; }
constexpr CICArgument Ptr(uint8_t byte) { return {byte, 8, ArgForm::kPointer}; }
constexpr CICArgument Copy(uint8_t byte, uint8_t width) { return {byte, width, ArgForm::kCopy}; }
constexpr CICArgument Fixed(uint8_t byte, uint8_t width, uint8_t value) {
  // The initialiser follows the member order of CICArgument, so `reply` has to be spelled out as
  // false to reach `fixed`.
  return {byte, width, ArgForm::kFixed, false, value};
}
// Works on its own copy and changes one flag, so it can wrap any helper: Reply(U32(92)) is a
// four-byte value at byte 92 that is copied back, and Reply(Copy(76, 48)) is a whole record.
constexpr CICArgument Reply(CICArgument argument) {
  argument.reply = true;
  return argument;
}

// Builds a table row from a list of any length up to kCICMaxArguments. With no list the count
// stays 0, as for Reset or CaptureStart.
constexpr CICCommandRow Row(eCICCmd code, uint8_t size, ApplyNow applyNow,
                            std::initializer_list<CICArgument> arguments = {}) {
  CICCommandRow row{code, size, applyNow};
  // The count serves as the write index and is advanced once for each argument, so order in the
  // list becomes order in the row and the count is right at the end.
  for (const CICArgument& argument : arguments) row.arguments[row.argumentCount++] = argument;
  return row;
}

/// Every command that a setter posts, by code: its size, where its apply-now flag comes from and
/// where each argument lies. The codes that only the processor knows have no row.
inline constexpr CICCommandRow kCICCommands[] = {
    Row(eCICCmd::Reset, 20, ApplyNow::kFromArgument),
    Row(eCICCmd::ConfigurationGet, 36, ApplyNow::kAlways, {U32(68), U32(72), Ptr(76)}),
    Row(eCICCmd::ConfigurationCurrentGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::ConfigurationSet, 28, ApplyNow::kFromArgument, {U32(68)}),
    Row(eCICCmd::CaptureConfig, 44, ApplyNow::kFromArgument,
        {U16(68), U16(70), Copy(72, 16), U16(88), U16(90)}),
    Row(eCICCmd::CaptureStart, 20, ApplyNow::kAlways),
    Row(eCICCmd::StreamingStart, 20, ApplyNow::kAlways),
    Row(eCICCmd::CaptureStop, 20, ApplyNow::kAlways),
    Row(eCICCmd::FocusPositionSet, 28, ApplyNow::kFromArgument, {U32(68), U16(72)}),
    Row(eCICCmd::FocusStepSizeSet, 28, ApplyNow::kFromArgument, {U16(68)}),
    Row(eCICCmd::FocusLimitsSet, 28, ApplyNow::kFromArgument, {U16(68), U16(70)}),
    Row(eCICCmd::FocusConfigGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::FocusSoftLandingConfigSet, 36, ApplyNow::kAlways, {Copy(68, 12)}),
    Row(eCICCmd::FocusSoftLandingConfigGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::StreamingModeSet, 28, ApplyNow::kFromArgument, {U32(68)}),
    Row(eCICCmd::StreamingModeGet, 28, ApplyNow::kFromArgument, {Ptr(68)}),
    Row(eCICCmd::ManualExposureTimeSet, 28, ApplyNow::kFromArgument, {U32(68)}),
    Row(eCICCmd::InitExposureTimeSet, 28, ApplyNow::kFromArgument, {U32(68)}),
    Row(eCICCmd::ManualAnalogGainSet, 28, ApplyNow::kFromArgument, {U16(68)}),
    Row(eCICCmd::ManualSensorDigitalGainSet, 28, ApplyNow::kFromArgument, {U16(68)}),
    Row(eCICCmd::ManualDigitalGainSet, 28, ApplyNow::kFromArgument, {U16(68)}),
    Row(eCICCmd::ManualFrameRateSet, 28, ApplyNow::kFromArgument, {U16(68), U32(72)}),
    Row(eCICCmd::TestPatternConfig, 28, ApplyNow::kFromArgument, {U16(68), U16(70)}),
    Row(eCICCmd::HwInfoGet, 36, ApplyNow::kAlways, {Ptr(68), U8(76)}),
    Row(eCICCmd::InfoGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::DeviceNVMGet, 52, ApplyNow::kAlways, {U32(68), Ptr(76), U64(84), Reply(U32(92))}),
    Row(eCICCmd::DeviceNVMReload, 44, ApplyNow::kAlways, {U32(68), U64(76), U64(84)}),
    Row(eCICCmd::WarmStartupSet, 28, ApplyNow::kFromArgument, {U8(68)}),
    Row(eCICCmd::LEDTorchSet, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::LEDIndicatorSet, 28, ApplyNow::kAlways, {U8(68), U8(69), U8(70)}),
    Row(eCICCmd::LEDTurnOff, 20, ApplyNow::kAlways),
    Row(eCICCmd::DoFlash, 52, ApplyNow::kAlways, {Copy(68, 28), Reply(U32(96))}),
    Row(eCICCmd::StrobeNTCStatusGet, 28, ApplyNow::kAlways, {Reply(U8(68))}),
    Row(eCICCmd::StrobeNTCStatusGetEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::LEDParmsSet, 28, ApplyNow::kAlways, {U16(68), U16(70)}),
    Row(eCICCmd::SensorCustomSettingsSet, 44, ApplyNow::kAlways, {U16(68), Ptr(76), Ptr(84)}),
    Row(eCICCmd::SensorTemperatureGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::SensorInterfaceConfig, 36, ApplyNow::kAlways, {U32(68), U32(72), U32(76), U8(80)}),
    Row(eCICCmd::ISPConfigured, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::SetfileInfoSet, 28, ApplyNow::kAlways, {U32(68), U32(72)}),
    Row(eCICCmd::SensorDefectTableGet, 60, ApplyNow::kAlways,
        {U32(68), Ptr(76), Reply(U32(84)), Ptr(92), U8(100)}),
    Row(eCICCmd::SensorCurrentMipiFreqGet, 28, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorMipiFrequencyGet, 36, ApplyNow::kUnwritten, {U32(68), Ptr(76)}),
    Row(eCICCmd::SensorMipiFreqSet, 28, ApplyNow::kUnwritten, {U32(68), Reply(U32(72))}),
    Row(eCICCmd::SensorCurrentMipiFrequencyTotalGet, 8, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorCurrentChargePumpFreqGet, 28, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorChargePumpFrequencyGet, 36, ApplyNow::kUnwritten, {U32(68), Ptr(76)}),
    Row(eCICCmd::SensorChargePumpFreqSet, 28, ApplyNow::kUnwritten, {U32(68), Reply(U32(72))}),
    Row(eCICCmd::SensorCurrentChargePumpFrequencyTotalGet, 8, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorCurrentAgileFreqArrayGet, 28, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorCurrentAgileFreqArraySet, 44, ApplyNow::kUnwritten,
        {U32(68), U32(72), Ptr(76), Reply(U32(84))}),
    Row(eCICCmd::SensorAgileFreqArrayTotalGet, 28, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorChareterizationSet, 44, ApplyNow::kAlways, {U8(68), Copy(72, 16)}),
    Row(eCICCmd::ISOChareterizationSet, 36, ApplyNow::kAlways, {U8(68), U32(72), U32(76)}),
    Row(eCICCmd::ISOBaseGet, 28, ApplyNow::kAlways, {U32(68), Reply(U32(72))}),
    Row(eCICCmd::LSCTableSourceSet, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::SensorPerModuleLSCInfoGet, 44, ApplyNow::kAlways, {Ptr(68), Ptr(76), Ptr(84)}),
    Row(eCICCmd::SensorPerModuleLSCGet, 52, ApplyNow::kAlways,
        {Ptr(68), Ptr(76), Ptr(84), Ptr(92)}),
    Row(eCICCmd::SensorCurrentPixFreqGet, 28, ApplyNow::kUnwritten, {Ptr(68)}),
    Row(eCICCmd::SensorPixFrequencyGet, 36, ApplyNow::kUnwritten, {U32(68), Ptr(76)}),
    Row(eCICCmd::SensorPixFreqSet, 28, ApplyNow::kUnwritten, {U32(68)}),
    Row(eCICCmd::ErrorCountGet, 36, ApplyNow::kAlways, {U32(68), Ptr(76)}),
    Row(eCICCmd::DeviceReset, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::SensorBLCUpdateSuspend, 20, ApplyNow::kAlways),
    Row(eCICCmd::SensorBLCUpdateResume, 20, ApplyNow::kAlways),
    Row(eCICCmd::DynamicBLCEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::DynamicBLCConfig, 28, ApplyNow::kAlways, {U8(68), U8(69)}),
    Row(eCICCmd::SensorBLCReadEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::SensorInstall, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::SensorPublicKey, 68, ApplyNow::kAlways,
        {U64(68), U8(76), Ptr(84), Ptr(92), Ptr(100), U32(108)}),
    Row(eCICCmd::SensorFPDCGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::LEDTorchManualSet, 28, ApplyNow::kAlways, {U16(68)}),
    Row(eCICCmd::LEDTorchColorModeSet, 28, ApplyNow::kAlways, {U8(68), U16(70)}),
    Row(eCICCmd::LEDTorchCurrentsGet, 28, ApplyNow::kAlways, {Reply(U16(68)), Reply(U16(70))}),
    Row(eCICCmd::HighFPSAFConfig, 28, ApplyNow::kAlways, {U16(68)}),
    Row(eCICCmd::HighFPSAFRestoreAEEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::SensorHdrRatioSet, 28, ApplyNow::kAlways, {U16(68)}),
    Row(eCICCmd::SensorBinningModeSet, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::SensorBinningModeSupportGet, 36, ApplyNow::kAlways, {U32(68), Ptr(76)}),
    Row(eCICCmd::MetaDataNVMEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::MetaDataSizeGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::InitFrameRateSet, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::PropertyWrite, 28, ApplyNow::kAlways, {U32(68), U32(72)}),
    Row(eCICCmd::PropertyRead, 28, ApplyNow::kAlways, {U32(68), Reply(U32(72))}),
    Row(eCICCmd::RegisterBankOpModeSet, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::ManualExposureGainSet, 44, ApplyNow::kFromArgument,
        {U32(68), U16(72), U16(74), U16(76), U32(80), U32(84)}),
    Row(eCICCmd::ManualExposureGainProjectorSet, 52, ApplyNow::kFromArgument,
        {U32(68), U16(72), U16(74), U16(76), U32(80), U32(84), Ptr(92)}),
    Row(eCICCmd::Zoom1xFESCropSet, 36, ApplyNow::kAlways, {Copy(68, 16)}),
    Row(eCICCmd::ZoomUpdate, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::MultiCamZoomUpdate, 36, ApplyNow::kAlways, {Fixed(52, 8, 0), U8(68), Ptr(76)}),
    Row(eCICCmd::FSCLSizeSet, 44, ApplyNow::kAlways, {Copy(68, 16), U16(84), U16(86)}),
    Row(eCICCmd::ProcWindowSizeSet, 44, ApplyNow::kAlways, {U32(68), Ptr(76), Ptr(84)}),
    Row(eCICCmd::OisStatusGet, 36, ApplyNow::kAlways, {Reply(U32(68))}),
    Row(eCICCmd::ProjectorScriptSet, 28, ApplyNow::kUnwritten, {U32(68), U32(72)}),
    Row(eCICCmd::SensorSecureBootSequenceSet, 28, ApplyNow::kUnwritten, {U32(68), U32(72)}),
    Row(eCICCmd::SetImageOrientation, 28, ApplyNow::kAlways, {S32(68)}),
    Row(eCICCmd::CameraAlignmentCalSet, 36, ApplyNow::kAlways, {Ptr(68), U64(76)}),
    Row(eCICCmd::PDAFInfoGet, 76, ApplyNow::kAlways, {S32(68), Reply(Copy(76, 48))}),
    Row(eCICCmd::FocusDACLimitingEnable, 28, ApplyNow::kFromArgument, {U8(68)}),
    Row(eCICCmd::SensorEnableSideband, 28, ApplyNow::kFromSecondArgument, {U8(68)}),
    Row(eCICCmd::ProjectorWDTSet, 20, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::ProjectorForceOff, 20, ApplyNow::kAlways),
    Row(eCICCmd::ProjectorAllowOn, 20, ApplyNow::kAlways),
    Row(eCICCmd::ProjectorLUTSet, 100, ApplyNow::kAlways, {Copy(68, 72), U32(140)}),
    Row(eCICCmd::ProjectorSequenceSet, 36, ApplyNow::kAlways, {Ptr(68), Ptr(76)}),
    Row(eCICCmd::ProjectorCalCurrentSet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::ProjectorSerialNumSet, 36, ApplyNow::kAlways, {U32(68), U32(72), Ptr(76)}),
    Row(eCICCmd::ProjectorTemperatureGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::ProjectorSpecGet, 68, ApplyNow::kAlways,
        {Ptr(68), Ptr(76), Ptr(84), Ptr(92), Ptr(100), Ptr(108)}),
    Row(eCICCmd::ProjectorRequest, 20, ApplyNow::kAlways,
        {U32(68), U32(72), Ptr(76), Ptr(84), Ptr(92), U64(100)}),
    Row(eCICCmd::BrindoParamsSet, 36, ApplyNow::kAlways, {U32(68), Ptr(76)}),
    Row(eCICCmd::ProjectorUsageGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::ProjectorChangeOTPPage, 28, ApplyNow::kAlways, {U32(68), Reply(U32(72))}),
    Row(eCICCmd::ProjectorEnableTestMode, 28, ApplyNow::kAlways, {U8(68), Reply(U32(72))}),
    Row(eCICCmd::PreviewStreamSet, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::QudraFullResCaptureEnable, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::CaptureNow, 28, ApplyNow::kAlways, {Copy(68, 4)}),
    Row(eCICCmd::CreateNewConfig, 36, ApplyNow::kAlways,
        {U8(68), U16(70), U16(72), U16(74), U16(76)}),
    Row(eCICCmd::StatusLEDBrightnessManSet, 8, ApplyNow::kUnwritten, {Fixed(52, 1, 1), U16(54)}),
    Row(eCICCmd::StatusLEDBrightnessManGet, 20, ApplyNow::kUnwritten, {Fixed(52, 1, 1), Ptr(60)}),
    Row(eCICCmd::StatusLEDDebugSet, 10, ApplyNow::kUnwritten,
        {Fixed(52, 1, 1), U8(53), U16(54), U16(56)}),
    Row(eCICCmd::NVStorageInfoGet, 20, ApplyNow::kUnwritten, {Ptr(60)}),
    Row(eCICCmd::SensorPowerOffCmd, 20, ApplyNow::kAlways),
    Row(eCICCmd::SensorPowerOnCmd, 20, ApplyNow::kAlways),
    Row(eCICCmd::FocusEnable, 28, ApplyNow::kFromArgument, {U8(68), U16(70), Reply(U32(72))}),
    Row(eCICCmd::StatsUseSlinForBLC, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::QuadraFullResCaptureConfig, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::FocusGravityZOverride, 28, ApplyNow::kFromArgument, {U8(68), S16(70)}),
    Row(eCICCmd::CapturePrepare, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::AFStatConfig, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::CameraOisVideoExtendedStroke, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::NativeFocusLimitsSet, 28, ApplyNow::kFromArgument, {U16(68), U16(70)}),
    Row(eCICCmd::NativeFocusLimitsGet, 44, ApplyNow::kFromArgument, {Ptr(68), Ptr(76), Ptr(84)}),
    Row(eCICCmd::LEDFlashlightSelectSet, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::LEDPreFlashCurrentSet, 28, ApplyNow::kAlways, {U16(68), U16(70)}),
    Row(eCICCmd::LEDMainFlashCurrentSet, 28, ApplyNow::kAlways, {U16(68), U16(70)}),
    Row(eCICCmd::LEDTorchCurrentSet, 28, ApplyNow::kAlways, {U16(68), U16(70)}),
    Row(eCICCmd::LEDTotalStrobeOverrideSet, 28, ApplyNow::kAlways, {U32(68), U32(72)}),
    Row(eCICCmd::LEDFlashlightCurrentSet, 28, ApplyNow::kAlways, {U16(68), U16(70)}),
    Row(eCICCmd::DistortionInfoGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::LEDColorConfigParamsSet, 36, ApplyNow::kAlways,
        {U16(68), U16(70), U16(72), Ptr(76)}),
    Row(eCICCmd::LEDLumaConfigParamsSet, 36, ApplyNow::kAlways, {U16(68), U16(70), Ptr(76)}),
    Row(eCICCmd::LEDPerModuleCalibDataSet, 36, ApplyNow::kAlways, {Ptr(68), U64(76)}),
    Row(eCICCmd::SensorBlackLevelUpdate, 28, ApplyNow::kAlways, {U16(68)}),
    Row(eCICCmd::DistortionDataGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::SensorHsOutputLevelSet, 28, ApplyNow::kAlways, {U16(68), Reply(U32(72))}),
    Row(eCICCmd::PowerSupplyInfoGet, 36, ApplyNow::kAlways, {U32(68), Ptr(76)}),
    Row(eCICCmd::SBSEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::ProjectorValidateConfig, 28, ApplyNow::kAlways, {S32(68), Reply(U32(72))}),
    Row(eCICCmd::SensorValidateConfig, 28, ApplyNow::kAlways, {Reply(U32(68))}),
    Row(eCICCmd::PowerSupplyValidateConfig, 28, ApplyNow::kAlways, {Reply(U32(68))}),
    Row(eCICCmd::VisionRawResizeEnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::DevAccessAllowed, 28, ApplyNow::kAlways, {U32(68), Reply(U8(72))}),
    Row(eCICCmd::Replay, 68, ApplyNow::kAlways,
        {Ptr(68), U64(76), U8(84), U32(88), Ptr(92), Ptr(100), Ptr(108)}),
    Row(eCICCmd::ReplayPixelFormatGet, 52, ApplyNow::kAlways, {Ptr(68), Ptr(76), Ptr(84), Ptr(92)}),
    Row(eCICCmd::ReplaySifDMAEn, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::PostStreamingStart, 20, ApplyNow::kAlways),
    Row(eCICCmd::MultiCamFOVDeltaSet, 28, ApplyNow::kAlways, {U16(68), U16(70)}),
    Row(eCICCmd::PreviewScalerSet, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::CameraCalibrationDataSet, 60, ApplyNow::kAlways, {Copy(68, 40)}),
    Row(eCICCmd::SensorInfoGet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::CameraControlROISet, 36, ApplyNow::kAlways, {Copy(68, 16)}),
    Row(eCICCmd::InitSifrBufferConfig, 20, ApplyNow::kAlways),
    Row(eCICCmd::UBCaptureFramePropertySet, 60, ApplyNow::kAlways,
        {Copy(68, 12), Copy(80, 24), U8(104)}),
    Row(eCICCmd::TofPreloadFrameSet, 36, ApplyNow::kAlways, {Ptr(68), Ptr(76)}),
    Row(eCICCmd::TofFrameSet, 44, ApplyNow::kAlways, {Ptr(68), Ptr(76), U32(84)}),
    Row(eCICCmd::TofOffsetFrameSet, 60, ApplyNow::kAlways,
        {Ptr(68), Ptr(76), Ptr(84), Ptr(92), U32(100), U32(104)}),
    Row(eCICCmd::TofFrameSequenceSet, 28, ApplyNow::kAlways, {Ptr(68)}),
    Row(eCICCmd::TofComplianceModeSet, 28, ApplyNow::kAlways, {U32(68), U8(72)}),
    Row(eCICCmd::TofBuiltinSequenceSet, 44, ApplyNow::kAlways,
        {U32(68), U32(72), U32(76), U32(80), U32(84)}),
    Row(eCICCmd::VHDREnable, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::SensorLpdpFrequencyGet, 36, ApplyNow::kUnwritten, {U32(68), Ptr(76)}),
    Row(eCICCmd::SensorStreamingStandby, 28, ApplyNow::kAlways, {U8(68)}),
    Row(eCICCmd::WaitDeviceReady, 28, ApplyNow::kAlways, {U32(68)}),
    Row(eCICCmd::MasterSlaveParamsSet, 100, ApplyNow::kAlways, {Copy(68, 8), U8(76), Copy(80, 64)}),
};
}  // namespace cic_argument

using cic_argument::kCICCommands;

/// One past the largest code that has a row.
inline constexpr size_t kCICCodeCount = [] {
  // Takes the maximum over all rows and not the last row's code, so the result does not depend on
  // the table staying sorted.
  size_t count = 0;
  for (const CICCommandRow& row : kCICCommands) {
    // The added one turns the largest code into an array size: with 214 as the largest, 215
    // entries make index 214 valid.
    count = std::max(count, static_cast<size_t>(row.code) + 1);
  }
  return count;
}();

/// Each code's place in kCICCommands plus one, 0 for a code without a row, so that a post finds
/// its row without a search.
inline constexpr auto kCICCommandPlaces = [] {
  // A place is an index plus one and must fit a u8. With 255 rows the largest place is 255; one
  // more row would wrap it to 0, which means that there is no row.
  static_assert(std::size(kCICCommands) < 256);
  // The braces zero every entry, so codes that the loop below does not reach are already marked as
  // having no row.
  std::array<uint8_t, kCICCodeCount> places{};
  for (size_t i = 0; i < std::size(kCICCommands); ++i) {
    uint8_t& place = places[static_cast<size_t>(kCICCommands[i].code)];
    // The first row of a code wins, and a second row with the same code would be ignored without
    // an error. Storing i + 1 keeps row 0 apart from an absent one: Reset, at index 0, gets place
    // 1, and CaptureConfig, code 6 at index 4, gets place 5.
    if (place == 0) place = static_cast<uint8_t>(i + 1);
  }
  return places;
}();

/// The row of `code`, if a setter posts it; null for any other code.
constexpr const CICCommandRow* CICCommandRowGet(eCICCmd code) {
  // The code may come from a received message, so it can hold a number that is no enumerator. It
  // is widened before the range test and not assumed to be valid.
  const auto place = static_cast<size_t>(code);
  // The range test must come first, since the second test indexes the array. Code 5 passes the
  // first and fails the second; code 300 fails the first.
  if (place >= kCICCommandPlaces.size() || kCICCommandPlaces[place] == 0) return nullptr;
  // Takes back the one that was added when the places were built. The pointer refers to the
  // constant table, so it stays valid and the caller does not free it.
  return &kCICCommands[kCICCommandPlaces[place] - 1];
}

/// The bytes of a message that lie before its argument area.
inline constexpr size_t kCICCommandAreaOffset = 52;
/// The area's offset of message byte 68, where a channel command's own arguments start.
inline constexpr size_t kCICArgumentsOffset = 68 - kCICCommandAreaOffset;

/// Whether `code`'s message carries a camera channel: false for the few whose own arguments start
/// at byte 52, and for a code no setter posts.
constexpr bool CICCommandCarriesChannel(eCICCmd code) {
  // Decides from the row alone, so a new command needs no entry in a second list: its argument
  // bytes settle the answer.
  const CICCommandRow* row = CICCommandRowGet(code);
  if (row == nullptr) return false;
  for (size_t n = 0; n < row->argumentCount; ++n) {
    // The sum is message byte 68. An argument below it lies where the channel or the flag would
    // be, so one such argument is enough: NVStorageInfoGet's pointer at byte 60 answers false, as
    // does a fixed field at 52.
    if (row->arguments[n].byte < kCICArgumentsOffset + kCICCommandAreaOffset) return false;
  }
  // Reached also by rows without arguments, such as CaptureStart, whose message still holds the
  // channel and the flag.
  return true;
}

/// The argument area of a channel command.
struct sCICCommandArea {
  Le<uint64_t> channel;  ///< System-wide, not rebased to the filter.
  // Byte 60 of the message, directly after the eight channel bytes.
  uint8_t applyNow;
  // Bytes 61 to 67, which fill the space up to the first argument. They have no defined content,
  // so the area must not be compared or checksummed as a whole.
  std::byte unwritten[7];
  // Bytes 68 to 207 of the message. An argument at message byte b is found at arguments[b - 68],
  // so byte 76 is index 8.
  std::byte arguments[140];
};
// 8 + 1 + 7 + 140 = 156 bytes, which is 208 less the 52 before the area. The second condition ties
// the struct to the offset that CICCommandCarriesChannel relies on.
static_assert(sizeof(sCICCommandArea) == 208 - kCICCommandAreaOffset &&
              offsetof(sCICCommandArea, arguments) == kCICArgumentsOffset);

/// CaptureNow's options.
struct sCICCaptureNowOptions {
  std::byte options[4];
};
// The row copies four bytes from byte 68, so this size is part of the message layout.
static_assert(sizeof(sCICCaptureNowOptions) == 4);

/// The answer of InfoGet, cleared first.
struct sCICInfo {
  Le<uint32_t> frameStartCount;
  Le<uint32_t> mainClock;  ///< Of the current configuration; 0 without a sensor.
  Le<uint32_t> exposureTime;
  Le<uint16_t> analogGain;
  Le<uint16_t> metaDataValue;
};
// Three words and two halves make 16 bytes. The record is reached through a pointer, so both sides
// must agree on this size without the message being able to show it.
static_assert(sizeof(sCICInfo) == 16);

/// The soft-landing set-up: three words of the record as the get answers them. A set names the
/// field it changes by the record's second u16 (the high half of the first word).
struct sCICFocusSoftLandingConfig {
  // The selecting u16 occupies bytes 2 and 3 of the record. A set must therefore fill the first
  // word with care: its high half chooses the field and is not part of a value.
  Le<uint32_t> value[3];
};
static_assert(sizeof(sCICFocusSoftLandingConfig) == 12);

// The first of two records in MasterSlaveParamsSet: it takes bytes 68 to 75, a single byte follows
// at 76, and a 64-byte record starts at 80.
struct sCICMasterParams {
  std::byte params[8];
};
static_assert(sizeof(sCICMasterParams) == 8);

/// DoFlash's parameters.
struct sCICFlashParam {
  uint8_t master;
  uint8_t focus;
  // Brings the next word to offset 4. The numbers in the value names below are offsets in this
  // record, which makes the layout easy to check.
  std::byte pad2[2];
  Le<uint32_t> oisBracketingMode;
  Le<uint16_t> value8;
  Le<uint16_t> value10;
  Le<uint32_t> value12;
  Le<uint32_t> value16;
  Le<uint32_t> value20;
  Le<uint32_t> value24;  ///< 0 unless the host's record is 48 bytes long.
};
// The row's copy has the same width, so the record ends at 68 + 28 = 96, the byte of DoFlash's
// reply.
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
  // Four 8-byte fields and three u16 take 38 bytes; the two here complete a multiple of eight, so
  // the record is 40 bytes with or without alignment of the doubles.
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
    // Follows four single bytes, so an entry is eight bytes long and entry n starts at 8 * n.
    Le<uint32_t> size;
  };
  // Indexed in the order given above: entry 0 is the whole memory and entry 5 the display light
  // sensor. Reordering would change the answer without changing its size.
  Entry entry[6];
};
static_assert(sizeof(sCICNVStorageInfo) == 48);

/// DistortionInfoGet's answer; calibration values × 1,000,000, truncated.
struct sCICCmdDistortionInfo {
  // A scaled value has to fit a signed 32-bit word, which limits the original to just under
  // 2147.48 in magnitude. As an example, 1.25 is stored as 1250000, and a reader divides by
  // 1,000,000.
  Le<int32_t> efl, radius, oc_X, oc_Y, dis_oc_x, dis_oc_y;
  Le<int32_t> temperature;  ///< Not scaled.
  /// The even orders 0 to 14 of the four polynomials; order 0 only from the 0xC306 layout.
  Le<int32_t> base_inverse_order_0, base_inverse_order_2, base_inverse_order_4,
      base_inverse_order_6, base_inverse_order_8, base_inverse_order_10, base_inverse_order_12,
      base_inverse_order_14;
  Le<int32_t> dynamic_inverse_order_0, dynamic_inverse_order_2, dynamic_inverse_order_4,
      dynamic_inverse_order_6, dynamic_inverse_order_8, dynamic_inverse_order_10,
      dynamic_inverse_order_12, dynamic_inverse_order_14;
  Le<int32_t> base_order_0, base_order_2, base_order_4, base_order_6, base_order_8, base_order_10,
      base_order_12, base_order_14;
  Le<int32_t> dynamic_order_0, dynamic_order_2, dynamic_order_4, dynamic_order_6, dynamic_order_8,
      dynamic_order_10, dynamic_order_12, dynamic_order_14;
  // Starts after 7 + 4 * 8 = 39 words, at byte 156. Its twelve words bring the record to 51 words.
  Le<int32_t> staticDistortion[12];
};
// Only the starts of some groups and the end are asserted. Swapping two coefficients within a
// group would still compile, so their order has to be kept by hand.
static_assert(sizeof(sCICCmdDistortionInfo) == 204 &&
              offsetof(sCICCmdDistortionInfo, base_inverse_order_0) == 4 * 7 &&
              offsetof(sCICCmdDistortionInfo, dynamic_inverse_order_0) == 4 * 15 &&
              offsetof(sCICCmdDistortionInfo, base_order_0) == 4 * 23 &&
              offsetof(sCICCmdDistortionInfo, dynamic_order_14) == 4 * 38 &&
              offsetof(sCICCmdDistortionInfo, staticDistortion) == 4 * 39);

/// HwInfoGet's answer, cleared first. Module values are the sensor's module information.
struct sCICHwInfo {
  // The answer is cleared first, so 0 here also goes with an untouched remainder; read it before
  // the sensor fields.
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
  // The bits are independent and are to be tested by mask: 3 is a focus device that is present
  // with a closed loop, and 0 is none.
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
  // Eighteen bytes, 116 to 133, with two bytes of padding behind them. Treat it as a field of
  // fixed length: the type itself does not promise a terminating zero.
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
  std::byte pad194[2];
  Le<uint32_t> moduleDataC;
  Le<uint16_t> moduleDataD;
  // Twenty bytes from offset 202, which is not a multiple of four, so anything wider than two
  // bytes inside it should be read by copying.
  std::byte moduleData20[20];
  uint8_t moduleDataE;
  std::byte pad223;
  Le<uint32_t> splitReadout[2];
  std::byte reserved232[8];
};
// Numbers in names such as pad73, reserved96 and zero108 are offsets. A field inserted earlier
// makes them wrong and shifts the rest, and the asserted offsets show roughly where.
static_assert(sizeof(sCICHwInfo) == 240);
static_assert(offsetof(sCICHwInfo, sensorId) == 20 && offsetof(sCICHwInfo, moduleI) == 56 &&
              offsetof(sCICHwInfo, focusFlags) == 68 && offsetof(sCICHwInfo, strobePresent) == 84 &&
              offsetof(sCICHwInfo, stabiliserPresent) == 109 &&
              offsetof(sCICHwInfo, strobeSerial) == 116 &&
              offsetof(sCICHwInfo, projectorStatus) == 136 &&
              offsetof(sCICHwInfo, moduleDataC) == 196 &&
              offsetof(sCICHwInfo, moduleDataE) == 222 &&
              offsetof(sCICHwInfo, splitReadout) == 224);

/// FocusConfigGet's answer; nothing is written without a focus actuator.
struct sCICFocusConfig {
  // Because nothing is written without an actuator, the caller's old contents survive in that
  // case. A caller that has to notice it must preset the record with values it can recognise.
  Le<uint16_t> nearLimit;
  Le<uint16_t> farLimit;
  Le<uint16_t> stepSize;
  Le<uint16_t> position;  ///< The lens position.
  Le<uint16_t> dacPosition;
};
static_assert(sizeof(sCICFocusConfig) == 10);

/// SensorInfoGet's answer; all zero without a sensor.
struct sCICSensorInfo {
  // Since the record is all zero without a sensor, this byte tells an absent sensor from a present
  // one whose other fields happen to be 0.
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
  // Indices 0 to 5 are the projector's own words and index 6 is the added one, so a loop over the
  // projector's report must stop at six.
  Le<uint32_t> word[7];
};
static_assert(sizeof(sCICProjectorTemp) == 28);

/// PowerSupplyInfoGet's answer: the caller puts its request word first; temperatures in degrees
/// Celsius, voltages in volts.
struct sCICPowerSupplyInfo {
  // Makes the record both input and output: clearing the whole record just before the post would
  // also lose the request.
  Le<uint32_t> request;
  Le<float> temperature[4];
  Le<float> voltage[4];
  uint8_t status;
  // The status byte ends at 37, so three more bytes complete ten words.
  std::byte pad37[3];
};
static_assert(sizeof(sCICPowerSupplyInfo) == 40 && offsetof(sCICPowerSupplyInfo, voltage) == 20 &&
              offsetof(sCICPowerSupplyInfo, status) == 36);

/// ZoomUpdate's staged windows, zero-filled and then set.
struct sZoomParam {
  // The eight apply bytes fill offsets 0 to 7, so cascadeMode starts at 8 and the first window at
  // 12. As the record is zero-filled first, a flag that is not set explicitly stays 0.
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
  // Offset 292, directly after the three output windows: 244 + 3 * 16 = 292.
  uint8_t configApply;  ///< Keep the record for the configuration being applied.
  uint8_t zoomFlagB;
  Le<uint16_t> achievedZoom[2];
  // achievedZoom starts at 294 and takes four bytes, so two more bring the sequence word to offset
  // 300.
  std::byte pad298[2];
  Le<uint32_t> zoomUpdateSeq;
};
static_assert(sizeof(sZoomParam) == 304);
// Spot checks at the start of each larger group. They catch a changed size of sBTRect or sRectSize
// too, which the total alone might hide if two changes cancelled out.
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
  // One byte here against the u64 of sCICCommandArea. The three bytes after it put the zoom record
  // at offset 4.
  uint8_t channel;
  std::byte pad1[3];
  sZoomParam zoom;
};
// 4 + 304 = 308 is the distance from one entry to the next when entries lie in a row; it changes
// with sZoomParam.
static_assert(sizeof(sMultiCamZoomCmdParam) == 308);

/// DistortionDataGet's argument: the caller's three records.
struct sCICCmdDistortionData {
  // The `struct` keyword declares the type on the spot if no such name is visible yet, in
  // namespace q6isp. A definition meant for these pointers has to be the same type, not a namesake
  // in another namespace.
  struct sDistortionCalData* calibration;
  struct sDistortionParams* parameters;
  struct sExtBaseCalData* extrinsic;
};

// The records that commands copy whole fill their places in the message.
static_assert(
    CICCommandRowGet(eCICCmd::FocusSoftLandingConfigSet)->arguments[0].width ==
        sizeof(sCICFocusSoftLandingConfig) &&
    CICCommandRowGet(eCICCmd::DoFlash)->arguments[0].width == sizeof(sCICFlashParam) &&
    CICCommandRowGet(eCICCmd::CaptureNow)->arguments[0].width == sizeof(sCICCaptureNowOptions) &&
    CICCommandRowGet(eCICCmd::CameraCalibrationDataSet)->arguments[0].width ==
        sizeof(sCameraCalibrationData) &&
    CICCommandRowGet(eCICCmd::MasterSlaveParamsSet)->arguments[0].width ==
        sizeof(sCICMasterParams) &&
    CICCommandRowGet(eCICCmd::ProjectorLUTSet)->arguments[0].width == sizeof(ProjectorMode) &&
    CICCommandRowGet(eCICCmd::Zoom1xFESCropSet)->arguments[0].width == sizeof(wire::sBTRect));

}  // namespace q6isp

/// OisStatusGet's answer: the stabiliser's status word.
struct sCICOisStatus {
  // OisStatusGet has no pointer argument: the word comes back as the reply at byte 68 of the
  // message, so this record matches the reply's four bytes.
  base::Le<uint32_t> status;
};
static_assert(sizeof(sCICOisStatus) == 4);

/// SensorMipiFreqSet's request: the frequency index asked for, and the one the sensor took.
struct sCICCmdSensorCurrentMipiFreqSet {
  base::Le<uint32_t> index;
  // In the message this is the reply word at byte 72, right after the index at 68. It can differ
  // from the index asked for, so a caller should use this one afterwards.
  base::Le<uint32_t> taken;
};
static_assert(sizeof(sCICCmdSensorCurrentMipiFreqSet) == 8);

/// SensorChargePumpFreqSet's request, as the MIPI one.
struct sCICCmdSensorCurrentChargePumpFreqSet {
  // Sent at byte 68, while `taken` comes back at byte 72, the same places as in SensorMipiFreqSet.
  base::Le<uint32_t> index;
  base::Le<uint32_t> taken;
};
static_assert(sizeof(sCICCmdSensorCurrentChargePumpFreqSet) == 8);

/// SensorPixFreqSet's request: the pixel-frequency index asked for.
struct sCICCmdSensorCurrentPixFreqSet {
  // There is no second word because SensorPixFreqSet's row has no reply field.
  base::Le<uint32_t> index;
};
static_assert(sizeof(sCICCmdSensorCurrentPixFreqSet) == 4);

/// SensorTemperatureGet's answer: the sensor's reading in °C as the filter writes it, 0xFFFF
/// without a sensor; the channel controller reads it as signed.
struct sCICSensorTemp {
  // The pattern 0xFFFF read as signed is -1, so a reader of the signed value cannot tell an absent
  // sensor from a reading of -1 °C by this field alone.
  base::Le<uint16_t> temperature;
};
static_assert(sizeof(sCICSensorTemp) == 2);

// The sensor-clock answers as the channel commands read them (channel command families): the
// capture filter fills each record; the host is given its first word.
struct sCICCurrentMipi {
  // Filled through the pointer at byte 68. Unlike the set requests above, none of its content
  // travels in the message, so the record must outlive the wait.
  base::Le<uint32_t> frequency;
};
struct sCICMipiFreq {
  // The request's u32 goes separately at byte 68 of the message and the address of this record at
  // byte 76, so the record holds only the answer.
  base::Le<uint32_t> frequency;
};
struct sCICCurrCfgMIPITotal {
  base::Le<uint32_t> total;
};
struct sCICCurrentPix {
  base::Le<uint32_t> frequency;
};
struct sCICPixFreq {
  base::Le<uint32_t> frequency;
};
struct sCICCurrentChargePump {
  base::Le<uint32_t> frequency;
};
struct sCICChargePumpFreq {
  base::Le<uint32_t> frequency;
};
struct sCICCurrCfgChargePumpTotal {
  base::Le<uint32_t> total;
};
struct sCICCurrentAgileFreqArray {
  // Holds an index, not a frequency, unlike most of its neighbours here.
  base::Le<uint32_t> index;
};
struct sCICAgileFreqArrayTotal {
  base::Le<uint32_t> total;
};
/// LPDP frequencies are 64-bit.
struct sCICLpdpFreq {
  // Twice as wide as the other frequency answers, so reading only the first four bytes, or sharing
  // a 32-bit record with this command, would lose the upper half.
  base::Le<uint64_t> frequency;
};
