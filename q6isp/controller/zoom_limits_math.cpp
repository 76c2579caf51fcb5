// How far a channel may still zoom: the front-end scaler's ratio from its 1x crop to its output,
// each back-end output's ratio from its 1x crop (the limit) to the size it delivers, and their
// products. Q10 throughout (1024 = 1.0x).
#include "q6isp/controller/zoom_limits_math.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace {

constexpr uint32_t kOne = 1024;
/// The extra size an output may take with the upscale switch: 0x19A/4096.
constexpr uint32_t kUpscale = 410;

struct Margin {
  uint32_t platform[2];
  uint32_t sensor;
  uint32_t margin;  ///< 1/4096 of the output size.
};
constexpr Margin kMargins[] = {
    {{61, 62}, 553, 256},
    {{130, 136}, 583, 287},
    {{26, 42}, 567, 287},
};

/// The margin of the board and sensor; 0 elsewhere.
uint32_t MarginFor(uint32_t platform, uint32_t sensor) {
  for (const Margin& row : kMargins) {
    if ((platform == row.platform[0] || platform == row.platform[1]) && sensor == row.sensor) {
      return row.margin;
    }
  }
  return 0;
}

/// The size an output may grow to within its limit: by the margin, and by the upscale switch.
uint32_t Allowed(uint32_t size, uint32_t limit, uint32_t margin, bool upscale) {
  const uint64_t wide = size;
  uint64_t allowed = std::min<uint64_t>(wide + wide * margin / 4096, limit);
  if (upscale)
    allowed = std::max(std::min<uint64_t>(wide + wide * kUpscale / 4096, limit), allowed);
  return static_cast<uint32_t>(allowed);
}

uint16_t Ratio(uint32_t limit, uint32_t size) {
  return base::SaturateCast<uint16_t>(base::DivideOrZero(uint64_t{limit} << 10, uint64_t{size}));
}

/// R(z, r): the zoom z applied after the ratio r, rounded.
uint16_t Product(uint32_t zoom, uint32_t ratio) {
  return base::SaturateCast<uint16_t>((512 + uint64_t{zoom} * ratio) >> 10);
}

/// The sensor modes whose outputs never zoom in the back end.
bool OutputsFixed(uint32_t sensor, uint32_t configuration, bool sideBySide, uint16_t bes0H) {
  switch (sensor) {
    case 567:
      return configuration == 5 || configuration == 7 || configuration == 13;
    case 583:
      return configuration == 5;
    case 771:
    case 787:
      return (configuration == 2 || configuration == 3) && sideBySide && bes0H <= 1125;
    default:
      return false;
  }
}

}  // namespace

namespace q6isp::controller {

void MaxZoomFactors(const sDSCChannelInfo& info, uint32_t platform, uint32_t chip,
                    sMaxZoomFactor* limits) {
  const q6isp::sDSCZoomGeometry& zoom = info.zoom;
  const uint32_t margin = MarginFor(platform, info.config.sensorId);

  // What each output delivers, and its 1x crop as the limit.
  const auto& out0 = info.pools.outputs[0].window;
  const auto& out1 = info.pools.outputs[1].window;
  const auto& limit0 = zoom.bes1xCrop[0];
  const auto& limit1 = zoom.bes1xCrop[1];
  const uint32_t w0 = Allowed(out0.width, limit0.width, margin, zoom.overscanEnable);
  const uint32_t h0 = Allowed(out0.height, limit0.height, margin, zoom.overscanEnable);
  uint32_t w1 = Allowed(out1.width, limit1.width, margin, zoom.overscanEnable);
  uint32_t h1 = Allowed(out1.height, limit1.height, margin, zoom.overscanEnable);
  if (chip == 10) {
    w1 = std::max(std::min<uint32_t>(2 * out1.width, limit1.width), w1);
    h1 = std::max(std::min<uint32_t>(2 * out1.height, limit1.height), h1);
  }

  uint32_t r0 = kOne;
  uint32_t r1 = kOne;
  if (zoom.fsclEnable && !(chip == 9 && zoom.sbsEnable)) {
    const uint64_t front = uint64_t{zoom.fes1xCrop.width} << 10;
    r0 = std::min(base::DivideOrZero(front, uint64_t{zoom.fsclOutputSize[0]}),
                  base::DivideOrZero(front, uint64_t{zoom.fsclRequestedWidth}));
    r1 = static_cast<uint32_t>(base::DivideOrZero(uint64_t{zoom.fes1xCrop.height} << 10,
                                                  uint64_t{zoom.fsclOutputSize[1]}));
    r0 = std::min<uint32_t>(r0, 0xFFFF);
    r1 = std::min<uint32_t>(r1, 0xFFFF);
  }
  limits->fesH = static_cast<uint16_t>(r0);
  limits->fesV = static_cast<uint16_t>(r1);

  limits->bes0H = zoom.outputEnable[0] ? Ratio(limit0.width, w0) : kOne;
  limits->bes0V = zoom.outputEnable[0] ? Ratio(limit0.height, h0) : kOne;
  limits->bes1H = zoom.outputEnable[1] ? Ratio(limit1.width, w1) : kOne;
  limits->bes1V = zoom.outputEnable[1] ? Ratio(limit1.height, h1) : kOne;
  if (OutputsFixed(info.config.sensorId, info.config.currentConfig, zoom.sbsEnable,
                   limits->bes0H)) {
    limits->bes0H = limits->bes0V = limits->bes1H = limits->bes1V = kOne;
  }

  limits->total = std::min(Product(std::max(limits->bes0H, limits->bes1H), r0),
                           Product(std::max(limits->bes0V, limits->bes1V), r1));
  limits->total0 = std::min(Product(limits->bes0H, r0), Product(limits->bes0V, r1));
  limits->total1 = std::min(Product(limits->bes1H, r0), Product(limits->bes1V, r1));
  limits->fesMin = static_cast<uint16_t>(std::min(r0, r1));
}

}  // namespace q6isp::controller
