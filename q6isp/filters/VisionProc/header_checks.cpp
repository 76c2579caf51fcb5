// Each public header compiles on its own.
#include "q6isp/filters/VisionProc/CVisionResize.h"
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"
