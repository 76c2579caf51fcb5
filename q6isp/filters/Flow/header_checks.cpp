// Each public header compiles on its own.
#include "q6isp/filters/Flow/CFlowBase.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Flow/flow_records.h"
