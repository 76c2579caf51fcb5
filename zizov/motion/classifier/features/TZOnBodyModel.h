// The on-body decision: once per window a logistic model of the tilt variability and the second
// band energy gives a probability, whose thresholded decisions are smoothed over a short ring.
// Parameters come from the host (the motion service's command 12, from its byte 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ring.h"
#include "base/wire.h"
#include "zizov/motion/classifier/features/TZAxisRing.h"

namespace tz {

class TZOnBodyExtractor;

/// Command 12 from byte 4. An activity code of 0 marks the parameters invalid.
struct TZOnBodyParameters {
  base::Le<float> beta[6];       ///< s = exp(b0 + b1 b + b2 e + b3 e b + b4 b^2 + b5 e^2).
  base::Le<float> lower_limit;   ///< Tilt variability below this: off body.
  base::Le<float> upper_limit;   ///< Above this: on body.
  base::Le<float> second_limit;  ///< Second band energy the model needs to exceed.
  base::Le<float> decision_threshold;
  base::Le<float> variance_limit;  ///< Of the tilt over recent windows.
  base::Le<uint32_t> ring_length;  ///< Decisions smoothed; 1 to 29, else unchanged.
  uint8_t majority;                ///< Any positive decision in the ring is enough.
  uint8_t variance_check;          ///< A tilt moving more than the limit means off body.
  uint8_t activity_code;
  std::byte reserved[26];
};
static_assert(sizeof(TZOnBodyParameters) == 77 && offsetof(TZOnBodyParameters, ring_length) == 44 &&
              offsetof(TZOnBodyParameters, activity_code) == 50);

/// The on-body-state event.
struct TZOnBodyState {
  enum : uint32_t { kOffBody = 0, kOnBody = 1, kUndecided = 3 };
  uint32_t state = kUndecided;
  uint32_t flag = 0;
};
static_assert(sizeof(TZOnBodyState) == 8);

class TZOnBodyModel {
 public:
  static constexpr size_t kMaxRing = 29;
  static constexpr size_t kTiltWindows = 8;

  /// Takes the parameters; the extractor learns the activity code and its bands.
  void setParameters(const TZOnBodyParameters& parameters, TZOnBodyExtractor& extractor);
  /// One window's decision, from the extractor's measurements.
  [[nodiscard]] TZOnBodyState step(const TZOnBodyExtractor& extractor);

  bool valid() const { return valid_; }
  float probability() const { return probability_; }
  size_t ringLength() const { return length_; }

 private:
  float Probability(float variability, float energy) const;
  TZOnBodyState Smooth(bool decision, float c);

  TZOnBodyParameters parameters_{};
  bool valid_ = false;
  float probability_ = 0;
  size_t length_ = 5;
  base::Ring<bool, kMaxRing> decisions_;
  TZStatisticsRing<kTiltWindows> tilts_;
  TZOnBodyState state_;
};

}  // namespace tz
