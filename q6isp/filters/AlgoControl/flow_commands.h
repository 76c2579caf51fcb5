// The flow commands that algorithm control sends a flow about a channel: the set-up, the start and
// the input stream. Their records are the flows' own (flow_records.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Flow/flow_records.h"

class CMultiFilter;

// The flows' setters. Each posts its command to the flow with the channel and waits; the result
// is that of the post.
int SetupFlow(CMultiFilter& flow, const sFlowBaseSetupInfo& info, unsigned long channel);
int StartFlow(CMultiFilter& flow, const sFlowBaseStartInfo& info, unsigned long channel);
int StopFlow(CMultiFilter& flow, unsigned long channel);
int ExitFlow(CMultiFilter& flow, unsigned long channel);
int UpdateInputConfig(CMultiFilter& flow, const sFlowBaseInputConfig& input, unsigned long channel);
int ConfigOutStream(CMultiFilter& flow, uint32_t group, const sFlowBaseOutStrmConfig& stream,
                    unsigned long channel);
