// Each public header compiles on its own.
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
