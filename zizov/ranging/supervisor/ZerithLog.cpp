// The text is formatted first and then written behind the prefix as one line: the system log
// keeps the line whole or cuts its end, never the prefix.
#include "zizov/ranging/supervisor/ZerithLog.h"

#include <cstdarg>
#include <cstdio>

#include "kernel/endpoints/config.h"
#include "zizov/SPU/service/spu.h"

namespace zerith {
namespace {

/// No line of the system log holds more.
constexpr uint32_t kTextBytes = kernel::SyslogConfig{}.text_size;

}  // namespace

void Log(uint32_t level, const char* file, int line, const char* format, ...) {
  char text[kTextBytes];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  const auto now = static_cast<unsigned long long>(SPU_get_current_timestamp().count());
  SPU_log(level, file, line, "[%s] (%llu) %s", kLogTag, now, text);
}

}  // namespace zerith
