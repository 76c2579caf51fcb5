// The command-name table: every command id of the camera with its name, in 45 runs of
// consecutive ids. Only logging and profiling look names up.
#include <iterator>

#include "q6isp/wire/command.h"

namespace {

struct CommandName {
  uint64_t id;
  const char* name;
};

constexpr CommandName kCommandNames[] = {
#define CISP_CMD_ROW(id, NAME) {id, "CISP_CMD_" #NAME},
#include "q6isp/wire/command_ids.inc"
#undef CISP_CMD_ROW
};
static_assert(std::size(kCommandNames) == q6isp::wire::kCIspCmdCount);

}  // namespace

const char* GetString_eCIspCmdID(uint64_t id) {
  for (const CommandName& row : kCommandNames) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}
