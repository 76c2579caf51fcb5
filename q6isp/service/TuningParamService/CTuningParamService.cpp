// The tuning-parameter service: registrations by channel, and the look-up by sensor id.
#include "q6isp/service/TuningParamService/CTuningParamService.h"

#include "q6isp/bases/CSensorTuningParam.h"

// Publishes itself through instance for as long as it lives and turns a sensor id into a parameter
// object by scanning the channel slots before falling back to the default.
CTuningParamService::CTuningParamService(const char* name, CObject* parent)
    : CObject(name, parent) {
  instance = this;
}

CTuningParamService::~CTuningParamService() { instance = nullptr; }

void CTuningParamService::TuningParamRegister(uint32_t channel, CSensorTuningParam* params) {
  channelParams[channel] = params;
}

void CTuningParamService::TuningParamUnregister(uint32_t channel) {
  channelParams[channel] = nullptr;
}

void CTuningParamService::DefaultTuningParamRegister(CSensorTuningParam* params) {
  defaultParams = params;
}

// Each object is asked for its id at every call, so nothing here needs updating when an id
// changes.
CSensorTuningParam* CTuningParamService::TuningParamsByID(uint32_t sensorId) {
  for (CSensorTuningParam* params : channelParams) {
    if (params != nullptr && params->IDGet() == sensorId) return params;
  }
  return defaultParams;
}
