// One axis of an actuator as a mass on a spring with damping: x'' + (w0 / Q) x' + w0^2 x =
// w0^2 r, where r is the rest position that the input holds constant between changes. Between
// changes it advances in closed form (under-, critically or over-damped), so the answer at any
// instant does not depend on how often it is asked. Micrometres and seconds.
#pragma once

namespace rig::camera {

struct PlantParameters {
  double f0Hz;       ///< Natural frequency.
  double q;          ///< Quality factor, above 0.
  double gain;       ///< Rest position per unit of input.
  double sagUmPerG;  ///< Rest position per g of gravity along the axis.
};

class SecondOrderPlant {
 public:
  explicit SecondOrderPlant(const PlantParameters& parameters) : parameters_(parameters) {}

  /// Where the axis rests for `input` under `gravity` g along it.
  double RestFor(double input, double gravity) const {
    return parameters_.gain * input + parameters_.sagUmPerG * gravity;
  }
  /// The axis moves toward `rest` for `seconds`.
  void Advance(double rest, double seconds);
  /// Puts the axis at `position`, at rest.
  void Place(double position) {
    x_ = position;
    v_ = 0;
  }
  double position() const { return x_; }
  double velocity() const { return v_; }
  const PlantParameters& parameters() const { return parameters_; }

 private:
  PlantParameters parameters_;
  double x_ = 0;
  double v_ = 0;
};

}  // namespace rig::camera
