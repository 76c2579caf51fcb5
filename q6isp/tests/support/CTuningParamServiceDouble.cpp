// The tuning-parameter service of the test images, until the camera services are built: a
// sensor id answers its chip's tuning object, and any other id the base object, whose records
// are the defaults. The objects are made at the first look-up.
#include "q6isp/tests/support/CTuningParamServiceDouble.h"

#include <array>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/tests/support/sensor_tuning_factories.h"

namespace {

constinit std::array<CSensorTuningParam*, test_support::kSensorTuningCount> tunings{};

}  // namespace

CTuningParamService::CTuningParamService(const char* name, CObject* parent)
    : CObject(name, parent) {}
CTuningParamService::~CTuningParamService() = default;

CSensorTuningParam* CTuningParamService::TuningParamsByID(uint32_t sensorId) {
  if (tunings[0] == nullptr) {
    for (size_t i = 0; i < tunings.size(); ++i)
      tunings[i] = test_support::kSensorTuningFactories[i]("SensorTuning", this);
  }
  for (CSensorTuningParam* tuning : tunings) {
    if (tuning->IDGet() == sensorId) return tuning;
  }
  return tunings[0];
}

namespace test_support {

CTuningParamService* CreateTuningParamService(CObject* parent) {
  if (CTuningParamService::instance == nullptr) {
    CTuningParamService::instance = new CTuningParamService("TuningParamService", parent);
  }
  return CTuningParamService::instance;
}

}  // namespace test_support
