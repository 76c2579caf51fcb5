// Direct commands of the capture's own state: capture start and stop, streaming start (deferred
// until the capture start is done), the streaming mode and configuration queries, the stored
// settings of the direct table, zoom and windows, the frame-property lists, the power of the
// module, the dynamic black level, the replay requests and the wait for a ready device. The codes
// that the common processor takes are passed on from here.
#include <algorithm>
#include <cstring>
#include <utility>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "vrn/core/CLogger.h"

using q6isp::eCICCmd;
using q6isp::core_cmd::ArgumentOffset;
using q6isp::core_cmd::DirectCall;
using q6isp::core_cmd::DirectRow;
using q6isp::core_cmd::kArgumentsOffset;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";

constexpr uint8_t kStartIdle = 0;
constexpr uint8_t kStartRunning = 1;
constexpr uint8_t kStartDone = 2;
constexpr uint32_t kCaptureStatusBit0 = 1;
/// The flash state machine's stop event.
constexpr int kFlashStop = 12;
/// The replay machine: its request event, and the states in which a new request is refused.
constexpr int kReplayRunning = 1;
constexpr int kReplayPending = 2;
/// WaitDeviceReady's device: the sensor.
constexpr uint32_t kDeviceSensor = 0;

}  // namespace

struct CImageCaptureCore::StateCommands {
  using F = CImageCaptureCore;
  using Call = DirectCall;

  static void PassOn(F& f, Call& call) {
    call.result = f.CmdProcessorCommon(call.code, call.payload.Size(), 0, call.payload.At(0));
  }

  static void ConfigurationCurrentGet(F& f, Call& call) {
    if (auto* out =
            call.payload.Pointer<uint32_t>(ArgumentOffset(eCICCmd::ConfigurationCurrentGet, 0))) {
      *out = f.configIndex_;
    }
  }

  static void CaptureStart(F& f, Call&) {
    if (f.captureStartState_ != kStartIdle) {
      CLogger::Print("%s capture start task already %s!\n", f.NameGet(),
                     f.captureStartState_ == kStartRunning ? "STARTED" : "DONE");
    }
    f.startStreamingAfterCapture_ = 0;
    f.captureStartState_ = kStartRunning;
    f.reArm_ = 1;
    f.captureStatus_ &= ~kCaptureStatusBit0;
    (void)f.ProcessStart();
  }

  static void StreamingStart(F& f, Call&) {
    f.streamingStartTime_ = IspTimeCodeGet();
    if (f.streamingMode_ == q6isp::core::streaming_mode::kReprocess5 ||
        f.streamingMode_ == q6isp::core::streaming_mode::kReprocess6) {
      return;
    }
    if (f.captureStartState_ == kStartDone) {
      (void)f.StartStreaming();
      return;
    }
    // The capture start starts the stream when it ends, and acknowledges then.
    f.startStreamingAfterCapture_ = 1;
    f.streamingStartToken_ = f.CmdDeferringRequest();
  }

  static void CaptureStop(F& f, Call&) {
    // Steps 1 to 3.
    f.stopState_ = q6isp::core::eStopState::kStopRequested;
    if (f.captureStartState_ == kStartRunning) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s CAPTURE_STOP: ic prep task still running! %d @ %llu\n", f.NameGet(),
                 f.captureStartState_, static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    }
    (void)f.ProcessStopping();
    // Step 4: a camera that never saw a frame stops here; otherwise the frame end completes it.
    const bool noFrameYet = static_cast<int32_t>(f.frameTimes_.frameStartCount) < 0 &&
                            f.frameTimes_.frameStartTime == 0;
    // Nor does a frame end come in reprocessing unless the host sent a frame that is in work;
    // the watchdog, which only runs once streaming started, would not end the stop either.
    const bool reprocessingIdle = (f.streamingMode_ == q6isp::core::streaming_mode::kReprocess5 ||
                                   f.streamingMode_ == q6isp::core::streaming_mode::kReprocess6) &&
                                  f.inProcessing_ == 0;
    if (f.stopState_ == q6isp::core::eStopState::kStopRequested &&
        (noFrameYet || reprocessingIdle)) {
      (void)f.ProcessStoppedOTF();
      (void)f.StopStreaming();
      (void)f.ProcessStopped();
      f.stopState_ = q6isp::core::eStopState::kStopped;
      f.reArm_ = 1;
    }
    // Step 5.
    if (f.ReplaySourceSet() && f.replay_.mode == 0) (void)f.ReplayStop();
    // The stop that ends raw reprocessing ends its last frame's hold on the host's record.
    f.ReprocessHostMetaGiveBack();
    // Step 6.
    if (f.busDetached_ != 0) f.DetachedDevicesRestore();
    // Steps 7 and 8.
    if (f.strobe_ != nullptr && f.fsmFlash_ != nullptr) {
      (void)CFSM::PostCallback(f.fsmFlash_, kFlashStop);
    }
    f.flashSequenceActive_ = 0;
  }

  static void StreamingModeGet(F& f, Call& call) {
    if (auto* out = call.payload.Pointer<uint32_t>(ArgumentOffset(eCICCmd::StreamingModeGet, 0))) {
      *out = f.streamingMode_;
    }
  }

  static void ExposureCopyFree(F& f, Call& call) {
    const bool free = f.exposureCopies_ != nullptr && f.exposureCopies_->AvailableGet() != 0;
    call.payload.Put<uint8_t>(kArgumentsOffset, free ? 1 : 0);
  }

  static void MetaDataSizeGet(F& f, Call& call) {
    if (auto* out = call.payload.Pointer<uint32_t>(ArgumentOffset(eCICCmd::MetaDataSizeGet, 0))) {
      *out = f.HostMetaSizeGet();
    }
  }

  // 89, 90: the id at payload offset 16, the value at 20; a read answers in the value field.
  static void PropertyWrite(F& f, Call& call) {
    (void)f.PropertyAccess(call.payload.Get<uint32_t>(16), call.payload.Get<uint32_t>(20), true);
  }
  static void PropertyRead(F& f, Call& call) {
    call.payload.Put<uint32_t>(20, f.PropertyAccess(call.payload.Get<uint32_t>(16),
                                                    call.payload.Get<uint32_t>(20), false));
  }

  static void RegisterBankOpModeSet(F& f, Call& call) {
    f.plain_.registerBankOpMode =
        call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::RegisterBankOpModeSet, 0));
  }

  static void Zoom1xFESCropSet(F& f, Call& call) {
    f.plain_.zoom1xFesCrop =
        call.payload.Get<q6isp::wire::sBTRect>(ArgumentOffset(eCICCmd::Zoom1xFESCropSet, 0));
  }

  static void ZoomUpdate(F& f, Call& call) {
    if (const auto* zoom =
            call.payload.Pointer<q6isp::sZoomParam>(ArgumentOffset(eCICCmd::ZoomUpdate, 0))) {
      f.ProcessZoomUpdate(*zoom);
    }
  }

  static void FSCLSizeSet(F& f, Call& call) {
    const auto rect =
        call.payload.Get<q6isp::wire::sBTRect>(ArgumentOffset(eCICCmd::FSCLSizeSet, 0));
    const auto width = call.payload.Get<uint16_t>(ArgumentOffset(eCICCmd::FSCLSizeSet, 1));
    const auto height = call.payload.Get<uint16_t>(ArgumentOffset(eCICCmd::FSCLSizeSet, 2));
    f.plain_.scalerRect = rect;
    f.plain_.scalerSize[0] = width;
    f.plain_.scalerSize[1] = height;
    f.windows_.window0 = rect;
    f.windows_.window0Size = {width, height};
  }

  static void ProcWindowSizeSet(F& f, Call& call) {
    const auto window = call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::ProcWindowSizeSet, 0));
    const auto* rect =
        call.payload.Pointer<q6isp::wire::sBTRect>(ArgumentOffset(eCICCmd::ProcWindowSizeSet, 1));
    const auto* size =
        call.payload.Pointer<q6isp::wire::sRectSize>(ArgumentOffset(eCICCmd::ProcWindowSizeSet, 2));
    f.ProcWindowSizeSet(window, rect, size);
  }

  static void SensorBlackLevelUpdate(F& f, Call& call) {
    const auto level =
        call.payload.Get<uint16_t>(ArgumentOffset(eCICCmd::SensorBlackLevelUpdate, 0));
    f.plain_.blackLevel = level;
    uint32_t bits = 16;
    if (f.sensor_ != nullptr) {
      if (const sCImageSensorConfig* config = f.sensor_->ConfigGet(f.configIndex_)) {
        bits = RawPixelCountGet(config->pixelFormat);
      }
    }
    f.plain_.blackLevel16 =
        bits <= 16 ? static_cast<uint16_t>(uint32_t{level} << (16 - bits)) : uint16_t{0};
  }

  static void SBSEnable(F& f, Call& call) {
    f.plain_.sbsEnable = call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::SBSEnable, 0));
  }

  static void VisionRawResizeEnable(F& f, Call& call) {
    f.plain_.visionRawResize =
        call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::VisionRawResizeEnable, 0)) != 0 ? 1 : 0;
  }

  static void Replay(F& f, Call& call) {
    const int state = f.fsmReplay_ != nullptr ? CFSM::Get(f.fsmReplay_) : 0;
    if (state == kReplayRunning && (f.replay_.mode != 0)) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "Replay loopback in progress, discard new replay request");
      return;
    }
    if (state == kReplayPending) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "One replay in progress and one replay in pending, discard new replay request");
      return;
    }
    // The last replayed frame answers a request on a streaming channel. A loop-back replay has
    // no last frame, so a request that starts one is answered at once, as one made while a
    // loop-back replay runs is. Nor does a frame come to a filter started for reprocessed frames,
    // whose sensor never streams: there a request is answered at once too, also one that waits
    // behind another, which the replay machine would not take before the reprocessing ends.
    const sReplayControl request = ReplayRequestOf(call);
    if (f.StreamingGet() && f.streamingStarted_ != 0 && f.replay_.mode == 0 && request.mode == 0) {
      f.replayDeferred_ = 1;
      f.replayToken_ = f.CmdDeferringRequest();
    } else {
      f.replayDeferred_ = 0;
    }
    // A request that the replay machine does not take is answered at once.
    if (f.ReplayCommand(request) != 0 && f.replayDeferred_ != 0) f.ReplayAcknowledge();
  }

  /// The request's fields from the payload: the two file names (bounded and terminated), the
  /// frame count, the loop-back byte, the input type and the two host buffers.
  static sReplayControl ReplayRequestOf(const Call& call) {
    constexpr eCICCmd kCode = eCICCmd::Replay;
    sReplayControl request{};
    NameCopy(request.rawFileName, call.payload.Pointer<const char>(ArgumentOffset(kCode, 0)));
    request.frameCount = call.payload.Get<uint64_t>(ArgumentOffset(kCode, 1));
    request.mode = call.payload.Get<uint8_t>(ArgumentOffset(kCode, 2));
    request.inputType = call.payload.Get<uint32_t>(ArgumentOffset(kCode, 3));
    NameCopy(request.metaFileName, call.payload.Pointer<const char>(ArgumentOffset(kCode, 4)));
    request.pInputRawBuffer = call.payload.Pointer<CBuffer>(ArgumentOffset(kCode, 5));
    request.pInputHostMetaBuffer = call.payload.Pointer<CBuffer>(ArgumentOffset(kCode, 6));
    return request;
  }
  static void NameCopy(char (&to)[sReplayControl::kNameBytes], const char* from) {
    if (from == nullptr) return;
    size_t n = 0;
    while (n + 1 < sReplayControl::kNameBytes && from[n] != '\0') {
      to[n] = from[n];
      ++n;
    }
    to[n] = '\0';
  }

  static void ReplaySifDMAEn(F& f, Call& call) {
    const uint8_t enable = call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::ReplaySifDMAEn, 0));
    f.plain_.replaySifDma = enable;
    f.lineState_.replaySifDmaEnable = enable;
  }

  static void PostStreamingStart(F& f, Call&) {
    // A replay's frames run only on a filter that streams frames of its own: a stopped one, or one
    // started for reprocessed frames, arms none, and the frame begun here would stay in work with
    // no frame end to finish it, and the next stop with it. The replay stays set for a later start.
    const bool reprocessing = f.streamingMode_ == q6isp::core::streaming_mode::kReprocess5 ||
                              f.streamingMode_ == q6isp::core::streaming_mode::kReprocess6;
    if (f.ReplayActive() && f.StreamingGet() && !reprocessing) (void)f.ReplayStart();
  }

  static void PreviewScalerSet(F& f, Call& call) {
    f.plain_.previewScaler =
        call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::PreviewScalerSet, 0));
  }

  static void CameraControlROISet(F& f, Call& call) {
    f.plain_.cameraControlRoi =
        call.payload.Get<q6isp::wire::sBTRect>(ArgumentOffset(eCICCmd::CameraControlROISet, 0));
  }

  static void UBCaptureFramePropertySet(F& f, Call& call) {
    // At most 12 entries: a larger count is refused and the lists keep what they hold.
    constexpr size_t kPropertiesOffset = 16;
    constexpr size_t kValuesOffset = 28;
    constexpr size_t kCountOffset = 52;
    const uint8_t count = call.payload.Get<uint8_t>(kCountOffset);
    q6isp::core_cmd::sFramePropertyLists& lists = f.frameProperties_;
    if (count > q6isp::core_cmd::sFramePropertyLists::kEntries) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: frame property count %u above %zu refused", f.NameGet(), count,
                 q6isp::core_cmd::sFramePropertyLists::kEntries);
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      lists.properties[i] = call.payload.Get<uint8_t>(kPropertiesOffset + i);
      lists.values[i] = call.payload.Get<uint16_t>(kValuesOffset + 2 * i);
    }
    lists.count = count;
  }

  static void VHDREnable(F& f, Call& call) {
    f.plain_.videoHdr =
        call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::VHDREnable, 0)) != 0 ? 1 : 0;
  }

  static void WaitDeviceReady(F& f, Call& call) {
    const auto device = call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::WaitDeviceReady, 0));
    const bool booting = f.sensorBoot_ == q6isp::core::eSensorBoot::kBooting;
    if (device == kDeviceSensor && f.sensor_ != nullptr &&
        (booting || f.captureStartState_ == kStartRunning)) {
      f.waitDeviceReadyToken_ = f.CmdDeferringRequest();
    }
  }

  // 75. The real sensor back (id 0) is not supported and installs nothing: the devices stay.
  static void SensorInstall(F& f, Call& call) {
    const auto id = call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::SensorInstall, 0));
    if (f.initialised_ != 0 && id != capture_discovery::kRealSensorId) {
      f.DeInitialization();
      f.module_.sensorType = 0;
      f.moduleInfoRead_ = 0;
    }
    (void)f.InstallFakeSensor(id);
  }

  static void SensorPowerOff(F& f, Call&) { f.SensorPowerOff(); }
  static void SensorPowerOn(F& f, Call&) { f.SensorPowerOn(); }

  // 72: an empty window with the rings cleared; the sensor's own clamp is off while it runs.
  static void DynamicBLCEnable(F& f, Call& call) {
    const uint8_t enable = call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::DynamicBLCEnable, 0));
    f.blackLevel_.SetFullDynamic(enable);
    f.blackLevel_.ClearHistory();
    if (f.sensor_ != nullptr) (void)f.sensor_->BlackLevelClampEnable(enable == 0);
  }

  // 73: the averaging window is 1 to 64 frames.
  static void DynamicBLCConfig(F& f, Call& call) {
    f.blackLevel_.SetUniform(
        call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::DynamicBLCConfig, 0)));
    const auto count = call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::DynamicBLCConfig, 1));
    f.blackLevel_.SetWindowLength(std::clamp<uint32_t>(count, 1, 64));
  }

  // 74.
  static void SensorBLCReadEnable(F& f, Call& call) {
    f.blackLevel_.SetPerChannelDynamic(
        call.payload.Get<uint8_t>(ArgumentOffset(eCICCmd::SensorBLCReadEnable, 0)));
    f.blackLevel_.ClearHistory();
  }

  static constexpr DirectRow kRows[] = {
      {3, &ConfigurationCurrentGet},
      {4, &PassOn},
      {5, &PassOn},
      {6, &PassOn},
      {7, &CaptureStart},
      {8, &StreamingStart},
      {9, &CaptureStop},
      {10, &PassOn},
      {16, &PassOn},
      {17, &StreamingModeGet},
      {18, &PassOn},
      {19, &ExposureCopyFree},
      {20, &PassOn},
      {21, &PassOn},
      {22, &PassOn},
      {23, &PassOn},
      {24, &PassOn},
      {25, &PassOn},
      {30, &PassOn},
      {42, &PassOn},
      {44, &PassOn},
      {45, &PassOn},
      {62, &PassOn},
      {72, &DynamicBLCEnable},
      {73, &DynamicBLCConfig},
      {74, &SensorBLCReadEnable},
      {75, &SensorInstall},
      {87, &MetaDataSizeGet},
      {88, &PassOn},
      {89, &PropertyWrite},
      {90, &PropertyRead},
      {91, &RegisterBankOpModeSet},
      {92, &PassOn},
      {93, &PassOn},
      {94, &Zoom1xFESCropSet},
      {95, &ZoomUpdate},
      {96, &PassOn},
      {97, &FSCLSizeSet},
      {98, &ProcWindowSizeSet},
      {101, &PassOn},
      {102, &PassOn},
      {103, &PassOn},
      {106, &PassOn},
      {117, &PassOn},
      {118, &PassOn},
      {119, &PassOn},
      {120, &PassOn},
      {133, &PassOn},
      {152, &PassOn},
      {153, &PassOn},
      {160, &SensorPowerOff},
      {161, &SensorPowerOn},
      {163, &PassOn},
      {164, &PassOn},
      {166, &PassOn},
      {167, &PassOn},
      {171, &PassOn},
      {178, &PassOn},
      {182, &SensorBlackLevelUpdate},
      {186, &SBSEnable},
      {190, &VisionRawResizeEnable},
      {192, &Replay},
      {194, &ReplaySifDMAEn},
      {195, &PostStreamingStart},
      {196, &PassOn},
      {197, &PreviewScalerSet},
      {200, &CameraControlROISet},
      {202, &UBCaptureFramePropertySet},
      {208, &PassOn},
      {210, &VHDREnable},
      {212, &PassOn},
      {213, &WaitDeviceReady},
  };
};

std::span<const DirectRow> CImageCaptureCore::StateRows() { return StateCommands::kRows; }

void CImageCaptureCore::ReplayAcknowledge() {
  replayDeferred_ = 0;
  if (replayToken_) TokenAcknowledge(std::exchange(replayToken_, {}));
}
