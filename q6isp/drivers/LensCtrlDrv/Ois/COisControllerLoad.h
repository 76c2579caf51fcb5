// The model-based position controller of one stabiliser axis. A named parameter set and the
// module's calibration give a discrete controller: an integrator, a modal observer of the lens's
// mechanical resonances with state feedback, an optional output notch, an optional disturbance
// observer and an optional feed-forward path that inverts the plant model. It steps once a
// stabiliser sample (1 ms by default) in single precision, by the matrix method (`run`) or the
// block method (`runBlocks`), whichever is called first after a reset.
//
// The same object carries the axis's electrostatic-oscillation filter, the reference ramp of the
// recovery after such an oscillation, and the safe state in which the drive decays while the
// lens position is estimated. It logs nothing but null records: everything else is flags.
//
// States: 0 not configured, 1 configured, 2 matrix method, 3 block method, 4 safe state,
// 5 electrostatic recovery. 4 and 5 are left only through `reset`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/LensCtrlDrv/Aps/control_filters.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/filters/LensController/lens_driver_records.h"
#include "vrn/core/CObject.h"

inline constexpr int kTilvarBins = 6;
inline constexpr int kTilvarParamSets = 28;
inline constexpr int kTilvarMaxOrder = 7;

/// The gains of one frequency bin.
struct sTilvarLQIGainParams {
  float integralGain;
  float stateFeedback[4];
  float observerGain[4];
  float modalGain[2];       ///< Per mode.
  float outputScale[2];     ///< Per mode.
  float modalOutput[2][2];  ///< Per mode, the two output coefficients.
};
static_assert(sizeof(sTilvarLQIGainParams) == 68 &&
              offsetof(sTilvarLQIGainParams, modalGain) == 36 &&
              offsetof(sTilvarLQIGainParams, modalOutput) == 52);

struct sTilvarObserverModalParams {
  float firstFrequency;   ///< Hz.
  float secondFrequency;  ///< Hz; 0: one mode only.
  float firstQ;
  float secondQ;
};
static_assert(sizeof(sTilvarObserverModalParams) == 16);

struct sTilvarNotchModalParams {
  float centre;     ///< Hz.
  float bandwidth;  ///< Hz.
  float depth;
};
static_assert(sizeof(sTilvarNotchModalParams) == 12);

/// (offset, scale) pairs, the second mode's power law and the inner-loop modes' quadratic laws.
struct sTilvarAdaptationCoeffs {
  float firstFrequency[2];
  float firstQ[2];
  float secondFrequency[2];
  float secondQ[2];
  float otherSecondFrequency[2];
  float otherSecondQ[2];
  float powerLaw[2];            ///< Q2 = 10^a f2^b.
  float innerLoopFrequency[3];  ///< c0 + c1 f + c2 f^2.
  float innerLoopQ[3];          ///< c0 + c1 Q + c2 Q^2.
};
static_assert(sizeof(sTilvarAdaptationCoeffs) == 80 &&
              offsetof(sTilvarAdaptationCoeffs, powerLaw) == 48 &&
              offsetof(sTilvarAdaptationCoeffs, innerLoopQ) == 68);

/// How each value is adapted to the module (0 unchanged; the rest by the value's own table).
struct sTilvarAdaptationModes {
  int32_t firstFrequency;
  int32_t firstQ;
  int32_t secondFrequency;
  int32_t secondQ;
  int32_t qWithoutInnerLoop;
  int32_t innerLoopFrequency;
  int32_t innerLoopQ;
};
static_assert(sizeof(sTilvarAdaptationModes) == 28);

/// One bin's accepted ranges (minimum, maximum) of the modal values.
struct sTilvarBinLimits {
  float firstFrequency[2];
  float firstQ[2];
  float secondFrequency[2];
  float secondQ[2];
};
static_assert(sizeof(sTilvarBinLimits) == 32);

struct sTilvarDobParams {
  uint8_t enable;
  float lowPass[2];  ///< Design values of the first-order Tustin low-pass, taken second, first.
  uint32_t delay;    ///< Input delay in steps; at most 2 is used.
  uint8_t useInnerLoopLead;  ///< Second-order inverse with the inner-loop lead, else third order.
  uint8_t lead1;
  uint8_t lead2;
};
static_assert(sizeof(sTilvarDobParams) == 20 && offsetof(sTilvarDobParams, delay) == 12);

/// b0, b1, b2 over a0, a1, a2.
struct sTilvarTransferFunction {
  float num[3];
  float den[3];
};
static_assert(sizeof(sTilvarTransferFunction) == 24);

/// The feed-forward path. `temperatureLaw`: 0-2 frequency (rad/s) offset, slope, curvature;
/// 3-5 damping likewise; 6-8 and 9-10 the first lead; 11-13 and 14-15 the second lead;
/// 16-21 the base values of w, zeta and the leads; 22 the reference temperature (°C).
struct sTilvarZirParams {
  uint8_t enable;
  uint8_t slewLimitEnable;
  uint8_t lead1;
  uint8_t lead2;
  uint8_t innerLoopLead;
  uint8_t temperatureModel;
  float gain;
  float slewLimit;  ///< 256 position counts per step.
  uint32_t count;   ///< At most 3 is used.
  sTilvarTransferFunction referenceFilter[2];
  float temperatureLaw[23];
  float recomputeStep;  ///< °C.
};
static_assert(sizeof(sTilvarZirParams) == 164 &&
              offsetof(sTilvarZirParams, referenceFilter) == 20 &&
              offsetof(sTilvarZirParams, temperatureLaw) == 68);

/// One named parameter set.
struct sTilvarControllerParams {
  const char* name;
  sTilvarLQIGainParams lqi[kTilvarBins];
  sTilvarObserverModalParams observer[kTilvarBins];
  sTilvarNotchModalParams notch;
  sTilvarObserverModalParams withoutInnerLoop;  ///< One mode used.
  sTilvarAdaptationCoeffs adaptation;
  uint8_t notchEnable;
  sTilvarAdaptationModes modes;
  sInnerLoopParams innerLoop;
  sTilvarBinLimits limits[kTilvarBins];
  int32_t bins;  ///< 1 to 6.
  sTilvarDobParams dob;
  sTilvarZirParams zir;
};
static_assert(offsetof(sTilvarControllerParams, lqi) == 8 &&
              offsetof(sTilvarControllerParams, observer) == 8 + 6 * 68 &&
              offsetof(sTilvarControllerParams, notch) == 512 &&
              offsetof(sTilvarControllerParams, adaptation) == 540 &&
              offsetof(sTilvarControllerParams, modes) == 624 &&
              offsetof(sTilvarControllerParams, innerLoop) == 652 &&
              offsetof(sTilvarControllerParams, limits) == 704 &&
              offsetof(sTilvarControllerParams, bins) == 896 &&
              offsetof(sTilvarControllerParams, dob) == 900 &&
              offsetof(sTilvarControllerParams, zir) == 920 &&
              sizeof(sTilvarControllerParams) == 1088);

/// The 28 slots; 4-9, 12, 13, 16 and 17 are empty. Module design data, generated into the tree.
extern const sTilvarControllerParams kTilvarControllerParams[kTilvarParamSets];

/// The safe state's decay for one axis.
struct sControllerSafeModeParams {
  float decay;
  int32_t mode;
  int32_t start;
  int32_t rest;
};
static_assert(sizeof(sControllerSafeModeParams) == 16);

class COisControllerLoad : public CObject {
 public:
  enum State : uint32_t { kNotConfigured, kConfigured, kMatrix, kBlocks, kSafe, kRecovery };

  /// Status flags, cumulative.
  enum : uint32_t {
    kStatusFirstFrequencyRange = 0x01,
    kStatusFirstQRange = 0x02,
    kStatusSecondFrequencyRange = 0x04,
    kStatusSecondQRange = 0x08,
    kStatusFirstFrequencyMode = 0x10,
    kStatusFirstQMode = 0x20,
    kStatusSecondFrequencyMode = 0x40,
    kStatusSecondQMode = 0x80,
    kStatusLoadWhileRunning = 0x100,
    kStatusSafeEntered = 0x200,
    kStatusDecayRange = 0x400,
    kStatusSafeUnconfigured = 0x800,
    kStatusImplausiblePole = 0x1000,
  };
  /// Call flags.
  enum : uint32_t {
    kCallAdaptRefused = 0x01,
    kCallMatrixUnconfigured = 0x02,
    kCallBlocksUnconfigured = 0x04,
    kCallSetIndex = 0x08,
    kCallOtherMethod = 0x10,
  };

  COisControllerLoad(const char* name, CObject* parent);
  ~COisControllerLoad() override;
  /// The parameter set's name.
  virtual const char* getName() const;

  void setDefaultControlParams(int index, const sNVMUpdateParams* nvm);
  /// The same from a set that is not one of the table's slots.
  void setControlParams(const sTilvarControllerParams& set, const sNVMUpdateParams* nvm);
  void updateControlParamsWithNVM(const sNVMUpdateParams* nvm);
  float run(float reference, float position);
  float runBlocks(float reference, float position);
  uint8_t queryUseRunBlocksStepMethod() const { return useRunBlocks; }

  float safeState();
  float getSafeStatePosEstimate() const;
  void setSafeStateParams(sControllerSafeModeParams params);

  int esFilterUpdateAndCheck(int32_t a, int32_t error, int32_t position,
                             sLCOisEsDetection detection, int32_t upper, int32_t lower,
                             bool buffered);
  void esFilterReset();
  void esFilterClearStatesAndReset();
  void setEsdRecoveryModeParmas(int32_t start, int32_t target);

  void reset();
  void getInnerLoopParam(sInnerLoopParams* out) const;
  void setMotionRate(eAopMotionRate rate) { motionRate = rate; }
  void setUseZIROverride(bool use);
  void updateTemperatureModel(float temperature);

  uint32_t getState() const { return state; }
  uint32_t getStatusFlags() const { return statusFlags; }
  uint32_t getCallFlags() const { return callFlags; }
  int32_t getBin() const { return bin; }
  int getFullOrder() const { return order.full; }
  const sTilvarObserverModalParams& getObserver() const { return observer; }
  const sTilvarObserverModalParams& getModelWithoutInnerLoop() const { return withoutInnerLoop; }
  const sTilvarAdaptationModes& getAppliedModes() const { return appliedModes; }

 private:
  struct EsFilter {
    sBiquadFilter first;     ///< a / 256 through the high-pass.
    sBiquadFilter second;    ///< error / 256 through the high-pass.
    sBiquadFilter position;  ///< through the low-pass.
    float energy1, energy2;
    float previousPosition;
    /// 0 above upper, 1 below lower, 2 into the upper band, 3 into the lower band.
    uint32_t crossings[4];
  };
  struct Orders {
    int modes;       ///< 1 or 2.
    int observer;    ///< 2 per mode.
    int controller;  ///< observer + the integrator.
    int full;        ///< controller + 2 with the notch.
  };
  struct MatrixForm {
    float lastReference, lastPosition;
    float x[kTilvarMaxOrder];
    float lastOutput;
    float A[kTilvarMaxOrder][kTilvarMaxOrder];
    float B[kTilvarMaxOrder][2];  ///< reference, position.
    float C[kTilvarMaxOrder];
    float D[2];
  };
  struct BlockForm {
    float state[4];
    float integrator;
    float A[4][4];
    float B[4];
    float C[4];
    float integralGain;
    float stateFeedback[4];
    float observerGain[4];
    float notchState[4];  ///< u1, u2, y1, y2.
    float notch[5];       ///< b0, b1, b2, a1, a2.
    float outputGain;
  };
  struct Dob {
    sTilvarDobParams params;
    sBiquadPoles plantRoots;
    sBicubePoles plantRootsInnerLoop;
    sBiquadFilter inversePlant;
    sBicubeFilter inversePlantInnerLoop;
    sLeadFilter innerLoopLead;
    sLeadFilter antiDamping[2];
    sLpf1Tustin lowPass;
    float lastOutputs[3];  ///< The drives of the last three steps, newest first.
    float estimate;
    uint8_t leadOn[2];
  };
  struct Zir {
    sTilvarZirParams params;
    sBiquadFilter reference[2];
    sLeadFilter leads[3];  ///< first, second, inner-loop.
    uint8_t leadOn[3];
    float positionGain, velocityGain, accelerationGain;
    float lastTemperature;
    float slewReference;
    uint8_t slewStarted;
    float p, velocity, acceleration;
  };
  struct SafeState {
    float lastOutput;
    float estimate;
    float secondEstimate;
    float previousPosition, previousFiltered;
    float modal[2];
    float decay;
    int32_t mode;
    int32_t start;
    int32_t rest;
    float entryOutput;
    uint8_t clampStart;
    float filter[3];  ///< b0, b1, a1 of the position filter.
    float clampDistance;
    float A[2][2];
    float B[2];
    float C[2];
    uint8_t useSecondEstimate;
  };

  // Loading and design (ois_load_design.cpp).
  int SelectBin(const sTilvarControllerParams& set, const sNVMUpdateParams* nvm) const;
  void computeControllerMatrices();
  void BuildNotch();
  // Adaptation to the module (ois_load_adaptation.cpp).
  bool AdaptFirstFrequency(const sNVMUpdateParams& nvm, bool plausible, float fEstimate);
  bool AdaptFirstQ(const sNVMUpdateParams& nvm, bool plausible, float qEstimate, bool& known);
  bool AdaptSecondFrequency(const sNVMUpdateParams& nvm);
  bool AdaptSecondQ(const sNVMUpdateParams& nvm);
  bool AdaptQWithoutInnerLoop(const sNVMUpdateParams& nvm, bool firstQKnown);
  bool InnerLoopModes() const { return innerLoop.enabled != 0; }
  // Feed-forward and disturbance observer (ois_load_feedforward.cpp).
  void initializeZIR(const sNVMUpdateParams* nvm);
  void initializeDOB(const sNVMUpdateParams* nvm);
  void ComputeTemperatureModel(float temperature);
  void ShapeReference(float reference);
  float RunDisturbanceObserver(float input, float u);
  float FeedForward();
  // Steps (ois_load_steps.cpp).
  bool EnterStep(uint32_t method, uint32_t unconfiguredFlag, float& reference, float& drive);
  float runBlocksLQI(float reference, float position, float& error);
  void TrackSafeState(float drive, float position);

  uint32_t state = kNotConfigured;
  const char* setName = "";
  uint8_t configured = 0;
  uint32_t statusFlags = 0;
  uint32_t callFlags = 0;
  float samplePeriod = 0.001f;
  float innerLoopPeriod = 0.0002f;
  float sampleRate = 999.99994f;
  int32_t bin = 0;
  sTilvarBinLimits limits{};
  uint8_t notchEnable = 0;
  sTilvarAdaptationModes modes{};
  uint8_t appliedNotchEnable = 0;
  sTilvarAdaptationModes appliedModes{};
  sTilvarLQIGainParams lqi{};
  sTilvarObserverModalParams observer{};
  sTilvarObserverModalParams withoutInnerLoop{};
  sTilvarNotchModalParams notch{};
  sTilvarAdaptationCoeffs adaptation{};
  sInnerLoopParams innerLoop{};
  EsFilter es{};
  float recoveryRate = 0.02f;
  float recoveryCurrent = 0;
  float recoveryTarget = 0;
  Dob dob{};
  uint8_t dobReady = 0;
  Zir zir{};
  uint8_t temperatureModelActive = 0;
  uint8_t zirReady = 0;
  uint8_t useZIR = 0;
  uint8_t useRunBlocks = 0;
  eAopMotionRate motionRate = kAopMotionRateDefault;
  MatrixForm matrix{};
  BlockForm blocks{};
  SafeState safe{};
  uint8_t safeConfigured = 0;
  Orders order{};
  uint8_t adapted = 0;
};
