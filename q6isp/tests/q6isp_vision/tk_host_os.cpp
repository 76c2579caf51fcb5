// What the tracker built for the scenario's own processor asks of the framework there: its
// errors go through the logger, which asks whether it runs in an interrupt. It never does.
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
