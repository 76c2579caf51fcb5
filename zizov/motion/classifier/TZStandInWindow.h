// A stand-in for the classifier's preprocessing and spectral features until they are built: it
// decimates to 50 Hz, aligns the second axis with gravity, keeps the window statistics and counts
// steps as rising crossings of the vertical acceleration. Its feature vector is all zeros, so the
// class model sees the same input every window.
#pragma once

#include <array>

#include "base/ring.h"
#include "zizov/motion/classifier/TZClassifierWindow.h"

namespace tz {

class TZStandInWindow final : public TZClassifierWindow {
 public:
  static constexpr size_t kBuffer = 256, kRecent = 16, kWindow = 128;

  void add(const AccelerometerSample& sample) override;
  uint64_t count50() const override { return count_; }
  void compute(uint32_t interval_us) override;
  const TZWindowFacts& facts() const override { return facts_; }
  void realign() override { Align(); }
  void clearAlignment() override { aligned_ = false; }
  void setSlowTilt(float radians) override { facts_.slow_tilt = radians; }

 private:
  using Vector = std::array<float, 3>;
  void Align();
  Vector Aligned(const Vector& raw) const;
  void Statistics();
  void CountSteps();

  base::Ring<Vector, kBuffer> samples_;  ///< 50 Hz, g.
  Vector pending_{};
  bool half_ = false;
  uint64_t count_ = 0;
  bool aligned_ = false;
  std::array<Vector, 3> basis_{};  ///< Rows: the aligned axes; the second is gravity's.
  bool armed_ = true;              ///< The step detector waits for a rising crossing.
  TZWindowFacts facts_{};
};

}  // namespace tz
