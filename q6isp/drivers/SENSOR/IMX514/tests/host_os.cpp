// What the mode table's log line asks of the framework, in the test thread: no interrupts.
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
