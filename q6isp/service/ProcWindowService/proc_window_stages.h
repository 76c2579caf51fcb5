// The arithmetic of the processing windows: a rectangle in floats, and one stage (a crop scaled to
// a size) or window (a crop without scaling) taken from child to parent or back.
#pragma once

#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace proc_window {

struct Rect {
  float x, y, w, h;
};

inline float Positive(float v) { return v > 0.0f ? v : 0.0f; }

/// Child to parent through crop `c` scaled to size `s`; each product before its division.
inline Rect StageForward(const Rect& r, const sProcWindowRect& c, const sProcWindowSize& s) {
  const auto cw = static_cast<float>(c.width), ch = static_cast<float>(c.height);
  const auto sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
  return {r.x * cw / sw + static_cast<float>(c.x), r.y * ch / sh + static_cast<float>(c.y),
          r.w * cw / sw, r.h * ch / sh};
}

/// Parent to child; `clamped` keeps the rectangle inside the crop before scaling.
inline Rect StageBackward(Rect r, const sProcWindowRect& c, const sProcWindowSize& s,
                          bool clamped) {
  const auto cw = static_cast<float>(c.width), ch = static_cast<float>(c.height);
  const auto sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
  r.x = Positive(r.x - static_cast<float>(c.x));
  r.y = Positive(r.y - static_cast<float>(c.y));
  if (clamped) {
    if (r.x + r.w > cw) r.w = cw - r.x;
    if (r.y + r.h > ch) r.h = ch - r.y;
  }
  return {r.x * sw / cw, r.y * sh / ch, r.w * sw / cw, r.h * sh / ch};
}

inline Rect WindowForward(const Rect& r, const sProcWindowRect& c) {
  return {r.x + static_cast<float>(c.x), r.y + static_cast<float>(c.y), r.w, r.h};
}

inline Rect WindowBackward(Rect r, const sProcWindowRect& c) {
  r.x = Positive(r.x - static_cast<float>(c.x));
  r.y = Positive(r.y - static_cast<float>(c.y));
  if (r.x + r.w > static_cast<float>(c.width)) r.w = static_cast<float>(c.width) - r.x;
  if (r.y + r.h > static_cast<float>(c.height)) r.h = static_cast<float>(c.height) - r.y;
  return r;
}

/// Stage (crop, size) of a record.
inline Rect Forward(const sProcWindowRectDatabase& d, const Rect& r, eProcWindowCrop c,
                    eProcWindowSize s) {
  return StageForward(r, d.crop[c], d.size[s]);
}
inline Rect Backward(const sProcWindowRectDatabase& d, const Rect& r, eProcWindowCrop c,
                     eProcWindowSize s, bool clamped) {
  return StageBackward(r, d.crop[c], d.size[s], clamped);
}

}  // namespace proc_window
