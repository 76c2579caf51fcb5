// The Q4 layer's rows of the statistics stage's configuration: its buffer, colour conversions,
// colour histogram, gamma, pixel output and focus filters.
#pragma once

#include <array>

#include "q6isp/controller/target/Q4/q4_command_call.h"
#include "q6isp/wire/pdaf.h"
#include "q6isp/wire/stat_window_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {

int FEStatConfigGet(Q4Call& call);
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
int LocalHistogramEnable(Q4Call& call);

// clang-format off
inline constexpr std::array kQ4StatConfigRows{
    Q4Row<wire::sCIspCmdVelmoChFEStatConfigGet, &FEStatConfigGet, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_FESTAT_CONFIG_GET),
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
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &LocalHistogramEnable, kNeedsStatistics>(wire::CISP_CMD_VELMO_CH_LOCAL_HISTOGRAM_ENABLE),
};
// clang-format on

}  // namespace q6isp::controller::q4
