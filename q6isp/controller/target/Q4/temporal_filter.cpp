// The temporal filter's reference frame and the context switch's answer to the capture line.
#include <algorithm>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = "q6isp/controller/target/Q4/temporal_filter";
// Pixel formats of fewer bits are stored as if they had 14, so the reference's stride never falls
// below that depth.
constexpr uint32_t kLeastReferenceBits = 14;
constexpr uint32_t kReferenceFormat = 2;
constexpr uint8_t kReferenceConfigured = 2;

/// The reference frame's buffers as the noise and colour stage takes them.
struct ReferenceBuffers {
  // The type is local to this file, so BufConfig can take it only as an untyped address. The
  // order, widths and padding of the fields are therefore part of the agreement with the stage.
  uint64_t buffer;
  uint32_t stride;
  uint64_t secondBuffer;
  uint32_t secondSize;
  uint32_t width;
  uint32_t height;
  uint32_t format;  ///< 0: none.
};

}  // namespace

int CDSControllerQ4::TemporalFilterStart(unsigned long channel, uint32_t width, uint32_t height,
                                         bool allocate) {
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  const uint32_t bits = std::max(GetCTFDataBitDepth(ChannelInfoGet(channel)->config.pixelFormat),
                                 kLeastReferenceBits);
  // Bits are rounded up to whole bytes, then to a multiple of 64 that leaves at least 32 bytes
  // spare. A width of 1920 at 14 bits is 3360 bytes; 3360 + 95 = 3455, and 53 whole blocks of 64
  // make a stride of 3392.
  const uint32_t stride = ((bits * width + 7) / 8 + 95) / 64 * 64;
  const uint32_t size = stride * height;
  q.tfStride = stride;
  const hal::Address buffer = allocate ? imageFlow_->CTFBufferMalloc(channel, size, stride, true)
                                       : imageFlow_->CTFBufferMalloc(channel, size, 0, false);
  // Without a buffer the stage is not configured, and tfBuffer and tfState keep their former
  // values.
  if (buffer == hal::Address{}) {
    if (DbgLevelGet() > 9) VRN_ERROR("TF reference frame memory unavailable!");
    return static_cast<int>(0xFFFFFFFF);
  }
  q.tfBuffer = buffer.value();
  const ReferenceBuffers config{.buffer = q.tfBuffer,
                                .stride = stride,
                                .secondBuffer = q.tfSecondBuffer,
                                .secondSize = q.tfSecondBufferSize,
                                .width = width,
                                .height = height,
                                .format = kReferenceFormat};
  int result = noiClrProc_->BufConfig(channel, &config);
  result |= noiClrProc_->TFConfig(channel, q.tfConfigA, q.tfConfigB, q.motionHistoryOn != 0, true);
  q.tfState = kReferenceConfigured;
  return result;
}

int CDSControllerQ4::TemporalFilterStop(unsigned long channel, uint32_t, uint32_t) {
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  int result = 0;
  // The stage is switched off first and then given an empty description, so that it has let go of
  // the frame before the memory is freed below.
  if (q.tfEnabled) {
    result |= noiClrProc_->TFEnable(channel, false);
    const ReferenceBuffers none{};
    result |= noiClrProc_->BufConfig(channel, &none);
  }
  // A non-zero address marks a frame that is held. Clearing it makes a second stop free nothing.
  if (q.tfBuffer != 0) {
    result |= imageFlow_->CTFBufferFree(channel);
    q.tfBuffer = 0;
    q.tfStride = 0;
    q.tfState = 0;
  }
  return result;
}

// Motion history needs no work of its own here; TemporalFilterStart passes its switch to TFConfig.
int CDSControllerQ4::TemporalFilterMotionHistoryStart(unsigned long, uint32_t, uint32_t) {
  return 0;
}
int CDSControllerQ4::TemporalFilterMotionHistoryStop(unsigned long, uint32_t, uint32_t) {
  return 0;
}

int CDSControllerQ4::ContextSwitchNotificaitonProcess(unsigned long channel,
                                                      const sContextSwitchParams*) {
  // The switch's parameters are not read: the capture filter is only told true here and false by
  // ContextSwitchRejected.
  return ChannelInfoGet(channel)->captureFilter->ISPConfigured(channel, true);
}

void CDSControllerQ4::ContextSwitchRejected(unsigned long channel) {
  ChannelInfoGet(channel)->captureFilter->ISPConfigured(channel, false);
}
