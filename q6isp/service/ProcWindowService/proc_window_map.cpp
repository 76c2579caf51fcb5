// Mapping a pixel rectangle between the pipeline's coordinate domains: forwards from the source
// domain to the raw frame, then backwards from the raw frame to the destination.
#include "base/arithmetic.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ProcWindowService/proc_window_stages.h"

using proc_window::Backward;
using proc_window::Forward;
using proc_window::Positive;
using proc_window::Rect;

namespace {

constexpr bool kClamped = true;
constexpr bool kUnclamped = false;

/// What one mapping reads of the record: the reference origin and the mode flags.
struct Mode {
  const sProcWindowRectDatabase& d;
  float rx, ry;   ///< Crop 1's origin, or the ISP input crop's in still mode.
  bool sbsMode;   ///< Side by side: `sbsStillEnable` in still mode, else `sbsEnable`.
  bool fsclMode;  ///< `fsclStillEnable` in still mode, else `fsclEnable`.
  float k;        ///< 2 when the front-end scaler's input is halved.

  bool FsclScales() const { return fsclMode && (!sbsMode || d.sbsFsclScale != 0); }
  bool BesBelow() const { return d.visionPipe0Config == 1; }
  float x0() const { return static_cast<float>(d.crop[PW_CROP_SENSOR].x); }
  float y0() const { return static_cast<float>(d.crop[PW_CROP_SENSOR].y); }
  float ox() const { return fsclMode ? static_cast<float>(d.crop[PW_CROP_FSCL].x) : 0.0f; }
  float oy() const { return fsclMode ? static_cast<float>(d.crop[PW_CROP_FSCL].y) : 0.0f; }
  Rect Bes(const Rect& r) const { return Forward(d, r, PW_CROP_BES, PW_SIZE_BES); }
  Rect BesBack(const Rect& r, bool clamped) const {
    return Backward(d, r, PW_CROP_BES, PW_SIZE_BES, clamped);
  }
};

Mode ModeOf(const sProcWindowRectDatabase& d, bool still) {
  const float rx = still ? static_cast<float>(d.ispInputCrop.x.get())
                         : static_cast<float>(d.crop[PW_CROP_FRONT_END].x);
  const float ry = still ? static_cast<float>(d.ispInputCrop.y.get())
                         : static_cast<float>(d.crop[PW_CROP_FRONT_END].y);
  return {d,
          rx,
          ry,
          (still ? d.sbsStillEnable : d.sbsEnable) != 0,
          (still ? d.fsclStillEnable : d.fsclEnable) != 0,
          d.sbsShift != 0 ? 2.0f : 1.0f};
}

/// From the front-end scaler's output to the raw frame.
Rect FrontEndForward(const Mode& m, Rect r) {
  if (m.FsclScales()) {
    const sProcWindowRect& c2 = m.d.crop[PW_CROP_FSCL];
    const sProcWindowSize& s1 = m.d.size[PW_SIZE_FSCL];
    const auto w2 = static_cast<float>(c2.width), h2 = static_cast<float>(c2.height);
    const auto sw = static_cast<float>(s1.width), sh = static_cast<float>(s1.height);
    r = {r.x * w2 / sw, r.y * h2 / sh, r.w * w2 / sw, r.h * h2 / sh};
  }
  return {(r.x + m.ox()) * m.k + m.x0() + m.rx, r.y + m.y0() + m.ry + m.oy(), m.k * r.w, r.h};
}

/// From the raw frame to the front-end scaler's output.
Rect FrontEndBackward(const Mode& m, const Rect& raw) {
  float x1 = Positive(raw.x - m.x0() - m.rx);
  if (m.k == 2.0f) x1 /= 2.0f;
  const float x = x1 - m.ox() > 0.0f ? x1 - m.ox() : 0.0f;
  const float dy = raw.y - m.y0() - m.ry - m.oy();
  Rect r{x, dy > 0.0f ? dy : 0.0f, m.k == 2.0f ? raw.w / 2.0f : raw.w, raw.h};
  if (!m.fsclMode) return r;
  const sProcWindowRect& c2 = m.d.crop[PW_CROP_FSCL];
  const auto w2 = static_cast<float>(c2.width), h2 = static_cast<float>(c2.height);
  if (r.x + r.w > w2) r.w = w2 - r.x;
  if (r.y + r.h > h2) r.h = h2 - r.y;
  if (!m.FsclScales()) return r;
  const sProcWindowSize& s1 = m.d.size[PW_SIZE_FSCL];
  const auto sw = static_cast<float>(s1.width), sh = static_cast<float>(s1.height);
  return {r.x * sw / w2, r.y * sh / h2, r.w * sw / w2, r.h * sh / h2};
}

/// Steps of the domains below the front-end scaler's output, towards it.
Rect BelowFsclForward(const Mode& m, uint32_t domain, Rect r) {
  const sProcWindowRectDatabase& d = m.d;
  switch (domain) {
    case PW_DOMAIN_BES:
      return m.Bes(r);
    case PW_DOMAIN_BES_AUX:
      r = Forward(d, r, PW_CROP_BES_AUX, PW_SIZE_BES_AUX);
      return d.auxSclCascade != 0 ? m.Bes(r) : r;
    case PW_DOMAIN_5:
      return Forward(d, r, PW_CROP_5, PW_SIZE_4);
    case PW_DOMAIN_YCC:
      return proc_window::WindowForward(r, d.crop[PW_CROP_YCC]);
    case PW_DOMAIN_7:
      return proc_window::WindowForward(r, d.crop[PW_CROP_7]);
    case PW_DOMAIN_8:
      return Forward(d, r, PW_CROP_8, PW_SIZE_7);
    case PW_DOMAIN_FD:
      return Forward(d, r, PW_CROP_FD, PW_SIZE_FD);
    case PW_DOMAIN_VISION0:
      r = Forward(d, r, PW_CROP_VISION0, PW_SIZE_VISION0);
      return d.pdePipelineConfig == 0 && m.BesBelow() ? m.Bes(r) : r;
    case PW_DOMAIN_VISION0_2:
      r = Forward(d, r, PW_CROP_VISION0_2, PW_SIZE_VISION0_2);
      if (d.pdePipelineConfig != 1) r = Forward(d, r, PW_CROP_VISION0, PW_SIZE_VISION0);
      return m.BesBelow() ? m.Bes(r) : r;
    // Vision pipe 1 hangs below the front-end scaler (or the BES) whatever the PDE set-up.
    case PW_DOMAIN_VISION1_2:
      r = Forward(d, r, PW_CROP_VISION1_2, PW_SIZE_VISION1_2);
      [[fallthrough]];
    case PW_DOMAIN_VISION1:
      r = Forward(d, r, PW_CROP_VISION1, PW_SIZE_VISION1);
      return m.BesBelow() ? m.Bes(r) : r;
    default:
      return r;
  }
}

Rect ToRaw(const Mode& m, uint32_t domain, const Rect& r) {
  switch (domain) {
    case PW_DOMAIN_RAW:
      return r;
    case PW_DOMAIN_SENSOR_CROP:
      return {r.x + m.x0(), r.y + m.y0(), r.w, r.h};
    case PW_DOMAIN_FRONT_END:
      return {r.x + m.x0() + m.rx, r.y + m.y0() + m.ry, r.w, r.h};
    case PW_DOMAIN_FSCL_INPUT:
      return {m.k * r.x + m.x0() + m.rx, r.y + m.y0() + m.ry, m.k * r.w, r.h};
    case PW_DOMAIN_FSCL_HALF:
      return FrontEndForward(m, m.sbsMode ? Rect{2 * r.x, 2 * r.y, 2 * r.w, 2 * r.h} : r);
    case PW_DOMAIN_FSCL:
      return FrontEndForward(m, r);
    case PW_DOMAIN_15:
      return {};
    default:
      if (domain > PW_DOMAIN_VISION1_2) return {};
      return FrontEndForward(m, BelowFsclForward(m, domain, r));
  }
}

/// Steps from the front-end scaler's output to a domain below it.
Rect BelowFsclBackward(const Mode& m, uint32_t domain, Rect r) {
  const sProcWindowRectDatabase& d = m.d;
  switch (domain) {
    case PW_DOMAIN_BES:
      return m.BesBack(r, kClamped);
    case PW_DOMAIN_BES_AUX:
      if (d.auxSclCascade != 0) r = m.BesBack(r, kClamped);
      return Backward(d, r, PW_CROP_BES_AUX, PW_SIZE_BES_AUX, kClamped);
    case PW_DOMAIN_5:
      return Backward(d, r, PW_CROP_5, PW_SIZE_4, kClamped);
    case PW_DOMAIN_YCC:
      return proc_window::WindowBackward(r, d.crop[PW_CROP_YCC]);
    case PW_DOMAIN_7:
      return proc_window::WindowBackward(r, d.crop[PW_CROP_7]);
    case PW_DOMAIN_8:
      return Backward(d, r, PW_CROP_8, PW_SIZE_7, kClamped);
    case PW_DOMAIN_FD:
      return Backward(d, r, PW_CROP_FD, PW_SIZE_FD, kClamped);
    case PW_DOMAIN_VISION0:
      if (d.pdePipelineConfig == 0 && m.BesBelow()) r = m.BesBack(r, kClamped);
      return Backward(d, r, PW_CROP_VISION0, PW_SIZE_VISION0, kClamped);
    case PW_DOMAIN_VISION0_2:
      if (m.BesBelow()) r = m.BesBack(r, kClamped);
      if (d.pdePipelineConfig != 1) r = Backward(d, r, PW_CROP_VISION0, PW_SIZE_VISION0, kClamped);
      return Backward(d, r, PW_CROP_VISION0_2, PW_SIZE_VISION0_2, kUnclamped);
    case PW_DOMAIN_VISION1:
      if (m.BesBelow()) r = m.BesBack(r, kClamped);
      return Backward(d, r, PW_CROP_VISION1, PW_SIZE_VISION1, kUnclamped);
    case PW_DOMAIN_VISION1_2:
      if (m.BesBelow()) r = m.BesBack(r, kUnclamped);
      r = Backward(d, r, PW_CROP_VISION1, PW_SIZE_VISION1, kUnclamped);
      return Backward(d, r, PW_CROP_VISION1_2, PW_SIZE_VISION1_2, kUnclamped);
    default:
      return r;
  }
}

Rect FromRaw(const Mode& m, uint32_t domain, const Rect& raw) {
  switch (domain) {
    case PW_DOMAIN_RAW:
      return raw;
    case PW_DOMAIN_SENSOR_CROP:
      return {Positive(raw.x - m.x0()), Positive(raw.y - m.y0()), raw.w, raw.h};
    case PW_DOMAIN_FRONT_END:
    case PW_DOMAIN_FSCL_INPUT: {
      Rect r{Positive(raw.x - m.x0() - m.rx), Positive(raw.y - m.y0() - m.ry), raw.w, raw.h};
      if (domain == PW_DOMAIN_FSCL_INPUT && m.k == 2.0f) r.x /= 2.0f, r.w /= 2.0f;
      return r;
    }
    case PW_DOMAIN_FSCL_HALF: {
      const Rect r = FrontEndBackward(m, raw);
      return m.sbsMode ? Rect{r.x / 2, r.y / 2, r.w / 2, r.h / 2} : r;
    }
    case PW_DOMAIN_FSCL:
      return FrontEndBackward(m, raw);
    case PW_DOMAIN_15:
      return {};
    default:
      if (domain > PW_DOMAIN_VISION1_2) return {};
      return BelowFsclBackward(m, domain, FrontEndBackward(m, raw));
  }
}

}  // namespace

int CProcWindowService::MapAbsoluteRect(uint8_t channel, uint32_t sourceDomain,
                                        uint32_t targetDomain, const q6isp::wire::sBTRect& input,
                                        q6isp::wire::sBTRect& output, uint32_t frameId,
                                        bool still) {
  if (sourceDomain == targetDomain) {
    output = input;
    return 0;
  }
  const Mode mode = ModeOf(Lookup(channel, frameId), still);
  const Rect in{static_cast<float>(input.x.get()), static_cast<float>(input.y.get()),
                static_cast<float>(input.width.get()), static_cast<float>(input.height.get())};
  const Rect out = FromRaw(mode, targetDomain, ToRaw(mode, sourceDomain, in));
  output.x = base::RoundHalfAwayFromZero<int32_t>(out.x);
  output.y = base::RoundHalfAwayFromZero<int32_t>(out.y);
  output.width = out.w > 0.0f ? base::RoundHalfAwayFromZero<uint32_t>(out.w) : 0;
  output.height = out.h > 0.0f ? base::RoundHalfAwayFromZero<uint32_t>(out.h) : 0;
  return 0;
}
