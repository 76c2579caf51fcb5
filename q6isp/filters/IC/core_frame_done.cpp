// The end of each frame on the core filter (OneFrameDone): the split-phase-detection transition,
// the exposure's capture requests, the DMA output's completion, the previous record completed and
// sent, the projector's frame words, the frame's errors into the host metadata, and the release
// of the frame's buffers.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_frame_state.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

using q6isp::sMetaData;
using q6isp::core::CoreFlagsOf;
using q6isp::core::CoreFlagsSet;
using q6isp::core::eSplitPDState;
using q6isp::core::sCoreFrameFlags;
namespace mode = q6isp::core::streaming_mode;
namespace frame_error = q6isp::capture::frame_error;

namespace {

/// Bits 24 to 27 of the exposure-mode word: the group's go count.
constexpr uint32_t kGoCountMask = 0x0F00'0000;
/// Bit 0 of the projector options word keeps the frame-error flags 0x20 and 0x80 once 0x80 is set.
constexpr uint32_t kKeepErrorsOption = 0x1;
/// The strobe type of the time-of-flight emitter, and its torch control after a watchdog expiry.
constexpr uint32_t kTofEmitter = 12;
constexpr unsigned kTorchWatchdogOff = 6;
constexpr uint16_t kNoStrobePulses = 255;
/// "FSMReplay"'s event for a replayed frame done.
constexpr int kReplayDone = 1;

void Release(CBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->Release();
  buffer = nullptr;
}

sMetaData* RecordOf(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const auto bytes = buffer->DataGet();
  return bytes.size() >= sizeof(sMetaData) ? reinterpret_cast<sMetaData*>(bytes.data()) : nullptr;
}

uint64_t Us(uint64_t timeCode) { return timeCode / 6; }
}  // namespace

int CImageCaptureCore::OneFrameDone() {
  SplitPDTransition();                              // Step 1.
  CaptureRequestProcess();                          // Step 2.
  if (ReplayActive() && sifInputDma_ != nullptr) {  // Step 3.
    const bool compressed = q6isp::stream_word::kCompressedOutput.in(captureModeWord_);
    compressed ? sifInputDma_->CmpEnable(false) : sifInputDma_->Enable(false);
  }
  if (lineState_.rawBuffer != nullptr && held_.hostMetadata != nullptr) {  // Step 4.
    (void)SifCompressedSizeProcess(held_.hostMetadata);
  }
  // Step 5, by streaming mode.
  switch (static_cast<uint32_t>(streamingMode_)) {
    case mode::kSifDma: {
      CBufferPool* pool = BufferPoolGet(q6isp::core::core_pool::kMetadata);
      CBuffer* check = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
      if (check == nullptr || lineState_.rawBuffer == nullptr) {
        if (frameSkipApplied_ == 1) ++counters_.droppedFrames;
      } else {
        DmaOutputComplete();
        PreviousRecordSend();
      }
      Release(check);
      break;
    }
    case mode::kDmaOtf:
      DmaOutputComplete();
      break;
    case mode::kDma:
      DmaOutputComplete();
      if (lineState_.rawBuffer != nullptr) {
        PreviousRecordSend();
      } else if (frameSkipApplied_ == 1) {
        ++counters_.droppedFrames;
      }
      break;
    default:
      break;
  }
  ProjectorFrameDone();  // Step 6.
  FrameErrorsReport();   // Step 7.
  // Step 8: the raw buffer of a frame that may have missed its arm is kept for the next.
  if (held_.leftoverRaw == nullptr && lineState_.rawBuffer != nullptr && !ReplayActive()) {
    lineState_.rawBuffer->Retain();
    held_.leftoverRaw = lineState_.rawBuffer;
  }
  BuffersRelease();
  Release(held_.depth);
  ReplayFrameDone();  // Step 9.
  return 0;
}

// Step 1.
void CImageCaptureCore::SplitPDTransition() {
  if ((lineState_.sdpConfig & ~sdp_config::kMode) == 0) return;
  const uint64_t entry = IspTimeCodeGet();
  if (splitPDState_ == eSplitPDState::kDisableRequested) {
    if (sensor_ != nullptr) (void)sensor_->SplitPDEnable(false);
    splitPDState_ = eSplitPDState::kOff;
    splitPDFlag_ = 0;
    CLogger::Print("Disable SplitPD: %d @%llu %llu (%llu, %llu)\n", static_cast<int>(splitPDFlag_),
                   static_cast<unsigned long long>(Us(entry)),
                   static_cast<unsigned long long>(Us(IspTimeCodeGet())),
                   static_cast<unsigned long long>(Us(frameTimes_.frameStartTime)),
                   static_cast<unsigned long long>(Us(frameTimes_.frameEndTime)));
  } else if (splitPDState_ == eSplitPDState::kEnableRequested) {
    if (ReplayActive()) {
      splitPDFlag_ = 0;
    } else if (sensor_ != nullptr && sensor_->SplitPDEnable(true) == 0) {
      splitPDFlag_ = 1;
      splitPDState_ = eSplitPDState::kOn;
      lineState_.sdpConfig |= sdp_config::kIgnoreNextError;
    } else {
      splitPDFlag_ = 0;  // Tried again at the next frame end.
    }
    CLogger::Print("Enable SplitPD: %d @%llu %llu (%llu, %llu)\n", static_cast<int>(splitPDFlag_),
                   static_cast<unsigned long long>(Us(entry)),
                   static_cast<unsigned long long>(Us(IspTimeCodeGet())),
                   static_cast<unsigned long long>(Us(frameTimes_.frameStartTime)),
                   static_cast<unsigned long long>(Us(frameTimes_.frameEndTime)));
  }
}

// The output DMA's completion of the frame, by the capture mode word's compressed-raw flag; the
// SIFR plane too while the side stream runs.
void CImageCaptureCore::DmaOutputComplete() {
  CDMADrv* const dma = sifOutputDma_;
  if (dma == nullptr) return;
  const bool compressed = q6isp::stream_word::kCompressedOutput.in(captureModeWord_);
  compressed ? dma->CmpEnable(false) : dma->Enable(false);
  if (sifrActive_ == 0) return;
  dma->RegisterBankSelect(kRegisterBank1);
  compressed ? dma->CmpEnable(false) : dma->Enable(false);
  dma->RegisterBankSelect(kRegisterBank0);
}

// Step 5: the previous record completed, the next pre-fetched, the record sent.
void CImageCaptureCore::PreviousRecordSend() {
  sMetaData* const record = RecordOf(held_.previousMetadata);
  if (record == nullptr) return;
  record->head.timestamp = frameTimes_.frameStartTime;
  uint64_t word = record->head.streamWord.get();
  word = q6isp::stream_word::kStreamingMode.with(word, mode::kDma);
  const uint64_t pixelFormat = q6isp::stream_word::kPixelFormat.in(captureModeWord_);
  word = q6isp::stream_word::kPixelFormat.with(word, pixelFormat);
  word = q6isp::stream_word::kCompression.with(
      word, q6isp::stream_word::kCompression.in(captureModeWord_));
  record->head.streamWord = word;
  // The record's raw pixel format, which the flows take as their input's (as on the classic line).
  record->head.pixelFormat = static_cast<uint32_t>(pixelFormat);
  const uint32_t tag = record->sensor.frameTag.get();
  record->sensor.frameTag = (tag & ~kGoCountMask) | (sync_.frameSyncWord & kGoCountMask);
  sCoreFrameFlags flags = CoreFlagsOf(*record);
  flags.startup = counters_.startupCountdown > 0 ? 1 : 0;
  CoreFlagsSet(*record, flags);
  frameInfo_.bank = 0;
  MetaBufferNextGet();
  (void)CaptureDataSend(held_.previousMetadata);
  frameSending_ = 0;
}

// Step 6: the projector's frame words of the record.
void CImageCaptureCore::ProjectorFrameDone() {
  if (currentMeta_ == nullptr) return;
  projector.FrameDoneMeta(*currentMeta_);
  if (tofSensor_ != nullptr && strobe_ != nullptr && strobeType_ == kTofEmitter &&
      strobe_->WDTExpired() != 0) {
    strobe_->LEDTorchControl(kTorchWatchdogOff);
  }
}

// Step 9: a replay with frames left starts its next frame at once; at its last frame the host's
// buffers go back, the replay command is acknowledged and the replay machine is told it is done.
void CImageCaptureCore::ReplayFrameDone() {
  if (!ReplayActive()) return;
  ++counters_.replayProcessedFrames;
  const bool looping = replay_.mode != 0;
  if (replay_.frameIndex < replay_.frameCount) {
    // A replay that runs its frames once goes on to its next frame here too, as a looping one
    // does: during a replay a frame start begins no frame, so nothing else would, and its command
    // would wait for a last frame that never comes.
    if (stopState_ != q6isp::core::eStopState::kStopRequested) {
      NewFrameProcessing(static_cast<uint32_t>(streamingMode_));
    }
  } else {
    // What the replay held goes back: the host's buffers, and the last frame's host metadata
    // that it kept for the next frame, which there is not.
    ReplayRelease();
    if (replayDeferred_ != 0 || replay_.ackOnFrame != 0) {
      ReplayAcknowledge();
      replay_.ackOnFrame = 0;
    }
    // A replay from files stays the channel's replay source: each later start reads its files
    // again. One from host memory has just given back what it replays from, so it is over: frames
    // after it are live ones, and a later start begins none. The capture stop still stops either:
    // with the devices on the dummy bus no sensor frame ends that stop. The replay machine then
    // takes a queued request, which sets its own frame count.
    if (!looping) {
      if (replay_.inputType == static_cast<uint32_t>(eReplayInput::kHostBuffers)) {
        replay_.frameCount = 0;
        replayStopOwed_ = 1;
      }
      if (fsmReplay_ != nullptr) (void)CFSM::PostCallback(fsmReplay_, kReplayDone);
    }
  }
}

// Step 7: the strobe's pulse count and the frame-error flags into section 0.
void CImageCaptureCore::FrameErrorsReport() {
  if (held_.hostMetadata == nullptr) return;
  if (hostMetaLayout_.Enabled(q6isp::wire::kSectionProjector)) ProjectorMetaUpdate(false);
  const auto host = held_.hostMetadata->DataGet();
  const uint32_t frame = hostMetaLayout_.Offset(q6isp::wire::kSectionInput);
  if (frame != 0) {
    namespace input = q6isp::wire::input_section;
    const auto pulses = static_cast<uint16_t>(
        strobe_ != nullptr ? strobe_->StrobePulseCountGet(false) : kNoStrobePulses);
    (void)base::Store(host, base::Le<uint16_t>{pulses}, uint64_t{frame} + input::kStrobePulseCount);
    (void)base::Store(host, base::Le<uint16_t>{frameErrorFlags_},
                      uint64_t{frame} + input::kFrameErrorFlags);
  }
  if ((projectorOptions_ & kKeepErrorsOption) != 0 &&
      (frameErrorFlags_ & frame_error::kKeptOnFlag) != 0) {
    frameErrorFlags_ &= frame_error::kKeptMask;
  } else {
    frameErrorFlags_ = 0;
  }
}
