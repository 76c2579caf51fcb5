#include "q6isp/controller/target/CDualStreamController.h"

#include "q6isp/controller/target/CDSControllerInterim.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "q6isp/controller/target/CDualStreamController";
}  // namespace

CDualStreamController::CDualStreamController(const char* name, CObject* parent, int priority,
                                             const Channels& channels, bool controllerFlag,
                                             bool poolFlag, size_t channelCount, bool keptFlag)
    : CDualStreamControllerBase(name, parent, priority, kStackSize, channels, controllerFlag,
                                poolFlag, channelCount, keptFlag) {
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

CDSControllerBase* CDualStreamController::ControllerCreate(const char* name, int priority,
                                                           CBufferPoolDynamicManager* poolManager,
                                                           bool sharedCached,
                                                           unsigned long channels) {
  return new CDSControllerInterim(name, this, priority, sharedCached, poolManager, channels,
                                  PrintEnabled(), KeptFlag());
}

void CDualStreamController::ControllerDelete(CDSControllerBase* controller) { delete controller; }
