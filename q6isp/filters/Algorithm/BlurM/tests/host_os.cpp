// What the metric asks of the framework in the test thread: no interrupts.
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
