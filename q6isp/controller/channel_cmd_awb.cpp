// The white-balance family's rows.
#include "q6isp/controller/rows_awb.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"

using namespace q6isp::controller;
using namespace q6isp::controller::awb;
namespace wire = q6isp::wire;

namespace {
using U32 = wire::sCIspCmdChValue<uint32_t>;
}  // namespace

int AwbCommands::Start(Self& self, Call& call) { return self.AWBEnable(call.channelWord, true); }

int AwbCommands::Stop(Self& self, Call& call) { return self.AWBEnable(call.channelWord, false); }

int AwbCommands::CctGet(Self&, Call& call) {
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  uint32_t cct = 0;
  const int result = awb->CurrentCCTGet(call.channelWord, &cct);
  if (result == 0) call.As<U32>().value = cct;
  return result;
}

int AwbCommands::CctManual(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAWBCCTManual>();
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  const sCAWBManualCCT cct{.cct = request.cct, .tag = request.tag};
  const int result = awb->ManualCCTSet(call.channelWord, &cct, true);
  Line(self, call, result, cct.cct, cct.tag);
  return result;
}

int AwbCommands::BracketingParamsSet(Self&, Call& call) {
  using Record = wire::sCIspCmdChAWBBracketingParamsSet;
  const uint32_t count = call.Copy<U32>().value;
  if (count == 0) {
    *call.detail = kDetailNotApplied;
    return kDone;
  }
  // The record holds eight values, and the host's record must carry them.
  const size_t needed = offsetof(Record, values) + sizeof(uint32_t) * count;
  if (count > Record::kMostValues || call.length() < needed) return kFailed;
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  sAWBBracketingParams params{};
  params.words[0] = count;
  for (size_t n = 0; n < count; ++n) {
    params.words[1 + n] =
        base::Load<base::Le<uint32_t>>(call.record.subspan(offsetof(Record, values) + 4 * n))
            ->get();
  }
  return awb->BracketingParamsSet(call.channelWord, &params, true);
}

int AwbCommands::SecondGainManual(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAWB2ndGainManual>();
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  const sCAWBManual2ndGain gain{.enable = request.enable,
                                .gains = {request.gains[0], request.gains[1], request.gains[2]}};
  const int result = awb->Manual2ndGainSet(call.channelWord, &gain, true);
  Line(self, call, result, gain.enable != 0 ? "enabled" : "disabled");
  return result;
}

int AwbCommands::SecondGainGet(Self&, Call& call) {
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  uint32_t red = 0, green = 0, blue = 0;
  const int result = awb->Current2ndGainGet(call.channelWord, &red, &green, &blue);
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChAWB2ndGainGet>();
    reply.red = red;
    reply.green = green;
    reply.blue = blue;
  }
  return result;
}

int AwbCommands::FlashGainSet(Self&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAWBFlashGainSet>();
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  const sBTRGB16 gains{.red = request.red, .green = request.green, .blue = request.blue};
  return awb->GainsUnderFlashSet(call.channelWord, &gains, true);
}

int AwbCommands::UpdateSuspend(Self& self, Call& call) {
  if (CAWBBase* awb = WhiteBalanceFilterOf(call)) (void)awb->UpdateSuspend(call.channelWord, true);
  return self.algoControl_ != nullptr ? self.algoControl_->SuspendAWB(call.info->channel, true)
                                      : kFailed;
}

int AwbCommands::UpdateResume(Self& self, Call& call) {
  if (CAWBBase* awb = WhiteBalanceFilterOf(call)) (void)awb->UpdateResume(call.channelWord, true);
  return self.algoControl_ != nullptr ? self.algoControl_->SuspendAWB(call.info->channel, false)
                                      : kFailed;
}

int AwbCommands::ManualWbGainSet(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAWBManualWBGainSet>();
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  const uint32_t red = request.red, green = request.green, blue = request.blue;
  const sCAWBManualWBGain gain{.gains = {static_cast<uint16_t>(red), static_cast<uint16_t>(green),
                                         static_cast<uint16_t>(blue)},
                               .reserved = 0,
                               .tag = request.tag,
                               .reserved2 = 0};
  const int result = awb->ManualWBGainSet(call.channelWord, &gain, true);
  Line(self, call, result, red, green, blue, gain.tag);
  return result;
}

int AwbCommands::ManualCctRangeGet(Self&, Call& call) {
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  uint32_t lowest = 0, highest = 0;
  const int result = awb->ManualCCTRangeGet(call.channelWord, &lowest, &highest);
  if (result == 0) {
    auto& reply = call.As<wire::sCIspCmdChAWBManualCCTRangeGet>();
    reply.lowest = lowest;
    reply.highest = highest;
  }
  return result;
}

int AwbCommands::ManualColorCalGainSet(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChAWBManualColorCalGainSet>();
  CAWBBase* awb = WhiteBalanceFilterOf(call);
  if (awb == nullptr) return kFailed;
  const uint32_t redGreen = request.redGreen, blueGreen = request.blueGreen;
  const sCAWBManualColorCalGain gain{.red = static_cast<uint16_t>(redGreen),
                                     .blue = static_cast<uint16_t>(blueGreen),
                                     .reserved = 0};
  const int result = awb->ManualColorCalGainSet(call.channelWord, &gain, true);
  Line(self, call, result, redGreen, blueGreen);
  return result;
}
