// The crop configuration of a box of the frame, for the CV pipe to cut from the pyramid and scale
// to a network input: the level is the first one that scales the box by at least one half, and a
// box that would have to be enlarged more than four times is refused. With offsets computed, the
// crop starts at a 64-pixel column and an even row of the level (where the pipe's reads align)
// and its phases are taken from there.
#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "acallcpp";

constexpr float kMaxEnlargement = 4.0f;
constexpr float kMinReduction = 0.5f;
constexpr float kUnitStep = 16384.0f;  ///< One source pixel an output pixel in 2.14.
constexpr uint32_t kColumnAlignment = 64;
constexpr uint32_t kColumnLimit = 0x1FFF;  ///< The pipe's 13-bit start column.

struct Level {
  uint32_t index;
  float scale;  ///< Level pixels a frame pixel.
  float ratio;  ///< Output pixels a level pixel.
};

/// The first level that reduces the box by at most one half, or none.
bool ChooseLevel(uint32_t frameWidth, uint32_t frameHeight, const AcInputPyramidInfo& pyramid,
                 uint32_t outWidth, uint32_t outHeight, float width, float height, Level* chosen) {
  const uint32_t levels = std::min(pyramid.numLevels, kAcMaxPyramidLevels);
  for (uint32_t level = 0; level < levels; ++level) {
    const float scale =
        std::min(static_cast<float>(pyramid.levelWidth[level]) / static_cast<float>(frameWidth),
                 static_cast<float>(pyramid.levelHeight[level]) / static_cast<float>(frameHeight));
    const float ratio = std::min(static_cast<float>(outWidth) / std::max(scale * width, 1.0f),
                                 static_cast<float>(outHeight) / std::max(scale * height, 1.0f));
    if (ratio > kMaxEnlargement) return false;
    if (ratio >= kMinReduction) {
      *chosen = {level, scale, ratio};
      return true;
    }
  }
  return false;
}

/// The crop's start at a 64-pixel column and an even row, its offsets and relative phases.
void ComputeOffsets(const AcInputPyramidInfo& pyramid, const Level& level, int32_t x8, int32_t y8,
                    float width, float height, AcCropResizeCfg* config) {
  const uint32_t xa = (static_cast<uint32_t>(x8 >> 3) & ~(kColumnAlignment - 1)) & kColumnLimit;
  const uint32_t ya = static_cast<uint32_t>(y8 >> 3) & ~1u;
  const AcPlaneStrides& strides = pyramid.strides[level.index];
  const uint32_t sampleExtra = pyramid.format == 1 ? xa : 0;  // 16-bit samples: twice the bytes.
  config->lumaOffset = xa + strides.luma * ya + sampleExtra;
  config->chromaOffset = xa + strides.chroma * (ya >> 1) + sampleExtra;
  const int32_t phaseX = x8 - static_cast<int32_t>(8 * xa);
  const int32_t phaseY = y8 - static_cast<int32_t>(8 * ya);
  config->lumaPhaseX = static_cast<uint16_t>(phaseX);
  config->lumaPhaseY = static_cast<uint16_t>(phaseY);
  config->chromaPhaseX = static_cast<uint16_t>(phaseX >> 1);
  config->chromaPhaseY = static_cast<uint16_t>(phaseY >> 1);
  config->cropWidth = std::min(pyramid.levelWidth[level.index] - xa,
                               base::SaturateCast<uint32_t>(level.scale * width) + 63);
  config->cropHeight = std::min(pyramid.levelHeight[level.index] - ya,
                                base::SaturateCast<uint32_t>(level.scale * height) + 1);
  config->valid = 1;
}

}  // namespace

int acCropResizeGenerateConfig(uint32_t frameWidth, uint32_t frameHeight,
                               const AcInputPyramidInfo* pyramid, uint32_t outWidth,
                               uint32_t outHeight, float x, float y, float width, float height,
                               bool computeOffsets, AcCropResizeCfg* config) {
  config->valid = 0;
  if (x < 0 || y < 0 || x > static_cast<float>(frameWidth) || y > static_cast<float>(frameHeight)) {
    return 0;
  }
  if (pyramid->format > 1) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Unexpected srcPyrInfo.format!\n");
    return 0;
  }
  Level level{};
  if (!ChooseLevel(frameWidth, frameHeight, *pyramid, outWidth, outHeight, width, height, &level)) {
    return 0;
  }
  const uint32_t levelWidth = pyramid->levelWidth[level.index];
  const uint32_t levelHeight = pyramid->levelHeight[level.index];
  if (level.scale * x > static_cast<float>(levelWidth) - 1 ||
      level.scale * y > static_cast<float>(levelHeight) - 1) {
    return 0;
  }

  config->level = static_cast<uint8_t>(level.index);
  config->outWidth = static_cast<uint16_t>(outWidth);
  config->outHeight = static_cast<uint16_t>(outHeight);
  const int32_t x8 = base::RoundHalfAwayFromZero<int32_t>(level.scale * x * 8);
  const int32_t y8 = base::RoundHalfAwayFromZero<int32_t>(level.scale * y * 8);
  config->lumaPhaseX = static_cast<uint16_t>(x8);
  config->lumaPhaseY = static_cast<uint16_t>(y8);
  config->chromaPhaseX = static_cast<uint16_t>(x8 >> 1);
  config->chromaPhaseY = static_cast<uint16_t>(y8 >> 1);
  const uint16_t step = base::RoundHalfAwayFromZero<uint16_t>(kUnitStep / level.ratio);
  config->lumaStepX = step;
  config->lumaStepY = step;
  config->chromaStepX = static_cast<uint16_t>(step / 2);
  config->chromaStepY = static_cast<uint16_t>(step / 2);

  if (computeOffsets) {
    ComputeOffsets(*pyramid, level, x8, y8, width, height, config);
    return 1;
  }
  config->cropWidth = levelWidth;
  config->cropHeight = levelHeight;
  config->lumaOffset = 0;
  config->chromaOffset = 0;
  return 1;
}
