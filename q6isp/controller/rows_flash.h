// The torch, flash, projector and status-LED family of the base layer (0x06xx): each row hands
// the host's values to one LED operation of the capture filter, which drives the channel's flash
// and projector parts; the dynamic supply voltage goes to the lens controller
// (channel_cmd_flash.cpp).
#pragma once

#include <array>

#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/wire/flash_commands.h"

/// The flash family: its handlers, friends of the controller, and its rows.
struct FlashCommands {
  using Self = CDSControllerBase;
  using Call = q6isp::controller::CommandCall;

  static int TorchOff(Self& self, Call& call);
  static int TorchOn(Self& self, Call& call);
  static int TorchOnIndicator(Self& self, Call& call);
  static int TorchManualSet(Self& self, Call& call);
  static int TorchColorModeSet(Self& self, Call& call);
  static int TorchCurrentsGet(Self& self, Call& call);
  static int NtcStatusGet(Self& self, Call& call);
  static int NtcStatusEnable(Self& self, Call& call);
  static int StatusLedBrightnessSet(Self& self, Call& call);
  static int StatusLedBrightnessGet(Self& self, Call& call);
  static int StatusLedDebugSet(Self& self, Call& call);
  static int LedSelectOn(Self& self, Call& call);
  static int ProjectorTemperatureGet(Self& self, Call& call);
  static int LedColorConfigParamsSet(Self& self, Call& call);
  static int LedLumaConfigParamsSet(Self& self, Call& call);
  static int PreflashMaxCurrentSet(Self& self, Call& call);
  static int MainflashMaxCurrentSet(Self& self, Call& call);
  static int TorchMaxCurrentSet(Self& self, Call& call);
  static int TotalStrobeOverrideSet(Self& self, Call& call);
  static int FlashlightMaxCurrentSet(Self& self, Call& call);
  static int DynamicVoltageEnable(Self& self, Call& call);
  static int DynamicVoltageMarginSet(Self& self, Call& call);
};

namespace q6isp::controller::flash {

using Header = wire::sCIspControllerCmdHdrCh;
using U8 = wire::sCIspCmdChValue<uint8_t>;
using U16 = wire::sCIspCmdChValue<uint16_t>;
using U32 = wire::sCIspCmdChValue<uint32_t>;
using U16Pair = wire::sCIspCmdChPair<uint16_t>;
using F = FlashCommands;

inline constexpr std::array kRows{
    BaseRowOf<Header>(wire::CISP_CMD_CH_LED_TORCH_OFF, &F::TorchOff),
    BaseRowOf<U32>(wire::CISP_CMD_CH_LED_TORCH_ON, &F::TorchOn),
    BaseRowOf<wire::sCIspCmdChLEDTorchOnIndicator>(wire::CISP_CMD_CH_LED_TORCH_ON_INDICATOR,
                                                   &F::TorchOnIndicator),
    BaseRowOf<U16>(wire::CISP_CMD_CH_LED_TORCH_MANUAL_SET, &F::TorchManualSet),
    BaseRowOf<U16Pair>(wire::CISP_CMD_CH_LED_TORCH_COLOR_MODE_SET, &F::TorchColorModeSet),
    BaseRowOf<U16Pair>(wire::CISP_CMD_CH_LED_TORCH_CURRENTS_GET, &F::TorchCurrentsGet,
                       "[%s] CH = 0x%x   LED Torch Currents Get [%d, %d] %s\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_LED_NTC_STATUS_GET, &F::NtcStatusGet,
                  "[%s] CH = 0x%x   Strobe NTC status Get [%d] %s\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_LED_NTC_STATUS_ENABLE, &F::NtcStatusEnable,
                  "[%s] CH = 0x%x   Strobe NTC status Enabled [%d] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_PROJECTOR_ON, &F::TorchOn),
    BaseRowOf<Header>(wire::CISP_CMD_CH_PROJECTOR_OFF, &F::TorchOff),
    BaseRowOf<U16>(wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_SET, &F::StatusLedBrightnessSet),
    BaseRowOf<U16>(wire::CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_GET, &F::StatusLedBrightnessGet),
    BaseRowOf<wire::sCIspCmdChStatusLEDDebugSet>(wire::CISP_CMD_CH_STATUS_LED_DEBUG_SET,
                                                 &F::StatusLedDebugSet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_LED_SELECT_ON, &F::LedSelectOn),
    BaseRowOf<wire::sCIspCmdChProjectorTemperatureGet>(
        wire::CISP_CMD_CH_PROJECTOR_TEMPERATURE_GET, &F::ProjectorTemperatureGet,
        "[%s] CH = 0x%x {%f, %f, %f, %f, %f, %f} %f, %s\n"),
    BaseRowOf<wire::sCIspCmdChLEDColorConfigParamsSet>(
        wire::CISP_CMD_CH_LED_COLOR_CONFIG_PARAMS_SET, &F::LedColorConfigParamsSet),
    BaseRowOf<wire::sCIspCmdChLEDLumaConfigParamsSet>(wire::CISP_CMD_CH_LED_LUMA_CONFIG_PARAMS_SET,
                                                      &F::LedLumaConfigParamsSet),
    BaseRowOf<U16Pair>(wire::CISP_CMD_CH_LED_PREFLASH_MAX_CURR_SET, &F::PreflashMaxCurrentSet),
    BaseRowOf<U16Pair>(wire::CISP_CMD_CH_LED_MAINFLASH_MAX_CURR_SET, &F::MainflashMaxCurrentSet),
    BaseRowOf<U16Pair>(wire::CISP_CMD_CH_LED_TORCH_MAX_CURR_SET, &F::TorchMaxCurrentSet),
    BaseRowOf<wire::sCIspCmdChPair<uint32_t>>(wire::CISP_CMD_CH_LED_TOTAL_STROBE_OVERRIDE_SET,
                                              &F::TotalStrobeOverrideSet),
    BaseRowOf<U16Pair>(wire::CISP_CMD_CH_LED_FLASHLIGHT_MAX_CURR_SET, &F::FlashlightMaxCurrentSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_LC_DYNAMIC_VOLTAGE_ENABLE, &F::DynamicVoltageEnable),
    BaseRowOf<wire::sCIspCmdChValue<int16_t>>(wire::CISP_CMD_CH_LC_DYNAMIC_VOLTAGE_MARGIN_SET,
                                              &F::DynamicVoltageMarginSet),
};

}  // namespace q6isp::controller::flash
