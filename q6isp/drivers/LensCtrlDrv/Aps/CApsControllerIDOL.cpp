// The open-loop controller: a fixed reference model, then the inverse of the current plant model
// (delayed one sample) and its two creep sections. Both the reference and the inverse have unit
// static gain and the creep sections none, so a constant target is followed exactly.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"

CApsControllerIDOL::CApsControllerIDOL() {
  sStateSpace2nd m;
  C2dReso2ndOrderModel(70.0f, 0.9f, ts_, &m);
  // The model's transfer function from input to position.
  reference_.b0 = 0.0f;
  reference_.b1 = m.B1;
  reference_.b2 = m.A12 * m.B2 - m.A22 * m.B1;
  reference_.a1 = m.A11 + m.A22;
  reference_.a2 = -(m.A11 * m.A22 - m.A12 * m.A21);
}

float CApsControllerIDOL::run(float target, float) {
  const float r = CalculateBiquadFilter(target, &reference_);
  const float v = CalculateBiquadFilter(r, &inverse_);
  return (v + CalculateLeadFilter(r, &creep1_)) + CalculateLeadFilter(r, &creep2_);
}

const char* CApsControllerIDOL::getName() const { return "IDOL Controller"; }

void CApsControllerIDOL::reset() {
  ResetBiquadFilter(&reference_);
  ResetBiquadFilter(&inverse_);
  ResetLeadFilter(&creep1_);
  ResetLeadFilter(&creep2_);
}

void CApsControllerIDOL::setPlantModel(idolModel_t* model) {
  model_ = *model;
  sStateSpace2nd m;
  C2dReso2ndOrderModel(model_.f0, model_.zeta, ts_, &m);
  inverse_.b0 = 1.0f / m.B1;
  inverse_.b1 = -(m.A11 + m.A22) / m.B1;
  inverse_.b2 = (m.A11 * m.A22 - m.A12 * m.A21) / m.B1;
  inverse_.a1 = m.A22 - m.A12 * m.B2 / m.B1;
  inverse_.a2 = 0.0f;
  creep1_.k = model_.creep1.k;
  creep1_.a = model_.creep1.a;
  creep2_.k = model_.creep2.k;
  creep2_.a = model_.creep2.a;
}

void CApsControllerIDOL::updatePlantModel(idolModel_t* model) { setPlantModel(model); }
