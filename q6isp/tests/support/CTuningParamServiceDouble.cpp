// The tuning-parameter service of the test images, until the camera services are built: every
// sensor id answers the base tuning object, whose records are the defaults.
#include "q6isp/tests/support/CTuningParamServiceDouble.h"

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

CSensorTuningParam* CTuningParamService::TuningParamsByID(uint32_t) {
  static CSensorTuningParam* tuning = nullptr;
  if (tuning == nullptr) tuning = new CSensorTuningParam("DefaultTuning", this);
  return tuning;
}

namespace test_support {

CTuningParamService* CreateTuningParamService(CObject* parent) {
  if (CTuningParamService::instance == nullptr) {
    CTuningParamService::instance = new CTuningParamService("TuningParamService", parent);
  }
  return CTuningParamService::instance;
}

}  // namespace test_support
