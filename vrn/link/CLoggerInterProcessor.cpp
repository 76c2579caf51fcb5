#include "vrn/link/CLoggerInterProcessor.h"

#include <algorithm>
#include <utility>

#include "base/fourcc.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/os.h"

namespace {

using vrn::wire::kLogEntrySize;

constexpr uint32_t kRingTag = base::FourCc("\0LOG");

}  // namespace

CLoggerInterProcessor::CLoggerInterProcessor(VPrintFunction console, VSNPrintFunction formatter,
                                             bool cacheable)
    : CLogger(console, formatter) {
  parked = outputs;
  pool = {};
  index = 0;
  lastentry = 0;
  ch = nullptr;
  cached = cacheable;
}

CLoggerInterProcessor::~CLoggerInterProcessor() {
  if (!pool) return;
  outputs = parked;
  chanMan->Unregister(std::exchange(ch, nullptr));
  CSharedMemory::instance->FreeSynchronous(std::exchange(pool, {}));
}

void CLoggerInterProcessor::Channel(CChannelManager* manager, int channel_index) {
  IOProcessorChannel* const channel = manager->RegisterByIndex(channel_index, nullptr, nullptr);
  if (!channel) return;
  const size_t size = manager->Size(channel_index) * kLogEntrySize;
  const hal::Address ring = CSharedMemory::instance->MallocSynchronous(size, kRingTag);
  const auto bytes = vrn::ResolveHostMemory(ring, size);
  if (!bytes) {
    CSharedMemory::instance->FreeSynchronous(ring);
    manager->Unregister(channel);
    return;
  }

  pool = ring;
  pool_text = reinterpret_cast<char*>(bytes->data());
  lastentry = size - kLogEntrySize;
  index = 0;
  chanMan = manager;
  ch = channel;
  outputs = {PrintInterProcessor, LogInterProcessor, DebugInterProcessor, ErrorInterProcessor,
             AssertInterProcessor};
}

int CLoggerInterProcessor::ExcPrintInterProcessor(const char* format, ...) {
  if (!ch) return 0;
  chanMan->DoorBellUnthrottle();
  va_list arguments;
  va_start(arguments, format);
  const int length = SendText(LineType::kPrint, format, arguments);
  va_end(arguments);
  return length;
}

int CLoggerInterProcessor::PrintInterProcessor(const char* format, va_list arguments) {
  return SendText(LineType::kPrint, format, arguments);
}

int CLoggerInterProcessor::LogInterProcessor(const char* format, va_list arguments) {
  return SendText(LineType::kLog, format, arguments);
}

int CLoggerInterProcessor::DebugInterProcessor(const char* prefix, const char* source, size_t line,
                                               const char* format, va_list arguments) {
  return SendLine(LineType::kDebug, prefix, source, line, format, arguments);
}

int CLoggerInterProcessor::ErrorInterProcessor(const char* prefix, const char* source, size_t line,
                                               const char* format, va_list arguments) {
  return SendLine(LineType::kError, prefix, source, line, format, arguments);
}

int CLoggerInterProcessor::AssertInterProcessor(const char* prefix, const char* source, size_t line,
                                                const char* format, va_list arguments) {
  return SendLine(LineType::kAssert, prefix, source, line, format, arguments);
}

int CLoggerInterProcessor::SendText(LineType type, const char* format, va_list arguments) {
  const Entry entry = Claim();
  return Send(entry, vsnprint(entry.text, kLogEntrySize, format, arguments), type);
}

int CLoggerInterProcessor::SendLine(LineType type, const char* prefix, const char* source,
                                    size_t line, const char* format, va_list arguments) {
  const Entry entry = Claim();
  const int length =
      BuildMessageString(entry.text, kLogEntrySize, prefix, source, line, format, arguments);
  return Send(entry, length, type);
}

CLoggerInterProcessor::Entry CLoggerInterProcessor::Claim() {
  const os::InterruptsMasked masked;
  const size_t offset = std::exchange(index, index == lastentry ? 0 : index + kLogEntrySize);
  return {pool + offset, pool_text + offset};
}

int CLoggerInterProcessor::Send(const Entry& entry, int formatted_length, LineType type) {
  if (formatted_length <= 0) return 0;
  const uint32_t length = std::min<uint32_t>(formatted_length, kLogEntrySize);
  if (cached) WriteBackDataCacheRange(entry.address, length);
  IOProcessorChannelUnidirectionalSend(ch, {entry.address, length, std::to_underlying(type)});
  return length;
}
