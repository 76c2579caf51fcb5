// The front-end statistics driver's hook into the platform's resume, which the controller's
// suspend hook calls when it is set: the driver's own, set when a generation's driver is built.
#pragma once

#include "q6isp/drivers/FE/CFEStatsDrv.h"  // IWYU pragma: export
