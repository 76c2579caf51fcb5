// Each blur-metric header stands on its own.
#include "q6isp/wire/blur_metric.h"
