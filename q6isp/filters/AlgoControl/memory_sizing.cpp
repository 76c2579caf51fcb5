// The getters that the graph sizes its buffers by, answered on the task: the multi-scale noise
// reduction's levels, the colour block's histogram and thumbnail buffer, the back-end scaler's
// valid output and the distortion correction's strength, and the composed noise-reduction
// configuration of a use case.
//
// The level and buffer rules are this system's own (the block's maker gives none):
//  - level k below n has ⌈H / 2^k⌉ lines and ⌈W / 2^k⌉ bytes a line; the levels from n to 5 repeat
//    level n's size, which is also the height below the last level; enables below min(n, 4).
//  - the histogram and thumbnail buffer holds a 64 × 48 thumbnail of four 16-bit channels, 48 local
//    histograms of 64 16-bit counts and 4 global histograms of 256 32-bit counts.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/algo_values.h"

using algo_command::Code;

namespace {

constexpr unsigned kLineEntries = 6, kLevelEntries = 5, kEnableEntries = 4;
/// A shift beyond this leaves every size at 1.
constexpr unsigned kLargestShift = 31;

constexpr uint32_t Halved(uint32_t size, unsigned times) {
  const unsigned shift = times < kLargestShift ? times : kLargestShift;
  return static_cast<uint32_t>((uint64_t{size} + (uint64_t{1} << shift) - 1) >> shift);
}
static_assert(Halved(3000, 0) == 3000 && Halved(3001, 1) == 1501 && Halved(1, 5) == 1);

constexpr uint32_t kThumbnailBytes = 64 * 48 * 4 * sizeof(uint16_t);
constexpr uint32_t kLocalHistogramBytes = 48 * 64 * sizeof(uint16_t);
constexpr uint32_t kGlobalHistogramBytes = 4 * 256 * sizeof(uint32_t);
constexpr uint32_t kHITHBufferBytes =
    kThumbnailBytes + kLocalHistogramBytes + kGlobalHistogramBytes;
static_assert(kHITHBufferBytes == 34816);

sMsMbnrM$ConfigInfo MultiScaleLevels(uint32_t width, uint32_t height, uint32_t levels) {
  sMsMbnrM$ConfigInfo info{};
  info.flag = 1;
  info.levels = static_cast<uint8_t>(levels < 255 ? levels : 255);
  for (unsigned k = 0; k < kEnableEntries; ++k) info.levelEnable[k] = k < levels ? 1 : 0;
  for (unsigned k = 0; k < kLineEntries; ++k) {
    const unsigned level = k < levels ? k : levels;
    info.lines[k] = static_cast<uint16_t>(Halved(height, level));
    info.bytes[k] = Halved(width, level);
    if (k < kLevelEntries) {
      info.heights[k] = static_cast<uint16_t>(Halved(height, level));
      info.widths[k] = static_cast<uint16_t>(Halved(width, level));
    }
  }
  info.extraHeight = static_cast<uint16_t>(Halved(height, levels));
  return info;
}

}  // namespace

/// The configurator's, which is this filter's default when there is no configurator.
unsigned int CAlgoControl::MaxInputTileLinesGet(unsigned long, unsigned int) {
  constexpr unsigned int kDefaultMaxInputTileLines = 3176;
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->MaxInputLinesGet() : kDefaultMaxInputTileLines;
}

/// The sizing getters and the generation-independent actions.
int CAlgoControl::ActionProcess(Code code, sAlgoRequest& request) {
  switch (code) {
    case Code::kMsMBNRM$ConfigGet: {
      uint32_t asked[3];
      std::memcpy(asked, request.value, sizeof(asked));
      const sMsMbnrM$ConfigInfo info = MultiScaleLevels(asked[0], asked[1], asked[2]);
      std::memcpy(request.value, &info, sizeof(info));
      return 0;
    }
    case Code::kHITHBufferSizeGet: {
      const algo_value::Word size{kHITHBufferBytes};
      std::memcpy(request.value, &size, sizeof(size));
      return 0;
    }
    case Code::kBESOutputValidRectGet: {
      const auto output0 =
          StoredOr(Code::kOutputSizeSet, request.channel, 0, algo_value::Size{0, 0});
      const q6isp::wire::sBTRect rect{0, 0, output0.width, output0.height};
      std::memcpy(request.value, &rect, sizeof(rect));
      return 0;
    }
    case Code::kMaxGDCStrengthGet: {
      const float strength = 0.0f;
      std::memcpy(request.value, &strength, sizeof(strength));
      return 0;
    }
    case Code::kMBNRConfigGet: {
      sIspMBNRConfigInfo info{};
      const auto mode =
          StoredOr(Code::kMBNREnable, request.channel, request.key, algo_value::MBNRMode{});
      info.mode = static_cast<uint8_t>(mode.mode);
      info.chroma = mode.chroma;
      for (unsigned band = 0; band < algo_value::kBands; ++band) {
        const auto value =
            StoredOr(Code::kMBNRConfig, request.channel, request.key * algo_value::kBands + band,
                     algo_value::MBNRBand{});
        info.bands[band][0] = value.first;
        info.bands[band][1] = value.second;
      }
      std::memcpy(request.value, &info, sizeof(info));
      return 0;
    }
    default:
      // Output-stream changes are ready at once: nothing here reprograms the streams.
      return 0;
  }
}
