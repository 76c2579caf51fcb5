// A module is loaded with its data in place and its zero-fill cleared, so the kernel never calls
// these on this port; they exist for the image's configuration.
#include "vrn/marlo/data_init.h"

void arm_copy_init_data() {}

bool MRL_platform_clear_zerofill() { return false; }
