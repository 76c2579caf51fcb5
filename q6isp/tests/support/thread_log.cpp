// A console logger for the test thread that keeps what is printed.
#include "q6isp/tests/support/thread_log.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

// Hands CLogger a print function that appends the formatted text to one static string, which tests
// then read, clear or search line by line.
bool os::InInterrupt() { return false; }

namespace thread_log {

namespace {

std::string& Text() {
  static std::string text;
  return text;
}

int Keep(const char* format, va_list arguments) {
  char line[1024];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  // The buffer holds 1,023 characters and the ending null, so a longer message is kept cut, while
  // the returned length is that of the full text.
  Text() += line;
  return length;
}

CLogger& Logger() {
  static CLogger logger(Keep, std::vsnprintf);
  return logger;
}

}  // namespace

const std::string& Log() {
  Logger();
  return Text();
}

void ClearLog() {
  Logger();
  Text().clear();
}

int LinesWith(const std::string& text) {
  std::istringstream lines(Log());
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
  return count;
}

}  // namespace thread_log
