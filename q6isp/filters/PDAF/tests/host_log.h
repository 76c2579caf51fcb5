// The framework log of the test thread, kept as text.
#pragma once

#include <string>

namespace pdaf_test {

/// Everything logged since the last Clear.
const std::string& Log();
void ClearLog();
/// How many lines of the log contain `text`.
int LinesWith(const std::string& text);

}  // namespace pdaf_test
