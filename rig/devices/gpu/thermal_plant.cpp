/*
 * Periodically converts the time spent in each performance state into one die temperature and
 * hands it to the sensors selected by the mask.
 */
#include "rig/devices/gpu/thermal_plant.h"

#include <cmath>

namespace rig {

ThermalPlant::ThermalPlant(Board& board, const PowerController& harrow, ThermalSensors& sensors,
                           const Settings& settings)
    : harrow_(harrow),
      sensors_(sensors),
      settings_(settings),
      celsius_(settings.ambient),
      timer_(board, [this] { Step(); }) {
  // Time spent before the plant existed is taken as already seen, so the first step does not heat
  // by it.
  for (uint32_t s = 0; s < PowerController::kStates; ++s) seen_[s] = harrow_.time_in(s);
  for (uint32_t t = 0; t < ThermalSensors::kSensors; ++t) {
    if ((settings_.sensors >> t & 1) != 0) sensors_.SetTemperature(t, celsius_);
  }
  timer_.StartPeriodic(settings_.step);
}

void ThermalPlant::Step() {
  using Seconds = std::chrono::duration<double>;
  // The rise the die heads for over this step: each state's rise by its share of the step.
  double heating = 0;
  double span = 0;
  for (uint32_t s = 0; s < PowerController::kStates; ++s) {
    const Duration now = harrow_.time_in(s);
    const double spent = Seconds(now - seen_[s]).count();
    seen_[s] = now;
    heating += settings_.rise[s] * spent;
    span += spent;
  }
  // With no time elapsed, the division below would be by zero.
  if (span <= 0) return;
  const double settled = settings_.ambient + heating / span;
  const double tau = Seconds(settings_.time_constant).count();
  // With rises of 15 and 60 sharing a 1 ms step equally and ambient 30, settled is 67.5; at a 500
  // ms time constant a die at 30 gains about 0.075 °C. expm1 keeps precision for such small
  // ratios.
  celsius_ += (settled - celsius_) * -std::expm1(-span / tau);
  for (uint32_t t = 0; t < ThermalSensors::kSensors; ++t) {
    if ((settings_.sensors >> t & 1) != 0) sensors_.SetTemperature(t, celsius_);
  }
}

}  // namespace rig
