// Applying the staged windows: a capture reset's first windows, and at every frame start with a
// metadata record the first stage into the capture state, the sensor's readout window, the sensor
// interface and its output DMA, the frame's window fields and the processing-window service.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

namespace {

// Turns the staged settings into one frame's windows, both in the metadata record and in the
// hardware. UpdateZoomParam drives each frame: it fills the record with carried values, overwrites
// what a raised flag or a changed readout ratio affects, and then informs the window service and,
// if needed, the sensor's split phase-detection crop. `capture_` remembers what was applied, so
// frames without a new command repeat it. The apply steps clear their flags after use, which makes
// the order of the calls matter. InitProcWindow refills the stage after a capture reset.
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3";

using q6isp::wire::sBTRect;
using q6isp::wire::sRectSize;

/// The camera-control region of interest after a reset: the whole frame, per mille.
constexpr sBTRect kWholeFramePerMille{.x = 0, .y = 0, .width = 1000, .height = 1000};

/// The service's slots that the frame fills (rectangles 0-8 and 14, sizes 0-4 and 7).
constexpr uint32_t kRectMask = 0x41FF;
// Each set bit matches a slot that UpdateProcWindow fills: 0x9F is binary 1001 1111, so bits 0 to
// 4 and 7. Change the mask and the filling code together.
constexpr uint32_t kSizeMask = 0x9F;
// Slot 14 is the highest rectangle filled, so the array needs at least 15 entries.
constexpr size_t kRectSlots = 15;
constexpr size_t kSizeSlots = 13;
/// Of the frame's window flags: window G is present.
constexpr uint16_t kWindowGFlag = 1 << 3;
/// The chip whose side-by-side frames scale the pre-ISP crop.
constexpr uint32_t kSideBySideChip = 9;

sProcWindowRect ServiceRect(const sBTRect& r) {
  return {.x = r.x, .y = r.y, .width = r.width, .height = r.height};
}
sProcWindowSize ServiceSize(uint32_t width, uint32_t height) {
  return {.width = width, .height = height};
}
sProcWindowSize ServiceSize(const sRectSize& s) { return ServiceSize(s.width, s.height); }

/// One axis of the sensor-interface crop: the image region's part inside the window.
struct Span {
  uint32_t origin;
  uint32_t length;
};
// Regions are given in the same coordinates as the window, and the result is relative to the
// window. A region at 108 with length 1920 in a window at 100 gives {8, 1920}; a region at or
// before the window's origin gives {0, windowLength}.
Span RegionInWindow(int32_t regionOrigin, uint32_t regionLength, int32_t windowOrigin,
                    uint32_t windowLength) {
  // The subtraction is done in 64 bits so that origins of opposite sign cannot overflow.
  const int64_t offset = int64_t{regionOrigin} - windowOrigin;
  if (offset <= 0) return {0, windowLength};
  return {static_cast<uint32_t>(offset), regionLength};
}

}  // namespace

void CImageCaptureQ3::InitProcWindow(unsigned short width, unsigned short height) {
  zoomStaging_.Init(width, height, capture_.sifCrop);
  if (q6isp::sMetaData* record = FrameRecordGet())
    record->tail.cameraControlROI = kWholeFramePerMille;
  if (CProcWindowService* service = CProcWindowService::instance) {
    service->ISPInputCropSet(static_cast<uint8_t>(position_), &capture_.sifCrop);
  }
}

void CImageCaptureQ3::UpdateZoomParam() {
  q6isp::sMetaData* m = FrameRecordGet();
  // Without a record nothing is consumed: the staged flags stay raised and are applied at a later
  // frame start.
  if (m == nullptr) return;
  VRN_ASSERT(position_ < q6isp::capture::kPositionCount);
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(position_)) : nullptr;
  // The result serves as a right shift on widths, so 1 halves them and 0, also used without tuning
  // data, leaves them unchanged.
  const int shift =
      tuning != nullptr ? tuning->EnableFHS(static_cast<unsigned short>(capture_.configIndex)) : 0;
  const uint32_t chip = ChipIDGet();
  q6isp::sZoomParam& stage = zoomStaging_.First();
  q6isp::sMetaDataWindows& w = m->windows;

  // Sampled before the next line fills the crop, because the end of the function still has to know
  // that the record arrived without one.
  const bool splitPDWasEmpty = w.splitPDCrop.width == 0;
  if (splitPDWasEmpty) w.splitPDCrop = stage.frontEndCrop;
  // Must come before the apply steps, since it writes the carried values unconditionally and would
  // undo theirs.
  FrameWindowsCarry(*m, shift);
  if (InputWindowChanges(*m)) ApplyInputWindow(*m);
  bool frontEndApplied = false;
  if (stage.applyFrontEndCrop != 0) {
    w.preIspCrop = stage.frontEndCrop;
    // The copy in `capture_` is what FrameWindowsCarry puts into the following frames once the
    // flag is cleared.
    capture_.preIspCrop = stage.frontEndCrop;
    w.splitPDCrop = stage.frontEndCrop;
    stage.applyFrontEndCrop = 0;
    frontEndApplied = true;
  }
  ApplyScalerCrop(*m);
  // Runs after the pre-ISP crop and the scaler step because it overrides the scaled size from the
  // one with the other: a 3840 wide crop with a shift of 1 gives a scaled width of 1920.
  if (chip == kSideBySideChip && (sbsEnable_ != 0)) {
    w.scaledHeight = static_cast<uint16_t>(w.preIspCrop.height);
    w.scaledWidth = static_cast<uint16_t>(w.preIspCrop.width >> shift);
  }
  ApplyBackEndWindows(*m);
  // The service is given the stage's values and not its flags, so it does not matter that the
  // steps above have cleared them.
  UpdateProcWindow();
  // The sensor gets the crop only when this frame changed or first filled it, not on every frame.
  if (frontEndApplied || splitPDWasEmpty) ApplySplitPDCrop(*m);
}

void CImageCaptureQ3::FrameWindowsCarry(q6isp::sMetaData& m, int shift) {
  const q6isp::sZoomParam& stage = zoomStaging_.First();
  q6isp::sMetaDataWindows& w = m.windows;
  // A crop of zero size means that no scaler crop has been applied yet. The sensor-interface crop
  // then stands in from its own corner, so a width of 1920 with a shift of 1 becomes 960.
  if (capture_.fsclCrop.width == 0 && capture_.fsclCrop.height == 0) {
    w.captureCrop = {.x = 0,
                     .y = 0,
                     .width = capture_.sifCrop.width.get() >> shift,
                     .height = capture_.sifCrop.height};
  } else {
    w.captureCrop = capture_.fsclCrop;
  }
  w.feCrop1x = zoom1xFesCrop_;
  AltCropSet(w, capture_.sifCrop);
  // During a replay that keeps its window, the record's own full input region must survive;
  // otherwise the live one replaces it.
  if (!((ReplayFrameCountGet() != 0) && zoomStaging_.ReplayWindow()))
    w.fullInput = capture_.fullInputRegion;
  w.preIspCrop = capture_.preIspCrop;
  // Sizes D and rectangles E have no applied copy in `capture_`, so the stage itself supplies them
  // for every frame.
  for (size_t k = 0; k < 3; ++k) {
    w.sizeD[k] = stage.cascadeSize[k];
    w.rectE[k] = stage.cascadeWindow[k];
  }
  w.zoomValid = static_cast<uint8_t>(stage.cascadeMode.get());
}

void CImageCaptureQ3::AltCropSet(q6isp::sMetaDataWindows& w, const sBTRect& crop) {
  w.altCrop[0] = static_cast<uint16_t>(crop.x.get());
  w.altCrop[1] = static_cast<uint16_t>(crop.y.get());
  w.altCrop[2] = static_cast<uint16_t>(crop.width.get());
  w.altCrop[3] = static_cast<uint16_t>(crop.height.get());
}

bool CImageCaptureQ3::InputWindowChanges(const q6isp::sMetaData& m) const {
  // With a frame count of 0 the window is programmed even if no crop is staged, so the hardware
  // does not start with settings from elsewhere.
  if (zoomStaging_.First().applySensorCrop != 0 || RvsyncCountGet() == 0) return true;
  if (sensor_ == nullptr ||
      sensor_->IsSifrOnGet(static_cast<unsigned long>(capture_.configIndex)) == 0) {
    return false;
  }
  // Without a staged crop, only a new skip ratio in this frame's exposure record justifies
  // reprogramming, and only on a sensor that can change it. SecondReadoutTrack stores the ratio,
  // so the same value does not trigger again.
  const uint32_t ratio = q6isp::AERecordOf(m.exposure).sifrSkip;
  return ratio != capture_.sifrExpectedSkipRatio && sensor_->SifrSkipChangeSupported();
}

void CImageCaptureQ3::ApplyInputWindow(q6isp::sMetaData& m) {
  q6isp::sZoomParam& stage = zoomStaging_.First();
  q6isp::sMetaDataWindows& w = m.windows;
  // A copy, so all the steps below work from the same window whatever happens to the stage.
  const sBTRect window = stage.sensorCrop;
  if (!((ReplayFrameCountGet() != 0) && zoomStaging_.ReplayWindow())) w.fullInput = window;
  capture_.fullInputRegion = window;
  ReadOutWindowSet(m, window);
  const uint32_t rawHeight = RawHeightGet(window.height);
  SecondReadoutTrack(m);
  OutputDmaWindowSet(window, rawHeight);
  if (sensorInterface_ != nullptr) {
    sensorInterface_->Config(window.width, rawHeight,
                             static_cast<eFEPixelFormat>(capture_.sensorPixelFormat));
    // With dual banks the source height is the window's own, not the raw height; the binning call
    // below makes the same choice.
    sensorInterface_->ConfigFEPSrcSize(
        window.width, capture_.sifrDualBank != 0 ? window.height.get() : rawHeight);
  }
  // Must precede ApplyScalerCrop's later use of the frame, and it replaces the alternate crop that
  // FrameWindowsCarry wrote from the previous sensor-interface crop.
  SifCropSet(m, window, rawHeight);
  BinningApply(window.width, capture_.sifrDualBank != 0 ? window.height.get() : rawHeight);
  // Cleared last, because ReadOutWindowSet reads the flag to tell a staged crop from a mere ratio
  // change.
  stage.applySensorCrop = 0;
}

void CImageCaptureQ3::ReadOutWindowSet(q6isp::sMetaData& m, const sBTRect& window) {
  if (sensor_ == nullptr) return;
  uint16_t ox = 0;
  uint16_t oy = 0;
  uint16_t cx = 0;
  uint16_t cy = 0;
  sensor_->ReadOutOffsetGet(&ox, &oy, static_cast<unsigned long>(capture_.configIndex));
  sensor_->SensorDigitalCropGet(&cx, &cy);
  // A sensor that cannot move its readout window makes this frame a standby frame.
  if (sensor_->IsReadOutWindowSupported() == 0 && RvsyncCountGet() != 0 &&
      zoomStaging_.First().applySensorCrop != 0) {
    // Reached only for a staged crop after the first frame; the initial programming and a ratio
    // change do not mark the frame.
    frame_.zoomSkip = 1;
  }
  // The end positions are inclusive and the digital crop widens the start only. With x 8, width
  // 1920, offset 16 and digital crop 4, x0 is 24 and the sensor gets 20 to 1943, which is 1924
  // columns.
  const int32_t x0 = window.x + ox;
  const int32_t y0 = window.y + oy;
  sensor_->ReadOutSizeSet(
      true, static_cast<uint16_t>(x0 - cx), static_cast<uint16_t>(window.width + x0 - 1),
      static_cast<uint16_t>(y0 - cy), static_cast<uint16_t>(window.height + y0 - 1), false);
  // This is the same start position that the sensor was given, 20 in the example above, so the
  // record describes the actual readout.
  m.windows.readOutOffsetX = static_cast<uint16_t>(ox + window.x - cx);
  m.windows.readOutOffsetY = static_cast<uint16_t>(oy + window.y - cy);
  // The split phase-detection crop keeps inside the window and the digital crop.
  m.windows.splitPDCrop.width = std::min<uint32_t>(m.windows.splitPDCrop.width, window.width + cx);
  m.windows.splitPDCrop.height =
      std::min<uint32_t>(m.windows.splitPDCrop.height, window.height + cy);
}

void CImageCaptureQ3::SecondReadoutTrack(q6isp::sMetaData& m) {
  const int32_t ratio = q6isp::AERecordOf(m.exposure).sifrSkip;
  if (ratio == capture_.sifrExpectedSkipRatio) return;
  // Stored before the configuration is checked, so an unsupported ratio is warned about when it
  // changes and not at every frame.
  capture_.sifrExpectedSkipRatio = static_cast<uint8_t>(ratio);
  capture_.sifrActive = ratio > 0 ? 1 : 0;
  const bool configured =
      sensor_ != nullptr &&
      sensor_->IsSifrOnGet(static_cast<unsigned long>(capture_.configIndex)) != 0;
  if (ratio > 0 && !configured) {
    VRN_WARNING("Sensor config %d but currSifrSkipRatio %d\n",
                static_cast<int>(capture_.configIndex), static_cast<int>(ratio));
    // The sensor's configuration outranks the requested ratio: a ratio of 2 without the
    // configuration ends with both the active state and the record's second-readout mark at 0.
    capture_.sifrActive = 0;
  }
  m.head.secondReadoutFrame = ratio > 0 ? capture_.sifrActive : 0;
}

void CImageCaptureQ3::OutputDmaWindowSet(const sBTRect& window, uint32_t rawHeight) {
  if (sifOutputDma_ == nullptr) return;
  const uint64_t stream = capture_.streamWord;
  const auto format = static_cast<eDMAPixelFormat>(
      q6isp::capture::DmaPixelFormatOf(q6isp::stream_word::kPixelFormat.in(stream)));
  const auto pack = static_cast<eFEPixelPackType>(q6isp::stream_word::kPackType.in(stream));
  const auto compression =
      static_cast<eDMACompandExpandType>(q6isp::stream_word::kCompression.in(stream));
  if (capture_.sifrDualBank == 0) {
    // Only the region is halved when the second readout is kept out of the DMA; the configured
    // height stays full. A raw height of 2160 gives a region of 1080 rows.
    const unsigned halve = IsSifrFrameDisableInDMA() ? 1 : 0;
    sifOutputDma_->RegionSet(0, 0, window.width, rawHeight >> halve);
    sifOutputDma_->Config(window.width, rawHeight, format, pack, compression);
    return;
  }
  // Both register banks get identical windows, so a switch between them does not change the
  // picture's geometry. The height here is that of the window, not the raw height.
  for (const eRegisterBankSelection bank : {kRegisterBank0, kRegisterBank1}) {
    sifOutputDma_->RegisterBankSelect(bank);
    sifOutputDma_->RegionSet(0, 0, window.width, window.height);
    sifOutputDma_->Config(window.width, window.height, format, pack, compression);
  }
  // Selects bank 0 again so that the loop does not leave bank 1 as the target of later register
  // writes.
  sifOutputDma_->RegisterBankSelect(kRegisterBank0);
}

void CImageCaptureQ3::SifCropSet(q6isp::sMetaData& m, const sBTRect& window, uint32_t rawHeight) {
  const sBTRect& region = m.head.imageRegion;
  const Span rows = RegionInWindow(region.y, region.height, window.y, window.height);
  const Span columns = RegionInWindow(region.x, region.width, window.x, window.width);
  // Relative to the input window, not to the sensor. InitProcWindow and FrameWindowsCarry later
  // read this stored crop.
  capture_.sifCrop = {.x = static_cast<int32_t>(columns.origin),
                      .y = static_cast<int32_t>(rows.origin),
                      .width = columns.length,
                      .height = rows.length};
  AltCropSet(m.windows, capture_.sifCrop);
  capture_.outputWidth = static_cast<uint16_t>(columns.length);
  // The published output height is the raw height, while the crop below uses the rows of the image
  // region.
  capture_.outputHeight = static_cast<uint16_t>(rawHeight);
  HandshakeOutputSizeSet(columns.length, rawHeight);
  if (sensorInterface_ != nullptr) {
    // `sifrDualBank` also serves as the shift: 0 keeps all the rows, and 1 turns 2160 into 1080.
    sensorInterface_->Crop(0, 0, columns.length, rows.length >> capture_.sifrDualBank);
  }
}

void CImageCaptureQ3::BinningApply(uint32_t width, uint32_t height) {
  CSensorInterface* sif = sensorInterface_;
  if (sif == nullptr) return;
  if (CTuningParamService::instance == nullptr) {
    // Without the tuning service there are no binning parameters, so binning is switched off
    // explicitly and the full size is passed on.
    sif->BinConfig(false, width, height);
    return;
  }
  // Zero means no binning on that axis. The getter's result is dropped, so these values also cover
  // the case that it writes nothing.
  unsigned int horizontal = 0;
  unsigned int vertical = 0;
  (void)SifBinParamGet(&horizontal, &vertical);
  sif->SifDMAPacked(false);
  // The parameters are powers of two: horizontal 1 and vertical 0 turn 3840 by 2160 into 1920 by
  // 2160, and one nonzero axis is enough to enable binning.
  sif->BinConfig(horizontal != 0 || vertical != 0, width >> horizontal, height >> vertical);
}

void CImageCaptureQ3::ApplyScalerCrop(q6isp::sMetaData& m) {
  q6isp::sZoomParam& stage = zoomStaging_.First();
  q6isp::sMetaDataWindows& w = m.windows;
  if (stage.applyFSCL != 0) {
    w.captureCrop = stage.fsclCrop;
    // Kept for later frames, where a nonzero size makes FrameWindowsCarry use this crop instead of
    // the sensor-interface crop.
    capture_.fsclCrop = stage.fsclCrop;
    capture_.fsclScaledWidth = static_cast<uint16_t>(stage.fsclOutputWidth.get());
    capture_.fsclScaledHeight = static_cast<uint16_t>(stage.fsclOutputHeight.get());
    stage.applyFSCL = 0;
  }
  // Each axis falls back on its own: a stored output width of 0 means unscaled, so a capture crop
  // 1920 wide gives a scaled width of 1920.
  w.scaledWidth = capture_.fsclScaledWidth != 0 ? capture_.fsclScaledWidth
                                                : static_cast<uint16_t>(w.captureCrop.width.get());
  w.scaledHeight = capture_.fsclScaledHeight != 0
                       ? capture_.fsclScaledHeight
                       : static_cast<uint16_t>(w.captureCrop.height.get());
}

void CImageCaptureQ3::ApplyBackEndWindows(q6isp::sMetaData& m) {
  q6isp::sZoomParam& stage = zoomStaging_.First();
  q6isp::sMetaDataWindows& w = m.windows;
  // Copied whether or not the flag is raised, because the stage is the lasting store for these
  // windows and the record of every frame needs them. This is also how values from the window-size
  // command, which raises no flag, get through.
  for (size_t k = 0; k < 3; ++k) w.windowD[k] = stage.besCrop[k];
  stage.applyBackEnd = 0;
  w.windowF[0] = stage.yccCrop;
  w.windowF[1] = stage.extraCrop;
  stage.applyYCC = 0;
  if (stage.applyFaceDetection != 0) {
    // Unlike the other windows, window G is announced only in the frame that consumes its flag;
    // the next frame without a new one takes the else branch.
    w.flags = static_cast<uint16_t>(w.flags | kWindowGFlag);
    w.windowGValid = 1;
    w.windowG = stage.fdCrop;
    w.sizeG = {.width = stage.fdScale[0], .height = stage.fdScale[1]};
    stage.applyFaceDetection = 0;
  } else {
    // Clears bit 3 alone, so flags of 0x000B become 0x0003.
    w.flags = static_cast<uint16_t>(w.flags & ~kWindowGFlag);
  }
  for (size_t k = 0; k < 3; ++k) w.rectH[k] = stage.outputWindow[k];
  w.scale[0] = stage.achievedZoom[0];
  w.scale[1] = stage.achievedZoom[1];
  w.zoomWord = stage.zoomUpdateSeq;
  w.previewScaler = previewScaler_;
  m.head.compressedHeight = CompressedHeightWordGet();
}

void CImageCaptureQ3::ApplySplitPDCrop(q6isp::sMetaData& m) {
  if (sensor_ == nullptr) return;
  // The crop is sent even while split phase detection is off; only the steps after the check below
  // depend on it being on.
  const sBTRect& crop = m.windows.splitPDCrop;
  (void)sensor_->SplitPDCropSet(
      static_cast<uint16_t>(crop.x.get()), static_cast<uint16_t>(crop.y.get()),
      static_cast<uint16_t>(crop.width.get()), static_cast<uint16_t>(crop.height.get()));
  if (sensor_->SplitPDOnGet() == 0) return;
  (void)sensor_->SplitPDEnable(true);
  // Filled after the crop and the enable call, so that the block is built from the state the
  // sensor has just been given.
  SplitPDBlockFill(m);
  const sCaptureFrameTimes& times = frameTimes_;
  CLogger::Print(
      "%s SplitPD zoom: Frame[%d] @%lld. rv %lld fv %lld\n", NameGet(),
      static_cast<int>(m.head.frameNumber.get()), static_cast<long long>(IspTimeCodeGet()),
      static_cast<long long>(times.frameStartTime), static_cast<long long>(times.frameEndTime));
}

void CImageCaptureQ3::UpdateProcWindow() {
  CProcWindowService* service = CProcWindowService::instance;
  const q6isp::sMetaData* m = FrameRecordGet();
  // The position is checked before it is narrowed to a byte and used to select the service's
  // channel.
  if (service == nullptr || position_ >= q6isp::capture::kPositionCount || m == nullptr) return;
  const q6isp::sZoomParam& stage = zoomStaging_.First();
  // Slots 9 to 13 stay zero and their bits are clear in the mask passed below.
  sProcWindowRect rects[kRectSlots] = {};
  rects[0] = ServiceRect(stage.sensorCrop);
  rects[1] = ServiceRect(stage.frontEndCrop);
  rects[2] = ServiceRect(stage.fsclCrop);
  for (size_t k = 0; k < 3; ++k) rects[3 + k] = ServiceRect(stage.besCrop[k]);
  rects[6] = ServiceRect(stage.yccCrop);
  rects[7] = ServiceRect(stage.extraCrop);
  rects[8] = ServiceRect(stage.fdCrop);
  rects[14] = ServiceRect(stage.cascadeWindow[0]);
  sProcWindowSize sizes[kSizeSlots] = {};
  // Size 0 is the frame's size from the record; the other sizes come from the stage.
  sizes[0] = ServiceSize(m->head.width, m->head.height);
  sizes[1] = ServiceSize(stage.fsclOutputWidth, stage.fsclOutputHeight);
  // Fills slots 2 to 4; slots 5 and 6 stay zero and are left out of the size mask.
  for (size_t k = 0; k < 3; ++k) sizes[2 + k] = ServiceSize(stage.cascadeSize[k]);
  sizes[7] = ServiceSize(stage.fdScale[0], stage.fdScale[1]);
  CSensorTuningParam* tuning =
      CTuningParamService::instance != nullptr
          ? CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(position_))
          : nullptr;
  const int fhs =
      tuning != nullptr ? tuning->EnableFHS(static_cast<unsigned short>(capture_.configIndex)) : 0;
  service->ProcWindowSet(static_cast<uint8_t>(position_), RvsyncCountGet(), rects, sizes, true,
                         kRectMask, kSizeMask, static_cast<eVisionPipe0Config>(1),
                         static_cast<ePDEPipelineConfig>(1), (sbsEnable_ != 0),
                         static_cast<uint8_t>(fhs != 0), true, true);
}
