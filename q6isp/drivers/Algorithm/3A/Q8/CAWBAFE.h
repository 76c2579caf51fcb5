// The white-balance engine base: one per camera channel, owned by the white-balance filter
// through the Q8 engine, which supplies the per-frame procedure. It holds the engine's state and
// tuning, maps colours into the chroma space of the statistics' colour histogram (32 × 32 bins,
// white points as floats in bins), runs the schemes that need no histogram search (grey world,
// tap, manual), converts between white points, colour temperature and colour matrices, and fills
// the result record and the host's white-balance section. Everything runs on the filter's task.
//
// Gains are Q12 with green 4096, clamped to 2048..65535 before they leave; matrices are Q12 with
// rows summing to 4096; sensor calibration Q14; colour temperature in kelvin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/common/awb_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEFDAssistQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDualLEDsWhitePointProjector.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "vrn/core/CObject.h"

namespace q6isp {

// Forward declarations suffice because this header uses these types through pointers and
// references; code that reads their fields has to include the full definitions.
struct sMetaData;
struct sCIspFDProcDescr;
struct sCIspFDProcFaceDescr;
namespace wire {
struct sCIspMetaDataShared;
struct sCIspMetaDataSharedAWB;
}  // namespace wire

// Numbering starts at 1, so a zeroed word is not a valid scheme.
enum eAWBScheme : uint32_t {
  kAWBSchemeAutomatic = 1,
  kAWBSchemeGrayworld = 2,
  kAWBSchemeTapToWB = 3,
  kAWBSchemeManual = 4,
};

enum eAWBColorspace : uint32_t {
  kAWBColorspaceSRGB = 0,
  kAWBColorspaceDisplayP3 = 1,
  kAWBColorspaceBT2020 = 2,
};

/// What a triple handed to GetBinIndices holds.
enum eAWBStatState : int32_t {
  kAWBStatGains = 0,
  kAWBStatMeansLuma = 1,
  kAWBStatMeans = 2,
  kAWBStatLogs = 3,
  kAWBStatChroma = 4,
};

// Has no enumerators, but the fixed underlying type lets it carry any 32-bit value, so status
// codes pass through by cast.
enum eAWBFlickerDetectionStatus : uint32_t {};

/// The photometer-independent working values of one white-point search.
struct sAWBInternalParams {
  // The scalar fields have no initialisers, so a plain local of this type must be zeroed or filled
  // before it is read.
  float lux;
  uint8_t flashMode;
  uint8_t enable;
  // Not the opposite of notEnoughStats: a good frame followed by a poor one leaves both set.
  uint8_t enoughStats;     ///< Set once a frame had enough weight; stays set.
  uint8_t notEnoughStats;  ///< This frame had too little.
  uint8_t digitalFlash;
  float flashFloat[2];
  sAWBPoint rawWP;
  sAWBPoint finalWP;
  sAWBPoint residual;
};

struct sAWBHistogramWeightEntry {
  int16_t lux;
  // Has to stay equal to CAWBAFE::kHistBins, 32 × 32 = 1024, which is declared further down and so
  // cannot be used here.
  uint8_t map[1024];
};

struct sAWBPostTintEntry {
  int16_t a;
  int16_t b;
  uint8_t unused[4];
};
// Pins the entry at 2 + 2 + 4 = 8 bytes, so a change of fields that alters the table's stride
// stops the build.
static_assert(sizeof(sAWBPostTintEntry) == 8);

/// Sensor calibration at 2,500 K (r1, b1) and 5,000 K (r2, b2), Q14.
struct sCSensorCalGain {
  // The fields pair red and blue by temperature, not by channel. SensorCalOf fills them by
  // position, so reordering them would silently swap calibration values.
  uint16_t r1;
  uint16_t b1;
  uint16_t r2;
  uint16_t b2;
};

/// The pair rule's input from four stored words r1, b1, r2, b2.
inline sCSensorCalGain SensorCalOf(const uint16_t words[4]) {
  // The array parameter is really a pointer, so the caller must supply four readable words; a row
  // of channelSensorCal or sensorCalGain itself fits.
  return {words[0], words[1], words[2], words[3]};
}

struct sSceneDebugParam {
  int32_t sceneClass;
  float confidence;
};

// Abstract: a derived engine has to supply the pure virtual functions, while Process and a few
// others default to doing nothing. The object holds raw owning pointers and pointers into its own
// arrays, so a member-by-member copy would free helpers twice and read the source's buffers. There
// is no locking, so calls have to stay on one task. The numbers beside the virtual functions rise
// with declaration order; inserting one in the middle shifts the rest.
class CAWBAFE : public CObject {
 public:
  // Changing this affects more than kHistBins: the half-resolution histograms are sized by the
  // literal 256, which is 16 × 16, and the weight entry by the literal 1024.
  static constexpr size_t kBins = 32;
  static constexpr size_t kHistBins = kBins * kBins;
  static constexpr size_t kLuxNodes = 6;
  // The 30 rows equal six lux nodes times the five points of Polygon, so a change to one of these
  // sizes means revisiting the others.
  static constexpr size_t kProjPoints = 30;
  static constexpr size_t kX2CCTEntries = 8;
  static constexpr size_t kPostTintEntries = 6;
  // Marks that no request is pending. It is an ordinary 32-bit value, so a caller must not use it
  // as a tag of its own; 0 remains free for use.
  static constexpr uint32_t kNoTag = 0xDEADBEEF;

  CAWBAFE(const char* name, CObject* parent);
  ~CAWBAFE() override;  // 0, 1

  int Info() const override;                              // 4
  virtual void ComputeChromaHistfromTile() = 0;           // 5
  virtual void InitialReset(bool flag);                   // 6
  virtual void MinimalReset();                            // 7
  virtual void Process(const sMetaData* /*metadata*/) {}  // 8
  virtual void ProcessMatchSlaveAWB(uint32_t camera, SensorConfigAWBParams& params,
                                    sSlaveCameraAWBParam& block,
                                    wire::sCIspMetaDataSharedAWB* host) = 0;           // 9
  virtual void SetAWBRunFlag(uint8_t flag) = 0;                                        // 10
  virtual void GetMetaData(sAWBMetaData* record, wire::sCIspMetaDataSharedAWB* host);  // 11
  virtual void ProjectFlashWP(float f1, float f2, eFlashLEDType type,
                              const sPerModuleLEDCalibData& cal) = 0;                          // 12
  virtual void SetSlaveCameraColorMatchingModel(const void* /*model*/) {}                      // 13
  virtual void SetSlaveCameraListColorMatchingModel(uint32_t count, const void* entries) = 0;  // 14
  virtual void SetSlaveCameraColorConfig(const void* /*config*/) {}                            // 15
  virtual void SetFlickerDetectionResult(eAWBFlickerDetectionStatus /*status*/,
                                         const int32_t* /*pair*/, int32_t /*value*/,
                                         uint32_t /*u1*/, uint32_t /*u2*/, uint32_t /*u3*/) {
  }  // 16

  // Properties, lock and scheme.
  void PropertyWrite(uint32_t id, uint32_t value);
  void PropertyRead(uint32_t id, uint32_t* value) const;
  void Suspend(bool lock);
  void SetManualCCT(uint32_t cct, uint32_t tag);
  void SetManualWBGain(uint16_t r, uint16_t g, uint16_t b, uint32_t tag);
  void SetManualColorCalGain(uint16_t r, uint16_t b);
  void GetManualCCTRange(uint32_t* low, uint32_t* high) const;
  void SetScheme(eAWBScheme scheme);
  // Need not be the value last passed to SetScheme, since the lock, the unlock, manual requests
  // and MinimalReset also write it.
  eAWBScheme GetScheme() const { return scheme; }
  // Reads the 32-bit estimate; ReportedCCT reads a separate 16-bit field. Both start at 4000 and
  // can differ afterwards.
  uint32_t CurrentCCTGet() const { return newCCTEstimate; }

  // Calibration.
  void SensorCalBiasSet(uint16_t r1, uint16_t b1, uint16_t r2, uint16_t b2);
  bool SensorCalBiasChannelSet(uint32_t channel, uint16_t r1, uint16_t b1, uint16_t r2,
                               uint16_t b2);
  bool MultiSensorColorCalAbsSet(uint32_t channel, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
  bool SensorCalIdealChannelSet(uint32_t channel, uint16_t a, uint16_t b, uint16_t c, uint16_t d);

  // Plain setters and getters. Those that take a count answer false and change nothing when the
  // count exceeds the table.
  void GetStability(bool* stable) const;
  void SetManual2ndGain(bool enable, const uint32_t gains[3]);
  void Get2ndGain(uint32_t* r, uint32_t* g, uint32_t* b) const;
  void GetPreCCMGain(uint32_t* r, uint32_t* g, uint32_t* b) const;
  void GetCCM(int32_t out[9]) const;
  void SetTemporalCoherenceFilter(bool enable);
  bool SetHistogramWeight(uint32_t count, std::span<const sAWBHistogramWeightEntry> entries);
  void UpdateCSCConfig(const sFEStatCSCConfig& config);
  void UpdateColorHistConfig(const sFEStatColorHistConfig& config);
  bool SetProjectionPoint(uint32_t count, std::span<const sAWBProjectionPoint> points);
  bool SetDaylightProjectionPoint(uint32_t count, std::span<const sAWBProjectionPoint> points);
  bool SetSnowSceneProjectionPoint(uint32_t count, std::span<const sAWBProjectionPoint> points);
  bool SetHistogramXToCCTLut(uint32_t count, std::span<const sAWBX2CCTEntry> entries);
  // Takes six separate pointers rather than one block of 54 values; the matching field holds six
  // sets of nine.
  void SetCCM2DCoefficient(const int16_t* const sets[6]);
  bool SetPostTintParam(uint32_t count, std::span<const sAWBPostTintEntry> entries);
  void SetMixLightingXLoc(const uint16_t values[3]);
  void SetMixLightingCCM(const int16_t values[9]);
  void SetTileStatsYThreshold(const uint16_t values[2]);
  void SetRatioSpace2ndGainThreshold(const uint16_t values[2]);
  void SetHistogramTrimFilterV(const uint16_t values[13]);
  void SetHistogramTrimFilterH(const uint16_t values[3]);
  void SetHistogramTrimScaleProfile(const uint16_t values[32]);
  void SetCCMLuxClip(uint16_t lux);
  bool SetSkinToWhiteLut(uint32_t count, std::span<const sAWBSkinToWhiteEntry> table);
  void SetSensorClockFreq(uint32_t frequency);
  void SetCCMDesatThreshold(uint16_t a, uint16_t b, uint16_t c);
  void SetPFMixThreshold(uint16_t a, uint16_t b);
  void SetFDAWBEnable(bool enable);
  void SetSpatialCCMEnable(bool enable);
  void SetFlickerAWBEnable(bool enable);
  void SetUnlockWPEnable(bool enable);
  bool SetLowLightWPBlending(uint32_t count, const uint32_t* x, const uint32_t* y);
  bool SetCCMStrengthTuningTable(uint32_t count, const uint32_t* x, const uint32_t* y);
  void SetRgbColorspace(eAWBColorspace colorspace);
  void GetRgbColorspace(eAWBColorspace* colorspace) const;
  bool SetFileVersionUpdate(uint32_t index, uint32_t a, uint32_t b);
  void UpdateMatchedWBGain(uint32_t r, uint32_t g, uint32_t b);
  void SetSceneClassificationHint(bool enable, bool second, const sSceneDebugParam& debug);
  void SetCCMDesatForSkinEnable(bool enable, uint16_t strength);
  void SetFlashStateForHistAWB(bool on, uint16_t lux, uint16_t a2, uint16_t a3);
  void SetFrameRateForHistAWB(uint16_t fps);
  void SetFlashProjectionConfig(const sAWBFlashProjectionConfigEntry& entry);

  // Statistics, lux and the simple schemes.
  void SetStats(const _FE_3A_Stats_Q8* stats, const _FE_3A_Stats_Q8* stats2);
  void SetFaceData(const sCIspFDProcDescr* descriptor, const sCIspFDProcFaceDescr* faces);
  void ProcessRawHistogram();
  uint16_t ComputeAmbientLuxLevel(uint16_t lux) const;
  void EstimateCurrentSceneLuxLevel();
  static float calculateWeightFromTuningTable(const sTuningCurvePoint& curve, uint32_t v);
  int ProcessSchemeGrayworld(uint16_t lux);
  int ComputeAWBGainsGrayworld();
  int ComputeAWBGainsGrayworld(uint32_t a, uint32_t b);
  int ProcessSchemeTapToWB(uint16_t lux);
  int ComputeNeutralTargetAWB();
  int ProcessSchemeManualWB(uint16_t lux);
  void ApplyManualWBGains();
  void ComputeAWBGainsfromCCT();
  void ComputeSkinColor_fdProbApproach(uint32_t* histogram);
  void calculateSkinOnlyWBGain(uint16_t lux);

  // Chroma coordinates.
  void GetBinIndices(float* x, float* y, const float triple[3], eAWBStatState kind) const;
  void ComputeChannelGainsfromHistWP(float x, float y, float* gR, float* gB) const;
  void ComputeChannelGainsfromHistWP();

  // Colour temperature, matrices and the result.
  uint32_t GetCCTFromColorRatio(float x, const sAWBX2CCTEntry* table) const;
  // Uses the engine's own lookup table; the two-argument form serves a caller with another one.
  // That pointer carries no length, so the table must be as long as the lookup expects.
  uint32_t GetCCTFromColorRatio(float x) const { return GetCCTFromColorRatio(x, x2CCTLut); }
  float GetColorRatioXFromCCT(uint32_t cct) const;
  float GetColorRatioYFromCCT(uint32_t cct) const;
  void InterpCCMfromBases(float x, float y, float lux, int32_t out[9],
                          const sTuningCurvePoint& curve, const int16_t coefficients[6][9],
                          float factor) const;
  static void RGBColorSpaceConversion(eAWBColorspace colorspace, int32_t matrix[9]);
  void calculateRGBFromCCT(uint32_t cct, uint16_t out[3]);
  static void GetNewCSensorCalGains(uint16_t* a, uint16_t* b, uint32_t cct,
                                    const sCSensorCalGain& cal);
  static void GetAdaptationMatrix(const float source[3], const float target[3], float out[9]);
  void GetRawRGBtoXYZCCM(uint32_t cct, int32_t out[9]) const;
  void GetCalibrationMatrix(uint32_t* cct1, uint32_t* cct2, int32_t matrix1[9],
                            int32_t matrix2[9]) const;
  /// `shared` is the whole host record; nothing is written outside it.
  void GetHostMetaData4Reprocess(const sAWBMetaData& record, std::span<std::byte> shared) const;

  // White-point search helpers.
  void TrimHistogram(const uint32_t* histogram, float lux);
  // Goes from 1024 bins to 256, four input bins to one output value. Being static, it needs no
  // engine state, and the caller owns the output buffer.
  static void MakeHalfResProbHist(const uint32_t* histogram, float out[256]);
  void TemporalCoherenceGainFiltering(float lux);
  float calcMixLightingScore() const;
  void blendGrayWorldforMixLighting(float weight);
  float ComputeProjection(float lux, float* left, float* x, float* y,
                          const sAWBProjectionPoint* rows) const;
  float postWPCalcTinting(const uint32_t* histogram, float lux, float score) const;
  int calculateWPNoEnoughStats(float lux, float count, float normaliser);
  void ComputePriorCCMResidualTileGains(const void* ignored, float totalWeight,
                                        const uint32_t* histogram, sAWBInternalParams& params);

  // Read access for the filter and the tests.
  const sAWBPoint& TargetWP() const { return targetWP; }
  // The accessors that return references or pointers expose live members, not snapshots: the
  // contents can change with the next frame, and they must not be kept beyond the engine's life.
  // LowStatsWP returns a copy instead.
  const sAWBPoint& CurrentWP() const { return currentWP; }
  uint16_t FrameCount() const { return frameCount; }
  uint16_t ReportedCCT() const { return reportedCCT; }
  const uint32_t* WBGain() const { return wbGain; }
  const uint16_t* GrayWorldGain() const { return grayWorldGain; }
  const uint16_t* ManualGain() const { return manualGain; }
  uint32_t ManualMode() const { return manualMode; }
  uint32_t ManualCCTTag() const { return manualCCTTag; }
  uint32_t ManualGainTag() const { return manualGainTag; }
  bool Suspended() const { return suspended != 0; }
  uint16_t FlashState() const { return flashState; }
  const uint32_t* TrimmedHist() const { return trimmedHist; }
  const uint8_t* WorkingWeightMap() const { return workingWeightMap; }
  sAWBPoint LowStatsWP() const { return lowStatsWP; }
  uint32_t RelativeEntropy() const { return relativeEntropy; }
  // The dereference relies on the constructor having allocated the record, which then stays in
  // place until the destructor.
  const fdAWBMetaData& FaceRecord() const { return *work; }

 protected:
  /// A point of the lux-interpolated polygon, in 1/256 bins.
  struct Polygon {
    // Whole numbers in 1/256 bin: bin 12.5 is stored as 3200, and the full width of 32 bins is
    // 8192.
    int32_t x[5];
    int32_t y[5];
  };
  // In the units of Polygon half a bin is 128. The rows are a parameter so that either the normal
  // or the daylight table can be used.
  Polygon PolygonForLux(float lux, const sAWBProjectionPoint* rows, bool halfBinDown) const;
  void WeightMapForLux(float lux);
  void BlendWeightMaps(int lower, int upper, int32_t w);
  void CheckTiles() const;
  void CutRegion(uint32_t* W, float lux) const;
  void FillRecord(sAWBMetaData& record, bool hostPresent, uint32_t ratio) const;
  void FillHostSection(wire::sCIspMetaDataSharedAWB& host) const;
  float Log2Table(float v) const;
  void ChromaToBin(float dR, float dB, float* x, float* y) const;
  void GainsToWB(float gR, float gB);
  uint32_t NodeCount() const { return weightMapCount; }

  // Owned helpers.
  CDualLEDsWhitePointProjector* ledWPProjector;
  // Held by value, so each engine has its own copy and a change here does not reach the shared
  // default that InitialReset assigns from.
  sDualLEDsWhitePointProjectionConfig flashProjectionConfig;
  CAWBAFEFDAssistQ8* fdAssist;

  // Statistics of the current frame (not owned).
  const _FE_3A_Stats_Q8* stats = nullptr;
  // The statistics pointers start null and neither reset clears them. Readers need a null test, as
  // in Info, and the owner has to keep the records alive while they are in use.
  const _FE_3A_Stats_Q8* stats2 = nullptr;
  const _TILE_Stat_Elem* tileStats = nullptr;
  const _AEAWB_Stat_Elem* windowStats = nullptr;
  const uint32_t* chromaHistStats = nullptr;
  const uint32_t* rawHistStats = nullptr;

  sFEStatCSCConfig cscConfig;
  sFEStatColorHistConfig colorHistConfig;
  uint32_t word1 = 1;

  // Result.
  uint32_t newCCTEstimate;
  // Q12 in 32 bits: a gain of 1.5 is 6144. Suspend narrows these to 16 bits, which loses nothing
  // as long as they respect the 65535 ceiling.
  uint32_t wbGain[3];
  uint32_t calWBGain[3];
  // Signed, since colour matrices commonly have negative off-diagonal terms. InitialReset leaves
  // it all zero, which is not an identity; that would have 4096 on the diagonal.
  int32_t ccm[9];
  int32_t ccmOutput[9];  ///< `ccm` in the output colour space, as last reported.
  uint32_t secondGain[3];
  uint32_t manual2ndGain[3];
  uint32_t word100 = 100;  ///< The CCT offset of the tolerance window.

  uint8_t initialResetFlag;
  uint8_t manual2ndGainEnable;
  uint8_t stable;
  uint8_t freezeAfterStartUp;
  uint8_t clearedByte;

  uint32_t manualCCT;
  // Each manual setter, when called under the lock, writes its own tag and sets the other to
  // kNoTag, so the pair tells which kind of request came last.
  uint32_t manualCCTTag;
  // 1 selects manualCCT as the manual source and 0 selects manualGain. Locking sets 0, so a fresh
  // lock holds the captured gains.
  uint32_t manualMode;
  uint16_t manualGain[3];
  uint16_t grayWorldGain[3];
  uint32_t manualGainTag;
  // Neither the constructor nor a reset gives this pair a value, so it has to be computed before
  // it is read.
  float gainRG;
  float gainBG;
  uint16_t reportedCCT;

  // Zero at construction, and left alone by both resets, unlike the white points below. Both
  // resets clear wpAdopted, so test that flag rather than expect a zero point.
  sAWBPoint targetWP{};
  sAWBPoint currentWP{};
  // The Q8 engine's white-point state, cleared by MinimalReset.
  sAWBPoint previousWP{};
  sAWBPoint lowStatsWP{};
  sAWBPoint oneFrameWP{};
  sAWBPoint digitalFlashPoint[4]{};
  float mixScore = 0;
  float tint = 0;
  float facePull = 0;
  float wpFloat[2]{};
  uint8_t wpStateByte = 0;
  uint8_t enoughStatsByte = 0;
  // Set by InitialReset and not by MinimalReset, so the choice outlives a minimal reset although
  // it sits among the state cleared there.
  uint8_t unlockWPEnable = 0;
  float half = 0.5f;

  uint32_t chromaHist[kHistBins];
  uint32_t trimmedHist[kHistBins];

  sAWBPostTintEntry postTintParam[kPostTintEntries];
  // The number of slots in use out of six. It is 0 after InitialReset, so the zeroed entries are
  // not to be read as tuning.
  uint32_t postTintCount = 0;
  uint16_t mixLightingXLoc[3];
  // With Q12 scaling a 16-bit entry spans about -8 to +8, wide enough for a colour matrix term.
  int16_t mixLightingCCM[9];
  uint16_t tileStatsYTH[2];
  uint16_t ratioSpace2ndGainTH[2];
  uint16_t histTrimFilterV[13];
  uint16_t histTrimFilterH[3];
  uint16_t histTrimScaleProfile[32];
  uint16_t ccmLuxClip;

  uint16_t frameCount = 0;
  // Both start-up lengths are set by InitialReset alone, while MinimalReset zeroes frameCount, so
  // a minimal reset begins the count again against the same lengths.
  uint16_t startUpLength;
  uint16_t startUpLimit;
  uint8_t wpAdopted = 0;

  // Has no initialiser: it is undefined until InitialReset aims it at workingWeightMap below.
  const uint8_t* activeWeightMap;
  uint8_t workingWeightMap[kHistBins];
  uint8_t weightMaps[kLuxNodes][kHistBins];
  int16_t luxNodes[kLuxNodes];
  // One count covers both luxNodes and weightMaps, so the two tables have to be changed together.
  // It must not exceed kLuxNodes, or reads would run past both.
  uint8_t weightMapCount;

  uint16_t flashState = 0;
  uint16_t flashLux = 0;
  uint16_t flashArg2 = 0;
  uint16_t flashArg3 = 0;
  float luxEstimate = 1.0f;
  uint16_t sceneLux = 0;
  uint16_t sceneLuxLow = 0;
  uint16_t sceneLuxHigh = 0;
  uint8_t flashLock = 0;
  uint32_t flashGain[3];
  uint32_t flashWord = 0;
  // Not touched by either reset, so a rate written after construction stays in force across them.
  uint16_t frameRate = 7680;

  eAWBScheme scheme = kAWBSchemeGrayworld;
  // Records that a scheme was chosen, not which one; MinimalReset turns any earlier choice into
  // automatic.
  uint8_t schemeSet = 0;
  uint8_t temporalCoherenceEnable;

  sAWBProjectionPoint projPos[kProjPoints];
  uint32_t projPointCount;
  sAWBX2CCTEntry x2CCTLut[kX2CCTEntries];
  uint32_t x2CCTCount;
  int16_t ccm2DCoefficient[6][9];

  // Two half-resolution histograms, 16 × 16 each. The two pointers below address rows of this
  // array, so they are not to be freed.
  float probHist[2][256];
  float* currentProbHist;
  // Null after InitialReset. Until an earlier histogram is recorded there is nothing to compare
  // the current one with.
  float* previousProbHist;
  float entropyOffset;
  uint16_t iirAlpha;
  uint32_t relativeEntropy;
  uint16_t neutralTargetBlend;

  uint16_t sensorCalGain[4];  ///< Q14 reciprocals r1, b1, r2, b2.
  // One row per camera in the same order as sensorCalGain, so SensorCalOf accepts either. A factor
  // of 0.9 is stored as about 14746.
  uint16_t channelSensorCal[kAWBCameras][4];
  uint16_t multiSensorColorCalAbs[kAWBCameras][4];
  uint16_t sensorCalIdeal[kAWBCameras][4];

  // The request is kept apart from the gain in use: SetManualColorCalGain writes just this pair,
  // and manualColorCalActive tells whether it counts.
  uint16_t manualColorCalGain[2];
  uint16_t appliedColorCalGain[2];
  uint8_t manualColorCalActive = 0;

  uint32_t sensorClockFreq = 0;
  uint16_t ccmDesatThreshold[3];
  // Starts at 1.0, which is reported as 256.
  float itemFloat[2] = {1.0f, 1.0f};  ///< Reported × 256.
  uint32_t rawHistMean[4] = {};
  uint16_t pfMixThreshold[2];
  uint32_t luxWeighting[2];

  sTuningCurvePoint lowLightWPBlending;
  sTuningCurvePoint ccmStrengthTuning;

  float ccmDesatFactor = 1.0f;
  float ccmDesatForSkinStrength = 0;
  uint8_t ccmDesatForSkinEnable = 0;
  uint8_t fdAWBEnable = 0;
  uint8_t spatialCCMEnable = 0;

  float skinOnlyBlend = 0;
  uint32_t skinOnlyWord = 0;
  uint32_t skinOnlyGain[3];

  // Owned and zeroed at allocation. Both resets write through it without a null test, so it must
  // stay valid from constructor to destructor.
  fdAWBMetaData* work;
  sAWBSkinToWhiteEntry skin2whiteLUT[kSkinToWhiteEntries];

  // The gate for the manual setters: while it is 0 they store their values without switching the
  // scheme. MinimalReset clears it directly, bypassing the unlock branch of Suspend.
  uint8_t suspended = 0;
  uint8_t runFlag = 0;
  uint8_t frameChannel = 0;
  uint64_t exposureProduct = 0;
  uint32_t metaWord = 0;
  // Borrowed, so it is valid only as long as the caller's record; the copy below stays readable
  // after that.
  const sMetaData* frameMeta = nullptr;
  sAWBFrameInputs frameIn{};  ///< The white-balance fields of `frameMeta`, copied once.

  uint16_t rgbFromCCT[3];
  eAWBColorspace rgbColorspace = kAWBColorspaceSRGB;
  uint8_t flickerAWBEnable = 0;
  uint32_t flickerStatus = 0;
  float flickerValue[3]{};
  // Same type and length as projPos, so ComputeProjection and PolygonForLux can take either table
  // through their rows parameter.
  sAWBProjectionPoint dayProjPos[kProjPoints];

  uint32_t fileVersionA[kAWBCameras];
  uint32_t fileVersionB[kAWBCameras];

  uint8_t sceneHintEnable = 0;
  // One position per lux node, matching luxNodes in length. This is tuning, restored by
  // InitialReset alone.
  uint16_t snowSceneProjPosX[kLuxNodes];
  uint16_t sceneHintIndex = 0;
  // MinimalReset clears all 32 entries together with sceneHintIndex and the enable flag, so no
  // hint carries over. An index into this array has to stay within 0..31.
  uint16_t sceneHint[32];
};

}  // namespace q6isp
