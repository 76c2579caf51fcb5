// The front-end statistics driver's hook into the platform's resume, for the controller's suspend
// hook, which calls it when it is set: the driver's own declaration.
#pragma once

#include "q6isp/drivers/FE/CFEStatsDrv.h"  // IWYU pragma: export
