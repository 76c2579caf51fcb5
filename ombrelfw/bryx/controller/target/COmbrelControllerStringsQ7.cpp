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

#define NAMED(id) {wire::id, #id}

constexpr CommandName kCommandNames[] = {
    NAMED(CBRYX_CMD_START),
    NAMED(CBRYX_CMD_STOP),
    NAMED(CBRYX_CMD_RESET),
    NAMED(CBRYX_CMD_CONFIG_GET),
    NAMED(CBRYX_CMD_PRINT_ENABLE),
    NAMED(CBRYX_CMD_REG_FILE_LOAD),
    NAMED(CBRYX_CMD_BUILDINFO),
    NAMED(CBRYX_CMD_TIMEPROFILE_START),
    NAMED(CBRYX_CMD_TIMEPROFILE_STOP),
    NAMED(CBRYX_CMD_TIMEPROFILE_SHOW),
    NAMED(CBRYX_CMD_FW_RUN_MODE),
    NAMED(CBRYX_CMD_POWER_DOWN),
    NAMED(CBRYX_CMD_SET_BRYX_PMU_BASE),
    NAMED(CBRYX_CMD_SET_BRYX_RPC_CHECK_CMD),
    NAMED(CBRYX_CMD_RPC_ENABLE),
    NAMED(CBRYX_CMD_PLATFORM_INFO),
    NAMED(CBRYX_CMD_BOOT),
    NAMED(CBRYX_CMD_PING),
    NAMED(CBRYX_CMD_CONFIG_GET_EXT),
    NAMED(CBRYX_CMD_POWER_DEVICE_ON),
    NAMED(CBRYX_CMD_POWER_DEVICE_OFF),
    NAMED(CBRYX_CMD_IPC_ENDPOINT_SET),
    NAMED(CBRYX_CMD_IPC_ENDPOINT_UNSET),
    NAMED(CBRYX_CMD_CH_INFO_GET),
    NAMED(CBRYX_CMD_CH_BUFFER_RECYCLE_MODE_SET),
    NAMED(CBRYX_CMD_CH_BUFFER_RECYCLE_START),
    NAMED(CBRYX_CMD_CH_BUFFER_RECYCLE_STOP),
    NAMED(CBRYX_CMD_CH_BUFFER_RETURN),
    NAMED(CBRYX_CMD_CH_BUFFER_POOL_CONFIG_GET),
    NAMED(CBRYX_CMD_CH_BUFFER_POOL_CONFIG_SET),
    NAMED(CBRYX_CMD_CH_DATA_FILE_LOAD),
    NAMED(CBRYX_CMD_CH_PROPERTY_WRITE),
    NAMED(CBRYX_CMD_CH_PROPERTY_READ),
    NAMED(CBRYX_CMD_TRACE_ENABLE),
    NAMED(CBRYX_CMD_RESOURCE_INFO_GET),
    NAMED(CBRYX_CMD_STATS_BUFFER_SIZE_GET),
    NAMED(CBRYX_CMD_SUSPEND),
    NAMED(CBRYX_CMD_DSID_SET),
    NAMED(CBRYX_CMD_MCACHE_SIZE_GET),
    NAMED(CBRYX_CMD_CH_ERROR_NOTIFICATION),
    NAMED(CBRYX_CMD_CH_POWER_CONTROL),
    NAMED(CBRYX_CMD_CH_SIGNPOST_NOTIFICATION),
    NAMED(CBRYX_CMD_CH_SIGNPOST_NOTIFICATION_GROUP),
    NAMED(CBRYX_CMD_CH_RESET_NOTIFICATION),
    NAMED(CBRYX_CMD_LOAD_PROGRAM),
    NAMED(CBRYX_CMD_UNLOAD_PROGRAM),
    NAMED(CBRYX_CMD_CREATE_PROCESS),
    NAMED(CBRYX_CMD_TERMINATE_PROCESS),
    NAMED(CBRYX_CMD_PROCEDURE_CALL),
    NAMED(CBRYX_CMD_PROGRAM_EVENT),
    NAMED(CBRYX_CMD_USER_EVENT),
    NAMED(CBRYX_CMD_DBG_EVENT),
    NAMED(CBRYX_CMD_BACK_CHANNEL_RPC),
};
#undef NAMED
static_assert(std::size(kCommandNames) == 53);

/// The first row of each group of ids, and the group's first id and length.
struct Group {
  uint32_t first_id, count, first_row;
};
constexpr Group kGroups[] = {{wire::CBRYX_CMD_START, 0x27, 0},
                             {wire::CBRYX_CMD_CH_ERROR_NOTIFICATION, 5, 39},
                             {wire::CBRYX_CMD_LOAD_PROGRAM, 5, 44},
                             {wire::CBRYX_CMD_PROGRAM_EVENT, 3, 49},
                             {wire::CBRYX_CMD_BACK_CHANNEL_RPC, 1, 52}};

constexpr bool GroupsMatchRows() {
  for (const Group& group : kGroups) {
    for (uint32_t i = 0; i < group.count; ++i) {
      if (kCommandNames[group.first_row + i].id != group.first_id + i) return false;
    }
  }
  return true;
}
static_assert(GroupsMatchRows());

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
