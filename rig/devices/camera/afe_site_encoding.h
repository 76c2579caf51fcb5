// What an AFE site record says of the scene. The hardware's encoding is not given; this one is the
// rig's own (labelled synthetic), chosen so that the pixel engine's finalisation f1 f2 f3 (s - f0)
// of a tile gives back the scene's defocus L* - L:
//   s = (L* - L) / (f1 f2 f3) + f0, c = 1024, class k the smallest whose |p| =
//   round(|s| x 1024 / scale(k)) fits 4095 (scale 4 for k 0-2, 8, 16, 32 for 3-5, 64 for 6-7),
//   p of the sign of s, count 1, magnitude in proportion to the patch's contrast, flags 0, and the
//   value word the patch's mean luma (12-bit) with a spread of its texture's variance.
// A patch that does not vary along the site's phase direction (stripes along it) gives p = 0 and
// magnitude 0, as does the background. Optional noise on p falls as 1 / contrast.
#pragma once

#include <cstdint>

#include "rig/devices/camera/afe_unit.h"
#include "rig/devices/camera/scene/focus_scene.h"

namespace rig::camera {

/// The descriptor's conversion of a phase value into lens positions: f0 an offset, f1-f3 gains.
struct PhaseConversion {
  double f0 = 0, f1 = 1, f2 = 1, f3 = 1;
};

struct SiteEncodingSetup {
  PhaseConversion conversion;
  /// The sensor frame the site coordinates count in, for the scene's normalised patches.
  uint32_t frameWidth = 4032, frameHeight = 3024;
  double magnitudePerContrast = 16;  ///< Magnitude of a site of contrast C: 16 C, at most 4095.
  double noise = 0;                  ///< Standard deviation of p x contrast; 0 is noise-free.
  uint64_t seed = 0;
};

class PhaseSiteEncoder {
 public:
  explicit PhaseSiteEncoder(SiteEncodingSetup setup) : setup_(setup) {}

  /// The record of a site at (x, y) of phase `phase` with the lens at `lens`; `frame` varies the
  /// noise.
  PackedSiteRecord Encode(const PhaseSite& site, const scene::FocusScene& scene, double lens,
                          uint32_t frame = 0) const;
  /// The phase value s of a defocus, before its quantisation.
  double Sigma(double defocus) const;
  /// The class and |p| of |s|.
  static void Quantise(double sigma, uint16_t& klass, int32_t& p);

  const SiteEncodingSetup& setup() const { return setup_; }

 private:
  SiteEncodingSetup setup_;
};

}  // namespace rig::camera
