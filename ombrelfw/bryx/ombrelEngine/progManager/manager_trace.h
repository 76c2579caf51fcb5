// Trace lines of the program manager, at its own level word, which is not an object's: they reach
// the trace buffer only when bit 30 of that word is set and the buffer exists.
#pragma once

#include <cstdint>

#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"

namespace ombrel {

/// The format is a literal at every caller.
template <typename... Arguments>
void ManagerTrace(int level, const char* format, Arguments... arguments) {
  if ((level & CTraceBuffer::kTraceBit) == 0 || CTraceBuffer::instance == nullptr) return;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  CTraceBuffer::instance->addItem(static_cast<uint32_t>(level), format, arguments...);
#pragma clang diagnostic pop
}

}  // namespace ombrel
