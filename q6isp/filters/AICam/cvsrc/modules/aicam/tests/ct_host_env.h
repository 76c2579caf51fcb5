// The test thread's framework: the heap, and the log lines the code under test printed.
#pragma once

#include "q6isp/tests/support/thread_log.h"

namespace ct_test {

using thread_log::ClearLog;
using thread_log::Log;

}  // namespace ct_test
