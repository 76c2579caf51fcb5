// An image on the camera processor together with its host: where scenarios and jobs start.
#pragma once

#include <string>

#include "rig/devices/camera/processor.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {

class CameraBoard {
 public:
  static constexpr uint32_t kPlatformId = 172;
  static constexpr uint32_t kHostMemorySize = 512 * base::kMiB;

  /// A platform that the camera knows, and 20 boot arguments of 0.
  static VrnHost::Settings DefaultSettings();

  /// Adds host memory to the board; another image's host may share memory().
  explicit CameraBoard(Board& board, std::string image = "q6isp",
                       VrnHost::Settings settings = DefaultSettings());

  /// Powers on; the host answers as the board runs.
  void Start();
  /// The same, and waits until the image has acknowledged the host's go.
  void Boot();
  /// Waits until the image has suspended or shut down, then takes its power.
  void PowerOffWhenStopped();
  /// Powers a suspended image on, and waits until it is back.
  void Resume();

  camera::Processor& processor() { return processor_; }
  Core& core() { return processor_.core(); }
  HostMemory& memory() { return memory_; }
  VrnHost& host() { return host_; }

 private:
  Board& board_;
  camera::Processor processor_;
  HostMemory memory_;
  VrnHost host_;
};

}  // namespace rig
