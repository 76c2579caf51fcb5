// The frame history's capture request: the filter's own record.
#pragma once

#include "q6isp/filters/Chronel/chronel_records.h"
