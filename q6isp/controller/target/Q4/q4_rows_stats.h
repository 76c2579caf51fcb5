// The Q4 layer's rows of the statistics-window and focus commands.
#pragma once

#include <array>

#include "q6isp/controller/target/Q4/q4_command_call.h"
#include "q6isp/wire/pdaf.h"
#include "q6isp/wire/stat_window_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {

int AEWindowParamSet(Q4Call& call);
int AEWindowParamGet(Q4Call& call);
int AWBWindowParamGet(Q4Call& call);
int AWBWindowParamSet(Q4Call& call);
int AFWindowParamGet(Q4Call& call);
int AFWindowParamSet(Q4Call& call);
int AFWindowWeightSet(Q4Call& call);
int AFWindowFDConfig(Q4Call& call);
int AFWindowFloatingConfig(Q4Call& call);
int AFFocusNow(Q4Call& call);
int AFMasterSlaveApsFocusEnable(Q4Call& call);
int AFMasterSlaveContrastFocusEnable(Q4Call& call);
int FocusSlavePosGet(Q4Call& call);
int FocusSlaveDistGet(Q4Call& call);
int FocusMultiCamBehaviorSet(Q4Call& call);
int FEStatConfigGet(Q4Call& call);
int TileRegionSet(Q4Call& call);
int CSCConfigSet(Q4Call& call);
int CSCConfigGet(Q4Call& call);
int CSC2ConfigSet(Q4Call& call);
int CSC2ConfigGet(Q4Call& call);
int ColorHistConfigSet(Q4Call& call);
int ColorHistConfigGet(Q4Call& call);
int CSCGammaSet(Q4Call& call);
int ColorHistCapture(Q4Call& call);
int StatPixelOutputSourceSet(Q4Call& call);
int StatPixelOutputInfoGet(Q4Call& call);
int AFFilterCoeffSet(Q4Call& call);
int AFFilterCoeffGet(Q4Call& call);
int EdgeMapConfigure(Q4Call& call);
int AFHorzFiltCoeffSet(Q4Call& call);
int AFHorzFiltEnableSet(Q4Call& call);
int AFHorzFiltSumModeSet(Q4Call& call);
int AFHorzFiltThdSet(Q4Call& call);
int RawAverageEnable(Q4Call& call);
int RowColSumWindowParamSet(Q4Call& call);
int RowColSumEnable(Q4Call& call);
int LocalHistogramEnable(Q4Call& call);

// clang-format off
inline constexpr std::array kQ4StatsRows{
    Q4Row<wire::sCIspCmdVelmoChWindowParam, &AEWindowParamSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET),
    Q4Row<wire::sCIspCmdVelmoChWindowParam, &AEWindowParamGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_GET),
    Q4Row<wire::sCIspCmdVelmoChWindowParam, &AWBWindowParamGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_GET),
    Q4Row<wire::sCIspCmdVelmoChWindowParam, &AWBWindowParamSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET),
    Q4Row<wire::sCIspCmdVelmoChWindowParam, &AFWindowParamGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_WINDOW_PARAM_GET),
    Q4Row<wire::sCIspCmdVelmoChWindowParam, &AFWindowParamSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_WINDOW_PARAM_SET),
    Q4Row<wire::sCIspCmdVelmoChAFWindowWeightSet, &AFWindowWeightSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_WINDOW_WEIGHT_SET),
    Q4Row<wire::sCIspCmdVelmoChAFWindowFDConfig, &AFWindowFDConfig, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_WINDOW_FD_CONFIG),
    Q4Row<wire::sCIspCmdChValue<uint16_t>, &AFWindowFloatingConfig, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_WINDOW_FLOATING_CONFIG),
    Q4Row<wire::sCIspCmdVelmoChAFFocusNow, &AFFocusNow, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_FOCUS_NOW),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &AFMasterSlaveApsFocusEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_MASTER_SLAVE_APS_FOCUS_ENABLE),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &AFMasterSlaveContrastFocusEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AF_MASTER_SLAVE_CONTRAST_FOCUS_ENABLE),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &FocusSlavePosGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_FOCUS_SLAVE_POS_GET),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &FocusSlaveDistGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_FOCUS_SLAVE_DIST_GET),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &FocusMultiCamBehaviorSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_FOCUS_MULTICAM_BEHAVIOR_SET),
    Q4Row<wire::sCIspCmdVelmoChFEStatConfigGet, &FEStatConfigGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_FESTAT_CONFIG_GET),
    Q4Row<wire::sCIspCmdVelmoChTileRegionSet, &TileRegionSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_TILE_REGION_SET),
    Q4Row<wire::sCIspCmdVelmoChCSCConfig, &CSCConfigSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_CSC_CONFIG_SET),
    Q4Row<wire::sCIspCmdVelmoChCSCConfig, &CSCConfigGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_CSC_CONFIG_GET),
    Q4Row<wire::sCIspCmdVelmoChCSC2Config, &CSC2ConfigSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_CSC2_CONFIG_SET),
    Q4Row<wire::sCIspCmdVelmoChCSC2Config, &CSC2ConfigGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_CSC2_CONFIG_GET),
    Q4Row<wire::sCIspCmdVelmoChColorHistConfig, &ColorHistConfigSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_COLOR_HIST_CONFIG_SET),
    Q4Row<wire::sCIspCmdVelmoChColorHistConfig, &ColorHistConfigGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_COLOR_HIST_CONFIG_GET),
    Q4Row<wire::sCIspCmdVelmoChCSCGammaSet, &CSCGammaSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_CSC_GAMMA_SET),
    Q4Row<wire::sCIspCmdVelmoChColorHistCapture, &ColorHistCapture, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_COLOR_HIST_CAPTURE),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &StatPixelOutputSourceSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_STATPIXELDMAOUTPUT_SOURCE_SET),
    Q4Row<wire::sCIspCmdVelmoChStatPixelOutput, &StatPixelOutputInfoGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_STATPIXELDMAOUTPUT_INFO_GET),
    Q4Row<wire::sCIspCmdVelmoChAFFilterCoeff, &AFFilterCoeffSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AFFILTER_COEFF_SET),
    Q4Row<wire::sCIspCmdVelmoChAFFilterCoeff, &AFFilterCoeffGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AFFILTER_COEFF_GET),
    Q4Row<wire::sCIspCmdVelmoChEdgeMapConfigure, &EdgeMapConfigure, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_EDGE_MAP_CONFIGURE),
    Q4Row<wire::sCIspCmdVelmoChAFHorzFiltCoeff, &AFHorzFiltCoeffSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AFHORZFILT_COEFF_SET),
    Q4Row<wire::sCIspCmdVelmoChAFHorzFiltEnable, &AFHorzFiltEnableSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AFHORZFILT_ENABLE_SET),
    Q4Row<wire::sCIspCmdVelmoChAFHorzFiltSumMode, &AFHorzFiltSumModeSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AFHORZFILT_SUMMODE_SET),
    Q4Row<wire::sCIspCmdVelmoChAFHorzFiltThd, &AFHorzFiltThdSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_AFHORZFILT_THD_SET),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &RawAverageEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_RAW_AVERAGE_ENABLE),
    Q4Row<wire::sCIspCmdVelmoChRowColSumWindow, &RowColSumWindowParamSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_ROW_COL_SUM_WINDOW_PARAM_SET),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &RowColSumEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_ROW_COL_SUM_ENABLE),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &LocalHistogramEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_LOCAL_HISTOGRAM_ENABLE),
};
// clang-format on

}  // namespace q6isp::controller::q4
