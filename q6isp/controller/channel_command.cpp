// The base layer of the channel-command switch: the innermost of the three layers. Every id that
// the generation layers leave reaches it; a row serves it, or it is unknown.
#include "q6isp/controller/base_commands.h"
#include "q6isp/controller/log_sources.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr const char* kLogSource = q6isp::controller::log_source::kBaseChannelCmd;
}  // namespace

bool BaseChannelCommands::Offered(CDSControllerBase& self, q6isp::controller::CommandCall& call) {
  if (self.ChannelAvailable(call.id, *call.info)) return true;
  VRN_LOG_AT(self.DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
             "Cmd %hu is not valid for channel %zu\n", call.id,
             static_cast<size_t>(call.info->channel));
  return false;
}

int BaseChannelCommands::Unknown(const CDSControllerBase& self, uint32_t id) {
  VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
             "[%s] CMD = %#04x: UNKNOWN COMMAND\n", self.NameGet(), id);
  return q6isp::controller::kFailed;
}

int CDSControllerBase::ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length,
                                      uint32_t* replyLength, uint32_t* detail, bool) {
  using namespace q6isp::controller;
  static constexpr CommandLayer<CDSControllerBase> kLayer{
      .rows = kBaseCommandRows,
      .logSource = log_source::kBaseChannelCmd,
      .offered = &BaseChannelCommands::Offered,
  };
  const ChannelCommandArgs args{command, length, replyLength, detail};
  return Dispatch(*this, kLayer, args,
                  [&] { return BaseChannelCommands::Unknown(*this, command->id); });
}
