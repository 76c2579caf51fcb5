// The shading and tone-curve filters as framework filters. Their headers and the exposure
// filters' declare clashing names, so the graph's files reach these two through this pair alone.
#pragma once

class CFilter;
class CLSC;
class CLSC2;
class CToneCurve;

CFilter* AsFilter(CLSC* shading);
CFilter* AsFilter(CToneCurve* toneCurve);
/// The current generation's shading filter as the base the channel descriptor holds.
CLSC* AsShading(CLSC2* shading);
