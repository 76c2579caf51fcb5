// The dual-camera capture wrapper's handle on the master/slave focus estimator.
#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"

CAMSAFWrapper::CAMSAFWrapper(const char* name, CObject* parent) : CObject(name, parent) {}

CAMSAFWrapper::~CAMSAFWrapper() = default;

void CAMSAFWrapper::Initialize(const MasterSlaveAFEstimatorConfigParams* config) {
  if (config == nullptr) {
    estimator.setDefaultConfigParams();
  } else {
    estimator.setConfigParams(*config);
  }
  estimator.reset();
}

void CAMSAFWrapper::Update(float master, float slave, float time) {
  const MasterSlaveAFEstimatorInputs inputs{.master = master, .slave = slave, .time = time};
  estimator.update(inputs);
}
