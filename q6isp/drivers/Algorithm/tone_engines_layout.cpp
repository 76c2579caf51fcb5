// The engines' records are laid out as their headers assert; this unit makes them compile alone.
#include "q6isp/drivers/Algorithm/CAEHdrExposureRatio.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "q6isp/wire/tof_compliance.h"
