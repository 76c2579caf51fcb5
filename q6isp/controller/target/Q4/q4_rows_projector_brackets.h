// The Q4 layer's rows of the brackets and exposures with the projector.
#pragma once

#include <array>

#include "q6isp/controller/target/Q4/q4_command_call.h"
#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {

int AEBracketingProjectorManualSet(Q4Call& call);
int AEIntegrationGainProjectorSet(Q4Call& call);
int AEProjectorRepeatSequenceSet(Q4Call& call);
int AEProjectorRepeatSequenceCancel(Q4Call& call);
int QvnProjectorBracketingManualSet(Q4Call& call);
int QvnDoubletBracketingSet(Q4Call& call);
int QvnSecretValidation(Q4Call& call);

// clang-format off
inline constexpr std::array kQ4ProjectorBracketRows{
    Q4Row<wire::sCIspCmdChAEBracketingProjectorManual, &AEBracketingProjectorManualSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_BRACKETING_PROJECTOR_MANUAL_SET),
    Q4Row<wire::sCIspCmdChAEIntegrationGainProjector, &AEIntegrationGainProjectorSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_INTEGRATION_GAIN_PROJECTOR_SET),
    Q4Row<wire::sCIspCmdChAEProjectorRepeatSequence, &AEProjectorRepeatSequenceSet, kNeedsCapture>(wire::CISP_CMD_CH_AE_PROJECTOR_REPEAT_SEQUENCE_SET),
    Q4Row<wire::sCIspControllerCmdHdrCh, &AEProjectorRepeatSequenceCancel, kNeedsCapture>(wire::CISP_CMD_CH_AE_PROJECTOR_REPEAT_SEQUENCE_CANCEL),
    Q4Row<wire::sCIspCmdChQvnProjectorBracketingManual, &QvnProjectorBracketingManualSet, kNeedsCapture>(wire::CISP_CMD_CH_QVN_PROJECTOR_BRACKETING_MANUAL_SET),
    Q4Row<wire::sCIspCmdChQvnDoubletBracketing, &QvnDoubletBracketingSet, kNeedsCapture>(wire::CISP_CMD_CH_QVN_DOUBLET_BRACKETING_SET),
    Q4Row<wire::sCIspCmdChQvnSecretValidation, &QvnSecretValidation, kNeedsCapture>(wire::CISP_CMD_CH_QVN_SECRET_VALIDATION),
};
// clang-format on

}  // namespace q6isp::controller::q4
