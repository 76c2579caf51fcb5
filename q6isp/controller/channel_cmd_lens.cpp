// The focus, stabiliser and lens-position rows. A command whose gate fails (the module lacks the
// stabiliser, the position sensor or the focus actuator) answers -1 at once, with no line and no
// call. Positions, distances and offsets with 8 fractional bits are printed as value / 256.
#include "q6isp/controller/channel_cmd_lens.h"

#include <cstring>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/powered_rails.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/lens_calibration_records.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

constexpr const char* kLogSource = log_source::kBaseChannelCmd;

/// The filter carries a command out as soon as it takes it.
constexpr bool kNow = true;

// Properties of the filters that these rows write.
constexpr uint32_t kAfMasterProperty = 0x72B;
constexpr uint32_t kOisAbwcProperty = 0x510;  ///< 0x510 to 0x515.
constexpr uint32_t kOisVideoContactStopProperty = 0x524;
constexpr uint32_t kApsModeSwitchProperty = 0x560;
constexpr uint32_t kApsOffsetCalculationProperty = 0x557;
constexpr uint32_t kApsOffsetCorrectionProperty = 0x561;
constexpr uint32_t kDacClampProperty = 0x558;
constexpr uint32_t kApsOffsetManualProperty = 0x559;

constexpr uint32_t kOisModes = 10;
constexpr uint32_t kApsModes = 10;
constexpr uint32_t kApsClampingModes = 3;
constexpr uint32_t kApsOffsetCorrectionSchemes = 5;

/// Q24.8 to a printed value.
double Fraction8(int32_t value) { return static_cast<double>(value) / 256.0; }

const char* OnOff(uint8_t on) { return on != 0 ? "ON" : "OFF"; }

unsigned long ChannelOf(const Call& call) { return call.info->channel; }

// The gates.
bool HasOis(const Call& call) { return call.info->config.oisKind != 0; }
bool HasAps(const Call& call) { return call.info->config.apsFlagA || call.info->config.apsFlagB; }
bool HasApsA(const Call& call) { return call.info->config.apsFlagA; }
bool HasFocus(const Call& call) { return call.info->focusSupported; }

/// A run mode as the getters report it: 1 to 9 as they are, anything else 0.
uint32_t ReportedMode(uint32_t mode) { return mode >= 1 && mode <= 9 ? mode : 0; }

/// The mode in use as the host knows it: the automatic choice (8) reads as 0.
uint32_t ReportedModeInUse(uint32_t mode) {
  constexpr uint32_t kMap[kApsModes] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9};
  return mode < kApsModes ? kMap[mode] : 0;
}

/// The value of the focus filter's master property 0x72B: the channel word's master bit, else
/// the pair-master switch while the pair is synchronised, else 0.
uint32_t AfMasterValue(const CDSControllerBase& self, uint32_t channelWord) {
  if (wire::sCIspControllerCmdHdrCh::kMaster.in(channelWord)) return 1;
  return self.multiCamSync != 0 ? self.multiBitEnable : 0;
}

/// The capture filter's focus configuration.
int FocusConfigRead(const Call& call, sCICFocusConfig* config) {
  return call.info->captureFilter->FocusConfigGet(ChannelOf(call), config);
}

/// A lens-controller calibration that fills a record, copied to byte 12; the rails the
/// calibration needs are powered for its length.
template <typename Record, typename Command>
int CalibrationGet(CDSControllerBase& self, Call& call,
                   int (CLensController::*operation)(unsigned long, Record*), bool powered) {
  static_assert(sizeof(Record) == Command::kRecordSize);
  Record record{};
  int result;
  if (powered) {
    PoweredRails rails(ChannelOf(call), PoweredRails::kModuleAndFocus);
    result = (self.lensController->*operation)(ChannelOf(call), &record);
  } else {
    result = (self.lensController->*operation)(ChannelOf(call), &record);
  }
  std::memcpy(call.As<Command>().record, &record, sizeof(record));
  return result;
}

/// A lens-controller calibration setter: the host's record copied once, passed by value.
template <typename Record, typename Command>
int CalibrationSet(CDSControllerBase& self, Call& call,
                   int (CLensController::*operation)(unsigned long, Record), bool powered) {
  static_assert(sizeof(Record) == Command::kRecordSize);
  Record record;
  std::memcpy(&record, call.Copy<Command>().record, sizeof(record));
  if (!powered) return (self.lensController->*operation)(ChannelOf(call), record);
  PoweredRails rails(ChannelOf(call), PoweredRails::kModuleAndFocus);
  return (self.lensController->*operation)(ChannelOf(call), record);
}

/// A lens-controller property write of the host's byte or word.
template <typename Value>
int LensPropertyWrite(CDSControllerBase& self, Call& call, uint32_t property) {
  const Value value = call.Copy<wire::sCIspCmdChValue<Value>>().value;
  return self.lensController->PropertyWrite(ChannelOf(call), property, value);
}

/// A capture-filter property write of the host's byte or word.
template <typename Value>
int CapturePropertyWrite(Call& call, uint32_t property) {
  const Value value = call.Copy<wire::sCIspCmdChValue<Value>>().value;
  return call.info->captureFilter->PropertyWrite(ChannelOf(call), property, value);
}

}  // namespace

// Focus. The channel's availability check has let only a channel that can focus through.

int LensCommands::FocusLimitsSet(CDSControllerBase& self, Call& call) {
  const auto limits = call.Copy<wire::sCIspCmdChPair<uint16_t>>();
  const int result =
      call.info->captureFilter->FocusLimitsSet(ChannelOf(call), limits.first, limits.second, kNow);
  Line(self, call, result, unsigned{limits.first}, unsigned{limits.second});
  return result;
}

int LensCommands::FocusLimitsGet(CDSControllerBase&, Call& call) {
  sCICFocusConfig config{};
  const int result = FocusConfigRead(call, &config);
  // The configuration's first 32 bits: the two limits.
  call.As<wire::sCIspCmdChValue<uint32_t>>().value =
      uint32_t{config.nearLimit} | uint32_t{config.farLimit} << 16;
  return result;
}

int LensCommands::FocusPositionSet(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChFocusPositionSet>();
  const unsigned long channel = ChannelOf(call);
  int result;
  if (self.afRouting != 0) {
    result =
        call.info->captureFilter->FocusPositionSet(channel, request.position, request.mode, kNow);
    result |= self.lensController->FocusPositionSet(channel, request.position, request.mode);
  } else {
    (void)call.info->afFilter->PropertyWrite(channel, kAfMasterProperty,
                                             AfMasterValue(self, call.channelWord), -1);
    result = call.info->afFilter->ManualPositionSet(channel, request.position, request.mode, kNow);
  }
  Line(self, call, result, unsigned{request.mode});
  return result;
}

int LensCommands::FocusPositionGet(CDSControllerBase& self, Call& call) {
  sCICFocusConfig config{};
  const int result = FocusConfigRead(call, &config);
  const uint8_t position = static_cast<uint8_t>(config.position);
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = position;
  Line(self, call, result, unsigned{position});
  return result;
}

int LensCommands::FocusStepSizeSet(CDSControllerBase& self, Call& call) {
  const uint8_t step = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result = call.info->captureFilter->FocusStepSizeSet(ChannelOf(call), step, kNow);
  Line(self, call, result, unsigned{step});
  return result;
}

int LensCommands::FocusStepSizeGet(CDSControllerBase& self, Call& call) {
  sCICFocusConfig config{};
  const int result = FocusConfigRead(call, &config);
  const uint8_t step = static_cast<uint8_t>(config.stepSize);
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = step;
  Line(self, call, result, unsigned{step});
  return result;
}

int LensCommands::FocusCalBitShiftSet(CDSControllerBase&, Call& call) {
  const auto shifts = call.Copy<wire::sCIspCmdChFocusCalBitShiftSet>();
  // Shifts of 32 or more move every bit out of the 16 kept.
  const auto shifted = [](uint16_t limit, uint8_t shift) {
    return static_cast<uint16_t>(shift < 32 ? (uint32_t{limit} << shift) & 0xFFFF : 0);
  };
  return call.info->captureFilter->NativeFocusLimitsSet(
      ChannelOf(call), shifted(call.info->config.nativeFocusMin, shifts.lowShift),
      shifted(call.info->config.nativeFocusMax, shifts.highShift), kNow);
}

int LensCommands::FocusDacLimitingEnable(CDSControllerBase& self, Call& call) {
  const uint8_t enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result =
      call.info->captureFilter->FocusDACLimitingEnable(ChannelOf(call), enable != 0, kNow);
  Line(self, call, result, unsigned{enable});
  return result;
}

int LensCommands::FocusDacPositionGet(CDSControllerBase&, Call& call) {
  sCICFocusConfig config{};
  const int result = FocusConfigRead(call, &config);
  call.As<wire::sCIspCmdChValue<uint16_t>>().value = config.dacPosition;
  return result;
}

int LensCommands::FocusEnable(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChFocusEnable>();
  uint32_t notSupported = 0;
  const int result = call.info->captureFilter->FocusEnable(ChannelOf(call), request.enable != 0,
                                                           request.value, &notSupported, kNow);
  call.As<wire::sCIspCmdChFocusEnable>().notSupported = notSupported;
  Line(self, call, result, unsigned{request.enable}, unsigned{request.value}, notSupported,
       notSupported != 0 ? "Not Supported" : "");
  return result;
}

int LensCommands::FocusGravityZOverride(CDSControllerBase& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChFocusGravityZOverride>();
  const unsigned long channel = ChannelOf(call);
  int result = call.info->captureFilter->FocusGravityZOverride(channel, request.enable != 0,
                                                               request.gravityZ, kNow);
  result |= self.lensController->FocusGravityZOverride(channel, request.enable, request.gravityZ);
  Line(self, call, result, unsigned{request.enable}, int{request.gravityZ});
  return result;
}

int LensCommands::FocusNativeLimitsSet(CDSControllerBase& self, Call& call) {
  const auto limits = call.Copy<wire::sCIspCmdChPair<uint16_t>>();
  const int result = call.info->captureFilter->NativeFocusLimitsSet(ChannelOf(call), limits.first,
                                                                    limits.second, kNow);
  Line(self, call, result, unsigned{limits.first}, unsigned{limits.second});
  return result;
}

int LensCommands::FocusNativeLimitsGet(CDSControllerBase& self, Call& call) {
  uint16_t low = 0, high = 0, bits = 0;
  const int result =
      call.info->captureFilter->NativeFocusLimitsGet(ChannelOf(call), &low, &high, &bits, kNow);
  auto& reply = call.As<wire::sCIspCmdChNativeFocusLimitsGet>();
  reply.low = low;
  reply.high = high;
  reply.bits = bits;
  Line(self, call, result, unsigned{low}, unsigned{high}, unsigned{bits});
  return result;
}

int LensCommands::FocusRingingControlSet(CDSControllerBase& self, Call& call) {
  const uint8_t setting = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return self.lensController->EnableAFRingingControlSet(ChannelOf(call), setting);
}

int LensCommands::FocusRingingControlGet(CDSControllerBase& self, Call& call) {
  uint8_t setting = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result = self.lensController->EnableAFRingingControlGet(ChannelOf(call), &setting);
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = setting;
  return result;
}

// The optical stabiliser.

int LensCommands::OisPositionSet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  const auto position = call.Copy<wire::sCIspCmdChPair<int32_t>>();
  const int result =
      self.lensController->OisPositionSet(ChannelOf(call), position.first, position.second);
  Line(self, call, result, Fraction8(position.first), Fraction8(position.second));
  return result;
}

int LensCommands::OisPositionGet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  sLCOisPosition position{};
  const int result = self.lensController->OisPositionGet(ChannelOf(call), &position);
  uint32_t words[3];
  static_assert(sizeof(words) == sizeof(position));
  std::memcpy(words, &position, sizeof(words));
  auto& reply = call.As<wire::sCIspCmdChArray<uint32_t, 3>>();
  for (size_t i = 0; i < 3; ++i) reply.values[i] = words[i];
  return result;
}

int LensCommands::OisRunModeSet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  const uint32_t mode = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  int result = kFailed;
  if (mode < kOisModes) {
    result = self.lensController->OisRunModeSet(
        ChannelOf(call), static_cast<eLCOpticalImageStabilizationMode>(mode));
  } else {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Invalid OIS mode  0x%08x\n", mode);
  }
  Line(self, call, result, mode);
  return result;
}

int LensCommands::OisTemperatureGet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  sLCCmdOisTemperatureGet answer{};
  const int result = self.lensController->OisTemperatureGet(ChannelOf(call), &answer);
  call.As<wire::sCIspCmdChValue<uint16_t>>().value = answer.temperature;
  return result;
}

int LensCommands::OisStatusGet(CDSControllerBase&, Call& call) {
  if (!HasOis(call)) return kFailed;
  sCICOisStatus status{};
  const int result = call.info->captureFilter->OisStatusGet(ChannelOf(call), &status);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = status.status;
  return result;
}

int LensCommands::OisRunModeGet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  sLCCmdOisRunModeGet answer{};
  const int result = self.lensController->OisRunModeGet(ChannelOf(call), &answer);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = ReportedMode(answer.mode);
  return result;
}

int LensCommands::OisAbwcParamSet(CDSControllerBase&, Call& call) {
  if (!HasOis(call)) return kFailed;
  const auto words = call.Copy<wire::sCIspCmdChArray<uint32_t, 6>>();
  int result = 0;
  for (uint32_t i = 0; i < 6; ++i) {
    result |= call.info->captureFilter->PropertyWrite(ChannelOf(call), kOisAbwcProperty + i,
                                                      words.values[i]);
  }
  return result;
}

int LensCommands::OisAbwcParamGet(CDSControllerBase&, Call& call) {
  if (!HasOis(call)) return kFailed;
  auto& reply = call.As<wire::sCIspCmdChArray<uint32_t, 6>>();
  int result = 0;
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t value = reply.values[i];
    result |= call.info->captureFilter->PropertyRead(ChannelOf(call), kOisAbwcProperty + i, &value);
    reply.values[i] = value;
  }
  return result;
}

int LensCommands::OisActuatorSet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  const auto actuator = call.Copy<wire::sCIspCmdChPair<int16_t>>();
  return self.lensController->OisActuatorSet(ChannelOf(call), actuator.first, actuator.second);
}

int LensCommands::OisBoostModeSet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  const uint32_t mode = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  int result = kFailed;
  if (mode <= kOisBoostOn) {
    result = self.lensController->OisBoostModeSet(
        ChannelOf(call), static_cast<eLCOpticalImageStabilizationBoostMode>(mode));
  } else {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Invalid OIS boost mode  0x%08x\n", mode);
  }
  Line(self, call, result, mode);
  return result;
}

int LensCommands::OisBoostModeGet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  sLCCmdOisBoostModeGet answer{};
  const int result = self.lensController->OisBoostModeGet(ChannelOf(call), &answer);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = answer.mode == kOisBoostOn ? 1 : 0;
  return result;
}

int LensCommands::OisEndstopGet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  sLCCmdOisEndstopGet answer{};
  const int result = self.lensController->OisEndstopGet(ChannelOf(call), &answer);
  auto& reply = call.As<wire::sCIspCmdChArray<uint32_t, 4>>();
  reply.values[0] = static_cast<uint32_t>(answer.xMax);
  reply.values[1] = static_cast<uint32_t>(answer.xMin);
  reply.values[2] = static_cast<uint32_t>(answer.yMax);
  reply.values[3] = static_cast<uint32_t>(answer.yMin);
  return result;
}

int LensCommands::OisActivePreviewLimit(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  const int32_t limit = call.Copy<wire::sCIspCmdChValue<int32_t>>().value;
  return self.lensController->OisActivePreviewLimit(ChannelOf(call), limit);
}

int LensCommands::OisActuatorGet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  int16_t x = 0, y = 0;
  const int result = self.lensController->OisActuatorGet(ChannelOf(call), &x, &y);
  auto& reply = call.As<wire::sCIspCmdChPair<int16_t>>();
  reply.first = x;
  reply.second = y;
  return result;
}

int LensCommands::OisVideoContactStopSet(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  return LensPropertyWrite<uint32_t>(self, call, kOisVideoContactStopProperty);
}

int LensCommands::OisAfeOn(CDSControllerBase& self, Call& call) {
  if (!HasOis(call)) return kFailed;
  const uint8_t on = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result = self.lensController->OisAFEOn(ChannelOf(call), on != 0);
  Line(self, call, result, OnOff(on));
  return result;
}

// The absolute position sensor.

int LensCommands::ApsPositionSet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  const int32_t position = call.Copy<wire::sCIspCmdChValue<int32_t>>().value;
  const int result = self.lensController->ApsPositionSet(ChannelOf(call), position);
  Line(self, call, result, Fraction8(position));
  return result;
}

int LensCommands::ApsPositionGet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  sLCApsPosition position{};
  const int result = self.lensController->ApsPositionGet(ChannelOf(call), &position);
  auto& reply = call.As<wire::sCIspCmdChArray<uint32_t, 9>>();
  for (size_t i = 0; i < 9; ++i) reply.values[i] = position.word[i];
  return result;
}

int LensCommands::ApsDistanceSet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  const int32_t distance = call.Copy<wire::sCIspCmdChValue<int32_t>>().value;
  const int result = self.lensController->ApsDistanceSet(ChannelOf(call), distance);
  Line(self, call, result, Fraction8(distance));
  return result;
}

int LensCommands::ApsDistanceGet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  sLCCmdApsDistanceGet answer{};
  const int result = self.lensController->ApsDistanceGet(ChannelOf(call), &answer);
  auto& reply = call.As<wire::sCIspCmdChPair<uint32_t>>();
  reply.first = answer.word0;
  reply.second = answer.objectDistance;
  return result;
}

int LensCommands::ApsRunModeSet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  const uint32_t mode = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  // Flag A takes every mode below 10; a sensor of the second kind only 0, 3, 6 and 8.
  const int32_t signedMode = static_cast<int32_t>(mode);
  const bool accepted =
      HasApsA(call) ? mode < kApsModes
                    : signedMode == 0 || signedMode == 3 || signedMode == 6 || signedMode == 8;
  if (!accepted) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Invalid APS mode  0x%08x\n", mode);
    call.Untraced();
    return kFailed;
  }
  if (self.lensController == nullptr) {
    call.Untraced();
    return kDone;
  }
  const int result = self.lensController->ApsRunModeSet(
      ChannelOf(call), static_cast<eLCAbsolutePositionSystemMode>(mode));
  Line(self, call, result, mode);
  return result;
}

int LensCommands::ApsRunModeGet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  sLCCmdApsRunModeGet answer{};
  const int result = self.lensController->ApsRunModeGet(ChannelOf(call), &answer);
  const uint32_t mode = ReportedMode(answer.mode);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = mode;
  CLogger::Print("CISP_CMD_CH_APS_RUN_MODE_GET ch %zu modeRequested %d\n", size_t{call.channelWord},
                 static_cast<int>(mode));
  return result;
}

int LensCommands::ApsFocusOffsetOverwrite(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  const auto request = call.Copy<wire::sCIspCmdChApsFocusOffsetOverwrite>();
  const int result = self.lensController->ApsFocusOffsetOverwrite(ChannelOf(call), request.offset,
                                                                  request.flag != 0);
  Line(self, call, result, Fraction8(request.offset), int{request.flag});
  return result;
}

int LensCommands::ApsGetEfl(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  sLCApsGetEFL answer{};
  const int result = self.lensController->ApsGetEFL(ChannelOf(call), &answer);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = answer.efl;
  return result;
}

int LensCommands::ApsActuatorSet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  const int16_t value = call.Copy<wire::sCIspCmdChValue<int16_t>>().value;
  return self.lensController->ApsActuatorSet(ChannelOf(call), value);
}

int LensCommands::ApsRawOffset(CDSControllerBase& self, Call& call) {
  if (!HasApsA(call)) return kFailed;
  const auto offsets = call.Copy<wire::sCIspCmdChApsRawOffset>();
  const int16_t v[5] = {offsets.values[0], offsets.values[1], offsets.values[2], offsets.values[3],
                        offsets.values[4]};
  const int result = self.lensController->ApsRawOffset(ChannelOf(call), v[0], v[1], v[2], v[3],
                                                       v[4], offsets.sixth, offsets.seventh);
  Line(self, call, result, int{v[0]}, int{v[1]}, Fraction8(v[2]), Fraction8(v[3]), int{v[4]},
       Fraction8(offsets.sixth), Fraction8(offsets.seventh));
  return result;
}

int LensCommands::PwmModeSet(CDSControllerBase& self, Call& call) {
  if (!HasApsA(call)) return kFailed;
  const auto modes = call.Copy<wire::sCIspCmdChPair<int8_t>>();
  const int result = self.lensController->PWMModeSet(ChannelOf(call), modes.first, modes.second);
  // The bytes are printed as read unsigned.
  Line(self, call, result, int{static_cast<uint8_t>(modes.first)},
       int{static_cast<uint8_t>(modes.second)});
  return result;
}

int LensCommands::ApsAfSearchLimitsSet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  const auto limits = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  const int result =
      self.lensController->AFSearchLimitsSet(ChannelOf(call), limits.first, limits.second);
  Line(self, call, result, static_cast<double>(limits.first) / 256.0,
       static_cast<double>(limits.second) / 256.0);
  return result;
}

int LensCommands::ApsFieldCalibration(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCApsFieldCalibration, wire::sCIspCmdChApsFieldCalibration>(
      self, call, &CLensController::ApsFieldCalibration, true);
}

int LensCommands::ApsFieldCalibrationSet(CDSControllerBase& self, Call& call) {
  sLCApsFieldCalibration record;
  std::memcpy(&record, call.Copy<wire::sCIspCmdChApsFieldCalibration>().record, sizeof(record));
  // Only the focus-actuator rail.
  PoweredRails rails(ChannelOf(call), PoweredRails::kFocusOnly);
  return self.lensController->ApsFieldCalibrationSet(ChannelOf(call), record);
}

int LensCommands::ApsClampingModeSet(CDSControllerBase& self, Call& call) {
  uint32_t mode = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  if (mode >= kApsClampingModes) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Invalid APS clamping mode  0x%08x\n", mode);
    mode = 0;
  }
  return self.lensController->APSClampingModeSet(ChannelOf(call),
                                                 static_cast<eLCAPSClampingMode>(mode));
}

int LensCommands::ApsClampingModeGet(CDSControllerBase& self, Call& call) {
  sLCApsClampingMode answer{};
  const int result = self.lensController->APSClampingModeGet(ChannelOf(call), &answer);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value =
      answer.mode == kApsClamping1 || answer.mode == kApsClamping2 ? answer.mode : 0;
  return result;
}

int LensCommands::ApsAfeOn(CDSControllerBase& self, Call& call) {
  if (!HasApsA(call)) return kFailed;
  const uint8_t on = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result = self.lensController->ApsAFEOn(ChannelOf(call), on != 0);
  Line(self, call, result, OnOff(on));
  return result;
}

int LensCommands::TlrIdentCalibration(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCTlrIdentCalibration, wire::sCIspCmdChTlrIdentCalibration>(
      self, call, &CLensController::TlrIdentCalibration, false);
}

int LensCommands::TlrIdentCalibrationSet(CDSControllerBase& self, Call& call) {
  return CalibrationSet<sLCTlrIdentCalibration, wire::sCIspCmdChTlrIdentCalibration>(
      self, call, &CLensController::TlrIdentCalibrationSet, false);
}

int LensCommands::AfIdentCalibration(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCAfIdentCalibration, wire::sCIspCmdChAfIdentCalibration>(
      self, call, &CLensController::AfIdentCalibration, false);
}

int LensCommands::AfIdentCalibrationSet(CDSControllerBase& self, Call& call) {
  return CalibrationSet<sLCAfIdentCalibration, wire::sCIspCmdChAfIdentCalibration>(
      self, call, &CLensController::AfIdentCalibrationSet, false);
}

int LensCommands::ApsTlrIntrCalibration(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCApsTlrIntrCalibration, wire::sCIspCmdChApsTlrIntrCalibration>(
      self, call, &CLensController::ApsTlrIntrCalibration, false);
}

int LensCommands::ApsTlrIntrCalibrationSet(CDSControllerBase& self, Call& call) {
  return CalibrationSet<sLCApsTlrIntrCalibration, wire::sCIspCmdChApsTlrIntrCalibration>(
      self, call, &CLensController::ApsTlrIntrCalibrationSet, false);
}

int LensCommands::TlrEndStopCalibration(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCTlrEndStopCalibration, wire::sCIspCmdChTlrEndStopCalibration>(
      self, call, &CLensController::TlrEndStopCalibration, true);
}

int LensCommands::TlrEndStopCalibrationSet(CDSControllerBase& self, Call& call) {
  return CalibrationSet<sLCTlrEndStopCalibration, wire::sCIspCmdChTlrEndStopCalibration>(
      self, call, &CLensController::TlrEndStopCalibrationSet, true);
}

int LensCommands::ApsRunModeInUseGet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  sLCCmdApsRunModeInUseGet answer{};
  const int result = self.lensController->ApsRunModeInUseGet(ChannelOf(call), &answer);
  const uint32_t mode = ReportedModeInUse(answer.mode);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = mode;
  CLogger::Print("CISP_CMD_CH_APS_RUN_MODE_INUSE_GET ch %zu modeInUse %d\n",
                 size_t{call.channelWord}, static_cast<int>(mode));
  return result;
}

int LensCommands::PflDacFitGet(CDSControllerBase& self, Call& call) {
  sLCPflDacGet answer{};
  const int result = self.lensController->PflDacFitGet(ChannelOf(call), &answer);
  auto& reply = call.As<wire::sCIspCmdChArray<uint32_t, 3>>();
  for (size_t i = 0; i < 3; ++i) reply.values[i] = answer.word[i];
  return result;
}

int LensCommands::ApsModeSwitchEnableSet(CDSControllerBase& self, Call& call) {
  return LensPropertyWrite<uint8_t>(self, call, kApsModeSwitchProperty);
}

int LensCommands::ApsOffsetCalculationEnableSet(CDSControllerBase& self, Call& call) {
  return LensPropertyWrite<uint8_t>(self, call, kApsOffsetCalculationProperty);
}

int LensCommands::ApsOffsetCorrectionEnableSet(CDSControllerBase& self, Call& call) {
  return LensPropertyWrite<uint8_t>(self, call, kApsOffsetCorrectionProperty);
}

int LensCommands::DacClampEnableSet(CDSControllerBase&, Call& call) {
  return CapturePropertyWrite<uint8_t>(call, kDacClampProperty);
}

int LensCommands::ApsOffsetManualSet(CDSControllerBase&, Call& call) {
  return CapturePropertyWrite<uint32_t>(call, kApsOffsetManualProperty);
}

int LensCommands::ApsOffsetEstCalibrationGet(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCApsOffsetEstCal, wire::sCIspCmdChApsOffsetEstCalibration>(
      self, call, &CLensController::ApsOffsetEstCalibrationGet, false);
}

int LensCommands::ApsOffsetEstCalibrationSet(CDSControllerBase& self, Call& call) {
  return CalibrationSet<sLCApsOffsetEstCal, wire::sCIspCmdChApsOffsetEstCalibration>(
      self, call, &CLensController::ApsOffsetEstCalibrationSet, false);
}

int LensCommands::ApsStartupCalStatsGet(CDSControllerBase& self, Call& call) {
  return CalibrationGet<sLCApsStartupCalStats, wire::sCIspCmdChApsStartupCalStats>(
      self, call, &CLensController::ApsStartupCalibrationGet, false);
}

int LensCommands::ApsOffsetCorrectionSchemeSet(CDSControllerBase& self, Call& call) {
  uint32_t scheme = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  if (scheme >= kApsOffsetCorrectionSchemes) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "Invalid Offset correctins scheme  0x%08x\n", scheme);
    scheme = 0;
  }
  return self.lensController->ApsOffsetCorrectionSchemeSet(
      ChannelOf(call), static_cast<eLCAPSOffsetCorrScheme>(scheme));
}

int LensCommands::ApsActuatorGet(CDSControllerBase& self, Call& call) {
  if (!HasAps(call)) return kFailed;
  int16_t value = 0;
  const int result = self.lensController->ApsActuatorGet(ChannelOf(call), &value);
  call.As<wire::sCIspCmdChValue<int16_t>>().value = value;
  return result;
}

int LensCommands::LensTemperatureGet(CDSControllerBase& self, Call& call) {
  if (!HasFocus(call)) return kFailed;
  sLCCmdLensTemperatureGet answer{};
  const int result = self.lensController->LensTemperatureGet(ChannelOf(call), &answer);
  call.As<wire::sCIspCmdChValue<uint32_t>>().value = static_cast<uint32_t>(answer.temperature);
  return result;
}
