// The contrast-detection focus engine: one per focus channel, created and driven by the focus
// filter on its task. Every frame the filter hands it the statistics (SetStats, SetBlurMStats),
// lets it score the windows (ComputeWeightedAFScore), runs one procedure (a one-shot scan, peak
// tracking, a phase-detection step, a manual or a follow position) and reads the result back into
// the frame's focus result and the host's focus section (GetMetaData and its siblings).
//
// One class spread over one file a concern: state and histories, scoring and exports, curve
// analysis, the one-shot scan set-up, peak-tracking start with the manual and follow positions,
// the matrix, tensor and Quadrane decisions, peak tracking, and the per-frame one-shot step with
// the phase-detection fusion. Its virtual operations keep a fixed slot order after CObject's
// (destructor, debug level, special function, Info): ComputeWeightedAFScore, which the Q8 engine
// replaces, adding its four tile operations behind it.
//
// Units: lens positions are logical 0 to 255 (a decision outside 1 to 255 is undecided, 256 and
// above in `focusPosOverride` is none); contrast scores are u64, larger is sharper; blur-metric
// values are doubles, smaller is sharper until flipped; times are ISP time codes.
//
// Invariants: every scan index stays below 256, every history slot below its array's bound, and
// `bestScanPos` within 0 to 255. The engine takes no locks and allocates only its histories: the
// window history at construction, the rest in AllocateAFHistoryBuffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/af_engine_records.h"
#include "vrn/core/CObject.h"

struct CPDAFResult;
namespace q6isp {
struct _FE_3A_Stats_Q8;
struct sAFWindowStats;
struct sAFIntegralCell;
struct sMetaData;
struct sAFMetaData;
namespace wire {
struct sBlurMOutput;
struct sCIspMetaDataSharedAF;
struct sCIspMetaDataSharedCBAFDebug;
struct sCIspMetaDataSharedBlurAFDebug;
struct sCIspAFScoreHistory;
struct sFocusPeakTrackingSpeedTable;
}  // namespace wire
}  // namespace q6isp

class CAFAFE : public CObject {
 public:
  using sAFMetaData = q6isp::sAFMetaData;
  using sMetaData = q6isp::sMetaData;
  using sCIspMetaDataSharedAF = q6isp::wire::sCIspMetaDataSharedAF;
  using sCIspMetaDataSharedCBAFDebug = q6isp::wire::sCIspMetaDataSharedCBAFDebug;
  using sCIspMetaDataSharedBlurAFDebug = q6isp::wire::sCIspMetaDataSharedBlurAFDebug;

  CAFAFE(const char* name, CObject* parent);
  ~CAFAFE() override;

  // Virtual operations in slot order.
  int Info() const override;
  /// Scores the statistics windows of the frame; the base form uses `host` only (may be null).
  virtual void ComputeWeightedAFScore(sCIspMetaDataSharedAF* host, const sMetaData* frame,
                                      bool newStats, sCIspMetaDataSharedCBAFDebug* debug,
                                      bool tileScores, bool blurTileScores);

  // Construction and set-up.
  void Reset();
  void Initialize();
  void AllocateAFHistoryBuffers(uint32_t size);
  void SetInitialPosition(uint16_t position);

  // Per-frame inputs.
  void SetStats(const q6isp::_FE_3A_Stats_Q8* stats, const q6isp::_FE_3A_Stats_Q8* second);
  /// The 16 window records of the primary block that SetStats found, or null.
  const q6isp::sAFWindowStats* WindowStatsGet() const { return afWindowStats; }
  void SetBlurMStats(const q6isp::wire::sBlurMOutput* output);

  // Host parameters.
  void SetWindowWeight(const uint8_t* weights);
  void GetWindowWeight(uint8_t* weights) const;
  void SetOneShotJitterWinWeights(const float* first, const float* second, uint16_t count);
  void SetSearchPosition(const uint8_t* positions, uint16_t count);
  void GetSearchPosition(uint8_t* positions, uint16_t* count) const;
  bool CanSetOneShotSearchPositions() const;
  void SetEarlyOutParam(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  void GetEarlyOutParam(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) const;
  void PeakPredictionEnable(bool enable);
  void FocusPosOverride(uint16_t position);
  void FocusModeSet(uint16_t mode);
  void FocusModeGet(uint16_t* mode) const;
  void MatrixModeOverrideDefaultPosition(int16_t position);
  bool MatrixModeUsedOverrideDefaultPosition() const;
  void SetPeakTrackingSpeedTable(const q6isp::wire::sFocusPeakTrackingSpeedTable* table);
  void EnableContinuousFocus(bool enable);
  void SetSlaveWindowID(int32_t window);
  void ResetSlaveWindowID();

  // Matrix and tensor parameters.
  void MatrixModeConfigSet(uint16_t weightPercentile, uint16_t minFallCount, uint16_t fallRatio,
                           uint16_t minContrast, uint16_t defaultLensPosition);
  void MatrixModeConfigGet(uint16_t* weightPercentile, uint16_t* minFallCount, uint16_t* fallRatio,
                           uint16_t* minContrast, uint16_t* defaultLensPosition) const;
  void TensorModeConfigSet(float minTensorQuality, bool altFloorEnable, float altQualityFloor,
                           eAFTensorBestPosSelectMode bestPosSelectMode, uint16_t altFloorLimit,
                           bool bankSubsetOnly, uint16_t scanStartLimit, const uint8_t* table,
                           uint32_t tableCount, uint16_t qualityPercentile, bool altStepEnable,
                           bool blurScanFlag, uint8_t blurMOverride);
  void MatrixModeDebugGet(uint32_t* positions, uint8_t* weights, uint8_t* windows,
                          uint16_t* scanPositions, uint64_t* scores, uint16_t* bestPosition,
                          uint16_t* windowCount, uint16_t* positionCount) const;
  int32_t MatrixModeWindowIDGet() const;
  void MatrixModeWindowIDReset();

  // State queries and control.
  bool IsOneShotFocusInProcess() const;
  bool IsPeakTrackingFocusInProcess() const;
  bool IsPDAFInProcess() const;
  bool IsManualPositionInProcess() const;
  bool IsFollowPositionInProcess() const;
  /// `status` is a phase-detection status.
  bool ResetPdafState(uint32_t status);
  bool AbortFocus();

  // Procedures.
  /// `request` is the single-focus request, which is also the window scoring's noise
  /// normalisation.
  void SingleAF(bool request, bool newStats, bool searchSwitch0, bool searchSwitch2);
  void RestartSingleAF(bool request, bool unused, bool adaptive, bool directionSearch, bool preset,
                       uint16_t count);
  void StartSingleAF(bool a, bool b, bool c);
  void ProcessSingleAF(bool filterBank, bool quadrane, bool adaptive, bool directionSearch,
                       bool faceTiles, bool blurMetric, bool scanOption, const sMetaData* frame,
                       uint32_t frameValue);
  uint32_t GetSingleAFRoiType();
  void PeakTrackingAFStart(eAFPeakTrackingType type, bool newStats);
  void ProcessPeakTrackingAF(bool slowDown, uint16_t slowDownValue, bool filterBank, bool adaptive,
                             bool faceTiles, bool blurMetric, const sMetaData* frame,
                             uint16_t startPosition, uint32_t direction, uint32_t speed,
                             bool useDesignatedScore, bool returnRequest);
  void ManualPositionSet(uint32_t requestId, uint16_t position, bool clearAll);
  void ProcessManualPosition(bool allBanks);
  void FollowPositionSet(uint16_t position, bool clearAll);
  void ProcessFollowPosition(bool allBanks);
  void UpdatePDAF(const CPDAFResult& result);
  void ProcessPDAF(const CPDAFResult* result, int16_t unused, uint32_t speed);

  // Exports.
  void GetMetaDataCommon(sAFMetaData* result, sCIspMetaDataSharedAF* host);
  void GetMetaData(sAFMetaData* result, sCIspMetaDataSharedAF* host, bool a, bool b);
  void GetPeakTrackingMetaData(sAFMetaData* result, sCIspMetaDataSharedAF* host);
  void GetPDAFMetaData(sAFMetaData* result, sCIspMetaDataSharedAF* host);
  void GetManualPositionMetaData(sAFMetaData* result, sCIspMetaDataSharedAF* host);
  void ScanHistoryGet(uint32_t* count, uint16_t* positions,
                      q6isp::wire::sCIspAFScoreHistory* history) const;
  void GetScanHistoryMetaData(sCIspMetaDataSharedAF* host) const;
  void GetNewStatsScanHistoryMetaData(sCIspMetaDataSharedAF* host,
                                      sCIspMetaDataSharedCBAFDebug* cbafDebug,
                                      sCIspMetaDataSharedBlurAFDebug* blurDebug,
                                      const sAFMetaData* echoed, bool newStats, bool searchSwitch0,
                                      bool searchSwitch2, bool searchSwitch4,
                                      bool blurMetric) const;
  void GetAfMaxScanAngle(float* angle) const;
  void GetAFScanTimes(uint64_t* start, uint64_t* end, uint32_t* durationUs);
  /// Radians; 0 for fewer than two vectors of non-zero length.
  static float GetMaxGravityAngle(const float* x, const float* y, const float* z, uint32_t count);

  // Helpers.
  bool decideAFTile4FD(bool useTiles) const;
  bool decideBlurMDataValid(const sMetaData* frame) const;
  uint16_t SetBlurMObjectIdForAf();

  // Curve analysis: pure functions of their arguments.
  static void focusCurveSmooth(uint64_t* curve, int16_t count);
  static void focusCurveSmoothDBL(double* curve, int16_t count);
  static void blurCurveFlipDBL(double* curve, int16_t count);
  /// `values` sorted from largest to smallest; a negative result is no result.
  static float computePercentile(const uint64_t* values, uint64_t count, uint16_t percent);
  static double computePercentileDBL(const double* values, uint64_t count, uint16_t percent);
  static void diff1d(const uint8_t* values, uint32_t count, float* out);
  static uint64_t focusCurveQualityCheck(const uint64_t* curve, int16_t count);
  /// focusCurveQualityCheck of the curve after focusCurveSmooth, the curve's values `stride`
  /// apart and left unchanged.
  static uint64_t SmoothedQuality(const uint64_t* scores, size_t stride, int16_t count);
  static double focusCurveQualityCheckDBL(const double* curve, int16_t count);
  static uint16_t PeakPredict(const uint64_t* scores, const uint16_t* positions, int count);
  static int PeakPredictGauss(const uint64_t* scores, const uint16_t* positions, int count);
  static int PeakPredictGaussDBL(const double* scores, const uint16_t* positions, int count);

  // The early-out tests of a running scan (they update the fall counters).
  bool peakPredictEarlyOut();
  bool peakPredictTensorEarlyOut(MatrixFocusDebug* debug, bool useSecondBank, bool unused);
  bool peakPredictTensorBlurMEarlyOut(MatrixFocusDebug* debug, bool unused1, bool unused2);

  // Decisions.
  uint16_t matrixFocusLensPosition(const uint64_t* scores, uint32_t stride, const uint8_t* weights,
                                   uint32_t windowCount, const uint16_t* positions,
                                   uint32_t positionCount, const MatrixFocusParameters& parameters,
                                   MatrixFocusDebug* debug);
  bool matrixFocusEarlyOut(const uint64_t* scores, uint32_t stride, const uint8_t* weights,
                           uint32_t windowCount, const uint16_t* positions, uint32_t positionCount,
                           const MatrixFocusParameters& parameters) const;
  uint16_t tensorFocusLensPosition(const sFilterBankMatrixAFScores& scores, uint32_t stride,
                                   const uint8_t* weights, uint32_t windowCount,
                                   const uint16_t* positions, uint32_t positionCount,
                                   const MatrixFocusParameters& parameters, MatrixFocusDebug* debug,
                                   bool edgeCheck, bool unused);
  uint16_t tensorFocusLensPositionAFTiles(uint16_t tileSet, const sFilterBankAFTileScores& scores,
                                          uint32_t stride, const uint8_t* weights,
                                          uint32_t tileCount, const uint16_t* positions,
                                          uint32_t positionCount,
                                          const MatrixFocusParameters& parameters,
                                          MatrixFocusDebug* debug, bool edgeCheck, bool unused);
  uint16_t tensorFocusLensPositionBlurM(uint16_t object, const sBlurMTileScores& scores,
                                        uint32_t stride, const uint8_t* weights, uint32_t tileCount,
                                        const uint16_t* positions, uint32_t positionCount,
                                        const MatrixFocusParameters& parameters,
                                        MatrixFocusDebug* debug);
  uint16_t tensorSingleWinFocusLensPos(const sFilterBankScanPosAFScores& scores,
                                       const uint16_t* positions, uint32_t positionCount,
                                       const MatrixFocusParameters& parameters,
                                       MatrixFocusDebug* debug, bool edgeCheck, bool unused);
  uint16_t tensorSingleWinFocusLensPosPeakTracking(
      const sFilterBankHillTrackAFScoresPerFilter& scores, const uint16_t* positions,
      uint32_t entryCount, const MatrixFocusParameters& parameters, MatrixFocusDebug* debug,
      bool bankRange);
  uint16_t quadraneFocusLensPosition(const sFilterBankMatrixAFScores& scores, uint32_t stride,
                                     const uint8_t* weights, uint32_t windowCount,
                                     const uint16_t* positions, uint32_t positionCount,
                                     const MatrixFocusParameters& parameters,
                                     MatrixFocusDebug* debug);
  bool tensorFocusEarlyOut(const sFilterBankMatrixAFScores& scores, uint32_t stride,
                           const uint8_t* weights, uint32_t windowCount, const uint16_t* positions,
                           uint32_t positionCount, const MatrixFocusParameters& parameters,
                           MatrixFocusDebug* debug, bool edgeCheck, bool unused);
  bool tensorBlurMSharpnessEarlyOut(uint16_t object, const sBlurMTileScores& scores,
                                    uint32_t stride, const uint8_t* weights, uint32_t tileCount,
                                    const uint16_t* positions, uint32_t positionCount,
                                    const MatrixFocusParameters& parameters,
                                    MatrixFocusDebug* debug);

  // Scan set-up, jitter and adaptive steps.
  void GetScanDirectionFromFocusCurve(const sMetaData* frame, uint32_t hint, bool allBanks,
                                      bool tiles, bool blur, bool useTarget);
  void GetScanDirectionFromBlurCurve(const sMetaData* frame, uint32_t hint, bool allBanks,
                                     bool tiles, bool blur, bool useTarget);
  void InitAdaptiveStepSizeParams(const sMetaData* frame, uint32_t hint, bool a, bool coarseOnly);
  void InitScanAfterJitter(const sMetaData* frame, bool tiles, bool blur, bool useTarget);
  void InitScanAfterJitterBlurM();
  void GetStepSizeFromFocusCurve(int16_t step);
  void GetStepSizeFromBlurMSharpnessCurve(int16_t step);
  void GetPeakTrackingStepSizeFromFocusCurve(int16_t step);
  void GetPeakTrackingStepSizeFromBlurMSharpnessCurve(int16_t step);
  void UpdateOneShotScanData(int16_t step, bool allBanks, bool tiles);
  void UpdateOneShotBlurMScanData(int16_t step);
  void UpdateOneShotJitterBlurMData(int16_t step);
  void UpdateScanPrevMeasurement(int16_t step, bool allBanks);
  void UpdateScanPrevBlurMMeasurement(int16_t step, bool unused);
  void UpdateWeightedSumModeDataPerFilter();
  void StoreAFScoreHistoryPerObjAtSinglePos(uint16_t set, int16_t step);
  void StoreJitterAFScoreHistoryPerObjAtSinglePos(uint16_t set, int16_t step);
  void StoreBlurMScoreHistoryPerObjAtSinglePos(uint16_t object, int16_t step);
  void StoreJitterBlurMScoreHistoryPerObjAtSinglePos(uint16_t object, int16_t step);
  void SaveAFScoreHistoryPerObjAtSinglePos(uint16_t set, int16_t step);
  void SaveJitterAFScoreHistoryPerObjAtSinglePos(uint16_t set, int16_t step);
  void SaveBlurMScoreHistoryPerObjAtSinglePos(uint16_t object, int16_t step);
  void SaveJitterBlurMScoreHistoryPerObjAtSinglePos(uint16_t object, int16_t step);

  // Peak tracking.
  void ProcessSinglePeakTrackingAF(bool slowDown, uint16_t slowDownValue, bool filterBank,
                                   bool adaptive, bool faceTiles, bool blurMetric,
                                   const sMetaData* frame, uint16_t startPosition,
                                   uint32_t direction, uint32_t speed, bool useDesignatedScore,
                                   bool returnRequest);
  int16_t CheckForPeakTrackingLimits(bool filterBank, bool adaptive, bool faceTiles,
                                     bool blurMetric, int16_t next, uint32_t count,
                                     int16_t* direction, uint32_t* state);

  // What the focus filter reads besides the metadata.
  uint16_t BestScanPos() const { return bestScanPos; }
  uint32_t OneShotState() const { return oneShotState; }
  uint32_t PeakTrackingState() const { return peakTrackingState; }
  uint32_t PdafState() const { return pdafState; }
  uint64_t WeightedScore() const { return weightedScore; }

 protected:
  /// The ten per-bank tile histories: 256 steps of 64 tile values each.
  static constexpr size_t kTileHistoryEntries = kAFScanSteps * kAFTileValuesPerStep;
  static constexpr size_t kWindowHistoryEntries = kAFWindows * kAFScanSteps;

  /// One filter bank's (or the main score's) record of the peak-tracking round.
  struct PeakTrackingBankRecord {
    uint64_t probeScore[64];
    uint64_t best;
    uint64_t worst;
  };

  // The steps of the operations, one file a concern.
  void ClearScanMeasurements();
  void ClearOptionalHistories(bool withFilterBanks);
  void ClearStepRecords();
  void ScoreWindowBase(uint32_t window, sCIspMetaDataSharedAF* host, uint64_t& weightedSum,
                       uint64_t& weightSum, uint64_t& designatedSum, uint32_t& designatedCount);
  uint32_t LargestEnabledWindowWidth() const;
  void FillHostCommon(sCIspMetaDataSharedAF& host, uint32_t activity, uint16_t pdafFlag,
                      uint16_t oneShotFlag, uint16_t peakFlag, uint16_t manualFlag) const;
  /// The mode flags of a one-shot frame, as they count.
  struct SingleFocusModes {
    bool filterBank;
    bool quadrane;
    bool adaptive;
    bool directionSearch;
    bool faceTiles;
    bool blur;
    bool scanOption;
  };
  bool FullMatrixRegion() const;
  void LatchRegion(uint16_t (&region)[5]) const;
  void StoreReference(bool filterBank);
  void FirstScanFrame(const SingleFocusModes& modes, const sMetaData* frame);
  /// False when the frame ends without a step (blur data of another lens position).
  bool MeasureScanStep(const SingleFocusModes& modes, const sMetaData* frame, int16_t index);
  bool ScanEarlyOut(const SingleFocusModes& modes, int16_t index);
  void DecideScanEnd(const SingleFocusModes& modes, int16_t index);
  uint16_t DecideSingleRegion(const SingleFocusModes& modes, uint32_t positions);
  void FinishScanFrame(const SingleFocusModes& modes);
  /// The weights of the active windows, in the packed order of the histories.
  void ActiveWeights(uint8_t (&weights)[kAFWindows]) const;
  sFilterBankMatrixAFScores WindowBanks() const;
  sFilterBankAFTileScores TileBanks() const;
  sBlurMTileScores BlurTiles() const;
  // Peak tracking's steps.
  struct PeakTrackingSpeed {
    uint32_t initial;
    uint32_t tracking;
  };
  /// The mode flags and inputs of one peak-tracking frame, as they count.
  struct PeakTrackingFrame {
    bool slowDown;
    uint16_t slowDownValue;
    bool filterBank;
    bool adaptive;
    bool faceTiles;
    bool blur;
    const sMetaData* frame;
    bool returnRequest;
    float stepDivisor;  ///< 0 when the frame gives none that is finite.
  };
  PeakTrackingSpeed SpeedEntry(uint32_t index) const;
  void ApproachStep();
  void GoBackToReference();
  uint16_t CapStep(const PeakTrackingFrame& frame, uint32_t step, uint32_t cap) const;
  void SetUpProbes(const PeakTrackingFrame& frame, uint16_t start, uint32_t direction,
                   uint32_t speed);
  void ResetProbeRecords();
  void RecordProbe(const PeakTrackingFrame& frame, int16_t probe);
  /// +1 up, -1 down, 0 no majority.
  int ProbeVote(int16_t probe);
  void EvaluateProbe(const PeakTrackingFrame& frame);
  void ClimbingStep(const PeakTrackingFrame& frame);
  /// `probe` of the round, or 64 for the frame's own values.
  void AppendHistory(uint16_t position, uint64_t single, uint32_t probe,
                     const uint64_t* probeWindows);
  void DropOldestHistory();
  void UpdateTrackingShape(const PeakTrackingFrame& frame);
  void EvaluateStep(const PeakTrackingFrame& frame);
  bool TrackingEarlyOut(const PeakTrackingFrame& frame);
  uint16_t FinalDecision(bool filterBank, bool adaptive, bool faceTiles, bool blur);
  int32_t DecideBlurHistory(uint32_t count);
  void ClearForPositionMove(bool clearAll);
  void TakeReferences(bool allBanks);
  /// One jitter phase of either family (the blur-metric one with `blurFamily`).
  void RunJitterPhase(const sMetaData* frame, uint32_t hint, bool allBanks, bool tiles, bool blur,
                      bool useTarget, bool blurFamily);
  void BeginJitter(const sMetaData* frame, uint32_t hint, bool allBanks, bool tiles, bool blur,
                   bool useTarget, bool blurFamily);
  void TakeJitterSample(int16_t sample, bool allBanks, bool tiles, bool blurFamily);
  void StartScanAtEnd(const sMetaData* frame, int16_t direction, bool tiles, bool blur,
                      bool useTarget);
  void VoteJitterDirection();
  void DecideScanAfterJitter(const sMetaData* frame, bool tiles, bool blur, bool useTarget);
  void ForgetJitterSteps(bool tiles, bool blur);
  void SetFarStartParameters();
  /// The step rule of the adaptive scan and of adaptive peak tracking, on `step`.
  struct StepInputs {
    bool zeroScore;  ///< A current or previous score is 0.
    bool passed;     ///< The peak was passed (and the rule's index test holds).
    bool drop;       ///< The curvature or slope dropped (and the rule's index test holds).
    double slope;    ///< Of the deciding curve.
  };
  void ApplyStepRule(const StepInputs& in, int16_t& step, int16_t& raiseCount, uint8_t& falling,
                     uint8_t& bracketed) const;
  void StoreBlurValues(uint16_t object, int16_t step, double* const* tileHistory,
                       double* const* objectHistory);
  void FillMatrixDebug(MatrixFocusDebug& debug, const uint64_t* scores, uint32_t stride,
                       uint32_t windows, const uint16_t* positions, uint32_t count, uint16_t result,
                       const uint32_t* candidates, uint32_t candidateCount,
                       const bool* valid) const;
  /// One window's or tile's tensor result.
  struct TensorRecord {
    uint64_t window;
    uint64_t bank;
    uint64_t peak;
    uint64_t quality;
  };
  uint16_t DecideFromRecords(TensorRecord* ranked, uint32_t count,
                             const MatrixFocusParameters& parameters);
  uint16_t NoWindowFallback(const MatrixFocusParameters& parameters);
  /// The quality of one curve (0 when the edge check finds its peak at an end) and its peak.
  void RateCurve(const uint64_t* scores, uint32_t stride, uint32_t column,
                 const uint16_t* positions, uint32_t count, bool edgeCheck, uint64_t& quality,
                 uint64_t& peak);
  uint64_t GaussPeak(const uint64_t* curve, const uint16_t* positions, uint32_t count);
  /// The Gaussian peak of one raw curve of a score matrix.
  uint64_t RawPeak(const uint64_t* scores, uint32_t stride, uint32_t column,
                   const uint16_t* positions, uint32_t count);
  void FillTensorDebug(MatrixFocusDebug& debug, const TensorRecord* records,
                       const uint64_t (*quality)[kAFFilterBanks], const uint8_t* weights,
                       uint32_t count, const uint16_t* positions, uint32_t positionCount,
                       uint16_t result, const MatrixFocusParameters& parameters) const;
  uint16_t RegionPosition(const uint64_t* peaks, uint32_t count,
                          const MatrixFocusParameters& parameters);
  uint16_t SingleWindowDecision(const uint64_t* const* banks, uint32_t count,
                                const uint16_t* positions, const MatrixFocusParameters& parameters,
                                MatrixFocusDebug* debug, bool edgeCheck, uint32_t firstBank,
                                uint32_t lastBank, uint32_t marker);
  void DumpEngineState(sCIspMetaDataSharedCBAFDebug& debug) const;
  void DumpBlurState(sCIspMetaDataSharedBlurAFDebug& debug) const;
  void ApplyBlurStepRule(const double* values, int16_t step, int32_t cap, bool passedIndex,
                         bool dropIndex);
  void VoteBlurJitterDirection();

  // Everything below has the names the engine's operations use.

  // Links to the frame's inputs.
  const q6isp::_FE_3A_Stats_Q8* stats{};
  const q6isp::_FE_3A_Stats_Q8* secondStats{};
  const q6isp::sAFWindowStats* afWindowStats{};
  const q6isp::sAFWindowStats* secondAfWindowStats{};
  const q6isp::sAFIntegralCell* afTileStats{};
  const q6isp::sAFIntegralCell* secondAfTileStats{};
  const q6isp::wire::sBlurMOutput* blurMOutput{};

  // The scan record.
  uint16_t scanPos[kAFScanSteps]{};
  uint16_t numScanPositions{};
  uint16_t bestScanPos{};
  uint16_t filterBestScanPos[kAFFilterBanks]{};
  uint64_t peakMeasurement{};
  uint64_t preMeasurement{};
  uint64_t filterPeakMeasurement[kAFFilterBanks]{};
  uint64_t filterPreMeasurement[kAFFilterBanks]{};
  double blurPreMeasurement[2]{};
  double blurPeakMeasurement[3]{};
  uint8_t fallCount{};
  uint8_t filterFallCount[kAFFilterBanks]{};
  uint8_t blurFallCount[2]{};
  uint16_t earlyOutAllowed{};
  uint16_t filterEarlyOutAllowed[kAFFilterBanks]{};
  uint16_t blurEarlyOutAllowed[2]{};
  uint64_t earlyOutScoreLimit{};
  uint64_t filterEarlyOutScoreLimit[kAFFilterBanks]{};
  double blurEarlyOutLimit[2]{};
  uint8_t earlyOutFired{};  ///< The early-out flags of the scan.
  uint64_t weightedScore{};
  uint64_t filterWeightedScore[kAFFilterBanks]{};
  uint64_t score[kAFScanSteps]{};
  uint64_t filterScore[kAFFilterBanks][kAFScanSteps]{};
  int16_t curScanPositionIndex{-1};
  int16_t targetScanPositionIndex{-1};
  uint8_t scanPositionsActive{};
  uint8_t earlyOutParam[4]{};
  uint8_t windowWeight[kAFWindows]{};
  uint8_t numStatsWindows{};
  uint8_t peakPredictionEnable{};
  uint16_t focusPosOverride{256};
  uint32_t oneShotState{};
  uint16_t jitterCount{};
  /// Per-bank best record of the weighted-sum mode: score, scan index, position, limit.
  uint64_t filterBestScore[kAFFilterBanks]{};
  int16_t filterBestIndex[kAFFilterBanks]{};

  // Scan buffers (heap) and scan-index fields.
  /// 1024 each; the fourth and fifth hold the jitter samples (bank 2 and 3 per window).
  uint64_t* scanScoreBuffers[11]{};
  uint64_t* scanScoreBuffers4096[4]{};
  double* jitterBlurScoreBuffers[kAFBlurValues]{};  ///< 256 each: 4 objects a jitter step.
  double* blurScoreBuffers[kAFBlurValues]{};        ///< 1024 each: 4 objects a scan step.
  int16_t scanIndex{-1};
  int16_t prevScanIndex{-1};
  uint16_t scanStartPosition{};
  uint16_t scanTargetPosition{};
  int16_t scanDirectionHint{-1};

  // Peak tracking, manual and follow.
  uint32_t peakTrackingState{};
  uint64_t referenceScore{};
  uint64_t filterReferenceScore[kAFFilterBanks]{};
  uint16_t referencePosition{};
  uint16_t focusMode{};
  MatrixFocusParameters matrixParameters{};
  MatrixFocusDebug matrixDebug{};
  int32_t matrixWindowId{-1};
  uint32_t matrixWindowIdList[kAFWindows]{};

  // Per-window frame results.
  uint64_t windowScore[kAFWindows]{};
  uint64_t filterWindowScore[kAFFilterBanks][kAFWindows]{};
  /// The four 32-bit words of each window's statistics record.
  uint32_t windowAux[4][kAFWindows]{};
  /// Each window's five channel means (reported in the focus result).
  float windowChannelMean[5][kAFWindows]{};
  uint32_t numActiveWindows{};

  // Histories.
  uint64_t* windowScoreHistory{};
  uint64_t* filterWindowScoreHistory[kAFFilterBanks]{};
  uint32_t* windowAuxHistory[4]{};
  uint32_t historyCount{};
  uint16_t positionHistory[kAFScanSteps]{};
  uint64_t weightedScoreHistory[16]{};
  float gravityHistory[3][kAFPeakTrackingHistory]{};
  float maxScanAngle{};
  uint8_t windowActive[kAFWindows]{};

  // The phase-detection record.
  uint32_t pdafState{};
  uint8_t pdafInProcess{};
  uint64_t pdafResultScore{~0ull};
  uint32_t pdafResultWord{~0u};
  uint16_t pdafResultPosition{0xFFFF};
  float pdafConfidence{};
  float pdafLensEstimate{};
  float pdafSmoothedEstimate{-1.0f};
  int16_t pdafLensTarget{};
  uint16_t pdafStartPosition{};
  uint32_t singleWindowMode{};
  uint32_t singleWindowWord{};  ///< The statistics word copied beside the window fields.
  uint16_t singleWindowIndex{};
  uint32_t scoreSourceSelect{};
  uint16_t designatedWindowIndex{0xFFFF};
  uint64_t designatedWindowScore{};
  int32_t slaveWindowId{-1};
  int32_t lastSlaveWindowId{-1};
  uint64_t designatedScore{};
  uint64_t slaveWindowScore{};
  uint64_t filterDesignatedScore[kAFFilterBanks]{};
  uint64_t filterSlaveWindowScore[kAFFilterBanks]{};
  uint64_t singleWindowScore{};  ///< The secondary window's weighted score.
  uint64_t filterSingleWindowScore[kAFFilterBanks]{};

  // Mode fields.
  uint32_t peakTrackingType{};
  uint32_t focusStatus{};
  uint32_t previousFocusStatus{};
  uint32_t manualState{};
  uint16_t manualPosition{};
  uint32_t manualRequestId{0xDEADBEEF};
  uint32_t reportedManualRequestId{0xDEADBEEF};
  uint32_t followState{};
  uint16_t followPosition{};
  uint16_t followWords[5]{};
  /// The single-focus request, which the Q8 scoring also reads as its noise normalisation.
  uint8_t singleFocusRequest{};
  uint8_t continuousFocusEnable{};
  int16_t matrixDefaultPosition{-1};
  uint8_t matrixDefaultPositionUsed{};
  uint32_t resetWord{~0u};
  uint32_t singleAFRoiType{};
  /// A procedure step ran since the last result: the result asks for a lens move.
  uint8_t lensMoveAsked{};

  // The region latch of the one-shot scan.
  uint16_t latchedRegion[5]{};
  uint8_t regionLatched{};

  // Timing.
  uint64_t scanStartTime{};
  uint64_t scanEndTime{};
  uint32_t scanDurationUs{};

  // Step-size and jitter records.
  int16_t stepSizes[4]{};  ///< Fine, medium, coarse, increment.
  int16_t scanDirection{1};
  int16_t currentStepSize{};
  int16_t stepRaiseCount{};
  uint8_t stepFalling{};
  uint64_t stepPair[2]{};
  uint16_t stepRaiseLimit{2};
  uint8_t peakBracketed{};
  uint64_t bank3Score{};
  uint64_t prevBank3Score{};
  uint64_t bank3Difference{};
  uint64_t maxBank3Score{};
  uint64_t bank2Window[3]{};  ///< Oldest, middle, newest.
  uint64_t bank3Window[3]{};
  int16_t positionWindow[3]{};
  int16_t newestStepDelta{20};
  int16_t olderStepDelta{20};
  double bankSlope[2]{};  ///< Banks 2 and 3.
  double prevBankSlope[2]{};
  double bankCurvature[2]{};
  double prevBankCurvature[2]{};
  uint8_t curvatureOrSlopeDrop{};
  uint8_t peakPassed{};
  uint16_t blurMObjectId{};
  uint16_t blurStepSize{20};
  int16_t blurStepRaiseCount{};
  uint8_t blurStepFalling{};
  uint8_t blurPeakBracketed{};
  uint8_t blurCurvatureOrSlopeDrop{};
  uint8_t blurPeakPassed{};
  double blurWindow[3][3]{};  ///< V1, V0 and E = V3 - V2 at the last three steps.
  int16_t blurPositionWindow[3]{};
  double blurSlope[3]{};
  double prevBlurSlope[3]{};
  double blurCurvature[3]{};
  double prevBlurCurvature[3]{};
  double blurLineSlope{};
  double blurLineIntercept{};
  double blurZeroCrossing{};
  double blurPair[2]{};
  double maxBlurV0{};
  double prevBlurValues[4]{};
  uint32_t jitterPhase{};
  int16_t jitterLensPosition{};
  uint8_t jitterDone{};
  uint8_t startAtNearEnd{};
  uint8_t startAtFarEnd{};
  uint8_t keepDirection{};
  uint8_t continueFromJitter{};
  uint8_t jitterContinued{};
  int16_t jitterStep{};
  int16_t jitterSteps{};
  int16_t jitterDirection{1};
  uint16_t presetPosition{};
  uint16_t jitterStartPosition{};
  uint16_t jitterPositions[2]{};
  double jitterSlope[kAFWindows]{};
  double jitterSecondSlope[kAFWindows]{};
  float jitterWindowWeight[kAFWindows]{};
  float jitterSecondWindowWeight[kAFWindows]{};
  float jitterVotes[4]{};  ///< Falling, rising of the first metric; falling, rising of the second.
  /// Per-bank scan and jitter tile histories: 64 tile values a step.
  uint64_t* tileScoreHistory[kAFFilterBanks]{};
  uint64_t* jitterTileScoreHistory[kAFFilterBanks]{};
  double* blurMTileHistory[kAFBlurValues]{};
  double* jitterBlurMTileHistory[kAFBlurValues]{};
  uint32_t historyBuffersRequested{};

  // The Q8 scoring's results that the engine records.
  /// Tile scores: bank, object, tile.
  uint64_t tileScore[kAFFilterBanks][kAFTileSets][16]{};
  /// Blur-metric tile scores: value, object, tile; and their means per object and value.
  double blurMTileScore[kAFBlurValues][kAFBlurObjects][16]{};
  double blurMTileMean[kAFBlurObjects][kAFBlurValues]{};

  // The Q8 scoring's per-window colour statistics, kept for every window.
  float windowColourWeight[6][kAFWindows]{};
  float windowPercent[6][kAFWindows]{};
  uint32_t windowNormalisation[kAFWindows]{};
  uint64_t filterDesignatedWindowScore[kAFFilterBanks]{};
  uint64_t filterWeightedScoreHistory[kAFFilterBanks][16]{};

  // Peak tracking (the state machine's record).
  const q6isp::wire::sFocusPeakTrackingSpeedTable* peakTrackingSpeedTable{};
  uint16_t probePositions[64]{};
  uint64_t ptScore{};  ///< The frame's score while tracking.
  uint64_t ptBankScore[kAFFilterBanks]{};
  uint32_t ptHistoryCount{};
  double probeBlur[kAFBlurValues][64]{};
  float probeGravity[3][64]{};
  PeakTrackingBankRecord probeScore{};
  PeakTrackingBankRecord filterProbeScore[kAFFilterBanks]{};
  double probeSharpness[64]{};
  double bestProbeSharpness{};
  double worstProbeSharpness{};
  int16_t bestProbeIndex{};
  uint16_t initialStep{};
  uint16_t trackingStep{};
  uint16_t ptCurrentStep{};
  uint16_t stepOverride{};
  uint16_t finalTarget{};
  uint8_t returnToReference{};
  uint32_t turnCount{};
  uint32_t probeRounds{};
  double trackingScale[4]{};     ///< 100.0 after initialisation.
  uint64_t trackingMarks[13]{};  ///< All ones after initialisation.
  uint16_t ptHistoryPosition[kAFPeakTrackingHistory]{};
  uint64_t ptHistoryScore[kAFPeakTrackingHistory]{};
  uint64_t ptHistoryBankScore[kAFFilterBanks][kAFPeakTrackingHistory]{};
  double ptHistoryBlur[kAFBlurValues][kAFPeakTrackingHistory]{};
  float ptHistoryGravity[3][kAFPeakTrackingHistory]{};
  /// Per-window bank-2 and bank-3 scores at each probe of the round.
  uint64_t probeWindowScore[2][64][kAFWindows]{};
  uint8_t probeVote[2][kAFWindows]{};  ///< The last direction vote per window: 1 up.
  double ptBlurValues[4]{};            ///< The current object's four values at this step.
  double ptSharpness[3]{};             ///< Sharpness at the last three visited positions.
  uint16_t ptSharpnessVertex{};
  uint8_t adaptiveStepCounter{};

  // Working arrays of the decisions, kept off the focus task's stack.
  uint64_t curveScratch[kAFScanSteps]{};
  double curveScratchDBL[kAFScanSteps]{};
};
