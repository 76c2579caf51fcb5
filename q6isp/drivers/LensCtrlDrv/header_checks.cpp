// The lens control driver's header stands on its own.
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
