// The board target: which pin, bus and device serves each of the hub's peripherals.
#pragma once

#include <cstdint>

#include "kernel/dev/device.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/wire/status.h"

class I2CController;
class I2CSCMController;
class KQSMBDevice;

namespace spu {

/// Peripheral interfaces of `gpioForInterface`; the first three also of `busForInterface`.
namespace interface {
inline constexpr uint32_t kLight = 0, kProximity = 1, kRanging = 2, kTouchTransmit = 3,
                          kTouchReceive = 4, kConnector = 9, kCodec = 10, kTouchWake = 11;
}

/// Indices of `ioDevice`.
namespace io_device {
inline constexpr uint32_t kLight = 0, kFirstAmplifier = 7, kSecondAmplifier = 8, kHaptics = 9,
                          kCodec = 10, kCount = 11;
}

// The bus drivers' share of the board. Both build their object at the first call.
I2CSCMController* BoardScmController(uint32_t index);
/// Null where the board has none.
KQSMBDevice* BoardRegisterDevice(uint32_t index);

/// Bus 2, the one bus that no SCM drives: kind 1 names its I2CController, kind 2 the hardware
/// record of its master, whose controller is looked up when first used.
struct ControllerBus {
  uint32_t kind;
  I2CController* controller;
  mrl_device* hardware;
};
ControllerBus BoardControllerBus();

/// Where the board puts the proximity sensor (peripheral interface 1): on the bus of SCM module
/// `scm`, or, with `scm` AOPTarget::kNoBus, on the always-on I2C bus `bus` that no SCM drives.
struct ProximityBus {
  uint32_t bus;
  uint32_t scm;
};
ProximityBus BoardProximityBus();
/// Starts the controller of bus 2 where the board has one.
void StartBoardController(uint32_t flags);

}  // namespace spu

/// The base answers that nothing is there.
class AOPTarget {
 public:
  enum class BusKind : uint32_t { kScm = 0, kController = 1, kHardware = 2 };
  static constexpr uint32_t kNoBus = 0xFFFFFFFF;

  virtual void init() {}
  virtual void startBuses(uint32_t /*flags*/) {}
  /// Either output may be null.
  virtual spu::Status busForInterface(uint32_t /*interface*/, uint32_t* /*bus*/,
                                      uint32_t* /*scm*/) const {
    return spu::kUnsupported;
  }
  virtual uint16_t gpioForInterface(uint32_t /*interface*/) const { return spu::kNoPin; }
  virtual bool isScmBus(uint32_t /*bus*/) const { return false; }
  virtual bool busExists(uint32_t /*bus*/) const { return false; }
  virtual BusKind busKind(uint32_t /*bus*/) const { return BusKind::kController; }
  virtual I2CController* busControllerFor(uint32_t /*bus*/) const { return nullptr; }
  virtual I2CController* secondaryController(uint32_t /*index*/) const { return nullptr; }
  virtual I2CSCMController* scmController(uint32_t /*index*/) const { return nullptr; }
  virtual mrl_device* deviceForInterface(uint32_t /*interface*/) const { return nullptr; }
  virtual mrl_device* busHardwareFor(uint32_t /*bus*/) const { return nullptr; }
  virtual KQSMBDevice* ioDevice(uint32_t /*index*/) const { return nullptr; }

  /// Whether an SCM module drives the bus of the peripheral interface.
  bool usesScm(uint32_t interface) const;
  /// 255 when there is none.
  uint32_t proxI2CBus() const;
  uint32_t proxScmIndex() const;

 protected:
  ~AOPTarget() = default;
};

AOPTarget& AOP_get_target();

/// Programs the always-on registers and the pins, before any service starts.
void AOP_target_init();
/// Called by the kernel's sleep path.
void AOP_target_power_hook(uint32_t mode);
