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
    BaseRowOf<Header>(0x0300, &A::Start),
    BaseRowOf<Header>(0x0301, &A::Stop),
    BaseRowOf<wire::sCIspCmdChValue<uint32_t>>(0x0304, &A::CctGet),
    BaseRowOf<wire::sCIspCmdChAWBCCTManual>(0x0305, &A::CctManual,
                                            "[%s] CH = 0x%x   AWB CCT Manual %u, tag %u %s\n"),
    BaseRowOf<wire::sCIspCmdChValue<uint32_t>>(0x0307, &A::BracketingParamsSet),
    BaseRowOf<wire::sCIspCmdChAWB2ndGainManual>(0x030C, &A::SecondGainManual,
                                                "[%s] CH = 0x%x   AWB 2nd Gain Manual %s %s\n"),
    BaseRowOf<wire::sCIspCmdChAWB2ndGainGet>(0x030D, &A::SecondGainGet),
    BaseRowOf<wire::sCIspCmdChAWBFlashGainSet>(0x030E, &A::FlashGainSet),
    BaseRowOf<Header>(0x030F, &A::UpdateSuspend),
    BaseRowOf<Header>(0x0310, &A::UpdateResume),
    BaseRowOf<wire::sCIspCmdChAWBManualWBGainSet>(
        0x0312, &A::ManualWbGainSet,
        "[%s] CH = 0x%x   AWB Manual WB Gain [R 0x%x, G 0x%x, B 0x%x] tag %u,  %s\n"),
    BaseRowOf<wire::sCIspCmdChAWBManualCCTRangeGet>(0x0313, &A::ManualCctRangeGet),
    BaseRowOf<wire::sCIspCmdChAWBManualColorCalGainSet>(
        0x0314, &A::ManualColorCalGainSet,
        "[%s] CH = 0x%x   AWB Manual ColorCal Gain [rg 0x%x, bg 0x%x] %s\n"),
};

}  // namespace q6isp::controller::awb
