// The classifier's window over its preprocessing and features: it hands each accelerometer sample
// to the 100 Hz buffer, runs the preprocessing after every 32, and once a window is due runs the
// extractors and the cadence analyser and gathers what the classifier reads of them.
#pragma once

#include "zizov/motion/classifier/TZClassifierWindow.h"
#include "zizov/motion/classifier/features/TZClassifierFeatures.h"

namespace tz {

class TZPreprocessedWindow final : public TZClassifierWindow {
 public:
  void start() override;
  void add(const AccelerometerSample& sample) override;
  uint64_t count50() const override { return count50_; }
  void compute(uint32_t interval_us) override;
  const TZWindowFacts& facts() const override { return facts_; }
  void realign() override { features_.preprocessing().realign(); }
  void clearAlignment() override { features_.preprocessing().clearAlignment(); }
  void setSlowTilt(float radians) override;
  [[nodiscard]] TZCadenceSetting setActivityType(uint32_t type, bool mode) override;
  void setSessionOverride(int32_t type) override { features_.cadence().setSessionOverride(type); }

  TZClassifierFeatures& features() { return features_; }

 private:
  void GatherStatistics();

  TZClassifierFeatures features_;
  uint32_t pending_ = 0;  ///< Samples appended since the last batch.
  uint64_t count50_ = 0;
  TZWindowFacts facts_{};
};

}  // namespace tz
