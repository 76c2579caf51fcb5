// The sensor's records that the configuration, hardware-information and information commands
// (2, 26, 27) answer: one sensor mode with its timing, limits and regions; the module's identity
// with its focus, strobe, projector and stabiliser; the frame count with the current frame's
// exposure. Without a sensor the mode's fields and the hardware record stay zero.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/direct_commands.h"
#include "q6isp/filters/IC/frame_record.h"
#include "vrn/os/environment.h"

namespace {
/// The platform whose focus pixels the sensor counts its own way.
constexpr uint32_t kFocusPixelPlatform = 196;
/// A context switch of none.
constexpr uint32_t kNoContextConfiguration = 0xFFFF;
constexpr uint32_t kNoContext = 0xFFFF'FFFF;

// GetProjectorStatus's bits.
constexpr int32_t kProjectorStatusA = 1 << 1;
constexpr int32_t kProjectorStatusB = 1 << 2;
constexpr int32_t kProjectorStatusC = 1 << 3;
constexpr auto kProjectorComponentMain = static_cast<eProjectorComponent>(1);
constexpr auto kProjectorComponentEmitter = static_cast<eProjectorComponent>(3);

// The next multiple of 16: 16 stays 16 and 17 becomes 32. A value within 15 of the 32-bit maximum
// wraps to 0.
uint32_t RoundUp16(uint32_t value) { return (value + 15U) & ~15U; }
}  // namespace

// Requires a sensor. If neither lookup finds a mode, the reply is left untouched.
void CImageCaptureQ3::ConfigurationFill(uint32_t configuration, uint32_t context,
                                        sCICConfigurationGet& out) {
  // The context's variant of the mode is preferred, and the plain configuration serves when the
  // sensor has none.
  const sCImageSensorConfig* mode = sensor_->ContextSensorConfigGet(
      configuration, static_cast<eContextSwitchConfiguration>(context));
  if (mode == nullptr) mode = sensor_->ConfigGet(configuration);
  if (mode == nullptr) return;
  // The line length and the pixel clock each go out in three fields: frameSizeWords[0], lineLength
  // and lineTime32 for the first, frameSizeWords[2], pixelClock and frameTime for the second. A
  // change to either value has to cover all three.
  out.frameSizeWords[0] = mode->lineLength;
  out.frameSizeWords[1] = mode->frameLength;
  out.frameSizeWords[2] = mode->pixelClock;
  out.width = mode->width;
  out.height = mode->height;
  out.mode24 = mode->hBinning;
  out.mode26 = mode->vBinning;
  out.maxFrameRate = mode->maxFrameRate;
  out.minFrameRate = mode->minFrameRate;
  // This field has only 16 bits, so the value is limited rather than cut; lineTime32 carries it in
  // full.
  out.lineLength = base::SaturateCast<uint16_t>(mode->lineLength);
  out.pixelClock = mode->pixelClock;
  out.lineTime32 = mode->lineLength;
  out.frameTime = mode->pixelClock;
  // The exposure limits of the switched-to configuration when the sensor names one.
  const uint32_t switched = sensor_->ContextSwitchConfigGet(configuration);
  // A context of 0 or all ones means no switch. For configuration 5, context 2 and a switched
  // configuration of 9, the limits are those of 9; if the sensor answers 0xFFFF, they stay those
  // of 5. Only the two exposure limits follow the switch, and the queries below keep the requested
  // configuration.
  const bool useSwitched =
      context != 0 && context != kNoContext && switched != kNoContextConfiguration;
  const uint32_t limits = useSwitched ? switched : configuration;
  out.word80 = GetMinExposure(limits);
  out.word84 = GetMaxExposure(limits);
  out.word112 = sensor_->NonImageDataMaxSizeGet(configuration);
  out.byte104 = sensor_->IsHDRConfiguration(configuration) != 0 ? 1 : 0;
  out.byte105 = sensor_->IsNonQudraConfiguration(configuration) != 0 ? 1 : 0;
  out.flagByte = sensor_->FrameSizeQuery(1, true) != 0 ? 1 : 0;
  q6isp::wire::sBTRect region{};
  sensor_->ImageDataRegionGet(configuration, &region);
  out.words140[0] = region.x;
  out.words140[1] = region.y;
  out.words140[2] = region.width;
  out.words140[3] = region.height;
  out.bytes156[0] = sensor_->IsSifrOnGet(configuration) != 0 ? 1 : 0;
  out.bytes156[1] = sensor_->SifrBinningFactorGet(configuration) != 0 ? 1 : 0;
  out.bytes156[2] = quadraFullRes_;
  // Locals of the types that ThumbnailGet writes through its pointers, since the reply's words
  // differ from them. The size is cut to 32 bits, and the stride is not passed on.
  unsigned int thumbWidth = 0;
  unsigned int thumbHeight = 0;
  unsigned long thumbSize = 0;
  unsigned long thumbStride = 0;
  sensor_->ThumbnailGet(configuration, &thumbWidth, &thumbHeight, &thumbSize, &thumbStride);
  out.words162[0] = thumbWidth;
  out.words162[1] = thumbHeight;
  out.words162[2] = static_cast<uint32_t>(thumbSize);
  out.word168 = sensor_->PixelMaxValueGet(configuration);
  // Without an environment the count is taken as for any other platform.
  const bool platform = CEnvironment::instance != nullptr &&
                        CEnvironment::instance->PlatformId() == kFocusPixelPlatform;
  // The count times 8, rounded up to 16: 101 focus pixels give 808, then 816.
  out.afeBufferSize = RoundUp16(sensor_->FocusPixelMaxCountGet(platform) * 8U);
}

// Requires a sensor and a reply that the caller has cleared. Parts for absent devices are skipped,
// so their zeros are what tells the requester that the device is missing.
void CImageCaptureQ3::HardwareInfoFill(bool withSerial, q6isp::sCICHwInfo& out) {
  out.sensorPresent = 1;
  // The module is read once in the filter's life unless the flag is cleared elsewhere. The result
  // is ignored and the flag set regardless, so a failed read is not repeated by the next command.
  if (moduleInfoRead_ == 0) {
    (void)sensor_->ModuleInfoGet();
    moduleInfoRead_ = 1;
  }
  // Initialised first because the result of InfoGet is ignored.
  sCImageSensorInfo info{};
  (void)sensor_->InfoGet(&info);
  const sCImageSensorModuleInfo& module = info.module;
  // The order is part of the reply's layout, as the position here becomes the index in
  // moduleValue: the date in 0-2, config1 in 3, the actuator's id in 4 and the lens's in 5.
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
  // The destination gives each length, so each source must be at least that long. The first two
  // copies both start at the beginning of the serial number and therefore share their leading
  // bytes.
  std::memcpy(out.moduleData8, module.serialNumber, sizeof(out.moduleData8));
  std::memcpy(out.moduleData18, module.serialNumber, sizeof(out.moduleData18));
  std::memcpy(out.moduleData20, module.driverBytes101, sizeof(out.moduleData20));
  unsigned int calibration[3] = {};
  sensor_->CalTripletGet(&calibration[0], &calibration[1], &calibration[2]);
  // The triplet goes to F, G and I; moduleH was already taken from the sensor's info.
  out.moduleF = calibration[0];
  out.moduleG = calibration[1];
  out.moduleI = calibration[2];
  // The split phase-detection readout: its capacity (the size the graph sizes its pool by) and
  // its padded line width.
  if (const sSensorSplitPDConfig* split = sensor_->GetSplitPDConfig()) {
    out.splitReadout[0] = split->capacity;
    out.splitReadout[1] = split->paddedLumaWidth;
  }
  FocusInfoFill(out);
  StrobeInfoFill(withSerial, out);
  out.stabiliserPresent = ois_ != nullptr ? 1 : 0;
}

// Bit 0 says that a focus device is present, bit 1 that it has a position sensor and bit 2 that
// HasGcol holds. A device with only the position sensor gives 3, one with both gives 7.
void CImageCaptureQ3::FocusInfoFill(q6isp::sCICHwInfo& out) {
  if (focus_ == nullptr) return;
  uint32_t flags = 1;
  if (focus_->HasPositionSensor()) flags |= 1U << 1;
  if (focus_->HasGcol()) flags |= 1U << 2;
  out.focusFlags = flags;
  out.focusId = focus_->IDGet();
  out.focusSize = focus_->NVMDataSizeGet();
  out.focusStatus = static_cast<uint8_t>(focus_->PowerStateGet());
}

// The strobe's part of the reply. The serial number is fetched only on request, and the projector
// status depends on which kind of strobe is fitted; for other kinds it keeps the caller's zeros.
void CImageCaptureQ3::StrobeInfoFill(bool withSerial, q6isp::sCICHwInfo& out) {
  if (strobe_ == nullptr) return;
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
    // A status of -1 has all bits set and would otherwise pass as B and C together, so it is
    // tested first. Bits 0x8 alone give 0 and 0; 0x2 or 0x4 give 1 and 1; 0x4 with 0x8 gives 0 and
    // 2.
    if (status == -1 || (status & (kProjectorStatusA | kProjectorStatusB)) == 0) {
      out.projectorStatus[0] = 0;
      out.projectorStatus[1] = 0;
    } else if ((status & (kProjectorStatusB | kProjectorStatusC)) !=
               (kProjectorStatusB | kProjectorStatusC)) {
      out.projectorStatus[0] = 1;
      out.projectorStatus[1] = 1;
    } else {
      out.projectorStatus[0] = 0;
      out.projectorStatus[1] = 2;
    }
  } else if (StrobeIsTofEmitter()) {
    // The emitter has only this one entry; the second keeps its cleared value.
    out.projectorStatus[0] =
        strobe_->GetProjectorStatus(kProjectorComponentEmitter, true) == 1 ? 1 : 0;
  }
}

struct CImageCaptureQ3::RecordCommands {
  using Call = DirectCall;

  // 2: without a sensor the reply's geometry and limits are zero.
  static void Configuration(CImageCaptureQ3& f, Call& call) {
    // The numbers given to Pointer and Arg are positions within the command, so they must match
    // the sender's layout. A null reply pointer ends the command with nothing written.
    auto* out = call.Pointer<sCICConfigurationGet>(76);
    if (out == nullptr) return;
    if (f.sensor_ == nullptr) {
      *out = {};
      return;
    }
    f.ConfigurationFill(call.Arg<uint32_t>(68), call.Arg<uint32_t>(72), *out);
  }

  // 26.
  static void HardwareInfo(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICHwInfo>(68);
    if (out == nullptr) return;
    *out = {};
    // The reply has been cleared just above, which HardwareInfoFill relies on for the devices it
    // skips.
    if (f.sensor_ != nullptr) f.HardwareInfoFill(call.Arg<uint8_t>(76) != 0, *out);
  }

  // 27: the frame count, the clock, and the current frame's exposure and gain with its rate.
  static void Info(CImageCaptureQ3& f, Call& call) {
    auto* out = call.Pointer<q6isp::sCICInfo>(68);
    if (out == nullptr) return;
    *out = {};
    out->frameStartCount = static_cast<uint32_t>(f.frameCount_);
    if (f.sensor_ != nullptr) {
      const sCImageSensorConfig* mode =
          f.sensor_->ConfigGet(static_cast<unsigned long>(f.sensor_->CurrentConfigGet()));
      // A current configuration that the sensor does not know is answered with a clock of 0.
      out->mainClock = mode != nullptr ? mode->pixelClock : 0;
    } else {
      CLogger::Log("%s: There is no sensor", f.NameGet());
    }
    // Before the first record the frame count and the clock are still answered, with the exposure
    // fields at zero.
    if (f.currentMeta_ == nullptr) return;
    const q6isp::sAEMetaData exposure = q6isp::AERecordOf(f.currentMeta_->exposure);
    // The time comes from the capture exposure and the gain from the exposure record, so the two
    // have different sources.
    out->exposureTime = q6isp::capture::CaptureExposureOf(*f.currentMeta_).exposureUs.get();
    out->analogGain = exposure.analogGain;
    out->metaDataValue = f.currentMeta_->head.frameRate.get();
  }

  static constexpr DirectRow kRows[] = {
      {2, &Configuration},
      {26, &HardwareInfo},
      {27, &Info},
  };
};

// The span refers to a static table, so it stays valid after the call.
std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::RecordRows() {
  return RecordCommands::kRows;
}
