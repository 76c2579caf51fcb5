// The framework log of a host test's thread, kept as text, for tests that read what the code
// under test printed. Linking thread_log.cpp also answers that no code runs in an interrupt.
#pragma once

#include <string>

namespace thread_log {

/// Everything logged since the last Clear.
const std::string& Log();
void ClearLog();
/// How many lines of the log contain `text`.
int LinesWith(const std::string& text);

}  // namespace thread_log
