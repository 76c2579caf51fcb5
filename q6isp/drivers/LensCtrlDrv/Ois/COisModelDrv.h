// The optical-image-stabilisation model of one camera: it owns the position controllers of the two
// lens axes, picks the one that runs from the module's calibration, adapts the load-model
// controllers to the module, steps both axes once a stabiliser sample and watches the loop for
// electrostatic oscillation. The lens-control driver calls it on its own task; the classic capture
// filter calls the selection, reset and calibration operations on its task, so every operation
// that touches the controllers holds the model's resource.
//
// Units: references, positions and drives are the lens-control driver's counts (1/256 µm for
// positions); the detector compares its inputs with the thresholds of `sLCOisEsDetection` only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerPositionStabilization.h"
#include "q6isp/filters/LensController/lens_driver_records.h"
#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

namespace q6isp {
struct sOisCalData;
}
class COisControllerLoad;

/// The stabiliser run mode of the lens-control driver (0 manual, 4 off, ...).
enum eLCOpticalImageStabilizationMode : uint32_t;

/// Which stabiliser controller runs: 0-8 the fixed-coefficient pairs, 9-25 the load-model
/// controllers with a parameter set each (20-25 with the device's inner loop).
enum eOpticalImageStabilizatioController : uint32_t {
  kOisControllerLQGv14 = 0,
  kOisControllerLQGv15 = 1,
  kOisControllerLQGv16 = 2,
  kOisControllerLQGv17 = 3,
  kOisControllerLQGv18 = 4,
  kOisControllerLQIvM3p05 = 5,
  kOisControllerLQIvA3p11 = 6,
  kOisControllerLQIvA5p0 = 7,
  kOisControllerLQIvM4p1 = 8,
  kOisControllerFirstLoad = 9,
  kOisControllerFirstInnerLoop = 20,
  kOisControllerLastLoad = 25,
  kOisControllerCount = 26,
};

/// The always-on processor's motion rate: 0 its default, anything else the second rate.
enum eAopMotionRate : uint32_t {
  kAopMotionRateDefault = 0,
  kAopMotionRateSecond = 1,
};

/// One axis's calibration as the load controller takes it (filled from `sOisCalData`).
struct sNVMUpdateParams {
  float resonanceFrequency;  ///< Hz.
  float qualityFactor;
  float secondFrequency;  ///< Hz.
  float secondQualityFactor;
  float otherSecondFrequency;  ///< The other axis's second mode, Hz.
  float otherSecondQualityFactor;
  int32_t endStopPositive;
  int32_t endStopNegative;
  uint32_t viscoElasticTerms;  ///< 0 disables both anti-damping leads, 1 keeps the first.
  uint8_t extensionPresent;
  uint8_t pad37[3];
  float viscoRho1;
  float viscoTau1;
  float viscoRho2;
  float viscoTau2;
  float viscoResonanceFrequency;  ///< Hz: the alternative resonance frequency.
  float viscoQualityFactor;       ///< The alternative quality factor.
  float viscoTemperature;         ///< °C at which the module was measured.
};
static_assert(sizeof(sNVMUpdateParams) == 68 && offsetof(sNVMUpdateParams, endStopPositive) == 24 &&
              offsetof(sNVMUpdateParams, viscoElasticTerms) == 32 &&
              offsetof(sNVMUpdateParams, extensionPresent) == 36 &&
              offsetof(sNVMUpdateParams, viscoRho1) == 40 &&
              offsetof(sNVMUpdateParams, viscoTemperature) == 64);

/// The electrostatic-oscillation detector's settings and state. Energies are per step and are
/// multiplied by the section or hold length before they are compared.
struct sLCOisEsDetection {
  /// Detector states.
  enum : uint32_t {
    kReset = 0,
    kArmed = 1,
    kChecking = 2,
    kHolding = 3,
    kDetected = 4,
    kCheckingBuffered = 5,
    kRestart = 6
  };

  uint32_t state;
  int32_t countdown;
  int32_t armThreshold;
  int32_t sectionLength;  ///< Steps after arming.
  int32_t holdLength;     ///< Steps.
  int32_t patternEnergy;  ///< Second input, above which a crossing pattern counts.
  int32_t secondEnergyLimit;
  int32_t firstEnergyLimit;
  int32_t crossingCount;  ///< Crossings that confirm a pattern.
  int32_t endStopMargin;
  int32_t innerBand;  ///< Distance of the inner band from the limits.
  int32_t bufferStep;
  int32_t bufferMax;
  int32_t endStopRatio;    ///< Energy ratio for an end-stop pattern.
  int32_t innerBandRatio;  ///< Energy ratio for an inner-band pattern.
  float highPass[5];       ///< b0, b1, b2, a1, a2 with y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
  float lowPass[5];        ///< The same form.
  uint32_t detected;       ///< Oscillations detected.
  uint32_t sections;       ///< Sections checked.
};
static_assert(sizeof(sLCOisEsDetection) == 108 && offsetof(sLCOisEsDetection, bufferMax) == 48 &&
              offsetof(sLCOisEsDetection, highPass) == 60 &&
              offsetof(sLCOisEsDetection, lowPass) == 80 &&
              offsetof(sLCOisEsDetection, detected) == 100);

/// The dynamic end-stop buffer that the detector may widen (the driver's contact-stop offsets).
struct sLCDynamicEsBuffer {
  int32_t xPositive;
  int32_t xNegative;
  int32_t yPositive;
  int32_t yNegative;
};
static_assert(sizeof(sLCDynamicEsBuffer) == 16);

/// How the drive decays in the safe state, for both axes.
struct sOisSafeModeParams {
  float decay;
  int16_t mode;
  int32_t startX;
  int32_t startY;
  int32_t restX;
  int32_t restY;
};
static_assert(sizeof(sOisSafeModeParams) == 24 && offsetof(sOisSafeModeParams, startX) == 8 &&
              offsetof(sOisSafeModeParams, restY) == 20);

class COisModelDrv : public CObject {
 public:
  COisModelDrv(const char* name, CObject* parent);
  ~COisModelDrv() override;
  int Info() const override;

  void SetCalibrationData(const q6isp::sOisCalData* data);
  /// 1 when a load-model controller was set up, else 0.
  int SelectController(eOpticalImageStabilizatioController controller);
  eOpticalImageStabilizatioController SelectedControllerVer() const { return selectedController; }
  uint8_t QueryUseWithInnerLoop() const { return useWithInnerLoop; }
  void QueryInnerLoopParam(sInnerLoopParams* x, sInnerLoopParams* y) const;
  void ResetController();
  void SetMode(eLCOpticalImageStabilizationMode newMode);

  void Step(int32_t referenceX, int32_t referenceY, int32_t positionX, int32_t positionY,
            int32_t* outputX, int32_t* outputY);
  void SafeStateStep(int32_t* positionX, int32_t* positionY, int32_t* driveX, int32_t* driveY);
  void LoadSafeStateParams(sOisSafeModeParams params);

  /// One detector step; answers the new detection state.
  uint32_t EsDetection(int32_t a, int32_t b, int32_t c, int32_t d, int32_t errorX, int32_t errorY,
                       int32_t positionX, int32_t positionY, sLCDynamicEsBuffer* buffer);
  void GetEsDetectionCounters(uint32_t* detected, uint32_t* sections);
  void ResetEsDetection();
  void SetOisEsdRecoveryMode(int32_t startX, int32_t startY, int32_t targetX, int32_t targetY);

  void UpdateTemperatureModel(float temperature);
  void SetMotionDataRate(eAopMotionRate rate);
  void SetUseZIROverride(bool use);

 private:
  bool RunsLoadControllers() const;
  void PointFixedControllers(COisControllerPositionStabilization* x,
                             COisControllerPositionStabilization* y);
  void SelectLoadControllers(int setX, int setY);
  void ResetControllersLocked();
  void ResetEsDetectionLocked();
  void EsCheckingStep(int resultX, int resultY, sLCDynamicEsBuffer* buffer);

  const q6isp::sOisCalData* calData = nullptr;
  COisControllerPositionStabilization* controllerX;
  COisControllerPositionStabilization* controllerY;
  COisControllerLoad* loadX;
  COisControllerLoad* loadY;
  uint32_t mode = 1;
  COisControllerPositionStabilizationLQGv14 LQGv14X, LQGv14Y;
  COisControllerPositionStabilizationLQGv15 LQGv15X, LQGv15Y;
  COisControllerPositionStabilizationLQGv16 LQGv16X, LQGv16Y;
  COisControllerPositionStabilizationLQGv17 LQGv17X, LQGv17Y;
  COisControllerPositionStabilizationLQGv18 LQGv18X, LQGv18Y;
  COisControllerPositionStabilizationLQIvM3p05X LQIvM3p05X;
  COisControllerPositionStabilizationLQIvM3p05Y LQIvM3p05Y;
  COisControllerPositionStabilizationLQIvA3p11X LQIvA3p11X;
  COisControllerPositionStabilizationLQIvA3p11Y LQIvA3p11Y;
  COisControllerPositionStabilizationLQIvA5p0X LQIvA5p0X;
  COisControllerPositionStabilizationLQIvA5p0Y LQIvA5p0Y;
  COisControllerPositionStabilizationLQIvM4p1X LQIvM4p1X;
  COisControllerPositionStabilizationLQIvM4p1Y LQIvM4p1Y;
  eOpticalImageStabilizatioController selectedController = kOisControllerLQGv14;
  uint8_t useWithInnerLoop = 0;
  sInnerLoopParams innerLoopX{};
  sInnerLoopParams innerLoopY{};
  sNVMUpdateParams nvmParamsX{};
  sNVMUpdateParams nvmParamsY{};
  sLCOisEsDetection esDetection{};
  /// Serialises the capture filter's selection and calibration with the loop's steps.
  mutable os::OwnedMutex lock;
};
