// The two-channel layer's general-process commands: a session's start and stop, one request of a
// session, and the strip engine's compression configuration.
#pragma once

#include <array>

#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/general_process_commands.h"

class CDSControllerQ4;

namespace q6isp::controller {

struct Q4GeneralProcessCommands {
  static int SessionStart(CDSControllerQ4& self, CommandCall& call);
  static int SessionStop(CDSControllerQ4& self, CommandCall& call);
  static int Request(CDSControllerQ4& self, CommandCall& call);
  static int CompressConfig(CDSControllerQ4& self, CommandCall& call);

 private:
  class Steps;
};

inline constexpr auto kQ4GenProcRows = std::to_array<CommandRow<CDSControllerQ4>>({
    Row<wire::sCIspCmdChGeneralProcess, CDSControllerQ4>(wire::CISP_CMD_CH_GENERAL_PROCESS,
                                                         &Q4GeneralProcessCommands::Request),
    Row<wire::sCIspCmdChGeneralProcessStart, CDSControllerQ4>(
        wire::CISP_CMD_CH_GENERAL_PROCESS_START, &Q4GeneralProcessCommands::SessionStart),
    Row<wire::sCIspCmdChGeneralProcessStop, CDSControllerQ4>(
        wire::CISP_CMD_CH_GENERAL_PROCESS_STOP, &Q4GeneralProcessCommands::SessionStop),
    Row<wire::sCIspCmdChGeneralProcessCompressConfig, CDSControllerQ4>(
        wire::CISP_CMD_CH_GENERAL_PROCESS_COMPRESS_CONFIG,
        &Q4GeneralProcessCommands::CompressConfig),
});

}  // namespace q6isp::controller
