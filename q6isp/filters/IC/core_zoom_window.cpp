// The core capture filter's crops and processing windows: the unzoomed set of a sensor output,
// the application of the pending crops at a frame's record (UpdateZoomParam), the programming of
// the output DMA and sensor interface for the crop (UpdateZoomParamForSif), and the publication
// of the window set to the processing-window service.
#include <algorithm>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/split_pd_block.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

using q6isp::wire::sBTRect;
using q6isp::wire::sRectSize;
namespace mode = q6isp::core_cmd::capture_mode;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";

constexpr uint32_t kNoZoom = 1000;
/// Of the record's window flags: window G (window 4) is given.
constexpr uint16_t kWindowGPresent = 1u << 3;
/// The rectangles and sizes the processing-window service takes from the filter.
constexpr uint32_t kRectMask = 0x41FF;
constexpr uint32_t kSizeMask = 0x9F;
constexpr size_t kRectSlots = kProcWindowCropLast;
constexpr size_t kSizeSlots = kProcWindowSizeLast;
/// The groups of the window block: sensor crop, digital crop, ISP input crop (window 0), windows
/// 1-3, windows 5 and 6, window 4.
enum Group : size_t { kSensorCrop, kDigitalCrop, kIspInput, kBackEnd, kFurther, kFaceWindow };

sProcWindowRect ServiceRect(const sBTRect& rect) {
  return {static_cast<int32_t>(rect.x.get()), static_cast<int32_t>(rect.y.get()), rect.width.get(),
          rect.height.get()};
}
sProcWindowSize ServiceSize(const sRectSize& size) { return {size.width.get(), size.height.get()}; }
bool Empty(const sBTRect& rect) { return rect.width.get() == 0 && rect.height.get() == 0; }

}  // namespace

void CImageCaptureCore::InitProcWindow(uint32_t width, uint32_t height) {
  q6isp::core_cmd::sWindowBlock& w = windows_;
  // Step 1.
  w.itemPending[kSensorCrop] = 1;
  w.sensorCrop = {0, 0, width, height};
  w.cropA = w.sensorCrop;
  // Step 2.
  w.ispInputCrop = {0, 0, width, height};
  w.ispInputSize = {width, height};
  w.digitalCrop = w.ispInputCrop;
  w.cropB = w.ispInputCrop;
  w.window0 = w.sensorCrop;
  w.window0Size = {width, height};
  for (size_t k = 0; k < 3; ++k) {
    w.window123[k] = w.sensorCrop;
    w.window123Size[k] = {width, height};
    w.output1[k] = w.sensorCrop;
    w.output2[k] = w.sensorCrop;
  }
  w.window4 = w.sensorCrop;
  w.window4Size = {width, height};
  w.window56[0] = w.sensorCrop;
  w.window56[1] = w.sensorCrop;
  // Step 3.
  w.zoomOffset[0] = 0;
  w.zoomOffset[1] = 0;
  w.zoomFactor[0] = kNoZoom;
  w.zoomFactor[1] = kNoZoom;
  // Step 4.
  if (CProcWindowService* service = CProcWindowService::instance) {
    service->ISPInputCropSet(static_cast<uint8_t>(channel_), &w.ispInputCrop);
  }
}

uint32_t CImageCaptureCore::BinningShiftGet() const {
  VRN_ASSERT(channel_ <= 5);
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(channel_)) : nullptr;
  const sSIFBinningConfig* binning =
      tuning != nullptr ? tuning->IspConfigurationParamGet(static_cast<uint16_t>(configIndex_))
                        : nullptr;
  return binning != nullptr ? binning->horizontalBinning : 0;
}

void CImageCaptureCore::UpdateZoomParam() {
  q6isp::sMetaData* record = currentMeta_;
  if (record == nullptr) return;
  q6isp::core_cmd::sWindowBlock& w = windows_;
  q6isp::sMetaDataWindows& rw = record->windows;
  // Step 1.
  const uint32_t shift = BinningShiftGet();
  // Step 2.
  const bool splitWasEmpty = Empty(rw.splitPDCrop);
  if (splitWasEmpty) rw.splitPDCrop = splitCrop_;
  // Step 3.
  rw.captureCrop = !Empty(w.digitalCrop) ? w.digitalCrop
                                         : sBTRect{0, 0, w.sensorCrop.width.get() >> shift,
                                                   w.sensorCrop.height.get()};
  rw.preIspCrop = w.ispInputCrop;
  rw.altCrop[0] = static_cast<uint16_t>(start_.digitalOffset[0]);
  rw.altCrop[1] = static_cast<uint16_t>(start_.digitalOffset[1]);
  rw.altCrop[2] = start_.secondCrop[0];
  rw.altCrop[3] = start_.secondCrop[1];
  rw.feCrop1x = plain_.zoom1xFesCrop;
  rw.fullInput = w.sensorCrop;
  // Step 4: the image-data region and output size go into the record's head, where the front
  // end's readers take them.
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(configIndex_) : nullptr;
  const bool sifrOn = sensor_ != nullptr && sensor_->IsSifrOnGet(configIndex_) != 0;
  if (sensor_ != nullptr) sensor_->ImageDataRegionGet(configIndex_, &record->head.imageRegion);
  if (config != nullptr) {
    record->head.width = config->width;
    record->head.height = sifrOn ? record->head.imageRegion.height.get() : uint32_t{config->height};
  }
  // Step 5.
  const uint32_t ratio = q6isp::AERecordOf(record->exposure).sifrSkip;
  const bool ratioChanged =
      sensor_ != nullptr && static_cast<int>(ratio) != sensor_->SifrSkipRatioGet();
  const bool firstFrame =
      static_cast<int32_t>(frameTimes_.frameStartCount) < 0 || frameTimes_.frameStartCount == 0;
  const bool sifrRatioMoves = sifrOn && ratioChanged && sensor_->SifrSkipChangeSupported();
  if (sensor_ != nullptr && config != nullptr &&
      (w.itemPending[kSensorCrop] != 0 || sifrRatioMoves || firstFrame)) {
    SensorCropApply(*record, *config, sifrOn, ratioChanged);
  }
  // Step 6: the split crop follows the digital crop and goes to the sensor again.
  bool splitChanged = splitWasEmpty;
  if (w.itemPending[kDigitalCrop] != 0) {
    w.digitalCrop = w.cropB;
    rw.captureCrop = w.cropB;
    splitCrop_ = w.cropB;
    rw.splitPDCrop = w.cropB;
    splitChanged = true;
    w.itemPending[kDigitalCrop] = 0;
  }
  // Step 7.
  if (w.itemPending[kIspInput] != 0) {
    w.ispInputCrop = w.window0;
    w.ispInputSize = w.window0Size;
    rw.preIspCrop = w.window0;
    w.itemPending[kIspInput] = 0;
  }
  const bool sized = w.ispInputSize.width.get() != 0 || w.ispInputSize.height.get() != 0;
  rw.scaledWidth =
      static_cast<uint16_t>(sized ? w.ispInputSize.width.get() : w.ispInputCrop.width.get());
  rw.scaledHeight =
      static_cast<uint16_t>(sized ? w.ispInputSize.height.get() : w.ispInputCrop.height.get());
  // Step 8.
  for (size_t k = 0; k < 3; ++k) {
    rw.windowD[k] = w.window123[k];
    rw.sizeD[k] = w.window123Size[k];
    rw.rectE[k] = w.output1[k];
    rw.rectH[k] = w.output2[k];
  }
  rw.windowF[0] = w.window56[0];
  rw.windowF[1] = w.window56[1];
  if (w.itemPending[kFaceWindow] != 0) {
    rw.flags = static_cast<uint16_t>(rw.flags.get() | kWindowGPresent);
    rw.windowG = w.window4;
    rw.sizeG = w.window4Size;
    rw.windowGValid = 1;
  }
  w.itemPending[kBackEnd] = 0;
  w.itemPending[kFurther] = 0;
  w.itemPending[kFaceWindow] = 0;
  // Step 9.
  rw.scale[0] = w.scaleWords[0];
  rw.scale[1] = w.scaleWords[1];
  rw.previewScaler = plain_.previewScaler;
  rw.zoomWord = w.zoomValue;
  UpdateProcWindow();
  // Steps 10 and 11.
  SplitReadoutUpdate(*record, splitChanged);
}

void CImageCaptureCore::SensorCropApply(q6isp::sMetaData& record, const sCImageSensorConfig& config,
                                        bool sifrOn, bool ratioChanged) {
  q6isp::core_cmd::sWindowBlock& w = windows_;
  q6isp::sMetaDataWindows& rw = record.windows;
  w.sensorCrop = w.cropA;
  unsigned short readX = 0;
  unsigned short readY = 0;
  sensor_->ReadOutOffsetGet(&readX, &readY, configIndex_);
  unsigned short digitalX = 0;
  unsigned short digitalY = 0;
  sensor_->SensorDigitalCropGet(&digitalX, &digitalY);
  const sBTRect& crop = w.sensorCrop;
  const auto x0 = static_cast<uint16_t>(crop.x.get() + readX - digitalX);
  const auto y0 = static_cast<uint16_t>(crop.y.get() + readY - digitalY);
  const auto x1 = static_cast<uint16_t>(x0 + crop.width.get() - 1);
  const auto y1 = static_cast<uint16_t>(y0 + crop.height.get() - 1);
  sensor_->ReadOutSizeSet(true, x0, x1, y0, y1, 0);
  rw.fullInput = crop;
  rw.readOutOffsetX = x0;
  rw.readOutOffsetY = y0;
  // The split phase-detection crop keeps inside the crop and the sensor's digital margins.
  rw.splitPDCrop.width =
      std::min<uint32_t>(rw.splitPDCrop.width.get(), crop.width.get() + digitalX);
  rw.splitPDCrop.height =
      std::min<uint32_t>(rw.splitPDCrop.height.get(), crop.height.get() + digitalY);
  const uint32_t rawHeight = RawHeightGet(crop.height.get());
  if (ratioChanged && !sifrOn) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "Sensor config %d but sifrSkipRatio %d\n", static_cast<int>(configIndex_),
               sensor_->SifrSkipRatioGet());
    sifrRequest_ = 0;
  }
  // The part of the image region beyond the crop, and the sizes of the crop.
  const sBTRect& region = record.head.imageRegion;
  start_.digitalOffset[0] = std::max<int32_t>(0, region.x.get() - crop.x.get());
  start_.digitalOffset[1] = std::max<int32_t>(0, region.y.get() - crop.y.get());
  start_.secondCrop[0] =
      static_cast<uint16_t>(region.width.get() != 0 ? region.width.get() : crop.width.get());
  start_.secondCrop[1] =
      static_cast<uint16_t>(region.height.get() != 0 ? region.height.get() : crop.height.get());
  outputWidth_ = static_cast<uint16_t>(crop.width.get());
  outputHeight_ = static_cast<uint16_t>(rawHeight);
  frameInfo_.width = outputWidth_;
  frameInfo_.height = outputHeight_;
  (void)config;
  w.itemPending[kSensorCrop] = 0;
  pendingZoomForSif_ = 1;
}

void CImageCaptureCore::SplitReadoutUpdate(q6isp::sMetaData& record, bool cropChanged) {
  if ((lineState_.sdpConfig & ~sdp_config::kMode) == 0 || sensor_ == nullptr) return;
  const sBTRect& crop = record.windows.splitPDCrop;
  if (cropChanged) {
    (void)sensor_->SplitPDCropSet(
        static_cast<uint16_t>(crop.x.get()), static_cast<uint16_t>(crop.y.get()),
        static_cast<uint16_t>(crop.width.get()), static_cast<uint16_t>(crop.height.get()));
  }
  const bool requested = splitPDState_ == q6isp::core::eSplitPDState::kOn ||
                         splitPDState_ == q6isp::core::eSplitPDState::kEnableRequested;
  const bool on = sensor_->SplitPDOnGet() != 0;
  if (!requested) {
    if (on) (void)sensor_->SplitPDEnable(false);
  } else if (cropChanged || !on) {
    (void)sensor_->SplitPDEnable(true);
  }
  if ((streamDebug_ & (1u << 1)) != 0) {
    CLogger::Print("%s SplitPD zoom: Frame[%d] @%lld. rv %lld fv %lld\n", NameGet(),
                   static_cast<int>(counters_.frameNumber),
                   static_cast<long long>(IspTimeCodeGet()),
                   static_cast<long long>(frameTimes_.frameStartTime),
                   static_cast<long long>(frameTimes_.frameEndTime));
  }
  if (const sSensorSplitPDConfig* split = sensor_->GetSplitPDConfig();
      split != nullptr && split->active != 0) {
    q6isp::capture::SplitPDBlockFromSensor(record.splitPD, *split,
                                           IspTimeCodeToMicroSeconds(IspTimeCodeGet()));
  }
  // Step 11.
  record.splitPD.splitPDOn = static_cast<uint8_t>(sensor_->SplitPDOnGet());
}

void CImageCaptureCore::UpdateZoomParamForSif() {
  q6isp::core_cmd::sWindowBlock& w = windows_;
  const uint32_t cropWidth = w.sensorCrop.width.get();
  const uint32_t cropHeight = w.sensorCrop.height.get();
  // Step 1.
  const uint32_t rawHeight = RawHeightGet(cropHeight);
  const uint64_t word = captureModeWord_;
  const auto format = static_cast<eDMAPixelFormat>(
      q6isp::core_cmd::DmaFormatOf(static_cast<uint32_t>(mode::kPixelFormat.in(word))));
  const auto pack = static_cast<eFEPixelPackType>(mode::kPacking.in(word));
  const auto compression = static_cast<eDMACompandExpandType>(mode::kCompression.in(word));
  const bool sifr = sifrActive_ != 0;
  // Step 2.
  if (CDMADrv* dma = sifOutputDma_) {
    if (sifr) {
      for (const eRegisterBankSelection bank : {kRegisterBank1, kRegisterBank0}) {
        dma->RegisterBankSelect(bank);
        dma->RegionSet(0, 0, cropWidth, cropHeight);
        dma->Config(cropWidth, cropHeight, format, pack, compression);
      }
    } else {
      const uint32_t height = rawHeight >> (IsSifrFrameDisableInDMA() ? 1 : 0);
      dma->RegionSet(0, 0, cropWidth, height);
      dma->Config(cropWidth, rawHeight, format, pack, compression);
    }
  }
  // Step 3.
  if (CSensorInterface* sif = sensorInterface_) {
    sif->Config(start_.sensorWidth, rawHeight, static_cast<eFEPixelFormat>(start_.pixelFormat));
    sif->ConfigFEPSrcSize(cropWidth, sifr ? cropHeight : rawHeight);
    sif->Crop(0, 0, w.ispInputCrop.width.get(), w.ispInputCrop.height.get());
    // Step 4.
    if (CTuningParamService::instance == nullptr) {
      sif->BinConfig(false, start_.sensorWidth, cropHeight);
    } else {
      unsigned int horizontal = 0;
      unsigned int vertical = 0;
      (void)SifBinParamGet(&horizontal, &vertical);
      sif->BinConfig(horizontal != 0 || vertical != 0, cropWidth >> horizontal,
                     rawHeight >> vertical);
    }
  }
  pendingZoomForSif_ = 0;
}

void CImageCaptureCore::UpdateProcWindow() {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) return;
  VRN_ASSERT(channel_ <= 5);
  const q6isp::core_cmd::sWindowBlock& w = windows_;
  sProcWindowRect rects[kRectSlots] = {};
  rects[0] = ServiceRect(w.sensorCrop);
  rects[1] = ServiceRect(w.digitalCrop);
  rects[2] = ServiceRect(w.ispInputCrop);
  for (size_t k = 0; k < 3; ++k) rects[3 + k] = ServiceRect(w.window123[k]);
  rects[6] = ServiceRect(w.window56[0]);
  rects[7] = ServiceRect(w.window56[1]);
  rects[8] = ServiceRect(w.window4);
  rects[14] = ServiceRect(w.output1[0]);
  sProcWindowSize sizes[kSizeSlots] = {};
  sizes[0] = ServiceSize(w.ispInputSize);
  for (size_t k = 0; k < 3; ++k) sizes[1 + k] = ServiceSize(w.window123Size[k]);
  sizes[4] = ServiceSize(w.window0Size);
  sizes[7] = ServiceSize(w.window4Size);
  service->ProcWindowSet(static_cast<uint8_t>(channel_), frameTimes_.frameStartCount, rects, sizes,
                         true, kRectMask, kSizeMask, static_cast<eVisionPipe0Config>(1),
                         static_cast<ePDEPipelineConfig>(1), false,
                         static_cast<uint8_t>(BinningShiftGet()), true, true);
}
