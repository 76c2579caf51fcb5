#include "q6isp/common/imageflow/Q8/tone_shading_creators.h"

#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"

CLSC2* NewLSC2(const char* name, CObject* parent, int priority) {
  return new CLSC2(name, parent, priority);
}

CToneCurve* NewToneCurve(const char* name, CObject* parent, int priority) {
  return new CToneCurve(name, parent, priority);
}
