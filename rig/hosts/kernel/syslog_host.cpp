// The host's side of endpoint 2.
#include "rig/hosts/kernel/syslog_host.h"

#include <algorithm>
#include <cinttypes>

#include "base/wire.h"
#include "kernel/wire/syslog.h"
#include "rig/board/failure.h"
#include "rig/hosts/kernel/text_field.h"

namespace rig {

using namespace kernel::wire::syslog;
using kernel::wire::kSyslogEndpoint;

SyslogHost::SyslogHost(MailboxLink& link, HostBuffers& buffers, std::string source)
    : link_(link),
      buffers_(buffers),
      source_(std::move(source)),
      reader_(link.board(), [this] { ReadOldest(); }) {
  link_.Listen(kSyslogEndpoint, [this](uint64_t word) { OnWord(word); });
}

void SyslogHost::OnWord(uint64_t word) {
  switch (kernel::wire::message::kType.as<Type>(word)) {
    case Type::kRing:
      entry_count_ = ring::kEntryCount.in(word);
      text_size_ = ring::kTextSize.in(word);
      break;
    case Type::kEntry:
      outstanding_.push_back(kernel::wire::message::kPayload.in(word));
      most_outstanding_ = std::max(most_outstanding_, outstanding_.size());
      if (!reader_.running()) reader_.Start(read_time_);
      break;
    default:
      buffers_.Serve(word, ring_, [this](uint64_t reply) { link_.Send(kSyslogEndpoint, reply); });
  }
}

void SyslogHost::ReadOldest() {
  const uint64_t index = outstanding_.front();
  outstanding_.pop_front();
  const SyslogLine& line = lines_.emplace_back(ReadEntry(index));
  link_.board().Log(source_, line.origin + ": " + line.text + (line.truncated ? "..." : ""));
  link_.Send(kSyslogEndpoint, TypedWord(Type::kEntry, index));
  if (!outstanding_.empty()) reader_.Start(read_time_);
}

SyslogLine SyslogHost::ReadEntry(uint64_t index) const {
  const size_t size = sizeof(EntryHeader) + text_size_;
  const auto entry = base::Slice(ring_.bytes, index * size, size);
  if (index >= entry_count_ || !entry) Fail("the system log has no entry %" PRIu64, index);
  const auto header = *base::Load<EntryHeader>(*entry);
  if (header.word == level_word::kFree) Fail("system-log entry %" PRIu64 " is not written", index);
  return {.level = level_word::kLevel.as<unsigned>(header.word),
          .origin = TextOf(header.origin),
          .text = TextOf(entry->subspan(sizeof header)),
          .truncated = level_word::kTruncated.in(header.word)};
}

bool SyslogHost::Contains(std::string_view text) const {
  return std::ranges::any_of(lines_, [&](const auto& line) { return line.text.contains(text); });
}

void SyslogHost::AwaitLine(std::string_view text, Duration limit) {
  link_.board().RunUntil([&] { return Contains(text); }, limit,
                         "the log line \"" + std::string(text) + "\"");
}

void SyslogHost::Reset() {
  reader_.Stop();
  outstanding_.clear();
  ring_ = {};
}

}  // namespace rig
