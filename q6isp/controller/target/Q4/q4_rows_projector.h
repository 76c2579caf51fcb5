// The Q4 layer's rows of the projector, LED and module-validation commands.
#pragma once

#include <array>

#include "q6isp/controller/target/Q4/q4_command_call.h"
#include "q6isp/wire/projector_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {

int ValidateConfig(Q4Call& call);
int LEDParametersSet(Q4Call& call);
int ProjectorParamsSet(Q4Call& call);
int ProjectorPatternSetShort(Q4Call& call);
int ProjectorLUTEntryParamSet(Q4Call& call);
int ProjectorLUTEntryAttrSet(Q4Call& call);
int ProjectorSpecGet(Q4Call& call);
int ProjectorForceOff(Q4Call& call);
int ProjectorSequenceSetShort(Q4Call& call);
int ProjectorAllowOn(Q4Call& call);
int ProjectorWDTSet(Q4Call& call);
int ProjectorRequest(Q4Call& call);
int ProjectorPatternSet(Q4Call& call);
int ProjectorSequenceSet(Q4Call& call);
int ProjectorUsageGet(Q4Call& call);
int ProximityOff(Q4Call& call);
int ProjectorChangeOTPPage(Q4Call& call);
int ProjectorEnableTestMode(Q4Call& call);
int PDEIRSelect(Q4Call& call);

// clang-format off
inline constexpr std::array kQ4ProjectorRows{
    Q4Row<wire::sCIspCmdChValidateConfig, &ValidateConfig, kNeedsCapture>(wire::CISP_CMD_CH_VALIDATE_CONFIG),
    Q4Row<wire::sCIspCmdChLEDParametersSet, &LEDParametersSet, kNeedsCapture>(wire::CISP_CMD_CH_LED_PARAMETERS_SET),
    Q4Row<wire::sCIspCmdChProjectorParamsSet, &ProjectorParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_PARAMS_SET),
    Q4Row<wire::sCIspCmdChProjectorPatternSetShort, &ProjectorPatternSetShort, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_PATTERN_SET_DEPRECATED),
    Q4Row<wire::sCIspCmdChProjectorLUTEntryParam, &ProjectorLUTEntryParamSet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET),
    Q4Row<wire::sCIspCmdChProjectorLUTEntryAttr, &ProjectorLUTEntryAttrSet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_LUT_ENTRY_ATTR_SET),
    Q4Row<wire::sCIspCmdChProjectorSpecGet, &ProjectorSpecGet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_SPEC_GET),
    Q4Row<wire::sCIspControllerCmdHdrCh, &ProjectorForceOff, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_FORCE_OFF),
    Q4Row<wire::sCIspCmdChProjectorSequenceSetShort, &ProjectorSequenceSetShort, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_SEQUENCE_SET_DEPRECATED),
    Q4Row<wire::sCIspControllerCmdHdrCh, &ProjectorAllowOn, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_ALLOW_ON),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &ProjectorWDTSet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_WDT_SET),
    Q4Row<wire::sCIspCmdChProjectorRequest, &ProjectorRequest, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_REQUEST),
    Q4Row<wire::sCIspCmdChProjectorPatternSet, &ProjectorPatternSet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_PATTERN_SET),
    Q4Row<wire::sCIspCmdChProjectorSequenceSet, &ProjectorSequenceSet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_SEQUENCE_SET),
    Q4Row<wire::sCIspCmdChProjectorUsageGet, &ProjectorUsageGet, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_USAGE_GET),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &ProximityOff, kNeedsCapture>(wire::CISP_CMD_CH_PROX_OFF),
    Q4Row<wire::sCIspCmdChValue<uint32_t>, &ProjectorChangeOTPPage, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_CHANGE_OTP_PAGE),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &ProjectorEnableTestMode, kNeedsCapture>(wire::CISP_CMD_CH_PROJECTOR_ENABLE_TEST_MODE),
    Q4Row<wire::sCIspCmdChValue<uint16_t>, &PDEIRSelect, kNeedsCapture>(wire::CISP_CMD_CH_PDE_IR_SELECT),
};
// clang-format on

}  // namespace q6isp::controller::q4
