// The exposure engine: one per camera channel that runs automatic exposure. The exposure filter
// creates it, forwards the host's exposure commands to its setters, and for every frame calls
// SetStats, Process and GetMetaData on its own task; the engine takes no locks and allocates only
// its face-exposure block, at construction.
//
// One class spread over one file a concern: state and configuration, metering, the per-frame
// update, results, the exposure program, tables, bracketing, slave cameras, flash, face inputs and
// the report. Its virtual operations keep a fixed slot order, after CObject's; every call of them
// from the engine goes through the virtual table, so the infrared engine's overrides hold.
//
// Units: times in sensor-clock ticks (`clockRate` a second), gains unsigned 8.8 (256 = x1), the EIT
// a u64 in ticks at unity gain, mains frequency 16.16 Hz, brightness on the tile-luminance scale,
// EV in 8.8 stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/ae_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_state.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "vrn/core/CObject.h"

namespace q6isp {
struct _FE_3A_Stats_Q8;
struct _TILE_Stat_Elem;
struct sMetaData;
struct sFlashMetaData;
struct sAEBracketingParams;
struct sAEUnifiedBracketingParams;
struct sCIspCmdChChannelBracketingParams;
struct sAEProjectorRepeatSequenceParams;
struct sAEMainFlashParams;
struct sAEFlashManualExposure;
struct sLuxCalcParams;
struct CAEManualExposureGainSet;
struct sCIspFDProcDescr;
struct sCIspFDProcFaceDescr;
struct sCAEFDExposureParameters;
struct sCAEFDExposureState;
namespace wire {
struct sCIspMetaDataSharedAE;
struct sCIspMetaDataSharedCTMStats;
}  // namespace wire
}  // namespace q6isp

/// Exposure/gain table types; 15 slots, the sifr tables in a sixteenth.
inline constexpr uint32_t kCAETableTypes = 15;
inline constexpr uint32_t kCAETableEntries = 16;
inline constexpr uint32_t kCAEKnees = kCAETableEntries + 1;
/// Context-switch configurations that `sEITParams` records exist for, and those that can be active.
inline constexpr uint32_t kEITParamsRecords = 6;
inline constexpr uint32_t kEITConfigurations = 5;
inline constexpr uint32_t kAEMaxTileRows = 16;
inline constexpr uint32_t kAEMaxTileColumns = 32;
inline constexpr uint32_t kAEMaxTiles = kAEMaxTileRows * kAEMaxTileColumns;
inline constexpr uint32_t kFloatingWindows = 4;

/// One entry of an exposure/gain table: up to the EIT, the gain is limited to `gain`.
struct sExposureGainLUTEntry {
  uint64_t eitNs;
  uint32_t gain;
  uint64_t eitTicks;  ///< (ns x clockRate + 500,000,000) / 10^9, when the table is stored.
};

/// `eAEManualMode` of the host's manual-mode command.
enum eAEManualMode : uint32_t { kAEManualOff = 0, kAEManualIntegration = 1 };

class CAEAFE : public CObject {
 public:
  CAEAFE(const char* name, CObject* parent);
  ~CAEAFE() override;

  // Virtual operations in slot order.
  int Info() const override;
  virtual void InitExposureModeRanges(q6isp::EITModeRanges* ranges);
  /// The exposure program's split of a target EIT into the whole record.
  virtual void SetParamsToMeetTargetEIT(uint64_t targetEIT, q6isp::EITUpdateParams* record,
                                        uint32_t frameLines);
  virtual void SetUpBktEitUpdateParam(uint32_t exposure, uint32_t frameLength, uint32_t analogGain,
                                      uint32_t index, uint32_t count, uint64_t requestedEIT);
  virtual void Initialize();
  virtual void GetMetaData(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                           q6isp::wire::sCIspMetaDataSharedAE* host,
                           const q6isp::sFlashMetaData* flash,
                           q6isp::wire::sCIspMetaDataSharedCTMStats* colour);
  virtual void GetIntermediateGain(const q6isp::sMetaData* meta, q6isp::sAEMetaData* result);
  virtual void GetMetaDataBracketing(
      uint64_t eit, uint32_t first, uint32_t end, const q6isp::sAEBracketingParams* params,
      q6isp::sAEMetaDataExt* result, q6isp::wire::sCIspMetaDataSharedAE* host,
      q6isp::wire::sCIspMetaDataSharedCTMStats* colour, const q6isp::sMetaData* meta,
      const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave);
  virtual void AdjustBracketingVsizeForFocus(uint32_t first, uint32_t last,
                                             const q6isp::sAEBracketingParams* params,
                                             q6isp::sAEMetaDataExt* result,
                                             const q6isp::sMetaData* meta);
  /// Empty here; the infrared engine's projector repeat sequence.
  virtual void SetProjectorRepeatSequence(const q6isp::sAEProjectorRepeatSequenceParams* params,
                                          q6isp::sAEMetaDataIR* result,
                                          const q6isp::sMetaData* meta,
                                          q6isp::wire::sCIspMetaDataSharedAE* host);
  virtual void GetMetaDataUnifiedBracketing(
      uint64_t eit, uint32_t first, uint32_t end, const q6isp::sAEUnifiedBracketingParams* params,
      q6isp::sAEMetaDataExt* result, q6isp::wire::sCIspMetaDataSharedAE* host,
      q6isp::wire::sCIspMetaDataSharedCTMStats* colour, const q6isp::sMetaData* meta,
      const q6isp::SensorConfigParams* master, const q6isp::SensorConfigParams* slave);
  virtual void GetMetaDataMultiChUnifiedBracketing(
      uint32_t channelCount, uint32_t blockIndex, uint64_t eit, uint32_t frameCount,
      const q6isp::sCIspCmdChChannelBracketingParams* params, q6isp::sAEMetaDataExt* result,
      q6isp::wire::sCIspMetaDataSharedAE* host, q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
      const q6isp::sMetaData* meta, bool flag, const q6isp::SensorConfigParams* sensor);
  virtual void GetMetaDataExpManual(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                                    const q6isp::CAEManualExposureGainSet* manual,
                                    q6isp::wire::sCIspMetaDataSharedAE* host,
                                    q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
                                    const q6isp::SensorConfigParams* sensor);
  /// The frame's brightness step: sets `prevSceneBrightness` and `curSceneBrightnessEstimate`.
  virtual void EstimateCurrentBrightness();
  virtual void SetFaceData(const q6isp::sCIspFDProcDescr* descriptor,
                           const q6isp::sCIspFDProcFaceDescr* faces,
                           const q6isp::wire::sCIspMetaDataSharedAE* host);
  virtual uint32_t fdAE(bool fast, const uint32_t (*tiles)[kAEMaxTileColumns],
                        const uint32_t (*secondTiles)[kAEMaxTileColumns],
                        const uint16_t (*tileTable)[16], const uint16_t* values, uint32_t count,
                        uint32_t* out, uint32_t callerBrightness, bool* outFlag);
  virtual void ExposureGainTableSet(uint32_t channel, uint32_t tableType, uint32_t count,
                                    const q6isp::sCAEExpGainEntry* entries, uint32_t source);
  /// The table split of a target EIT into the whole record.
  virtual void SetParamsToMeetTargetEIT(uint64_t targetEIT, uint32_t tableType,
                                        q6isp::EITUpdateParams* record, bool noIntegrationLimit,
                                        bool unclamped, uint32_t frameArgument, uint32_t unused,
                                        float sifrRatio, int32_t lowLight);
  virtual void PropertyWrite(uint32_t id, uint32_t value);
  virtual void PropertyRead(uint32_t id, uint32_t* value);

  // State and configuration.
  void Reset();
  void SetStats(const q6isp::sMetaData* meta, const q6isp::_FE_3A_Stats_Q8* statistics,
                const q6isp::_TILE_Stat_Elem* tileStatistics, const uint16_t* motionRecords,
                uint32_t motionStride);
  void SetTileWeights(uint32_t width, uint32_t height, const uint8_t* weights);
  void SetStabilityToUnstable(const uint32_t* value);
  void SetStabilityToStable(const uint32_t* value);
  uint32_t GetStabilityToUnstable() const;
  uint32_t GetStabilityToStable() const;
  void SetGainCap(const uint32_t* value);
  uint32_t GetGainCap() const;
  void SetGainCapMin(uint32_t channel, const uint32_t* value);
  uint32_t GetGainCapMin() const;
  void SetMaxGainCapInIntegration(const uint32_t* value);
  uint32_t GetMaxGainCapInIntegration() const;
  void SetMinEITwGainCapInMicroSec(const uint32_t* value);
  uint32_t GetMinEITwGainCapInMicroSec() const;
  void SetMaxFrameRateGainLimit(const uint32_t* value);
  uint32_t GetMaxFrameRateGainLimit() const;
  uint32_t GetAGC() const;
  void SetOutlierClipCount(const uint32_t* value);
  uint32_t GetOutlierClipCount() const;
  void SetExposureBias(uint32_t bias, uint32_t step, bool relative);
  void SetExposureBiasInternal(uint32_t bias, uint32_t step, bool relative);
  uint16_t GetExposureBias() const;
  void SetMaxIntegrationTime(const uint32_t* value);
  uint32_t GetMaxIntegrationTime() const;
  void SetInitialEIT(uint64_t eit);
  void SetTargetBrightness(uint32_t value);
  uint32_t GetTargetBrightness() const;
  void SetOneFrameAEEnable(bool enable);
  void SetVirtualFrameSize(uint32_t ignored, uint32_t height, uint32_t maxHeight, uint32_t clock);
  void Configure();
  void SetSensorBlanking(uint32_t blanking, uint32_t margin);
  void SetFixedSifrRDOffset(uint32_t lines);
  void SetAGCs(uint32_t maxAGC, uint32_t maxHighAGC);
  void SetVirtualFrameOffsets(uint32_t a, uint32_t b);
  void SetMinimumEIT(uint64_t value);
  void SetFlickerDetectionData(uint32_t freq, uint32_t clock);
  void EVMinusMinMaxSet(uint16_t minimum, uint16_t maximum);
  void EVMinusMinMaxGet(uint16_t* minimum, uint16_t* maximum) const;
  void SetExposureRatio(uint32_t mode, uint32_t value);
  void StoreFlickerMetaData(uint32_t status, uint32_t count, const uint32_t* values,
                            const uint16_t* a, const uint16_t* b);
  void UpdateEITBoundaries(uint32_t configuration);
  /// Both speed pairs (l2s when the brightness must fall, s2l when it must rise); the getter gives
  /// the working pair.
  void SetConvergenceSpeed(uint8_t up, uint8_t down);
  void GetConvergenceSpeed(uint8_t* up, uint8_t* down) const;
  void SetOperationMode(uint32_t mode);
  uint32_t GetOperationMode() const;
  void SetPanoAELimit(int16_t up, int16_t down);
  void SetMaxDigitalGain(uint32_t value);
  void SetBodyDetection(bool enable);

  // What the filter writes and reads around a frame.
  void SetUpdateInEffectFrame(uint16_t counter) { updateInEffectFrame = counter; }
  void SetFastConvergence(bool on) { fastConvergence = on; }
  void SetMasterSwitchFirstFrame(bool on) { masterSwitchFirstFrame = on; }
  uint64_t GetCurrentEIT() const { return currentUpdate.EIT; }
  const q6isp::EITUpdateParams& GetCurrentUpdate() const { return currentUpdate; }
  void SetCurrentUpdate(const q6isp::EITUpdateParams& update) { currentUpdate = update; }
  bool IsStable() const { return isStable != 0; }
  uint32_t GetSceneBrightness() const { return curSceneBrightnessEstimate; }
  uint32_t GetLuxMean() const { return luxMean; }

  // Metering.
  uint32_t EstimateCurrentBrightness(const q6isp::_TILE_Stat_Elem* tiles);
  void CalculateAverageBrightness(float& mean, float& low, float& high);
  void RankWindows(const uint32_t* brightness, uint32_t* ranks);
  uint32_t ComputedWeightedSum(const uint32_t (*brightness)[kAEMaxTileColumns],
                               const uint32_t (*weights)[kAEMaxTileColumns]);
  uint32_t SceneAE();
  static uint32_t IIRFilterBrightness(uint32_t now, uint32_t old, uint32_t weight);
  float EstimateLuxLevel(uint32_t brightness, uint32_t binningGain, uint64_t eit) const;
  uint32_t EstimateBrightnessForCS(uint64_t eit);
  void AdjustTileWeightingMatrix(uint32_t size1, uint32_t size2, uint32_t reference1,
                                 uint32_t reference2);
  float CalculateFlashLTMAdjustment();
  void SetSceneDynamicMeteringParams(const q6isp::sCAESceneDynamicMeteringParams* params);
  void StartSceneDynamicMetering();
  void StopSceneDynamicMetering();

  // The per-frame update.
  void Process(uint32_t flickerFrequency, const q6isp::sMetaData* meta,
               const uint16_t* motionRecords, uint32_t motionStride, bool hold,
               bool skipContextSwitch);
  uint32_t CalculateNextTargetGain(uint32_t gainRatio, uint32_t speed, bool normalize);
  uint64_t AdjustTargetEIT(uint64_t eit, bool skip);
  uint64_t EVMinuAdjustment(uint64_t eit, uint32_t& ratio, bool fast);

  // Results.
  void GetHostMetaData(const q6isp::sMetaData* meta, q6isp::wire::sCIspMetaDataSharedAE* host);
  void EstimateFlashLux(q6isp::sAEMetaData* result);
  void GetMetaDataExpBias(const q6isp::sMetaData* meta, uint64_t eit, q6isp::sAEMetaDataExt* result,
                          q6isp::wire::sCIspMetaDataSharedAE* host,
                          q6isp::wire::sCIspMetaDataSharedCTMStats* colour, bool hold);

  // Bracketing.
  void GetMetaDataRGBIRBracketing(uint64_t eit, uint32_t first, uint32_t end,
                                  const q6isp::sAEBracketingParams* params,
                                  q6isp::sAEMetaDataExt* result,
                                  q6isp::wire::sCIspMetaDataSharedAE* host,
                                  q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
                                  const q6isp::sMetaData* meta);
  uint64_t UBTargetEIT(uint32_t channel, int32_t ev, uint32_t frameMode, uint64_t eit);
  void MultiChBracketingSetFrameTime(q6isp::sAEMetaDataExt* result);

  // The exposure program and the sifr exposure.
  void SetParamsToMeetTargetEITPrimary(uint64_t targetEIT, q6isp::EITUpdateParams* record);
  void LowlightSifrTurnoff(q6isp::EITUpdateParams* record, uint64_t eit, int32_t decision);
  void SetSifrParam(q6isp::EITUpdateParams* record, float ratio);
  void ComputeFrameSize(q6isp::EITUpdateParams* record, uint32_t frameLines, bool master);
  void AdjustExposureToBlank(q6isp::EITUpdateParams* record);
  void splitPDToggleControl(q6isp::EITUpdateParams* record,
                            const q6isp::EITUpdateParams* reference);
  uint64_t DetermineSifrTurnoffEIT(uint32_t tableType, float ratio);
  static uint64_t ComputeEIT(const q6isp::EITUpdateParams* record, uint32_t factor);

  // Slave cameras.
  uint32_t AdjuastMasterFrameTime(uint32_t frameLines, bool splitPD,
                                  const q6isp::SensorConfigParams* master,
                                  const q6isp::SensorConfigParams* slave);
  void SetSlaveExposure(const q6isp::sAEMetaDataExt* masterResult,
                        q6isp::SlaveUpdateParams* slaveUpdate,
                        const q6isp::SensorConfigParams* master,
                        const q6isp::SensorConfigParams* slave, uint32_t maxIntegrationUs,
                        uint32_t gainBudget, bool subtractMargin);
  float SetSlaveSifrParam(q6isp::SlaveUpdateParams* slaveUpdate, float ratio, uint32_t maxSifrTicks,
                          uint64_t flickerPeriodTicks);
  void SetSlaveExposureBKT(const q6isp::EITUpdateParams* masterRecord,
                           q6isp::EITUpdateParams* slaveRecord,
                           q6isp::SlaveUpdateParams* slaveUpdate,
                           const q6isp::SensorConfigParams* master,
                           const q6isp::SensorConfigParams* slave);

  // Tables and target realisation.
  void ExposureGainTableGet(uint32_t tableType, uint32_t* count, q6isp::sCAEExpGainEntry* entries,
                            uint32_t* source) const;
  void LookUpExposureParamsFromTable(uint64_t targetEIT, const sExposureGainLUTEntry* entries,
                                     uint32_t count, uint32_t* integration, uint32_t* gain,
                                     uint64_t maxIntegration, uint64_t minIntegration,
                                     uint32_t flickerFrequency);
  void SetSifrParam(const sExposureGainLUTEntry* entries, uint32_t count,
                    q6isp::EITUpdateParams* record, float ratio, bool noIntegrationLimit);
  void SetEITBoundaries(uint32_t configuration, const q6isp::sEITParams* params);
  const q6isp::sEITParams* GetEITBoundaries(uint32_t configuration) const;
  void ConfigureContextSwitch(uint32_t mode);
  void SetContextSwitchTransitionPoint(uint32_t value);
  void SetBinningGainLuxThreshold(uint32_t low, uint32_t high);
  void SetPreFrame(uint32_t* value);
  void GetPreFrame(uint32_t* value);
  void GetControlParam(q6isp::sAEControlParam* params) const;
  void GetStability(bool* stable, bool* dark, bool* bright) const;
  void SetBracketingConstraints(uint32_t maxIntegrationMs, uint32_t maxGain);
  void RestoreBracketingConstraints();

  // Flash metering and slow-sync flash.
  void GetBrightnessDiff(uint32_t km, uint16_t kp, bool valid, uint8_t flag, uint32_t value,
                         uint32_t diagnostic);
  void GetSlowSyncParameters(float flashScale, int32_t target, int32_t secondTarget, bool hasFaces,
                             float faceAmbientLux, float facePreflashLux, float faceWeight,
                             float minimumGap, float maxFlashDuration, float nominalFlashDuration,
                             float maxIntegration, float* flashTime, float* integration,
                             int32_t* gain, bool* decision, float* centreWeightedPrediction,
                             float* targetOut, float* predictedBrightness, float* flashGainFactor);
  uint32_t ReCalculateLODOffAverage(uint32_t previousAverage,
                                    const q6isp::sCIspFDProcDescr* descriptor,
                                    const uint32_t (*flashOffTiles)[kAEMaxTileColumns],
                                    uint32_t cropX, uint32_t cropY, uint32_t cropWidth,
                                    uint32_t cropHeight, uint32_t gridColumns, uint32_t gridRows,
                                    uint32_t maxWeight, uint32_t* weightSum);
  void GetMainFlashBrightnessInfo(uint32_t* predicted, uint32_t* flashOnly) const;
  void SetLuxCalcParams(const q6isp::sLuxCalcParams* params);
  void SetSlowSyncFlash(bool enable);
  void GetSlowSyncFlash(bool* enable) const;

  // Flash exposure.
  void StoreAEParams(q6isp::sFlashAEParams* record);
  void StoreAEParamsAmbient();
  void StoreAEParamsWithFlashOff();
  void StoreAEParamsWithPreflash();
  /// The filter's sequences mark and clear the pre-flash mode (`preflashActive`) around a
  /// pre-flash measurement and a forced convergence.
  void SetPreflashActive(bool active) { preflashActive = active ? 1 : 0; }
  void RestoreAEParams(const q6isp::sFlashAEParams* record);
  void RestoreFlashOffAEParams(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                               q6isp::wire::sCIspMetaDataSharedAE* host,
                               const q6isp::sFlashAEParams* record,
                               const q6isp::sFlashMetaData* flash);
  void AdjustParamsForMainFlash(q6isp::sAEMetaData* result);
  void AdjustEITParams(q6isp::sAEMetaData* result, uint32_t ratio);
  void AddRestoreParamsForMainFlash(q6isp::sAEMetaDataExt* result,
                                    const q6isp::sFlashAEParams* record);
  void ManualFlashExposureOverride(q6isp::sAEMetaData* result);
  void SetMainFlashParamsSet(const q6isp::sAEMainFlashParams* params);
  void GetMainFlashParams(q6isp::sAEMainFlashParams* params) const;
  void SetManualFlashExposure(const q6isp::sAEFlashManualExposure* manual);
  void SetMeteringMode(uint32_t mode);

  // Face inputs, applied exposure and manual exposure.
  void SetFDMeteringParams(const q6isp::sCAEFDExposureParameters* params);
  void GetFDMeteringParams(q6isp::sCAEFDExposureParameters* params) const;
  void SetFdaeWeightMultiplier(int32_t value);
  void StageDetectEnableSet(bool enable);
  void StageDetectEnableGet(bool* enable) const;
  void SetCurrentEITUpdateParam(const q6isp::sAEMetaData* frame);
  void SetPreSceneBrightness(uint32_t value);
  void SetPreviousEITUpdate(int32_t value);
  void SetIntegrationTime(uint32_t microseconds, bool apply);
  void SetGain(uint16_t gain);
  void SetManualMode(uint32_t mode);
  void SetGainConvergenceNormalization(uint8_t value);
  uint8_t GetGainConvergenceNormalization() const;
  void EnableTilesMatrixMetaData(uint32_t value);
  void SetPseudoYWeight(uint16_t first, uint16_t second, uint16_t third);

 protected:
  /// One table slot of `eCAETableType`, or the sifr slot.
  struct TableSlot {
    uint8_t source;  ///< 0: built-in default.
    uint16_t count;
    sExposureGainLUTEntry entries[kCAETableEntries];
  };
  /// The lookup's knees and breakpoints.
  struct KneeTable {
    uint64_t E[kCAEKnees];
    uint32_t G[kCAEKnees];
    uint64_t P[2 * kCAEKnees];
  };
  /// The bracketing constraints' saved limits.
  struct BracketingConstraintState {
    uint8_t integrationSaved;
    uint8_t gainSaved;
    uint64_t maxEITOfOneFrame;
    uint64_t maxIntegrationTime;
    uint32_t maxAGC;
    uint32_t maxHighAGC;
  };
  /// Context switching between configurations 0 and 1.
  struct ContextSwitchState {
    int32_t decision;  ///< -1 none, else the configuration switched to.
    uint32_t phase;    ///< 2 while a switch settles, else the configuration it ended in.
    uint16_t settleCounter;
    uint8_t settleFlag;
    uint32_t transitionPoint;
    uint32_t brightnessEstimate;
    uint32_t targetCopy;  ///< `inputTargetBrightness` to return to.
  };

  // Construction and configuration helpers.
  void InitialiseWeights();
  void InitialiseLimits();
  void InitialiseUpdate();
  void InitialiseFlicker();
  void InitialiseCounters();
  void LocateFloatingWindows(const q6isp::_FE_3A_Stats_Q8* stats);
  void RebuildDefaultTableFor(uint32_t source);
  void ChangeDebugFlags(uint32_t value);
  /// Region-of-interest display 4 on or off, when the service exists.
  void SetRoiDisplay(bool enable);
  /// InitExposureModeRanges (through the virtual table) and `reconfigure`.
  void Recompute();
  /// `sifrTurnoffDirty` when a sifr exposure is in use.
  void LimitsChanged();
  void SetClock(uint32_t clock);
  static uint32_t SplitPDLines(const q6isp::sEITParams& configuration, uint32_t lines);

  // The exposure program's and the tables' helpers.
  bool ExposureClose(uint32_t a, uint32_t b) const;
  bool ActiveSupportsSplitPD() const;
  static uint64_t SaturatingLines(uint64_t lines, uint64_t taken);
  uint64_t Ticks(uint64_t ns) const;
  uint64_t FlickerMultiple(uint64_t periods, uint32_t frequency) const;
  uint64_t WholePeriodsIn(uint64_t ticks, uint32_t frequency) const;
  uint32_t BuildKnees(const sExposureGainLUTEntry* entries, uint32_t n, uint64_t gmax,
                      uint64_t gcap, uint64_t period, uint32_t frequency, uint64_t maxIntegration);
  void SetKnee(uint32_t i, uint64_t e, uint32_t gain, uint64_t previousGain);
  void QuantiseToFlicker(uint64_t target, uint64_t& integration, uint64_t& gain, uint64_t period,
                         uint32_t frequency, uint64_t maxIntegration);
  float DecideHR(q6isp::EITUpdateParams* record, uint64_t target);
  uint64_t ClampToReach(uint64_t target) const;
  uint64_t IntegrationLimit() const;

  // The result's helpers.
  void FillUpdate(q6isp::sAEMetaData& record);
  void FillBrightness(q6isp::sAEMetaData& record, const q6isp::sFlashMetaData* flash);
  void FillCalibration(q6isp::sAEMetaData& record, const q6isp::sMetaData* meta);
  bool FlashTargetAsked(const q6isp::sFlashMetaData* flash) const;
  void WriteFlickerData(q6isp::wire::sCIspMetaDataSharedAE* host) const;
  /// The host's tile area: the tile brightness, then the face-exposure histogram on request.
  void WriteTileMatrix(q6isp::wire::sCIspMetaDataSharedAE* host, uint32_t tiles) const;
  static float PreflashWeight(float lux);
  static void ClearBracketing(q6isp::sAEMetaDataExt* result);
  /// Frame heights and line length of the normal or the split-PD read-out.
  void FollowSplitPD(bool splitPD);

  // The metering helpers of one frame.
  void MeterFixedLux(uint32_t lux);
  float LuxOf(float brightness, uint32_t binning, uint64_t eit) const;
  void MeterFloatingWindows();
  /// The weighted brightness and the last face-exposure tuning value into the face debug record.
  void StoreFaceDebugBrightness(uint32_t brightness);
  void ComputeTileLuminance(const q6isp::_TILE_Stat_Elem* tiles);
  uint32_t MeterByMode();
  void ComputeLux();
  void FilterBrightness(float& mean, float& low, float& high);
  void ReadFrameGains();

  // The per-frame update's steps.
  /// The three EITs of a frame: the whole step, and the steps the exposure and gain latencies
  /// allow.
  struct StepEITs {
    uint64_t full;
    uint64_t exposure;
    uint64_t gain;
  };
  void AdaptCentreWeighting();
  void SetLatencies();
  void UpdateSifrMode();
  uint64_t SifrTurnoffEIT();
  void UpdateFlickerFrequency(uint32_t frameFrequency);
  uint32_t UpdateTarget();
  bool IsInStableRange(uint32_t current, uint32_t target) const;
  StepEITs ComputeStepEITs(bool configurationChanged, bool stableNow, uint16_t counter,
                           uint32_t current, uint32_t target, uint64_t refEIT, bool skip);
  bool UpdateExposure(q6isp::EITUpdateParams& record, const q6isp::EITUpdateParams& reference,
                      const StepEITs& steps, bool allowOneFrame, uint16_t counter);
  void SplitTarget(uint64_t eit, q6isp::EITUpdateParams* record);
  bool GainsDiffer(const q6isp::EITUpdateParams& record,
                   const q6isp::EITUpdateParams& reference) const;
  bool ExposuresDiffer(const q6isp::EITUpdateParams& record,
                       const q6isp::EITUpdateParams& reference) const;
  void DecideStatus(q6isp::EITUpdateParams& record, const q6isp::EITUpdateParams& reference);
  /// `isStable` from `stable`, the direction flags, and the missed-update count.
  /// One record of a bracket's focus track: its position, the moved bit, and the lines its frame
  /// gains when the lens moves before the next frame. Answers whether the frame was lengthened.
  bool PlaceFocusFrame(q6isp::EITUpdateParams* set, const int16_t* track, uint32_t frame,
                       uint32_t slot, bool hasNext, uint32_t frameIntegration);
  /// `kept`: the frame kept its exposure, which leaves it stable whatever the flicker did.
  void FinishFrame(uint64_t refEIT, uint32_t current, uint32_t target, bool stableNow, bool kept,
                   bool issued);
  uint64_t AdjustBinning(uint64_t eit);
  void SettleSwitch(uint32_t endPhase);
  void SetSwitchTargets(uint16_t target);
  uint64_t LeaveBinnedConfiguration(uint64_t eit, uint64_t k, uint64_t tp, uint64_t binningRatio);
  uint64_t EnterBinnedConfiguration(uint64_t eit, uint64_t k, uint64_t tp, uint64_t binningRatio);
  void AfterSwitch();
  uint64_t Reach() const;
  uint64_t FlickerPeriods(uint64_t ticks) const;
  void LogFlickerBelow40() const;

  // The face-exposure block belongs to the face-exposure files.
  void CreateFaceExposureBlock();
  void DestroyFaceExposureBlock();
  void ResetFaceExposureFirstFrame();
  /// 0: the scene target (parameter word 0); 1: the face target (word 7).
  uint16_t FaceTarget(int which) const;
  void SetFaceTarget(int which, uint16_t value);
  uint32_t FaceCount() const;
  /// The global motion estimate of the frame into `motionOutputs`.
  void ComputeMotion();
  /// The face-exposure fields of the host section.
  void WriteFaceHostMetaData(q6isp::wire::sCIspMetaDataSharedAE* host) const;
  /// The face-exposure debug parameters (twelve words).
  const uint32_t* FdaeDebugParams() const;
  /// The flash-metering maps, copied at construction.
  void InitFlashMeteringState();

  // Everything below has the names the engine's operations use.
  uint32_t virtFrmWidth{};
  uint32_t virtFrmHeight{};
  uint32_t fixedSifrRDOffset{};
  uint32_t maxAGC{};
  uint32_t maxHighAGC{};
  uint32_t bracketingMaxGain{};
  uint32_t gainLimit{};
  uint32_t gainCapRatio{};
  uint32_t maxVirtFrmHeight{};
  uint32_t blankingLines{};
  uint32_t minFrameLengthMargin{};
  uint32_t csEITScaleBase{};
  uint32_t csEITScale{};
  uint32_t minAG{};
  uint64_t minEITwGainCapTicks{};
  uint32_t minEITwGainCapInMicroSec{};
  uint32_t maxGainCapInIntegration{};
  uint32_t kneeGain{};
  uint32_t kneeExposureTime{};
  uint64_t kneeExposureTicks{};
  uint64_t kneeExposureFlickerTicks{};
  uint32_t inputTargetBrightness{};
  uint32_t prevSceneBrightness{};
  uint32_t curSceneBrightnessEstimate{};
  float filteredMeanBrightness{};
  float filteredLowBrightness{};
  float filteredHighBrightness{};
  float rawMeanBrightness{};
  float rawLowBrightness{};
  float rawHighBrightness{};
  uint32_t meteredBrightness{};
  uint32_t floatingWindowBrightness{};
  uint32_t targetSceneBrightness{};
  float luxEstimate{};
  uint32_t luxMean{};
  uint32_t luxLow{};
  uint32_t luxHigh{};
  uint32_t flashLux{};
  uint32_t evMinusRatio{};
  uint32_t savedEvMinusRatio{};
  uint32_t evMinusMaxRatio{};
  uint32_t stableRangeGoIn{};
  uint32_t stableRangeGoOut{};
  uint8_t evMinusMoving{};
  uint8_t evMinusEnable{};
  uint8_t gainConvergenceNormalization{};
  uint8_t fastConvergence{};
  uint32_t linesPer30fpsFrame{};
  uint8_t gainConvSpeed[2]{};       ///< l2s, s2l.
  uint8_t savedGainConvSpeed[2]{};  ///< After a context switch.
  uint8_t pendingUpdateValid{};
  uint16_t pendingUpdateFrame{};
  q6isp::EITUpdateParams pendingUpdate{};
  int32_t prevSifrSkip{};
  uint8_t exposureLatencyFrames{};
  uint8_t gainLatencyFrames{};
  uint8_t oneFrameAEEnable{};
  uint32_t modeFrameHeight{};
  uint32_t modeMaxFrameHeight{};
  uint32_t splitPDFrameHeight{};
  uint32_t splitPDMaxFrameHeight{};
  uint32_t splitPDMode{};
  uint8_t formulaExposureSplit{};
  uint8_t brightnessConvSpeed{};
  uint16_t hdrExposureRatio{};
  uint32_t sifrMode{};
  uint64_t sifrTurnoffEIT{};
  uint8_t sifrTurnoffDirty{};
  uint64_t lastEIT{};
  uint64_t minimumEIT{};
  uint64_t maxEIT{};
  uint64_t maxEITOfOneFrame{};
  uint64_t maxIntegrationTime{};
  uint64_t maxIntegrationFlickerTicks{};
  uint32_t maxFrameTicks{};
  uint64_t flickerPeriod{};
  uint32_t flickerFreq{};
  uint32_t flickerFreqOverride{};
  uint16_t flickerDataCount{};
  uint32_t flickerDataValues[2]{};
  uint16_t flickerDataA[2]{};
  uint16_t flickerDataB[2]{};
  uint32_t flickerDataStatus{};
  uint32_t clockRate{};
  uint32_t clockTicksPerUs{};
  uint8_t flickerChanged{};
  uint8_t reconfigure{};
  uint8_t isStable{};
  uint8_t unstableDark{};
  uint8_t unstableBright{};
  uint32_t outlierClipCnt{};
  uint8_t masterSwitchFirstFrame{};
  uint32_t aeMode{};
  int16_t panoEVUp{};
  int16_t panoEVDown{};
  uint64_t panoReferenceEIT{};
  int32_t property259{};
  uint32_t exposureMode{};
  uint32_t meteringMode{};
  q6isp::EITModeRanges EITModeRanges{};
  q6isp::EITUpdateParams currentUpdate{};  ///< Its EIT is `currentEIT`.
  uint32_t luxCalcMultiplier{};
  uint32_t luxCalcShift{};
  uint16_t fdaeTuning[6]{};  ///< Lux breakpoints x0 < x1 < x2, then brightness y0, y1, y2.
  uint32_t hostExposureBias{};
  uint32_t evBiasInternal{};
  uint32_t evBiasRelative{};
  uint32_t evBiasBase{};
  uint32_t biasStep{};
  uint16_t updateInEffectFrame{};
  uint16_t noUpdateCounter{};
  uint32_t numTilesX{};
  uint32_t numTilesY{};
  uint32_t tileCount{};
  uint32_t numTilePixels{};
  uint8_t firstFrame{};
  uint8_t atMaxFrameSize{};
  uint8_t atMaxGain{};
  uint8_t frameLengthUsed{};
  uint8_t aeHold{};
  uint8_t maxIntegrationTimeSet{};
  BracketingConstraintState bracketingConstraints{};
  const q6isp::sMetaData* frameMetadata{};
  const q6isp::_FE_3A_Stats_Q8* statistics{};
  const q6isp::_TILE_Stat_Elem* tileStatistics{};
  const uint16_t* motionRecords{};
  uint32_t motionStride{};
  q6isp::sAEMetaData frameAE{};  ///< The frame's exposure record, copied by SetStats.
  uint32_t tileBrightness[kAEMaxTileRows][kAEMaxTileColumns]{};
  uint32_t prevTileBrightness[kAEMaxTileRows][kAEMaxTileColumns]{};  ///< Also the flash-off tiles.
  uint32_t minTileBrightness{};
  uint32_t maxTileBrightness{};
  uint32_t largestTileChange{};
  uint32_t packedTileMeans[kAEMaxTiles]{};
  uint32_t rankScratch[3][kAEMaxTiles]{};
  uint32_t tileWeights[kAEMaxTileRows][kAEMaxTileColumns]{};
  uint32_t sceneDynamicWeights[kAEMaxTileRows][kAEMaxTileColumns]{};
  uint16_t centerWeightFDAE[16][16]{};
  uint16_t spatialFDAEWeights[16][16]{};
  uint8_t tileWeightsSet{};
  const void* roiStatistics{};
  const void* floatingWindowStatistics{};
  uint8_t floatingWindowEnabled{};
  q6isp::sCAESceneDynamicMeteringParams sceneDynamicParams{};
  q6isp::sCAESceneDynamicMeteringResults sceneDynamicResults{};
  uint8_t preflashActive{};
  uint8_t mainFlashActive{};
  uint16_t binningGain{};
  uint16_t modeBinningGain{};
  uint32_t binningLuxThreshold[2]{};
  uint16_t pseudoYWeights[3]{};
  q6isp::sCAEFDExposureState* fdaeState{};  ///< Allocated at construction.
  uint32_t contextSwitchMode{};
  q6isp::sEITParams eitParams[kEITParamsRecords]{};
  uint32_t activeConfiguration{};  ///< kEITConfigurations: none chosen yet.
  ContextSwitchState contextSwitch{};
  uint16_t savedFdaeTargets[2]{};
  uint16_t evMinusMinTime{};
  uint16_t evMinusMaxTime{};
  TableSlot tables[kCAETableTypes + 1]{};  ///< The last is the sifr slot.
  uint8_t sifrTableOf[kCAETableTypes]{};   ///< The slot each type's sifr exposure uses.
  KneeTable knees{};
  uint32_t appliedExposure[3]{};  ///< Integration, analogue and digital gain of the last split.
  uint32_t maxIntegrationTimeUs{};
  uint32_t manualIntegrationTime{};
  uint32_t statsGeometry[4]{};
  uint8_t chipIdentifierFlag{};
  uint32_t aeDebugFlags{};  ///< Property 279; bit 3 the ROI display, bit 4 the histogram copy.
  uint32_t operationMode{};
  uint32_t maxDigitalGain{};
  uint32_t digitalGainLimit{};
  uint8_t bodyDetection{};
  uint32_t fixedSceneLux{};  ///< Property 276; 0: measure.
  uint8_t gridRefused{};     ///< The frame's grid exceeds 32 x 16: metering is skipped.
  bool frameFaceFlag{};

  // Metering inputs of the frame (ka, kb, kc as floats of the weighted channel factors).
  uint32_t frameKa{};
  uint32_t frameKb{};
  uint32_t frameKc{};
  float flashLTMFactor{};
  uint8_t flashLTMEnabled{};
  float flashReferenceBrightness{};
  uint32_t flashLTMWeighted{};

  // Face exposure inputs.
  uint32_t fdaeResults[7]{};
  uint32_t fdaeRectangles[10][4]{};
  float fdaeWeightMultiplier{};
  float frameFdaeWeight{};
  uint8_t stageDetectEnable{};
  uint8_t sceneClassValid{};
  float sceneConfidence{};
  uint32_t faceStateValue{};
  uint16_t fdaeOutputs[2]{};
  uint32_t fdaeOutputWord{};
  uint8_t tilesMatrixMetaData{};
  uint16_t motionOutputs[2]{};  ///< Global motion as 8.8.

  // Flash metering and flash exposure.
  q6isp::sFlashAEParams ambientRecord{};
  q6isp::sFlashAEParams flashOffRecord{};
  q6isp::sFlashAEParams preflashRecord{};
  uint8_t preflashFrameSizeChanged{};
  int32_t restoreConfiguration{};
  uint32_t mainFlashParams[8]{};  ///< [0] the working target, then words 1-7.
  uint32_t flashKm{};
  uint16_t flashKp{};
  float predictedBrightness{};  ///< P.
  float flashOnlyBrightness{};  ///< F.
  uint32_t flashTargetLuminance{};
  float flashTargetLux{};
  uint32_t property267{};
  uint32_t strobeManualOverride{};
  uint32_t manualITime{};
  uint16_t manualAnalogGain{};
  uint16_t manualDigitalGain{};
  uint8_t slowSyncEnable{};
  uint8_t slowSyncFlag{};
  float toneFactors[2]{};
  uint32_t brightnessDiffThreshold{};  ///< Property 262.
  float flashParameter{};              ///< Property 271 / 256.
  /// The flash sequence's lux values, written by the flash steps, for the main-flash frame's lux.
  struct FlashSequenceLux {
    float flashLux;    ///< F: of the flash frame.
    float ambientLux;  ///< A.
    uint32_t ambientLuxValue;
    uint32_t ratio;  ///< 8.8.
    uint8_t level;
    uint8_t count;  ///< Pre-flash measurements held.
    uint32_t brightness[2];
    uint64_t eit[2];
    uint16_t binning[2];
  } flashSequence{};
  uint16_t faceCountAtFlashOff{};
  uint16_t largestPreflashFaceCount{};

  AEFlashMeteringState flashMetering{};

  // The bracketing, slave, flash and infrared files' helpers, each one concern.
  friend class AEBracketSequence;
  friend class AELegacyBracket;
  friend class AEUnifiedBracket;
  friend class AEFlashMetering;
  friend class AESlowSync;
};
