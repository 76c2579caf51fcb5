// Each filter header stands on its own.
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
