// Mains flicker detection from the row profile of the front-end statistics. An exposure that is a
// whole number of flicker periods of the assumed mains frequency cancels that flicker, so bands
// that still show up belong to the other frequency: after enough such frames in a row (a
// confidence that halves towards 1.0 in 4.12 fixed point) the detector switches its answer between
// 50 Hz and 60 Hz. Any exposure that does not cancel the assumed frequency, and any forced change,
// restart it. One detector per exposure channel, called on the exposure filter's task.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

enum eCAEAntiFlickeringMode : uint32_t {
  kAntiFlicker50Hz = 0,
  kAntiFlicker60Hz = 1,
};

/// One frame's row profile as the detector sees it.
struct stFlickDetectData_t {
  const uint32_t* rows;
  uint32_t rowCount;
  uint32_t rowsSpanned;  ///< Image lines that the profile covers.
};

class CFlickerDetection : public CObject {
 public:
  static constexpr uint32_t kInitialRows = 120;
  static constexpr uint32_t kConfidenceOne = 4096;  ///< 4.12 fixed point.
  static constexpr uint32_t kConfidenceStart = 40960;

  /// `mode` is the first hypothesis; `threshold` is only reported.
  CFlickerDetection(const char* name, CObject* parent, eCAEAntiFlickeringMode mode,
                    uint32_t threshold);
  ~CFlickerDetection() override;

  int Info() const override;

  /// Sizes the row arrays for `rows` entries, reallocating only when they grow, and restarts the
  /// history. A failed allocation leaves the detector without rows: it then only answers its mode.
  void Init(uint32_t rows);
  /// The sensor clock (ticks per second) and line length (ticks) of the active configuration.
  void Config(uint32_t clockRate, uint32_t lineLength);
  /// The tuning of the exposure filter's flicker command.
  void TuningParamsConfigure(uint32_t threshold, uint32_t toleratedBandCount, bool strict);

  /// One frame: the answer in Hz, 50 or 60. `exposureTimeUs` is the frame's exposure, `forced`
  /// the frequency the host forces (another value forces nothing).
  [[nodiscard]] uint32_t Process(const uint32_t* rows, uint32_t rowCount, uint32_t rowsSpanned,
                                 float exposureTimeUs, uint32_t forced);

  /// True when the history decides a change of mode.
  [[nodiscard]] bool DetectFlickering(const stFlickDetectData_t& frame);
  /// True when this frame shows bands of the other frequency; `bandsSeen` tells whether the
  /// crossing count fitted either frequency at all.
  [[nodiscard]] bool IsFlickering(const stFlickDetectData_t& frame, bool& bandsSeen) const;

  eCAEAntiFlickeringMode Mode() const { return m_eAntiFlickerMode; }
  uint32_t Confidence() const { return confidence_; }
  uint32_t ConsecutiveFrames() const { return m_nNumConsecutiveFrames; }
  /// Rows the arrays hold; false from Active() after a failed allocation.
  uint32_t Capacity() const { return capacity_; }
  bool Active() const { return crossings_ != nullptr; }

 private:
  void Restart();
  void ReleaseRows();
  void FilterRows(const uint32_t* rows, uint32_t rowCount);
  void CollectCrossings(uint32_t rowCount);
  [[nodiscard]] uint32_t RowsPerBand(uint32_t mains) const;
  [[nodiscard]] bool ConfidenceDecides();

  eCAEAntiFlickeringMode m_eAntiFlickerMode;
  int32_t differenceDivisor_ = 2;
  int32_t lowerCrossingMargin_ = 2;
  int32_t upperCrossingMargin_ = 1;
  uint32_t m_nNumConsecutiveFrames = 0;
  uint32_t m_nConsecutiveFrameThreshold;
  int32_t spacingToleranceBelow_ = 1;
  int32_t spacingToleranceAbove_ = 1;
  uint32_t m_nToleranceValidFlickerBandCnt = 0;
  uint8_t m_bCheckFlickerDataValidForFrameCount = 0;
  uint32_t crossingCount_ = 0;
  uint32_t* crossings_ = nullptr;     ///< Distances between successive zero crossings, rows.
  uint32_t* previousRows_ = nullptr;  ///< Last frame's smoothed profile.
  int32_t* differences_ = nullptr;    ///< (previous - current) / divisor per row.
  uint32_t capacity_ = 0;
  uint8_t firstFrame_ = 1;
  uint32_t clockRate_ = 0;
  uint32_t lineLength_ = 0;
  uint32_t mains50_ = 50;
  uint32_t mains60_ = 60;
  uint32_t confidence_ = kConfidenceStart;
};
