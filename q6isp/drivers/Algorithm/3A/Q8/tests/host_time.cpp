// The ISP time code in the test thread: it stands still unless a test moves it.
#include "q6isp/common/misc/SysUtil.h"

uint64_t IspTimeCodeGet() { return 0; }
