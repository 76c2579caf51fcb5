// The host crops' FSCL planning.
#include "q6isp/controller/target/Q4/fscl_sizing.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/plain_rect.h"

namespace q6isp {
namespace {

using geometry::From;
using geometry::Join;
using geometry::Rect;
using geometry::To;

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t Round(double v) { return base::RoundHalfAwayFromZero<int64_t>(v); }
// Clears the lowest bit, which rounds down for negative values too: 7 gives 6 and -3 gives -4.
int64_t Even(int64_t v) { return v & ~int64_t{1}; }
// Rounds up to a multiple of the granule: 545 with granule 4 gives 548.
int64_t Up(int64_t v, int64_t granule) { return base::DivideRoundingUp(v, granule) * granule; }

/// Side-by-side processing doubles the granularities and the least size.
struct Granules {
  int64_t width;
  int64_t height;
  int64_t minWidth;
  int64_t minHeight;
};

Granules GranulesOf(const sDSCZoomGeometry& g) {
  return g.sbsEnable ? Granules{8, 4, 1088, 832} : Granules{4, 2, 544, 416};
}

/// The least output size that keeps the aspect of (w, h).
void RaiseToLeast(const Granules& k, int64_t& w, int64_t& h) {
  // Taken before either side changes, because both helpers derive the new side from the original
  // aspect.
  const double aspect = base::DivideOrZero(static_cast<double>(w), static_cast<double>(h));
  const auto heightFor = [&](int64_t width) {
    return Up(Round(base::DivideOrZero(static_cast<double>(width), aspect)), k.height);
  };
  const auto widthFor = [&](int64_t height) {
    return Up(Round(aspect * static_cast<double>(height)), k.width);
  };
  const bool wBelow = w < k.minWidth;
  const bool hBelow = h < k.minHeight;
  const double needW = base::DivideOrZero(static_cast<double>(k.minWidth), static_cast<double>(w));
  const double needH = base::DivideOrZero(static_cast<double>(k.minHeight), static_cast<double>(h));
  // If both sides are short, the one needing the larger factor is raised, so the other clears its
  // minimum too. For 400 x 400 without side-by-side the factors are 1.36 and 1.04, so width
  // becomes 544 and height follows to 544.
  if ((wBelow && hBelow && needW > needH) || (wBelow && !hBelow)) {
    w = k.minWidth;
    h = heightFor(w);
  } else if (hBelow) {
    // Also handles equal factors. For 1000 x 200 only the height is short: it becomes 416 and the
    // width 2080.
    h = k.minHeight;
    w = widthFor(h);
  }
}

}  // namespace

float HostScaleH(const sDSCZoomGeometry& g) {
  return base::DivideOrZero(static_cast<float>(g.hostRefWindow.width),
                            static_cast<float>(g.hostRefSize[0]));
}

float HostScaleV(const sDSCZoomGeometry& g) {
  return base::DivideOrZero(static_cast<float>(g.hostRefWindow.height),
                            static_cast<float>(g.hostRefSize[1]));
}

// Converts the sensor size to host units, adds five percent, rounds up to the granules and applies
// the limits last. A sensor width of 4000 with rH 2 gives 2000, then 2100.
void SinglePipelineMaxFESOutputSize(const sDSCZoomGeometry& g, uint32_t limitW, uint32_t limitH,
                                    uint16_t out[2]) {
  constexpr double kMargin = 1.05;
  const Granules k = GranulesOf(g);
  const double width = static_cast<double>(base::ShiftRight(g.sensorSize[0], g.sbsShift));
  int64_t w = Round(base::DivideOrZero(width, static_cast<double>(HostScaleH(g))) * kMargin);
  int64_t h = Round(
      base::DivideOrZero(static_cast<double>(g.sensorSize[1]), static_cast<double>(HostScaleV(g))) *
      kMargin);
  // One short side resets both to the minimum. A zero scale ends here too, as its division gives
  // 0.
  if (w < k.minWidth || h < k.minHeight) {
    w = k.minWidth;
    h = k.minHeight;
  }
  out[0] = base::SaturateCast<uint16_t>(std::min<int64_t>(Up(w, k.width), limitW));
  out[1] = base::SaturateCast<uint16_t>(std::min<int64_t>(Up(h, k.height), limitH));
}

// Joins the host's crops in host units, converts the result to a window in FSCL input pixels, and
// derives the output size from that window.
FsclPlan OptimizeFESPlan(const sDSCZoomGeometry& g) {
  FsclPlan plan;
  Rect u;
  for (int i = 0; i < 3; ++i) {
    if (!g.hostCropSet[i]) continue;
    // The first crop set starts the union, so the default rectangle never takes part in it.
    if (!plan.set) {
      u = From(g.hostCrop[i]);
    } else {
      Join(u, From(g.hostCrop[i]));
    }
    plan.set = true;
  }
  if (!plan.set) return plan;

  const double rH = HostScaleH(g);
  const double rV = HostScaleV(g);
  const Rect ref = From(g.hostRefWindow);
  Rect window;
  // Rounding down to even can fall below an odd reference origin: 101 becomes 100, and the maximum
  // brings it back to 101.
  window.x = std::max(Even(ref.x + Round(rH * static_cast<double>(u.x))), ref.x);
  window.y = std::max(Even(ref.y + Round(rV * static_cast<double>(u.y))), ref.y);
  window.width = Even(Round(rH * static_cast<double>(u.width)));
  window.height = Even(Round(rV * static_cast<double>(u.height)));
  // These crops are joined only now because they are combined in the window's units, not in host
  // units.
  if (g.outputEnable[2]) Join(window, From(g.besCrop[2]));
  if (g.extraCropEnable) Join(window, From(g.extraCrop));

  const Granules k = GranulesOf(g);
  // The joined crops may have widened the window, so its width is converted back: with rH 2, a
  // window of 2400 needs 1200 even if the host's union is 1000.
  int64_t w = Up(
      std::max(u.width, Round(base::DivideOrZero(static_cast<double>(window.width), rH))), k.width);
  int64_t h =
      Up(std::max(u.height, Round(base::DivideOrZero(static_cast<double>(window.height), rV))),
         k.height);
  // Kept for comparison, since RaiseToLeast changes w and h in place.
  const int64_t fittedW = w;
  const int64_t fittedH = h;
  RaiseToLeast(k, w, h);
  if (w != fittedW || h != fittedH) {
    // The larger output takes a larger window, grown about its centre and kept in the image.
    const int64_t imageW = base::ShiftRight(g.sensorSize[0], g.sbsShift);
    const int64_t imageH = g.sensorSize[1];
    const int64_t newW = std::min(Even(static_cast<int64_t>(rH * static_cast<double>(w))), imageW);
    const int64_t newH = std::min(Even(static_cast<int64_t>(rV * static_cast<double>(h))), imageH);
    // Half the growth goes to each side: x 500 and width 400 grown to 600 gives x 400. In an image
    // 4000 wide, x can then be at most 3400.
    window.x = std::clamp<int64_t>(window.x - (newW - window.width) / 2, 0,
                                   std::max<int64_t>(imageW - newW, 0));
    window.y = std::clamp<int64_t>(window.y - (newH - window.height) / 2, 0,
                                   std::max<int64_t>(imageH - newH, 0));
    window.width = newW;
    window.height = newH;
  }
  plan.width = base::SaturateCast<uint16_t>(w);
  plan.height = base::SaturateCast<uint16_t>(h);
  plan.window = To(window);
  return plan;
}

// Only the origin is converted; width and height stay in the host's units.
wire::sBTRect HostCropInFsclOutput(const sDSCZoomGeometry& g, int which) {
  const double rH = HostScaleH(g);
  const double rV = HostScaleV(g);
  const double sH = base::DivideOrZero(static_cast<double>(g.fesCrop.width),
                                       static_cast<double>(g.fsclOutputSize[0]));
  const double sV = base::DivideOrZero(static_cast<double>(g.fesCrop.height),
                                       static_cast<double>(g.fsclOutputSize[1]));
  const wire::sBTRect& host = g.hostCrop[which];
  const auto origin = [](int64_t refOrigin, int64_t cropOrigin, double r, int64_t hostOrigin,
                         double s) {
    // The position is taken relative to the FSCL crop, and a point left of or above it becomes 0.
    // With reference 0, crop 200, r 2 and host 500 the input is 800; s 2 then gives 400.
    const int64_t input =
        std::max<int64_t>(refOrigin - cropOrigin + static_cast<int64_t>(r * hostOrigin), 0);
    return base::SaturateCast<int64_t>(base::DivideOrZero(static_cast<double>(input), s));
  };
  int64_t x = origin(g.hostRefWindow.x, g.fesCrop.x, rH, host.x, sH);
  int64_t y = origin(g.hostRefWindow.y, g.fesCrop.y, rV, host.y, sV);
  // An aligned YCC crop moves down to multiples of 32 and 8, so x 401 becomes 384. Otherwise it
  // becomes 400.
  if (which == 2 && g.yccCropAlign) {
    x = base::AlignDown<int64_t>(x, 32);
    y = base::AlignDown<int64_t>(y, 8);
  } else {
    x = Even(x);
    y = Even(y);
  }
  return To(Rect{x, y, host.width, host.height});
}

}  // namespace q6isp
