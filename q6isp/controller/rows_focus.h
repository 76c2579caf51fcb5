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
    BaseRowOf<Header>(0x0400, &F::Start),
    BaseRowOf<Header>(0x0401, &F::Stop),
    BaseRowOf<U32>(0x0402, &F::EarlyOutGet),
    BaseRowOf<U32>(0x0403, &F::EarlyOutSet),
    BaseRowOf<U8>(0x0404, &F::FocusPosGet, "[%s] CH = 0x%x   AF Focus Position Get [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAFSearchPos>(0x0405, &F::SearchPosGet),
    BaseRowOf<wire::sCIspCmdChAFSearchPos>(0x0406, &F::SearchPosSet),
    BaseRowOf<Header>(0x0407, &F::OneShot),
    BaseRowOf<Header>(0x040A, &F::UpdateSuspend),
    BaseRowOf<Header>(0x040B, &F::UpdateResume),
    BaseRowOf<wire::sCIspCmdChAFSoftLanding>(0x040C, &F::SoftLandingSet),
    BaseRowOf<wire::sCIspCmdChAFSoftLanding>(0x040D, &F::SoftLandingGet),
    BaseRowOf<U8>(0x040E, &F::HighFrameRateEnable,
                  "[%s] CH = 0x%x   High FrameRate AF Set [%s] %s\n"),
    BaseRowOf<U8>(0x040F, &F::FocusNowHintSet),
    BaseRowOf<U8>(0x0410, &F::FocusNowHintGet),
    BaseRowOf<U8>(0x0411, &F::NewCbafStatsSet),
    BaseRowOf<U8>(0x0412, &F::NewCbafStatsGet),
    BaseRowOf<U8>(0x0413, &F::RangeRestrictionSet),
    BaseRowOf<U8>(0x0414, &F::RangeRestrictionGet),
    BaseRowOf<U8>(0x0415, &F::QuadraneSet),
    BaseRowOf<U8>(0x0416, &F::QuadraneGet),
    BaseRowOf<wire::sCIspCmdChAFNewCBAFSearch>(0x0417, &F::NewCbafSearchSet),
    BaseRowOf<wire::sCIspCmdChAFNewCBAFSearch>(0x0418, &F::NewCbafSearchGet),
};

}  // namespace q6isp::controller::focus
