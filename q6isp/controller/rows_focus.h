// The focus family of the base layer (0x04xx): automatic focus on and off, one-shot focus, search
// positions, early-out, the lens's soft landing, high-frame-rate focus and the parameter sets of
// the contrast and Quadrane searches (channel_cmd_focus.cpp). The focus filter's getters answer -1
// when the filter fails, and then write no reply.
#pragma once

#include <array>

#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/wire/channel_focus_commands.h"

/// The focus family: its handlers, friends of the controller, and its rows.
struct FocusCommands {
  using Self = CDSControllerBase;
  using Call = q6isp::controller::CommandCall;

  static int Start(Self& self, Call& call);
  static int Stop(Self& self, Call& call);
  static int EarlyOutGet(Self& self, Call& call);
  static int EarlyOutSet(Self& self, Call& call);
  static int FocusPosGet(Self& self, Call& call);
  static int SearchPosGet(Self& self, Call& call);
  static int SearchPosSet(Self& self, Call& call);
  static int OneShot(Self& self, Call& call);
  static int UpdateSuspend(Self& self, Call& call);
  static int UpdateResume(Self& self, Call& call);
  static int SoftLandingSet(Self& self, Call& call);
  static int SoftLandingGet(Self& self, Call& call);
  static int HighFrameRateEnable(Self& self, Call& call);
  static int FocusNowHintSet(Self& self, Call& call);
  static int FocusNowHintGet(Self& self, Call& call);
  static int NewCbafStatsSet(Self& self, Call& call);
  static int NewCbafStatsGet(Self& self, Call& call);
  static int RangeRestrictionSet(Self& self, Call& call);
  static int RangeRestrictionGet(Self& self, Call& call);
  static int QuadraneSet(Self& self, Call& call);
  static int QuadraneGet(Self& self, Call& call);
  static int NewCbafSearchSet(Self& self, Call& call);
  static int NewCbafSearchGet(Self& self, Call& call);
};

namespace q6isp::controller::focus {

using Header = wire::sCIspControllerCmdHdrCh;
using U8 = wire::sCIspCmdChValue<uint8_t>;
using U32 = wire::sCIspCmdChValue<uint32_t>;
using F = FocusCommands;

inline constexpr std::array kRows{
    BaseRowOf<Header>(wire::CISP_CMD_CH_AF_START, &F::Start),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AF_STOP, &F::Stop),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AF_EARLYOUT_GET, &F::EarlyOutGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AF_EARLYOUT_SET, &F::EarlyOutSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_FOCUS_POS_GET, &F::FocusPosGet,
                  "[%s] CH = 0x%x   AF Focus Position Get [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAFSearchPos>(wire::CISP_CMD_CH_AF_SEARCH_POS_GET, &F::SearchPosGet),
    BaseRowOf<wire::sCIspCmdChAFSearchPos>(wire::CISP_CMD_CH_AF_SEARCH_POS_SET, &F::SearchPosSet),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AF_ONE_SHOT, &F::OneShot),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AF_UPDATE_SUSPEND, &F::UpdateSuspend),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AF_UPDATE_RESUME, &F::UpdateResume),
    BaseRowOf<wire::sCIspCmdChAFSoftLanding>(wire::CISP_CMD_CH_AF_SOFTLANDING_SET,
                                             &F::SoftLandingSet),
    BaseRowOf<wire::sCIspCmdChAFSoftLanding>(wire::CISP_CMD_CH_AF_SOFTLANDING_GET,
                                             &F::SoftLandingGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_HIGH_FRAMERATE_ENABLE, &F::HighFrameRateEnable,
                  "[%s] CH = 0x%x   High FrameRate AF Set [%s] %s\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET, &F::FocusNowHintSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_FOCUSNOWHINTFW_GET, &F::FocusNowHintGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_NEWCBAFSTATS_SET, &F::NewCbafStatsSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_NEWCBAFSTATS_GET, &F::NewCbafStatsGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_FOCUS_RANGE_RESTRICTION_SET, &F::RangeRestrictionSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_FOCUS_RANGE_RESTRICTION_GET, &F::RangeRestrictionGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_QUADRANE_SET, &F::QuadraneSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AF_QUADRANE_GET, &F::QuadraneGet),
    BaseRowOf<wire::sCIspCmdChAFNewCBAFSearch>(wire::CISP_CMD_CH_AF_NEWCBAFSEARCH_SET,
                                               &F::NewCbafSearchSet),
    BaseRowOf<wire::sCIspCmdChAFNewCBAFSearch>(wire::CISP_CMD_CH_AF_NEWCBAFSEARCH_GET,
                                               &F::NewCbafSearchGet),
};

}  // namespace q6isp::controller::focus
