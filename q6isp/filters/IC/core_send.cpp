// What the core filter posts for a frame: the frame with its buffers on output 0 and its side
// outputs (lens controller, depth, lens shading, tone mapping), the statistics outputs with their
// acknowledgement waits and the AFE output. Every message is a buffer message with the channel's
// shared frame-information record as its data (length byte 0xA0), the tone-mapping output's
// without it (0x78, D1). Posting reserves each buffer for the receiver.
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/wire/frame_extra_info.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

using q6isp::sMetaData;
using q6isp::core::CoreFlagsOf;
using q6isp::core::sCoreFrameFlags;
namespace out = q6isp::core::core_output;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

/// The lens-shading table's words (the lens-shading filter's output record).
namespace lsc_table {
inline constexpr size_t kUseCurrent = 147872;  ///< Not 0: output 0 takes the current table.
inline constexpr size_t kKey = 147876;         ///< 16 bytes.
inline constexpr size_t kKeyBytes = 16;
inline constexpr size_t kSettings = 147892;  ///< Two words of the record's lens-shading settings.
}  // namespace lsc_table

/// The statistics and AFE acknowledgement waits, kernel ticks.
constexpr os::Timeout kStatisticsWait = 10;
constexpr os::Timeout kAfeWait = 3;
/// The lens-shading slot of the pipeline-decimation service.
constexpr uint16_t kLensShadingSlot = 20;
/// Bit 1 of the stream-debug word logs each frame sent.
constexpr uint32_t kDebugFrames = 1u << 1;
/// The projector's filler frame: bit 0 of its mode's control word.
constexpr uint32_t kFillerFrame = 0x1;
constexpr uint32_t kCameraDepth = 5;

template <size_t N>
using Slots = std::array<CBuffer*, N>;
}  // namespace

int CImageCaptureCore::PostOn(size_t port, std::span<CBuffer* const> buffers, uint8_t length) {
  CPipe* const pipe = OutputGet(port);
  if (pipe == nullptr) return -1;
  const std::span<const std::byte> data = length == q6isp::wire::kFrameMessageWithExtraInfo
                                              ? base::BytesOf(frameInfo_)
                                              : std::span<const std::byte>{};
  const vrnMsg message = vrnMsg::Buffers(counters_.outputSequence++, buffers, data);
  return pipe->Post(message, os::kNoWait) == 0 ? 0 : -1;
}

void CImageCaptureCore::PostAndWait(size_t port, std::span<CBuffer* const> buffers,
                                    os::Timeout ticks, const char* caller, bool emptyOnTimeout) {
  const uint64_t start = IspTimeCodeGet();
  const os::Semaphore answer = EventGet(eCoreEvent::kAckReady);
  if (PostOn(port, buffers, q6isp::wire::kFrameMessageWithExtraInfo) != 0) return;
  if (os::Wait(answer, ticks)) return;
  VRN_ERROR("%s %s zirSemaWait timeout! %llu\n", NameGet(), caller,
            static_cast<unsigned long long>(IspTimeCodeToMicroSeconds(IspTimeCodeGet() - start)));
  if (!emptyOnTimeout) return;
  // The consumer that did not answer gets a message of as many empty buffers.
  Slots<7> empty{};
  (void)PostOn(port, empty, q6isp::wire::kFrameMessageWithExtraInfo);
}

int CImageCaptureCore::CaptureDataSend(CBuffer* metadata) {
  const sMetaData* const record =
      metadata != nullptr ? reinterpret_cast<const sMetaData*>(metadata->DataGet().data())
                          : nullptr;
  // Step 1: the depth camera sends raw and host metadata only.
  if (channel_ == kCameraDepth) {
    const Slots<2> slots{lineState_.rawBuffer, held_.hostMetadata};
    if (PostOn(out::kDepth, slots, q6isp::wire::kFrameMessageWithExtraInfo) != 0) {
      VRN_WARNING("%s: sink falls behind\n", NameGet());
    }
    frameSending_ = 1;
    return 0;
  }
  // Step 2: the lens controller, without the frame's record when the frame itself was not
  // captured (its record says so) or an arm was missed.
  if ((focus_ != nullptr || ois_ != nullptr) && streamingStarted_ != 0 && !ReplayActive() &&
      OutputGet(out::kLensController) != nullptr && held_.hostMetadata != nullptr) {
    const bool sent =
        record != nullptr && CoreFlagsOf(*record).capture != 0 && counters_.missedArmCount == 0;
    const Slots<7> slots{nullptr,        sent ? metadata : nullptr, held_.hostMetadata,
                         held_.metadata, held_.nextMetadata,        held_.secondHostMetadata,
                         nullptr};
    if (PostOn(out::kLensController, slots, q6isp::wire::kFrameMessageWithExtraInfo) != 0) {
      VRN_WARNING("%s: LensController falls behind\n", NameGet());
    }
  }
  if (record == nullptr) return -1;
  const sCoreFrameFlags flags = CoreFlagsOf(*record);
  // Step 3.
  if (flags.capture == 0 || counters_.missedArmCount != 0) return 0;
  // Step 4: a projector filler frame goes nowhere.
  if (StrobeIsProjector() && (record->tail.appliedProjector.flags.get() & kFillerFrame) != 0) {
    frameSending_ = 1;
    return 0;
  }
  LensShadingSend(metadata, *record);  // Steps 5 and 7.
  // Step 6.
  if (OutputGet(out::kToneMapping) != nullptr && held_.toneMapping != nullptr) {
    const Slots<1> slots{held_.toneMapping};
    (void)PostOn(out::kToneMapping, slots, q6isp::wire::kFrameMessageWithoutExtraInfo);
    held_.toneMapping->Release();
    held_.toneMapping = nullptr;
  }
  // Step 8.
  if (OutputGet(out::kMain) != nullptr) {
    MainOutputPost(metadata, *record, flags);
  }
  frameSending_ = 1;  // Step 9.
  return 0;
}

void CImageCaptureCore::MainOutputPost(CBuffer* metadata, const sMetaData& record,
                                       const sCoreFrameFlags& flags) {
  if (statisticsInterval_ > 1) frameInfo_.bank = (frameTimes_.frameStartCount & 1) == 0 ? 1 : 0;
  if (held_.hostMetadata != nullptr) {
    const auto host = held_.hostMetadata->DataGet();
    const uint32_t offset = hostMetaLayout_.Offset(q6isp::wire::kSectionInput);
    if (auto* frame = base::View<q6isp::wire::sCIspMetaDataSharedInput>(
            host.subspan(std::min<size_t>(offset, host.size())))) {
      frame->vblankMarginCheck = flags.vblankCheck;
    }
  }
  const auto useCurrent = [&] {
    if (held_.lensShading == nullptr) return false;
    const auto table = held_.lensShading->DataGet();
    return held_.previousLensShading == nullptr ||
           (table.size() > lsc_table::kUseCurrent && table[lsc_table::kUseCurrent] != std::byte{0});
  };
  CBuffer* const lensShading = useCurrent() ? held_.lensShading : held_.previousLensShading;
  const bool splitPD = flags.splitPD != 0 &&
                       (lineState_.sdpConfig & sdp_config::kFrameHasData) != 0 &&
                       (lineState_.sdpConfig & sdp_config::kChannels & 0x4) != 0;
  CBuffer* const side = flags.sifrFrame != 0 ? held_.sifr
                        : splitPD            ? lineState_.sideBandBuffer
                                             : nullptr;
  const Slots<10> slots{
      lineState_.rawBuffer,
      metadata,
      held_.hostMetadata,
      held_.secondHostMetadata,
      lensShading,
      lineState_.proxyBuffer,
      held_.statistics[0],
      flags.phaseDetect != 0 ? held_.splitPDCompanion : held_.statistics[1],
      side,
      streamingMode_ == q6isp::core::streaming_mode::kSifDma ? held_.lensShading : nullptr};
  if ((streamDebug_ & kDebugFrames) != 0) {
    const uint64_t rise = frameTimes_.frameStartTime;
    const uint64_t fall = frameTimes_.frameEndTime;
    CLogger::Print(
        "%s spd Frame[%d] sifr %d spd mode %x %d %s ptr %p delt %lld. Rvsync@%lld Fvsync@%lld\n",
        NameGet(), static_cast<int>(record.head.frameNumber.get()),
        static_cast<int>(flags.sifrFrame), lineState_.sdpConfig, static_cast<int>(flags.splitPD),
        splitPD ? "ON" : "OFF", static_cast<void*>(side), static_cast<long long>(fall - rise),
        static_cast<long long>(rise), static_cast<long long>(fall));
  }
  if (PostOn(out::kMain, slots, q6isp::wire::kFrameMessageWithExtraInfo) != 0) {
    ++counters_.droppedFrames;
    VRN_WARNING("%s: Processing not able to catch up, dropping frame #%d\n", NameGet(),
                static_cast<int>(record.head.frameNumber.get()));
  }
}

// Steps 5 and 7: the held table's change check and its output on pin 4.
void CImageCaptureCore::LensShadingSend(CBuffer* metadata, const sMetaData& record) {
  CBuffer* const table = held_.lensShading;
  bool changed = false;
  if (table != nullptr) {
    const auto bytes = table->DataGet();
    if (bytes.size() >= lsc_table::kSettings + 8) {
      changed = std::memcmp(bytes.data() + lsc_table::kKey, record.head.lensShadingGain,
                            lsc_table::kKeyBytes) != 0;
      std::memcpy(bytes.data() + lsc_table::kSettings, &record.head.lensShadingGain[0], 8);
    }
  }
  CPipelineDecimationService* const service = CPipelineDecimationService::instance;
  bool runs = true;
  if (service != nullptr) {
    float mean = 0;
    int32_t slot = -1;
    int32_t row = -1;
    runs = service->IsSlotReadyToRun(kLensShadingSlot, 0, record.head.frameNumber.get(), mean, slot,
                                     record.head.decimationFactor.get(), row);
  }
  const Slots<2> slots{metadata, table};
  if (runs && counters_.lscPending != 0 && CoreFlagsOf(record).lensShadingRequest != 0) {
    counters_.lscPending = 0;
    if (held_.previousLensShading != nullptr) held_.previousLensShading->Release();
    // The pending reference stays with the table as the previous one.
    held_.previousLensShading = table;
    if (OutputGet(out::kLensShading) != nullptr) {
      (void)PostOn(out::kLensShading, slots, q6isp::wire::kFrameMessageWithExtraInfo);
      if (changed) counters_.lscSent = 1;
    }
  } else if (changed && counters_.lscSent == 0 && OutputGet(out::kLensShading) != nullptr) {
    (void)PostOn(out::kLensShading, slots, q6isp::wire::kFrameMessageWithExtraInfo);
    counters_.lscSent = 1;
  }
}

int CImageCaptureCore::CaptureDataSend2Stat(CBuffer* /*unused*/, CBuffer* second) {
  if (OutputGet(out::kStat0) == nullptr || currentMeta_ == nullptr) return 0;
  // A zero interval allows only frame-start count 0.
  const uint32_t count = frameTimes_.frameStartCount;
  const bool due = statisticsInterval_ == 0 ? count == 0 : count % statisticsInterval_ == 0;
  if (!due || CoreFlagsOf(*currentMeta_).skipped != 0) return 0;
  Slots<7> slots{second,
                 held_.metadata,
                 held_.hostMetadata,
                 held_.highRangeToneSetting,
                 held_.lensShading,
                 nullptr,
                 held_.statistics[0]};
  PostAndWait(out::kStat0, slots, kStatisticsWait, "CaptureDataSend2Stat", true);
  if (OutputGet(out::kStat1) != nullptr) {
    slots[6] = held_.statistics[1];
    PostAndWait(out::kStat1, slots, kStatisticsWait, "CaptureDataSend2Stat", true);
  }
  return 0;
}

int CImageCaptureCore::CaptureDataSend2AFEProc(CBuffer* metadata) {
  if (OutputGet(out::kAfeProc) == nullptr) return 0;
  const Slots<1> slots{metadata};
  PostAndWait(out::kAfeProc, slots, kAfeWait, "CaptureDataSend2AFEProc", false);
  return 0;
}
