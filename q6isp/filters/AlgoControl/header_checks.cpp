// Each public header compiles on its own.
#include "q6isp/filters/AlgoControl/AlgoMisc.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/AlgoControl/flow_commands.h"
#include "q6isp/filters/neighbour_services.h"
