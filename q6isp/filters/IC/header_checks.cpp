// Each public header compiles on its own.
#include "q6isp/filters/IC/CImageCaptureQ3.h"
