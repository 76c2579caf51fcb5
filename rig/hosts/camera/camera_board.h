// An image on the camera processor together with its host: where scenarios and jobs start.
#pragma once

#include <string>

#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/processor.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {

class CameraBoard {
 public:
  /// The board number that the image reads as its platform: 174 has every sensor on an ISP I2C bus
  /// and no camera PMU; 172, 173 and 175 are the boards with one.
  static constexpr uint32_t kPlatformId = 174;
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
  camera::IspBanks& banks() { return banks_; }
  camera::TimeCode& time_code() { return banks_.configuration().time_code(); }

 private:
  Board& board_;
  camera::Processor processor_;
  HostMemory memory_;
  VrnHost host_;
  camera::IspBanks banks_;
};

}  // namespace rig
