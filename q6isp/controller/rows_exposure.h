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
    BaseRowOf<Header>(wire::CISP_CMD_CH_AE_START, &ExposureCommands::AEStart),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AE_STOP, &ExposureCommands::AEStop),
    BaseRowOf<U16>(wire::CISP_CMD_CH_AE_AGC_PARAM_SET, &ExposureCommands::AGCParamSet,
                   "[%s] CH = 0x%x   AE AGC param Set [%u] %s\n"),
    BaseRowOf<U16>(wire::CISP_CMD_CH_AE_BIAS_EXPOSURE_GET,
                   kGet<uint16_t, &CAEBase::ExposureBiasGet>),
    BaseRowOf<wire::sCIspCmdChAEBiasExposureSet>(wire::CISP_CMD_CH_AE_BIAS_EXPOSURE_SET,
                                                 &ExposureCommands::BiasExposureSet,
                                                 "[%s] CH = 0x%x   AE Bias Exposure Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_CLIP_GET, kGet<uint32_t, &CAEBase::OutlierClipCountGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_CLIP_SET, kSet<uint32_t, &CAEBase::OutlierClipCountSet>,
                   "[%s] CH = 0x%x   AE Clip Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_FRAME_RATE_MAX_GET, &ExposureCommands::FrameRateMaxGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, &ExposureCommands::FrameRateMaxSet,
                   "[%s] CH = 0x%x   AE Frame Rate Max Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_FRAME_RATE_MIN_GET, &ExposureCommands::FrameRateMinGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, &ExposureCommands::FrameRateMinSet,
                   "[%s] CH = 0x%x   AE Frame Rate Min Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_GET, kGet<uint32_t, &CAEBase::GainCapGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_SET, &ExposureCommands::GainCapSet,
                   "[%s] CH = 0x%x   AE Gain Cap Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_INTEGRATION_TIME_MAX_GET,
                   kGet<uint32_t, &CAEBase::MaxIntegrationTimeGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_INTEGRATION_TIME_MAX_SET,
                   &ExposureCommands::IntegrationTimeMaxSet,
                   "[%s] CH = 0x%x   AE Integration Time Max Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_INTEGRATION_TIME_SET, &ExposureCommands::IntegrationTimeSet,
                   "[%s] CH = 0x%x   AE Integration Time Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEParamGet>(wire::CISP_CMD_CH_AE_PARAM_GET,
                                          &ExposureCommands::ParamGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_SPEED_GET, &ExposureCommands::SpeedGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_SPEED_SET, &ExposureCommands::SpeedSet,
                  "[%s] CH = 0x%x   AE Speed Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_STABILITY_GET,
                   kGet<uint32_t, &CAEBase::StabilityToUnstableGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_STABILITY_SET,
                   kSet<uint32_t, &CAEBase::StabilityToUnstableSet>,
                   "[%s] CH = 0x%x   AE Stability Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEStrobeParamSet>(
        wire::CISP_CMD_CH_AE_STROBE_PARAM_SET, &ExposureCommands::StrobeParamSet,
        "[%s] CH = 0x%x (IC %d, AE %d)  Flash Param Set [AF %u, Tilvar %u camML: 0x%x] %s\n"),
    BaseRowOf<U16>(wire::CISP_CMD_CH_AE_SDGC_PARAM_SET, &ExposureCommands::SDGCParamSet,
                   "[%s] CH = 0x%x   AE SDGC param Set [%u] %s\n"),
    BaseRowOf<U16>(wire::CISP_CMD_CH_AE_DGC_PARAM_SET, &ExposureCommands::DGCParamSet,
                   "[%s] CH = 0x%x   AE DGC param Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAELuxCalcParamsSet>(wire::CISP_CMD_CH_AE_LUX_CALC_PARAMS_SET,
                                                  &ExposureCommands::LuxCalcParamsSet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_TARGET_GET, kGet<uint32_t, &CAEBase::TargetBrightnessGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_TARGET_SET, kSet<uint32_t, &CAEBase::TargetBrightnessSet>,
                   "[%s] CH = 0x%x   AE Target Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_PREFLASH_PARAM_SET, &ExposureCommands::PreflashParamSet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_STABILITY_TO_STABLE_GET,
                   kGet<uint32_t, &CAEBase::StabilityToStableGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_STABILITY_TO_STABLE_SET,
                   kSet<uint32_t, &CAEBase::StabilityToStableSet>,
                   "[%s] CH = 0x%x   AE Stability Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_SENSOR_INTEGRATION_TIME_MIN_GET,
                   &ExposureCommands::SensorIntegrationTimeMinGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_MANUAL_MODE_SET, &ExposureCommands::ManualModeSet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_SENSOR_INTEGRATION_TIME_MAX_GET,
                   &ExposureCommands::SensorIntegrationTimeMaxGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_MIN_GET, kGet<uint32_t, &CAEBase::GainCapMinGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_MIN_SET, kSet<uint32_t, &CAEBase::GainCapMinSet>,
                   "[%s] CH = 0x%x   AE Gain Cap Min Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_MAX_WITH_EXP_GET,
                   kGet<uint32_t, &CAEBase::GainCapInIntegrationGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_MAX_WITH_EXP_SET,
                   kSet<uint32_t, &CAEBase::GainCapInIntegrationSet>,
                   "[%s] CH = 0x%x   AE Gain Cap Max w/ EXP Set [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_OFF_GET,
                   kGet<uint32_t, &CAEBase::GainCapMinOffExpTimeGet>),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_GAIN_CAP_OFF_SET,
                   kSet<uint32_t, &CAEBase::GainCapMinOffExpTimeSet>,
                   "[%s] CH = 0x%x   AE Gain Cap Off Time Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEBracketingModeSet>(
        wire::CISP_CMD_CH_AE_BRACKETING_MODE_SET, &ExposureCommands::BracketingModeSet,
        "[%s] CH = 0x%x   AE Bracketing Mode %d, TilvarMode %d %s\n"),
    BaseRowOf<U16>(wire::CISP_CMD_CH_AE_MODE_SET, &ExposureCommands::ModeSet,
                   "[%s] CH = 0x%x   AE Mode %d %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_MODE_GET, &ExposureCommands::ModeGet),
    BaseRowOf<wire::sCIspCmdChAEPanoLimitSet>(wire::CISP_CMD_CH_AE_PANO_LIMIT_SET,
                                              &ExposureCommands::PanoLimitSet,
                                              "[%s] CH = 0x%x   Pano Limits [up %d, down %d] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_PANO_MAX_EXP_ADJUSTMENT_SET,
                   &ExposureCommands::PanoMaxExposureAdjustmentSet,
                   "[%s] CH = 0x%x   Max Exposure Adjustment %d %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_PANO_MAX_EXP_ADJUSTMENT_GET,
                   &ExposureCommands::PanoMaxExposureAdjustmentGet),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AE_EXPOSURE_RATIO_UPDATE_SUSPEND,
                      &ExposureCommands::ExposureRatioUpdateSuspend),
    BaseRowOf<Header>(wire::CISP_CMD_CH_AE_EXPOSURE_RATIO_UPDATE_RESUME,
                      &ExposureCommands::ExposureRatioUpdateResume),
    BaseRowOf<wire::sCIspCmdChAEIntegrationGainSet>(wire::CISP_CMD_CH_AE_INTEGRATION_GAIN_SET,
                                                    &ExposureCommands::IntegrationGainSet,
                                                    "[%s] CH = 0x%x   Manual AE set %s\n"),
    BaseRowOf<wire::sCIspCmdChAEEVMinusMinMax>(wire::CISP_CMD_CH_AE_EVMINUS_MINMAX_SET,
                                               &ExposureCommands::EVMinusMinMaxSet,
                                               "[%s] CH = 0x%x AE EVMinus Set [%u, %u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEEVMinusMinMax>(wire::CISP_CMD_CH_AE_EVMINUS_MINMAX_GET,
                                               &ExposureCommands::EVMinusMinMaxGet),
    BaseRowOf<wire::sCIspCmdChAEIntegrationTable>(
        wire::CISP_CMD_CH_AE_INTEGRATION_TABLE_SET, &ExposureCommands::IntegrationTableSet,
        "[%s] CH = 0x%x AE ExpGainTable Set type %u, count %u, %d, %s\n"),
    BaseRowOf<wire::sCIspCmdChAEIntegrationTable>(
        wire::CISP_CMD_CH_AE_INTEGRATION_TABLE_GET, &ExposureCommands::IntegrationTableGet,
        "[%s] CH = 0x%x AE ExpGainTable Get type %u, count %u, %d, %s\n"),
    BaseRowOf<wire::sCIspCmdChAE2WaySpeed>(
        wire::CISP_CMD_CH_AE_2WAYSPEED_SET, &ExposureCommands::TwoWaySpeedSet,
        "[%s] CH = 0x%x   AE Two Way Speed Set: l2s [%u], s2l [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChAE2WaySpeed>(wire::CISP_CMD_CH_AE_2WAYSPEED_GET,
                                           &ExposureCommands::TwoWaySpeedGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_MS_RATIO_SET, &ExposureCommands::MasterSlaveRatioSet,
                   "[%s] CH = 0x%x   AE M/S ratio  [0x%x] %s\n"),
    BaseRowOf<wire::sCIspCmdChAEStableGet>(
        wire::CISP_CMD_CH_AE_STABLE_GET, &ExposureCommands::StableGet,
        "[%s] CH = 0x%x   AE Stable Get [stable:%u under:%u over:%u]  %s\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_SLOW_SYNC_FLASH_GET, &ExposureCommands::SlowSyncFlashGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_SLOW_SYNC_FLASH_SET, &ExposureCommands::SlowSyncFlashSet,
                  "[%s] CH = 0x%x   Slow Sync Flash Set [%u] %s\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_STAGE_DETECT_ENABLE_SET,
                  &ExposureCommands::StageDetectEnableSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_AE_STAGE_DETECT_ENABLE_GET,
                  &ExposureCommands::StageDetectEnableGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_AE_FDAE_WEIGHT_MULTIPLIER_SET,
                   &ExposureCommands::FdaeWeightMultiplierSet,
                   "[%s] CH = 0x%x   Fdae Weight Multiplier Set [%u] %s\n"),
};

}  // namespace q6isp::controller::exposure
