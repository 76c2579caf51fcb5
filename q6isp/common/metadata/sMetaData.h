// The per-frame metadata record that travels in its own buffer beside every raw frame through the
// camera filters. A new record starts as a copy of the previous one, so a value that nobody
// refreshes carries over. Its sections keep fixed places: the head, the flash block, the exposure
// core, the focus record, the white-balance block, the per-frame area, the split phase-detection
// and linearisation block, then the window, sensor and tail fields; at byte 8,192 the frame block
// of the focus filters, the sections of the later stages, and the rest is held for the stages that
// come later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"
#include "q6isp/common/metadata/aicam_fields.h"
#include "q6isp/common/metadata/flow_fields.h"
#include "q6isp/common/metadata/history_fields.h"
#include "q6isp/common/metadata/lens_fields.h"
#include "q6isp/common/metadata/sMetaDataLTM.h"
#include "q6isp/common/metadata/tone_shading_fields.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"
#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/wire/geometry.h"

namespace q6isp {

using base::Le;

/// Bits of `sMetaDataHead::streamWord`.
namespace stream_word {
inline constexpr base::Field kBayerOrder{.shift = 0, .width = 8};
inline constexpr base::Field kStreamingMode{.shift = 8, .width = 8};
inline constexpr base::Field kPixelFormat{.shift = 16, .width = 8};
inline constexpr base::Field kFirstPixel{.shift = 24, .width = 8};
inline constexpr base::Field kPackType{.shift = 32, .width = 4};
inline constexpr base::Field kCompression{.shift = 36, .width = 4};
inline constexpr base::Bit kBit40{40};
inline constexpr base::Bit kCompressedOutput{48};
}  // namespace stream_word

struct sMetaDataHead {
  uint8_t valid;  ///< 1 in a record built from defaults.
  std::byte pad1[3];
  Le<uint32_t> frameNumber;  ///< The frame's RVSYNC count.
  Le<uint64_t> timestamp;    ///< ISP time code.
  Le<uint32_t> readoutTime;
  Le<uint32_t> height;
  Le<uint32_t> width;
  wire::sBTRect imageRegion;
  Le<uint32_t> dataSource;      ///< The capture channel; 5 or 6 for a frame fed again from memory.
  Le<int16_t> blackLevel;       ///< On a 16-bit scale.
  Le<uint16_t> blackLevelGain;  ///< 8.8.
  Le<uint16_t> frameRate;       ///< 8.8 frames per second.
  std::byte pad54[2];
  Le<float> decimationFactor;
  uint8_t cameraPosition;
  uint8_t controlA;
  uint8_t controlB;
  uint8_t binningHorizontal;
  uint8_t binningVertical;
  uint8_t secondReadoutFrame;
  uint8_t vision;
  uint8_t firstFrames;
  Le<uint32_t> lensShadingGain[3];  ///< Unity 8192.
  wire::sBTRGGB16 colourGains;      ///< Applied white-balance gains, unity 4096.
  Le<uint32_t> pixelFormat;         ///< `eFEPixelFormat`.
  std::byte pad92[4];
  Le<uint64_t> pipelineWord;
  Le<uint64_t> streamWord;  ///< stream_word.
  Le<uint16_t> imageCode;   ///< Read by the face-detection geometry.
  std::byte pad114[2];
  Le<uint32_t> compressedHeight;  ///< The output height << 8 with compressed output, else 0.
  uint8_t flashMark;              ///< 1 in a record built from defaults.
  std::byte pad121[7];
};
static_assert(sizeof(sMetaDataHead) == 128);
static_assert(
    offsetof(sMetaDataHead, frameNumber) == 4 && offsetof(sMetaDataHead, timestamp) == 8 &&
    offsetof(sMetaDataHead, imageRegion) == 28 && offsetof(sMetaDataHead, dataSource) == 44 &&
    offsetof(sMetaDataHead, blackLevel) == 48 && offsetof(sMetaDataHead, decimationFactor) == 56 &&
    offsetof(sMetaDataHead, lensShadingGain) == 68 && offsetof(sMetaDataHead, colourGains) == 80 &&
    offsetof(sMetaDataHead, pixelFormat) == 88 && offsetof(sMetaDataHead, pipelineWord) == 96 &&
    offsetof(sMetaDataHead, streamWord) == 104 && offsetof(sMetaDataHead, imageCode) == 112 &&
    offsetof(sMetaDataHead, compressedHeight) == 116 && offsetof(sMetaDataHead, flashMark) == 120);

/// Owned by the flash state machine; defaults are zero but three stage words of 1.
struct sMetaDataFlash {
  std::byte fields[84];
};

/// The focus result and the actuator's defaults after it.
struct sMetaDataFocus {
  sAFMetaData result;
  Le<float> sensitivity;  ///< µm per firmware DAC step.
  Le<float> defaultFocus[3];
  Le<int32_t> logicalFocusPosition;
};
static_assert(sizeof(sMetaDataFocus) == 1172);

struct sMetaDataSplitPD {
  Le<uint64_t> timeUs;
  Le<uint32_t> offsetPitch[6];
  Le<uint32_t> pixelCount;
  Le<uint32_t> pattern;  ///< 1 or 2.
  Le<uint32_t> startX;
  Le<uint32_t> startY;
  Le<uint32_t> width;
  Le<uint32_t> height;
  uint8_t lineMask;  ///< 1 << shift.
  uint8_t secondMode;
  uint8_t splitPDOn;  ///< 0: the block is not valid.
};
static_assert(sizeof(sMetaDataSplitPD) == 59);

struct sMetaDataLinearisation {
  static constexpr size_t kCurvePoints = 257;
  uint8_t hdrConfiguration;
  Le<uint32_t> curve[2][kCurvePoints];
  Le<uint32_t> kneeLevel;  ///< 0xFFFF by default.
  Le<uint32_t> whiteLevel;
  Le<uint16_t> curveScale[2];  ///< 8.8.
};

struct sMetaDataWindows {
  Le<uint16_t> flags;  ///< Bit 3: window G present.
  uint8_t zoomValid;
  uint8_t pad3;
  wire::sBTRect captureCrop;
  wire::sBTRect feCrop1x;
  Le<uint16_t> scaledWidth;
  Le<uint16_t> scaledHeight;
  wire::sBTRect windowD[3];
  wire::sRectSize sizeD[3];
  wire::sBTRect rectE[3];
  wire::sBTRect windowF[2];
  wire::sBTRect windowG;
  wire::sRectSize sizeG;
  uint8_t windowGValid;
  std::byte pad217[3];
  wire::sBTRect rectH[3];
  Le<uint16_t> altCrop[4];  ///< x, y, width, height.
  wire::sBTRect preIspCrop;
  wire::sBTRect fullInput;
  wire::sBTRect splitPDCrop;
  Le<uint16_t> readOutOffsetX;
  Le<uint16_t> readOutOffsetY;
  uint8_t altCropFlag;
  uint8_t pad329;
  Le<uint16_t> scale[2];  ///< 1024 = 1.0.
  uint8_t previewScaler;
  uint8_t pad335;
  Le<uint32_t> zoomWord;
  Le<uint32_t> statsMode;  ///< 1: no statistics for the frame.
};
static_assert(sizeof(sMetaDataWindows) == 344);

struct sMetaDataSensor {
  uint8_t quadraFrame;
  std::byte pad1[3];
  Le<uint32_t> tuningParamId;
  /// Per Bayer channel: averaged main, averaged second, latest main, latest second readout.
  Le<uint32_t> blackLevel[4][4];
  Le<uint16_t> configurationIndex;
  uint8_t linearisationRequest;
  uint8_t pad75;
  Le<uint16_t> whiteLevelGain;  ///< 8.8.
  /// Degrees, truncated: the capture filter's last sensor reading, as the host metadata reports it.
  Le<int16_t> sensorTemperature;
  Le<uint32_t> strobeOn;
  uint8_t strobeFlag;
  std::byte pad85[3];
  Le<uint32_t> frameTag;  ///< Bits 24-27 read by the statistics filter.
  std::byte pad92[4];
  Le<uint64_t> zero96;
  Le<uint32_t> outputWidth;
  Le<uint32_t> outputHeight;
  uint8_t one112;
  uint8_t zero113;
  std::byte pad114[2];
  Le<uint32_t> one116;
};
static_assert(sizeof(sMetaDataSensor) == 120);

struct sMetaDataTail {
  Le<uint32_t> projectorMode;
  Le<uint32_t> projectorParameter;
  ProjectorMode appliedProjector;  ///< Word 1 bit 0: an active projector frame.
  Le<uint64_t> pdpPreset;
  uint8_t clearedByte;
  uint8_t reprocessed;  ///< 1 for a frame rebuilt from host metadata.
  uint8_t reprocessedStatistics;
  uint8_t pad91;
  Le<uint32_t> builtinLinearisation;
  Le<float> zoomRatio[4];  ///< Between linked cameras.
  uint8_t secondReadoutOn;
  uint8_t pdBuffer;
  uint8_t faceOverlay;
  uint8_t secondReadoutMark;
  uint8_t clearedFlag;
  std::byte pad117[3];
  Le<float> unityScale;    ///< 1.0.
  Le<uint16_t> unityGain;  ///< 4096.
  std::byte pad126[2];
  wire::sBTRect cameraControlROI;  ///< Per mille of the frame.
  Le<float> unityRatio[2];         ///< 1.0 each.
  uint8_t eight;
  std::byte pad153[3];
  Le<uint32_t> one;
  Le<uint32_t> clearedWord;
  std::byte pad164[4];
  Le<uint64_t> zero;
};
static_assert(sizeof(sMetaDataTail) == 176 && offsetof(sMetaDataTail, pdpPreset) == 80 &&
              offsetof(sMetaDataTail, cameraControlROI) == 128);

/// The bracket capture as the focus filter's bracket hold sees it on the frame: set by the capture
/// line while a bracket runs, 0 otherwise.
struct sMetaDataFocusBracket {
  /// 2: bracketing with early release, whose hold on a settled frame waits for `bracketTimeout`
  /// and a frame word of 0, or for `bracketMaxTime`; in any other mode the first settled frame
  /// holds.
  Le<uint32_t> captureMode;
  /// Read with early release: not 0 keeps the hold waiting past `bracketTimeout`.
  Le<int16_t> frameWord;
  uint8_t captureDone;  ///< The bracket's frames are taken: the hold is released.
  uint8_t pad7;
};
static_assert(sizeof(sMetaDataFocusBracket) == 8 &&
              offsetof(sMetaDataFocusBracket, frameWord) == 4 &&
              offsetof(sMetaDataFocusBracket, captureDone) == 6);

/// What the focus filters read of the frame besides the focus result: set by the capture line.
struct sMetaDataFocusFrame {
  static constexpr size_t kWindows = 16;

  uint8_t channel;            ///< The camera channel.
  uint8_t lensUpdate;         ///< Set by lens control with `lensPosition` for a focus move.
  Le<uint16_t> lensPosition;  ///< Logical, 0 to 255.
  Le<uint16_t> lux;           ///< Of the scene.
  // The AF windows, in thousandths of the image width (x, width) or height (y, height).
  Le<uint16_t> windowX[kWindows];
  Le<uint16_t> windowY[kWindows];
  Le<uint16_t> windowWidth[kWindows];
  Le<uint16_t> windowHeight[kWindows];
  Le<uint16_t> isDEFAULT;
  Le<uint16_t> isFD;   ///< Window 0 is a face.
  Le<uint16_t> isTTF;  ///< Windows 0 to 15 are a touch region.
};
static_assert(sizeof(sMetaDataFocusFrame) == 140 && offsetof(sMetaDataFocusFrame, lux) == 4 &&
              offsetof(sMetaDataFocusFrame, windowX) == 6 &&
              offsetof(sMetaDataFocusFrame, isDEFAULT) == 134);

/// What the focus engine reads of the frame for its scan steps: set by the capture line.
struct sMetaDataFocusScan {
  Le<uint32_t> frameDuration;  ///< 1/256 ms.
  uint8_t stepMode;            ///< 1 selects the finer scan divisor.
  uint8_t pad5;
  Le<uint16_t> stepSize[3];  ///< The host's fine, medium and coarse steps, lens positions.
  Le<float> focusScale;      ///< Jitter steps are 25 / focusScale.
  Le<uint16_t> targetPosition;
  Le<uint16_t> gain;        ///< 1/256.
  Le<float> stepDivisor;    ///< Of the filter-bank peak-tracking steps.
  Le<uint16_t> countValue;  ///< Compared with `scanStartLimit` when a single focus starts.
  Le<uint16_t> limitValue;  ///< Compared with tensor table entry 4 on a downward scan.
  Le<uint16_t> stepValue;   ///< The step of a downward scan and of a jitter restart.
  std::byte pad30[2];
};
static_assert(sizeof(sMetaDataFocusScan) == 32 && offsetof(sMetaDataFocusScan, focusScale) == 12 &&
              offsetof(sMetaDataFocusScan, stepDivisor) == 20 &&
              offsetof(sMetaDataFocusScan, stepValue) == 28);

/// What the phase-detection filter reads of the frame besides the focus frame facts: set by the
/// capture line. The lens fields stand in when the lens service has no record for the frame.
struct sMetaDataPDAFFrame {
  Le<uint32_t> lensDelay;  ///< Time-code ticks from the frame's time stamp to its lens record.
  Le<uint32_t> frameIndex;
  uint8_t readoutFactor[2];     ///< x, y; each one less than the factor.
  uint8_t inhibit[2];           ///< Phase detection runs when both are 0.
  wire::sBTRect readoutWindow;  ///< In output pixels of the readout.
  Le<uint32_t> flashSequence;   ///< 0 to 6.
  uint8_t master;               ///< The frame leads a multi-camera group.
  uint8_t lensFlag;
  uint8_t focusMapRequest;
  uint8_t flashFocus;
  Le<int16_t> goalPosition;
  std::byte pad38[2];
  Le<int32_t> afMethod;        ///< 1 to 5.
  Le<uint16_t> sensorGain[2];  ///< 8.8 each.
  Le<uint16_t> ispGain16;
  std::byte pad50[2];
  Le<uint32_t> ispGain32;
  Le<uint32_t> exposure;  ///< Microseconds × 1000.
  Le<int32_t> levelA;     ///< × 256.
  Le<int32_t> levelB;
  Le<uint16_t> sceneLevel;  ///< 8.8.
  uint8_t shiftMapFlag;
  uint8_t stateFlag;
  wire::sBTRect afeWindow[2];
  wire::sBTRect regionWindow[2];
  Le<uint32_t> afeVerticalMode;
  wire::sBTRect fpcWindow[2];
  Le<uint16_t> shiftMapCorner[4];  ///< x0, y0, x1, y1.
  Le<uint16_t> shiftMapWidth;      ///< Samples.
  Le<uint16_t> shiftMapHeight;
  Le<uint16_t> shiftMapStride;  ///< Bytes a row.
  std::byte pad186[2];
  Le<uint32_t> shiftMapLevel;  ///< Zero level (i16) low, scale (u16) high.
  /// Field-of-view ratios: camera 0 to 1, 1 to 0, 4 to 0, 0 to 4.
  Le<float> fovRatio[4];
};
static_assert(sizeof(sMetaDataPDAFFrame) == 208 && offsetof(sMetaDataPDAFFrame, afMethod) == 40 &&
              offsetof(sMetaDataPDAFFrame, afeWindow) == 72 &&
              offsetof(sMetaDataPDAFFrame, shiftMapCorner) == 172 &&
              offsetof(sMetaDataPDAFFrame, fovRatio) == 192);

/// The vision registration of a video-HDR frame: the vision images' size, read by the NCC
/// filter, and the transform it estimates from the first image to the second, written.
struct sMetaDataVisionRegistration {
  Le<uint32_t> visionWidth;     ///< Pixels.
  Le<uint32_t> visionHeight;    ///< Lines.
  Le<float> frameTransform[9];  ///< 3 × 3, row order, full-resolution pixels.
};
static_assert(sizeof(sMetaDataVisionRegistration) == 44);

struct sMetaData {
  sMetaDataHead head;
  sMetaDataFlash flash;
  std::byte pad212[4];
  sAEMetaDataCore exposure;
  sMetaDataFocus focus;
  std::byte pad3868[4];
  sAWBMetaData awb;
  std::byte perFrame[392];  ///< Cleared in every record.
  sMetaDataSplitPD splitPD;
  sMetaDataLinearisation linearisation;
  sMetaDataWindows windows;
  sMetaDataSensor sensor;
  sMetaDataTail tail;
  sMetaDataFocusScan focusScan;
  std::byte reserved7976[216];
  sMetaDataFocusFrame focusFrame;
  sMetaDataPDAFFrame pdafFrame;
  sMetaDataToneShading toneShading;                ///< Tone and shading section.
  sMetaDataLTM ltm;                                ///< Local tone-mapping section.
  sMetaDataLens lens;                              ///< Lens control section.
  sMetaDataAICam aicam;                            ///< AI-camera section.
  sMetaDataVisionRegistration visionRegistration;  ///< The NCC filter's frame registration.
  sMetaDataFlow flow;                              ///< The flows' section.
  sMetaDataAFE afe;                                ///< The AFE processing's section.
  sMetaDataVisionInput visionInput;                ///< The vision resize's input.
  sMetaDataHistory history;                        ///< Frame-history section.
  sMetaDataFocusBracket focusBracket;              ///< The bracket capture, as the focus sees it.
  /// For the stages that come later.
  std::byte later[2212 - sizeof(sMetaDataToneShading) - sizeof(sMetaDataLTM) -
                  sizeof(sMetaDataLens) - sizeof(sMetaDataAICam) -
                  sizeof(sMetaDataVisionRegistration) - sizeof(sMetaDataFlow) -
                  sizeof(sMetaDataAFE) - sizeof(sMetaDataVisionInput) - sizeof(sMetaDataHistory) -
                  sizeof(sMetaDataFocusBracket)];
};
static_assert(sizeof(sMetaData) == 10752);
static_assert(offsetof(sMetaData, flash) == 128 && offsetof(sMetaData, exposure) == 216 &&
              offsetof(sMetaData, focus) == 2696 &&
              offsetof(sMetaData, focus.sensitivity) == 3848 && offsetof(sMetaData, awb) == 3872 &&
              offsetof(sMetaData, perFrame) == 4784 && offsetof(sMetaData, splitPD) == 5176 &&
              offsetof(sMetaData, linearisation.curve) == 5236 &&
              offsetof(sMetaData, windows) == 7304 && offsetof(sMetaData, sensor) == 7648 &&
              offsetof(sMetaData, tail) == 7768 && offsetof(sMetaData, focusScan) == 7944 &&
              offsetof(sMetaData, focusFrame) == 8192 && offsetof(sMetaData, pdafFrame) == 8332 &&
              offsetof(sMetaData, toneShading) == 8540 && offsetof(sMetaData, ltm) == 8616);
// Copies of a whole exposure result out of the exposure section stay inside the record.
static_assert(offsetof(sMetaData, exposure) + sizeof(sAEMetaData) <= sizeof(sMetaData));

}  // namespace q6isp
