// The scene in front of a focusing camera: planar patches, each sharp at one logical lens position
// L* (0 infinity to 255 macro) and seen through the lens at L with the defocus truth
// dL = L* - L. A patch has a rectangle of the frame (normalised: 0 to 1 across and down the full
// field of view, so that the statistics engine's windows and the sensor's focus pixels both find
// it), a contrast C (the standard deviation of its texture's luma, 8-bit scale), a texture that is
// isotropic or stripes of one orientation, and a mean luma. Later patches lie over earlier ones.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rig::camera::scene {

/// Normalised frame coordinates, x0 <= x < x1 and y0 <= y < y1.
struct FrameRect {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  double area() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0.0; }
  FrameRect Intersect(const FrameRect& other) const;
};

enum class Texture : uint8_t {
  kIsotropic,
  kHorizontalStripes,  ///< Bands along x: the luma varies down the frame only.
  kVerticalStripes,    ///< Bands along y: the luma varies across the frame only.
};

struct FocusPatch {
  FrameRect area;
  double inFocus = 128;  ///< L*, logical lens position.
  double contrast = 64;  ///< C, 8-bit luma.
  Texture texture = Texture::kIsotropic;
  double meanLuma = 128;  ///< 8-bit.

  /// The truth dL = L* - L for the lens at `lens`.
  double Defocus(double lens) const { return inFocus - lens; }
  /// Whether the texture varies along x (what horizontal phase pixels compare) or along y.
  bool VariesAcross() const { return texture != Texture::kHorizontalStripes; }
  bool VariesDown() const { return texture != Texture::kVerticalStripes; }
};

class FocusScene {
 public:
  /// What of a patch a region sees: the part of the region's area that it covers and nothing
  /// later covers, as a fraction of the region's area.
  struct Share {
    const FocusPatch* patch;
    double fraction;
  };

  void Add(const FocusPatch& patch) { patches_.push_back(patch); }
  void Clear() { patches_.clear(); }
  std::span<const FocusPatch> patches() const { return patches_; }

  /// The visible patches of `region`, the uppermost first; the fractions add to at most 1, the
  /// rest being background (no luma, no texture).
  std::vector<Share> SharesOf(const FrameRect& region) const;
  /// The uppermost patch at a point, if any.
  const FocusPatch* At(double x, double y) const;

 private:
  std::vector<FocusPatch> patches_;
};

}  // namespace rig::camera::scene
