// The jump table of the control-list processor: one handler per opcode.
#pragma once

#include "gpufw/controllist/list.h"

namespace gpufw::controllist {

using Handler = Flow (*)(Command&);
extern const Handler kCommandTable[64];

Flow WaitEvent(Command& command);
Flow End(Command& command);

}  // namespace gpufw::controllist
