// The framework log of the test thread, kept as text.
#pragma once

#include "q6isp/tests/support/thread_log.h"

namespace pdaf_test {

using thread_log::ClearLog;
using thread_log::LinesWith;
using thread_log::Log;

}  // namespace pdaf_test
