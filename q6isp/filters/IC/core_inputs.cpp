// What arrives on the core filter's 12 input pins: exposure results and control words, focus and
// white-balance results, raw reprocessing requests, lens-shading and tone-mapping settings, the
// DHP setting and buffer, motion records and the depth engine's projector safety words. Every
// buffer message is released here unless a held reference takes it over; pins 8 to 10 expect no
// buffers, and any that come are released all the same.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/wire.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/filters/IC/motion_samples.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

using q6isp::sMetaData;
using q6isp::core::CoreFlagsOf;
namespace in = q6isp::core::core_input;

namespace {

/// The lens-shading table's words that the input takes.
constexpr size_t kLscCounter = 147868;
constexpr size_t kLscGainA = 147716;
constexpr size_t kLscGainB = 110700;
/// The tone-mapping setting's counter word.
constexpr size_t kLtmCounter = 96200;
/// The motion record's packet error count, which the filter keeps.
constexpr size_t kMotionErrorCountOffset = offsetof(sMotionDataMeta, errorCount);
/// Exposure control words: the kind in the top four bits of word 0.
constexpr uint32_t kKindShift = 28;
constexpr uint32_t kValueMask = 0x0FFF'FFFF;
enum eControlKind : uint32_t { kPresence = 1, kStartOverride = 2, kPause = 3 };
/// Bit 3 of the stream-debug word logs the presence scanner.
constexpr uint32_t kDebugPresence = 1u << 3;

void Release(CBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->Release();
  buffer = nullptr;
}

void ReleaseAll(std::span<CBuffer*> buffers) {
  for (CBuffer*& buffer : buffers) Release(buffer);
}

uint32_t WordAt(std::span<const std::byte> bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + sizeof(word) <= bytes.size())
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
  return word;
}
}  // namespace

void CImageCaptureCore::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                        std::span<std::byte> /*extra*/) {
  CBuffer* const first = buffers.empty() ? nullptr : buffers[0];
  switch (input) {
    case in::kExposure:
      if (first != nullptr) {
        const auto payload = first->DataGet().first(first->PlaneGet().payload);
        (void)AeControl(payload.size(), payload.data(), false);
      }
      break;
    case in::kWhiteBalance:
      WhiteBalanceInput(buffers);
      break;
    case in::kRawReprocess:
      if (BufferPoolGet(q6isp::core::core_pool::kMetadata) != nullptr && first != nullptr) {
        (void)RawImageProcess(first, held_.metadata, buffers.size() > 1 ? buffers[1] : nullptr,
                              buffers.size() > 2 ? buffers[2] : nullptr);
        MetaBufferGet();
      }
      break;
    case in::kLensShading:
      LensShadingInput(buffers);
      break;
    case in::kToneMapping:
      if (first != nullptr) {
        Release(held_.toneMapping);
        held_.toneMapping = first;
        buffers[0] = nullptr;
        counters_.ltmCounter = WordAt(first->DataGet(), kLtmCounter);
      }
      break;
    case in::kDhpSetting:
      if (first != nullptr) {
        Release(held_.dhp);
        held_.dhp = first;
        buffers[0] = nullptr;
      }
      break;
    case in::kMotion:
      MotionInput(buffers);
      break;
    case in::kDhpBuffer:
      if (!(stopState_ == q6isp::core::eStopState::kStopped && streamingStarted_ == 0)) {
        CLogger::Print("IC %s DHP buffer received: %p\n", NameGet(), static_cast<void*>(first));
      }
      break;
    default:
      // Focus results, and the pins that expect no buffers (8 to 10): nothing is kept.
      break;
  }
  ReleaseAll(buffers);
}

// Input 2: the 912-byte white-balance result, and the high-range tone setting that may follow.
void CImageCaptureCore::WhiteBalanceInput(std::span<CBuffer*> buffers) {
  CBuffer* const result = buffers.empty() ? nullptr : buffers[0];
  if (result != nullptr && currentMeta_ != nullptr) {
    const auto bytes = result->DataGet();
    sMetaData& record = *currentMeta_;
    if (CoreFlagsOf(record).wbLock == 0 && bytes.size() >= q6isp::core::kWhiteBalanceResultBytes) {
      std::memcpy(&record.awb, bytes.data(), q6isp::core::kWhiteBalanceResultBytes);
    }
    const auto& gains = record.awb.wbGain;
    record.head.colourGains = {gains[0], gains[1], gains[2], gains[3]};
    wbStored_ = 1;
    for (size_t i = 0; i < wbGains_.size(); ++i) wbGains_[i] = gains[i].get();
    if (!bytes.empty()) wbDoneFlags_ |= static_cast<uint8_t>(bytes[0]);
    if (streamingMode_ != q6isp::core::streaming_mode::kReprocess5 &&
        streamingMode_ != q6isp::core::streaming_mode::kReprocess6 && sensor_ != nullptr) {
      sensor_->UpdateHdrWB(gains[0].get(), gains[3].get());
    }
  }
  if (buffers.size() > 1 && buffers[1] != nullptr) {
    Release(held_.highRangeToneSetting);
    held_.highRangeToneSetting = buffers[1];
    buffers[1] = nullptr;
  }
}

// Input 4: the lens-shading table that later frames carry.
void CImageCaptureCore::LensShadingInput(std::span<CBuffer*> buffers) {
  if (stopState_ == q6isp::core::eStopState::kStopped && streamingStarted_ == 0) return;
  CBuffer* table = buffers.empty() ? nullptr : buffers[0];
  if (table == nullptr) {
    // A message without a buffer re-uses the current table.
    table = held_.lensShading;
    if (table == nullptr) return;
    table->Retain();
  } else {
    buffers[0] = nullptr;
  }
  // One reference for the table's later output on pin 4.
  table->Retain();
  if (held_.lensShading != nullptr) {
    if (counters_.lscPending != 0) held_.lensShading->Release();
    held_.lensShading->Release();
  }
  held_.lensShading = table;
  const auto bytes = table->DataGet();
  counters_.lscCounter = WordAt(bytes, kLscCounter);
  counters_.lscPending = 1;
  if (currentMeta_ != nullptr) {
    currentMeta_->head.lensShadingGain[0] = WordAt(bytes, kLscGainA);
    currentMeta_->head.lensShadingGain[1] = WordAt(bytes, kLscGainB);
  }
  counters_.lscSent = 0;
}

// Input 7: one motion sample appended to section 21 of both host-metadata buffers.
void CImageCaptureCore::MotionInput(std::span<CBuffer*> buffers) {
  CBuffer* const buffer = buffers.empty() ? nullptr : buffers[0];
  if (buffer == nullptr || held_.hostMetadata == nullptr) return;
  const auto data = buffer->DataGet();
  motionErrorCount_ = WordAt(data, kMotionErrorCountOffset);
  if (!hostMetaLayout_.Enabled(q6isp::wire::kSectionMotionSamples)) return;
  const auto record = base::Load<sMotionDataMeta>(data);
  if (!record) return;
  const size_t offset = hostMetaLayout_.Offset(q6isp::wire::kSectionMotionSamples);
  for (CBuffer* host : {held_.hostMetadata, held_.secondHostMetadata}) {
    if (host != nullptr) q6isp::capture::MotionSampleAppendTo(host->DataGet(), offset, *record);
  }
}

void CImageCaptureCore::DataProcessor(size_t input, std::span<std::byte> payload) {
  switch (input % in::kCount) {
    case in::kExposure: {
      const auto words = base::Load<std::array<uint32_t, 2>>(payload);
      if (words) ExposureWordsHandle((*words)[0], (*words)[1]);
      break;
    }
    case in::kDepthEngineSafety: {
      struct Safety {
        uint32_t first;
        uint32_t second;
        uint64_t time;
      };
      if (const auto words = base::Load<Safety>(payload)) {
        PDESafetyUpdate(words->first, words->second, words->time);
      }
      break;
    }
    default:
      break;
  }
}

void CImageCaptureCore::ExposureWordsHandle(uint32_t word0, uint32_t word1) {
  const uint32_t value = word0 & kValueMask;
  switch (word0 >> kKindShift) {
    case kPresence:
      if ((streamDebug_ & kDebugPresence) != 0) {
        CLogger::Print(" %s CIC_INPUT_AE Brevant: %08x %08x\n", NameGet(), value, word1);
      }
      projector.ScannerInput(value, word1);
      break;
    case kStartOverride:
      // The projector's start override, and what the next capture start takes: the strobe type,
      // the initial exposure (µs) and the pending frame rate (8.8); the initial analogue gain is
      // kept with the override.
      strobeOverride_[0] = (word0 >> 16) & 0xFF;
      strobeOverride_[1] = word0 & 0xFFFF;
      strobeOverride_[2] = word1 & 0xFFFF;
      strobeOverride_[3] = word1 >> 16;
      strobeType_ = strobeOverride_[0];
      manual_.initialExposure = strobeOverride_[2];
      manual_.requestedFrameRate = strobeOverride_[3];
      projector.OverrideInput(word0, word1);
      break;
    case kPause:
      if (streamingStarted_ != 0) StreamPauseControl(value);
      break;
    default:
      break;
  }
}
