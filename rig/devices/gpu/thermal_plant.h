// A first-order thermal plant for the GPU's sensors. Held at one performance state, the die
// settles at the ambient temperature plus that state's rise, with one time constant. Every step
// the plant takes the time the power controller spent in each state since the step before, so a
// state dithered within a period heats by its share, and moves the temperature of the sensors it
// drives by the exact discrete step of the first-order lag.
//
//   ThermalPlant plant(board, gpu.gpu().power(), gpu.health().sensors(),
//                      {.rise = {0, 15, 35, 60}, .sensors = 0x1});
//   plant.celsius();  // what the driven sensors read now
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/gpu/power_controller.h"
#include "rig/devices/gpu/thermal_sensors.h"

namespace rig {

class ThermalPlant {
 public:
  struct Settings {
    double ambient = 30.0;  ///< °C, where the die starts and where it cools to while off.
    /// °C above ambient at which each performance state holds the die; state 0 is off.
    std::array<double, PowerController::kStates> rise{};
    Duration time_constant = std::chrono::milliseconds(500);
    Duration step = std::chrono::milliseconds(1);
    uint32_t sensors = 1;  ///< Mask of the sensors the die's temperature drives.
  };

  ThermalPlant(Board& board, const PowerController& harrow, ThermalSensors& sensors,
               const Settings& settings);

  double celsius() const { return celsius_; }

 private:
  void Step();

  const PowerController& harrow_;
  ThermalSensors& sensors_;
  Settings settings_;
  double celsius_;
  std::array<Duration, PowerController::kStates> seen_{};
  Timer timer_;
};

}  // namespace rig
