// The focus drivers' bus, played on the rig's I2C wires with the chip models on them: each staged
// write is one transaction at once, reads are a write of the sub-address and a repeated start.
// Kernel ticks and milliseconds advance the board's clock.
#pragma once

#include <cstdint>
#include <vector>

#include "q6isp/drivers/I2C/CSMBusController.h"
#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"

namespace focus_test {

using namespace std::chrono_literals;

inline constexpr rig::Duration kTick = 1ms;

class BusDouble : public CSMBusController {
 public:
  BusDouble(rig::Board& board, rig::I2cBus& wires);
  ~BusDouble() override;
  int Reset() override { return 0; }
  int SetSMBRegisters(uint32_t, bool) override { return 0; }
  void ErrorCountClear() override { errors = 0; }

  rig::Board& board;
  rig::I2cBus& wires;
  int errors = 0;                            ///< Failed transfers counted, less those taken back.
  std::vector<uint8_t> addresses;            ///< Every address started, in order.
  std::vector<std::vector<uint8_t>> staged;  ///< Not yet triggered.
};

}  // namespace focus_test
