// What the two-channel layer's command families share: a channel pool's configuration and the
// layer's error and warning lines, which carry the layer's source name and the caller's line.
#include <cstdarg>
#include <cstdio>

#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr size_t kLineBytes = 256;

void LayerLine(const char* prefix, int line, const char* format, va_list arguments) {
  char text[kLineBytes];
  std::vsnprintf(text, sizeof(text), format, arguments);
  CLogger::Error(prefix, q6isp::controller::log_source::kQ4CmdProcess, line, "%s", text);
}
}  // namespace

void CDSControllerQ4::ChannelPoolConfigure(sDSCChannelInfo& info, size_t slot,
                                           std::span<const vrn::PlaneFormat> planes) {
  if (slot >= q6isp::kPoolSlots) return;
  CBufferPoolDynamic* pool = info.pools.slot[slot];
  if (pool != nullptr) pool->Configure(planes);
}

void CDSControllerQ4::CommandError(int line, const char* format, ...) const {
  if (DbgLevelGet() < vrn::kErrorLevel) return;
  va_list arguments;
  va_start(arguments, format);
  LayerLine(vrn::prefix::kError, line, format, arguments);
  va_end(arguments);
}

void CDSControllerQ4::CommandWarning(int line, const char* format, ...) const {
  if (DbgLevelGet() < vrn::kWarningLevel) return;
  va_list arguments;
  va_start(arguments, format);
  LayerLine(vrn::prefix::kWarning, line, format, arguments);
  va_end(arguments);
}
