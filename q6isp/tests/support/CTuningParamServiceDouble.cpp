// The tuning-parameter service of the test images, until the camera services are built: a
// sensor id answers its chip's tuning object, and any other id the base object, whose records
// are the defaults. The objects are made at the first look-up.
#include "q6isp/tests/support/CTuningParamServiceDouble.h"

#include <array>
#include <iterator>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_classes.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

using Create = CSensorTuningParam* (*)(const char*, CObject*);
constexpr Create kTunings[] = {
    &CSensorTuningParam::Create,       &CSensorTuningParamIMX229::Create,
    &CSensorTuningParamOV9762::Create, &CSensorTuningParamIMX303::Create,
    &CSensorTuningParamIMX314::Create, &CSensorTuningParamIMX343::Create,
    &CSensorTuningParamIMX353::Create, &CSensorTuningParamIMX354::Create,
    &CSensorTuningParamIMX356::Create, &CSensorTuningParamIMX372::Create,
    &CSensorTuningParamIMX403::Create, &CSensorTuningParamIMX405::Create,
    &CSensorTuningParamIMX414::Create, &CSensorTuningParamIMX503::Create,
    &CSensorTuningParamIMX505::Create, &CSensorTuningParamIMX514::Create,
    &CSensorTuningParamIMX590::Create, &CSensorTuningParamVD56G0::Create,
};

constinit std::array<CSensorTuningParam*, std::size(kTunings)> tunings{};

}  // namespace

CSensorTuningParam* CTuningParamService::TuningParamsByID(uint32_t sensorId) {
  if (tunings[0] == nullptr) {
    for (size_t i = 0; i < tunings.size(); ++i) tunings[i] = kTunings[i]("SensorTuning", this);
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
