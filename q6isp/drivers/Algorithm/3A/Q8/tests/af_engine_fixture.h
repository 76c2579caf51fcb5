// A focus engine on a statistics block that the test builds: 16 focus windows whose filter sums
// follow a scene with one in-focus position, the frame record the engine reads, and a lens that
// goes where the engine's result says, one position a frame.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_af.h"

namespace af_test {

using namespace q6isp;

/// Reaches the engine's state for checks.
class Engine : public CAFAFEQ8 {
 public:
  using CAFAFE::AppendHistory;
  using CAFAFE::ApproachStep;
  using CAFAFE::bestScanPos;
  using CAFAFE::blurMTileMean;
  using CAFAFE::CheckForPeakTrackingLimits;
  using CAFAFE::continueFromJitter;
  using CAFAFE::currentStepSize;
  using CAFAFE::curScanPositionIndex;
  using CAFAFE::designatedScore;
  using CAFAFE::designatedWindowScore;
  using CAFAFE::earlyOutParam;
  using CAFAFE::earlyOutScoreLimit;
  using CAFAFE::filterWeightedScore;
  using CAFAFE::finalTarget;
  using CAFAFE::historyCount;
  using CAFAFE::initialStep;
  using CAFAFE::jitterPhase;
  using CAFAFE::jitterPositions;
  using CAFAFE::jitterStartPosition;
  using CAFAFE::jitterSteps;
  using CAFAFE::manualState;
  using CAFAFE::matrixDefaultPositionUsed;
  using CAFAFE::matrixParameters;
  using CAFAFE::numActiveWindows;
  using CAFAFE::numScanPositions;
  using CAFAFE::oneShotState;
  using CAFAFE::pdafLensTarget;
  using CAFAFE::pdafSmoothedEstimate;
  using CAFAFE::peakTrackingState;
  using CAFAFE::positionHistory;
  using CAFAFE::preMeasurement;
  using CAFAFE::probeRounds;
  using CAFAFE::ptHistoryCount;
  using CAFAFE::ptHistoryPosition;
  using CAFAFE::referencePosition;
  using CAFAFE::referenceScore;
  using CAFAFE::RegionPosition;
  using CAFAFE::scanDirection;
  using CAFAFE::scanDirectionHint;
  using CAFAFE::scanPos;
  using CAFAFE::score;
  using CAFAFE::startAtFarEnd;
  using CAFAFE::startAtNearEnd;
  using CAFAFE::stepSizes;
  using CAFAFE::tileScore;
  using CAFAFE::tileScoreHistory;
  using CAFAFE::trackingStep;
  using CAFAFE::weightedScore;
  using CAFAFE::windowActive;
  using CAFAFE::windowNormalisation;
  using CAFAFE::windowScore;
  using CAFAFEQ8::CAFAFEQ8;
};

inline constexpr uint32_t WindowSize(uint32_t width, uint32_t height) {
  return width << 16 | height;
}

/// A statistics buffer: the header, the data area with no optional sections, the 16 focus
/// window records behind it and an integral image of 64 cells.
class StatsBlock {
 public:
  static constexpr uint32_t kDataArea = 1152;
  static constexpr uint32_t kRecords = kDataArea + 4736 + 768;
  static constexpr uint32_t kIntegral = kRecords + 16 * 248;
  static constexpr uint32_t kBytes = kIntegral + 64 * 144;

  StatsBlock() : bytes_(kBytes / 8 + 1) {
    Header().miscAreaOffset = kDataArea;
    Header().afTileAreaOffset = kIntegral;
    Header().floatingAFWindowIndex = 0xFFFF;  // No main window.
  }

  _FE_3A_Stats_Q8& Header() { return *reinterpret_cast<_FE_3A_Stats_Q8*>(bytes_.data()); }
  sAFWindowStats& Window(int w) { return reinterpret_cast<sAFWindowStats*>(Raw() + kRecords)[w]; }
  sAFIntegralCell& Cell(int i) { return reinterpret_cast<sAFIntegralCell*>(Raw() + kIntegral)[i]; }
  sAFTileSection& Tiles() {
    return *reinterpret_cast<sAFTileSection*>(Raw() + sAFTileSection::kHeaderOffset);
  }

  /// Window w of `width` x `height` pixels, enabled.
  void SetWindow(int w, uint32_t width, uint32_t height) {
    Header().afWindowSize[w] = WindowSize(width, height);
    Header().afWindowEnable[w] = 1;
  }

 private:
  std::byte* Raw() { return reinterpret_cast<std::byte*>(bytes_.data()); }
  std::vector<uint64_t> bytes_;
};

/// The judge of the one-shot scenarios: a window's contrast at lens position L.
inline double Sharpness(double lens, double inFocus) {
  return std::exp(-(lens - inFocus) * (lens - inFocus) / 3200.0);
}

/// An engine with 16 windows of 100 x 100 pixels whose legacy score (the sum of filter outputs
/// 6 and 7 per quarter area, x 2^21) follows `Sharpness`, and a lens that follows the result.
class ScanLoop {
 public:
  static constexpr uint32_t kQuarterArea = 2500;

  explicit ScanLoop(double inFocus)
      : inFocus_(inFocus), engine_(std::make_unique<Engine>("AFDev00", nullptr)) {
    for (int w = 0; w < 16; ++w) stats_.SetWindow(w, 100, 100);
    std::memset(&frame_, 0, sizeof frame_);
    std::memset(&result_, 0, sizeof result_);
    std::memset(&host_, 0, sizeof host_);
  }

  Engine& engine() { return *engine_; }
  StatsBlock& stats() { return stats_; }
  sMetaData& frame() { return frame_; }
  const sAFMetaData& result() const { return result_; }
  const wire::sCIspMetaDataSharedAF& host() const { return host_; }
  uint16_t lens() const { return lens_; }
  void SetLens(uint16_t lens) { lens_ = lens; }

  /// The filter sums of every window at the lens's position.
  void Expose() {
    for (int w = 0; w < 16; ++w) {
      const double contrast = 1e9 * Sharpness(lens_, inFocus_) * (1.0 + w / 64.0);
      const auto sum = static_cast<uint64_t>(contrast * kQuarterArea / double(1u << 21));
      stats_.Window(w).filterSum[6] = sum;
      stats_.Window(w).filterSum[7] = sum;
    }
    frame_.focusFrame.lensPosition = lens_;
  }

  /// One one-shot frame as the filter runs it; the lens then goes to the reported position.
  void OneShotFrame() {
    Expose();
    engine_->SetStats(&stats_.Header(), nullptr);
    engine_->ComputeWeightedAFScore(&host_, &frame_, false, nullptr, false, false);
    engine_->ProcessSingleAF(false, false, false, false, false, false, false, &frame_, 0);
    engine_->GetMetaData(&result_, &host_, false, false);
    lens_ = result_.position;
  }

 private:
  double inFocus_;
  std::unique_ptr<Engine> engine_;
  StatsBlock stats_;
  sMetaData frame_;
  sAFMetaData result_;
  wire::sCIspMetaDataSharedAF host_;
  uint16_t lens_ = 0;
};

}  // namespace af_test
