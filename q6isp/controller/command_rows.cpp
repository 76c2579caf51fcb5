// The dispatcher's out-of-line pieces: its refusal lines and the channel word of a record.
#include "q6isp/controller/command_rows.h"

#include <cstdarg>
#include <cstdio>

#include "vrn/core/CLogger.h"

namespace q6isp::controller::detail {

void RowMalformed() {}

void LogRefused(int level, const char* source, int line, const char* format, ...) {
  if (level < vrn::kErrorLevel) return;
  char text[160];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  CLogger::Error(vrn::prefix::kError, source, line, "%s", text);
}

uint32_t ChannelWordOf(std::span<const std::byte> record) {
  const auto header = base::Load<wire::sCIspControllerCmdHdrCh>(record);
  return header ? header->channel.get() : 0;
}

}  // namespace q6isp::controller::detail
