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
int TileRegionSet(Q4Call& call);
int RowColSumWindowParamSet(Q4Call& call);
int RowColSumEnable(Q4Call& call);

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
    Q4Row<wire::sCIspCmdVelmoChTileRegionSet, &TileRegionSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_TILE_REGION_SET),
    Q4Row<wire::sCIspCmdVelmoChRowColSumWindow, &RowColSumWindowParamSet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_ROW_COL_SUM_WINDOW_PARAM_SET),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &RowColSumEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_ROW_COL_SUM_ENABLE),
};
// clang-format on

}  // namespace q6isp::controller::q4
