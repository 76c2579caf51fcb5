// The neural engine's image on its board, as its host's driver sees it: the framework's board with
// the image, the engine model on the engine's interrupt lines, and the host's side of the back
// channel, which keeps every record and gives it back.
//
//   OmbrelBoard ombrel(board, "ombrelfw");
//   ombrel.Boot();  // Returns once the controller is ready.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rig/devices/ombrel/engine.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/hosts/ombrel/back_channel_host.h"

namespace rig::ombrel {

class OmbrelBoard {
 public:
  /// Where the host places the power manager's domain words.
  static constexpr uint32_t kPmuBase = 0xD000'0000;

  /// `identity` is the engine's identity word (`Engine::kSwitchingDomains` and the others). The
  /// image shares `shared_memory`, another image's host memory, when it is given: that must then
  /// hand out addresses within the engine's window (MarloBoard). Otherwise the board's host memory
  /// fills the engine's whole window as one region, of which the host hands out the first
  /// MarloBoard::kHostMemorySize bytes.
  OmbrelBoard(Board& board, std::string image, uint32_t identity = Engine::kSwitchingDomains,
              HostMemory* shared_memory = nullptr);

  /// Boots the image and waits until its controller is ready.
  void Boot();
  /// Powers a suspended image on again, and with it the engine's domains, and waits until it is
  /// back.
  void Resume();

  MarloBoard& image() { return image_; }
  VrnHost& host() { return image_.host(); }
  HostMemory& memory() { return image_.memory(); }
  Engine& engine() { return engine_; }
  TaskManager& task_manager() { return engine_.task_manager(); }
  BackChannelHost& back_channel() { return back_channel_; }

 private:
  std::unique_ptr<HostMemory> own_memory_;
  MarloBoard image_;
  Engine engine_;
  BackChannelHost back_channel_;
};

}  // namespace rig::ombrel
