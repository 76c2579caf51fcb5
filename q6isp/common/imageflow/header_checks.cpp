// The graph's headers stand on their own.
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/Q8/creation_table.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/chronel_commands.h"
#include "q6isp/common/imageflow/flow_line.h"
