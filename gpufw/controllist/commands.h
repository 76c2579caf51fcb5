// The jump table of the control-list processor: one handler per opcode.
#pragma once

#include <array>

#include "gpufw/controllist/list.h"
#include "gpufw/wire/work_commands.h"

namespace gpufw::controllist {

using Handler = Flow (*)(Command&);
extern const std::array<Handler, wire::opcode::kCount> kCommandTable;

Flow WaitEvent(Command& command);
Flow End(Command& command);

}  // namespace gpufw::controllist
