// The per-frame mode handlers of the classic capture filter, which the main machine calls once a
// frame's mode is chosen: DMA, on-the-fly, DMA with on-the-fly, second-readout DMA, standby and a
// skipped frame, and the re-arm after an arming that failed.
#include "base/arithmetic.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr uint32_t kImageStream = 0x8000;  ///< The sensor's stream information is valid.

// Values for the streaming-mode field of the frame's stream word. They are not flags to be
// combined: DMA with on-the-fly is 4, not 1 | 2.
enum eFrameMode : uint64_t { kModeDma = 1, kModeOtf = 2, kModeDmaOtf = 4 };

}  // namespace

// Asks for the raw buffer first and remembers the outcome, since the rest of the frame has to be
// set up either way. The processing front end is configured before the sensor interface is
// started, and the next metadata buffer is fetched last.
int CImageCaptureQ3::DMAModeGo() {
  const bool noRaw = RawBufferRequest(true) != 0;
  if (currentMeta_ != nullptr) {
    // The new mode is merged into the existing word, so its other fields are kept.
    currentMeta_->head.streamWord =
        stream_word::kStreamingMode.with(currentMeta_->head.streamWord.get(), kModeDma);
  }
  if ((lineState_.sdpConfig & kImageStream) != 0) {
    CaptureDataSend2Stat(held_.metadata, nullptr);
    CaptureDataSend2AFEProc(held_.metadata);
  }
  if (VisionResizeWanted()) VisionResizeSetup();
  AFEProcSetup(currentMeta_);
  SensorInterfaceGo(static_cast<int>(SifIndexGet()));
  MetaBufferGet();
  // Without a raw buffer there is no DMA whose end could be awaited, so the event is posted here
  // to keep the machine moving. It comes after the set-up, not at the point where the request
  // failed.
  if (noRaw) CFSM::PostCallback(fsm_, ic_fsm::kDMAPartDone);
  return 0;
}

// Differs from DMAModeGo in sending the metadata on without testing the stream information, and in
// passing the frame on with CaptureDataSend instead of starting the sensor interface here.
int CImageCaptureQ3::DMAOTFModeGo() {
  const bool noRaw = RawBufferRequest(false) != 0;
  if (currentMeta_ != nullptr) {
    currentMeta_->head.streamWord =
        stream_word::kStreamingMode.with(currentMeta_->head.streamWord.get(), kModeDmaOtf);
  }
  CaptureDataSend2Stat(held_.metadata, nullptr);
  CaptureDataSend2AFEProc(held_.metadata);
  if (VisionResizeWanted()) VisionResizeSetup();
  CaptureDataSend(held_.metadata);
  if (noRaw) CFSM::PostCallback(fsm_, ic_fsm::kDMAPartDone);
  return 0;
}

int CImageCaptureQ3::OTFModeGo() {
  if (currentMeta_ != nullptr) {
    currentMeta_->head.streamWord =
        stream_word::kStreamingMode.with(currentMeta_->head.streamWord.get(), kModeOtf);
  }
  CaptureDataSend2Stat(held_.metadata, nullptr);
  CaptureDataSend2AFEProc(held_.metadata);
  CaptureDataSend(held_.metadata);
  return 0;
}

// Like DMAModeGo, but it sends nothing to the statistics side and fetches no metadata buffer.
int CImageCaptureQ3::SifDMAModeGo() {
  const bool noRaw = RawBufferRequest(true) != 0;
  if (currentMeta_ != nullptr) {
    currentMeta_->head.streamWord =
        stream_word::kStreamingMode.with(currentMeta_->head.streamWord.get(), kModeDma);
  }
  if ((lineState_.sdpConfig & kImageStream) != 0) CaptureDataSend2AFEProc(held_.metadata);
  if (VisionResizeWanted()) VisionResizeSetup();
  AFEProcSetup(currentMeta_);
  SensorInterfaceGo(static_cast<int>(SifIndexGet()));
  if (noRaw) CFSM::PostCallback(fsm_, ic_fsm::kDMAPartDone);
  return 0;
}

// The host metadata and both statistics buffers held for the frame are released before the
// interface is disarmed; a metadata buffer is still fetched, as in a skipped frame.
int CImageCaptureQ3::StandbyModeGo() {
  ReleaseHeld(held_.hostMetadata);
  ReleaseHeld(held_.statisticsSide[0]);
  ReleaseHeld(held_.statisticsSide[1]);
  SensorInterfaceUnArm();
  MetaBufferGet();
  return 0;
}

int CImageCaptureQ3::SkipOneFrameGo() {
  SensorInterfaceUnArm();
  MetaBufferGet();
  return 0;
}

int CImageCaptureQ3::ReadyToArm(bool dma) {
  const int armed = SensorInterfaceGo(static_cast<int>(SifIndexGet()));
  MetaBufferGet();
  // Bit 0 of the result means armed: 1 or 3 posts nothing, 0 or 2 posts the failure event for the
  // path the caller named.
  if ((armed & 1) == 0) {
    CFSM::PostCallback(fsm_, dma ? ic_fsm::kArmFailedDMA : ic_fsm::kArmFailedStandby);
  }
  return 0;
}

// The raw-resize setting is enough by itself. Otherwise the frame's record must carry both the
// vision mark and the second-readout mark, and without a record the answer is false.
bool CImageCaptureQ3::VisionResizeWanted() const {
  if (visionRawResize_ != 0) return true;
  return currentMeta_ != nullptr && currentMeta_->head.vision != 0 &&
         currentMeta_->tail.secondReadoutMark != 0;
}

void CImageCaptureQ3::StreamStatePowerUp(int32_t startupFrames) {
  MetaBufferRelease();
  BuffersRelease();
  templateRecord_ = nullptr;
  frameInfo_ = &ownFrameInfo_;
  // All ones stands for no frame yet, which keeps the start distinct from a real count of 0.
  frameTimes_.frameStartCount = 0xFFFFFFFF;
  frameTimes_.processedCount = 0xFFFFFFFF;
  frame_.firstFrames = startupFrames;
}

// Lighter than StreamStatePowerUp: held buffers and the frame-start and processed counts stay as
// they are.
void CImageCaptureQ3::StreamStateReset() {
  templateRecord_ = nullptr;
  frame_.newFrameCount = 0;
  frame_.errorFlags = 0;
}
