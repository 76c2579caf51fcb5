// The tone filter as the filter base it is. Its header is kept apart from the sensor tuning's,
// whose lux scale it names otherwise.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"

CAFilterBase* CDSControllerQ4::ToneAsFilter(CToneCurve* tone) { return tone; }
