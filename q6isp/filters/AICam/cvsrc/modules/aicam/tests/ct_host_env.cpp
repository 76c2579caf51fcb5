// What the nodes ask of the framework in the test thread: no interrupts, the C heap, and a logger
// whose lines a test can read.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_host_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

bool os::InInterrupt() { return false; }
void* _vrnMalloc(size_t size) { return std::malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void _vrnFree(void* memory) { std::free(memory); }

namespace ct_test {
namespace {

std::string& Text() {
  static std::string text;
  return text;
}

int Keep(const char* format, va_list arguments) {
  char line[1024];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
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

}  // namespace ct_test
