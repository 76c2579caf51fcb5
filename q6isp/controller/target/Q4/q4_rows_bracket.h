// The Q4 layer's rows of the bracketing and projector-exposure commands.
#pragma once

#include <array>

#include "q6isp/controller/target/Q4/q4_command_call.h"
#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {

int AEBracketingParamsSet(Q4Call& call);
int AEBracketingManualSet(Q4Call& call);
int AEModeSet(Q4Call& call);
int AEBracketingOisParamsSet(Q4Call& call);
int AEBracketingWaitForFocusSet(Q4Call& call);
int AEBracketingDualManualSet(Q4Call& call);
int AEBracketingDualParamsSet(Q4Call& call);
int AEBracketingDualOisParamsSet(Q4Call& call);
int AEBodyDetection(Q4Call& call);
int AEBracketingFocusDeltaSet(Q4Call& call);
int AEBracketingSdofParamsSet(Q4Call& call);
int AEBracketingSdofOisParamsSet(Q4Call& call);
int AEBracketingSdofDualParamsSet(Q4Call& call);
int AEBracketingSdofDualOisParamsSet(Q4Call& call);
int UnifiedBracketingParamsSet(Q4Call& call);
int DualUnifiedBracketingParamsSet(Q4Call& call);
int MultiUnifiedBracketingParamsSet(Q4Call& call);

// clang-format off
inline constexpr std::array kQ4BracketRows{
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_PARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingManual, &AEBracketingManualSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_MANUAL_SET),
    Q4Row<wire::sCIspCmdChValue<uint16_t>, &AEModeSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_MODE_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingOisParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_OISPARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingWaitForFocus, &AEBracketingWaitForFocusSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_WAIT_FOR_FOCUS_PARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingDualManual, &AEBracketingDualManualSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_DUAL_MANUAL_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingDualParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_DUAL_PARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingDualOisParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_DUAL_OISPARAMS_SET),
    Q4Row<wire::sCIspCmdChValue<uint8_t>, &AEBodyDetection, kNeedsCapture>(wire::CISP_CMD_CH_AE_CONTROL_BODY_DETECTION),
    Q4Row<wire::sCIspCmdChAEBracketingFocusDelta, &AEBracketingFocusDeltaSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_FOCUS_DELTA_SET),
    Q4Row<wire::sCIspCmdChAEBracketingManual, &AEBracketingManualSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_SDOF_MANUAL_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingSdofParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_SDOF_PARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingSdofOisParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_SDOF_OISPARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingDualManual, &AEBracketingDualManualSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_MANUAL_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingSdofDualParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_PARAMS_SET),
    Q4Row<wire::sCIspCmdChAEBracketingParams, &AEBracketingSdofDualOisParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_OISPARAMS_SET),
    Q4Row<wire::sCIspCmdChUnifiedBracketing, &UnifiedBracketingParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_UNIFIED_BRACKETING_PARAMS_SET),
    Q4Row<wire::sCIspCmdChDualUnifiedBracketing, &DualUnifiedBracketingParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_DUAL_UNIFIED_BRACKETING_PARAMS_SET),
    Q4Row<wire::sCIspCmdChMultiUnifiedBracketing, &MultiUnifiedBracketingParamsSet, kNeedsCapture>(wire::CISP_CMD_CH_MULTI_UNIFIED_BRACKETING_PARAMS_SET),
};
// clang-format on

}  // namespace q6isp::controller::q4
