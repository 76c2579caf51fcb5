// Feed-forward and observer pieces of the model-based controllers.
#include "q6isp/drivers/LensCtrlDrv/Aps/feed_forward_design.h"

#include "q6isp/drivers/LensCtrlDrv/Aps/filter_design.h"

namespace aps {

namespace {

void TakeCoefficients(const sBicubeCoeff& c, sBicubeFilter* f) {
  f->b0 = c.b0;
  f->b1 = c.b1;
  f->b2 = c.b2;
  f->b3 = c.b3;
  f->a1 = c.a1;
  f->a2 = c.a2;
  f->a3 = c.a3;
}

}  // namespace

void SetReferenceFilter(const sBiquadPoles& p, sBiquadFilter* f) {
  f->b0 = 0.0f;
  f->b1 = static_cast<float>(p.gain);
  f->b2 = static_cast<float>(-p.gain * p.zero[0].GetReal());
  f->a1 = static_cast<float>((p.pole[0] + p.pole[1]).GetReal());
  f->a2 = static_cast<float>(-(p.pole[0] * p.pole[1]).GetReal());
}

sBiquadPoles LowPassPoles(float k, float a) {
  sBiquadPoles p{};
  p.gain = k;
  p.zero[0] = CComplex(-1.0, 0.0);
  p.zero[1] = CComplex(0.0, 0.0);
  p.pole[0] = CComplex(a, 0.0);
  p.pole[1] = CComplex(0.0, 0.0);
  return p;
}

void updateCombinedPlantLPF(const sBiquadPoles& plant, const sBiquadPoles& lpf, sBicubeFilter* f) {
  sBicubePoles combined{};
  combined.gain = plant.gain / lpf.gain;
  combined.zero[0] = lpf.pole[0];
  combined.zero[1] = lpf.pole[1];
  combined.zero[2] = plant.zero[0];
  combined.pole[0] = lpf.zero[0];
  combined.pole[1] = plant.pole[0];
  combined.pole[2] = plant.pole[1];
  sBicubeCoeff c;
  GetInvCubicFilterCoeffs(combined, &c);
  TakeCoefficients(c, f);
}

void updateCombinedPlantLPF(const sBicubePoles& plant, const sBiquadPoles& lpf, sBicubeFilter* f) {
  sBicubePoles combined = plant;
  combined.zero[1] = lpf.pole[0];
  combined.zero[2] = lpf.pole[1];
  combined.gain = plant.gain / lpf.gain;
  sBicubeCoeff c;
  GetInvCubicFilterCoeffs(combined, &c);
  TakeCoefficients(c, f);
}

}  // namespace aps
