// The bases of the front end's side-band (embedded-data) paths: an input keeps its index and the
// mode flag that its stream selection writes, an output the destination it serves. Neither has a
// register window of its own. The order of the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

/// A side-band data destination, 0-4; 0xFFFFFFFF is none.
using eSBDataDestination = uint32_t;

class CSideBandInDrv : public CDeviceDriver {
 public:
  CSideBandInDrv(const char* name, CObject* parent, uint64_t input)
      : CDeviceDriver(name, parent, hal::Window()), input(input) {}

  /// Stores `b` in the mode flag.
  uint64_t SpecialFn(uint64_t, uint64_t b, uint64_t, uint64_t) override {
    modeFlag = static_cast<uint32_t>(b);
    return 0;
  }
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }

  virtual void StreamIDSelect(bool enable, uint32_t slot, uint32_t streamId,
                              eSBDataDestination destination) = 0;  // 19
  virtual void Destination(eSBDataDestination destination) = 0;     // 20
  virtual void Go() = 0;                                            // 21
  virtual void Enable(bool enable) = 0;                             // 22

 protected:
  uint64_t input;  ///< 0-4.
  /// Bit 2 of the stream selection word.
  uint32_t modeFlag = 1;
};

class CSideBandOutDrv : public CDeviceDriver {
 public:
  CSideBandOutDrv(const char* name, CObject* parent, eSBDataDestination destination)
      : CDeviceDriver(name, parent, hal::Window()), destination(destination) {}

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }

  virtual void StreamSize(uint32_t bytes) = 0;                         // 19
  virtual void QChainSet(uint32_t bit) = 0;                            // 20
  virtual void UpdateBandwidth(uint32_t, uint32_t) {}                  // 21
  virtual void OutputDMAConfig(uint64_t address, uint32_t bytes) = 0;  // 22
  virtual void OutputDMAEnable(bool enable) = 0;                       // 23
  virtual void Enable(bool enable) = 0;                                // 24

 protected:
  eSBDataDestination destination;
};
