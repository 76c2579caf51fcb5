// Each header of the filter side stands on its own.
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/pdaf_commands.h"
#include "q6isp/wire/pdaf_debug.h"
#include "q6isp/wire/pdaf_properties.h"
