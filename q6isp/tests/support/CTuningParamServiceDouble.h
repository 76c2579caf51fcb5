// The tuning-parameter service of the test images: one default tuning object for every sensor.
#pragma once

class CObject;
class CTuningParamService;

namespace test_support {

/// Creates the service under `parent` once and makes it the instance.
CTuningParamService* CreateTuningParamService(CObject* parent);

}  // namespace test_support
