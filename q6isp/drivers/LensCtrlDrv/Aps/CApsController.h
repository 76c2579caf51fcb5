// The position controllers of the closed-loop focus system. Each camera runs one controller once a
// control sample of 1 ms: it takes the target and the measured lens position (floats, in the
// actuator's position units) and returns the actuator's drive command. Every controller derives
// from `CApsController`, whose eighteen virtual operations, in slot order, are the one interface
// that the model driver configures and steps them through; a slot that a controller does not
// override keeps the behaviour given here.
//
// Members: six of fixed coefficients (state-space realisations of an observer-based position loop
// with integral action); two frequency-scheduled observer controllers (`...K6W`, `...M3J`) whose
// matrices follow the calibrated resonance; the inner-loop plant-model controller (`...Z7V`); and
// the open-loop `CApsControllerIDOL`. The model-based members are abstract: a product class
// supplies the name and the coefficient set, and overrides nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/LensCtrlDrv/Aps/control_filters.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/state_space.h"
#include "q6isp/filters/LensController/lens_driver_records.h"

/// The feedback and feed-forward paths a controller runs (0 to 15): 1 the disturbance observer,
/// 2, 4 and 5 the feed-forward, 3 both.
enum APSControlArchTypes : uint32_t {};

/// The current plant model of a module (its temperature and target position taken in).
struct idolModel_t {
  float f0;         ///< resonance frequency, Hz
  float zeta;       ///< damping ratio
  float gainScale;  ///< current quality factor over its value at the reference temperature
  sLeadCoeff creep1;
  sLeadCoeff creep2;
  float position;  ///< target position the model was evaluated at
};
static_assert(sizeof(idolModel_t) == 32 && offsetof(idolModel_t, creep1) == 12 &&
              offsetof(idolModel_t, position) == 28);

/// One calibration end's creep: time constants τ1, τ2 (s), gains g1, g2, temperature (°C).
struct sApsCreepRecord {
  float tau1, tau2, gain1, gain2, temperature;
};
static_assert(sizeof(sApsCreepRecord) == 20);

/// The controller parameter record that the model driver assembles from the module's calibration
/// (`sApsCalData`) and hands to `setNVMParameters`.
struct CNVMAPSControllerParam {
  sApsCreepRecord endA;
  float f0;  ///< plant resonance, Hz
  float q;   ///< its quality factor
  float creepQ;
  float spare0;  ///< copied from the calibration, read by no controller
  sApsCreepRecord endB;
  float f0Second;
  float qSecond;
  float spare1;  ///< copied from the calibration, read by no controller
  float zero;
  float endAPosition;
  float endBPosition;
  uint8_t calibrationByte;  ///< read by no controller
  uint8_t idolFlag;
  uint8_t secondEndFlag;
  float mapping[2];  ///< from the focus-mapping values, read by no controller
};
static_assert(sizeof(CNVMAPSControllerParam) == 92 && offsetof(CNVMAPSControllerParam, f0) == 20 &&
              offsetof(CNVMAPSControllerParam, endB) == 36 &&
              offsetof(CNVMAPSControllerParam, f0Second) == 56 &&
              offsetof(CNVMAPSControllerParam, endAPosition) == 72 &&
              offsetof(CNVMAPSControllerParam, calibrationByte) == 80 &&
              offsetof(CNVMAPSControllerParam, mapping) == 84);

class CApsController {
 public:
  /// One control step with (target, measured position); returns the drive command.
  virtual float run(float target, float position) = 0;
  virtual const char* getName() const = 0;
  /// Clears the dynamic state.
  virtual void reset() = 0;
  virtual void init(float value);
  /// Resonance frequency in Hz, from calibration.
  virtual void setF0(float f0);
  /// Gravity along the optical axis, in g.
  virtual void setGravity(float g);
  /// Lens sag per g, position units.
  virtual void setGravitySag(float sag);
  virtual ~CApsController() = default;
  /// Clears the record's enable byte, leaving the rest.
  virtual void getInnerLoopParam(sInnerLoopParams* params);
  virtual void setNVMParameters(CNVMAPSControllerParam* params);
  virtual float getILGain(float position);
  virtual void setControlArch(APSControlArchTypes arch);
  virtual void setPlantModel(idolModel_t* model);
  virtual void updatePlantModel(idolModel_t* model);
  /// The two-argument step; the feed-forward output is not written.
  virtual float run(float target, float position, float* feedForward);
  virtual bool queryFFWDEnabled() const;
  virtual void setZTarget(float target);
};

// --- Fixed coefficients -------------------------------------------------------------------------

/// The step and reset every fixed member shares, over its state-space loop; a member supplies
/// its coefficients (at construction) and its name.
template <typename Loop>
class CApsFixedController : public CApsController {
 public:
  using CApsController::run;
  float run(float target, float position) override { return loop_.Step(target, position); }
  void reset() override { loop_.ClearStates(); }

 protected:
  Loop loop_;
};

/// Seven states, scalar sums over row-major matrices.
class CApsControllerPositionStabilizationv01 final
    : public CApsFixedController<aps::RowStateSpace<7>> {
 public:
  CApsControllerPositionStabilizationv01();
  const char* getName() const override;
};

/// Six states, scalar sums over row-major matrices.
class CApsControllerPositionStabilizationv03 final
    : public CApsFixedController<aps::RowStateSpace<6>> {
 public:
  CApsControllerPositionStabilizationv03();
  const char* getName() const override;
};

/// Four states on the fixed-size kernels.
class CApsControllerPositionStabilizationv04 final
    : public CApsFixedController<aps::ColumnStateSpace<4>> {
 public:
  CApsControllerPositionStabilizationv04();
  const char* getName() const override;
};

/// Four states, scalar sums over row-major matrices.
class CApsControllerPositionStabilizationHighFreq final
    : public CApsFixedController<aps::RowStateSpace<4>> {
 public:
  CApsControllerPositionStabilizationHighFreq();
  const char* getName() const override;
};

/// Eight states on the fixed-size kernels: the four-state loop and two notch sections.
class CApsControllerPositionStabilization75HzNotch145_160 final
    : public CApsFixedController<aps::ColumnStateSpace<8>> {
 public:
  CApsControllerPositionStabilization75HzNotch145_160();
  const char* getName() const override;
};

/// As the 75 Hz member, with an output offset that `init` sets so that the first output after it
/// starts from zero.
class CApsControllerPositionStabilization85HzNotch150_190 final
    : public CApsFixedController<aps::ColumnStateSpace<8>> {
 public:
  CApsControllerPositionStabilization85HzNotch150_190();
  using CApsController::run;
  float run(float target, float position) override;
  const char* getName() const override;
  void reset() override;
  void init(float value) override;

 private:
  float offset_ = 0.0f;
  float initial_[8];
};

// --- Frequency-scheduled observer controllers ---------------------------------------------------

/// Disturbance observer and feed-forward (reference model and inverse plant) around the
/// scheduled observer loop.
class CApsControllerPositionStabilizationK6W : public CApsController {
 public:
  using CApsController::run;
  float run(float target, float position) override;
  void reset() override;
  void setF0(float f0) override;
  void setGravity(float g) override;
  void setGravitySag(float sag) override;
  void setNVMParameters(CNVMAPSControllerParam* params) override;
  void setControlArch(APSControlArchTypes arch) override;
  float run(float target, float position, float* feedForward) override;
  bool queryFFWDEnabled() const override;

 protected:
  CApsControllerPositionStabilizationK6W();
  void Schedule(const aps::sScheduleTable& table) { core_.Take(table); }

 private:
  void setFFWDLPF(float f, float zeta);
  void setDOBLPF(float k, float a);

  uint32_t controlArch_ = 0;
  bool dobEnabled_ = false;
  bool ffwdEnabled_ = false;
  sBiquadFilter reference_{};
  sBiquadPoles referencePoles_{};
  sBicubeFilter ffwdInverse_{};
  float referenceDelay_[5]{};  ///< newest first
  sBiquadPoles dobLowPassPoles_{};
  sBicubeFilter dobInverse_{};
  sLpf1Tustin commandLowPass_{};
  float commandDelay_[3]{};  ///< newest first
  float disturbance_ = 0.0f;
  float ts_ = 0.001f;
  aps::ScheduledCore core_;
  float d_[2]{};  ///< kept at 0
};

/// The scheduled observer loop with gravity along the optical axis as a third input. With Q = 0
/// the product's fixed matrices stay as they are.
class CApsControllerPositionStabilizationM3J : public CApsController {
 public:
  using CApsController::run;
  float run(float target, float position) override;
  void reset() override;
  void setF0(float f0) override;
  void setGravity(float g) override;
  void setGravitySag(float sag) override;
  void getInnerLoopParam(sInnerLoopParams* params) override;
  float getILGain(float position) override;

 protected:
  CApsControllerPositionStabilizationM3J() = default;
  void Schedule(const aps::sScheduleTable& table) { core_.Take(table); }
  void Fix(const aps::sFixedMatrices& matrices) { core_.Take(matrices); }
  void SetInnerLoop(const sInnerLoopParams& params) { innerLoop_ = params; }

 private:
  aps::ScheduledCore core_;
  sInnerLoopParams innerLoop_{};
};

// Products: a name and a coefficient set each (the number is the controller version).

/// 8
class CApsControllerK6WKA01 final : public CApsControllerPositionStabilizationK6W {
 public:
  CApsControllerK6WKA01();
  const char* getName() const override;
};
/// 9
class CApsControllerK6WQF01 final : public CApsControllerPositionStabilizationK6W {
 public:
  CApsControllerK6WQF01();
  const char* getName() const override;
};
/// 10
class CApsControllerK6WHZ01 final : public CApsControllerPositionStabilizationK6W {
 public:
  CApsControllerK6WHZ01();
  const char* getName() const override;
};
/// 11
class CApsControllerK6WYB01 final : public CApsControllerPositionStabilizationK6W {
 public:
  CApsControllerK6WYB01();
  const char* getName() const override;
};
/// 12
class CApsControllerM3jMTM final : public CApsControllerPositionStabilizationM3J {
 public:
  CApsControllerM3jMTM();
  const char* getName() const override;
};
/// 13
class CApsControllerM3jALPS final : public CApsControllerPositionStabilizationM3J {
 public:
  CApsControllerM3jALPS();
  const char* getName() const override;
};
/// 14
class CApsControllerM3jALPSLowQ final : public CApsControllerPositionStabilizationM3J {
 public:
  CApsControllerM3jALPSLowQ();
  const char* getName() const override;
};
/// 15
class CApsControllerM3jC40 final : public CApsControllerPositionStabilizationM3J {
 public:
  CApsControllerM3jC40();
  const char* getName() const override;
};
/// 16
class CApsControllerM3jC41 final : public CApsControllerPositionStabilizationM3J {
 public:
  CApsControllerM3jC41();
  const char* getName() const override;
};
/// 17
class CApsControllerM3jQFP final : public CApsControllerPositionStabilizationM3J {
 public:
  CApsControllerM3jQFP();
  const char* getName() const override;
};

// --- Inner-loop plant-model controller ----------------------------------------------------------

/// For actuators that run a fast inner velocity loop of their own: a small compensator on the
/// position error, with feed-forward and a disturbance observer built from a plant model that
/// includes the inner loop and the creep sections of the IDOL model.
class CApsControllerPositionStabilizationZ7V : public CApsController {
 public:
  using CApsController::run;
  float run(float target, float position) override;
  void reset() override;
  void getInnerLoopParam(sInnerLoopParams* params) override;
  void setNVMParameters(CNVMAPSControllerParam* params) override;
  float getILGain(float position) override;
  void setControlArch(APSControlArchTypes arch) override;
  void setPlantModel(idolModel_t* model) override;
  void updatePlantModel(idolModel_t* model) override;
  float run(float target, float position, float* feedForward) override;
  bool queryFFWDEnabled() const override;
  void setZTarget(float target) override;

 protected:
  /// The inner-loop gain schedule: quality-factor range, gain for a degenerate range, gain range.
  struct sGainSchedule {
    float unused;
    float qLow, qHigh;
    float gainMid;
    float gainLow, gainHigh;
  };
  struct sProduct {
    aps::sCompensator3 compensator;
    sGainSchedule schedule;
    sInnerLoopParams innerLoop;
  };

  CApsControllerPositionStabilizationZ7V();
  void Take(const sProduct& product);

 private:
  void setFFWDLPF(float f, float zeta);
  void setDOBLPF(float k, float a);
  void DesignFeedForward(const idolModel_t& model);
  void DesignObserver(const idolModel_t& model);
  float FeedForwardStep(float target);
  float ObserverCorrection(float position, float command, float feedForward);

  aps::Compensator3 loop_;
  sGainSchedule schedule_{};
  sInnerLoopParams innerLoop_{};
  uint32_t controlArch_ = 0;
  bool dobEnabled_ = false;
  bool ffwdEnabled_ = false;
  sBiquadFilter reference_{};
  sBiquadPoles referencePoles_{};
  sBicubeFilter ffwdInverse_{};
  sLeadFilter ffwdCreep1_{}, ffwdCreep2_{};
  float referenceDelay_[5]{};  ///< newest first
  sBiquadPoles dobLowPassPoles_{};
  sBicubeFilter dobInverse_{};
  sLeadFilter dobCreep1_{}, dobCreep2_{};
  sLpf1Tustin creepLowPass_{};
  sLpf1Tustin commandLowPass_{};
  float commandDelay_[3]{};  ///< newest first
  float disturbance_ = 0.0f;
  idolModel_t model_{};
  float referenceFrequency_ = 70.0f;  ///< Hz
  float lastTarget_ = -200.0f;
  float ts_ = 0.001f;
};

/// 21
class CApsControllerZ7vVU final : public CApsControllerPositionStabilizationZ7V {
 public:
  CApsControllerZ7vVU();
  const char* getName() const override;
};
/// 22
class CApsControllerZ7vBU final : public CApsControllerPositionStabilizationZ7V {
 public:
  CApsControllerZ7vBU();
  const char* getName() const override;
};

// --- Open loop ----------------------------------------------------------------------------------

/// Shapes the target with a fixed reference model (70 Hz, ζ 0.9) and drives it through the inverse
/// of the current plant model plus its two creep sections; the measured position is not read.
class CApsControllerIDOL final : public CApsController {
 public:
  CApsControllerIDOL();
  using CApsController::run;
  float run(float target, float position) override;
  const char* getName() const override;
  void reset() override;
  void setPlantModel(idolModel_t* model) override;
  void updatePlantModel(idolModel_t* model) override;

 private:
  float ts_ = 0.001f;
  idolModel_t model_{};
  sBiquadFilter reference_{};
  sBiquadFilter inverse_{};
  sLeadFilter creep1_{}, creep2_{};
};
