// Each focus-filter header stands on its own.
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"
#include "q6isp/filters/Algorithm/AF/af_properties.h"
#include "q6isp/wire/af_commands.h"
