#include "rig/devices/camera/ncc_model.h"

#include <cmath>

#include "base/bits.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

constexpr base::Field kBoxWidth{.shift = 1, .width = 11}, kBoxHeight{.shift = 12, .width = 11};
constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 13, .width = 13};
constexpr unsigned kMatchXShift = 16;

/// A box of samples copied out of a picture, the edges clamped.
struct Box {
  Box(const Picture& picture, uint32_t corner, uint32_t width, uint32_t height)
      : width(width), height(height), samples(size_t{width} * height) {
    const int64_t x0 = kCornerX.in(corner), y0 = kCornerY.in(corner);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x)
        samples[size_t{y} * width + x] = picture.Clamped(x0 + x, y0 + y);
    }
  }
  int64_t at(uint32_t x, uint32_t y) const { return samples[size_t{y} * width + x]; }

  uint32_t width, height;
  std::vector<int64_t> samples;
};

/// The normalised correlation of `t` with the box of its size at (ox, oy) of `w`.
double Correlation(const Box& t, const Box& w, uint32_t ox, uint32_t oy) {
  int64_t st = 0, stt = 0, sw = 0, sww = 0, stw = 0;
  for (uint32_t y = 0; y < t.height; ++y) {
    for (uint32_t x = 0; x < t.width; ++x) {
      const int64_t a = t.at(x, y), b = w.at(ox + x, oy + y);
      st += a;
      stt += a * a;
      sw += b;
      sww += b * b;
      stw += a * b;
    }
  }
  const int64_t n = int64_t{t.width} * t.height;
  const int64_t covariance = n * stw - st * sw;
  const int64_t varianceT = n * stt - st * st, varianceW = n * sww - sw * sw;
  if (varianceT == 0 || varianceW == 0) return 0.0;
  return static_cast<double>(covariance) /
         std::sqrt(static_cast<double>(varianceT) * static_cast<double>(varianceW));
}

uint32_t BestMatch(const Box& t, const Box& w) {
  double best = 0.0;
  uint32_t bestX = 0, bestY = 0;
  bool first = true;
  for (uint32_t py = 0; py + t.height <= w.height; ++py) {
    for (uint32_t px = 0; px + t.width <= w.width; ++px) {
      const double score = Correlation(t, w, px, py);
      if (first || score > best) {
        best = score;
        bestX = px;
        bestY = py;
        first = false;
      }
    }
  }
  return (2 * bestX) << kMatchXShift | 2 * bestY;
}

}  // namespace

void NccLists::Written(uint32_t offset, uint32_t value) {
  List& list = lists_[offset == kWindowHeader || offset == kWindowPort ? 0 : 1];
  if (offset == kWindowHeader || offset == kTemplateHeader) {
    list.width = static_cast<uint32_t>(kBoxWidth.in(value));
    list.height = static_cast<uint32_t>(kBoxHeight.in(value));
    list.corners.clear();
    return;
  }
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
  if (t.width == 0 || t.height == 0 || t.width > w.width || t.height > w.height)
    Fail("an NCC template of %u x %u does not fit a window of %u x %u", t.width, t.height, w.width,
         w.height);
  std::vector<uint32_t> matches;
  matches.reserve(t.corners.size());
  for (size_t k = 0; k < t.corners.size(); ++k) {
    const Box tile(templates, t.corners[k], t.width, t.height);
    const Box window(windows, w.corners[k], w.width, w.height);
    matches.push_back(BestMatch(tile, window));
  }
  return matches;
}

}  // namespace rig::camera
