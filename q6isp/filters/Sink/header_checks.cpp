// Each public header compiles on its own.
#include "q6isp/filters/Sink/CSyncSink.h"
