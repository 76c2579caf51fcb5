// The core capture filter's answers to the host's queries of a rear camera: the sensor modes
// (ConfigurationGet), the hardware and frame information, the focus configuration, the sensor's
// identity and temperature, and the match of a camera calibration to a sensor configuration. An
// answer goes into the caller's record (a pointer in the payload) or into the payload itself.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/frame_record.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

using q6isp::eCICCmd;
using q6isp::core_cmd::ArgumentOffset;
using q6isp::core_cmd::DirectCall;
using q6isp::core_cmd::DirectRow;

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";

// As a request's context this counts the same as 0: both mean that no context is named, and
// ConfigurationFill then stays with the requested index. The 16-bit constant below is compared
// with something else, the sensor's answer to ContextSwitchConfigGet.
constexpr uint32_t kNoContext = 0xFFFF'FFFF;
constexpr uint32_t kNoContextConfiguration = 0xFFFF;
/// The board whose focus-pixel count differs.
constexpr uint32_t kFocusPixelBoard = 0xC4;
// GetProjectorStatus's bits.
constexpr int32_t kProjectorStatusA = 1 << 1;
// The three bits are worth 2, 4 and 8. They only mean something once a status of -1 has been ruled
// out, because -1 has every bit set.
constexpr int32_t kProjectorStatusB = 1 << 2;
constexpr int32_t kProjectorStatusC = 1 << 3;
constexpr auto kProjectorComponentMain = static_cast<eProjectorComponent>(1);
constexpr auto kProjectorComponentEmitter = static_cast<eProjectorComponent>(3);

// Eight bytes for each focus pixel, rounded up to a multiple of 16: a count of 3 gives 24 and then
// 32, a count of 4 stays at 32, and 0 stays 0. The count is widened before the multiplication, so
// a large 32-bit count can't wrap.
uint64_t FocusPixelBufferBytes(uint32_t count) {
  return (uint64_t{count} * 8 + 15) & ~uint64_t{15};
}

}  // namespace

// Handlers of the query commands, reached through kRows by command number. Being nested in the
// filter, they can use its private members through `f`. Those that answer into the caller's record
// return silently when the payload holds no pointer; CalibrationSet works on the payload itself.
struct CImageCaptureCore::QueryCommands {
  using F = CImageCaptureCore;
  using Call = DirectCall;

  // 2.
  static void Configuration(F& f, Call& call) {
    auto* out =
        call.payload.Pointer<sCICConfigurationGet>(ArgumentOffset(eCICCmd::ConfigurationGet, 2));
    if (out == nullptr) return;
    const auto index = call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::ConfigurationGet, 0));
    const auto context = call.payload.Get<uint32_t>(ArgumentOffset(eCICCmd::ConfigurationGet, 1));
    // Without a sensor only the sizes and the buffer needs are zeroed, so the caller reads an
    // empty mode and has nothing to allocate. The other fields keep what the caller left in them.
    if (f.sensor_ == nullptr) {
      out->width = 0;
      out->height = 0;
      out->outputWidth = 0;
      out->outputHeight = 0;
      out->word112 = 0;
      out->nonImageDataMaxSize = 0;
      out->focusPixelBuffer[0] = 0;
      out->focusPixelBuffer[1] = 0;
      out->afeBufferSize = 0;
      return;
    }
    f.ConfigurationFill(index, context, *out);
  }

  // 13.
  static void FocusConfig(F& f, Call& call) {
    auto* out =
        call.payload.Pointer<q6isp::sCICFocusConfig>(ArgumentOffset(eCICCmd::FocusConfigGet, 0));
    // With no focus device the record stays as the caller passed it; it isn't cleared first, as
    // the hardware, frame and sensor information records are.
    if (out == nullptr || f.focus_ == nullptr) return;
    unsigned short nearLimit = 0;
    unsigned short farLimit = 0;
    f.focus_->FocusLimitsGet(&nearLimit, &farLimit);
    out->nearLimit = nearLimit;
    out->farLimit = farLimit;
    out->stepSize = f.focus_->StepSizeGet();
    out->position = f.focus_->CurrentPositionGet();
    out->dacPosition = f.focus_->FocusDACPositionGet();
  }

  // 26.
  static void HardwareInfo(F& f, Call& call) {
    auto* out = call.payload.Pointer<q6isp::sCICHwInfo>(ArgumentOffset(eCICCmd::HwInfoGet, 0));
    if (out == nullptr) return;
    *out = {};
    // Byte 24 of the payload says whether the strobe's serial string is wanted too. The record has
    // to be cleared before this call, because the fill skips the fields of absent devices and
    // their zeros are the answer.
    if (f.sensor_ != nullptr) f.HardwareInfoFill(call.payload.Get<uint8_t>(24) != 0, *out);
  }

  // 27.
  static void Info(F& f, Call& call) {
    auto* out = call.payload.Pointer<q6isp::sCICInfo>(ArgumentOffset(eCICCmd::InfoGet, 0));
    if (out == nullptr) return;
    *out = {};
    out->frameStartCount = f.frameTimes_.frameStartCount;
    if (f.sensor_ != nullptr) {
      const sCImageSensorConfig* mode = f.sensor_->ConfigGet(f.configIndex_);
      // A clock of 0 stands for a held configuration index that the sensor has no mode for.
      out->mainClock = mode != nullptr ? mode->pixelClock : 0;
    } else {
      CLogger::Print("%s: There is no sensor", f.NameGet());
    }
    // Before a frame's record is held, the answer ends here with the exposure time, gain and frame
    // rate at zero from the clearing above; the frame count and clock are already valid.
    if (f.currentMeta_ == nullptr) return;
    const q6isp::sAEMetaData exposure = q6isp::AERecordOf(f.currentMeta_->exposure);
    out->exposureTime = q6isp::capture::CaptureExposureOf(*f.currentMeta_).exposureUs.get();
    out->analogGain = exposure.analogGain;
    out->metaDataValue = f.currentMeta_->head.frameRate.get();
  }

  // 41: the reading in whole degrees; 0xFFFF without a sensor.
  static void Temperature(F& f, Call& call) {
    auto* out = call.payload.Pointer<uint16_t>(ArgumentOffset(eCICCmd::SensorTemperatureGet, 0));
    if (out == nullptr) return;
    *out = f.sensor_ != nullptr ? base::SaturateCast<uint16_t>(f.sensor_->SensorTemperatureGet())
                                : uint16_t{0xFFFF};
  }

  // 199.
  static void SensorInfo(F& f, Call& call) {
    auto* out =
        call.payload.Pointer<q6isp::sCICSensorInfo>(ArgumentOffset(eCICCmd::SensorInfoGet, 0));
    if (out == nullptr) return;
    *out = {};
    // `present` stays 0 here, which lets the caller tell a missing sensor from one whose other
    // values happen to be zero.
    if (f.sensor_ == nullptr) return;
    out->present = 1;
    out->sensorId = f.sensor_->IDGet();
    out->flagA = f.module_.moduleFlagA ? 1 : 0;
    out->flagB = f.module_.moduleFlagB ? 1 : 0;
    out->sensorType = f.module_.sensorType;
    out->flagC = f.module_.moduleFlagD ? 1 : 0;
  }

  // 198: the first unbinned configuration of the calibration's aspect.
  static void CalibrationSet(F& f, Call& call) {
    if (f.sensor_ == nullptr) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: %s: Failed to set calibration, sensor is missing!", f.NameGet(),
                 "CmdProcessor");
      // An earlier calibration's bytes stay in place, but with the flag down they no longer count
      // as valid.
      f.plain_.cameraCalibrationValid = 0;
      return;
    }
    constexpr size_t kMaxConfigurations = 64;
    const sCImageSensorConfig* configurations[kMaxConfigurations] = {};
    size_t count = 0;
    // Configurations are asked for from 0 until the first null or the array's end. No index is
    // skipped, so a position in the array is also the sensor's configuration index, and the match
    // can be handed back without translation. With modes 0 to 4, ConfigGet(5) is null and count is
    // 5.
    while (count < kMaxConfigurations) {
      const sCImageSensorConfig* c = f.sensor_->ConfigGet(count);
      if (c == nullptr) break;
      configurations[count++] = c;
    }
    const auto width = call.payload.Get<uint16_t>(48);
    const auto height = call.payload.Get<uint16_t>(50);
    const int32_t match = q6isp::core_cmd::CalibrationConfigurationMatch(
        std::span(configurations, count), width, height);
    // A negative match only logs: the word at byte 52 keeps what the host sent, and the
    // calibration is still stored and marked valid below.
    if (match >= 0) {
      call.payload.Put<uint16_t>(52, static_cast<uint16_t>(match));
    } else {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: %s: Fail to match calibraiton config %ux%u", f.NameGet(), "CmdProcessor",
                 width, height);
    }
    // The length comes from the destination, so the payload must hold that many bytes from byte 16
    // on.
    std::memcpy(f.plain_.cameraCalibration, call.payload.At(16),
                sizeof(f.plain_.cameraCalibration));
    f.plain_.cameraCalibrationValid = 1;
  }

  static constexpr DirectRow kRows[] = {
      {2, &Configuration}, {13, &FocusConfig},     {26, &HardwareInfo}, {27, &Info},
      {41, &Temperature},  {198, &CalibrationSet}, {199, &SensorInfo},
  };
};

// The rows have static storage, so the returned span stays valid after the call.
std::span<const DirectRow> CImageCaptureCore::QueryRows() { return QueryCommands::kRows; }

// Needs a sensor; Configuration checks for it. The mode comes from the context's configuration, or
// from the plain index if that gives none; if both are null, `out` is left untouched. Geometry and
// timing come from this mode, while the pixel maximum, exposure limits, non-image data and
// thumbnail follow exposureIndex, which can name another configuration.
void CImageCaptureCore::ConfigurationFill(uint32_t index, uint32_t context,
                                          sCICConfigurationGet& out) {
  const sCImageSensorConfig* mode =
      sensor_->ContextSensorConfigGet(index, static_cast<eContextSwitchConfiguration>(context));
  if (mode == nullptr) mode = sensor_->ConfigGet(index);
  if (mode == nullptr) return;
  // The exposure index: the switched-to configuration when the request names one.
  const uint32_t switched = sensor_->ContextSwitchConfigGet(index);
  // All three conditions must hold. With index 3 and a switch configuration of 7, context 1 gives
  // 7, while context 0 or 0xFFFFFFFF gives 3; a switch configuration of 0xFFFF also gives 3.
  const bool useSwitched =
      context != 0 && context != kNoContext && switched != kNoContextConfiguration;
  const uint32_t exposureIndex = useSwitched ? switched : index;
  q6isp::wire::sBTRect region{};
  sensor_->ImageDataRegionGet(index, &region);
  out.imageDataRegion = region;
  // The 16-bit field is clamped if the line is too long for it; frameSizeWords[0] carries the
  // value unclamped.
  out.lineLength = base::SaturateCast<uint16_t>(mode->lineLength);
  out.frameSizeWords[0] = mode->lineLength;
  out.frameSizeWords[1] = mode->frameLength;
  out.frameSizeWords[2] = mode->pixelClock;
  out.pixelClock = mode->pixelClock;
  out.width = mode->width;
  out.height = mode->height;
  out.outputWidth = mode->width;
  out.outputHeight = mode->height;
  out.mode24 = mode->hBinning;
  out.mode26 = mode->vBinning;
  out.sensorFactor = 1;
  // The first byte is the low one: bytes 0x34, 0x12 give 0x1234.
  out.modeWord = static_cast<uint16_t>(mode->modeBytes[0] | mode->modeBytes[1] << 8);
  out.secondModeWord = mode->secondModeWord;
  out.maxFrameRate = mode->maxFrameRate;
  out.minFrameRate = mode->minFrameRate;
  out.settingsWord = mode->settingsIndex;
  // Reported whether or not the request made use of it. The "none" value 0xFFFF fits in 16 bits
  // and so survives the cast.
  out.contextSwitchConfig = static_cast<uint16_t>(switched);
  out.modeFlags = mode->modeFlags;
  out.pixelFormat = static_cast<uint32_t>(mode->pixelFormat);
  out.word168 = sensor_->PixelMaxValueGet(exposureIndex);
  out.byte104 = sensor_->IsHDRConfiguration(index) != 0 ? 1 : 0;
  out.byte105 = sensor_->IsNonQudraConfiguration(index) != 0 ? 1 : 0;
  out.word80 = GetMinExposure(exposureIndex);
  out.word84 = GetMaxExposure(exposureIndex);
  out.nonImageDataMaxSize = sensor_->NonImageDataMaxSizeGet(exposureIndex);
  out.word112 = base::SaturateCast<uint32_t>(out.nonImageDataMaxSize);
  unsigned int thumbWidth = 0;
  unsigned int thumbHeight = 0;
  unsigned long thumbSize = 0;
  unsigned long thumbStride = 0;
  sensor_->ThumbnailGet(exposureIndex, &thumbWidth, &thumbHeight, &thumbSize, &thumbStride);
  out.thumbnailValues[0] = thumbSize;
  out.thumbnailValues[1] = thumbStride;
  out.words162[0] = thumbWidth;
  out.words162[1] = thumbHeight;
  out.words162[2] = static_cast<uint32_t>(thumbSize);
  out.mainClock = mode->pixelClock;
  out.sensorFlag = 0;
  // Without an environment object the board counts as an ordinary one.
  const bool board =
      CEnvironment::instance != nullptr && CEnvironment::instance->PlatformId() == kFocusPixelBoard;
  out.focusPixelBuffer[0] = 0;
  out.focusPixelBuffer[1] = FocusPixelBufferBytes(sensor_->FocusPixelMaxCountGet(board));
  out.afeBufferSize = out.focusPixelBuffer[1];
  out.bytes156[0] = sensor_->IsSifrOnGet(index) != 0 ? 1 : 0;
  // Only whether the factor is nonzero is passed on: a factor of 2 reads as 1.
  out.bytes156[1] = sensor_->SifrBinningFactorGet(index) != 0 ? 1 : 0;
  out.bytes156[2] = static_cast<uint8_t>(plain_.quadraFullResMode);
  out.auxWord = 0;
  out.auxWordAgain = 0;
  out.splitReadout = 0;
  // A split record may exist and yet be inactive, so both are tested. The split mode and words are
  // written only when active, which makes splitReadout the field to check before reading them.
  if (const sSensorSplitPDConfig* split = sensor_->GetSplitPDConfig();
      split != nullptr && split->active != 0) {
    out.splitReadout = 1;
    out.splitMode = split->pixelFormat;
    out.splitWords[0] = split->frameSize;
    out.splitWords[1] = split->paddedLumaWidth;
    out.splitWords[2] = split->lumaLines * 2;  // Left and right lines interleaved.
    out.splitWords[3] = split->lumaSamples;
    out.splitWords[4] = split->packetSize;
  }
  out.flagByte = sensor_->FrameSizeQuery(1, true) != 0 ? 1 : 0;
  out.sifrReadHeightOffset = static_cast<uint8_t>(sensor_->OffsetForSifrRDHeightGet());
  out.sifrReadoutOffset = sensor_->SifrReadoutOffsetQuery(1);
  out.fineIntegration = sensor_->FineIntegrationGet(index);
  out.citLoss = sensor_->GetCITLossForSPD(index);
  out.splitTotalSize =
      out.splitReadout != 0 ? static_cast<uint16_t>(sensor_->TotalHSizeSPDGet()) : uint16_t{0};
  // The image-data region is written last as well.
  out.words140[0] = static_cast<uint32_t>(region.x.get());
  out.words140[1] = static_cast<uint32_t>(region.y.get());
  out.words140[2] = region.width.get();
  out.words140[3] = region.height.get();
}

// Expects a sensor and an already cleared record; HardwareInfo provides both. Focus, strobe and
// split fields are written only if the device or record exists, so zero there means absent.
void CImageCaptureCore::HardwareInfoFill(bool withSerial, q6isp::sCICHwInfo& out) {
  out.sensorPresent = 1;
  // The module is read once, ahead of InfoGet. The flag is set whatever the read returned, so a
  // failed read isn't repeated while the flag stands.
  if (moduleInfoRead_ == 0) {
    (void)sensor_->ModuleInfoGet();
    moduleInfoRead_ = 1;
  }
  sCImageSensorInfo info{};
  (void)sensor_->InfoGet(&info);
  const sCImageSensorModuleInfo& module = info.module;
  // List initialisation refuses narrowing, so a source field widened beyond 16 bits stops the
  // build here instead of losing its top bits. The order fixes each value's slot in moduleValue:
  // the date in 0 to 2, then config1, actuator and lens.
  const uint16_t values[] = {module.year,    module.month,       module.day,
                             module.config1, module.actuator.id, module.lens.id};
  for (size_t n = 0; n < std::size(values); ++n) out.moduleValue[n] = values[n];
  out.moduleByte[0] = module.config0;
  out.moduleByte[1] = static_cast<uint8_t>(module.irFilter.id);
  out.one = 1;
  out.moduleLowByte = module.colorMode;
  out.moduleWord = module.config6;
  out.sensorId = sensor_->IDGet();
  out.moduleA = module.moduleId;
  out.moduleB = module.nvmRevision;
  out.moduleC[0] = module.focus.id;
  out.moduleC[1] = module.led.id;
  out.moduleC[2] = module.actuator.present;
  out.moduleC[3] = module.lens.present;
  out.moduleD = static_cast<uint8_t>(module.irFilter.present);
  out.moduleE = module.recordWord;
  out.moduleH = info.word2048;
  out.sensorDriverWord = info.driverWords[0];
  out.sensorNVMSize = sensor_->NVMDataSizeGet();
  out.moduleDataC = info.driverWords[1];
  // Both copies start at the serial number's first byte and take their length from the
  // destination, so serialNumber must be at least as long as the longer of the two.
  std::memcpy(out.moduleData8, module.serialNumber, sizeof(out.moduleData8));
  std::memcpy(out.moduleData18, module.serialNumber, sizeof(out.moduleData18));
  std::memcpy(out.moduleData20, module.driverBytes101, sizeof(out.moduleData20));
  unsigned int calibration[3] = {};
  sensor_->CalTripletGet(&calibration[0], &calibration[1], &calibration[2]);
  out.moduleF = calibration[0];
  out.moduleG = calibration[1];
  out.moduleI = calibration[2];
  if (focus_ != nullptr) {
    // Bit 0 alone says that a focus device exists. One with a position sensor but no Gcol gives 3,
    // one with both gives 7, and no device leaves 0.
    uint32_t flags = 1;
    if (focus_->HasPositionSensor()) flags |= 1U << 1;
    if (focus_->HasGcol()) flags |= 1U << 2;
    out.focusFlags = flags;
    out.focusId = focus_->IDGet();
    out.focusSize = focus_->NVMDataSizeGet();
    out.focusStatus = static_cast<uint8_t>(focus_->PowerStateGet());
  }
  if (strobe_ != nullptr) StrobeInfoFill(withSerial, out);
  out.stabiliserPresent = ois_ != nullptr ? 1 : 0;
  // Counts up to the first null, so the sensor must number its configurations from 0 without gaps.
  uint32_t configurations = 0;
  while (sensor_->ConfigGet(configurations) != nullptr) ++configurations;
  out.configurationCount = configurations;
  out.mipiFrequencyCount = sensor_->MipiFreqCountGet();
  // Going through int16_t extends the sign: 3 stays 3, but a low half of 0xFFFF becomes
  // 0xFFFFFFFF.
  out.thirdFrequencyCount =
      static_cast<uint32_t>(static_cast<int16_t>(sensor_->ChargePumpFreqCountGet()));
  // Unlike ConfigurationFill, this reports the split record's figures even when it isn't active.
  if (const sSensorSplitPDConfig* split = sensor_->GetSplitPDConfig()) {
    out.splitReadout[0] = split->capacity;
    out.splitReadout[1] = split->paddedLumaWidth;
  }
}

// Needs a strobe, which HardwareInfoFill checks for, and a cleared record: the serial and
// projector fields are left alone when they don't apply.
void CImageCaptureCore::StrobeInfoFill(bool withSerial, q6isp::sCICHwInfo& out) {
  out.strobePresent = 1;
  out.strobeId = strobe_->IDGet();
  out.strobeSize = strobe_->NVMDataSizeGet();
  out.strobeStatus = static_cast<uint8_t>(strobe_->PowerStateGet());
  unsigned int durations[2] = {};
  (void)strobe_->DurationGet(&durations[0], &durations[1]);
  out.strobeDuration[0] = durations[0];
  out.strobeDuration[1] = durations[1];
  if (withSerial) (void)strobe_->GetSerialNumberString(out.strobeSerial, sizeof(out.strobeSerial));
  if (StrobeIsProjector()) {
    const int32_t status = strobe_->GetProjectorStatus(kProjectorComponentMain, false);
    // The -1 test has to come first, since its set bits would otherwise pass for B and C together.
    // Status 0 or 8 gives 0, 0 as well; 12 or 14 gives 0, 2; 2, 4, 6 or 10 falls through to 1, 1.
    if (status == -1 || (status & (kProjectorStatusA | kProjectorStatusB)) == 0) {
      out.projectorStatus[0] = 0;
      out.projectorStatus[1] = 0;
    } else if ((status & (kProjectorStatusB | kProjectorStatusC)) ==
               (kProjectorStatusB | kProjectorStatusC)) {
      out.projectorStatus[0] = 0;
      out.projectorStatus[1] = 2;
    } else {
      out.projectorStatus[0] = 1;
      out.projectorStatus[1] = 1;
    }
  } else if (strobeType_ == 12) {
    // Only an exact 1 counts, so a status of -1 reads as 0. The second projector status isn't
    // written and stays zero from the caller's clearing.
    out.projectorStatus[0] =
        strobe_->GetProjectorStatus(kProjectorComponentEmitter, true) == 1 ? 1 : 0;
  }
}
