// The board of one GPU image: the co-processor with its kernel host, the GPU's registers, and the
// host's GPU driver.
//
//   GpuBoard gpu(board, "gpufw_a");
//   gpu.Boot();
//   gpu.driver().SendInit();
#pragma once

#include <string>

#include "rig/devices/gpu/gpu_block.h"
#include "rig/hosts/gpu/gpu_driver.h"
#include "rig/hosts/gpu/gpu_health.h"
#include "rig/hosts/kernel/coprocessor.h"

namespace rig {

class GpuBoard : public Coprocessor {
 public:
  /// Images whose name starts with "gpufw_b" are the guarded ones.
  GpuBoard(Board& board, std::string image);

  GpuBlock& gpu() { return gpu_; }
  GpuDriver& driver() { return driver_; }
  GpuHealth& health() { return health_; }

 private:
  GpuBlock gpu_;
  GpuDriver driver_;
  GpuHealth health_;
};

}  // namespace rig
