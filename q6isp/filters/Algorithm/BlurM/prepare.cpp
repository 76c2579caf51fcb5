// The preparation of a frame's measurement: which pyramid level to measure on, where the three
// objects and their tiles lie on each level, and each object's edge threshold. The centre region
// is always measured; a face region (window 0) when one is given and small enough; a touch region
// (windows 0 to 15) when one is given.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "q6isp/filters/Algorithm/BlurM/prepare_steps.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

using wire::BlurM::kLevels;
using wire::BlurM::kObjects;

constexpr float kReferenceArea = 562900.0F;  ///< Pixels.
constexpr float kLevelRatio = 0.3F;

/// The level in use: the finest whose next coarser level is still too small, but never past 2.
uint8_t LevelInUse(const Context& context) {
  float ratio[kLevels];
  for (size_t l = 0; l < kLevels; ++l) {
    const uint32_t area = context.inputs[l].width * context.inputs[l].height;
    ratio[l] = static_cast<float>(area) / kReferenceArea;
  }
  if (ratio[0] < kLevelRatio || ratio[1] < kLevelRatio) return 0;
  return ratio[2] >= kLevelRatio ? 2 : 1;
}

void CopyHeader(Context& context) {
  auto& copy = context.layout.frame;
  copy.channel = static_cast<int16_t>(context.channel.get());
  copy.frameNumber = context.frameNumber;
  copy.POS = context.POS;
  copy.lensUpdate = context.lensUpdate;
  copy.LUX = context.LUX;
  copy.isDEFAULT = context.isDEFAULT;
  copy.isFD = context.isFD;
  copy.isTTF = context.isTTF;
}

/// Lays out and thresholds each object that is valid on level `l`.
void PrepareLevel(Context& context, size_t l) {
  LevelParams& record = context.layout.levelParams[l];
  const Extent level{context.inputs[l].width, context.inputs[l].height};
  ResetObjects(record);
  StoreRegion(record, kDefault, DefaultRegion(level));
  StoreRegion(record, kFace, FaceRegion(context, level));
  StoreRegion(record, kTouch, TouchRegion(context, level));
  for (uint32_t k = 0; k < kObjects; ++k) {
    if (record.objectValid[k] != 1) continue;
    RoundRegion(record, k);
    LayOutTiles(record, k, level, context.logMask);
    record.blurTh[k] = EdgeThreshold(context, record, k);
    if (Printing(context.logMask)) PrintObject(context, record, l, k);
  }
}

}  // namespace

void Prepare(Context* context) {
  context->version = wire::BlurM::kContextVersion;
  context->word4 = 1;
  context->result = -1;
  CopyHeader(*context);
  context->layout.useLevel = LevelInUse(*context);
  const ThresholdModel model = ThresholdModelOf(context->channel);
  context->layout.blurThSlope = model.slope;
  context->layout.blurThOffset = model.offset;
  for (size_t l = 0; l < kLevels; ++l) PrepareLevel(*context, l);
}

}  // namespace q6isp::BlurM
