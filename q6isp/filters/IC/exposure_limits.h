// The sensor's limits on an exposure result, and the time left before the sensor latches an
// update. Settings, state and one step: nothing here holds a task or a device of its own, so the
// exposure scheduling of both capture lines calls the same arithmetic.
//
// Units: exposures in sensor main-clock ticks, frame lengths in lines, gains 8.8 (256 = x1),
// times in microseconds.
#pragma once

#include <cstdint>

class CImageSensor;

namespace q6isp::ic_exposure {

inline constexpr uint32_t kUnityGain = 0x100;
/// The default maximum ISP gain M: at most M - 1 is used.
inline constexpr uint32_t kDefaultMaxIspGain = 0x10000;

/// What the limits ask of the sensor.
class SensorTiming {
 public:
  /// Lines between the frame length and the longest integration.
  virtual uint32_t CoarseIntegrationMargin() = 0;
  /// The nearest exposure the sensor can set.
  virtual uint32_t ShutterValue(uint32_t exposure) = 0;
  /// The nearest analogue gain the sensor can set.
  virtual uint16_t AnalogGain(uint16_t gain) = 0;
  /// Ticks a line: with the split phase-detection readout, and as the sensor now runs.
  virtual uint32_t SplitPDLineLength() = 0;
  virtual uint32_t CurrentLineLength() = 0;
  virtual uint32_t MinExposure(unsigned config) = 0;
  virtual uint32_t MaxExposure(unsigned config) = 0;

 protected:
  ~SensorTiming() = default;
};

/// A sensor driver as SensorTiming.
class ImageSensorTiming final : public SensorTiming {
 public:
  ImageSensorTiming() = default;
  explicit ImageSensorTiming(CImageSensor& sensor) : sensor_(&sensor) {}
  void Bind(CImageSensor& sensor) { sensor_ = &sensor; }
  uint32_t CoarseIntegrationMargin() override;
  uint32_t ShutterValue(uint32_t exposure) override;
  uint16_t AnalogGain(uint16_t gain) override;
  uint32_t SplitPDLineLength() override;
  uint32_t CurrentLineLength() override;
  uint32_t MinExposure(unsigned config) override;
  uint32_t MaxExposure(unsigned config) override;

 private:
  CImageSensor* sensor_ = nullptr;
};

/// Where the two capture lines bound an exposure, spread its gains and change their repeating
/// infrared cycle differently.
struct LineRules {
  /// A maximum-analogue override above this factor caps the analogue gain; at or below, none.
  float overrideAbove;
  /// The override never caps the analogue gain below this (8.8).
  uint16_t overrideFloor;
  /// The gain that makes up for a shortened exposure stops here (8.8).
  uint16_t compensationCeiling;
  /// An exposure, gain and flag word all 0 pass the bounds unchanged.
  bool keepEmpty;
  /// Update flags below 2 leave the gains as they are.
  bool gainsNeedFlags;
  /// The second readout takes its own gains when the result has a second exposure (else when it
  /// has a skip ratio) or its second readout on.
  bool secondByExposure;
  /// An exposure change of the repeating cycle matches each unit by its own projector mode (a
  /// rising set's exposure by the next frame's, its projector pulse by this frame's) and renews
  /// the frame counter of every repeating frame-start set; else every unit of a set whose marker
  /// names the mode.
  bool cycleByOwnMode;
  /// The cycle's leading sets always come as a pair, the frame-start one empty without a set in
  /// flight, which keeps its fourth projector word; else that set only with one.
  bool cycleLeadsInPairs;
  /// A sequence entry's lens offset plus the lens base is kept within 0 to 255.
  bool lensOffsetClamped;
};
/// The classic line: overrides up to 1.0 are none, compensation up to 0xFFFF.
inline constexpr LineRules kClassicRules{.overrideAbove = 1.0F,
                                         .overrideFloor = 0,
                                         .compensationCeiling = 0xFFFF,
                                         .keepEmpty = true,
                                         .gainsNeedFlags = false,
                                         .secondByExposure = false,
                                         .cycleByOwnMode = false,
                                         .cycleLeadsInPairs = false,
                                         .lensOffsetClamped = false};
/// The core line: any positive override caps, never below 1.0; compensation up to 240x.
inline constexpr LineRules kCoreRules{.overrideAbove = 0.0F,
                                      .overrideFloor = kUnityGain,
                                      .compensationCeiling = 61440,
                                      .keepEmpty = false,
                                      .gainsNeedFlags = true,
                                      .secondByExposure = true,
                                      .cycleByOwnMode = true,
                                      .cycleLeadsInPairs = true,
                                      .lensOffsetClamped = true};

/// What limits a camera's exposure.
struct Limits {
  SensorTiming* sensor = nullptr;  ///< Null without a sensor.
  unsigned config = 0;             ///< The sensor configuration index.
  uint32_t lineLength = 0;         ///< Of the configuration, ticks a line.
  uint16_t maxAnalogGain = 0;      ///< The sensor's largest analogue gain.
  uint32_t maxIspGain = kDefaultMaxIspGain;
  /// The projector's shortest exposure; it applies while the strobe device is a projector.
  uint32_t projectorMinExposure = 0;
  bool projectorStrobe = false;
  const LineRules* rules = &kClassicRules;
};

/// The shortest exposure of the configuration, raised to the projector's for projector strobes.
uint32_t MinExposure(const Limits& limits, unsigned config);
/// The longest integration of the configuration; 0 without a sensor.
uint32_t MaxExposure(const Limits& limits, unsigned config);

/// Caps `exposure` at (frame length - margin) × line length (no cap for a frame length of 0),
/// quantises it and raises it to the minimum. With `compensate`, the gain grows by the ratio the
/// exposure lost, from 0x100 to the rules' ceiling. Under the classic rules nothing changes when
/// flags, exposure and gain are all 0.
void AdjustExposureHelper(const Limits& limits, uint32_t* exposure, uint16_t* gain,
                          uint32_t frameLength, bool compensate, uint16_t flags, bool splitPD);
/// The same cap against the sensor's current line length, without a gain: the usable exposure.
uint32_t AdjustExposure(const Limits& limits, uint32_t exposure, uint32_t frameLength);

/// Splits a total gain over the analogue gain `a`, the second stage `s` and the third `t` (all
/// 8.8): the analogue gain within the sensor's limit (lowered to the `ceiling` override as the
/// rules allow) and quantised, `s` at least `minimumSecond`, what neither stage holds in `t`.
void AdjustAEGainsHelper(const Limits& limits, uint16_t* a, uint16_t* s, uint16_t* t,
                         uint16_t minimumSecond, float ceiling);

/// An exposure-change compensation gain split over the analogue, ISP and sensor digital gains.
struct CompensationGains {
  uint16_t analog;
  uint16_t isp;
  uint16_t digital;
};
CompensationGains SplitCompensation(const Limits& limits, uint32_t compensation);

/// A context switch's conversion of the applied exposure to the new sensor configuration.
struct ContextConversion {
  enum class Direction : uint8_t { kOther, kToQuadFullRes, kFromQuadFullRes };
  // The applied settings.
  uint32_t exposure = 0;
  uint16_t analogGain = kUnityGain;
  uint16_t digitalGain = kUnityGain;  ///< Of the sensor.
  uint16_t ispGain = kUnityGain;
  // The two configurations.
  uint32_t oldClock = 0;  ///< Hz.
  uint32_t newClock = 0;
  uint16_t oldBinning = kUnityGain;  ///< Binning factors, 8.8.
  uint16_t newBinning = kUnityGain;
  uint32_t newLineLength = 0;
  uint32_t newFrameLength = 0;    ///< The new configuration's.
  uint32_t savedFrameLength = 0;  ///< Kept on the way to quad full resolution.
  uint32_t flicker = 0;           ///< The result's flicker word, 16.16 Hz.
  Direction direction = Direction::kOther;
};
struct ContextExposure {
  uint32_t exposure;
  uint32_t exposureUs;
  uint32_t frameLength;
  uint16_t analogGain;
  uint32_t appliedFrameLength;  ///< What quad full resolution saves.
};
/// The total exposure kept across the switch, as whole flicker periods from one period on.
ContextExposure ConvertForContext(const ContextConversion& in, SensorTiming* sensor,
                                  unsigned newConfig);

/// The inputs of the vertical-blank margin of one update, all of the current frame.
struct MarginInputs {
  bool frameStartTiming = false;  ///< The sensor counts from the rising sync over the whole frame.
  bool fallingSeen = false;
  int64_t sinceRisingUs = 0;
  int64_t sinceFallingUs = 0;
  float lineTimeUs = 0.0F;
  uint32_t outputHeight = 0;
  uint32_t frameLength = 0;
  uint32_t latchLine = 0;  ///< Where the sensor latches the update.
  bool latchWindowOverride = false;
  bool sifrSkipBelowOne = false;  ///< The frame's second-readout skip ratio is below 1.
};
/// Microseconds left before the latch; negative margins give 0.
uint32_t VBlankMarginUs(const MarginInputs& in);

}  // namespace q6isp::ic_exposure
