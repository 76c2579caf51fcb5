// The front-end statistics driver's hook into the platform's resume, which the controller's
// suspend hook calls when it is set: the driver base's own, one class for both.
#pragma once

#include "q6isp/drivers/FE/CFEStatsDrv.h"
