/*
 * Converts rectangles between the windows of cameras, channels and the display. For objects,
 * fractions of the source window become pixels there, go to the raw domain, pass through the field
 * of view if another camera saw them, and end in sensor pixels. For the overlay, thousandths of
 * the raw window become pixels, then display pixels, then fractions of the display. The window
 * services supply sizes and mappings; if one fails, the object comes back empty and the overlay
 * keeps no entry from that mapping. No state is kept between calls.
 */
#include "q6isp/filters/PDAF/pdaf_objects.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/filters/PDAF/pdaf_services.h"

namespace PDAF::objects {

namespace {

/// Overlay colour codes of the three focus rectangles.
constexpr uint32_t kFocusColours[3] = {40, 27, 29};
/// An empty mapped focus rectangle is drawn as the one before it, moved by this much and shrunk
/// by twice it.
constexpr int32_t kInset = 10;

/// Thousandths of `size`, rounded.
int32_t FromThousandths(int64_t value, uint32_t size) {
  // The product is formed in 64 bits and only the result is saturated. 501 thousandths of 1001 are
  // 501501, plus 500 and divided by 1000 gives 502.
  return base::SaturateCast<int32_t>((value * size + 500) / 1000);
}

Rect FromThousandths(const Rect& rect, const services::WindowSize& size) {
  return {FromThousandths(rect.x, size.width), FromThousandths(rect.y, size.height),
          FromThousandths(rect.w, size.width), FromThousandths(rect.h, size.height)};
}

/// A rectangle of the raw domain of `camera` moved into the channel's field of view.
Rect IntoFieldOfView(const Mapping& mapping, const Rect& raw) {
  q6isp::wire::sCIspRectNormalized normalized{};
  services::WindowSize window{};
  // The order matters: normalise in the source camera's window, scale into the channel's field of
  // view, then apply the channel's raw window size.
  if (!services::NormalizeRaw(mapping.camera, raw, normalized, 0) ||
      !services::MapToFieldOfView(mapping.scale, normalized) ||
      !services::WindowSizeGet(mapping.channel, kRawSize, 0, window)) {
    return {};
  }
  return FromThousandths(
      {normalized.x.get(), normalized.y.get(), normalized.width.get(), normalized.height.get()},
      window);
}

}  // namespace

uint32_t WindowSizeKindOf(uint32_t domain) {
  // Indexed from domain 6 upwards: domain 12 reads entry 6, which is 8.
  static constexpr uint32_t kKinds[] = {2, 0, 0, 0, 0, 7, 8, 9, 10};
  return domain >= 6 && domain <= 14 ? kKinds[domain - 6] : 0;
}

Rect MapObjectRect(const Mapping& mapping, float x, float y, float width, float height) {
  services::WindowSize source{};
  if (!services::WindowSizeGet(mapping.camera, WindowSizeKindOf(mapping.domain), 0, source)) {
    return {};
  }
  const auto w = static_cast<float>(source.width), h = static_cast<float>(source.height);
  const Rect scaled{base::RoundPlusHalf<int32_t>(x * w), base::RoundPlusHalf<int32_t>(y * h),
                    base::RoundPlusHalf<int32_t>(width * w),
                    base::RoundPlusHalf<int32_t>(height * h)};
  Rect raw{};
  if (!services::MapRect(mapping.camera, mapping.domain, kRawDomain, scaled, raw, 0)) return {};
  // The channel's own objects are already in its raw domain; only those of another camera need the
  // field-of-view step.
  if (mapping.camera != mapping.channel) raw = IntoFieldOfView(mapping, raw);
  const Sensor& sensor = *mapping.sensor;
  // Raw pixels are binned, so they are multiplied back and offset by the sensor origin: raw x 100
  // with binning 2 and origin 8 gives 208.
  return {sensor.x + sensor.binX * raw.x, sensor.y + sensor.binY * raw.y, sensor.binX * raw.w,
          sensor.binY * raw.h};
}

void MakeRecordedRois(size_t channel, uint32_t mask, const Output& output, sROIDisplayNode& node) {
  // Cleared before the early returns, so that the caller then posts an empty overlay rather than
  // the previous one.
  node = {};
  const uint64_t frameNumber = output.frameInfo.frameNumber.get();
  node.frameNumber = static_cast<uint32_t>(frameNumber);
  if ((mask & 1) == 0) return;
  const auto frame = static_cast<uint32_t>(frameNumber);
  services::WindowSize raw{}, display{};
  if (!services::WindowSizeGet(channel, kRawSize, frame, raw) ||
      !services::WindowSizeGet(channel, kDisplaySize, frame, display)) {
    return;
  }
  Rect previous{};
  bool accepted = false;
  for (size_t i = 0; i < 3 && node.count < sROIDisplayNode::kMaxEntries; ++i) {
    Rect mapped{};
    if (!services::MapRect(channel, kRawDomain, kDisplayDomain,
                           FromThousandths(output.focusRoi.rect[i], raw), mapped, frame)) {
      mapped = {};
    }
    if (IsEmpty(mapped)) {
      // There is nothing to derive an inset from until one rectangle has been accepted.
      if (!accepted) continue;
      // {100, 50, 60, 40} becomes {110, 60, 40, 20}. The min() stops the size at zero when the
      // previous rectangle is narrower than 20.
      mapped = {previous.x + kInset, previous.y + kInset,
                previous.w - std::min(previous.w, 2 * kInset),
                previous.h - std::min(previous.h, 2 * kInset)};
      if (IsEmpty(mapped)) continue;
    }
    // An inset also becomes the previous rectangle, so two empty ones in a row nest inside each
    // other.
    previous = mapped;
    accepted = true;
    const auto dw = static_cast<float>(display.width), dh = static_cast<float>(display.height);
    node.entries[node.count++] = {base::DivideOrZero(static_cast<float>(mapped.x), dw),
                                  base::DivideOrZero(static_cast<float>(mapped.y), dh),
                                  base::DivideOrZero(static_cast<float>(mapped.w), dw),
                                  base::DivideOrZero(static_cast<float>(mapped.h), dh),
                                  static_cast<int32_t>(kFocusColours[i])};
  }
}

}  // namespace PDAF::objects
