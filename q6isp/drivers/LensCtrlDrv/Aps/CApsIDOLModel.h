// The IDOL plant model of a module: the calibrated resonance, two creep (slow viscoelastic)
// sections and their temperature coefficients, turned into the current plant model
// (`idolModel_t`) for the present temperature and target position. Modules calibrated at two ends
// of the travel interpolate the creep between them; one-end modules use end A throughout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"

/// Quality factor, creep gains k1 and k2 and creep poles a1 and a2 of one calibration end.
struct idolTempCompParams_t {
  float Q, k1, k2, a1, a2;
};
static_assert(sizeof(idolTempCompParams_t) == 20);

/// A parameter's temperature law: value(T) = nominal + s·(c2·dT² + c1·dT).
struct sIdolTempLaw {
  float s, c2, c1;
};
static_assert(sizeof(sIdolTempLaw) == 12);

/// One end's temperature coefficients for Q, k1 and k2, its reference temperature (°C) and the
/// largest temperature step above it.
struct idolTempCo_t {
  sIdolTempLaw Q, k1, k2;
  float Tref;
  float dTmax;
};
static_assert(sizeof(idolTempCo_t) == 44 && offsetof(idolTempCo_t, Tref) == 36);

class CApsIDOLModel {
 public:
  /// Base parameters f0, ζ, creep τ1, g1, τ2, g2 and the two end positions.
  struct sBase {
    float f0, zeta, tau1, gain1, tau2, gain2, endA, endB;
  };
  /// The (c2, c1) of Q, g1 and g2 (scales 0) of a version's two-end and one-end sets.
  struct sTempCoefficients {
    sIdolTempLaw twoEnd[3];
    sIdolTempLaw oneEnd[3];
  };

  CApsIDOLModel();
  explicit CApsIDOLModel(const sTempCoefficients& coefficients);

  void setNVMParameters(CNVMAPSControllerParam* params);
  void updateIdolTempCoeffs(idolTempCo_t* tc, idolTempCompParams_t* nominal);
  void setTemperature(float temperature);
  void useTemperature(float position, idolModel_t* out);
  void getUpdatedModelCoeff(idolModel_t* out);

  /// The temperature coefficients of IDOL versions 18, 19 and 20.
  static const sTempCoefficients kVersion18, kVersion19, kVersion20;

 private:
  void NominalFromCreep(float tau1, float tau2, float gain1, float gain2, float zeta,
                        idolTempCompParams_t* end);
  void CurrentAt(const idolTempCo_t& tc, const idolTempCompParams_t& nominal, float temperature,
                 idolTempCompParams_t* current);

  idolModel_t model_{};
  sBase base_{};
  sTempCoefficients coefficients_{};
  idolTempCo_t tempCoB_{};
  idolTempCo_t tempCoA_{};
  idolTempCompParams_t currentB_{};
  idolTempCompParams_t currentA_{};
  idolTempCompParams_t nominalB_{};
  idolTempCompParams_t nominalA_{};
  float ts_ = 0.001f;
  bool twoEnd_ = false;
};
