// The shading and tone-curve filters as framework filters. Their headers and the exposure
// filters' declare clashing names, so the graph's files reach these two through this pair alone.
#pragma once

class CFilter;
class CLSC;
class CToneCurve;

CFilter* AsFilter(CLSC* shading);
CFilter* AsFilter(CToneCurve* toneCurve);
