// The frame section (section 0) of a frame's host metadata: what the capture filter knows of the
// sensor, its configuration, the strobe, the windows and the firmware, refreshed once a frame.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/host_metadata_sections.h"

namespace q6isp::capture {
namespace {

using wire::sCIspMetaDataSharedInput;

constexpr uint16_t kSectionVersion = 5;
constexpr uint16_t kNoHdrRatio = 0x100;
constexpr uint32_t kFixedPoint16 = 65536;
constexpr float kLedCalibrationScale = 16384.0f;

/// The AWB block's words that the frame section reports, by byte from the block's start.
constexpr std::array<size_t, 4> kAwbWords{160, 162, 156, 158};

template <size_t N>
void CopyText(char (&to)[N], const char* from) {
  std::memset(to, 0, N);
  if (from == nullptr) return;
  std::strncpy(to, from, N - 1);
}

void RectWords(Le<uint16_t> (&to)[4], const wire::sBTRect& rect) {
  to[0] = static_cast<uint16_t>(rect.x.get());
  to[1] = static_cast<uint16_t>(rect.y.get());
  to[2] = static_cast<uint16_t>(rect.width.get());
  to[3] = static_cast<uint16_t>(rect.height.get());
}

/// Note 4: 3 while a quadra capture is asked for, else by the frame's low-light request.
uint32_t SensorContext(uint32_t quadraRequestState, int32_t lowLight) {
  if (quadraRequestState == 2 || quadraRequestState == 3) return 3;
  switch (lowLight) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 4:
      return 3;
    default:
      return 0;
  }
}

/// Note 5: the scaler window, then the processing input's origin added.
void ScalerWindow(sCIspMetaDataSharedInput& s, const sMetaData& record, const sHostFrameSource& in,
                  bool quadra) {
  const sHostWindowReport& w = in.windows;
  const unsigned shift = in.report.horizontalScalerShift;
  const uint32_t inputWidth = w.processingInput.width.get() >> shift;
  const uint32_t inputHeight = w.processingInput.height.get();
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = inputWidth;
  uint32_t height = inputHeight;
  uint32_t outWidth = inputWidth;
  uint32_t outHeight = inputHeight;
  if (w.fsclOutputWidth == 0) {
    x = static_cast<uint32_t>(record.windows.captureCrop.x.get()) >> shift;
    y = static_cast<uint32_t>(record.windows.captureCrop.y.get());
  } else {
    x = static_cast<uint32_t>(w.fsclCrop.x.get());
    y = static_cast<uint32_t>(w.fsclCrop.y.get());
    width = w.fsclCrop.width.get();
    height = w.fsclCrop.height.get();
    outWidth = w.fsclOutputWidth;
    outHeight = w.fsclOutputHeight;
  }
  x += static_cast<uint32_t>(w.processingInput.x.get());
  y += static_cast<uint32_t>(w.processingInput.y.get());
  if (in.chipId == 9 && w.sideBySide) {
    width = outWidth = inputWidth;
    height = outHeight = inputHeight;
  }
  if (quadra) {
    x = y = 0;
    width = outWidth = in.captureWidth;
    height = outHeight = in.captureHeight;
  }
  const uint32_t words[6] = {x, y, width, height, outWidth, outHeight};
  for (size_t i = 0; i < 6; ++i) s.sensorCrop[i] = static_cast<uint16_t>(words[i]);
}

void StrobeWords(sCIspMetaDataSharedInput& s, const sHostFrameSource& in, bool flashFired) {
  const bool report = in.live && flashFired && in.strobe.present;
  s.strobeCurrent[0] = report ? in.strobe.current[0] : 0;
  s.strobeCurrent[1] = report ? in.strobe.current[1] : 0;
  if (report) s.preFlashCCT = in.strobe.preFlashCct;
  if (report) s.strobeFrameWord = in.strobe.mainFlashCurrentLimit;
  if (report) {
    for (size_t i = 0; i < 4; ++i) {
      const float scaled = in.strobe.ledCalibration[i] * kLedCalibrationScale;
      s.ledPerModuleCalibration[i] =
          in.strobe.ledCalibrationValid ? base::RoundPlusHalf<uint16_t>(scaled) : uint16_t{0};
    }
  }
}

/// Note 6: the strobe's temperature status on a flash frame; then, while no flash is asked for,
/// once a second (a rate below one frame a second passes frame 0 only) and 0 on the other frames.
uint8_t NtcStatus(const sHostFrameSource& in, bool flashFired, uint32_t frameRate) {
  if (!in.live || !in.ntcEnabled) return 0;
  uint8_t status = flashFired && in.strobe.present ? in.strobe.ntcStatus : uint8_t{0};
  if (!in.flashPending) {
    const bool due = base::Remainder(in.frameCounter, frameRate >> 8) == 0;
    status = due && in.strobe.present ? in.strobe.ntcStatus : uint8_t{0};
  }
  return status;
}

void SensorWords(sCIspMetaDataSharedInput& s, const sMetaData& record, const sHostFrameSource& in) {
  const sHostSensorReport& r = in.report;
  const sFlashStateBlock flash = FlashStateOf(record);
  const sAEMetaData ae = AERecordOf(record.exposure);
  const bool quadra = record.sensor.quadraFrame != 0;
  const uint64_t stream = in.streamWord;
  s.sensorId = r.sensorId;
  s.focusActuatorId = r.focusActuatorId;
  s.strobeId = r.strobeId;
  s.zero12 = 0;
  if (in.live) {
    s.readoutMode = static_cast<uint32_t>(stream_word::kFirstPixel.in(record.head.streamWord));
    s.readoutTime = base::SaturateCast<uint32_t>(r.lineTimeUs * record.head.height.get());
    s.sensorOutputWidth = static_cast<uint16_t>(in.captureWidth >> in.binningMark);
    s.sensorOutputHeight = static_cast<uint16_t>(in.captureHeight >> in.binningMark);
    s.binningHorizontal = r.binning[0];
    s.binningVertical = r.binning[1];
  }
  if (quadra) {
    s.zero32 = 0;
    s.binnedOutputWidth36 = in.captureWidth;
    s.binnedOutputHeight38 = in.captureHeight;
    s.zero52 = 0;
    s.binnedOutputWidth56 = in.captureWidth;
    s.binnedOutputHeight58 = in.captureHeight;
    s.zero436 = 0;
    s.binnedOutputWidth440 = in.captureWidth;
    s.binnedOutputHeight442 = in.captureHeight;
  }
  s.strobeWord = static_cast<uint16_t>(flash.frameCounter | flash.lastFrame << 8);
  s.strobeFired = flash.preflashOn;
  s.binningKind = quadra ? 2 : 0;
  s.captureConfigLow = static_cast<uint8_t>(in.pipelineWord);
  s.rawPixelBits = static_cast<uint8_t>(r.bitsPerPixel);
  s.configurationIndex = in.configurationIndex;
  s.readoutSelector = in.highFpsAF;
  s.frameRate = record.head.frameRate.get();
  s.sensorInterfaceWord[0] = r.moduleWord14;
  s.sensorInterfaceWord[1] = r.moduleWord6;
  s.sensorReadoutValue[0] = r.inverseBinningGain;
  s.sensorReadoutValue[1] = r.inverseBinningMode;
  s.rawPixelFormat = static_cast<uint16_t>(stream_word::kPixelFormat.in(stream));
  s.packing = static_cast<uint16_t>(stream_word::kPackType.in(stream));
  s.readoutFlag = flash.requestByte;
  if (in.rawStride != 0) s.noFrameLengthOverride = 0;
  std::memcpy(s.sensorTiming, r.moduleBytes54.data(), sizeof(s.sensorTiming));
  s.sensorTimingWord[0] = r.moduleWord46;
  s.sensorTimingWord[1] = r.moduleWord48;
  const auto awb = base::BytesOf(record.awb);
  for (size_t i = 0; i < kAwbWords.size(); ++i) {
    s.sensorGeometry[i] = base::Load<Le<uint16_t>>(awb, kAwbWords[i])->get();
  }
  if (in.rawStride != 0) s.frameLengthOverride = in.rawStride;
  CopyText(s.fwVersion, in.fwVersion);
  CopyText(s.fwLinkedTime, in.fwLinkedTime);
  CopyText(s.fwToolChain, in.fwToolChain);
  CopyText(s.fwRepositories, in.fwRepositories);
  s.setfileMainVersion = in.setfileVersion[0];
  s.setfileSubVersion = in.setfileVersion[1];
  if (in.live)
    s.sensorTemperature = static_cast<uint16_t>(base::SaturateCast<int16_t>(r.temperature));
  s.sensorConfigMode = r.configMode;
  for (size_t i = 0; i < 6; ++i) s.configModeTiming[i] = r.characterisation[i];
  s.hostMetaDataConfigIndex = in.lastStartConfiguration;
  s.whiteBalanceWord = in.colourCalibrationWord;
  const int shift = 16 - static_cast<int>(r.bitsPerPixel);
  s.blackLevel =
      shift >= 0
          ? static_cast<uint32_t>(static_cast<uint16_t>(record.head.blackLevel.get()) >> shift)
          : 0;
  StrobeWords(s, in, flash.preflashOn != 0);
  s.hdrRatio = r.hdrConfiguration ? ae.hdrExposureRatio : kNoHdrRatio;
  s.blackLevelGainScale = WhiteLevelScale(r.bitsPerPixel, r.configBlackLevel);
  s.sifrRatio = r.sifrRatio;
  if (in.live) s.ispTimestampFrequency = in.timestampFrequency;
  s.zero396 = SensorContext(in.quadraRequestState, CaptureExposureOf(record).lowLightRequest);
  s.sectionVersion = kSectionVersion;
  s.readoutRecordWord = static_cast<uint16_t>(record.linearisation.kneeLevel.get());
  ScalerWindow(s, record, in, quadra);
  s.captureFilterWord416 = static_cast<uint32_t>(in.imageOrientation);
  s.oisMode = in.oisMode;
  s.sensorConfiguration0 = uint32_t{r.fullWidth} | uint32_t{r.fullHeight} << 16;
  s.hdrConfiguration = r.hdrConfiguration ? 1 : 0;
  RectWords(s.digitalCrop, in.windows.processingInput);
  if (in.live) RectWords(s.sensorCropRect508, r.imageDataRegion);
  const bool fired = flash.preflashOn != 0;
  s.zero548[0] = static_cast<uint32_t>(fired ? in.preFlashStart : 0);
  s.zero548[1] = static_cast<uint32_t>((fired ? in.preFlashStart : 0) >> 32);
  s.zero548[2] = static_cast<uint32_t>(fired ? in.preFlashDone : 0);
  s.zero548[3] = static_cast<uint32_t>((fired ? in.preFlashDone : 0) >> 32);
  s.captureFilterWord588 = r.moduleByte64;
  if (!in.focusActuator) {
    s.fixedFocalLength = base::SaturateCast<uint32_t>(in.fixedFocalLength * kFixedPoint16);
  }
  RectWords(s.beyondCropRegion, in.windows.sifCrop);
  s.binningShift = r.horizontalScalerShift;
  s.captureKind = !in.live ? 1u : (in.replay ? 2u : 0u);
  RectWords(s.sensorCropRect652, r.imageDataRegion);
  s.compressedRaw = stream_word::kCompressedOutput.in(stream) ? 1 : 0;
  RectWords(s.sensorCropRect676, r.imageDataRegion);
  RectWords(s.imageDataRegion, record.head.imageRegion);
  s.compressionMode = static_cast<uint8_t>(stream_word::kCompression.in(stream));
}

/// What the section gets also without a sensor.
void AlwaysWords(sCIspMetaDataSharedInput& s, std::span<std::byte> section, const sMetaData& record,
                 const sHostFrameSource& in) {
  const bool flashFired = FlashStateOf(record).preflashOn != 0;
  s.frameSkippingInterval = in.property509;
  s.channel = in.cameraPosition;
  s.captureFilterFlag661 = in.previewScaler;
  s.fixedFocus = in.fixedFocus;
  if (in.live && !in.replay) s.exposureMode = in.frameTag;
  if (in.torchSection && (in.torchOn != 0 || in.torchOff != 0)) {
    (void)base::Store(section, Le<uint64_t>{in.torchOn}, wire::input_section::kTorchOnTime);
    (void)base::Store(section, Le<uint64_t>{in.torchOff}, wire::input_section::kTorchOffTime);
  }
  if (in.sensor) {
    section[wire::input_section::kStrobeNtcStatus] =
        std::byte{NtcStatus(in, flashFired, record.head.frameRate.get())};
  }
}

}  // namespace

uint16_t WhiteLevelScale(uint32_t bitsPerPixel, uint16_t blackLevel) {
  if (bitsPerPixel >= 24) return 0;
  const uint64_t full = uint64_t{1} << bitsPerPixel;
  const uint64_t divisor = full > blackLevel ? full - blackLevel : 0;
  return static_cast<uint16_t>(base::DivideOrZero(full << 8, divisor));
}

uint32_t SensorConfigMode(uint8_t binning1, uint8_t binning2, uint8_t inverseBinningMode, bool hdr,
                          bool nonQuadra) {
  if (hdr) return 10;
  if (nonQuadra) return 11;
  if (binning1 == 0 && binning2 == 0) return 0;
  unsigned step = 0;  // By the inverse binning mode: 2, 1, 4.
  if (inverseBinningMode == 1) {
    step = 1;
  } else if (inverseBinningMode == 4) {
    step = 2;
  } else if (inverseBinningMode != 2) {
    return 12;
  }
  if (binning1 == 1 && binning2 == 1) return 1 + 3 * step;
  if (binning1 == 1 && binning2 == 0) return 2 + 3 * step;
  if (binning1 == 0 && binning2 == 1) return 3 + 3 * step;
  return 12;
}

void FrameSectionFill(std::span<std::byte> section, const sMetaData& record,
                      const sHostFrameSource& in) {
  auto* s = base::View<sCIspMetaDataSharedInput>(section);
  if (s == nullptr) return;
  if (in.sensor) SensorWords(*s, record, in);
  AlwaysWords(*s, section, record, in);
}

}  // namespace q6isp::capture
