/*
 * Computes the lens position on demand from its state at the last change; nothing is stepped in
 * between. Each setter calls Restart before it stores its new value, so the motion up to now is
 * worked out under the old code, gravity, plant or hold.
 */
#include "rig/devices/camera/chips/vcm_lens.h"

#include <cmath>

#include "rig/board/board.h"

namespace rig {

void VcmLens::Drive(uint32_t code) {
  Restart();
  code_ = code;
}

void VcmLens::SetGravity(double g) {
  Restart();
  gravity_ = g;
}

double VcmLens::target() const {
  if (plant_) return physics_.z0 + plant_->RestFor(physics_.micronsPerCode * code_, gravity_);
  return physics_.z0 + physics_.micronsPerCode * code_ + physics_.sagPerG * gravity_;
}

void VcmLens::SetPlant(const camera::PlantParameters& plant) {
  Restart();
  plant_.emplace(plant);
  plant_->Place(start_);
}

void VcmLens::SetHold(bool hold) {
  Restart();
  held_ = hold;
}

double VcmLens::position() const { return PositionAt(board_.now()); }

double VcmLens::PositionAt(Time at) const {
  if (held_) return start_;
  const double elapsed = at > since_ ? InSeconds(at - since_) : 0.0;
  if (plant_) {
    // Advances a copy, so asking about a later instant leaves the stored state alone.
    camera::SecondOrderPlant then = *plant_;
    then.Advance(target(), elapsed);
    return then.position();
  }
  const double tau = InSeconds(physics_.settling);
  const double left = tau > 0 ? std::exp(-elapsed / tau) : 0;
  return target() + (start_ - target()) * left;
}

void VcmLens::Restart() {
  const double now = position();
  if (plant_ && !held_) {
    plant_->Advance(target(), InSeconds(board_.now() - since_));
  } else if (plant_) {
    // Being held drops the velocity, so a released lens starts from rest.
    plant_->Place(now);
  }
  start_ = now;
  since_ = board_.now();
}

}  // namespace rig
