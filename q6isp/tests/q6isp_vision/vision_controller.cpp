// "ISP" with the interim channel controller, which holds the client that a maker handed over.
#include "q6isp/tests/q6isp_vision/vision_controller.h"

#include "q6isp/controller/target/CDSControllerInterim.h"
#include "q6isp/controller/target/CDualStreamController.h"

namespace vision_test {
namespace {

constexpr int kControllerPriority = 56;
constexpr size_t kCameraChannels = 6;

// Kept apart from the channel controller so that it outlives any one of them: ControllerCreate
// copies it into each new controller.
COmbrelClient* client = nullptr;
// The live channel controller, not owned here; null before the first creation and again after its
// deletion.
CDSControllerBase* channelController = nullptr;

class VisionController final : public CDualStreamController {
 public:
  explicit VisionController(const Channels& channels)
      : CDualStreamController("ISP", CRoot::Instance(), kControllerPriority, channels,
                              /*controllerFlag=*/false, /*poolFlag=*/false, kCameraChannels,
                              /*keptFlag=*/false, PowerOnLater{}) {
    // Called here and not left to the base constructor, during which virtual calls would not yet
    // reach the overrides below.
    Setup();
  }

 protected:
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    auto* controller = new CDSControllerInterim(name, this, priority, sharedCached, poolManager,
                                                channels, PrintEnabled(), KeptFlag());
    // Still null when no client has been handed over; HoldOmbrelClient then fills the field in
    // later.
    controller->ombrelClient = client;
    channelController = controller;
    return controller;
  }
  void ControllerDelete(CDSControllerBase* controller) override {
    // Cleared before the base deletes the object, so that the two functions below never follow a
    // stale pointer.
    if (controller == channelController) channelController = nullptr;
    CDualStreamController::ControllerDelete(controller);
  }
};

}  // namespace

void MakeController() {
  // The object tree owns it.
  new VisionController({.commands = vrn::ChannelRef::Named("IO"),
                        .notifications = vrn::ChannelRef::Named("IO_T2H"),
                        .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
                        .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")});
}

// Works in either order: the stored pointer serves controllers made later, the second line the one
// already live.
void HoldOmbrelClient(COmbrelClient* held) {
  client = held;
  if (channelController != nullptr) channelController->ombrelClient = held;
}

// Reads the controller's own field, so a client handed over early does not show until a controller
// exists.
COmbrelClient* HeldOmbrelClient() {
  return channelController != nullptr ? channelController->ombrelClient : nullptr;
}

}  // namespace vision_test
