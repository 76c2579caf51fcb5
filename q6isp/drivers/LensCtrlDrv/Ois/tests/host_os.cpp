// The one piece of the kernel port that the logger asks a host test: never in an interrupt.
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
