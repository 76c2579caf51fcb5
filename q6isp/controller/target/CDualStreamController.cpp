/*
 * Builds the controller in two forms that differ in when it powers on: the public constructor runs
 * Setup() as its last step, the PowerOnLater one leaves that call to the derived class. The
 * destructor runs TearDown() for both. Command ids become names through the shared name table.
 */
#include "q6isp/controller/target/CDualStreamController.h"

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/controller/target/CDualStreamController";
}  // namespace

CDualStreamController::CDualStreamController(const char* name, CObject* parent, int priority,
                                             const Channels& channels, bool controllerFlag,
                                             bool poolFlag, size_t channelCount, bool keptFlag)
    : CDualStreamControllerBase(name, parent, priority, kStackSize, channels, controllerFlag,
                                poolFlag, channelCount, keptFlag) {
  // Virtual calls made from here stop at this class, so a derived class's overrides would not run
  // yet.
  Setup();
}

CDualStreamController::CDualStreamController(const char* name, CObject* parent, int priority,
                                             const Channels& channels, bool controllerFlag,
                                             bool poolFlag, size_t channelCount, bool keptFlag,
                                             PowerOnLater)
    : CDualStreamControllerBase(name, parent, priority, kStackSize, channels, controllerFlag,
                                poolFlag, channelCount, keptFlag) {}

CDualStreamController::~CDualStreamController() { TearDown(); }

const char* CDualStreamController::CmdStringGet(uint32_t id) const {
  if (const char* name = GetString_eCIspCmdID(id)) return name;
  VRN_ERROR("ID 0x%x not supported!", id);
  return "UNKNOWN ID";
}
