// The focus region and the AF windows in image coordinates; see af_focus_regions.h.
#include "q6isp/filters/Algorithm/AF/af_focus_regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/wire/host_metadata.h"

namespace {

using q6isp::_FE_3A_Stats_Q8;
using q6isp::wire::sBTRect;
using q6isp::wire::sCIspRectNormalized;

/// Processing-window domains: the image the AF works in, the scaled input, the sensor-side
/// statistics input, the overlay display and display output 8.
enum Domain : uint32_t {
  kDomainImage = 0,
  kDomainScaledInput = 1,
  kDomainStatsInput = 2,
  kDomainOverlay = 6,
  kDomainDisplayOutput = 12,
};

/// Output sizes of the processing window: the image, the overlay display, display output 8.
constexpr auto kSizeImage = static_cast<eProcWindowSize>(0);
constexpr auto kSizeOverlay = static_cast<eProcWindowSize>(2);
constexpr auto kSizeDisplayOutput = static_cast<eProcWindowSize>(8);

constexpr uint16_t kNoMainWindow = 0xFFFF;
constexpr int16_t kNoSecondaryWindow = -1;
/// The overlay's fallback for an empty rectangle: the previous one, this much inside each edge.
constexpr uint32_t kOverlayInset = 10;

constexpr uint32_t WidthOf(uint32_t size) { return size >> 16; }
constexpr uint32_t HeightOf(uint32_t size) { return size & 0xFFFF; }

/// The frame's flag that its statistics were taken on the scaled input. The capture line's
/// record does not carry it yet, so statistics are taken as on the sensor-side input.
bool StatsOnScaledInput(const q6isp::sMetaData*) { return false; }

uint32_t FrameNumberOf(const q6isp::sMetaData* meta) {
  return meta != nullptr ? uint32_t{meta->head.frameNumber} : 0;
}

/// `rect` mapped between two of the channel's domains; unchanged without the service or when the
/// service cannot map it.
sBTRect MapRect(uint8_t channel, uint32_t source, uint32_t target, const sBTRect& rect,
                uint32_t frameNumber) {
  CProcWindowService* service = CProcWindowService::instance;
  sBTRect mapped = rect;
  if (service == nullptr ||
      service->MapAbsoluteRect(channel, source, target, rect, mapped, frameNumber, false) != 0) {
    return rect;
  }
  return mapped;
}

/// Window w of the statistics in domain-0 pixels.
sBTRect WindowInImage(const _FE_3A_Stats_Q8& stats, const af::StatsGeometry& geometry, size_t w,
                      uint8_t channel, uint32_t frameNumber) {
  const uint32_t size = stats.afWindowSize[w];
  const sBTRect rect = af::StatsRectToImage(
      geometry, static_cast<int32_t>(uint32_t{stats.afWindowX[w]}),
      static_cast<int32_t>(uint32_t{stats.afWindowY[w]}), WidthOf(size), HeightOf(size));
  return MapRect(channel, geometry.sourceDomain, kDomainImage, rect, frameNumber);
}

uint16_t MainWindowOf(const _FE_3A_Stats_Q8& stats) {
  return static_cast<uint16_t>(uint32_t{stats.floatingAFWindowIndex});
}
int16_t SecondaryWindowOf(const _FE_3A_Stats_Q8& stats) {
  return static_cast<int16_t>(uint16_t{stats.faceAFWindowIndex});
}

/// The window-scale quotient in thousandths, truncated toward zero (0 for an unknown size).
int16_t Thousandths(int64_t value, uint32_t whole) {
  return base::SaturateCast<int16_t>(
      base::DivideOrZero(static_cast<float>(value) * 1000.0f, static_cast<float>(whole)));
}

std::array<int16_t, 4> Normalise(const sBTRect& rect, const sProcWindowSize* size) {
  const uint32_t w = size != nullptr ? size->width : 0;
  const uint32_t h = size != nullptr ? size->height : 0;
  return {Thousandths(int32_t{rect.x}, w), Thousandths(int32_t{rect.y}, h),
          Thousandths(uint32_t{rect.width}, w), Thousandths(uint32_t{rect.height}, h)};
}

const sProcWindowSize* OutputSize(uint8_t channel, eProcWindowSize kind, uint32_t frameNumber) {
  CProcWindowService* service = CProcWindowService::instance;
  return service != nullptr ? service->ProcWindowOutputSizeGet(channel, kind, frameNumber)
                            : nullptr;
}

// ComputeFocusRoi's sources of the region.

/// The secondary region, when the secondary window is set and the region has a size.
bool SecondaryRegion(const _FE_3A_Stats_Q8& stats, int32_t& x, int32_t& y, uint32_t& size) {
  if (SecondaryWindowOf(stats) == kNoSecondaryWindow || stats.faceAFWindowSize == 0) return false;
  x = stats.faceAFWindowX;
  y = stats.faceAFWindowY;
  size = stats.faceAFWindowSize;
  return true;
}

/// The main window, while phase detection has no data and the focus-now request is for video.
bool MainWindowRegion(const _FE_3A_Stats_Q8& stats, const sCAFCameraFocusState& r, int32_t& x,
                      int32_t& y, uint32_t& size) {
  const uint16_t main = MainWindowOf(stats);
  const uint32_t intent = r.focusNowRequest.focusNowMode;
  // A window number beyond the sixteen has no origin to read.
  if (main == kNoMainWindow || main >= q6isp::kAFWindows || stats.floatingAFWindowSize == 0 ||
      r.lastPdafResult.status != 1 || (intent != 1 && intent != 2)) {
    return false;
  }
  x = static_cast<int32_t>(uint32_t{stats.afWindowX[main]});
  y = static_cast<int32_t>(uint32_t{stats.afWindowY[main]});
  size = stats.floatingAFWindowSize;
  return true;
}

/// The union of the weighted windows, and the matrix-mode window's region.
void UnionRegion(const _FE_3A_Stats_Q8& stats, const af::StatsGeometry& geometry,
                 uint32_t frameNumber, sCAFCameraFocusState& r) {
  const auto channel = static_cast<uint8_t>(r.channelIndex);
  uint8_t weights[q6isp::kAFWindows];
  r.engine->GetWindowWeight(weights);
  sBTRect windows[q6isp::kAFWindows];
  uint32_t left = 0xFFFFFFFF, top = 0xFFFFFFFF, right = 0, bottom = 0;
  bool any = false;
  for (size_t w = 0; w < q6isp::kAFWindows; ++w) {
    windows[w] = WindowInImage(stats, geometry, w, channel, frameNumber);
    if (weights[w] == 0) continue;
    any = true;
    const auto x = static_cast<uint32_t>(int32_t{windows[w].x});
    const auto y = static_cast<uint32_t>(int32_t{windows[w].y});
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + windows[w].width);
    bottom = std::max(bottom, y + windows[w].height);
  }
  // No weighted window: no region, rather than the 1 x 1 rectangle at 0xFFFFFFFF that the
  // start values would leave.
  r.focusRoi = any ? sBTRect{static_cast<int32_t>(left), static_cast<int32_t>(top), right - left,
                             bottom - top}
                   : sBTRect{};
  if (std::memcmp(&r.focusRoi, &r.prevFocusRoi, sizeof(sBTRect)) != 0) {
    r.engine->MatrixModeWindowIDReset();
  }
  const int32_t matrix = r.engine->MatrixModeWindowIDGet();
  r.matrixWindowRoi =
      matrix >= 0 && matrix < static_cast<int32_t>(q6isp::kAFWindows) ? windows[matrix] : sBTRect{};
  r.auxFocusRoi = {};
}

// UpdatePyrAFWin's steps.

/// Window 0's origin lies inside window 15's far corner (signed compares).
bool PyramidTest(const _FE_3A_Stats_Q8& stats) {
  const auto x0 = static_cast<int32_t>(uint32_t{stats.afWindowX[0]});
  const auto y0 = static_cast<int32_t>(uint32_t{stats.afWindowY[0]});
  const uint32_t size15 = stats.afWindowSize[15];
  const int64_t right15 =
      int64_t{static_cast<int32_t>(uint32_t{stats.afWindowX[15]})} + WidthOf(size15);
  const int64_t bottom15 =
      int64_t{static_cast<int32_t>(uint32_t{stats.afWindowY[15]})} + HeightOf(size15);
  return x0 < right15 && y0 < bottom15;
}

void LayoutFlags(const _FE_3A_Stats_Q8& stats, sCAFCameraFocusState& r) {
  const uint16_t main = MainWindowOf(stats);
  size_t inUse = 0;
  for (size_t w = 0; w < q6isp::kAFWindows; ++w) {
    if (w != main && stats.afWindowSize[w] != 0) ++inUse;
  }
  if (stats.faceSize == 0) {
    r.afWinPyramidFlag = inUse == q6isp::kAFWindows && PyramidTest(stats) ? 1 : 0;
    r.afWinGridFlag = inUse == q6isp::kAFWindows - 1 ? 1 : 0;
    r.afWinSecondaryFlag = 0;
    return;
  }
  const int16_t secondary = SecondaryWindowOf(stats);
  r.afWinGridFlag = 0;
  r.afWinSecondaryFlag = secondary < static_cast<int16_t>(q6isp::kAFWindows) ? 1 : 0;
  r.afWinPyramidFlag = secondary == 15 && main != 15 && PyramidTest(stats) ? 1 : 0;
}

/// Entry w of the display-output arrays: the window in thousandths of display output 8.
void DisplayOutputWindow(size_t w, const sBTRect& image, const sProcWindowSize* size,
                         sCAFCameraFocusState& r) {
  const auto channel = static_cast<uint8_t>(r.channelIndex);
  const sBTRect display = MapRect(channel, kDomainImage, kDomainDisplayOutput, image, 0);
  std::array<int16_t, 4> n = Normalise(display, size);
  if (n[2] == 0 || n[3] == 0) n = {};
  r.afWinOutX[w] = n[0];
  r.afWinOutY[w] = n[1];
  r.afWinOutW[w] = n[2];
  r.afWinOutH[w] = n[3];
}

// RecordFocusRoi's rectangle.

/// (size × value + 500) / 1000: thousandths back to pixels, rounded.
int32_t FromThousandths(uint32_t value, uint32_t size) {
  return static_cast<int32_t>((uint64_t{size} * value + 500) / 1000);
}

float FractionOf(int64_t value, uint32_t whole) {
  return base::DivideOrZero(static_cast<float>(value), static_cast<float>(whole));
}

}  // namespace

namespace af {

StatsGeometry StatsGeometryOf(const q6isp::_FE_3A_Stats_Q8& stats, bool scaledInput) {
  const float decimationX = std::ldexp(1.0f, -int{stats.shiftH});
  const float decimationY = std::ldexp(1.0f, -int{stats.shiftV});
  if (!scaledInput) return {kDomainStatsInput, decimationX, decimationY};
  // 16.16 factors of the scaled input.
  const float factorX = static_cast<float>(uint32_t{stats.preScaleH}) * 0x1p-16f;
  const float factorY = static_cast<float>(uint32_t{stats.preScaleV}) * 0x1p-16f;
  return {kDomainScaledInput, factorX * decimationX, factorY * decimationY};
}

q6isp::wire::sBTRect StatsRectToImage(const StatsGeometry& g, int32_t x, int32_t y, uint32_t width,
                                      uint32_t height) {
  const auto scaled = [](float value, float scale) {
    return base::DivideOrZero(value, scale) + 0.5f;
  };
  return {base::SaturateCast<int32_t>(scaled(static_cast<float>(x), g.sx)),
          base::SaturateCast<int32_t>(scaled(static_cast<float>(y), g.sy)),
          base::SaturateCast<uint32_t>(scaled(static_cast<float>(width), g.sx)),
          base::SaturateCast<uint32_t>(scaled(static_cast<float>(height), g.sy))};
}

std::array<sCIspRectNormalized, 3> NormalisedFocusRegions(const sCAFCameraFocusState& r,
                                                          uint32_t frameNumber) {
  const sProcWindowSize* size =
      OutputSize(static_cast<uint8_t>(r.channelIndex), kSizeImage, frameNumber);
  const float w = size != nullptr ? static_cast<float>(size->width) : 0.0f;
  const float h = size != nullptr ? static_cast<float>(size->height) : 0.0f;
  const auto part = [](float value, float whole) {
    return base::RoundPlusHalf<uint16_t>(base::DivideOrZero(value, whole) * 1000.0f);
  };
  const auto normalise = [&](const sBTRect& rect) {
    return sCIspRectNormalized{part(static_cast<float>(int32_t{rect.x}), w),
                               part(static_cast<float>(int32_t{rect.y}), h),
                               part(static_cast<float>(uint32_t{rect.width}), w),
                               part(static_cast<float>(uint32_t{rect.height}), h)};
  };
  return {normalise(r.focusRoi), normalise(r.matrixWindowRoi), normalise(r.auxFocusRoi)};
}

}  // namespace af

void ComputeFocusRoi(const q6isp::_FE_3A_Stats_Q8& stats, const q6isp::sMetaData* meta,
                     sCAFCameraFocusState& r) {
  const af::StatsGeometry geometry = af::StatsGeometryOf(stats, StatsOnScaledInput(meta));
  const uint32_t frameNumber = FrameNumberOf(meta);
  int32_t x = 0, y = 0;
  uint32_t size = 0;
  if (SecondaryRegion(stats, x, y, size) || MainWindowRegion(stats, r, x, y, size)) {
    const sBTRect rect = af::StatsRectToImage(geometry, x, y, WidthOf(size), HeightOf(size));
    r.focusRoi = MapRect(static_cast<uint8_t>(r.channelIndex), geometry.sourceDomain, kDomainImage,
                         rect, frameNumber);
    r.matrixWindowRoi = r.auxFocusRoi = r.focusRoi;
  } else {
    UnionRegion(stats, geometry, frameNumber, r);
  }
  r.prevFocusRoi = r.focusRoi;
}

void UpdatePyrAFWin(const q6isp::_FE_3A_Stats_Q8& stats, const q6isp::sMetaData* meta,
                    q6isp::wire::sCIspMetaDataSharedAF* afSection, sCAFCameraFocusState& r,
                    bool blurMActive) {
  LayoutFlags(stats, r);
  const af::StatsGeometry geometry = af::StatsGeometryOf(stats, StatsOnScaledInput(meta));
  const auto channel = static_cast<uint8_t>(r.channelIndex);
  const uint32_t frameNumber = FrameNumberOf(meta);
  const sProcWindowSize* imageSize = OutputSize(channel, kSizeImage, frameNumber);
  const sProcWindowSize* displaySize = OutputSize(channel, kSizeDisplayOutput, frameNumber);
  const uint16_t main = MainWindowOf(stats);
  for (size_t w = 0; w < q6isp::kAFWindows; ++w) {
    const sBTRect image = WindowInImage(stats, geometry, w, channel, 0);
    const std::array<int16_t, 4> n = Normalise(image, imageSize);
    if (afSection != nullptr) {
      for (size_t i = 0; i < 4; ++i) afSection->normalisedWindow[w][i] = n[i];
    }
    const bool kept = w != main && n[2] != 0 && n[3] != 0;
    for (size_t i = 0; i < 4; ++i) r.afWinNorm[w][i] = kept ? n[i] : int16_t{0};
    if (w == main || !blurMActive) {
      r.afWinOutX[w] = r.afWinOutY[w] = r.afWinOutW[w] = r.afWinOutH[w] = 0;
    } else {
      DisplayOutputWindow(w, image, displaySize, r);
    }
  }
}

int RecordFocusRoi(uint32_t channel, uint32_t frameNumber, const sCIspRectNormalized rects[3]) {
  CProcWindowService* windows = CProcWindowService::instance;
  CROIService* roi = CROIService::instance;
  if (windows == nullptr || roi == nullptr) return 0;
  sROIDisplayNode node{};
  node.timestamp = IspTimeStampGet(channel);
  node.frameNumber = frameNumber;
  const auto ch = static_cast<uint8_t>(channel);
  const sProcWindowSize* image = windows->ProcWindowOutputSizeGet(ch, kSizeImage, frameNumber);
  const sProcWindowSize* display = windows->ProcWindowOutputSizeGet(ch, kSizeOverlay, frameNumber);
  if (image == nullptr || display == nullptr) return 0;
  bool accepted = false;
  sBTRect previous{};
  for (size_t i = 0; i < 3; ++i) {
    const sBTRect pixels{FromThousandths(rects[i].x, image->width),
                         FromThousandths(rects[i].y, image->height),
                         static_cast<uint32_t>(FromThousandths(rects[i].width, image->width)),
                         static_cast<uint32_t>(FromThousandths(rects[i].height, image->height))};
    sBTRect rect = MapRect(ch, kDomainImage, kDomainOverlay, pixels, frameNumber);
    if (rect.width == 0 || rect.height == 0) {
      if (!accepted) continue;
      const uint32_t w = previous.width, h = previous.height;
      rect = {int32_t{previous.x} + static_cast<int32_t>(kOverlayInset),
              int32_t{previous.y} + static_cast<int32_t>(kOverlayInset),
              w - std::min(w, 2 * kOverlayInset), h - std::min(h, 2 * kOverlayInset)};
      if (rect.width == 0 || rect.height == 0) continue;
    }
    sROIDisplayNode::Entry& entry = node.entries[node.count++];
    entry = {FractionOf(int32_t{rect.x}, display->width),
             FractionOf(int32_t{rect.y}, display->height),
             FractionOf(uint32_t{rect.width}, display->width),
             FractionOf(uint32_t{rect.height}, display->height),
             static_cast<int32_t>(af::kFocusOverlayStyle[i])};
    previous = rect;
    accepted = true;
  }
  roi->DisplaySetNode(channel, static_cast<eDisplayID>(af::kFocusOverlayDisplay), node);
  return 1;
}
