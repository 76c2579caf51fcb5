// The parsers run in the test thread: nothing is an interrupt.
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
