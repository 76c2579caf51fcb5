// The always-on processor with its peripherals, running aopfw, and the host's driver of its
// endpoints.
//
//   AopBoard aop(board);
//   aop.Boot();  // Up to the last endpoint's handshake.
//   aop.hub().Call("misc", 0, 0, input);
#pragma once

#include "rig/devices/aop/audio_soc.h"
#include "rig/devices/aop/buses.h"
#include "rig/devices/aop/imu.h"
#include "rig/devices/aop/magnetometer.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/devices/aop/peripherals.h"
#include "rig/hosts/aop/aop_host.h"
#include "rig/hosts/kernel/coprocessor.h"

namespace rig {

class AopBoard {
 public:
  struct Fitting {
    bool imu;                     ///< Without it the motion sensor's bus answers all ones.
    const char* image = "aopfw";  ///< A variant of the image that a test builds.
  };

  explicit AopBoard(Board& board);
  AopBoard(Board& board, const Fitting& fitting);

  Coprocessor& coprocessor() { return coprocessor_; }
  AopPeripherals& peripherals() { return peripherals_; }
  AopBuses& buses() { return buses_; }
  AudioSoc& audio_soc() { return audio_soc_; }
  KernelHost& host() { return coprocessor_.host(); }
  AopHost& hub() { return hub_; }
  /// What the handset does; a scenario scripts it.
  MotionWorld& world() { return world_; }
  Imu& imu() { return imu_; }
  Magnetometer& magnetometer() { return magnetometer_; }

  /// A cold boot, up to the end of every endpoint's handshake.
  void Boot();

 private:
  void ConnectImu();
  void ConnectAudio();
  void ConnectMagnetometer();

  AopPeripherals peripherals_;
  AopBuses buses_;
  AudioSoc audio_soc_;
  MotionWorld world_;
  Imu imu_;
  Magnetometer magnetometer_;
  Coprocessor coprocessor_;
  AopHost hub_;
};

}  // namespace rig
