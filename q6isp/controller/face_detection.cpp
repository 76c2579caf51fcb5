// Face detection of a channel: its state machine (disabled, enabled, running), the crop that the
// detector's window covers, the detector's input size, and the host's group 0x0D commands.
//
// This image has no face-detection processor: the window set validates, stores, sets input mode 0,
// recomputes the crop and answers 0; the offline stop stops and disables.
#include "q6isp/controller/face_detection.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"

namespace {

using namespace q6isp::controller;
using namespace q6isp::wire;

// The path is disabled, enabled, running and back by the same steps. The order of the values
// matters, because FDStop treats anything above kRunning as invalid.
enum State : uint32_t { kDisabled = 0, kEnabled = 1, kRunning = 2 };
// Bits of `enableMask`; both may be set together.
constexpr uint32_t kNeural = 1;
constexpr uint32_t kResizeFed = 2;
/// Controller properties the face-detection commands write.
constexpr uint32_t kAuxPyramidProperty = 0x1419;
constexpr uint32_t kDetectorsProperty = 0x1B14;
constexpr uint32_t kProperty1B19 = 0x1B19;
constexpr uint32_t kProperty1B18 = 0x1B18;
/// The least detector output, pixels.
constexpr uint32_t kLeastOutput = 128;
constexpr size_t kMetaBytes = 10752;

// Rounds down to an even number: 7 becomes 6.
uint32_t Even(uint32_t value) { return value & ~1u; }

/// The vision raw-resize field of the module's hardware information.
bool ResizeFed(const q6isp::sCICHwInfo& hw) { return hw.moduleDataE == 1; }

}  // namespace

// Does nothing unless the channel is disabled. The state advances only if the image flow accepts
// the mask, while the returned value is that of the hardware information read; the state, not the
// result, tells whether detection is enabled.
int CDSControllerBase::FDEnable(sDSCChannelInfo* info) {
  q6isp::sDSCFaceDetection& fd = info->fd;
  if (fd.state != kDisabled) return 0;
  const size_t c = static_cast<size_t>(info->channel);
  if ((fd.enableMask & (kNeural | kResizeFed)) != 0 && imageFlow_ != nullptr &&
      imageFlow_->FDEnable(c, fd.enableMask) == 0) {
    fd.state = kEnabled;
  }
  q6isp::sCICHwInfo hw{};
  if (info->captureFilter == nullptr) return -1;
  const int result = info->captureFilter->HwInfoGet(c, &hw, false);
  if ((fd.enableMask & kResizeFed) != 0 && ResizeFed(hw)) {
    (void)info->captureFilter->VisionRawResizeEnable(c, true);
    visionRawResizeForFaces_ = true;
  }
  return result;
}

// Undoes FDEnable. A running channel is refused with -1, so FDStop must have succeeded first.
int CDSControllerBase::FDDisable(sDSCChannelInfo* info) {
  q6isp::sDSCFaceDetection& fd = info->fd;
  if (fd.state == kDisabled) return 0;
  // Running detection is stopped first.
  if (fd.state == kRunning) return -1;
  const size_t c = static_cast<size_t>(info->channel);
  // The result is ignored: the channel ends up disabled whatever the image flow answers.
  if (imageFlow_ != nullptr) (void)imageFlow_->FDDisable(c, fd.enableMask);
  q6isp::sCICHwInfo hw{};
  if (info->captureFilter != nullptr && info->captureFilter->HwInfoGet(c, &hw, false) == 0 &&
      (fd.enableMask & kResizeFed) != 0 && ResizeFed(hw)) {
    (void)info->captureFilter->VisionRawResizeEnable(c, false);
    visionRawResizeForFaces_ = false;
  }
  fd.state = kDisabled;
  return 0;
}

// Answers 0 in every case. Only a move to kRunning shows that detection started.
int CDSControllerBase::FDStart(sDSCChannelInfo* info) {
  q6isp::sDSCFaceDetection& fd = info->fd;
  if (fd.state != kEnabled || imageFlow_ == nullptr) return 0;
  if (imageFlow_->FDStart(static_cast<size_t>(info->channel), fd.enableMask) == 0) {
    fd.state = kRunning;
  }
  return 0;
}

// Falls back to kEnabled, not kDisabled. If the image flow refuses, the state stays kRunning and
// the answer is still 0, but a following FDDisable then returns -1.
int CDSControllerBase::FDStop(sDSCChannelInfo* info) {
  q6isp::sDSCFaceDetection& fd = info->fd;
  if (fd.state == kDisabled || fd.state == kEnabled) return 0;
  if (fd.state > kRunning) return -1;
  if (imageFlow_ != nullptr &&
      imageFlow_->FDStop(static_cast<size_t>(info->channel), fd.enableMask) == 0) {
    fd.state = kEnabled;
  }
  return 0;
}

int CDSControllerBase::FDRecMappingReionSet(sDSCChannelInfo*) { return 0; }

// Turns the window, given in thousandths of the reference rectangle, into the pixel crop that
// ComputeFDParam works from. It must run again whenever the window, the reference or the input
// mode changes.
int CDSControllerBase::UpdateFDCrop(sDSCChannelInfo* info) {
  q6isp::sDSCFaceDetection& fd = info->fd;
  // Without a reference the rectangle is empty, and the minimum below leaves a 2 by 2 crop.
  const q6isp::wire::sBTRect reference =
      fd.reference != nullptr ? *fd.reference : q6isp::wire::sBTRect{};
  const uint32_t rx = static_cast<uint32_t>(reference.x.get());
  const uint32_t ry = static_cast<uint32_t>(reference.y.get());
  const uint32_t rw = reference.width;
  const uint32_t rh = reference.height;
  // Multiplying before dividing keeps the precision: a reference at x = 8 and 4000 wide with
  // window[0] = 250 gives 8 + 4000 * 250 / 1000 = 1008.
  uint32_t x = rx + rw * fd.window[0] / 1000;
  uint32_t y = ry + rh * fd.window[1] / 1000;
  uint32_t w = rw * fd.window[2] / 1000;
  uint32_t h = rh * fd.window[3] / 1000;
  // Input mode 1 moves the crop from the reference's coordinates into the domain that the
  // front-end rectangle is scaled to.
  if (fd.inputMode == 1) {
    const int32_t fx = static_cast<int32_t>(fd.frontEndRect[0]);
    const int32_t fy = static_cast<int32_t>(fd.frontEndRect[1]);
    const uint32_t fw = fd.frontEndRect[2];
    const uint32_t fh = fd.frontEndRect[3];
    const uint32_t dw = fd.domainSize[0];
    const uint32_t dh = fd.domainSize[1];
    // A start left of the front-end rectangle is pulled to its edge, which keeps the unsigned
    // difference from wrapping. With fx = 100, fw = 4000 and dw = 2000, x = 1100 becomes 2000 *
    // 1000 / 4000 = 500.
    x = base::DivideOrZero(dw * static_cast<uint32_t>(std::max(static_cast<int32_t>(x), fx) - fx),
                           fw);
    y = base::DivideOrZero(dh * static_cast<uint32_t>(std::max(static_cast<int32_t>(y), fy) - fy),
                           fh);
    // Limiting the size to the front-end rectangle first means the scaled size cannot exceed the
    // domain.
    w = base::DivideOrZero(std::min(w, fw) * dw, fw);
    h = base::DivideOrZero(std::min(h, fh) * dh, fh);
  }
  // Chip 4 gets a start that is a multiple of 4, others an even one: 1010 becomes 1008 or stays
  // 1010.
  fd.crop[0] = ChipIDGet() == 4 ? x & ~3u : x & ~1u;
  fd.crop[1] = Even(y);
  // At least 2, so the crop is never empty and ComputeFDParam has a non-zero height to divide by.
  fd.crop[2] = std::max(Even(w), 2u);
  fd.crop[3] = std::max(Even(h), 2u);
  return 0;
}

// Works in two steps: first the detector's input size, which keeps the crop's aspect ratio within
// the configured input size, then the source rectangle that matches this size. It changes nothing
// in the channel, and needs a crop already made by UpdateFDCrop.
void CDSControllerBase::ComputeFDParam(const sDSCChannelInfo* info, q6isp::wire::sBTRect* rect,
                                       uint32_t* outWidth, uint32_t* outHeight) const {
  const q6isp::sDSCFaceDetection& fd = info->fd;
  // `s` is the factor by which the aspect ratio changes on the way to the detector. The first code
  // raises it and the second lowers it, so equal codes cancel out; codes 2 and 1 give 4 * 0.5 = 2.
  float s = fd.scaleCode[0] == 2 ? 4.0f : fd.scaleCode[0] == 1 ? 2.0f : 1.0f;
  if (fd.scaleCode[1] == 2) s *= 0.25f;
  if (fd.scaleCode[1] == 1) s *= 0.5f;
  if (fd.doubling) s *= 2.0f;
  // Only the ratio of the two scalings matters here. A 4000 by 3000 source put out as 2000 by 1000
  // is scaled by 1/2 and 1/3, which multiplies `s` by 1.5.
  if (fd.fesSizeSet) {
    const float h = base::DivideOrZero(static_cast<float>(fd.fesOutput[0]),
                                       static_cast<float>(fd.sourceSize[0]));
    const float v = base::DivideOrZero(static_cast<float>(fd.fesOutput[1]),
                                       static_cast<float>(fd.sourceSize[1]));
    s *= base::DivideOrZero(h, v);
  }
  const uint32_t iw = fd.inputWidth;
  const uint32_t ih = fd.inputHeight;
  const float r =
      base::DivideOrZero(s * static_cast<float>(fd.crop[2]), static_cast<float>(fd.crop[3]));
  uint32_t width = 0;
  uint32_t height = 0;
  // Keep the product a multiple of 32 bytes.
  const auto trimmed = [](uint32_t a, uint32_t b) {
    // Only `b` is reduced; `a` stays. For 300 and 202 the product 60600 drops to 60576, 60576 /
    // 300 is 201, and the even result is 200.
    const uint32_t product = a * b;
    return (product & 0x1E) != 0 ? Even(base::DivideOrZero(product & ~0x1Fu, a)) : b;
  };
  // A picture wider than the configured input fills its width and the height follows. With a 640
  // by 480 input and r = 2 the size is 640 by 320.
  if (r > base::DivideOrZero(static_cast<float>(iw), static_cast<float>(ih))) {
    width = iw;
    height = Even(base::SaturateCast<uint32_t>(base::DivideOrZero(static_cast<float>(iw), r)));
    height = trimmed(width, height);
  } else {
    // Otherwise the height is filled: r = 1 with the same input gives 480 by 480.
    height = ih;
    width = Even(base::SaturateCast<uint32_t>(r * static_cast<float>(ih)));
    width = trimmed(height, width);
  }
  *outWidth = std::max(width, kLeastOutput);
  *outHeight = std::max(height, kLeastOutput);

  uint32_t rx = fd.crop[0];
  uint32_t ry = fd.crop[1];
  // The rectangle starts at least as large as the output, so a small crop is widened here rather
  // than enlarged for the detector.
  uint32_t rw = std::max(fd.crop[2], *outWidth);
  uint32_t rh = std::max(fd.crop[3], *outHeight);
  // The bounds must be in the same coordinates as the crop, which are the domain's in input mode
  // 1.
  const uint32_t bw = fd.inputMode == 1 ? fd.domainSize[0] : fd.sourceSize[0];
  const uint32_t bh = fd.inputMode == 1 ? fd.domainSize[1] : fd.sourceSize[1];
  // Dividing by `s` takes the output's aspect ratio back to the crop's coordinates.
  const float t = base::DivideOrZero(
      base::DivideOrZero(static_cast<float>(*outWidth), static_cast<float>(*outHeight)), s);
  // Either branch shortens the side that is too long for the ratio. With t = 2, a 2000 by 1010
  // rectangle becomes 2000 by 1000.
  if (t > base::DivideOrZero(static_cast<float>(rw), static_cast<float>(rh))) {
    rh = std::min(Even(base::SaturateCast<uint32_t>(base::DivideOrZero(static_cast<float>(rw), t))),
                  bh);
  } else {
    rw = std::min(Even(base::SaturateCast<uint32_t>(t * static_cast<float>(rh))), bw);
  }
  // A rectangle that runs over the edge is moved back, not cut: rx = 3000 with rw = 2000 in a
  // width of 4000 becomes 2000. One that fills the bounds starts at 0.
  if (rx + rw > bw) rx = bw > rw ? bw - rw : 0;
  if (ry + rh > bh) ry = bh > rh ? bh - rh : 0;
  rect->x = static_cast<int32_t>(rx);
  rect->y = static_cast<int32_t>(ry);
  rect->width = rw;
  rect->height = rh;
}

// The commands.

int FaceDetectionCommands::Start(CDSControllerBase& self, CommandCall& call) {
  (void)self.FDStart(call.info);
  return 0;
}

int FaceDetectionCommands::Stop(CDSControllerBase& self, CommandCall& call) {
  return self.FDStop(call.info);
}

int CDSControllerBase::FDConfigGet(sDSCChannelInfo* info,
                                   q6isp::wire::sCIspCmdChFaceDetectionConfigGet* reply) {
  const q6isp::sDSCFaceDetection& fd = info->fd;
  reply->state = fd.state;
  reply->maxFaceCount = fd.maxFaceCount;
  reply->faceCount = fd.faceCount;
  // The lower limit of 1 guards the division below against a line size of 0.
  const uint64_t line = std::max<size_t>(CMMU::cacheLineSize, 1);
  const uint64_t size = imageFlow_ != nullptr ? imageFlow_->FDBufferOutputSize() : 0;
  // Rounded up to whole cache lines: 1000 bytes with 64-byte lines are reported as 1024.
  reply->bufferSize = static_cast<uint32_t>((size + line - 1) / line * line);
  return 0;
}

int CDSControllerBase::FDConfigSet(sDSCChannelInfo* info,
                                   const q6isp::wire::sCIspCmdChFaceDetectionConfigSet* record) {
  info->fd.faceCount = record->faceCount;
  return 0;
}

int CDSControllerBase::FDInputSizeConfig(sDSCChannelInfo* info) {
  // No face-detection processor in this image: nothing to configure beyond the crop.
  info->fd.inputMode = 0;
  return UpdateFDCrop(info);
}

int FaceDetectionCommands::ConfigGet(CDSControllerBase& self, CommandCall& call) {
  return self.FDConfigGet(call.info, &call.As<sCIspCmdChFaceDetectionConfigGet>());
}

int FaceDetectionCommands::ConfigSet(CDSControllerBase& self, CommandCall& call) {
  auto& record = call.As<sCIspCmdChFaceDetectionConfigSet>();
  const auto copy = call.Copy<sCIspCmdChFaceDetectionConfigSet>();
  q6isp::sDSCFaceDetection& fd = call.info->fd;
  // The inner maximum keeps the upper limit from falling below 1, as std::clamp requires. With a
  // maximum of 10, a request of 0 becomes 1 and 25 becomes 10.
  const uint32_t count = std::clamp<uint32_t>(copy.faceCount, 1, std::max(fd.maxFaceCount, 1u));
  // Written back so that the host can read the count actually in use.
  record.faceCount = count;
  (void)self.FDConfigSet(call.info, &record);
  // Any one of the three detector bytes turns the single property on. The two properties after it
  // are inverted: a zero byte writes 1.
  const bool detectors = copy.detectors[0] != 0 || copy.detectors[1] != 0 || copy.detectors[2] != 0;
  (void)self.PropertyWrite(call.channel, kDetectorsProperty, detectors ? 1 : 0);
  (void)self.PropertyWrite(call.channel, kProperty1B19, copy.byte19 == 0 ? 1 : 0);
  (void)self.PropertyWrite(call.channel, kProperty1B18, copy.byte20 == 0 ? 1 : 0);
  return 0;
}

// ConfigDervo(0) is sent before the state is looked at, so it goes out even when FDDisable refuses
// a running channel.
int FaceDetectionCommands::Disable(CDSControllerBase& self, CommandCall& call) {
  if (self.imageFlow_ != nullptr) (void)self.imageFlow_->ConfigDervo(0, call.channel);
  return self.FDDisable(call.info);
}

int FaceDetectionCommands::Enable(CDSControllerBase& self, CommandCall& call) {
  const uint8_t request = call.Copy<sCIspCmdChFaceDetectionEnable>().mask;
  q6isp::sDSCFaceDetection& fd = call.info->fd;
  // Requests 1, 2 and 3 are stored as they are; a request with neither bit set selects both, so 0
  // becomes 3. The mask must be stored before FDEnable, which reads it.
  if ((request & 2) != 0) {
    fd.enableMask = (request & 1) | 2;
  } else {
    fd.enableMask = (request & 1) != 0 ? 1 : 3;
  }
  // Prints the host's request, which can differ from the stored mask.
  self.Print("[%s] CH = 0x%x   FDEnableMask 0x%x\n", self.NameGet(), call.channelWord, request);
  if ((fd.enableMask & kNeural) != 0) {
    self.Print("\x1b[31mDERVO Toggle On\x1b[39m\n");
    (void)self.PropertyWrite(call.channel, kAuxPyramidProperty, 1);
    if (self.imageFlow_ != nullptr) (void)self.imageFlow_->ConfigDervo(1, call.channel);
  }
  return self.FDEnable(call.info);
}

// Only stores the size; it takes effect when ComputeFDParam next reads it.
int FaceDetectionCommands::InputSet(CDSControllerBase&, CommandCall& call) {
  const auto record = call.Copy<sCIspCmdChFaceDetectionInputSet>();
  call.info->fd.inputWidth = record.width;
  call.info->fd.inputHeight = record.height;
  return 0;
}

int FaceDetectionCommands::Orientation(CDSControllerBase&, CommandCall& call) {
  if (call.info->captureFilter == nullptr) return -1;
  return call.info->captureFilter->SetImageOrientation(
      call.channel, call.Copy<sCIspCmdChFaceDetectionOrientation>().orientation);
}

int FaceDetectionCommands::OfflineStart(CDSControllerBase& self, CommandCall& call) {
  (void)self.FDEnable(call.info);
  (void)self.FDStart(call.info);
  // Both results are dropped. If enabling fails, FDStart finds the channel not enabled and does
  // nothing, and the host still gets 0.
  return 0;
}

int FaceDetectionCommands::OfflineStop(CDSControllerBase& self, CommandCall& call) {
  // No processor to stop offline: stop and disable.
  (void)self.FDStop(call.info);
  // Needs the stop above to have worked: a channel still running makes this answer -1.
  return self.FDDisable(call.info);
}

int FaceDetectionCommands::WindowSet(CDSControllerBase& self, CommandCall& call) {
  const auto record = call.Copy<sCIspCmdChFaceDetectionWindow>();
  const sCIspRectNormalized window{record.x, record.y, record.width, record.height};
  // Checked before anything is stored, so a bad window leaves the previous one in force. The
  // non-zero answer marks the command as failed.
  if (CDSControllerBase::WindowParamsValidate(window) != 0) {
    *call.detail = kDetailNotApplied;
    return 1;
  }
  // Without a sensor configuration the window is not kept; the command counts as done and only the
  // detail word tells the host.
  if (call.info->config.sensorConfig == CDSControllerBase::kNoConfiguration) {
    *call.detail = kDetailNotApplied;
    return 0;
  }
  q6isp::sDSCFaceDetection& fd = call.info->fd;
  fd.window[0] = record.x;
  fd.window[1] = record.y;
  fd.window[2] = record.width;
  fd.window[3] = record.height;
  return self.FDInputSizeConfig(call.info);
}

// Inverts UpdateFDCrop from the stored crop, so the host sees the window after alignment. On a
// reference 1000 wide at x = 0, a start of 333 was aligned to 332 and reads back as 332.
int FaceDetectionCommands::WindowGet(CDSControllerBase&, CommandCall& call) {
  if (call.info->config.sensorConfig == CDSControllerBase::kNoConfiguration) {
    *call.detail = kDetailNotApplied;
    return 0;
  }
  const q6isp::sDSCFaceDetection& fd = call.info->fd;
  uint32_t x = fd.crop[0];
  uint32_t y = fd.crop[1];
  uint32_t w = fd.crop[2];
  uint32_t h = fd.crop[3];
  // Takes the crop from the domain back to the reference's coordinates before the thousandths are
  // formed.
  if (fd.inputMode == 1) {
    const uint32_t dw = fd.domainSize[0];
    const uint32_t dh = fd.domainSize[1];
    x = fd.frontEndRect[0] + base::DivideOrZero(fd.frontEndRect[2] * x, dw);
    y = fd.frontEndRect[1] + base::DivideOrZero(fd.frontEndRect[3] * y, dh);
    w = base::DivideOrZero(w * fd.frontEndRect[2], dw);
    h = base::DivideOrZero(h * fd.frontEndRect[3], dh);
  }
  const sBTRect reference = fd.reference != nullptr ? *fd.reference : sBTRect{};
  // Signed, because the crop can start before the reference; such a start is reported as 0.
  const int64_t dx = int64_t{x} - reference.x.get();
  const int64_t dy = int64_t{y} - reference.y.get();
  auto& reply = call.As<sCIspCmdChFaceDetectionWindow>();
  // 64 bits wide, so that the products with 1000 do not overflow.
  const uint64_t rw = reference.width;
  const uint64_t rh = reference.height;
  reply.x = static_cast<uint16_t>(dx > 0 ? base::DivideOrZero(uint64_t(dx) * 1000, rw) : 0);
  reply.y = static_cast<uint16_t>(dy > 0 ? base::DivideOrZero(uint64_t(dy) * 1000, rh) : 0);
  reply.width = static_cast<uint16_t>(base::DivideOrZero(uint64_t{w} * 1000, rw));
  reply.height = static_cast<uint16_t>(base::DivideOrZero(uint64_t{h} * 1000, rh));
  return 0;
}

namespace {

/// Links host memory into a buffer of the dummy pool; null when a plane lies outside the host's
/// window or the pool has no free object.
CBuffer* LinkHost(CBufferPoolDynamicDummy* pool, uint64_t tag,
                  std::span<const sCIspCmdChFaceDetectionOffline::Plane> planes) {
  if (pool == nullptr || planes.empty()) return nullptr;
  vrn::Plane linked[2];
  for (size_t n = 0; n < planes.size(); ++n) {
    const hal::Address address{planes[n].address.get()};
    const uint32_t size = planes[n].size;
    // Every plane must pass before the pool is asked, so one bad plane means no buffer at all.
    if (!vrn::InHostWindow(address, size)) return nullptr;
    linked[n] = {.address = address, .size = size, .stride = planes[n].stride, .payload = size};
  }
  return pool->BufferLink(tag, std::span(linked, planes.size()));
}

}  // namespace

// Wraps the host's image and output memory as buffers, adds a metadata buffer and posts the three
// as one message to the offline pipe. The answer is always 0, even if a buffer could not be had or
// nothing was posted.
int FaceDetectionCommands::Offline(CDSControllerBase& self, CommandCall& call) {
  const auto record = call.Copy<sCIspCmdChFaceDetectionOffline>();
  const uint32_t kind = record.imageKind;
  CBuffer* image = nullptr;
  // Kind 1 has one plane and kind 0 has two. Any other kind leaves the image null, and the message
  // is still built.
  if (kind == 1 || kind == 0) {
    const sCIspCmdChFaceDetectionOffline::Plane planes[] = {record.plane0, record.plane1};
    image = LinkHost(self.dummyPool_, record.imageTag, std::span(planes, kind == 1 ? 1 : 2));
  }
  const uint16_t imageCode = kind == 1 ? 0x105 : 0x106;
  const sCIspCmdChFaceDetectionOffline::Plane output[] = {
      {record.outputAddress, record.outputSize, Le<uint32_t>{1}}};
  CBuffer* result = LinkHost(self.dummyPool_, record.outputTag, output);
  // Does not wait for a free buffer; when the pool is empty the message goes out without metadata.
  CBuffer* meta =
      call.info->pools.metaPool != nullptr ? call.info->pools.metaPool->Get(os::kNoWait) : nullptr;
  if (meta != nullptr) {
    meta->PayloadSet(kMetaBytes);
    // The size is checked before clearing, and clearing comes before the two stores, so every
    // other metadata byte is zero.
    if (auto bytes = meta->DataGet(0); bytes.size() >= kMetaBytes) {
      std::memset(bytes.data(), 0, kMetaBytes);
      (void)base::Store(bytes, Le<uint32_t>{1}, 4);
      (void)base::Store(bytes, Le<uint16_t>{imageCode}, 112);
    }
  }
  // The position tells the buffers apart, so a missing one stays in the list as null.
  CBuffer* const references[] = {image, meta, result};
  // The eight words after the request are zero.
  const uint32_t extra[10] = {1, record.request};
  // Kind 2, sequence 0, all 40 extra bytes significant.
  const vrnMsg message = vrnMsg::Buffers(0, references, std::as_bytes(std::span(extra)));
  if (call.info->offlineFDPipe != nullptr)
    (void)call.info->offlineFDPipe->Post(message, os::kNoWait);
  // Gives up this function's own references, whether or not the message was posted.
  for (CBuffer* buffer : references) {
    if (buffer != nullptr) buffer->Release();
  }
  return 0;
}
