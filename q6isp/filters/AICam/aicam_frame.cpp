// One frame of a channel: the drops (bypass, decimation, wrong input), the set-up, the frame's
// input and controls, the processing context, and the stages that the frame runs.
#include <cmath>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/service/CServices.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/aicam_frame";

/// The frame's orientation, 0 to 3, from the newest gravity sample and the orientation of the
/// camera that the secondary record names (0 without one).
uint32_t Orientation(const CAICamMetaDervo2& writer) {
  // A missing service or a failed read also gives 0, which is a valid orientation too, so the
  // caller can't tell the two apart.
  if (CMotionService::instance == nullptr) return 0;
  float gravity[3] = {};
  if (CMotionService::instance->GetGravityByTs(0, gravity, true) != 0) return 0;
  const float x = gravity[0], y = gravity[1];
  const uint32_t camera =
      writer.HasSecondaryRecord()
          ? CServices::GetCameraOrientationByChannelId(writer.ChannelIdentifier())
          : 0;
  // The stronger axis decides, and a tie goes to y. Gravity (-0.9, 0.1) gives 0 with camera 0 and
  // 2 with camera 1; (0.1, -0.9) gives 1 whatever the camera.
  if (std::fabs(x) > std::fabs(y)) {
    return (x >= 0 && camera == 1) || (x < 0 && camera == 0) ? 0 : 2;
  }
  return y < 0 ? 1 : 3;
}

/// Full frame width and height from the message's extra bytes 4 and 6.
void FrameSize(std::span<std::byte> extra, uint32_t& width, uint32_t& height) {
  // With fewer than 8 extra bytes the size stays 0 x 0 and goes on to AcFrameInput::Initialize
  // like that.
  uint16_t w = 0, h = 0;
  if (extra.size() >= 8) {
    std::memcpy(&w, extra.data() + 4, sizeof(w));
    std::memcpy(&h, extra.data() + 6, sizeof(h));
  }
  width = w;
  height = h;
}

}  // namespace

void AcSetFrameInfo(CAICamProcDervo2::Resource& resource, const CAICamProcDervo2::ControlBlock& c,
                    uint32_t channel, const AcFrameInput& input, uint32_t orientation) {
  // The bit-perfect test replaces the detection size of the input by a fixed 597 x 448 in all
  // three controls, while the pyramid still comes from the real input.
  const bool bitPerfect = c.testBitPerfect != 0;
  const uint32_t width = bitPerfect ? 597 : input.detWidth;
  const uint32_t height = bitPerfect ? 448 : input.detHeight;
  resource.detControls[channel] = {width, height, orientation};
  resource.trkControls[channel] = {width, height, input.pyramid, orientation, c.restart, 0, 0};
  resource.attrControls[channel] = {width, height, input.pyramid, orientation};
}

void CAICamProcDervo2::DropFrame(std::span<CBuffer*> buffers) {
  // The entries are cleared through the reference, so a second call on the same span releases
  // nothing again. It would still count another finished frame. Completed frames come here too,
  // through ReleaseContext.
  for (CBuffer*& buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
  if (CDebugUtility::instance != nullptr) ++CDebugUtility::instance->finishedFrames;
}

// Levels 0-2 are planes 1-3 of the luma and chroma buffers.
void CAICamProcDervo2::SavePyramid(std::span<CBuffer*> buffers) {
  CDebugUtility* utility = CDebugUtility::instance;
  if (utility == nullptr || buffers.size() < kAcFrameBuffers) return;
  // This number counts received frames, whereas the detection input that PreProcessor saves in
  // live mode is numbered by processedFrames, so the two can differ for one frame.
  const int frame = static_cast<int>(utility->receivedFrames);
  for (int level = 0; level < static_cast<int>(AcFrameInput::kLevels); ++level) {
    for (const auto& [buffer, format] :
         {std::pair{buffers[kAcBufPyrY], "dervo/fr%06d-Y%d-s%zu.raw"},
          std::pair{buffers[kAcBufPyrUV], "dervo/fr%06d-C%d-s%zu.raw"}}) {
      if (buffer == nullptr) continue;
      const auto plane = buffer->DataGet(level + 1);
      if (plane.empty()) continue;
      resource_->TimedFileWrite(plane.data(), plane.size(), format, frame, level,
                                static_cast<size_t>(buffer->PlaneGet(level + 1).stride));
    }
  }
}

void CAICamProcDervo2::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                       std::span<std::byte> extra) {
  const size_t channel = ChannelOfIndex(input);
  // The span's buffers belong to this call until the context takes them over, so each early return
  // has to go through DropFrame.
  if (channel >= channels_) {
    DropFrame(buffers);
    return;
  }
  ControlBlock& control = *control_[channel];
  if (!buffers.empty() && buffers.size() > kAcBufPyrY && buffers[kAcBufPyrY] != nullptr &&
      CDebugUtility::instance != nullptr) {
    ++CDebugUtility::instance->receivedFrames;
  }
  // Buffer 1 goes back at once outside replay: nothing reads it but the replay path.
  if (control.offlineEvalMode == 0 && buffers.size() > kAcBufSecondary &&
      buffers[kAcBufSecondary] != nullptr) {
    buffers[kAcBufSecondary]->Release();
    buffers[kAcBufSecondary] = nullptr;
  }
  if (control.saveInputCount != 0 && control.offlineEvalMode == 0) SavePyramid(buffers);
  const uint64_t now = IspTimeCodeGet();
  if (control.receivedFrames == 0) control.startTime = now;
  ++control.receivedFrames;
  control.lastFrameTime = now;
  // The counter is already raised here: a decimation of 3 drops frames 3, 6 and 9, and 1 drops
  // every frame. Testing for 0 first also keeps the modulo from dividing by zero.
  if (control.bypassAiCam != 0 ||
      (control.frameDecimation != 0 && control.receivedFrames % control.frameDecimation == 0)) {
    DropFrame(buffers);
    return;
  }
  // The models are loaded by the first frame that gets past bypass and decimation, unless property
  // 0x1B0C has done it before.
  if (initialised_ == 0) {
    const int enabled = Enable();
    VRN_WARNING("AICAM load models in BufferProcessor");
    if (enabled < 0) {
      VRN_WARNING("AICAM enable failed");
      DropFrame(buffers);  // The next frame tries again.
      return;
    }
  }
  if (connectionLost_ != 0) {  // Until a channel start sets the networks up again.
    DropFrame(buffers);
    return;
  }
  Resource& resource = *resource_;
  CAICamMetaDervo2& writer = resource.writer;
  writer.Reset();
  // Past this test the buffer indexes need no further bounds checks.
  if (buffers.size() != kAcFrameBuffers) {
    VRN_ERROR("AICam: wrong input %zu %p", buffers.size(), static_cast<void*>(buffers.data()));
    VRN_ERROR("AICam: fr %d invalid inputs", -1);
    DropFrame(buffers);
    return;
  }
  if (buffers[kAcBufPyrUV] == nullptr) {
    VRN_WARNING("AICam: got a null AICAM_BUF_PYRUV");
    VRN_WARNING("AICam frSkip BYPASS fr %d", -1);
    DropFrame(buffers);
    return;
  }
  // Outside replay the secondary entry is null by now, because it was released above.
  writer.Initialize(buffers[kAcBufMetadata], buffers[kAcBufSecondary],
                    static_cast<uint32_t>(DbgLevelGet()));
  const q6isp::sMetaData* record = writer.FrameRecord();
  const uint8_t pixelFormat =
      record != nullptr ? record->aicam.pyramidPixelFormat : AcFrameInput::kNoMetadataFormat;
  uint32_t width = 0, height = 0;
  FrameSize(extra, width, height);
  // This refers to the input inside the context, so the later stages read what is filled in here
  // without a copy.
  AcFrameInput& frameInput = resource.context.input;
  if (!frameInput.Initialize(buffers, width, height, pixelFormat)) {
    VRN_ERROR("AICam: fr %d invalid inputs", static_cast<int>(writer.FrameNumber()));
    DropFrame(buffers);
    return;
  }
  (void)writer.AcquireDervoMeta(BufferPoolGet(channel, 0, 0), control.metaEnableReplay != 0);
  // From here on a host buffer may be held as well. DropFrame covers just the inputs, so the
  // failure paths below release the host buffer themselves.
  if (control.offlineEvalMode != 0 && !LoadReplay(frameInput)) {
    writer.HostBuffer() != nullptr ? writer.HostBuffer()->Release() : void();
    DropFrame(buffers);
    return;
  }
  // This follows the replay load, which is handed the same frameInput, so the controls take the
  // sizes and pyramid as they stand after it.
  AcSetFrameInfo(resource, control, static_cast<uint32_t>(channel), frameInput,
                 Orientation(writer));
  AcWindowInfo(channel, writer.FrameNumber(), DbgLevelGet() > 49 ? 200 : 0);

  const size_t index = resource.contextPool->Get();
  if (index == CIndexPool::invalidIndex) {
    VRN_WARNING("AICam frSkip noCtx fr %d", static_cast<int>(writer.FrameNumber()));
    if (writer.HostBuffer() != nullptr) writer.HostBuffer()->Release();
    DropFrame(buffers);
    return;
  }
  ProcessingContext& context = resource.context;
  control.lastFrameNumber = writer.FrameNumber();
  ++control.acceptedFrames;
  // Ownership of the inputs passes to the context. ReleaseContext gives them back, so this
  // function must not release them after this point.
  for (size_t i = 0; i < kAcFrameBuffers; ++i) context.inputs[i] = buffers[i];
  context.channel = static_cast<uint32_t>(channel);
  // The host buffer pointer now exists in both writers. FrameDone and NetworkTimedOut release and
  // forget it through the context's copy, so resource.writer must not release it as well.
  std::memcpy(static_cast<void*>(&context.writer), &writer, sizeof(writer));
  // ReleaseContext returns the inputs only while this is set, and RunFrame uses it to see whether
  // a time-out has already ended the frame.
  context.busy = 1;
  context.frameNumber = writer.FrameNumber();
  context.frame.frameNumber = writer.FrameNumber();
  // A frame on which neither detection nor saliency runs must start with zero counts, not with the
  // faces of the frame before.
  std::memset(&context.result, 0, sizeof(context.result));
  // ReleaseContext reads the pool index back from this word, so it must stay unchanged until the
  // frame ends.
  context.postMessage[0] = static_cast<uint32_t>(index);
  context.postMessage[1] = context.frameNumber;
  RunFrame(context, control);
}
