// Each focus engine header stands on its own.
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_engine_records.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/wire/host_metadata_af.h"
