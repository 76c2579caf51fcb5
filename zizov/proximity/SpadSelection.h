// Which SPAD groups a scan uses (report 0x41's modes): a fixed target count, the adaptive step
// through the group-combination table that keeps the signal between its limits, a fixed byte, or
// all of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace proximity {

class AdaptiveSpadSelection {
 public:
  static constexpr float kUpper = 24'000, kLowerBase = 18'000;
  static constexpr uint8_t kFirstStep = 2, kRestartStep = 11, kLastStep = 18;

  /// The report's mode 1 starts it again; so do baseline changes and certain mode changes.
  void Restart();
  /// One round with the signal of the last scan; answers the mask byte of the new step.
  uint8_t Run(std::span<const float, 19> weighted, std::span<const uint8_t, 19> masks,
              float first_rate, float second_rate);

  uint8_t step() const { return step_; }
  bool recompute() const { return recompute_; }
  bool unchanged() const { return unchanged_; }
  float lower() const { return lower_; }
  float expected() const { return expected_; }
  float factor() const { return factor_; }

 private:
  uint8_t step_ = kRestartStep;
  float factor_ = 1;
  float expected_ = 0;
  float lower_ = 0;
  bool recompute_ = false;
  bool skip_ = true;
  bool unchanged_ = true;
};

/// Modes 0 and 3: groups taken in order while their effective count fits the target.
uint8_t SelectGroups(std::span<const float, 8> effective, uint8_t target, bool all_groups,
                     uint8_t smallest_group);

}  // namespace proximity
