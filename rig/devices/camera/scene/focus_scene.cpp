/*
 * Answers which patches a region or a point sees when later patches hide earlier ones. Both
 * queries walk the patches from the last added back to the first. The region query keeps the
 * clipped rectangles it has passed and takes them away from the next patch down, so overlaps are
 * not counted twice.
 */
#include "rig/devices/camera/scene/focus_scene.h"

#include <algorithm>

namespace rig::camera::scene {

namespace {

/// The area of `region` left after taking away the rectangles `above`, by inclusion-exclusion
/// over a grid of their edges: exact for axis-aligned rectangles.
double Uncovered(const FrameRect& region, std::span<const FrameRect> above) {
  std::vector<double> xs{region.x0, region.x1}, ys{region.y0, region.y1};
  for (const FrameRect& r : above) {
    for (const double x : {r.x0, r.x1}) {
      if (x > region.x0 && x < region.x1) xs.push_back(x);
    }
    for (const double y : {r.y0, r.y1}) {
      if (y > region.y0 && y < region.y1) ys.push_back(y);
    }
  }
  std::ranges::sort(xs);
  std::ranges::sort(ys);
  double area = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      // Every edge that falls inside the region is a cell border, so a cell is wholly covered or
      // wholly bare and its midpoint decides for all of it. Equal edges give cells of zero area,
      // which add nothing.
      const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
      const bool covered = std::ranges::any_of(above, [&](const FrameRect& r) {
        return cx >= r.x0 && cx < r.x1 && cy >= r.y0 && cy < r.y1;
      });
      if (!covered) area += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  }
  return area;
}

}  // namespace

FrameRect FrameRect::Intersect(const FrameRect& other) const {
  return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
          std::min(y1, other.y1)};
}

std::vector<FocusScene::Share> FocusScene::SharesOf(const FrameRect& region) const {
  std::vector<Share> shares;
  const double total = region.area();
  if (total <= 0) return shares;
  std::vector<FrameRect> above;
  for (size_t i = patches_.size(); i-- > 0;) {
    const FrameRect part = patches_[i].area.Intersect(region);
    if (part.area() > 0) {
      const double visible = Uncovered(part, above);
      // A patch wholly hidden gets no entry. The pointer leads into patches_, so shares must not
      // be used after Add or Clear.
      if (visible > 0) shares.push_back({&patches_[i], visible / total});
      above.push_back(part);
    }
  }
  return shares;
}

const FocusPatch* FocusScene::At(double x, double y) const {
  for (size_t i = patches_.size(); i-- > 0;) {
    const FrameRect& r = patches_[i].area;
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return &patches_[i];
  }
  return nullptr;
}

}  // namespace rig::camera::scene
