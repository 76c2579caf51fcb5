// Board 172 as the rig fits it: the Z7v board in its P1 build (boot argument 12 = 1, no optical
// card: argument 13 reads as the loader's -1), the one whose tables alone give all six camera
// positions. Its two camera PMUs sit on SPMI masters 0 and 1 with the SoC's address block behind
// boot argument 15 (words 0, 2, 3, 4, which CameraBoard fills); every camera bus of the board is
// one of their serial bridges (buses 4-7 on the first, 8-11 on the second), the ISP's own four
// masters carry nothing here. The ISP's pins 0 and 1 clock the PMUs, pins 4 and 5 release them
// from reset.
//
// The positions, as the board's connectivity table names them (the chips and their addresses are
// the fitting's, labelled synthetic where no document gives them):
//   0 "BackWide"    IMX503 on bus 4, the AD5844 focus-and-stabiliser beside it; LPDP lanes 2, 4, 3;
//                   its module memory of the block layout (synthetic, board172_back_wide_module.h),
//                   which reports the actuator and carries the stabiliser's calibration
//   1 "BackTele"    IMX356A on bus 8; LPDP lanes 10, 9, 11
//   2 "FrontRGB"    IMX514 on bus 6; LPDP lanes 0, 1
//   3 "FrontIR"     VD56G0 on bus 7 (MIPI 0), the projector on bus 11 and its capacitance monitor
//                   on bus 7
//   4 "BackSWide"   IMX372 on bus 5; LPDP lanes 7, 6, 5
//   5 "BackTolvane" IMX590 on bus 9 with its laser transmitter and monitor and the module's
//                   storage, which holds the depth calibration (synthetic, every field 0); LPDP
//                   lane 8
// Bus 5 also carries the GPIO expander and bus 10 the bias DAC. Sensor interfaces: 0-4 by
// channel, channel 5 on 3 (so channels 3 and 5 never stream together).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/devices/camera/chips/cd3710_chip.h"
#include "rig/devices/camera/gpio_expander.h"
#include "rig/devices/camera/pmu/camera_pmu.h"
#include "rig/devices/camera/sensors/base/sensor_model.h"
#include "rig/devices/camera/storage/module_eeprom.h"
#include "rig/devices/camera/strobes/dastro_chip.h"
#include "rig/devices/camera/strobes/moltane_transmitter.h"
#include "rig/devices/camera/strobes/zelkor_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {
namespace board172 {

inline constexpr uint32_t kPlatformId = 172;
inline constexpr unsigned kRevisionArgument = 12, kCardArgument = 13;
inline constexpr uint32_t kRevisionP1 = 1;
/// What the loader leaves in an argument it has no value for.
inline constexpr uint32_t kAbsent = 0xFFFF'FFFF;

inline constexpr unsigned kPositions = 6;
/// The PMUs' SPMI masters, and the first of the four bridge buses of each.
inline constexpr unsigned kPmus = 2;
constexpr unsigned FirstBridgeBus(unsigned pmu) { return 4 + 4 * pmu; }
inline constexpr unsigned kLastBus = FirstBridgeBus(kPmus) - 1;
/// The PMUs' revisions (B0 on SPMI 0, A0 on SPMI 1). Synthetic.
inline constexpr std::array<uint8_t, kPmus> kPmuRevisions = {0xC9, 0x81};
/// The ISP pins that clock the PMUs and hold them in reset.
inline constexpr std::array<unsigned, kPmus> kPmuClockPins = {0, 1}, kPmuResetPins = {4, 5};

inline constexpr unsigned kExpanderBus = 5, kBiasDacBus = 10;
inline constexpr unsigned kFocusBus = 4, kProjectorBus = 11, kMonitorBus = 7;
/// The laser group of the time-of-flight camera, on its sensor's bus.
inline constexpr uint8_t kLaserTransmitterAddress = 0x33, kLaserMonitorAddress = 0x34;

enum class SensorChip : uint8_t { kImx503, kImx356a, kImx514, kVd56g0, kImx372, kImx590 };

/// One camera position: its sensor, where it sits, and where its frames enter the ISP.
struct Position {
  const char* name;
  SensorChip sensor;
  unsigned bus;  ///< The board's bus, 4-11.
  uint8_t address;
  camera::sensors::Link link;
  std::array<int8_t, 3> lanes;  ///< LPDP lanes in use, -1 past the last.
  unsigned sif;
};

inline constexpr int8_t kNoLane = -1;
inline constexpr std::array<Position, kPositions> kFitting = {{
    {"BackWide", SensorChip::kImx503, 4, 0x10, {camera::sensors::LinkKind::kLpdp, 0}, {2, 4, 3}, 0},
    {"BackTele",
     SensorChip::kImx356a,
     8,
     0x20,
     {camera::sensors::LinkKind::kLpdp, 1},
     {10, 9, 11},
     1},
    {"FrontRGB",
     SensorChip::kImx514,
     6,
     0x10,
     {camera::sensors::LinkKind::kLpdp, 0},
     {0, 1, kNoLane},
     2},
    {"FrontIR",
     SensorChip::kVd56g0,
     7,
     0x18,
     {camera::sensors::LinkKind::kMipi, 0},
     {kNoLane, kNoLane, kNoLane},
     3},
    {"BackSWide",
     SensorChip::kImx372,
     5,
     0x20,
     {camera::sensors::LinkKind::kLpdp, 1},
     {7, 6, 5},
     4},
    {"BackTolvane",
     SensorChip::kImx590,
     9,
     0x10,
     {camera::sensors::LinkKind::kLpdp, 1},
     {8, kNoLane, kNoLane},
     3},
}};

/// Board 172 P1: the platform, argument 12 = 1, argument 13 absent, the rest 0 (argument 15 is
/// CameraBoard's, once it has placed the SPMI block).
VrnHost::Settings Settings();

}  // namespace board172

/// Fits board 172's chips onto a camera board made with board172::Settings(): the PMUs with their
/// bridges on SPMI 0 and 1 (released by the ISP's pins), the expander, the bias DAC, the six
/// sensors with their links and sensor interfaces, the focus-and-stabiliser on channel 0, the
/// projector pair on channel 3 and the laser pair on channel 5. The chips are the fitting's; a
/// scenario sets their scenes, images and faults through the accessors.
///
/// Channel 3, the face-depth camera (synthetic where no document gives a value): the capacitance
/// monitor is an armed, ready module (status 0x15); the projector's OTP page gives maximum
/// currents of 1,972 mA on both dot outputs and 2,033 mA on the flood, the rest 0; the infrared
/// camera's strobe output drives the projector's trigger, high for the frame's exposure before
/// each frame starts (the exposure of the frame in progress, ending at the next frame's start).
class Board172 {
 public:
  explicit Board172(CameraBoard& camera);
  Board172(const Board172&) = delete;
  Board172& operator=(const Board172&) = delete;
  ~Board172();

  CameraBoard& camera() { return camera_; }
  camera::CameraPmu& pmu(unsigned index) { return *pmus_.at(index); }
  /// The board's bus 4-11: a bridge of one of the PMUs.
  I2cBus& bus(unsigned number);

  camera::sensors::SensorModel& sensor(unsigned channel) { return *sensors_.at(channel); }
  PlacedSensor& placed(unsigned channel) { return *placed_.at(channel); }
  camera::GpioExpander& expander() { return expander_; }
  Cd3710Chip& bias_dac() { return bias_dac_; }
  camera::Ad584xChip& focus() { return *focus_; }
  camera::DastroChip& projector() { return projector_; }
  camera::ZelkorChip& monitor() { return monitor_; }
  camera::MoltaneTransmitter& laser() { return laser_; }
  camera::MoltaneMonitor& laser_monitor() { return laser_monitor_; }
  camera::ModuleEeprom& depth_storage() { return depth_storage_; }

 private:
  void AddPmus();
  void AddSensors();
  void AddPeripherals();
  void FitFrontIr();
  SensorPlacement PlacementOf(unsigned channel);

  CameraBoard& camera_;
  std::array<std::unique_ptr<camera::CameraPmu>, board172::kPmus> pmus_;
  camera::GpioExpander expander_;
  Cd3710Chip bias_dac_;
  std::unique_ptr<camera::Ad584xChip> focus_;
  camera::DastroChip projector_;
  camera::ZelkorChip monitor_;
  camera::MoltaneTransmitter laser_;
  camera::MoltaneMonitor laser_monitor_;
  camera::ModuleEeprom depth_storage_;
  std::array<std::unique_ptr<camera::sensors::SensorModel>, board172::kPositions> sensors_;
  std::array<std::unique_ptr<PlacedSensor>, board172::kPositions> placed_;
};

}  // namespace rig
