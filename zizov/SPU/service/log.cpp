// The hub's log goes to the kernel's system log, but only while the host runs: a line logged while
// it sleeps would keep it from sleeping.
#include "zizov/SPU/service/log.h"

#include <cstdarg>

#include "kernel/arch/power.h"
#include "kernel/endpoints/syslog.h"

namespace spu {

Status LogCheck(const char* file, int line, Status status) {
  SPU_log(kLogError, file, line, "CheckMacros: %s error: %x", " ", static_cast<unsigned>(status));
  return status;
}

}  // namespace spu

void SPU_log(uint32_t level, const char* file, int line, const char* format, ...) {
  if (_mrl_power_host_state_requested() != kernel::PowerState::kRunning) return;
  va_list arguments;
  va_start(arguments, format);
  _mrl_syslog_vprintf(level, file, line, format, arguments);
  va_end(arguments);
}

void SPU_assert_failed(const char* file, int line, uint64_t value) {
  MRL_abort("[%s:%d]%s<%p> %#lx", file, line, " assert: ", __builtin_return_address(0),
            static_cast<unsigned long>(value));
}

void SPU_assert_failed_message(const char* file, int line, const char* text) {
  MRL_abort("[%s:%d]%s<%p> %s", file, line, " assert: ", __builtin_return_address(0),
            text != nullptr ? text : "");
}
