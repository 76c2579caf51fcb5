// The host's side of endpoint 1.
#include "rig/hosts/kernel/crash_log_host.h"

#include "rig/board/failure.h"

namespace rig {

namespace crashlog = kernel::wire::crashlog;
using kernel::wire::kCrashLogEndpoint;

CrashLogHost::CrashLogHost(MailboxLink& link, HostBuffers& buffers, Core& core)
    : link_(link), buffers_(buffers), core_(core) {
  link_.Listen(kCrashLogEndpoint, [this](uint64_t word) { OnWord(word); });
}

void CrashLogHost::OnWord(uint64_t word) {
  const bool is_request = HostBuffers::IsRequest(word);
  // With no buffer yet, a word that isn't a request is an offer and is served to adopt the
  // firmware's buffer. Once there is a buffer, such a word only announces a log.
  if (is_request || !buffer_) {
    buffers_.Serve(word, buffer_, [this](uint64_t reply) { link_.Send(kCrashLogEndpoint, reply); });
  }
  if (is_request) return;
  // The offer of a buffer looks like the announcement of a log: it is one if a new log is there.
  std::optional<CrashLog> log = CrashLog::Parse(buffer_.bytes);
  // The time tells logs apart: a word that finds the same log as last time adds nothing. Only the
  // latest entry is compared.
  if (log && (logs_.empty() || logs_.back().time() != log->time())) logs_.push_back(*log);
}

void CrashLogHost::Request(crashlog::Request request) {
  link_.Send(kCrashLogEndpoint, std::to_underlying(request));
}

CrashLog CrashLogHost::Snapshot() {
  // Counted before the request goes out, so that only a log added after it can end the wait.
  const size_t before = logs_.size();
  Request(crashlog::Request::kWrite);
  link_.board().RunUntil([&] { return logs_.size() > before; }, kReplyLimit, "a crash log");
  return logs_.back();
}

CrashLog CrashLogHost::Stop() {
  Request(crashlog::Request::kWriteAndStop);
  return AwaitCrash();
}

void CrashLogHost::Clear() { Request(crashlog::Request::kClear); }

CrashLog CrashLogHost::AwaitCrash(Duration limit) {
  constexpr Duration kLastWordsTime = 100us;
  // Must precede the run below, in which the stop happens.
  core_.ExpectStop();
  link_.board().RunUntil([this] { return core_.state() == Core::State::kStopped; }, limit,
                         "the co-processor's stop");
  link_.board().RunFor(kLastWordsTime);
  // Reads the buffer itself and not logs_, so a log counts even if its announcement never arrived.
  std::optional<CrashLog> log = Inspect();
  if (!log) Fail("%s stopped without a crash log", core_.image().name.c_str());
  return *log;
}

std::optional<CrashLog> CrashLogHost::Inspect() const {
  if (buffer_) return CrashLog::Parse(buffer_.bytes);
  Bus& bus = link_.board().bus();
  // Without an agreed buffer, the image's own symbol tells where the log lies. A place that the
  // bus can't resolve yields no log instead of a failure.
  const auto place = bus.Load<crashlog::Location>(core_.Symbol("_mrl_crashlog_location").address);
  const auto bytes = bus.TryBytes(place.address, place.size);
  return bytes ? CrashLog::Parse(*bytes) : std::nullopt;
}

}  // namespace rig
