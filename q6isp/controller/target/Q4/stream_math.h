// The arithmetic of the two-channel layer's stream commands, free of the controller: mode and id
// normalisation, the present zoom of the outputs, the main-slave switch-over ratio, the scaler
// crop's statistics window and the pool geometry of the YCC and vision raw-resize outputs.
// Every quotient is 0 for a zero divisor. Zoom factors are u16 with 10 fractional bits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/wire/geometry.h"

namespace q6isp::controller {

/// Pool slots of a channel that these commands configure.
inline constexpr size_t kYccOutputPoolSlot = 6;
inline constexpr size_t kYccCapturePoolSlot = 19;
inline constexpr size_t kVisionRawResizePoolSlot = 21;
/// Bytes of a manual colour matrix: nine s16.
inline constexpr size_t kCcmBytes = 18;
/// The MBNR mode and use cases that VHDR turns on.
inline constexpr uint32_t kMBNRModeVhdrValue = 1;
inline constexpr uint32_t kUseCasePreviewValue = 0;
inline constexpr uint32_t kUseCaseCaptureValue = 1;

/// The vision-pipe and depth-pipe configurations that the output commands give the
/// processing-window service.
inline constexpr auto kProcWindowConfig = static_cast<eVisionPipe0Config>(1);
inline constexpr auto kProcWindowPdeConfig = static_cast<ePDEPipelineConfig>(1);

/// Three-valued mode words: 2 and 1 stay, anything else is 0.
constexpr uint32_t NormalisedMode(uint32_t mode) { return mode == 1 || mode == 2 ? mode : 0; }

/// Vision-resize ids 1-3 stay; others are 0.
constexpr uint32_t VisionResizeId(uint32_t id) { return id >= 1 && id <= 3 ? id : 0; }

/// Raw-resize output formats above 3 are 4.
constexpr uint32_t VisionRawFormat(uint32_t format) { return format > 3 ? 4 : format; }

/// Bytes a row of the raw-resize output: 1 a pixel in format 0, else 2, rounded to 64 bytes.
constexpr uint32_t VisionRawStride(uint32_t format, uint16_t width) {
  const uint32_t bytesPerPixel = format == 0 ? 1 : 2;
  return (bytesPerPixel * width + 63) & ~63u;
}

/// The output of 0x0B0A: 2 and 1 stay, anything else is 0.
constexpr uint32_t ChromaOutput(uint32_t output) { return NormalisedMode(output); }

/// The zoom of one stage: the smaller of the 1x crop's width and height ratios to the crop.
constexpr uint32_t StageZoom(const wire::sBTRect& oneX, const wire::sBTRect& crop) {
  const uint64_t h = base::DivideOrZero(uint64_t{oneX.width} << 10, uint64_t{crop.width});
  const uint64_t v = base::DivideOrZero(uint64_t{oneX.height} << 10, uint64_t{crop.height});
  return static_cast<uint32_t>(std::min(h, v));
}

/// 0x0811: output 0's and output 1's present zoom, front end times back end, rounded.
struct PresentZoom {
  uint16_t output0;
  uint16_t output1;
};
constexpr PresentZoom CurrentZoom(const wire::sBTRect& fes1x, const wire::sBTRect& fes,
                                  const wire::sBTRect bes1x[2], const wire::sBTRect bes[2],
                                  bool backEndRatios) {
  const uint64_t front = StageZoom(fes1x, fes);
  const uint64_t b0 = backEndRatios ? StageZoom(bes1x[0], bes[0]) : 1024;
  const uint64_t b1 = backEndRatios ? StageZoom(bes1x[1], bes[1]) : 1024;
  return {.output0 = static_cast<uint16_t>((b0 * front + 512) >> 10),
          .output1 = static_cast<uint16_t>((b1 * front + 512) >> 10)};
}

/// 0x0814: the zoom at which the pair switches from channel `c`, by board.
constexpr uint16_t SwitchoverRatio(uint32_t board, uint32_t c, uint16_t tele, uint16_t second) {
  const bool boardA = (board >= 80 && board <= 83) || board == 175;
  const bool boardB = board == 172 || board == 173;
  if (c == 0) return boardA || boardB ? second : 1024;
  if (c == 1) {
    if (boardA) return 1024;
    if (boardB) return static_cast<uint16_t>((uint32_t{second} * tele) >> 10);
    return tele;
  }
  return 1024;
}

/// 0x080A: a back-end crop in FSCL-output pixels as a front-end input rectangle.
constexpr wire::sBTRect FesInputRect(const wire::sBTRect& r, const wire::sBTRect& fesCrop,
                                     uint16_t fsclWidth, uint16_t fsclHeight, uint8_t sbsShift) {
  const auto quotient = [](uint64_t a, uint64_t b) { return base::DivideOrZero(a, b); };
  const int64_t x = int64_t{fesCrop.x} +
                    static_cast<int64_t>(quotient(
                        uint64_t{fesCrop.width} * static_cast<uint32_t>(int32_t{r.x}), fsclWidth));
  const int64_t y =
      int64_t{fesCrop.y} +
      static_cast<int64_t>(
          quotient(uint64_t{fesCrop.height} * static_cast<uint32_t>(int32_t{r.y}), fsclHeight));
  const uint64_t w = quotient(uint64_t{r.width} * fesCrop.width, fsclWidth);
  const uint64_t h = quotient(uint64_t{r.height} * fesCrop.height, fsclHeight);
  return {.x = static_cast<int32_t>(x << sbsShift),
          .y = static_cast<int32_t>(y),
          .width = static_cast<uint32_t>(w << sbsShift),
          .height = static_cast<uint32_t>(h)};
}

/// 0x080A's layout of the statistics window: margins and spans in thousandths of the window.
struct StatLayout {
  uint16_t marginLeft;
  uint16_t marginTop;
  uint16_t spanH;
  uint16_t spanV;
  uint16_t blockH;
  uint16_t blockV;
};

struct StatGrid {
  uint16_t tilesH;  ///< Multiples of 4.
  uint16_t tilesV;
  wire::sBTRect region;
};

constexpr StatGrid StatisticsGrid(const wire::sBTRect& window, const StatLayout& layout) {
  const uint64_t width = window.width;
  const uint64_t height = window.height;
  const int64_t x = int64_t{window.x} + static_cast<int64_t>(width * layout.marginLeft / 1000);
  const int64_t y = int64_t{window.y} + static_cast<int64_t>(height * layout.marginTop / 1000);
  const uint64_t w = width * layout.spanH / 1000;
  const uint64_t h = height * layout.spanV / 1000;
  const auto tiles = [](uint64_t extent, uint16_t block) {
    return static_cast<uint16_t>(base::DivideOrZero(extent, uint64_t{block}) & ~uint64_t{3});
  };
  const uint16_t nH = tiles(w, layout.blockH);
  const uint16_t nV = tiles(h, layout.blockV);
  return {.tilesH = nH,
          .tilesV = nV,
          .region = {.x = static_cast<int32_t>(x),
                     .y = static_cast<int32_t>(y),
                     .width = uint32_t{nH} * layout.blockH,
                     .height = uint32_t{nV} * layout.blockV}};
}

}  // namespace q6isp::controller
