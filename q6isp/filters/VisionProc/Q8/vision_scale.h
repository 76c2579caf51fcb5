// The scaled mode of the vision resize: how a crop of the frame reaches the fixed output size,
// first by decimation in the vision block's pre-processing (a level per axis, from the ratio of
// crop to output), then by the resizer over the decimated crop.
#pragma once

#include <cstdint>

namespace vision_scale {

/// The crop, the output and the frame, in frame pixels.
struct Request {
  uint32_t cropX, cropY, cropWidth, cropHeight;
  uint32_t outputWidth, outputHeight;
  uint32_t frameWidth, frameHeight;
  bool forcedDecimation;  ///< At least level 1 in both directions.
};

/// What the block and its resizer are given.
struct Plan {
  uint32_t levelX, levelY;
  uint32_t downSize;  ///< Pre-processing down-size: 1 with decimation, else 0.
  uint32_t subsampleX, subsampleY;
  bool wide;  ///< A frame wider than 4,096 pixels: the width is halved again.
  uint32_t sourceWidth, sourceHeight;
  uint32_t cropX, cropY, cropWidth, cropHeight;  ///< The decimated crop.
  uint32_t modeX, modeY;  ///< 1 where the decimated crop is smaller than the output.
};

/// Decimation level by ratio: 0 above 128, 4 from 64, 3 from 32, 2 from 4, 1 from 2, 0 below.
constexpr uint32_t LevelOf(float ratio) {
  if (ratio > 128) return 0;
  if (ratio >= 64) return 4;
  if (ratio >= 32) return 3;
  if (ratio >= 4) return 2;
  if (ratio >= 2) return 1;
  return 0;
}

constexpr uint32_t kWideInput = 4096;

constexpr Plan PlanOf(const Request& r) {
  Plan p{};
  float rx = r.cropWidth < r.outputWidth
                 ? 1.0f
                 : static_cast<float>(r.cropWidth) / static_cast<float>(r.outputWidth);
  const float ry = r.cropHeight < r.outputHeight
                       ? 1.0f
                       : static_cast<float>(r.cropHeight) / static_cast<float>(r.outputHeight);
  p.wide = r.frameWidth > kWideInput;
  if (p.wide) rx /= 2;
  p.levelX = LevelOf(rx);
  p.levelY = LevelOf(ry);
  if (r.forcedDecimation) {
    if (p.levelX == 0) p.levelX = 1;
    if (p.levelY == 0) p.levelY = 1;
  }
  p.downSize = p.levelX != 0 || p.levelY != 0 ? 1 : 0;
  p.subsampleX = p.levelX > 0 ? p.levelX - 1 : 0;
  p.subsampleY = p.levelY > 0 ? p.levelY - 1 : 0;
  if (p.subsampleX == 0 && p.subsampleY > 0) {
    if (p.subsampleY == 1 && (r.cropHeight >> p.levelY) / r.outputWidth < 4) {
      p.subsampleY = 0;
      --p.levelY;
    } else {
      ++p.levelX;
      p.subsampleX = 1;
    }
  }
  p.cropX = r.cropX >> p.levelX;
  p.cropWidth = r.cropWidth >> p.levelX;
  p.cropY = r.cropY >> p.levelY;
  p.cropHeight = r.cropHeight >> p.levelY;
  p.sourceWidth = r.frameWidth >> p.levelX;
  p.sourceHeight = r.frameHeight >> p.levelY;
  if (p.wide) {
    p.sourceWidth /= 2;
    p.cropX /= 2;
    p.cropWidth /= 2;
  }
  p.modeX = p.cropWidth < r.outputWidth ? 1 : 0;
  p.modeY = p.cropHeight < r.outputHeight ? 1 : 0;
  return p;
}

}  // namespace vision_scale
