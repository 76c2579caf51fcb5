// The gravity-compensated open-loop model of a voice coil without a position sensor: cubics of
// position from current and of current from position, calibrated face up and face down, blended
// by the gravity along the optical axis. Codes are the chip's 10-bit current codes taken
// relative to 512 (zero current) at 8.525 codes a mA; positions are Q8 micrometres unless named.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FOCUS/closed_loop/polynomial.h"

namespace q6isp::focus {

class GcolModel {
 public:
  static constexpr float kCodesPerMilliamp = 8.525F;  ///< 1023 / 120.
  static constexpr int kZeroCurrent = 512;

  /// One orientation's calibration.
  struct Face {
    closed_loop::Cubic<float> current;              ///< mA of um.
    closed_loop::Cubic<float> position;             ///< um of mA.
    float linearBottomCode = 0, linearTopCode = 0;  ///< Relative to 512.
    float linearBottomZ = 0, linearTopZ = 0;        ///< Q8.
    float bottomStop = 0, topStop = 0;              ///< um.
  };

  void FacesSet(const Face& up, const Face& down);
  /// Blends the faces for `gz` in g: +1 face up alone, -1 face down alone.
  void Blend(float gz);
  const Face& blended() const { return mix; }
  const Face& faceUp() const { return up; }
  const Face& faceDown() const { return down; }

  /// The position the blended model predicts for code `d` (relative to 512): the cubic inside
  /// the linear range, its tangent beyond, limited to the end stops.
  [[nodiscard]] int32_t TargetPosition(int d) const;
  /// The code (0-1023) that the blended model gives for position `z`.
  [[nodiscard]] int16_t CodeFor(int32_t z) const;

  static float MilliampsOf(float d) { return d / kCodesPerMilliamp; }

 private:
  Face up, down, mix;
};

}  // namespace q6isp::focus
