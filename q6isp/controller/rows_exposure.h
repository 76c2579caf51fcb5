// The exposure family of the base layer (0x02xx): most rows hand one value to the exposure filter
// or read one back; the frame-rate limits, manual exposure, the exposure/gain table, the
// bracketing modes and the flash trigger decide more (channel_cmd_exposure.cpp).
#pragma once

#include <array>

#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/wire/exposure_commands.h"

/// The exposure family: its handlers, friends of the controller, and its rows.
struct ExposureCommands {
  using Self = CDSControllerBase;
  using Call = q6isp::controller::CommandCall;

  static int AEStart(Self& self, Call& call);
  static int AEStop(Self& self, Call& call);
  static int AGCParamSet(Self& self, Call& call);
  static int SDGCParamSet(Self& self, Call& call);
  static int DGCParamSet(Self& self, Call& call);
  static int BiasExposureSet(Self& self, Call& call);
  static int GainCapSet(Self& self, Call& call);
  static int IntegrationTimeMaxSet(Self& self, Call& call);
  static int ParamGet(Self& self, Call& call);
  static int SpeedGet(Self& self, Call& call);
  static int SpeedSet(Self& self, Call& call);
  static int TwoWaySpeedSet(Self& self, Call& call);
  static int TwoWaySpeedGet(Self& self, Call& call);
  static int LuxCalcParamsSet(Self& self, Call& call);
  static int PreflashParamSet(Self& self, Call& call);
  static int ManualModeSet(Self& self, Call& call);
  static int ModeGet(Self& self, Call& call);
  static int PanoLimitSet(Self& self, Call& call);
  static int PanoMaxExposureAdjustmentSet(Self& self, Call& call);
  static int PanoMaxExposureAdjustmentGet(Self& self, Call& call);
  static int ExposureRatioUpdateSuspend(Self& self, Call& call);
  static int ExposureRatioUpdateResume(Self& self, Call& call);
  static int EVMinusMinMaxSet(Self& self, Call& call);
  static int EVMinusMinMaxGet(Self& self, Call& call);
  static int MasterSlaveRatioSet(Self& self, Call& call);
  static int StableGet(Self& self, Call& call);
  static int SlowSyncFlashGet(Self& self, Call& call);
  static int SlowSyncFlashSet(Self& self, Call& call);
  static int StageDetectEnableSet(Self& self, Call& call);
  static int StageDetectEnableGet(Self& self, Call& call);
  static int FdaeWeightMultiplierSet(Self& self, Call& call);
  static int FrameRateMaxGet(Self& self, Call& call);
  static int FrameRateMinGet(Self& self, Call& call);
  static int FrameRateMaxSet(Self& self, Call& call);
  static int FrameRateMinSet(Self& self, Call& call);
  static int SensorIntegrationTimeMinGet(Self& self, Call& call);
  static int SensorIntegrationTimeMaxGet(Self& self, Call& call);
  static int IntegrationTimeSet(Self& self, Call& call);
  static int IntegrationGainSet(Self& self, Call& call);
  static int IntegrationTableSet(Self& self, Call& call);
  static int IntegrationTableGet(Self& self, Call& call);
  static int BracketingModeSet(Self& self, Call& call);
  static int ModeSet(Self& self, Call& call);
  static int StrobeParamSet(Self& self, Call& call);
};

namespace q6isp::controller::exposure {

using wire::sCIspCmdChValue;
template <typename T, auto kOp>
inline constexpr BaseRow::Handler kSet = &SetValue<T, &ExposureFilterOf, kOp>;
template <typename T, auto kOp>
inline constexpr BaseRow::Handler kGet = &GetValue<T, &ExposureFilterOf, kOp>;

using Header = wire::sCIspControllerCmdHdrCh;
using U8 = sCIspCmdChValue<uint8_t>;
using U16 = sCIspCmdChValue<uint16_t>;
using U32 = sCIspCmdChValue<uint32_t>;

inline constexpr std::array kRows{
    BaseRowOf<Header>(0x0200, &ExposureCommands::AEStart),
    BaseRowOf<Header>(0x0201, &ExposureCommands::AEStop),
    BaseRowOf<U16>(0x0202, &ExposureCommands::AGCParamSet, "[%s] CH = 0x%x   AE AGC param Set [%u] %s\n"),
    BaseRowOf<U16>(0x0203, kGet<uint16_t, &CAEBase::ExposureBiasGet>),
    BaseRowOf<wire::sCIspCmdChAEBiasExposureSet>(
        0x0204, &ExposureCommands::BiasExposureSet, "[%s] CH = 0x%x   AE Bias Exposure Set [%u] %s\n"),
    BaseRowOf<U32>(0x0205, kGet<uint32_t, &CAEBase::OutlierClipCountGet>),
    BaseRowOf<U32>(0x0206, kSet<uint32_t, &CAEBase::OutlierClipCountSet>,
                   "[%s] CH = 0x%x   AE Clip Set [%u] %s\n"),
    BaseRowOf<U32>(0x0207, &ExposureCommands::FrameRateMaxGet),
    BaseRowOf<U32>(0x0208, &ExposureCommands::FrameRateMaxSet, "[%s] CH = 0x%x   AE Frame Rate Max Set [%u] %s\n"),
    BaseRowOf<U32>(0x0209, &ExposureCommands::FrameRateMinGet),
    BaseRowOf<U32>(0x020A, &ExposureCommands::FrameRateMinSet, "[%s] CH = 0x%x   AE Frame Rate Min Set [%u] %s\n"),
    BaseRowOf<U32>(0x020B, kGet<uint32_t, &CAEBase::GainCapGet>),
    BaseRowOf<U32>(0x020C, &ExposureCommands::GainCapSet, "[%s] CH = 0x%x   AE Gain Cap Set [%u] %s\n"),
    BaseRowOf<U32>(0x020D, kGet<uint32_t, &CAEBase::MaxIntegrationTimeGet>),
    BaseRowOf<U32>(0x020E, &ExposureCommands::IntegrationTimeMaxSet,
                   "[%s] CH = 0x%x   AE Integration Time Max Set [%u] %s\n"),
    BaseRowOf<U32>(0x020F, &ExposureCommands::IntegrationTimeSet,
                   "[%s] CH = 0x%x   AE Integration Time Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEParamGet>(0x0212, &ExposureCommands::ParamGet),
    BaseRowOf<U8>(0x0217, &ExposureCommands::SpeedGet),
    BaseRowOf<U8>(0x0218, &ExposureCommands::SpeedSet, "[%s] CH = 0x%x   AE Speed Set [%u] %s\n"),
    BaseRowOf<U32>(0x0219, kGet<uint32_t, &CAEBase::StabilityToUnstableGet>),
    BaseRowOf<U32>(0x021A, kSet<uint32_t, &CAEBase::StabilityToUnstableSet>,
                   "[%s] CH = 0x%x   AE Stability Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEStrobeParamSet>(
        0x021C, &ExposureCommands::StrobeParamSet,
        "[%s] CH = 0x%x (IC %d, AE %d)  Flash Param Set [AF %u, Tilvar %u camML: 0x%x] %s\n"),
    BaseRowOf<U16>(0x021F, &ExposureCommands::SDGCParamSet, "[%s] CH = 0x%x   AE SDGC param Set [%u] %s\n"),
    BaseRowOf<U16>(0x0220, &ExposureCommands::DGCParamSet, "[%s] CH = 0x%x   AE DGC param Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAELuxCalcParamsSet>(0x0221, &ExposureCommands::LuxCalcParamsSet),
    BaseRowOf<U32>(0x0223, kGet<uint32_t, &CAEBase::TargetBrightnessGet>),
    BaseRowOf<U32>(0x0224, kSet<uint32_t, &CAEBase::TargetBrightnessSet>,
                   "[%s] CH = 0x%x   AE Target Set [%u] %s\n"),
    BaseRowOf<U32>(0x0225, &ExposureCommands::PreflashParamSet),
    BaseRowOf<U32>(0x0228, kGet<uint32_t, &CAEBase::StabilityToStableGet>),
    BaseRowOf<U32>(0x0229, kSet<uint32_t, &CAEBase::StabilityToStableSet>,
                   "[%s] CH = 0x%x   AE Stability Set [%u] %s\n"),
    BaseRowOf<U32>(0x022A, &ExposureCommands::SensorIntegrationTimeMinGet),
    BaseRowOf<U8>(0x022B, &ExposureCommands::ManualModeSet),
    BaseRowOf<U32>(0x022C, &ExposureCommands::SensorIntegrationTimeMaxGet),
    BaseRowOf<U32>(0x022D, kGet<uint32_t, &CAEBase::GainCapMinGet>),
    BaseRowOf<U32>(0x022E, kSet<uint32_t, &CAEBase::GainCapMinSet>,
                   "[%s] CH = 0x%x   AE Gain Cap Min Set [%u] %s\n"),
    BaseRowOf<U32>(0x022F, kGet<uint32_t, &CAEBase::GainCapInIntegrationGet>),
    BaseRowOf<U32>(0x0230, kSet<uint32_t, &CAEBase::GainCapInIntegrationSet>,
                   "[%s] CH = 0x%x   AE Gain Cap Max w/ EXP Set [%u] %s\n"),
    BaseRowOf<U32>(0x0231, kGet<uint32_t, &CAEBase::GainCapMinOffExpTimeGet>),
    BaseRowOf<U32>(0x0232, kSet<uint32_t, &CAEBase::GainCapMinOffExpTimeSet>,
                   "[%s] CH = 0x%x   AE Gain Cap Off Time Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEBracketingModeSet>(
        0x0234, &ExposureCommands::BracketingModeSet,
        "[%s] CH = 0x%x   AE Bracketing Mode %d, TilvarMode %d %s\n"),
    BaseRowOf<U16>(0x0235, &ExposureCommands::ModeSet, "[%s] CH = 0x%x   AE Mode %d %s\n"),
    BaseRowOf<U32>(0x0236, &ExposureCommands::ModeGet),
    BaseRowOf<wire::sCIspCmdChAEPanoLimitSet>(
        0x0237, &ExposureCommands::PanoLimitSet, "[%s] CH = 0x%x   Pano Limits [up %d, down %d] %s\n"),
    BaseRowOf<U32>(0x0238, &ExposureCommands::PanoMaxExposureAdjustmentSet,
                   "[%s] CH = 0x%x   Max Exposure Adjustment %d %s\n"),
    BaseRowOf<U32>(0x0239, &ExposureCommands::PanoMaxExposureAdjustmentGet),
    BaseRowOf<Header>(0x023A, &ExposureCommands::ExposureRatioUpdateSuspend),
    BaseRowOf<Header>(0x023B, &ExposureCommands::ExposureRatioUpdateResume),
    BaseRowOf<wire::sCIspCmdChAEIntegrationGainSet>(
        0x023C, &ExposureCommands::IntegrationGainSet, "[%s] CH = 0x%x   Manual AE set %s\n"),
    BaseRowOf<wire::sCIspCmdChAEEVMinusMinMax>(0x023E, &ExposureCommands::EVMinusMinMaxSet,
                                               "[%s] CH = 0x%x AE EVMinus Set [%u, %u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEEVMinusMinMax>(0x023F, &ExposureCommands::EVMinusMinMaxGet),
    BaseRowOf<wire::sCIspCmdChAEIntegrationTable>(
        0x0240, &ExposureCommands::IntegrationTableSet,
        "[%s] CH = 0x%x AE ExpGainTable Set type %u, count %u, %d, %s\n"),
    BaseRowOf<wire::sCIspCmdChAEIntegrationTable>(
        0x0241, &ExposureCommands::IntegrationTableGet,
        "[%s] CH = 0x%x AE ExpGainTable Get type %u, count %u, %d, %s\n"),
    BaseRowOf<wire::sCIspCmdChAE2WaySpeed>(
        0x0243, &ExposureCommands::TwoWaySpeedSet,
        "[%s] CH = 0x%x   AE Two Way Speed Set: l2s [%u], s2l [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAE2WaySpeed>(0x0244, &ExposureCommands::TwoWaySpeedGet),
    BaseRowOf<U32>(0x0245, &ExposureCommands::MasterSlaveRatioSet, "[%s] CH = 0x%x   AE M/S ratio  [0x%x] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEStableGet>(
        0x0253, &ExposureCommands::StableGet,
        "[%s] CH = 0x%x   AE Stable Get [stable:%u under:%u over:%u]  %s\n"),
    BaseRowOf<U8>(0x0254, &ExposureCommands::SlowSyncFlashGet),
    BaseRowOf<U8>(0x0255, &ExposureCommands::SlowSyncFlashSet, "[%s] CH = 0x%x   Slow Sync Flash Set [%u] %s\n"),
    BaseRowOf<U8>(0x0256, &ExposureCommands::StageDetectEnableSet),
    BaseRowOf<U8>(0x0257, &ExposureCommands::StageDetectEnableGet),
    BaseRowOf<U32>(0x0258, &ExposureCommands::FdaeWeightMultiplierSet,
                   "[%s] CH = 0x%x   Fdae Weight Multiplier Set [%u] %s\n"),
};

}  // namespace q6isp::controller::exposure
