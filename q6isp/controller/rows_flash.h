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
    BaseRowOf<Header>(0x0602, &F::TorchOff),
    BaseRowOf<U32>(0x0603, &F::TorchOn),
    BaseRowOf<wire::sCIspCmdChLEDTorchOnIndicator>(0x0604, &F::TorchOnIndicator),
    BaseRowOf<U16>(0x0605, &F::TorchManualSet),
    BaseRowOf<U16Pair>(0x0606, &F::TorchColorModeSet),
    BaseRowOf<U16Pair>(0x0607, &F::TorchCurrentsGet,
                       "[%s] CH = 0x%x   LED Torch Currents Get [%d, %d] %s\n"),
    BaseRowOf<U8>(0x0608, &F::NtcStatusGet, "[%s] CH = 0x%x   Strobe NTC status Get [%d] %s\n"),
    BaseRowOf<U8>(0x060A, &F::NtcStatusEnable,
                  "[%s] CH = 0x%x   Strobe NTC status Enabled [%d] %s\n"),
    BaseRowOf<U32>(0x060B, &F::TorchOn),
    BaseRowOf<Header>(0x060C, &F::TorchOff),
    BaseRowOf<U16>(0x060F, &F::StatusLedBrightnessSet),
    BaseRowOf<U16>(0x0610, &F::StatusLedBrightnessGet),
    BaseRowOf<wire::sCIspCmdChStatusLEDDebugSet>(0x0611, &F::StatusLedDebugSet),
    BaseRowOf<U32>(0x0612, &F::LedSelectOn),
    BaseRowOf<wire::sCIspCmdChProjectorTemperatureGet>(
        0x0613, &F::ProjectorTemperatureGet,
        "[%s] CH = 0x%x {%f, %f, %f, %f, %f, %f} %f, %s\n"),
    BaseRowOf<wire::sCIspCmdChLEDColorConfigParamsSet>(0x0614, &F::LedColorConfigParamsSet),
    BaseRowOf<wire::sCIspCmdChLEDLumaConfigParamsSet>(0x0615, &F::LedLumaConfigParamsSet),
    BaseRowOf<U16Pair>(0x0616, &F::PreflashMaxCurrentSet),
    BaseRowOf<U16Pair>(0x0617, &F::MainflashMaxCurrentSet),
    BaseRowOf<U16Pair>(0x0618, &F::TorchMaxCurrentSet),
    BaseRowOf<wire::sCIspCmdChPair<uint32_t>>(0x0619, &F::TotalStrobeOverrideSet),
    BaseRowOf<U16Pair>(0x061A, &F::FlashlightMaxCurrentSet),
    BaseRowOf<U8>(0x0680, &F::DynamicVoltageEnable),
    BaseRowOf<wire::sCIspCmdChValue<int16_t>>(0x0681, &F::DynamicVoltageMarginSet),
};

}  // namespace q6isp::controller::flash
