// A motion module: started once by the motion service on the "tza" run loop, and offered every
// host motion command after the service's own handling.
#pragma once

#include <span>

#include "zizov/SPU/service/bytes.h"

class RunLoop;

namespace tz {

class TZSPUService;

class TZMotionModule {
 public:
  virtual void start(RunLoop& loop, TZSPUService& service) = 0;
  /// The whole command, its code first. Most modules take none.
  virtual void command(spu::Bytes) {}

 protected:
  ~TZMotionModule() = default;
};

/// The modules in start order; the image builds them once.
std::span<TZMotionModule* const> MotionModules();

}  // namespace tz
