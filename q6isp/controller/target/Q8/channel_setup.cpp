// A channel's generation pools and graph hardware, around the two-channel layer's set-up and
// tear-down. The six phase-detection shift pools carry their slot number, so every channel's
// have the same names; the pool manager tells them apart by index (31 per channel).
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/link/CBufferPoolDynamicManager.h"

namespace {

constexpr size_t kShiftSlotFirst = 12;
constexpr size_t kShiftSlotLast = 17;

struct NamedSlot {
  const char* suffix;
  size_t slot;
};
/// Named with the channel number.
constexpr NamedSlot kChannelPools[] = {
    {"CapturePDCRaw", 22},   // focus-pixel raw frames
    {"CaptureFPCData", 23},  // focus-pixel data
    {"VIORaw", 24},          // visual-inertial raw frames
    {"AiCamSeg", 25},        // AI-camera segmentation
};

}  // namespace

void CDSControllerQ8::ChannelPoolsCreate(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  auto create = [&](const vrn::Name& name, size_t slot) {
    info.pools.slot[slot] =
        new CBufferPoolDynamic(name, this, poolManager_, channel * q6isp::kPoolsPerChannel + slot,
                               kChannelPoolDescriptors, {}, {.cached = sharedCached_});
  };
  for (size_t slot = kShiftSlotFirst; slot <= kShiftSlotLast; ++slot) {
    create(NameAppend("PDEShifts", static_cast<int>(slot)), slot);
  }
  for (const NamedSlot& pool : kChannelPools) {
    create(NameAppend(pool.suffix, static_cast<int>(channel)), pool.slot);
  }
}

void CDSControllerQ8::ChannelPoolsDestroy(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  for (size_t slot = kShiftSlotFirst; slot <= kShiftSlotLast; ++slot) {
    delete info.pools.slot[slot];
    info.pools.slot[slot] = nullptr;
  }
}

int CDSControllerQ8::ChannelSetup(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  ChannelPoolsCreate(channel);
  flowQ8_->Init(channel);
  flowQ8_->WaitHardware(channel);
  info.backEndInited = true;
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_HW_INITED);
  flowQ8_->BindICMotionCapture(channel);
  ChannelInfoQ4Get(channel)->visionResize = flowQ8_->ChannelDescrQ8Get(channel).hVisionRes;
  return CDSControllerQ4::ChannelSetup(channel);
}

int CDSControllerQ8::ChannelTearDown(unsigned long channel) {
  CDSControllerQ4::ChannelTearDown(channel);
  flowQ8_->TeardownHardware(channel);
  flowQ8_->DeInit(channel);
  ChannelPoolsDestroy(channel);
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  info.backEndInited = false;
  info.setUp = false;
  info.config.sensorConfig = kNoSelection;
  return 0;
}
