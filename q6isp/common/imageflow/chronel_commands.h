// The frame-history filter's commands and their argument areas: the filter's own records.
#pragma once

#include "q6isp/filters/Chronel/chronel_records.h"
