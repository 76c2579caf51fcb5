// The frame history's headers stand on their own.
#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/Chronel/chronel_records.h"
