// The two-channel layer's fixed answers: ids that this generation accepts without action, and
// ids that it rejects so that they never reach the base layer (the temporal filter's and the
// binning-compensation filter's old commands, the HR start and stop, the SNF noise model).
#pragma once

#include <array>

#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/command.h"

class CDSControllerQ4;

namespace q6isp::controller {

namespace q4_fixed {
consteval auto Done(uint16_t id) { return FixedRow<CDSControllerQ4, kDone>(id); }
consteval auto Failed(uint16_t id) { return FixedRow<CDSControllerQ4, kFailed>(id); }
}  // namespace q4_fixed

inline constexpr auto kQ4FixedRows = std::to_array<CommandRow<CDSControllerQ4>>({
    q4_fixed::Done(wire::CISP_CMD_CH_CAMERA_CONFIG_FLUSH),
    q4_fixed::Done(wire::CISP_CMD_VELMO_CH_TNR_LSC_GAIN_SET),
    q4_fixed::Done(wire::CISP_CMD_VELMO_CH_DPC_LUX2KNOB_TABLE_SET),
    q4_fixed::Done(wire::CISP_CMD_VELMO_CH_DPC_KNOB2SETTINGS_TABLE_SET),
    q4_fixed::Failed(wire::CISP_CMD_CH_HR_START),
    q4_fixed::Failed(wire::CISP_CMD_CH_HR_STOP),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TEMPORAL_FILTER_CONFIG_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TEMPORAL_FILTER_CONFIG_GET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TEMPORAL_FILTER_GAIN_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TEMPORAL_FILTER_GAIN_GET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_MOTION_LUT_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_MOTION_LUT_GET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_LUMA_LUT_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_LUMA_LUT_GET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TNR_MODE_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TNR_MODE_GET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TNR_INTERPOLATION_ENABLE),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TNR_CORE_PARAM_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TNR_ALG_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_TNR_TURNING_PARAM_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_BINNING_COMPENSATION_FILTER_START),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_BINNING_COMPENSATION_FILTER_STOP),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_BINNING_COMPENSATION_FILTER_MANUAL_MODE_SET),
    q4_fixed::Failed(wire::CISP_CMD_VELMO_CH_SNF_NOISE_MODEL_SET),
});

}  // namespace q6isp::controller
