// The names of the host's command ids.
#include <cstdint>
#include <iterator>

#include "ombrelfw/bryx/controller/target/COMBRELController.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/controller/target/COmbrelControllerStringsQ7";

struct CommandName {
  uint64_t id;
  const char* name;
};

constinit const CommandName kCommandNames[] = {
    {0x00, "CBRYX_CMD_START"},
    {0x01, "CBRYX_CMD_STOP"},
    {0x02, "CBRYX_CMD_RESET"},
    {0x03, "CBRYX_CMD_CONFIG_GET"},
    {0x04, "CBRYX_CMD_PRINT_ENABLE"},
    {0x05, "CBRYX_CMD_REG_FILE_LOAD"},
    {0x06, "CBRYX_CMD_BUILDINFO"},
    {0x07, "CBRYX_CMD_TIMEPROFILE_START"},
    {0x08, "CBRYX_CMD_TIMEPROFILE_STOP"},
    {0x09, "CBRYX_CMD_TIMEPROFILE_SHOW"},
    {0x0a, "CBRYX_CMD_FW_RUN_MODE"},
    {0x0b, "CBRYX_CMD_POWER_DOWN"},
    {0x0c, "CBRYX_CMD_SET_BRYX_PMU_BASE"},
    {0x0d, "CBRYX_CMD_SET_BRYX_RPC_CHECK_CMD"},
    {0x0e, "CBRYX_CMD_RPC_ENABLE"},
    {0x0f, "CBRYX_CMD_PLATFORM_INFO"},
    {0x10, "CBRYX_CMD_BOOT"},
    {0x11, "CBRYX_CMD_PING"},
    {0x12, "CBRYX_CMD_CONFIG_GET_EXT"},
    {0x13, "CBRYX_CMD_POWER_DEVICE_ON"},
    {0x14, "CBRYX_CMD_POWER_DEVICE_OFF"},
    {0x15, "CBRYX_CMD_IPC_ENDPOINT_SET"},
    {0x16, "CBRYX_CMD_IPC_ENDPOINT_UNSET"},
    {0x17, "CBRYX_CMD_CH_INFO_GET"},
    {0x18, "CBRYX_CMD_CH_BUFFER_RECYCLE_MODE_SET"},
    {0x19, "CBRYX_CMD_CH_BUFFER_RECYCLE_START"},
    {0x1a, "CBRYX_CMD_CH_BUFFER_RECYCLE_STOP"},
    {0x1b, "CBRYX_CMD_CH_BUFFER_RETURN"},
    {0x1c, "CBRYX_CMD_CH_BUFFER_POOL_CONFIG_GET"},
    {0x1d, "CBRYX_CMD_CH_BUFFER_POOL_CONFIG_SET"},
    {0x1e, "CBRYX_CMD_CH_DATA_FILE_LOAD"},
    {0x1f, "CBRYX_CMD_CH_PROPERTY_WRITE"},
    {0x20, "CBRYX_CMD_CH_PROPERTY_READ"},
    {0x21, "CBRYX_CMD_TRACE_ENABLE"},
    {0x22, "CBRYX_CMD_RESOURCE_INFO_GET"},
    {0x23, "CBRYX_CMD_STATS_BUFFER_SIZE_GET"},
    {0x24, "CBRYX_CMD_SUSPEND"},
    {0x25, "CBRYX_CMD_DSID_SET"},
    {0x26, "CBRYX_CMD_MCACHE_SIZE_GET"},
    {0x100, "CBRYX_CMD_CH_ERROR_NOTIFICATION"},
    {0x101, "CBRYX_CMD_CH_POWER_CONTROL"},
    {0x102, "CBRYX_CMD_CH_SIGNPOST_NOTIFICATION"},
    {0x103, "CBRYX_CMD_CH_SIGNPOST_NOTIFICATION_GROUP"},
    {0x104, "CBRYX_CMD_CH_RESET_NOTIFICATION"},
    {0x200, "CBRYX_CMD_LOAD_PROGRAM"},
    {0x201, "CBRYX_CMD_UNLOAD_PROGRAM"},
    {0x202, "CBRYX_CMD_CREATE_PROCESS"},
    {0x203, "CBRYX_CMD_TERMINATE_PROCESS"},
    {0x204, "CBRYX_CMD_PROCEDURE_CALL"},
    {0x300, "CBRYX_CMD_PROGRAM_EVENT"},
    {0x301, "CBRYX_CMD_USER_EVENT"},
    {0x302, "CBRYX_CMD_DBG_EVENT"},
    {0x7000, "CBRYX_CMD_BACK_CHANNEL_RPC"},
};
static_assert(std::size(kCommandNames) == 53);

/// The first row of each group of ids, and the group's first id and length.
struct Group {
  uint32_t first_id, count, first_row;
};
constexpr Group kGroups[] = {
    {0x00, 0x27, 0}, {0x100, 5, 39}, {0x200, 5, 44}, {0x300, 3, 49}, {0x7000, 1, 52}};

}  // namespace

const char* GetString_eCBryxCmdID(uint32_t id) {
  for (const Group& group : kGroups) {
    if (id >= group.first_id && id - group.first_id < group.count)
      return kCommandNames[group.first_row + id - group.first_id].name;
  }
  return nullptr;
}

const char* COmbrelControllerQ7::CmdStringGet(uint32_t id) const {
  const char* name = GetString_eCBryxCmdID(id);
  if (name != nullptr) return name;
  VRN_ERROR("ID 0x%x not supported!\n", id);
  return "UNKNOWN ID";
}

}  // namespace ombrel
