// The tuning-parameter service of the test images: each known sensor its chip's tuning object,
// any other the default one.
#pragma once

class CObject;
class CTuningParamService;

namespace test_support {

/// Creates the service under `parent` once and makes it the instance.
CTuningParamService* CreateTuningParamService(CObject* parent);

}  // namespace test_support
