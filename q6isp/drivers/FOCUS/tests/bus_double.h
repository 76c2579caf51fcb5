// The focus drivers' bus, played on the rig's I2C wires with the chip models on them: each staged
// write is one transaction at once, reads are a write of the sub-address and a repeated start.
// Kernel ticks and milliseconds advance the board's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "q6isp/drivers/I2C/CSMBusController.h"
#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"

namespace focus_test {

using namespace std::chrono_literals;

inline constexpr rig::Duration kTick = 1ms;

class BusDouble {
 public:
  BusDouble(rig::Board& board, rig::I2cBus& wires);
  ~BusDouble();
  /// What the drivers hold and hand to the seam, which plays every transfer here instead: the
  /// controller is never called, so it is only storage of the right shape.
  CSMBusController* Controller() { return reinterpret_cast<CSMBusController*>(storage); }

  alignas(CSMBusController) std::byte storage[sizeof(CSMBusController)] = {};

  rig::Board& board;
  rig::I2cBus& wires;
  int errors = 0;                            ///< Failed transfers counted, less those taken back.
  std::vector<uint8_t> addresses;            ///< Every address started, in order.
  std::vector<std::vector<uint8_t>> staged;  ///< Not yet triggered.
  int asyncReads = 0;                        ///< Reads started without waiting.
};

}  // namespace focus_test
