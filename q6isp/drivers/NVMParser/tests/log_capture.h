// What the parsers print, through the logger and through their info outputter, gathered as text.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vrn/core/CObject.h"

namespace nvm_test {

inline std::string& CapturedText() {
  static std::string text;
  return text;
}

inline int CaptureV(const char* format, va_list arguments) {
  char line[1024];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  CapturedText() += line;
  return length;
}

inline int CapturePrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = CaptureV(format, arguments);
  va_end(arguments);
  return length;
}

/// Installs the capture for its lifetime; objects made meanwhile print into it.
class LogCapture {
 public:
  LogCapture() : logger_(CaptureV, std::vsnprintf) {
    CapturedText().clear();
    CObject::infoOutputterDefault = CapturePrintf;
  }
  ~LogCapture() { CObject::infoOutputterDefault = nullptr; }
  std::string Take() {
    std::string text;
    text.swap(CapturedText());
    return text;
  }

 private:
  CLogger logger_;
};

}  // namespace nvm_test
