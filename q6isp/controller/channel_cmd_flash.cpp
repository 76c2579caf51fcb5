// The flash family's rows. Torch and projector share their on and off rows: both switch the
// channel's torch through the capture filter and tell the focus filter that light is on (focus
// property 0x749), whatever the torch answered.
#include "base/arithmetic.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/channel_cmd_math.h"
#include "q6isp/controller/rows_flash.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/LensController/CLensController.h"

using namespace q6isp::controller;
using namespace q6isp::controller::flash;
namespace wire = q6isp::wire;

namespace {

constexpr uint32_t kFocusTorchOn = 0x749;
constexpr uint16_t kLastColorMode = 3;

void FocusTorchState(const CommandCall& call, uint32_t on) {
  if (CAFBase* af = call.info->afFilter)
    (void)af->PropertyWrite(call.info->channel, kFocusTorchOn, on, -1);
}

}  // namespace

int FlashCommands::TorchOn(Self&, Call& call) {
  const int result = CaptureOf(call).LEDTorchSet(call.info->channel, call.Copy<U32>().value);
  FocusTorchState(call, 1);
  return result;
}

int FlashCommands::TorchOff(Self&, Call& call) {
  const int result = CaptureOf(call).LEDTurnOff(call.info->channel);
  FocusTorchState(call, 0);
  return result;
}

int FlashCommands::TorchOnIndicator(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChLEDTorchOnIndicator>();
  return CaptureOf(call).LEDIndicatorSet(call.info->channel, request.values[0], request.values[1],
                                         request.values[2]);
}

int FlashCommands::TorchManualSet(Self&, Call& call) {
  return CaptureOf(call).LEDTorchManualSet(call.info->channel, call.Copy<U16>().value);
}

int FlashCommands::TorchColorModeSet(Self&, Call& call) {
  const auto request = call.Copy<U16Pair>();
  const uint16_t mode = request.first;
  if (mode > kLastColorMode) return kDone;
  return CaptureOf(call).LEDTorchColorModeSet(call.info->channel, static_cast<uint8_t>(mode),
                                              request.second);
}

int FlashCommands::TorchCurrentsGet(Self& self, Call& call) {
  uint16_t first = 0, second = 0;
  const int result = CaptureOf(call).LEDTorchCurrentsGet(call.info->channel, &first, &second);
  auto& reply = call.As<U16Pair>();
  if (result == 0) {
    reply.first = first;
    reply.second = second;
  }
  Line(self, call, result, int{reply.first}, int{reply.second});
  return result;
}

int FlashCommands::NtcStatusGet(Self& self, Call& call) {
  uint8_t status = 0;
  const int result = CaptureOf(call).StrobeNTCStatusGet(call.info->channel, &status);
  auto& reply = call.As<U8>();
  if (result == 0) reply.value = status;
  Line(self, call, result, int{reply.value});
  return result;
}

int FlashCommands::NtcStatusEnable(Self& self, Call& call) {
  const uint8_t enable = call.Copy<U8>().value;
  const int result = CaptureOf(call).StrobeNTCStatusGetEnable(call.info->channel, enable != 0);
  Line(self, call, result, int{enable});
  return result;
}

int FlashCommands::StatusLedBrightnessSet(Self&, Call& call) {
  return CaptureOf(call).StatusLEDBrightnessManSet(call.Copy<U16>().value);
}

int FlashCommands::StatusLedBrightnessGet(Self&, Call& call) {
  uint16_t brightness = 0;
  const int result = CaptureOf(call).StatusLEDBrightnessManGet(&brightness);
  if (result == 0) call.As<U16>().value = brightness;
  return result;
}

int FlashCommands::StatusLedDebugSet(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChStatusLEDDebugSet>();
  return CaptureOf(call).StatusLEDDebugSet(request.mode, request.first, request.second);
}

int FlashCommands::LedSelectOn(Self&, Call& call) {
  return CaptureOf(call).LEDFlashlightSelectSet(call.info->channel, call.Copy<U32>().value);
}

int FlashCommands::ProjectorTemperatureGet(Self& self, Call& call) {
  q6isp::sCICProjectorTemp record{};
  const int result = CaptureOf(call).ProjectorTemperatureGet(call.info->channel, &record);
  std::array<float, 7> value{};
  for (size_t n = 0; n < 7; ++n) value[n] = std::bit_cast<float>(uint32_t{record.word[n]});
  const auto hundredths = math::ProjectorTemperatureReply(value);
  auto& reply = call.As<wire::sCIspCmdChProjectorTemperatureGet>();
  for (size_t n = 0; n < 7; ++n) reply.temperature[n] = hundredths[n];
  Line(self, call, result, double{value[0]}, double{value[1]}, double{value[2]}, double{value[3]},
       double{value[4]}, double{value[5]}, double{value[6]});
  return result;
}

int FlashCommands::LedColorConfigParamsSet(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChLEDColorConfigParamsSet>();
  return CaptureOf(call).LEDColorConfigParamsSet(
      call.channelWord, request.values[0], request.values[1], request.values[2],
      call.record.data() + sizeof(wire::sCIspCmdChLEDColorConfigParamsSet));
}

int FlashCommands::LedLumaConfigParamsSet(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChLEDLumaConfigParamsSet>();
  return CaptureOf(call).LEDLumaConfigParamsSet(
      call.channelWord, request.values[0], request.values[1],
      call.record.data() + sizeof(wire::sCIspCmdChLEDLumaConfigParamsSet));
}

int FlashCommands::PreflashMaxCurrentSet(Self&, Call& call) {
  const auto request = call.Copy<U16Pair>();
  return CaptureOf(call).LEDPreFlashCurrentSet(call.info->channel, request.first, request.second);
}

int FlashCommands::MainflashMaxCurrentSet(Self&, Call& call) {
  const auto request = call.Copy<U16Pair>();
  return CaptureOf(call).LEDMainFlashCurrentSet(call.info->channel, request.first, request.second);
}

int FlashCommands::TorchMaxCurrentSet(Self&, Call& call) {
  const auto request = call.Copy<U16Pair>();
  return CaptureOf(call).LEDTorchCurrentSet(call.info->channel, request.first, request.second);
}

int FlashCommands::TotalStrobeOverrideSet(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  return CaptureOf(call).LEDTotalStrobeOverrideSet(call.info->channel, request.first,
                                                   request.second);
}

int FlashCommands::FlashlightMaxCurrentSet(Self&, Call& call) {
  const auto request = call.Copy<U16Pair>();
  return CaptureOf(call).LEDFlashlightCurrentSet(call.info->channel, request.first, request.second);
}

int FlashCommands::DynamicVoltageEnable(Self& self, Call& call) {
  const uint8_t enable = call.Copy<U8>().value;
  CLensController* lens = self.lensController;
  const int result = lens != nullptr ? lens->DynamicVoltageEnable(enable != 0) : kFailed;
  self.Print("[%s]  Enable Dynamic Voltage to [%d] %s\n", self.NameGet(), int{enable},
             FailedText(result));
  return result;
}

int FlashCommands::DynamicVoltageMarginSet(Self& self, Call& call) {
  const int16_t margin = call.Copy<wire::sCIspCmdChValue<int16_t>>().value;
  CLensController* lens = self.lensController;
  const int result = lens != nullptr ? lens->DynamicVoltageMarginSet(margin) : kFailed;
  self.Print("[%s]  Set Dynamic Voltage Margin to  [%f] %s\n", self.NameGet(), margin / 256.0,
             FailedText(result));
  return result;
}
