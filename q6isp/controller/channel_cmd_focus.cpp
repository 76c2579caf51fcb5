// The focus family's rows. The focus and capture filters take the channel number; one-shot focus
// tells the focus filter whether it leads the pair.
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/rows_focus.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/IC/CICCommand.h"

using namespace q6isp::controller;
using namespace q6isp::controller::focus;
namespace wire = q6isp::wire;

namespace {

constexpr uint32_t kFocusPreFlashHint = 0x741;
constexpr uint32_t kFocusPairMaster = 0x72B;

CAFBase* Focus(const CommandCall& call) { return call.info->afFilter; }

/// A one-byte parameter record of the focus filter, set from byte 12.
template <typename Params, auto kOp>
int ParamSet(CommandCall& call) {
  CAFBase* af = Focus(call);
  if (af == nullptr) return kFailed;
  Params params{};
  std::memcpy(&params, call.record.data() + sizeof(wire::sCIspControllerCmdHdrCh), sizeof(Params));
  return (af->*kOp)(call.info->channel, &params, true);
}

/// A parameter record of the focus filter into byte 12: -1 and no reply when the filter fails.
template <typename Params, auto kOp>
int ParamGet(CommandCall& call) {
  CAFBase* af = Focus(call);
  if (af == nullptr) return kFailed;
  Params params{};
  if ((af->*kOp)(call.info->channel, &params) != 0) return kFailed;
  std::memcpy(call.record.data() + sizeof(wire::sCIspControllerCmdHdrCh), &params, sizeof(Params));
  return kDone;
}

}  // namespace

int FocusCommands::Start(Self& self, Call& call) { return self.AFEnable(call.channelWord, true); }

int FocusCommands::Stop(Self& self, Call& call) { return self.AFEnable(call.channelWord, false); }

int FocusCommands::EarlyOutGet(Self&, Call& call) {
  return ParamGet<sAFEarlyOutParams, &CAFBase::EarlyOutParamGet>(call);
}

int FocusCommands::EarlyOutSet(Self&, Call& call) {
  return ParamSet<sAFEarlyOutParams, &CAFBase::EarlyOutParamSet>(call);
}

int FocusCommands::FocusPosGet(Self& self, Call& call) {
  q6isp::sCICFocusConfig config{};
  const int result = CaptureOf(call).FocusConfigGet(call.info->channel, &config);
  const uint8_t position = static_cast<uint8_t>(uint16_t{config.position});
  call.As<U8>().value = position;
  Line(self, call, result, unsigned{position});
  return result;
}

int FocusCommands::SearchPosGet(Self&, Call& call) {
  CAFBase* af = Focus(call);
  if (af == nullptr) return kFailed;
  // The positions go into the record from byte 16, as far as it goes.
  const size_t room = call.length() - sizeof(wire::sCIspCmdChAFSearchPos);
  uint8_t positions[256] = {};
  sAFSearchPos search{.positions = positions, .count = 0, .reserved = {}};
  if (af->SearchPositionGet(call.info->channel, &search) != 0) return kFailed;
  const size_t count = std::min<size_t>({search.count, room, std::size(positions)});
  std::memcpy(call.record.data() + sizeof(wire::sCIspCmdChAFSearchPos), positions, count);
  call.As<wire::sCIspCmdChAFSearchPos>().count = search.count;
  return kDone;
}

int FocusCommands::SearchPosSet(Self&, Call& call) {
  CAFBase* af = Focus(call);
  if (af == nullptr) return kFailed;
  uint32_t preFlash = 0;
  (void)af->PropertyRead(call.info->channel, kFocusPreFlashHint, &preFlash);
  if (preFlash != 0) return kDone;
  const auto named = static_cast<uint16_t>(call.Copy<wire::sCIspCmdChAFSearchPos>().count);
  // The positions that the count names must lie in the record; the focus engine keeps 256.
  if (named > call.length() - sizeof(wire::sCIspCmdChAFSearchPos)) return kFailed;
  uint8_t positions[256];
  const auto count = static_cast<uint16_t>(std::min<size_t>(named, std::size(positions)));
  std::memcpy(positions, call.record.data() + sizeof(wire::sCIspCmdChAFSearchPos), count);
  const sAFSearchPos search{.positions = positions, .count = count, .reserved = {}};
  return af->SearchPositionSet(call.info->channel, &search, true);
}

int FocusCommands::OneShot(Self& self, Call& call) {
  using Word = wire::sCIspControllerCmdHdrCh;
  uint32_t master = 0;
  if (Word::kMaster.in(call.channelWord)) {
    master = 1;
  } else if (self.multiCamSync != 0) {
    master = self.multiBitEnable;
  }
  if (CAFBase* af = Focus(call))
    (void)af->PropertyWrite(call.channel, kFocusPairMaster, master, -1);
  return self.AFOneShot(call.channel);
}

int FocusCommands::UpdateSuspend(Self&, Call& call) {
  CAFBase* af = Focus(call);
  return af != nullptr ? af->UpdateSuspend(call.info->channel, true) : kFailed;
}

int FocusCommands::UpdateResume(Self&, Call& call) {
  CAFBase* af = Focus(call);
  return af != nullptr ? af->UpdateResume(call.info->channel, true) : kFailed;
}

int FocusCommands::SoftLandingSet(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAFSoftLanding>();
  q6isp::sCICFocusSoftLandingConfig config{};
  for (size_t n = 0; n < 3; ++n) config.value[n] = request.value[n];
  return CaptureOf(call).FocusSoftLandingConfigSet(call.info->channel, &config);
}

int FocusCommands::SoftLandingGet(Self&, Call& call) {
  q6isp::sCICFocusSoftLandingConfig config{};
  const int result = CaptureOf(call).FocusSoftLandingConfigGet(call.info->channel, &config);
  if (result != 0) return result;
  auto& reply = call.As<wire::sCIspCmdChAFSoftLanding>();
  for (size_t n = 0; n < 3; ++n) reply.value[n] = config.value[n];
  return result;
}

int FocusCommands::HighFrameRateEnable(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  info.switches.highFrameRateFocus = call.Copy<U8>().value != 0;
  const bool on = info.switches.highFrameRateFocus && info.commands.contextSwitchMode != 0;
  const int result = CaptureOf(call).HighFPSAFConfig(info.channel, on);
  Line(self, call, result, info.switches.highFrameRateFocus ? "ON" : "OFF");
  return result;
}

int FocusCommands::FocusNowHintSet(Self&, Call& call) {
  return ParamSet<sAFFocusNowHintFWParams, &CAFBase::FocusNowHintFWParamsSet>(call);
}

int FocusCommands::FocusNowHintGet(Self&, Call& call) {
  return ParamGet<sAFFocusNowHintFWParams, &CAFBase::FocusNowHintFWParamsGet>(call);
}

int FocusCommands::NewCbafStatsSet(Self&, Call& call) {
  return ParamSet<sAFNewCBAFStatsParams, &CAFBase::NewCBAFStatsParamsSet>(call);
}

int FocusCommands::NewCbafStatsGet(Self&, Call& call) {
  return ParamGet<sAFNewCBAFStatsParams, &CAFBase::NewCBAFStatsParamsGet>(call);
}

int FocusCommands::RangeRestrictionSet(Self&, Call& call) {
  return ParamSet<sAFFocusRangeRestrictionModeParams, &CAFBase::FocusRangeRestrictionModeSet>(call);
}

int FocusCommands::RangeRestrictionGet(Self&, Call& call) {
  return ParamGet<sAFFocusRangeRestrictionModeParams, &CAFBase::FocusRangeRestrictionModeGet>(call);
}

int FocusCommands::QuadraneSet(Self&, Call& call) {
  return ParamSet<sAFQuadraneParams, &CAFBase::QuadraneParamsSet>(call);
}

int FocusCommands::QuadraneGet(Self&, Call& call) {
  return ParamGet<sAFQuadraneParams, &CAFBase::QuadraneParamsGet>(call);
}

int FocusCommands::NewCbafSearchSet(Self&, Call& call) {
  return ParamSet<sAFNewCBAFSearchParams, &CAFBase::NewCBAFSearchParamsSet>(call);
}

int FocusCommands::NewCbafSearchGet(Self&, Call& call) {
  return ParamGet<sAFNewCBAFSearchParams, &CAFBase::NewCBAFSearchParamsGet>(call);
}
