// The start of each frame on the classic capture filter: the rising sync's per-frame work
// (sensor temperature, frame period, HDR curves) and the new-frame processing that fills the
// frame's record and hand-shake record and chooses the frame's mode.
#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/CImageCaptureQ3Sched.h"
#include "vrn/core/CFifo.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/capture_new_frame";
constexpr uint16_t kUnity = 256;
// Before this frame number the record's own lens position is not relied on, whatever it holds.
constexpr uint32_t kLensKnownFrames = 5;
// 60 frames a second in 8.8 form: 60 * 256 = 15360 = 0x3C00.
constexpr uint32_t kSixtyFps = 0x3C00;
constexpr int kNoPosition = 2;  ///< The focus state of a lens whose position is not known.

/// The mode event of streaming modes 0-7: standby, DMA, on-the-fly, on-the-fly, DMA and
/// on-the-fly, on-the-fly, on-the-fly, second-readout DMA; on-the-fly for any other.
constexpr int kModeEvents[8] = {ic_fsm::kModeStandby, ic_fsm::kModeDMA,    ic_fsm::kModeOTF,
                                ic_fsm::kModeOTF,     ic_fsm::kModeDMAOTF, ic_fsm::kModeOTF,
                                ic_fsm::kModeOTF,     ic_fsm::kModeSifDMA};

// A channel without the machine counts as idle, so one test covers both cases before an event is
// posted.
bool Idle(const fsm::Machine* machine) { return machine == nullptr || CFSM::Get(machine) == 0; }

}  // namespace

// The temperature and the frame period are stored even when there is no current record; everything
// after the null test needs one. NewFrameRecordFields later adds the period found here to a time,
// so a change of rate has to reach capture_.frameRate before this runs.
void CImageCaptureQ3::ProcessAtSOF() {
  if (sensor_ != nullptr) frame_.sensorTemperature = sensor_->SensorTemperatureReadGet();
  // The rate is 8.8, so the timer frequency is shifted by the same 8 bits before the division. At
  // 30 frames a second (7680) the result is frequency * 256 / 7680, which is frequency / 30. The
  // widening to 64 bits comes before the shift so that no high bits are lost.
  frame_.framePeriodTicks =
      base::DivideOrZero(uint64_t{IspTimestampFrequency()} << 8, uint64_t{capture_.frameRate});
  q6isp::sMetaData* record = currentMeta_;
  if (record == nullptr) return;
  // Both scales return to unity on every pass with a record, so a value left from the record's
  // earlier use is not carried into this frame.
  record->linearisation.curveScale[0] = kUnity;
  record->linearisation.curveScale[1] = kUnity;
  const uint32_t mode = static_cast<uint32_t>(stream_word::kStreamingMode.in(capture_.streamWord));
  // Either request in the record is enough. The sensor test has to stay here, because
  // HdrCurvesAtSOF uses sensor_ without testing it.
  if (sensor_ != nullptr &&
      (record->linearisation.hdrConfiguration != 0 || record->sensor.linearisationRequest != 0)) {
    HdrCurvesAtSOF(*record, mode);
  }
  // This only reports. The message is limited to streaming mode 1 with a capture requested, after
  // at least one dropped frame, and is held back in the two stopping states, where a missing raw
  // buffer is no news.
  if (mode == 1 && lineState_.rawBuffer == nullptr &&
      CFSM::Get(fsm_) != ic_fsm::kStoppingParkLens &&
      CFSM::Get(fsm_) != ic_fsm::kStoppingLastFrame && countDroppedFrames_ != 0 &&
      CaptureExposureOf(*record).captureRequest != 0) {
    VRN_ERROR("%s: Raw buffer unavailable!\n", NameGet());
  }
}

// Requires a sensor. Mode 7 asks for the configuration with the record's own exposure ratio, modes
// 0-2 and 4-6 with the sensor's ratio. Mode 3 and modes above 7 ask for nothing, so the curve
// update receives the info as it was initialised.
void CImageCaptureQ3::HdrCurvesAtSOF(q6isp::sMetaData& record, uint32_t mode) {
  sSensorHDRInfo info{};
  const uint32_t config = static_cast<uint32_t>(capture_.configIndex);
  if (mode == 7) {
    sensor_->HDRConfigGet(config, AERecordOf(record.exposure).hdrExposureRatio, &info);
  } else if (mode <= 6 && mode != 3) {
    sensor_->HDRConfigGet(config, sensor_->HdrRatioGet(), &info);
  }
  if (sensor_->IsHDRConfiguration(config) != 0) sensor_->HDRConfigUpdate(config);
  HDRSlinCurveUpdate(&info);
}

// Runs the frame's steps in a fixed order and ends by posting one mode event to the main machine.
// The record is optional: the counters, the focus list and the second-readout switch still advance
// without it, so each step that writes the record tests for it or sits behind a test.
void CImageCaptureQ3::NewFrameProcessing(uint32_t mode) {
  // Step 1.
  KTraceMarker(KTRACE_EVENT_ENTER_NFP);
  frame_.inProcessing = 1;
  if (currentMeta_ != nullptr) {
    currentMeta_->head.controlA = frame_.control[0];
    currentMeta_->head.controlB = frame_.control[1];
    currentMeta_->sensor.frameTag = frame_.frameTag;
  }
  if (frame_.replay != 0) ++frameTimes_.frameStartCount;
  // Cleared ahead of UpdateZoomParam, so that only a skip raised during this pass can turn the
  // frame into standby below.
  frame_.zoomSkip = 0;
  if (TunableManager* tunables = TunableManager::GetInstance()) {
    tunables->ConfigRTDma(static_cast<uint32_t>(position_), mode != 0,
                          static_cast<uint32_t>(position_), 0);
  }
  // Step 2.
  if (currentMeta_ != nullptr && CaptureExposureOf(*currentMeta_).lowLightRequest == 4) {
    currentMeta_->windows.statsMode = kNoStatistics;
  }
  QuadraFrame();
  // Step 4.
  if (frame_.firstFrames > 0) --frame_.firstFrames;
  ++frame_.newFrameCount;
  // Step 5.
  AEUpdateTrigger(false);
  UpdateAFDelayedList();
  // Steps 6 to 10.
  const uint16_t before = focusSettleCount_;
  if (focusSettleCount_ != 0) --focusSettleCount_;
  if (currentMeta_ != nullptr) {
    // The value from before the decrement decides. With a count of 2 the lens is reported moving
    // and 1 remains; on the next frame the count was 1, so the lens is reported still and 0
    // remains.
    currentMeta_->focus.result.lensMoving = before > 1 ? 1 : 0;
    NewFrameRecordFields();
  }
  SecondReadoutMark();
  // Step 11.
  int event = ic_fsm::kModeSkip;
  // Without a record the event stays at skip, and no buffer is requested. The zoom update must
  // come before the choice, since it is the last step that can raise zoomSkip before it is read.
  if (currentMeta_ != nullptr) {
    MiscBufferRequest();
    UpdateZoomParam();
    event = frame_.zoomSkip != 0 ? ic_fsm::kModeStandby : ModeEvent(mode);
  }
  // Placed last so that it overrides whatever was chosen above, the skip of a frame without a
  // record included.
  if ((properties_.sifModeWord & 0xF0) != 0) event = ic_fsm::kModeStandby;
  // Step 12.
  CFSM::PostCallback(fsm_, event);
  KTraceMarker(KTRACE_EVENT_EXIT_NFP);
}

uint32_t CImageCaptureQ3::ModeEvent(uint32_t mode) const {
  return mode < 8 ? kModeEvents[mode] : ic_fsm::kModeOTF;
}

// Switches the output DMA and the sensor interface between full-size and binned frames. Request
// states 2 and 3 give the full capture size without binning and no statistics; otherwise quadra
// mode 2 gives the output size with binning. The DMA region and the binning must change together,
// so both drivers have to be present before either is touched.
void CImageCaptureQ3::QuadraFrame() {
  if (currentMeta_ == nullptr) return;
  q6isp::sMetaData& record = *currentMeta_;
  CDMADrv* dma = sifOutputDma_;
  CSensorInterface* sif = sensorInterface_;
  constexpr uint32_t kQuadraMode2 = 2;
  if (frame_.quadraRequestState == 2 || frame_.quadraRequestState == 3) {
    if (frame_.quadraMode == kQuadraMode2 && dma != nullptr && sif != nullptr) {
      dma->RegionSet(0, 0, capture_.captureWidth, capture_.captureHeight);
      sif->BinConfig(false, capture_.captureWidth, capture_.captureHeight);
      frame_.binningMark = 0;
    }
    record.windows.statsMode = kNoStatistics;
    frame_.quadraMark = 1;
  } else if (frame_.quadraMode == kQuadraMode2 && dma != nullptr && sif != nullptr) {
    dma->RegionSet(0, 0, capture_.outputWidth, capture_.outputHeight);
    sif->BinConfig(true, capture_.captureWidth, capture_.captureHeight);
    frame_.binningMark = 1;
    // Only without a full-size scaler crop is the capture crop written here. The frame is binned,
    // so each value is halved: x 8 and width 4000 become 4 and 2000. An odd value loses its
    // remainder.
    if (capture_.fsclCrop.width.get() == 0 || capture_.fsclCrop.height.get() == 0) {
      const wire::sBTRect& crop = capture_.captureConfigCrop;
      record.windows.captureCrop = {crop.x.get() / 2, crop.y.get() / 2, crop.width.get() / 2,
                                    crop.height.get() / 2};
    }
  }
  record.sensor.quadraFrame = frame_.quadraMark;
}

/// The data source the frame streams from, which the statistics and vision filters route to their
/// engines: the channel's sensor interface. A channel wired to another interface than its own
/// number (a front pair's camera) would otherwise have its statistics routed from a source that
/// carries no frame of it, and its statistics filter would wait for each frame until it stops.
uint32_t CImageCaptureQ3::DataSourceOfFrame() const {
  // An index outside the range of sensor interfaces falls back to the channel's own number.
  const uint32_t sif = SifIndexGet();
  return sif < wire::kSensorInterfaceCount ? sif : static_cast<uint32_t>(position_);
}

// Both currentMeta_ and frameInfo_ must be set, as they are used without a test. Fields that come
// from the sensor keep their earlier values when there is none.
void CImageCaptureQ3::NewFrameRecordFields() {
  q6isp::sMetaData& record = *currentMeta_;
  // Step 7: the lens position, when the frame's own is not known yet.
  const sAFMetaData& af = record.focus.result;
  // Position 0 together with status 2 means unknown, while position 0 with another status is a
  // real position. Frame 3 is unknown in any case; frame 10 with position 0 and status 0 is known.
  const bool known = frame_.frameNumber >= kLensKnownFrames &&
                     (af.position.get() != 0 || af.focusStatus.get() != kNoPosition);
  // The comparison is strict, so at exactly 60 frames a second and above the lens is not asked and
  // the record keeps what it has.
  if (!known && capture_.frameRate < kSixtyFps && focus_ != nullptr) {
    record.focus.result.position = focus_->CurrentPositionGet();
  }
  // Step 8.
  record.head.frameNumber = frame_.frameNumber;
  // An estimate rather than a measurement: the last stored DMA-done time plus one frame period.
  record.head.timestamp = frameTimes_.sifDmaDoneTime + frame_.framePeriodTicks;
  record.head.dataSource = DataSourceOfFrame();
  if (sensor_ != nullptr) {
    const sCImageSensorConfig* config = sensor_->ConfigGet(capture_.configIndex);
    wire::sBTRect region{};
    sensor_->ImageDataRegionGet(capture_.configIndex, &region);
    record.head.imageRegion = region;
    if (config != nullptr) {
      record.head.width = config->width;
      // With the second readout on, the height is that of the image data region instead of the
      // configuration's whole height.
      record.head.height = sensor_->IsSifrOnGet(capture_.configIndex) != 0
                               ? region.height.get()
                               : uint32_t{config->height};
    }
    record.head.readoutTime = base::SaturateCast<uint32_t>(
        sensor_->LineTimeGet() * static_cast<float>(record.windows.fullInput.height.get()));
    record.tail.pdpPreset = sensor_->PDPPresetGet(capture_.configIndex);
  }
  record.sensor.configurationIndex = static_cast<uint16_t>(capture_.configIndex);
  const wire::sBTRect& sif = capture_.sifCrop;
  record.windows.altCrop[0] = static_cast<uint16_t>(sif.x.get());
  record.windows.altCrop[1] = static_cast<uint16_t>(sif.y.get());
  record.windows.altCrop[2] = static_cast<uint16_t>(sif.width.get());
  record.windows.altCrop[3] = static_cast<uint16_t>(sif.height.get());
  // Step 9: the frame hand-shake record.
  q6isp::wire::sFrameExtraInfo& info = *frameInfo_;
  info.frameNumber = frame_.frameNumber;
  info.width = capture_.outputWidth;
  info.height = capture_.outputHeight;
  info.bank = 0;
  // The semaphores travel as plain 64-bit values. When handshake A is signalled, SignalErrors
  // turns it into the main machine's ready-to-arm event.
  info.semaphoreA = static_cast<uint64_t>(SemaphoreGet(eICSemaphore::kHandshakeA));
  info.semaphoreB = static_cast<uint64_t>(SemaphoreGet(eICSemaphore::kHandshakeB));
  info.stepId = 0;
}

// The mark is the capture command's request, passed on only when the sensor has a skip ratio above
// 0 or the frame is a replay, and the configuration has its second readout on. In all other cases
// it is 0.
void CImageCaptureQ3::SecondReadoutMark() {
  uint8_t mark = 0;
  if (sensor_ != nullptr && (sensor_->SifrSkipRatioGet() > 0 || frame_.replay != 0)) {
    mark = sensor_->IsSifrOnGet(capture_.configIndex) != 0 ? capture_.sifrRequest : 0;
  }
  frame_.sifrMark = mark;
  if (currentMeta_ != nullptr) currentMeta_->tail.secondReadoutMark = mark;
  if (CSensorInterface* sif = sensorInterface_) {
    // Written on each frame, also with false, so that dual-bank writing ends with the first frame
    // that carries no mark.
    sif->EnableFEPDualBankWr(mark != 0);
  }
}

// Ages the queued focus updates by one frame and applies those that are due. The count is taken
// once, so an update put back at the end is not visited twice. With settle counts 2 and 1, the
// first goes back holding 1, and the second reaches 0, is applied and returns to its pool.
void CImageCaptureQ3::UpdateAFDelayedList() {
  if (pendingFocus_ == nullptr) return;
  const size_t count = pendingFocus_->CountGet();
  for (size_t i = 0; i < count; ++i) {
    auto* update = static_cast<q6isp::capture::sTimeSensitiveUpdate*>(pendingFocus_->Get());
    if (update == nullptr) break;
    if (update->settleCount > 0) --update->settleCount;
    if (update->settleCount != 0) {
      pendingFocus_->Put(update);
      continue;
    }
    if (currentMeta_ != nullptr) {
      sAFMetaData& af = currentMeta_->focus.result;
      if (af.moveQueued != 0) frame_.lastReachedFocusId = frame_.lastFocusId;
      af.moveQueued = 0;
    }
    UpdateMetaData(update);
    // Last, because UpdateMetaData still reads the update; once returned, it belongs to the pool
    // again.
    pendingFocusPool_->Return(update);
  }
}

void CImageCaptureQ3::UpdateMetaData(q6isp::capture::sTimeSensitiveUpdate* update) {
  if (currentMeta_ != nullptr && update != nullptr) {
    sAFMetaData& af = currentMeta_->focus.result;
    af.focusRequestWord = update->result.focusRequestWord.get();
    // Clears the low three bits and keeps the rest: 0x1F becomes 0x18.
    af.secondFlagWord = static_cast<uint16_t>(af.secondFlagWord.get() & ~0x7u);
  }
  if (!Idle(fsmFlash_)) CFSM::PostCallback(fsmFlash_, 8);
}
