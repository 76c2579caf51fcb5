// From the kernel's boot to an image's own code.
#pragma once

/// Defined by the image, and the body of its first task "MAIN": builds the image's controller and
/// ends with `os::Terminate(os::kThisTask)`. The task's argument is two flag bytes, both 0.
void target_task();

/// Spawns "MAIN".
int go_application();

namespace vrn::marlo {
/// The kernel's `main` for a framework image: builds the environment, starts "MAIN" and idles.
[[noreturn]] void Main();
}  // namespace vrn::marlo
