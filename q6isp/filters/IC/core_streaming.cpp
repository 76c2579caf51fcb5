// The core capture filter's stream start: alone (StartStreaming), as the slave of a synchronised
// group (StartStreamingSlave, StartStreamingSlaveVUpdate), and the device start they share, which
// prepares the sensor's stream descriptors and the link receiver's secondary streams, starts the
// sensor and, for a dot projector, the projector's first-frame timer. The first frame is armed
// here or by the arming event; the frame-done watchdog runs from here on.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_timing.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/frame_record.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr uint32_t kMainStreamValid = sdp_config::kMode;  ///< 0x8000.
constexpr size_t kSecondaryStreams = 3;
constexpr uint32_t kProjectorFirstFrameNs = 11'000'000;
constexpr uint32_t kTofInternalFrameSync = 4;
constexpr uint32_t kNoBracket = 0xFFFF'FFFF;

}  // namespace

int CImageCaptureCore::StartStreaming() {
  // Step 1.
  startStreamingAfterCapture_ = 0;
  ApplyPendingWindows();
  // Step 2.
  start_.configuredFrameRate = frameRate_;
  if (currentMeta_ != nullptr) currentMeta_->head.frameRate = frameRate_;
  const int result = StartDeviceStreaming(0, 0, 0, 0);
  // Step 3.
  if (result == 0 && !ReplayActive() && FirstFrameArmedAtStart()) {
    NewFrameProcessing(streamingMode_);
  }
  // Step 4.
  if (sensor_ != nullptr) (void)sensor_->StreamingStartSimulate();
  // Step 5.
  WatchdogRestart(watchdogMultiple_);
  streamingStarted_ = 1;
  KTraceMarker(KTRACE_EVENT_CH_STARTED);
  return 0;
}

int CImageCaptureCore::StartStreamingSlave(unsigned int frameLength, unsigned int exposure,
                                           unsigned int gain) {
  // Step 1.
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  if (config != nullptr) {
    frameRate_ =
        static_cast<uint16_t>(FrameRateOf(config->pixelClock, frameLength, config->lineLength));
  }
  start_.configuredFrameRate = frameRate_;
  uint32_t extra = 0;
  if (sMetaData* record = currentMeta_) {
    record->head.frameRate = frameRate_;
    sAEMetaData ae = AERecordOf(record->exposure);
    sAECaptureBlock block = CaptureExposureOf(*record);
    ae.exposure = exposure;
    ae.analogGain = static_cast<uint16_t>(gain);
    ae.vFrameSize = frameLength;
    const uint32_t lineRate =
        config != nullptr
            ? static_cast<uint32_t>(base::DivideOrZero(config->pixelClock, config->lineLength))
            : 0;
    block.exposureUs = static_cast<uint32_t>(
        base::DivideOrZero(uint64_t{exposure} * 1'000'000, uint64_t{lineRate}));
    extra = block.bookkeeping.get();
    AERecordSet(record->exposure, ae);
    CaptureExposureSet(*record, block);
  }
  // Step 2.
  const int result = StartDeviceStreaming(frameLength, exposure, gain, extra);
  // Step 3.
  if (result == 0 && FirstFrameArmedAtStart()) NewFrameProcessing(streamingMode_);
  if (sensor_ != nullptr) (void)sensor_->StreamingStartSimulate();
  if (watchdogMultiple_ >= 1) WatchdogRestart(watchdogMultiple_);
  return result;
}

int CImageCaptureCore::StartStreamingSlaveVUpdate(uint32_t frameRate) {
  frameRate_ = static_cast<uint16_t>(frameRate);
  uint32_t exposure = 0;
  uint32_t gain = 0;
  uint32_t extra = 0;
  if (sMetaData* record = currentMeta_) {
    record->head.frameRate = frameRate_;
    const sAEMetaData ae = AERecordOf(record->exposure);
    exposure = ae.exposure;
    gain = ae.analogGain;
    extra = CaptureExposureOf(*record).bookkeeping.get();
  }
  uint32_t frameLength = 0;
  if (sensor_ != nullptr) {
    (void)sensor_->FrameRateSet(frameRate_);
    frameLength = sensor_->TotalVSizeGet();
  }
  const int result = StartDeviceStreaming(frameLength, exposure, gain, extra);
  if (!ReplayActive() && watchdogMultiple_ >= 1) WatchdogRestart(watchdogMultiple_);
  return result;
}

int CImageCaptureCore::StartDeviceStreaming(unsigned int frameLength, unsigned int exposure,
                                            unsigned int gain, unsigned int extra) {
  if (sensor_ == nullptr) return -1;
  // Step 1.
  if (lpdp_ != nullptr) {
    sensor_->StreamInfoSet(configIndex_);
    StreamDescriptorsConfigure();
  }
  // Step 2.
  const bool slave = frameLength != 0 && exposure != 0 && gain != 0;
  const uint32_t result = slave ? sensor_->StreamingStart(frameLength, exposure, gain, extra)
                                : sensor_->StreamingStart();
  // Step 3.
  if (pause_.state == 0 && StrobeIsProjector() && ispTimer_ != nullptr) {
    ProjectorTimerStart();
  } else {
    projectorTimerFlag_ = 0;
  }
  // Step 4.
  if (tofSensor_ != nullptr && tofSensor_->SyncModeGet() == kTofInternalFrameSync) {
    TofStartInternalFSyncTimer();
  }
  return static_cast<int>(result);
}

void CImageCaptureCore::StreamDescriptorsConfigure() {
  const CImageSensor::StreamInfo* info = sensor_->StreamInfoGet(configIndex_);
  lineState_.sdpConfig = 0;
  if (info == nullptr) return;
  if (info->entries[0].enabled != 0) lineState_.sdpConfig |= kMainStreamValid;
  const CImageSensor::StreamEntry* current = nullptr;
  for (size_t k = 1; k <= kSecondaryStreams; ++k) {
    if (info->entries[k].enabled == 0) continue;
    lineState_.sdpConfig |= 1u << (k - 1);
    current = &info->entries[k];
  }
  if ((lineState_.sdpConfig & sdp_config::kChannels) == 0 || current == nullptr) return;
  const auto channel = static_cast<int>(channel_);
  if (current->sideBandWord != 0) {
    lpdp_->SidebandDataConfigure(channel, static_cast<int>(configIndex_), 0, current->sideBandWord,
                                 true);
  } else if (current->selection != nullptr && current->selectionCount != 0) {
    lpdp_->SidebandDataConfigure(channel, true, 0,
                                 static_cast<const sStreamIDSel*>(current->selection),
                                 current->selectionCount);
  }
  lpdp_->SidebandDMAEnable(channel, 0, true);
  CLogger::Print("%s StartDeviceStreaming: cfg %d sdp %x ON size %d @ %llu\n", NameGet(),
                 static_cast<int>(configIndex_), lineState_.sdpConfig,
                 static_cast<int>(current->dataSize),
                 static_cast<unsigned long long>(IspTimeCodeToMicroSeconds(IspTimeCodeGet())));
}

void CImageCaptureCore::ApplyPendingWindows() {
  // Step 1 of the stream start: the window settings that waited for it. Their groups stay marked
  // pending, so that the next record applies them as changed.
  if (windows_.pendingSettings == 0) return;
  windows_.scaleWords[0] = windows_.pendingScaleWords[0];
  windows_.scaleWords[1] = windows_.pendingScaleWords[1];
  windows_.pendingSettings = 0;
}

bool CImageCaptureCore::FirstFrameArmedAtStart() const {
  // A pending bracket, or a sensor that is not in SDP mode, arms at once; otherwise the arming
  // event arms the first frame.
  if ((lineState_.sdpConfig & sdp_config::kMode) == 0) return true;
  return currentMeta_ != nullptr &&
         CaptureExposureOf(*currentMeta_).strobeWordE.get() != kNoBracket;
}

void CImageCaptureCore::ProjectorTimerStart() {
  projectorTimerFlag_ = 1;
  (void)ispTimer_->Start(kProjectorFirstFrameNs, 1,
                         &q6isp::projector::CaptureProjector::ProjectorTimerISRCallBack, &projector,
                         kTriggerSoftware, kExternalTriggerSource3, kExternalTriggerEdge0);
}
