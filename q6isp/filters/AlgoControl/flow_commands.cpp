// The flows' setters that algorithm control calls: one command each, with the channel first.
#include "q6isp/filters/AlgoControl/flow_commands.h"

#include "vrn/core/CFilter.h"

// Each function builds its command record on the stack, hands it to the flow's Call under the
// matching code and returns Call's result unchanged. Neither the channel nor the contents are
// checked here. FlowsSetUp sends set-up before start and FlowsStop sends stop before exit; nothing
// in these functions enforces that order.
int SetupFlow(CMultiFilter& flow, const sFlowBaseSetupInfo& info, unsigned long channel) {
  sFlowSetupCommand command{channel, info};
  return flow.Call(flow_code::kSetupFlow, command);
}

/// The start record's buffer part travels by reference: the caller waits.
int StartFlow(CMultiFilter& flow, const sFlowBaseStartInfo& info, unsigned long channel) {
  sFlowStartCommand command{channel, info};
  return flow.Call(flow_code::kStartFlow, command);
}

int StopFlow(CMultiFilter& flow, unsigned long channel) {
  sFlowChannelCommand command{channel};
  return flow.Call(flow_code::kStopFlow, command);
}

int ExitFlow(CMultiFilter& flow, unsigned long channel) {
  sFlowChannelCommand command{channel};
  return flow.Call(flow_code::kExitFlow, command);
}

int UpdateInputConfig(CMultiFilter& flow, const sFlowBaseInputConfig& input,
                      unsigned long channel) {
  sFlowInputConfigCommand command{channel, input};
  return flow.Call(flow_code::kUpdateInputConfig, command);
}

int ConfigOutStream(CMultiFilter& flow, uint32_t group, const sFlowBaseOutStrmConfig& stream,
                    unsigned long channel) {
  // Sends exactly one stream in entry 0, so count is 1; entries not named here stay at their
  // initial values.
  sFlowOutStreamCommand command{.channel = channel, .group = group, .count = 1};
  command.streams[0] = stream;
  return flow.Call(flow_code::kConfigOutStream, command);
}
