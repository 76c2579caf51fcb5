// The always-on processor with its peripherals, running aopfw, and the host's driver of its
// endpoints.
//
//   AopBoard aop(board);
//   aop.Boot();  // Up to the last endpoint's handshake, and the "smc" link placed.
//   aop.hub().Call("misc", 0, 0, input);
#pragma once

#include "rig/devices/aop/audio_soc.h"
#include "rig/devices/aop/barometer.h"
#include "rig/devices/aop/buses.h"
#include "rig/devices/aop/imu.h"
#include "rig/devices/aop/light_sensor.h"
#include "rig/devices/aop/magnetometer.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/devices/aop/peripherals.h"
#include "rig/devices/aop/proximity_sensor.h"
#include "rig/devices/aop/ranging_chip.h"
#include "rig/devices/aop/second_magnetometer.h"
#include "rig/devices/aop/speaker_amp.h"
#include "rig/devices/aop/spmi_peers.h"
#include "rig/devices/aop/touch_controller.h"
#include "rig/devices/aop/trelk.h"
#include "rig/hosts/aop/aop_host.h"
#include "rig/hosts/aop/smc_peer.h"
#include "rig/hosts/kernel/coprocessor.h"

namespace rig {

class AopBoard {
 public:
  struct Fitting {
    bool imu;                     ///< Without it the motion sensor's bus answers all ones.
    const char* image = "aopfw";  ///< A variant of the image that a test builds.
    uint64_t aidr = 0;            ///< What the processor's auxiliary identification reads.
  };

  explicit AopBoard(Board& board);
  AopBoard(Board& board, const Fitting& fitting);
  ~AopBoard();

  Coprocessor& coprocessor() { return coprocessor_; }
  AopPeripherals& peripherals() { return peripherals_; }
  AopBuses& buses() { return buses_; }
  AudioSoc& audio_soc() { return audio_soc_; }
  /// The haptics' audio co-processor.
  Trelk& trelk() { return trelk_; }
  KernelHost& host() { return coprocessor_.host(); }
  AopHost& hub() { return hub_; }
  /// What the handset does; a scenario scripts it.
  MotionWorld& world() { return world_; }
  Imu& imu() { return imu_; }
  Magnetometer& magnetometer() { return magnetometer_; }
  RangingChip& ranging_chip() { return ranging_chip_; }
  BasebandModem& modem() { return modem_; }
  BluetoothRadio& bluetooth() { return bluetooth_; }
  Barometer& barometer() { return barometer_; }
  SecondMagnetometer& second_magnetometer() { return second_magnetometer_; }
  /// Before the boot: the other magnetometer, on bus 1, in the first one's place.
  void FitSecondMagnetometer();
  /// The system management controller, at the far end of the "smc" endpoint.
  SmcPeer& smc() { return smc_; }
  ProximitySensor& proximity() { return proximity_; }
  /// Before the boot: the proximity sensor on bus 2's I2C master in place of bus 1, its output
  /// fitted active low on the same pin.
  void FitProximityOnBus2();
  LightSensor& light() { return light_; }
  TouchController& touch() { return touch_; }
  /// The speaker amplifiers on "i2cm1": "btm " at 0x40 and "arc " at 0x42 (8-bit addresses).
  SpeakerAmp& bottom_amp() { return bottom_amp_; }
  SpeakerAmp& actuator_amp() { return actuator_amp_; }
  static constexpr uint8_t kBottomAmpAddress = 0x20, kActuatorAmpAddress = 0x21;

  /// A cold boot, up to the end of every endpoint's handshake; then, unless left unplaced, the
  /// "smc" endpoint is connected, as the host's driver does at every boot.
  void Boot();
  /// What the host's driver does for the "smc" endpoint: place it in the host's memory, start it
  /// and power it; then the controller says that its end is ready.
  void ConnectSmc();
  /// Before the boot: the scenario places the "smc" endpoint itself, or not at all.
  void LeaveSmcUnplaced() { connect_smc_ = false; }

  /// The image is up and the host's driver has it running.
  bool Serving();
  /// Fails the run unless every thread, and the handlers, have a quarter of their stack unused.
  /// Each scenario ends with it while the image serves.
  void CheckStackSpare();
  /// Of the image's translation tables.
  static constexpr uint64_t kTableSize = 4096;

 private:
  void ConnectImu();
  void ConnectAudio();
  void ConnectMagnetometer();
  void ConnectRangingChip();
  void ConnectBarometer();
  void ConnectProximity();
  void ConnectLight();
  void ConnectTouch();

  AopPeripherals peripherals_;
  AopBuses buses_;
  AudioSoc audio_soc_;
  Trelk trelk_;
  MotionWorld world_;
  Imu imu_;
  Magnetometer magnetometer_;
  RangingChip ranging_chip_;
  BasebandModem modem_;
  BluetoothRadio bluetooth_;
  Barometer barometer_;
  SecondMagnetometer second_magnetometer_;
  ProximitySensor proximity_;
  LightSensor light_;
  TouchController touch_;
  SpeakerAmp bottom_amp_;
  SpeakerAmp actuator_amp_;
  Coprocessor coprocessor_;
  AopHost hub_;
  SmcPeer smc_;
  bool connect_smc_ = true;
};

}  // namespace rig
