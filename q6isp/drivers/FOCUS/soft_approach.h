// The travel of an open-loop voice coil that follows gravity and approaches both ends of its
// range slowly, so that the lens does not hit the stops. Positions are logical (0 to 255), DACs
// are the chip's current codes.
//
// With DAC limiting on, a margin equal to 40 um of travel is kept free at both ends; gravity then
// moves the travel toward the end it pulls to: at +1 g the travel is [lower + margin, upper], at
// -1 g [lower, upper - margin].
#pragma once

#include <cstdint>

namespace q6isp::focus {

class SoftApproach {
 public:
  /// The margin that 40 um of travel takes, in DAC codes; 0 for a sensitivity or a current step
  /// that is not positive.
  [[nodiscard]] static uint16_t MarginFor(float milliampsPerCode, float sensitivity);
  /// The next position on the way from `current` to `target`: slowed to 10 or 20 positions a
  /// call inside the zones 0-51 and 204-255, straight elsewhere.
  [[nodiscard]] static uint16_t NextPosition(uint16_t current, uint16_t target);

  /// New focus limits: the travel becomes [minimum, maximum], the gravity-neutral ends lie the
  /// margin inside them (none when `limiting` is off, in which case they are left as they were).
  void LimitsSet(uint16_t minimum, uint16_t maximum, bool limiting, uint16_t margin);
  /// Moves the travel for gravity `gz` (in g, along the optical axis); focus limits as stored.
  void GravityApply(float gz);
  /// The DAC for a logical position within the present travel, clamped to it.
  [[nodiscard]] uint16_t DacFor(uint16_t position) const;
  /// `dac` clamped to the present travel.
  [[nodiscard]] uint16_t Clamp(uint16_t dac) const;

  uint16_t lower() const { return compensatedLower; }
  uint16_t upper() const { return compensatedUpper; }
  uint16_t neutralLowerGet() const { return neutralLower; }
  uint16_t neutralUpperGet() const { return neutralUpper; }

 private:
  uint16_t minimum = 0;
  uint16_t maximum = 0;
  uint16_t neutralLower = 0;
  uint16_t neutralUpper = 0;
  uint16_t compensatedLower = 0;
  uint16_t compensatedUpper = 0;
};

}  // namespace q6isp::focus

namespace q6isp::focus {

/// What a voice-coil module's maker states of it, for the dumps and the gravity margin.
struct VcmModule {
  float sensitivity = 0;       ///< um per mA.
  float milliampsPerCode = 0;  ///< mA per DAC code.
  float sfrChartInfinity = 0;  ///< Chart distances, mm.
  float sfrChartMacro = 0;
  uint16_t infDown = 0, macroUp = 0;
  uint16_t peakInfDown = 0, peakMacroUp = 0;
};

}  // namespace q6isp::focus
