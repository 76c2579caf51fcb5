// The statistics pipe's driver and its sibling stages, as the statistics filter calls them.
#pragma once

#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CGOCDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CLSCDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"
