// The Q8 phase-detection pixel block: a bypass, a black level, four 289-word tables behind one
// index and data port, and sixteen pixel positions that a caller can shift by an offset. The
// setting it is programmed from comes from the phase-detection generator.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CPDPDrv.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"

class CPDPDrvQ8 final : public CPDPDrv {
 public:
  using CPDPDrv::CPDPDrv;

  uint32_t Reset() override { return 1; }
  uint32_t Standby(bool) override { return 1; }

  void PDPBypass(bool bypass);
  /// Generates the setting for the sensor and the frame into the driver's own, then programs it.
  void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input);
  /// The whole setting, with every position moved by (xOffset, yOffset) within 13 bits.
  void PDPSetParams(const PDAF::ISP::PDP& setting, int xOffset, int yOffset);
  /// Subtracts `level` and adds it back after the block.
  void PDPSetBlackLevel(short level);

 private:
  PDAF::ISP::PDP setting{};
};
