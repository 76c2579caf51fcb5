// Puts an image-sensor model on a camera board: on its I2C bus at its address behind its rails,
// its frames fed to its sensor interface while its link is up, and for an LPDP chip its AUX window
// bridged to the receiver's DPCD. The rows name where each board wires its camera positions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "rig/devices/camera/camera_power.h"
#include "rig/devices/camera/sensors/base/frame_feed.h"
#include "rig/devices/camera/sensors/base/lpdp_aux.h"
#include "rig/devices/camera/sensors/base/sensor_model.h"
#include "rig/hosts/camera/camera_board.h"

namespace rig {

struct SensorPlacement {
  unsigned bus;  ///< The ISP's I2C master.
  uint8_t address = 0x10;
  std::vector<camera::CameraPower::Rail> rails;
  camera::sensors::Link link;
  unsigned sif;
  /// The LPDP lanes that the channel's record names; the link's port is their receiver.
  std::vector<unsigned> lanes;
  /// The LPDP link controller that carries the channel's stream, once its stream is enabled;
  /// none: enabling is not required.
  std::optional<unsigned> link_controller;
  /// The bus the chip hangs on when it is not the ISP master `bus` (a PMU's bridge, whose board
  /// number `bus` then is).
  I2cBus* i2c = nullptr;
};

/// Board 174: channel 0 (bus 0 at 1 MHz, LPDP lanes 9-11 of receiver 1 on link controller 0, SIF
/// 0) and channel 2 (bus 2, MIPI 0, SIF 3), each behind its clock and enable rails.
SensorPlacement Board174Channel0(const CameraBoard& camera);
SensorPlacement Board174Channel2(const CameraBoard& camera);
/// Board 224's rear camera: bus 0 (400 kHz there), MIPI 0, SIF 0, on channel 0's pins.
SensorPlacement Board224Rear(const CameraBoard& camera);
/// Board 175's front camera (its bus 6, which the rig carries on master 2; LPDP lanes 1 and 0 of
/// receiver 0; SIF 2) on channel 2's pins, and board 172's time-of-flight camera (its bus 9 on
/// master 1; LPDP lane 8 of receiver 1; SIF 3) on channel 0's pins. Synthetic: the rig has four
/// masters and one set of pins for every board.
SensorPlacement Board175Front(const CameraBoard& camera);
SensorPlacement Board172TimeOfFlight(const CameraBoard& camera);

class PlacedSensor {
 public:
  PlacedSensor(CameraBoard& camera, camera::sensors::SensorModel& chip,
               const SensorPlacement& placement);
  PlacedSensor(const PlacedSensor&) = delete;
  PlacedSensor& operator=(const PlacedSensor&) = delete;
  ~PlacedSensor();

  camera::sensors::FrameFeed& feed() { return *feed_; }
  /// Null for a MIPI chip, and for an LPDP chip without an AUX window, whose link is up once its
  /// lanes are.
  camera::sensors::LpdpAuxBridge* aux() { return aux_.get(); }
  /// Whether the link carries frames: the MIPI port started, or the LPDP receiver out of reset
  /// with the channel's lanes acknowledged, the chip's link trained (through its AUX window,
  /// where it has one) and the link controller's stream enabled (where the placement names it).
  bool LinkUp();

 private:
  I2cBus& Bus() const;

  CameraBoard& camera_;
  camera::sensors::SensorModel& chip_;
  const SensorPlacement placement_;
  std::unique_ptr<camera::sensors::LpdpAuxBridge> aux_;
  std::unique_ptr<camera::sensors::FrameFeed> feed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rig
