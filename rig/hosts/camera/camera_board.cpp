#include "rig/hosts/camera/camera_board.h"

#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig {
namespace {

using namespace bsp::wire;

constexpr size_t kBootArguments = 20;

}  // namespace

VrnHost::Settings CameraBoard::DefaultSettings() {
  return {.platform_id = kPlatformId, .boot_arguments = std::vector<uint32_t>(kBootArguments)};
}

CameraBoard::CameraBoard(Board& board, std::string image, VrnHost::Settings settings)
    : board_(board),
      processor_(board, image),
      memory_(board, kSharedBase, kHostMemorySize),
      host_(board, memory_,
            {.name = image,
             .scratch = kHostInterfaceBase + host_interface::kScratch,
             .doorbell = kHostInterfaceBase + host_interface::kInboundSet},
            std::move(settings)),
      banks_(board) {
  board.bus().AddRam("host memory", kSharedBase, kHostMemorySize);
  processor_.host_interface().OnRing([this](unsigned group) { host_.OnDoorBell(group); });
}

void CameraBoard::Start() {
  host_.Start();
  processor_.PowerOn();
}

void CameraBoard::Boot() {
  Start();
  host_.AwaitBoot();
}

void CameraBoard::PowerOffWhenStopped() {
  board_.RunUntil([&] { return host_.stopped() && processor_.AllowsPowerOff(); },
                  VrnHost::kDefaultTimeout, "the camera to stop");
  processor_.PowerOff();
  // The ISP loses its power with the processor's; the host interface and the pins keep theirs.
  banks_.Reset();
}

void CameraBoard::Resume() {
  host_.PrepareResume();
  processor_.PowerOn();
  board_.RunUntil([&] { return host_.resumed(); }, VrnHost::kDefaultTimeout,
                  "the camera to resume");
}

}  // namespace rig
