// Each public header compiles on its own.
#include "q6isp/filters/DPC/CDPCVelmoQ5.h"
#include "q6isp/filters/DPC/dpc_records.h"
