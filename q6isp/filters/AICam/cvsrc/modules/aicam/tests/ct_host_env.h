// The test thread's framework: the heap, and the log lines the code under test printed.
#pragma once

#include <string>

namespace ct_test {

const std::string& Log();
void ClearLog();

}  // namespace ct_test
