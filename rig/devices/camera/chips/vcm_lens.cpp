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
  return physics_.z0 + physics_.micronsPerCode * code_ + physics_.sagPerG * gravity_;
}

void VcmLens::SetHold(bool hold) {
  Restart();
  held_ = hold;
}

double VcmLens::position() const { return PositionAt(board_.now()); }

double VcmLens::PositionAt(Time at) const {
  if (held_) return start_;
  const double elapsed = at > since_ ? InSeconds(at - since_) : 0.0;
  const double tau = InSeconds(physics_.settling);
  const double left = tau > 0 ? std::exp(-elapsed / tau) : 0;
  return target() + (start_ - target()) * left;
}

void VcmLens::Restart() {
  start_ = position();
  since_ = board_.now();
}

}  // namespace rig
