// A ring of system-log entries.
#include "kernel/endpoints/syslog_ring.h"

#include <algorithm>
#include <string_view>

#include "base/wire.h"
#include "hal/cpu.h"
#include "kernel/arch/cache.h"
#include "kernel/core/format.h"
#include "kernel/interrupts.h"

namespace kernel {
namespace {

using wire::syslog::EntryHeader;
namespace level_word = wire::syslog::level_word;

/// "file:line", losing the start of the file's name if need be.
void FormatOrigin(std::span<char> field, std::string_view file, int line) {
  const size_t room = field.size() - 1 - Format({}, ":%d", line);
  file.remove_prefix(file.size() - std::min(file.size(), room));
  Format(field, "%s:%d", file.data(), line);
}

}  // namespace

std::span<std::byte> SyslogRing::entry(uint32_t index) const {
  return memory_.subspan(SizeFor(index, text_size_), SizeFor(1, text_size_));
}

EntryHeader& SyslogRing::header(uint32_t index) const {
  return *reinterpret_cast<EntryHeader*>(entry(index).data());
}

void SyslogRing::Prepare(std::span<std::byte> memory, uint32_t count, uint32_t text_size) {
  InterruptsMasked masked;
  memory_ = memory;
  count_ = count;
  text_size_ = text_size;
  Reset();
}

void SyslogRing::Reset() {
  read_ = 0;
  write_ = 0;
  for (uint32_t index = 0; index < count_; ++index) header(index).word = level_word::kFree;
  MRL_cache_clean(memory_.data(), SizeFor(count_, text_size_));
}

void SyslogRing::Forget() {
  InterruptsMasked masked;
  MRL_cache_clean(memory_.data(), SizeFor(count_, text_size_));
  memory_ = {};
  count_ = 0;
  read_ = 0;
  write_ = 0;
}

uint32_t SyslogRing::Write(const LogLine& line) {
  const uint32_t index = write_;
  const std::span<std::byte> bytes = entry(index);
  const std::span text(reinterpret_cast<char*>(bytes.data()) + sizeof(EntryHeader), text_size_);
  const bool truncated = FormatV(text, line.format, *line.arguments) >= text.size();

  EntryHeader& fields = header(index);
  fields.word = line.level_word | level_word::kTruncated.of(truncated);
  fields.reserved = 0;
  FormatOrigin(fields.origin, line.file != nullptr ? line.file : "", line.line);
  MRL_cache_clean(bytes.data(), bytes.size());
  // Only now: `Free` would take an entry without its header for one that the host has read.
  write_ = Next(index);
  return index;
}

void SyslogRing::Free(uint64_t index) {
  InterruptsMasked masked;
  if (index >= count_ || index == write_) return;
  hal::MemoryBarrier();
  base::WriteOnce(header(index).word, level_word::kFree);
  while (!is_empty() && base::ReadOnce(header(read_).word) == level_word::kFree) {
    read_ = Next(read_);
  }
}

void SyslogRing::TakeEntriesOf(SyslogRing& staging) {
  const uint32_t count = std::min(staging.write_index(), count_ - 1);
  const size_t size = SizeFor(count, text_size_);
  std::ranges::copy(staging.memory_.first(size), memory_.begin());
  MRL_cache_clean(memory_.data(), size);
  staging.Reset();
  write_ = count;
}

}  // namespace kernel
