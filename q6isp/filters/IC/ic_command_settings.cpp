// Values that the stored-value capture commands compute.
#include "base/arithmetic.h"
#include "q6isp/filters/IC/ic_properties.h"

namespace q6isp {

void FovFactorsSet(sICCommandSettings& settings, uint16_t a, uint16_t b) {
  constexpr float kUnity = 1024.0f;
  // A zero ratio has no inverse: its factor is 0.0, as any division by zero here.
  settings.fovFactor[0] = static_cast<float>(a) / kUnity;
  settings.fovFactor[1] = base::DivideOrZero(kUnity, static_cast<float>(a));
  settings.fovFactor[2] = static_cast<float>(b) / kUnity;
  settings.fovFactor[3] = base::DivideOrZero(kUnity, static_cast<float>(b));
}

}  // namespace q6isp
