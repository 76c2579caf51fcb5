// A stand-in for the camera's projector (report 0x60): sessions and windows of a set rate and open
// share, sent to the coexistence manager from a loop of its own.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/proximity/BrevantHalvexCoexManager.h"
#include "zizov/wire/status.h"

namespace proximity {

class DummyHalvexDriver {
 public:
  explicit DummyHalvexDriver(BrevantHalvexCoexManager& manager) : manager_(manager) {}

  /// Report 0x60: enable, session type, rate in Hz, open share in percent.
  [[nodiscard]] spu::Status Control(bool enable, uint8_t type, uint8_t rate, uint8_t open);

 private:
  void OnTimer();

  BrevantHalvexCoexManager& manager_;
  RunLoop* loop_ = nullptr;
  TimeoutEventSource timer_;
  bool window_open_ = false;
  bool enabled_ = false;
  uint8_t type_ = 0;
  base::Micros window_start_{};
  base::Micros period_{};
  base::Micros open_{};
};

}  // namespace proximity
