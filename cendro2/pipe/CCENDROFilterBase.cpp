/*
 * Prints behind a switch and posts typed notifications on a filter's output pipes.
 */
#include "cendro2/pipe/CCENDROFilterBase.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>

#include "vrn/core/CLogger.h"

namespace cendro {

CCENDROFilterBase::CCENDROFilterBase(const char* name, CObject* parent, int priority, bool verbose,
                                     size_t inputs, size_t outputs)
    : CFilter(name, parent, priority, inputs, outputs, 0), verbose_(verbose) {}

int CCENDROFilterBase::Print(const char* format, ...) const {
  if (!verbose_) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int result = CLogger::VPrint(format, arguments);
  va_end(arguments);
  return result;
}

int CCENDROFilterBase::SendNotification(size_t pipe, uint32_t type, const void* payload,
                                        size_t length) {
  // The zeroed body is handed over whole, 4 + 124 = 128 bytes, so a short or null payload leaves
  // zeros after the type. The payload's length is not part of the message.
  std::array<std::byte, sizeof(uint32_t) + kMaxPayload> body{};
  std::memcpy(body.data(), &type, sizeof type);
  length = std::min(length, kMaxPayload);
  if (payload != nullptr) std::memcpy(body.data() + sizeof type, payload, length);
  const vrnMsg message = vrnMsg::Data(NextMessageSequence(), body);
  CPipe* const output = OutputGet(pipe);
  // Answers -1 when the pipe has no output attached.
  return output ? output->Post(message, os::kNoWait) : -1;
}

}  // namespace cendro
