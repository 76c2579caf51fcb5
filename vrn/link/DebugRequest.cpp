#include "vrn/link/DebugRequest.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace vrn::debug {

Outputter Request::TextOutput(uint32_t text_size) const {
  if (text_size == 0) return CLogger::Print;
  debugBuffer = reinterpret_cast<char*>(text_room_.data());
  debugBufferAvailable = std::min<size_t>(text_size, text_room_.size());
  debugBufferFilled = 0;
  if (debugBufferAvailable != 0) debugBuffer[0] = '\0';
  return Print;
}

Outputter Request::QuietTextOutput(uint32_t text_size) const {
  return text_size != 0 || verbose() ? TextOutput(text_size) : CObject::InfoOutputterNull;
}

int Request::Print(const char* format, ...) {
  if (debugBufferAvailable == 0) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int length =
      std::vsnprintf(debugBuffer + debugBufferFilled, debugBufferAvailable, format, arguments);
  va_end(arguments);

  const size_t taken = std::min<size_t>(std::max(length, 0), debugBufferAvailable);
  debugBufferFilled += taken;
  debugBufferAvailable -= taken;
  return length;
}

}  // namespace vrn::debug
