/*
 * Collects the box lists the block receives through its ports and finds, for each pair of boxes,
 * the offset where the template correlates best with the window. NccLists::Written builds the
 * lists, a header first and then corners; MatchTemplates checks them, copies each pair into Box
 * objects and hands these to BestMatch. WindowSums spares BestMatch from adding up the window's
 * samples again at each offset. The size checks in MatchTemplates come first because BestMatch
 * relies on them for its integer ranges.
 */
#include "rig/devices/camera/ncc_model.h"

#include <cmath>
#include <utility>

#include "base/bits.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

constexpr base::Field kBoxWidth{.shift = 1, .width = 11}, kBoxHeight{.shift = 12, .width = 11};
constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 13, .width = 13};
constexpr unsigned kMatchXShift = 16;
/// The sums of a template of 16-bit samples stay within 64 bits up to this size.
constexpr size_t kMaxTemplateSamples = 4096;

/// A box of samples copied out of a picture; the run fails where the box leaves it, since the
/// block's DMA carries no samples there.
struct Box {
  Box(const Picture& picture, uint32_t corner, uint32_t width, uint32_t height, const char* kind)
      : width(width), height(height), samples(size_t{width} * height) {
    const auto x0 = static_cast<uint32_t>(kCornerX.in(corner));
    const auto y0 = static_cast<uint32_t>(kCornerY.in(corner));
    // Corners have 13 bits and sizes 11, so these 32-bit sums cannot wrap. A box may end exactly
    // at the picture's edge.
    if (x0 + width > picture.width() || y0 + height > picture.height())
      Fail("an NCC %s of %u x %u at (%u, %u) leaves its picture of %u x %u", kind, width, height,
           x0, y0, picture.width(), picture.height());
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x)
        samples[size_t{y} * width + x] = picture.At(x0 + x, y0 + y);
    }
  }
  int64_t at(uint32_t x, uint32_t y) const { return samples[size_t{y} * width + x]; }

  uint32_t width, height;
  std::vector<int64_t> samples;
};

/// Sums over the boxes of a window, from its integral images of samples and their squares.
class WindowSums {
 public:
  // The tables have one more row and column than the window, and these stay 0. That lets the
  // recurrence and the lookups work at the window's edges without special cases.
  explicit WindowSums(const Box& w)
      : stride_(w.width + 1), sum_(stride_ * (w.height + 1)), squares_(sum_.size()) {
    for (uint32_t y = 0; y < w.height; ++y) {
      for (uint32_t x = 0; x < w.width; ++x) {
        const int64_t v = w.at(x, y);
        const size_t at = (y + 1) * stride_ + x + 1;
        // The sum over the rectangle from the window's corner to this sample: left plus above,
        // minus the part counted in both.
        sum_[at] = v + sum_[at - 1] + sum_[at - stride_] - sum_[at - stride_ - 1];
        squares_[at] =
            v * v + squares_[at - 1] + squares_[at - stride_] - squares_[at - stride_ - 1];
      }
    }
  }
  /// Of the box of `width` x `height` from (x, y): the samples' sum, then their squares'.
  std::pair<int64_t, int64_t> Of(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
    const auto box = [&](const std::vector<int64_t>& table) {
      const size_t top = y * stride_ + x, bottom = (y + height) * stride_ + x;
      // Four lookups give the sum of a box of any size; the top-left part is taken away twice and
      // so added back once.
      return table[bottom + width] - table[bottom] - table[top + width] + table[top];
    };
    return {box(sum_), box(squares_)};
  }

 private:
  size_t stride_;
  std::vector<int64_t> sum_, squares_;
};

/// The first offset of `t` inside `w`, in raster order, of the largest normalised correlation
/// (0 where either box has no variance), as the match word.
uint32_t BestMatch(const Box& t, const Box& w) {
  const int64_t n = int64_t{t.width} * t.height;
  int64_t st = 0, stt = 0;
  for (const int64_t a : t.samples) {
    st += a;
    stt += a * a;
  }
  // This is n squared times the variance, kept as an exact integer so that the test for 0 is
  // reliable. With n up to 4096 and 16-bit samples, n * stt stays below 2^56.
  const int64_t varianceT = n * stt - st * st;
  const WindowSums sums(w);
  double best = 0.0;
  uint32_t bestX = 0, bestY = 0;
  bool first = true;
  // Written as a sum because the unsigned difference w.height - t.height would wrap for a template
  // taller than the window.
  for (uint32_t py = 0; py + t.height <= w.height; ++py) {
    for (uint32_t px = 0; px + t.width <= w.width; ++px) {
      const auto [sw, sww] = sums.Of(px, py, t.width, t.height);
      const int64_t varianceW = n * sww - sw * sw;
      double score = 0.0;
      if (varianceT != 0 && varianceW != 0) {
        int64_t stw = 0;
        for (uint32_t y = 0; y < t.height; ++y) {
          const int64_t* a = &t.samples[size_t{y} * t.width];
          const int64_t* b = &w.samples[size_t{py + y} * w.width + px];
          for (uint32_t x = 0; x < t.width; ++x) stw += a[x] * b[x];
        }
        // The factors of n cancel between numerator and root. The variances are converted before
        // they are multiplied, since their integer product could exceed 64 bits.
        score = static_cast<double>(n * stw - st * sw) /
                std::sqrt(static_cast<double>(varianceT) * static_cast<double>(varianceW));
      }
      // The first offset is taken whatever its score; otherwise a window with only negative scores
      // would report (0, 0) with no comparison. The strict test then keeps the earliest of equals.
      if (first || score > best) {
        best = score;
        bestX = px;
        bestY = py;
        first = false;
      }
    }
  }
  // Offset (3, 5) gives 6 << 16 | 10 = 0x6000A.
  return (2 * bestX) << kMatchXShift | 2 * bestY;
}

}  // namespace

void NccLists::Written(uint32_t offset, uint32_t value) {
  // Index 0 holds the windows and index 1 the templates, as the accessors expect.
  List& list = lists_[offset == kWindowHeader || offset == kWindowPort ? 0 : 1];
  if (offset == kWindowHeader || offset == kTemplateHeader) {
    // A header of 0x10020 gives boxes of 16 x 16. Since a header empties its list, it has to be
    // written before the corners.
    list.width = static_cast<uint32_t>(kBoxWidth.in(value));
    list.height = static_cast<uint32_t>(kBoxHeight.in(value));
    list.corners.clear();
    return;
  }
  // Tested before the entry is added, so exactly kMaxEntries are accepted.
  if (list.corners.size() == kMaxEntries)
    Fail("an NCC list port took more than %zu entries", kMaxEntries);
  list.corners.push_back(value);
}

void NccLists::Clear() { lists_ = {}; }

std::vector<uint32_t> MatchTemplates(const NccLists& lists, const Picture& templates,
                                     const Picture& windows) {
  const NccLists::List& t = lists.templates();
  const NccLists::List& w = lists.windows();
  if (t.corners.size() != w.corners.size())
    Fail("the NCC block has %zu templates and %zu windows", t.corners.size(), w.corners.size());
  if (size_t{t.width} * t.height > kMaxTemplateSamples)
    Fail("an NCC template of %u x %u is not modelled", t.width, t.height);
  // Guarantees BestMatch at least one offset. Lists that never had a header fail here with size 0,
  // while headers of fitting sizes without corners give an empty result.
  if (t.width == 0 || t.height == 0 || t.width > w.width || t.height > w.height)
    Fail("an NCC template of %u x %u does not fit a window of %u x %u", t.width, t.height, w.width,
         w.height);
  std::vector<uint32_t> matches;
  matches.reserve(t.corners.size());
  for (size_t k = 0; k < t.corners.size(); ++k) {
    const Box tile(templates, t.corners[k], t.width, t.height, "template");
    const Box window(windows, w.corners[k], w.width, w.height, "window");
    matches.push_back(BestMatch(tile, window));
  }
  return matches;
}

}  // namespace rig::camera
