// Slot 0 of the tile results from the cell results of each unit: the result checks (texture, lens
// range, confidence, channel gains), then each result written to its tile, or, for a pooled
// result, offered to every tile of its window.
#include <algorithm>
#include <cmath>

#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

using namespace tile_flags;

constexpr uint8_t kKeptFlags = kUntextured | kLensRange | kLowConfidence | kGainMismatch;
constexpr uint8_t kRejected = kUntextured | kLensRange | kLowConfidence;

/// The least support a result needs: it falls as the defocus grows, and grows with the count.
int64_t SupportNeeded(const Params& params, const Params::UnitCheck& check, uint32_t n,
                      int32_t value) {
  const float d = std::fabs(params.shiftOffset * params.shiftGain * params.defocusGain / 2 +
                            static_cast<float>(value) / 16);
  const float f = d <= 8    ? 40
                  : d <= 16 ? 40 - 20 * (d - 8) / 8
                  : d <= 32 ? 20 - 10 * (d - 16) / 16
                            : 10;
  const int32_t root = static_cast<int32_t>(f * std::sqrt(static_cast<float>(n)) + 0.5f);
  return (int64_t{check.confidenceScale} * root) >> 8;
}

uint8_t CheckResult(const Params& params, uint32_t unit, const CellResult& result, float gain,
                    float gainLimit) {
  uint8_t flags = 0;
  if (params.checkTexture != 0 && result.flag == 0) flags |= kUntextured;
  if (params.checkLensRange != 0) {
    const int64_t target = int64_t{params.lensPosition} + result.value / 16;
    const bool outside = result.value >= -1024 && target < params.lensMax
                             ? target <= params.lensMin
                             : target >= params.lensMax;
    if (outside) flags |= kLensRange;
  }
  const Params::UnitCheck& check = params.unitCheck[unit];
  if (check.enable != 0) {
    const uint32_t n = result.weight / std::max<uint32_t>(check.countDivisor, 1);
    if (int64_t{result.support} < SupportNeeded(params, check, n, result.value)) {
      flags |= kLowConfidence;
    } else if (result.support < check.confidenceFloor && n < check.minCount) {
      flags |= kLowConfidence;
    }
  }
  if (params.gainCheck != 0 && gain >= gainLimit) flags |= kGainMismatch;
  return static_cast<uint8_t>(flags & ~(kVetoed | kValid));
}

void WriteTile(TileResult::CellSlot& slot, const CellResult& result, float gain, uint8_t flags,
               uint32_t unit) {
  const uint8_t kept = flags & kKeptFlags;
  slot.weight = result.weight;
  slot.support = result.support;
  slot.defocus = static_cast<float>(result.value) / 16;
  slot.gainError = gain;
  slot.blendWeight = 0;
  slot.flags = static_cast<uint8_t>(kept | unit * kUnit1 | (kept == 0 ? kValid : 0));
}

bool Takes(uint8_t preference, const TileResult::CellSlot& slot, float defocus) {
  const bool valid = (slot.flags & kValid) != 0;
  if (preference == 0) return !valid || slot.defocus < defocus;
  if (preference == 1) return !valid || slot.defocus > defocus;
  return !valid;
}

/// A pooled result offered to every tile of its w × w window.
void OfferToWindow(Context& context, const CellResult& result, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t unit) {
  const Params& params = context.params;
  const uint32_t tilesX = context.geometry.tilesX;
  const float defocus = static_cast<float>(result.value) / 16;
  const uint8_t blocking = result.flag > w * w / 2 ? kGainMismatch : kGainMismatch | kUntextured;
  for (uint32_t ty = y; ty < y + w; ++ty) {
    for (uint32_t tx = x; tx < x + w; ++tx) {
      TileResult::CellSlot& slot = context.output.tiles[ty * tilesX + tx].cell;
      if (params.objectRoi == 0 && (slot.flags & blocking) != 0) continue;
      if (!Takes(params.poolPreference, slot, defocus)) continue;
      slot.weight = result.weight;
      slot.support = result.support;
      slot.defocus = defocus;
      slot.flags = static_cast<uint8_t>((slot.flags & (kUntextured | kVetoed | kGainMismatch)) |
                                        unit * kUnit1 | kValid);
    }
  }
}

}  // namespace

void CellTileResults(Context& context, float gainLimit) {
  const Geometry& g = context.geometry;
  const Params& params = context.params;
  for (uint32_t unit = 0; unit < 2; ++unit) {
    const int32_t w = params.poolWindow[unit];
    if (w <= 0 || w > g.tilesY || w > g.tilesX) continue;
    const uint32_t window = static_cast<uint32_t>(w);
    for (uint32_t y = 0; y + window <= g.tilesY; ++y) {
      for (uint32_t x = 0; x + window <= g.tilesX; ++x) {
        const uint32_t index = y * g.tilesX + x;
        const CellResult& result = context.output.cellResults[unit][index];
        const float gain = maxChannelGainMismatch(g.patternKind, context.output.channelSums[index]);
        const uint8_t flags = CheckResult(params, unit, result, gain, gainLimit);
        if (window == 1) {
          WriteTile(context.output.tiles[index].cell, result, gain, flags, unit);
        } else if ((flags & kRejected) == 0) {
          OfferToWindow(context, result, x, y, window, unit);
        }
      }
    }
  }
}

}  // namespace PDAF::PixelEngine::pass
