// What a framework image prints on its host's terminal when the kernel has written a crash log.
#pragma once

#include "vrn/core/CLogger.h"

namespace vrn::marlo {
/// `print` must work in any context. Until it is set, nothing is printed.
void SetExceptionPrinter(Outputter print);
}  // namespace vrn::marlo

/// The kernel's hook for a finished crash log.
void MRL_platform_crashlog_complete();
