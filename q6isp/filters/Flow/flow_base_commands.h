// The arguments of the flow commands whose records live beside algorithm control's.
#pragma once

#include <cstdint>

#include "q6isp/filters/AlgoControl/algo_commands.h"

/// Command 19.
struct sFlowMbnrCommand {
  uint64_t channel;
  sMsMbnrM$ConfigInfo info;
  uint8_t pad76[4];
};
static_assert(sizeof(sFlowMbnrCommand) == 80 && offsetof(sFlowMbnrCommand, info) == 8);
