// The filters' records are laid out as their headers assert; this unit makes them compile alone.
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"
#include "q6isp/filters/Algorithm/fe_cell_statistics.h"
