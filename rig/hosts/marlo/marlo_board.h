// A framework image on the real-time kernel together with its host: the processor of the neural
// engine or of the video encoder. An image's own board holds one and adds the image's devices.
//
//   MarloBoard engine(board, vrn::wire::kNeuralEngineBoard, "ombrelfw");
//   engine.wrapper().Connect(kernel::wire::ExternalInterrupt(4), task_manager.interrupt());
//   engine.Boot();
//   engine.host().Call("IO", request, reply_length);
#pragma once

#include <memory>
#include <string>

#include "base/units.h"
#include "rig/devices/marlo/host_interface.h"
#include "rig/hosts/kernel/coprocessor.h"
#include "rig/hosts/vrn/vrn_host.h"
#include "vrn/marlo/wire/board_map.h"

namespace rig {

class MarloBoard {
 public:
  static constexpr uint32_t kHostMemoryBase = 64 * base::kMiB;
  static constexpr uint32_t kHostMemorySize = 256 * base::kMiB;

  /// Adds host memory to the board, unless it is given another image's to share. That must hand out
  /// addresses within this image's window.
  MarloBoard(Board& board, const vrn::wire::BoardMap& map, std::string image,
             VrnHost::Settings settings = {}, HostMemory* shared_memory = nullptr);

  /// Powers on; the host answers as the board runs.
  void Start();
  /// The same, and waits until the image has acknowledged the host's go.
  void Boot();
  /// Waits until the image has suspended or shut down, then takes its power.
  void PowerOffWhenStopped();
  /// Powers a suspended image on, and waits until it is back.
  void Resume();

  Core& core() { return processor_.core(); }
  Wrapper& wrapper() { return processor_.wrapper(); }
  KernelLoader& loader() { return processor_.loader(); }
  marlo::HostInterface& host_interface() { return host_interface_; }
  HostMemory& memory() { return memory_; }
  VrnHost& host() { return host_; }

 private:
  Board& board_;
  std::unique_ptr<HostMemory> own_memory_;
  HostMemory& memory_;
  Coprocessor processor_;
  marlo::HostInterface host_interface_;
  VrnHost host_;
};

}  // namespace rig
