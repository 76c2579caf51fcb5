// The camera image without the camera: the framework's own tasks, pools and shared blocks on board
// 174, against which a scenario tells what the camera's controller adds.
#include "vrn/os/os.h"

void target_task() { os::Terminate(os::kThisTask); }
