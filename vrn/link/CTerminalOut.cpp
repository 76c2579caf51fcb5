// Draining and printing the log channel.
#include "vrn/link/CTerminalOut.h"

#include <algorithm>

#include "vrn/link/host_memory.h"
#include "vrn/wire/log.h"

namespace {
constexpr size_t kStackSize = 1536;
}

CTerminalOut::CTerminalOut(const char* name, CObject* parent, int priority, bool through_logger,
                           bool cached, vrn::ChannelRef channel)
    : CObject(name, parent), channel_(channel), through_logger_(through_logger), cached_(cached) {
  task_.Spawn<&CTerminalOut::Output>(this, priority, kStackSize);
}

CTerminalOut::~CTerminalOut() {
  os::Signal(stop_);
  task_.Join();
}

void CTerminalOut::ForwardSet(Sink sink, void* context) {
  sink_context_ = context;
  sink_ = sink;
}

void CTerminalOut::Print(const char* text) {
  if (!through_logger_) {
    CLogger::printInternal("%s", text);
  } else if (echo_) {
    CLogger::Print("%s", text);
  }
  if (sink_ != nullptr) sink_(sink_context_, text);
}

void CTerminalOut::Output() {
  const vrn::ChannelClient channel(channel_, received_);
  task_.ReportRunning();
  const os::Semaphore wait_list[] = {received_, stop_, 0};
  while (os::WaitAny(wait_list) != stop_) {
    while (const auto entry = IOProcessorChannelUnidirectionalReceive(channel)) PrintEntry(*entry);
  }
}

void CTerminalOut::PrintEntry(const vrn::ChannelMessage& entry) {
  if (entry.argument > static_cast<uint32_t>(vrn::wire::LogLineType::kLog)) return;
  const size_t length = std::min<size_t>(entry.length, vrn::wire::kLogEntrySize);
  const auto bytes = vrn::ResolveHostMemory(entry.address, length);
  if (!bytes) return;
  if (through_logger_ && cached_) InvalidateDataCacheRange(entry.address, length + 1);

  // The sender may reuse the entry at any time, so print a terminated copy.
  char text[vrn::wire::kLogEntrySize + 1] = {};
  std::ranges::copy(*bytes, reinterpret_cast<std::byte*>(text));
  Print(text);
}
