// What comes back to the classic capture filter on its input pins: the exposure, focus and AWB
// results into the frame in work, the lens-shading and tone-mapping tables it forwards, motion
// samples for the host metadata, and the exposure filter's and depth side's data messages. Every
// buffer a pin does not keep is released.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/motion_samples.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr size_t kPinsPerChannel = 12;
constexpr size_t kAwbBlockBytes = sizeof(sAWBMetaData);
constexpr size_t kMotionErrorCountOffset = offsetof(sMotionDataMeta, errorCount);

enum ePin : size_t {
  kPinExposure = 0,
  kPinFocus = 1,
  kPinAwb = 2,
  kPinReprocess = 3,
  kPinLensShading = 4,
  kPinToneMapping = 5,
  kPinFurther = 6,
  kPinMotion = 7,
  kPinDepth = 9,
  kPinDhp = 11,
};

/// The data message kinds of the exposure filter, in the top nibble of word 0.
constexpr uint32_t kKindBrevant = 1;
constexpr uint32_t kKindFirstFrame = 2;
constexpr uint32_t kKindPause = 3;
constexpr uint32_t kDebugBrevant = 1u << 3;  ///< Of the stream-debug word.

void ReleaseAll(std::span<CBuffer*> buffers) {
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

bool Idle(const fsm::Machine* machine) { return machine == nullptr || CFSM::Get(machine) == 0; }

}  // namespace

void CImageCaptureQ3::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                      std::span<std::byte> /*extra*/) {
  if (input >= kPinsPerChannel) {
    ReleaseAll(buffers);
    return;
  }
  // A pin keeps at most its first buffer (the AWB pin also its companion); whatever else a
  // message brings is released here.
  const size_t kept = input == kPinAwb ? 2 : 1;
  if (buffers.size() > kept) {
    ReleaseAll(buffers.subspan(kept));
    buffers = buffers.first(kept);
  }
  CBuffer* first = buffers.empty() ? nullptr : buffers[0];
  switch (input) {
    case kPinExposure:
      if (first != nullptr) {
        AeControl(first->StatusGet(), first->DataGet().data(), false);
        first->Release();
      }
      return;
    case kPinFocus:
      if (first != nullptr) {
        AfControl(first->StatusGet(), first->DataGet().data());
        first->Release();
      }
      if (!Idle(fsmFlash_)) CFSM::PostCallback(fsmFlash_, 6);
      return;
    case kPinAwb:
      AwbInput(first, buffers.size() > 1 ? buffers[1] : nullptr);
      return;
    case kPinLensShading:
      LensShadingInput(first);
      return;
    case kPinToneMapping:
      ReleaseHeld(held_.toneMapping);
      held_.toneMapping = first;
      if (first != nullptr) frame_.ltmFrameWord = first->StatusGet();
      return;
    case kPinFurther:
      ReleaseHeld(held_.pin6);
      held_.pin6 = first;
      return;
    case kPinMotion:
      MotionInput(first);
      return;
    case kPinDhp:
      if (!(CFSM::Get(fsm_) == ic_fsm::kIdle && capture_.streamingStarted == 0)) {
        CLogger::Print("IC %s DHP buffer received: %p\n", NameGet(), static_cast<void*>(first));
      }
      ReleaseAll(buffers);
      return;
    default:
      // Pin 3's raw frames are re-processed only by a replay, which this line does not run;
      // pins 8 and 10 keep nothing.
      ReleaseAll(buffers);
      return;
  }
}

void CImageCaptureQ3::AwbInput(CBuffer* result, CBuffer* companion) {
  if (result != nullptr) {
    const auto data = result->DataGet();
    q6isp::sMetaData* record = currentMeta_;
    if (record != nullptr && CaptureExposureOf(*record).sequenceActive == 0 &&
        data.size() >= kAwbBlockBytes) {
      std::memcpy(&record->awb, data.data(), kAwbBlockBytes);
      const auto& applied = record->awb.calWBGain;
      record->head.colourGains = {applied[0], applied[1], applied[2], applied[3]};
    }
    const bool raised = !data.empty() && data[0] != std::byte{0};
    result->Release();
    if (companion != nullptr) {
      ReleaseHeld(held_.awbCompanion);
      held_.awbCompanion = companion;
    }
    if (raised) CFSM::PostCallback(fsmFlash_, 7);
  } else if (companion != nullptr) {
    ReleaseHeld(held_.awbCompanion);
    held_.awbCompanion = companion;
  }
  const uint32_t mode = static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
  if (sensor_ != nullptr && currentMeta_ != nullptr && mode != 5 && mode != 6) {
    const auto& applied = currentMeta_->awb.calWBGain;
    sensor_->UpdateHdrWB(applied[0].get(), applied[3].get());
  }
}

void CImageCaptureQ3::LensShadingInput(CBuffer* buffer) {
  if (CFSM::Get(fsm_) == ic_fsm::kIdle && capture_.streamingStarted == 0) {
    if (buffer != nullptr) buffer->Release();
    return;
  }
  // An empty slot takes the held table once more: one reference stands in for the message's,
  // the second is the hold's own.
  CBuffer* table = buffer != nullptr ? buffer : held_.lensShading;
  if (table == nullptr) return;
  if (buffer == nullptr) table->Retain();
  table->Retain();
  if (held_.lensShading != nullptr && held_.lensShadingTwice) held_.lensShading->Release();
  ReleaseHeld(held_.lensShading);
  held_.lensShading = table;
  held_.lensShadingTwice = true;
  const auto data = table->DataGet();
  frame_.lensShadingFrameWord = table->StatusGet();
  if (currentMeta_ != nullptr) {
    if (const auto gains = LensShadingGainsOf(data)) {
      currentMeta_->head.lensShadingGain[0] = (*gains)[0];
      currentMeta_->head.lensShadingGain[2] = (*gains)[1];
    }
  }
  held_.lensShadingForwarded = false;
}

void CImageCaptureQ3::MotionInput(CBuffer* buffer) {
  if (buffer == nullptr) return;
  const auto data = buffer->DataGet();
  if (!data.empty() && held_.hostMetadata != nullptr) {
    if (auto errors = base::Load<Le<uint32_t>>(data, kMotionErrorCountOffset)) {
      frame_.motionErrorCount = errors->get();
    }
    if (const auto record = base::Load<sMotionDataMeta>(data)) MotionSampleAppend(*record);
  }
  buffer->Release();
}

void CImageCaptureQ3::MotionSampleAppend(const sMotionDataMeta& record) {
  if (!hostMetaLayout_.Enabled(q6isp::wire::kSectionMotionSamples)) return;
  q6isp::capture::MotionSampleAppendTo(held_.hostMetadata->DataGet(),
                                       hostMetaLayout_.Offset(q6isp::wire::kSectionMotionSamples),
                                       record);
}

void CImageCaptureQ3::DataProcessor(size_t input, std::span<std::byte> payload) {
  const size_t pin = input % kPinsPerChannel;
  if (pin != kPinExposure && pin != kPinDepth) return;
  uint32_t words[4] = {};
  std::memcpy(words, payload.data(), std::min(payload.size(), sizeof(words)));
  if (pin == kPinDepth) {
    uint64_t word2 = 0;
    if (payload.size() >= 16) std::memcpy(&word2, payload.data() + 8, sizeof(word2));
    projector.PDESafetyUpdate(words[0], words[1], word2);
    return;
  }
  switch (words[0] >> 28) {
    case kKindFirstFrame:
      FirstFrameSettings(words);
      // The same four values are the projector's start override, used once by its next start.
      projector.OverrideInput(words[0], words[1]);
      return;
    case kKindPause:
      if (capture_.streamingStarted != 0) StreamPauseRequest(words[0]);
      return;
    case kKindBrevant:
      if ((projector.StreamDebug() & kDebugBrevant) != 0) {
        CLogger::Print(" %s CIC_INPUT_AE Brevant: %08x %08x\n", NameGet(), words[0], words[1]);
      }
      projector.ScannerInput(words[0], words[1]);
      return;
    default:
      return;
  }
}

void CImageCaptureQ3::FirstFrameSettings(const uint32_t* words) {
  sFirstFrameSettings& first = capture_.firstFrame;
  first.analogGain = static_cast<int16_t>(words[0] & 0xFFFF);
  first.strobeType = (words[0] >> 16) & 0xFF;
  first.exposureUs = words[1] & 0xFFFF;
  first.frameRate = words[1] >> 16;
  first.strobeWord = words[2];
  first.strobeSequenceWord = words[3];
  first.strobeSequenceMarker = words[3] != 0 ? 6 : 3;
  first.kept = {.strobeType = first.strobeType,
                .exposure = static_cast<int16_t>(words[1] & 0xFFFF),
                .frameRate = static_cast<int16_t>(words[1] >> 16),
                .gain = static_cast<int16_t>(words[0] & 0xFFFF)};
}
