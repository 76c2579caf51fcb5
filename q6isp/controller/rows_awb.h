// The white-balance family of the base layer (0x03xx): each row forwards the host's values to the
// channel's white-balance filter, which takes the whole channel word as its channel
// (channel_cmd_awb.cpp). A channel without the filter never reaches these rows: the layer answers
// them done.
#pragma once

#include <array>

#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/wire/white_balance_commands.h"

/// The white-balance family: its handlers, friends of the controller, and its rows.
struct AwbCommands {
  using Self = CDSControllerBase;
  using Call = q6isp::controller::CommandCall;

  static int Start(Self& self, Call& call);
  static int Stop(Self& self, Call& call);
  static int CctGet(Self& self, Call& call);
  static int CctManual(Self& self, Call& call);
  static int BracketingParamsSet(Self& self, Call& call);
  static int SecondGainManual(Self& self, Call& call);
  static int SecondGainGet(Self& self, Call& call);
  static int FlashGainSet(Self& self, Call& call);
  static int UpdateSuspend(Self& self, Call& call);
  static int UpdateResume(Self& self, Call& call);
  static int ManualWbGainSet(Self& self, Call& call);
  static int ManualCctRangeGet(Self& self, Call& call);
  static int ManualColorCalGainSet(Self& self, Call& call);
};

namespace q6isp::controller::awb {

using Header = wire::sCIspControllerCmdHdrCh;
using A = AwbCommands;

inline constexpr std::array kRows{
    BaseRowOf<Header>(wire::CISP_CMD_CH_AWB_START, &A::Start),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AWB_STOP, &A::Stop),
    BaseRowOf<wire::sCIspCmdChValue<uint32_t>>(wire::CISP_CMD_CH_AWB_CCT_GET, &A::CctGet),
    BaseRowOf<wire::sCIspCmdChAWBCCTManual>(wire::CISP_CMD_CH_AWB_CCT_MANUAL, &A::CctManual,
                                            "[%s] CH = 0x%x   AWB CCT Manual %u, tag %u %s\n"),
    BaseRowOf<wire::sCIspCmdChValue<uint32_t>>(wire::CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET,
                                               &A::BracketingParamsSet),
    BaseRowOf<wire::sCIspCmdChAWB2ndGainManual>(wire::CISP_CMD_CH_AWB_2ND_GAIN_MANUAL,
                                                &A::SecondGainManual,
                                                "[%s] CH = 0x%x   AWB 2nd Gain Manual %s %s\n"),
    BaseRowOf<wire::sCIspCmdChAWB2ndGainGet>(wire::CISP_CMD_CH_AWB_2ND_GAIN_GET, &A::SecondGainGet),
    BaseRowOf<wire::sCIspCmdChAWBFlashGainSet>(wire::CISP_CMD_CH_AWB_FLASH_GAIN_SET,
                                               &A::FlashGainSet),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AWB_UPDATE_SUSPEND, &A::UpdateSuspend),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AWB_UPDATE_RESUME, &A::UpdateResume),
    BaseRowOf<wire::sCIspCmdChAWBManualWBGainSet>(
        wire::CISP_CMD_CH_AWB_MANUAL_WB_GAIN_SET, &A::ManualWbGainSet,
        "[%s] CH = 0x%x   AWB Manual WB Gain [R 0x%x, G 0x%x, B 0x%x] tag %u,  %s\n"),
    BaseRowOf<wire::sCIspCmdChAWBManualCCTRangeGet>(wire::CISP_CMD_CH_AWB_MANUAL_CCT_RANGE_GET,
                                                    &A::ManualCctRangeGet),
    BaseRowOf<wire::sCIspCmdChAWBManualColorCalGainSet>(
        wire::CISP_CMD_CH_AWB_MANUAL_COLORCAL_GAIN_SET, &A::ManualColorCalGainSet,
        "[%s] CH = 0x%x   AWB Manual ColorCal Gain [rg 0x%x, bg 0x%x] %s\n"),
};

}  // namespace q6isp::controller::awb
