// The core filter's preparation of the next frame at each frame end (NewFrameProcessing): the
// missed-arm checks, the record's per-frame words, the SIFR decision, the frame skipping, the
// frame's host-metadata and statistics buffers (MiscBufferRequest), and the arming of the capture
// by streaming mode; the per-frame work at each frame start (ProcessAtSOF).
#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/filters/IC/host_metadata_fill.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

using q6isp::sMetaData;
using q6isp::core::CoreFlagsOf;
using q6isp::core::CoreFlagsSet;
using q6isp::core::sCoreFrameFlags;
namespace mode = q6isp::core::streaming_mode;
namespace pool = q6isp::core::core_pool;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

/// The connectivity record's statistics unit; all ones: none.
constexpr size_t kStatisticsUnit = 1;
constexpr int32_t kNoUnit = -1;
/// The MIPI-recovery property word above this makes the frame path drop the frame's buffers.
constexpr uint32_t kMipiRecoveryDropAbove = 15;
/// A frame-skip interval of 0 switches the watchdog off.
constexpr uint32_t kWatchdogOff = 0xFFFF'FFFF;
constexpr uint32_t kWatchdogSkipMargin = 4;
/// The default 8.8 gain pair the frame start writes.
constexpr uint32_t kDefaultGainPair = 0x100'0100;

void Release(CBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->Release();
  buffer = nullptr;
}

/// A buffer from `pool`, its payload its whole plane; null without one.
CBuffer* TakeFull(CBufferPool* pool, os::Timeout wait) {
  CBuffer* const buffer = pool != nullptr ? pool->Get(wait) : nullptr;
  if (buffer != nullptr) buffer->PayloadSet(buffer->PlaneGet().size);
  return buffer;
}
}  // namespace

void CImageCaptureCore::NewFrameProcessing(uint32_t streamingMode) {
  KTraceMarker(KTRACE_EVENT_ENTER_NFP);
  const bool replay = ReplayActive();
  // Step 2.
  if (replay) {
    frameSkippingInterval = 1;
    captureFlag_ = 1;
  }
  // Steps 3 and 4: an arm that was never consumed, or missed arms, lose the frame.
  if (sensorArmed_ != 0) {
    VRN_ERROR("ch %zu, fc %d, sensor already armed previously, missed arm possible!!",
              static_cast<size_t>(channel_), static_cast<int>(frameTimes_.frameStartCount));
    captureFlag_ = 0;
  }
  if (counters_.missedArmCount != 0) {
    VRN_WARNING("ch %zu fc %d missedArmCount %d!", static_cast<size_t>(channel_),
                static_cast<int>(frameTimes_.processedCount),
                static_cast<int>(counters_.missedArmCount));
    captureFlag_ = 0;
    counters_.missedArmCount = 0;
  }
  // Steps 5 to 8.
  inProcessing_ = 1;
  if (currentMeta_ != nullptr) NewFrameRecordWrite(*currentMeta_);
  if (counters_.startupCountdown > 0) --counters_.startupCountdown;
  ++counters_.newFrameCount;
  AEUpdateTrigger(false);
  // Steps 9 and 10.
  if (currentMeta_ != nullptr) SifrDecide(*currentMeta_);
  FrameSkipApply();
  // Step 11.
  if (currentMeta_ != nullptr && stopState_ != q6isp::core::eStopState::kStopRequested) {
    (void)MiscBufferRequest();
    if (replay) {
      (void)ReplayFrameMetaInputSetup();
      if (currentMeta_->head.frameNumber.get() == 0) UpdateZoomParam();
    }
    if (pendingZoomForSif_ != 0) {
      UpdateZoomParamForSif();
      pendingZoomForSif_ = 0;
    }
    (void)ArmByMode(streamingMode);
  }
  // Step 12: the leftover raw buffer of a missed arm, once arming is back.
  if (held_.leftoverRaw != nullptr && counters_.missedArmCount == 0 && captureFlag_ != 0) {
    Release(held_.leftoverRaw);
  }
  // Step 13.
  if (mipiRecoveryWord_ > kMipiRecoveryDropAbove) {
    Release(held_.hostMetadata);
    Release(held_.secondHostMetadata);
    Release(held_.statistics[0]);
    Release(held_.statistics[1]);
    (void)SensorInterfaceUnArm();
    MetaBufferGet();
  }
  KTraceMarker(KTRACE_EVENT_EXIT_NFP);
}

// Steps 5 to 8: the record's words of the frame, and the shared frame-information record.
void CImageCaptureCore::NewFrameRecordWrite(sMetaData& record) {
  sCoreFrameFlags flags = CoreFlagsOf(record);
  record.sensor.frameTag = sync_.frameSyncWord;
  flags.inProcessing = 1;
  flags.flagA = frameSending_;
  flags.flagB = wbDoneFlags_;
  flags.capture = captureFlag_;
  // Step 6: the channel's per-frame tunables, when it has a statistics unit.
  TunableManager* const tunables = TunableManager::GetInstance();
  if (tunables != nullptr && CSystemConfigurator::instance != nullptr) {
    const sChannelConnectivity* const connectivity =
        CSystemConfigurator::instance->ConnectivitiesGet(sifIndex_);
    if (connectivity != nullptr && connectivity->units[kStatisticsUnit] != kNoUnit) {
      tunables->LoadTunables(static_cast<uint32_t>(connectivity->units[kStatisticsUnit]),
                             static_cast<eTunableMode>(streamingMode_ != 0 ? 1 : 0));
    }
  }
  // Step 7.
  flags.flagC = slinForBlc_;
  // Step 8: numbered with the frame-start count at arming.
  record.head.frameNumber = counters_.frameNumber;
  flags.endTime = frameTimes_.frameStartTime + counters_.framePeriod;
  record.sensor.configurationIndex = static_cast<uint16_t>(configIndex_);
  const sCImageSensorConfig* const config =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  if (config != nullptr) {
    flags.sensorTiming[0] = config->lineLength;
    flags.sensorTiming[1] = config->frameLength;
  }
  flags.sifIndex = sifIndex_;
  CoreFlagsSet(record, flags);
  frameInfo_.frameNumber = counters_.frameNumber;
  frameInfo_.width = outputWidth_;
  frameInfo_.height = outputHeight_;
  frameInfo_.semaphoreA = static_cast<uint64_t>(EventGet(eCoreEvent::kAckReady));
  frameInfo_.semaphoreB = static_cast<uint64_t>(EventGet(eCoreEvent::kAckReadyNext));
}

// Step 9: the side stream of the frame.
void CImageCaptureCore::SifrDecide(sMetaData& record) {
  bool active = false;
  if (sensor_ != nullptr) {
    const bool skipped =
        sensor_->SifrSkipRatioGet() < 1 && sensor_->SifrSkipChangeSupported() && !ReplayActive();
    active = !skipped && sensor_->IsSifrOnGet(configIndex_) != 0 ? sifrRequest_ != 0 : false;
  }
  sifrActive_ = active ? 1 : 0;
  sCoreFrameFlags flags = CoreFlagsOf(record);
  flags.sifrActive = sifrActive_;
  CoreFlagsSet(record, flags);
  if (sensorInterface_ != nullptr) sensorInterface_->SifrSplitConfig(active, 0);
}

// Step 10: a pending interval in a synchronisation mode; the watchdog follows it.
void CImageCaptureCore::FrameSkipApply() {
  if (sensor_ == nullptr || sensor_->SyncModeGet() == kSyncFreeRunning || frameSkipPending_ == 0) {
    return;
  }
  frameSkipApplied_ = frameSkippingInterval;
  frameSkipPending_ = 0;
  watchdogMultiple_ =
      frameSkippingInterval == 0 ? kWatchdogOff : frameSkippingInterval + kWatchdogSkipMargin;
}

int CImageCaptureCore::ArmByMode(uint32_t streamingMode) {
  switch (streamingMode) {
    case mode::kStandby:
      Release(held_.hostMetadata);
      Release(held_.secondHostMetadata);
      Release(held_.statistics[0]);
      Release(held_.statistics[1]);
      (void)SensorInterfaceUnArm();
      MetaBufferGet();
      return 0;
    case mode::kDma:
      return DMAModeGo();
    case mode::kOtf:
      return OTFModeGo();
    case mode::kDmaOtf:
      return DMAOTFModeGo();
    case mode::kSifDma:
      return SifDMAModeGo();
    default:
      return 0;
  }
}

int CImageCaptureCore::MiscBufferRequest() {
  // Step 1: host metadata, waiting only during replay.
  Release(held_.hostMetadata);
  held_.hostMetadata =
      TakeFull(BufferPoolGet(pool::kHostMetadata), ReplayActive() ? os::kForever : os::kNoWait);
  if (held_.hostMetadata != nullptr) {
    HostMetaBufferPrepare(held_.hostMetadata, false);
    if (hostMetaLayout_.Enabled(q6isp::wire::kSectionProjector)) ProjectorMetaUpdate(true);
  } else {
    VRN_WARNING("%s: Host metadata unavailable.", NameGet());
  }
  // Step 2: the auxiliary host metadata, not for a skipped frame.
  Release(held_.secondHostMetadata);
  const bool skipped = currentMeta_ != nullptr && CoreFlagsOf(*currentMeta_).skipped != 0;
  if (held_.hostMetadata != nullptr && !skipped) {
    held_.secondHostMetadata = TakeFull(BufferPoolGet(pool::kSecondHostMetadata), os::kNoWait);
    if (held_.secondHostMetadata != nullptr) HostMetaBufferPrepare(held_.secondHostMetadata, true);
  }
  // Step 3.
  Release(held_.statistics[0]);
  Release(held_.statistics[1]);
  held_.statistics[0] = TakeFull(BufferPoolGet(pool::kStatistics0), os::kNoWait);
  held_.statistics[1] = TakeFull(BufferPoolGet(pool::kStatistics1), os::kNoWait);
  return 0;
}

// The header (62 sections, or 0 without a sensor) and the per-frame resets of the sections that
// other stages fill.
void CImageCaptureCore::HostMetaBufferPrepare(CBuffer* buffer, bool /*second*/) {
  q6isp::capture::HostMetaDataBufferInit(buffer->DataGet(), hostMetaLayout_, sensor_ != nullptr);
}

// The per-mode arming; the record's streaming-mode byte is the mode.

int CImageCaptureCore::DMAModeGo() {
  if (currentMeta_ == nullptr) return -1;
  sCoreFrameFlags flags = CoreFlagsOf(*currentMeta_);
  flags.streamingMode = mode::kDma;
  CoreFlagsSet(*currentMeta_, flags);
  (void)RawBufferRequest(true);
  if (sensor_ != nullptr) (void)sensor_->StreamInfoGet(configIndex_);
  const bool sdp = (lineState_.sdpConfig & sdp_config::kMode) != 0;
  if (sdp && captureFlag_ != 0) {
    (void)CaptureDataSend2Stat(held_.metadata, nullptr);
    (void)CaptureDataSend2AFEProc(held_.metadata);
  }
  if (flags.visionRequest != 0 && sifrActive_ != 0) (void)VisionResizeSetup();
  (void)AFEProcSetup(currentMeta_);
  if (captureFlag_ != 0) sensorArmed_ = SensorInterfaceGo(static_cast<int>(sifIndex_)) ? 1 : 0;
  captureFlag_ = 1;
  MetaBufferGet();
  return 0;
}

int CImageCaptureCore::OTFModeGo() {
  if (currentMeta_ == nullptr) return -1;
  sCoreFrameFlags flags = CoreFlagsOf(*currentMeta_);
  flags.streamingMode = mode::kOtf;
  CoreFlagsSet(*currentMeta_, flags);
  (void)CaptureDataSend2Stat(held_.metadata, nullptr);
  (void)CaptureDataSend2AFEProc(held_.metadata);
  MetaBufferNextGet();
  return CaptureDataSend(held_.metadata);
}

int CImageCaptureCore::DMAOTFModeGo() {
  if (currentMeta_ == nullptr) return -1;
  sCoreFrameFlags flags = CoreFlagsOf(*currentMeta_);
  flags.streamingMode = mode::kDmaOtf;
  CoreFlagsSet(*currentMeta_, flags);
  (void)RawBufferRequest(false);
  (void)CaptureDataSend2Stat(held_.metadata, nullptr);
  (void)CaptureDataSend2AFEProc(held_.metadata);
  if (flags.visionRequest != 0 && flags.vision != 0) (void)VisionResizeSetup();
  MetaBufferNextGet();
  return CaptureDataSend(held_.metadata);
}

int CImageCaptureCore::SifDMAModeGo() {
  if (currentMeta_ == nullptr) return -1;
  sCoreFrameFlags flags = CoreFlagsOf(*currentMeta_);
  flags.streamingMode = mode::kSifDma;
  CoreFlagsSet(*currentMeta_, flags);
  (void)RawBufferRequest(true);
  if (sensor_ != nullptr) (void)sensor_->StreamInfoGet(configIndex_);
  const bool sdp = (lineState_.sdpConfig & sdp_config::kMode) != 0;
  if (sdp && captureFlag_ != 0) (void)CaptureDataSend2AFEProc(held_.metadata);
  if (flags.visionRequest != 0 && sifrActive_ != 0) (void)VisionResizeSetup();
  (void)AFEProcSetup(currentMeta_);
  if (captureFlag_ != 0) sensorArmed_ = SensorInterfaceGo(static_cast<int>(sifIndex_)) ? 1 : 0;
  captureFlag_ = 1;
  MetaBufferGet();
  return 0;
}

int CImageCaptureCore::ReadyToArm(bool /*flag*/) {
  sensorArmed_ = SensorInterfaceGo(static_cast<int>(sifIndex_)) ? 1 : 0;
  MetaBufferGet();
  return 0;
}

void CImageCaptureCore::ProcessAtSOF() {
  // Steps 1 and 2.
  if (sensor_ != nullptr) sensorTemperature_ = sensor_->SensorTemperatureReadGet();
  if (currentMeta_ == nullptr) return;
  sMetaData& record = *currentMeta_;
  sCoreFrameFlags flags = CoreFlagsOf(record);
  counters_.sensorFrameCount = flags.exposureWords[3].get();
  flags.exposureWords[2] = kDefaultGainPair;
  CoreFlagsSet(record, flags);
  // Step 3: time-stamp ticks a frame.
  counters_.framePeriod = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{IspTimestampFrequency()} << 8, uint64_t{frameRate_}));
  // Step 4: the linearisation curves of an HDR configuration, or with SLIN for the black level.
  if (sensor_ == nullptr || (flags.hdr == 0 && flags.slinForBlc == 0)) return;
  sSensorHDRInfo info{};
  if (streamingMode_ == mode::kSifDma) {
    (void)sensor_->HDRConfigGet(configIndex_, flags.hdrRatio.get(), &info);
  } else {
    (void)sensor_->HDRConfigGet(configIndex_, sensor_->HdrRatioGet(), &info);
  }
  if (flags.hdr != 0) sensor_->HDRConfigUpdate(configIndex_);
  HDRSlinCurveUpdate(&info);
}

void CImageCaptureCore::UpdateSensorParams() {
  UpdateZoomParam();
  if (sensor_ == nullptr) return;
  if (sensor_->SyncModeGet() != kSyncFreeRunning && frameSkipPending_ != 0) {
    sensor_->FrameSkipIntervalSet(frameSkippingInterval);
  }
  sensor_->UpdateQuietTime();
}
