#include "q6isp/common/imageflow/tone_shading_handles.h"

#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"

CFilter* AsFilter(CLSC* shading) { return shading; }
CFilter* AsFilter(CToneCurve* toneCurve) { return toneCurve; }
CLSC* AsShading(CLSC2* shading) { return shading; }
