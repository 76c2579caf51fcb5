// A channel's local tone-mapping grid for a rectangle, and the regions that follow its raw size:
// the raw noise filter's optical centre and the vision resize's input crop and output.
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_settings.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"

namespace {

// The grid needs at least this much image.
constexpr uint32_t kLtmLeastWidth = 544;
constexpr uint32_t kLtmLeastHeight = 416;
/// The gain grid's cells, pixels a side.
constexpr uint32_t kGainCell = 8;
// The vision resize's output when none is set, and the flow kind that uses it.
constexpr uint16_t kVisionWidth = 216;
constexpr uint16_t kVisionHeight = 256;
constexpr uint32_t kVisionFlowKind = 1;

struct GainGrid {
  uint32_t width;
  uint32_t height;
};

}  // namespace

int CDSControllerQ8::UpdateLTMParam(unsigned long channel, const q6isp::wire::sBTRect& rectangle) {
  const uint32_t width = rectangle.width;
  const uint32_t height = rectangle.height;
  if (width < kLtmLeastWidth || height < kLtmLeastHeight) return 0;
  const q6isp::sLtmBlockLayout layout = q6isp::CLTMComputeLTM52::GetLTMBlockSize(width, height);
  int result = noiClrProc_->LTMGridConfig(channel, &layout);
  const GainGrid gain{.width = width / kGainCell, .height = height / kGainCell};
  result |= noiClrProc_->LTMCompGainConfig(channel, &gain);
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  const uint32_t mode = info.switches.ltmToneCurveSelect;
  if (width == life.ltmWidth && height == life.ltmHeight && mode == life.ltmMode) return result;
  if (auto* ltm = static_cast<CLTM*>(info.ltmFilter)) {
    result |= ltm->InitParamsSet(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                 static_cast<eLTMMode>(mode));
  }
  life.ltmWidth = static_cast<uint16_t>(width);
  life.ltmHeight = static_cast<uint16_t>(height);
  life.ltmMode = mode;
  return result;
}

int CDSControllerQ8::ProcWindowRegionSet(unsigned long channel, int) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  const uint32_t rawWidth = info.zoom.rawImageWidth;
  const uint32_t rawHeight = info.zoom.rawImageHeight;
  int result = bayerProc_->RNFOptCenterSet(channel, rawWidth / 2, rawHeight / 2);
  const q6isp::wire::sBTRect fscl{
      .x = 0, .y = 0, .width = info.zoom.fsclOutputSize[0], .height = info.zoom.fsclOutputSize[1]};
  result |= UpdateLTMParam(channel, fscl);
  if (q.lifecycle.flowKind != kVisionFlowKind) return result;
  if (q.visionResizeWidth == 0 || q.visionResizeHeight == 0) {
    q.visionResizeWidth = kVisionWidth;
    q.visionResizeHeight = kVisionHeight;
  }
  if (q.visionResizeCrop.width == 0 || q.visionResizeCrop.height == 0) {
    // The largest centred crop of the output's aspect, both sides even.
    uint32_t width = rawWidth;
    uint32_t height = rawWidth * q.visionResizeHeight / q.visionResizeWidth;
    if (height > rawHeight) {
      height = rawHeight;
      width = rawHeight * q.visionResizeWidth / q.visionResizeHeight;
    }
    width &= ~1u;
    height &= ~1u;
    q.visionResizeCrop = {.x = static_cast<int32_t>((rawWidth - width) / 2),
                          .y = static_cast<int32_t>((rawHeight - height) / 2),
                          .width = width,
                          .height = height};
  }
  return result;
}
