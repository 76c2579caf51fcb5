// The reading of a crash log.
#include "rig/hosts/kernel/crash_log.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "rig/hosts/kernel/text_field.h"

namespace rig {
namespace {

using namespace kernel::wire::crashlog;

std::span<const std::byte> After(std::span<const std::byte> bytes, size_t skipped) {
  // The skip is clamped because subspan() past the end is undefined. A missing or short payload
  // thus becomes an empty span, and callers need no check of their own.
  return bytes.subspan(std::min(skipped, bytes.size()));
}

template <typename Record>
std::vector<Record> RecordsIn(std::span<const std::byte> bytes) {
  std::vector<Record> records;
  // The next offset follows from the number of records read so far, and the first load that fails
  // ends the loop. Twenty bytes of 8-byte records give two, and the last four bytes are dropped.
  while (const auto record = base::Load<Record>(bytes, records.size() * sizeof(Record))) {
    records.push_back(*record);
  }
  return records;
}

}  // namespace

std::optional<CrashLog> CrashLog::Parse(std::span<const std::byte> buffer) {
  const auto header = base::Load<Header>(buffer);
  if (!header || header->magic != kMagic || header->version != kVersion) return std::nullopt;
  // `used` covers both the opening header and its closing copy, so a smaller value can't be a
  // whole log. The check also keeps the subtraction below from wrapping around.
  if (header->state != kClosed || header->used < 2 * sizeof(Header)) return std::nullopt;
  const size_t end = header->used - sizeof(Header);
  const auto closing = base::Load<Header>(buffer, end);
  // The closing copy must repeat the length, which ties it to this header and not to an older log
  // in the same buffer.
  if (!closing || closing->magic != kMagic || closing->used != header->used) return std::nullopt;

  CrashLog log;
  log.header_ = *header;
  // Walks the bytes between the two headers. The sections must fill them exactly, and one bad size
  // rejects the whole log.
  for (auto rest = buffer.first(end).subspan(sizeof(Header)); !rest.empty();) {
    const auto section = base::Load<SectionHeader>(rest);
    // A section's size includes its own header. A size of 0 would keep the loop in place forever,
    // and one beyond `rest` would run into the closing header.
    if (!section || section->size < sizeof *section || section->size > rest.size()) {
      return std::nullopt;
    }
    const auto payload = rest.first(section->size).subspan(sizeof *section);
    // The payload is copied, so the log stays valid after the firmware reuses the buffer.
    log.sections_.push_back({section->tag, section->version, {payload.begin(), payload.end()}});
    rest = rest.subspan(section->size);
  }
  return log;
}

CrashLog::Kind CrashLog::kind() const { return reason::kKind.as<Kind>(header_.reason); }

bool CrashLog::is_truncated() const { return reason::kTruncated.in(header_.reason); }

std::optional<CrashLog::Kind> CrashLog::second_crash() const {
  if (!reason::kSecondCrash.in(header_.reason)) return std::nullopt;
  return static_cast<Kind>(header_.second_kind);
}

std::span<const std::byte> CrashLog::Payload(uint32_t tag) const {
  const auto section = std::ranges::find(sections_, tag, &Section::tag);
  return section != sections_.end() ? section->payload : std::span<const std::byte>();
}

std::string CrashLog::message() const {
  // The text follows a count, which is skipped here.
  return TextOf(After(Payload(kMessageSection.tag), sizeof kMessageCount));
}

std::string CrashLog::banner() const {
  return TextOf(After(Payload(kVersionSection.tag), kIdentifierSize));
}

std::optional<uint64_t> CrashLog::time() const {
  return base::Load<uint64_t>(Payload(kTimeSection.tag));
}

std::optional<kernel::wire::RegisterFrame> CrashLog::registers() const {
  return base::Load<kernel::wire::RegisterFrame>(Payload(kRegistersSection.tag),
                                                 sizeof(RegistersHeader));
}

std::vector<uint64_t> CrashLog::backtrace() const {
  auto entries =
      RecordsIn<uint64_t>(After(Payload(kCallStackSection.tag), sizeof(CallStackHeader)));
  // At most one zero is removed, and only from the end. Zeros elsewhere stay in the result.
  if (!entries.empty() && entries.back() == 0) entries.pop_back();  // Padding.
  return entries;
}

std::vector<CrashLog::Thread> CrashLog::threads() const {
  std::vector<Thread> threads;
  std::span<const std::byte> rest = Payload(kThreadsSection.tag);
  // Records vary in length: each is followed by its own frames, so one with a `frame_count` of 3
  // takes the record plus 24 bytes.
  while (const auto record = base::Load<ThreadRecord>(rest)) {
    const auto frames = base::Slice(rest, sizeof *record, record->frame_count * sizeof(uint64_t));
    // A record whose frames are cut off ends the list, and the threads before it are kept.
    if (!frames) break;
    threads.push_back({*record, TextOf(record->name), kCurrentThread.in(record->index),
                       RecordsIn<uint64_t>(*frames)});
    rest = rest.subspan(sizeof *record + frames->size());
  }
  return threads;
}

std::vector<LoggedMessage> CrashLog::mailbox_messages() const {
  return RecordsIn<LoggedMessage>(After(Payload(kMailboxSection.tag), sizeof(MailboxState)));
}

std::vector<MemoryRange> CrashLog::memory_map() const {
  return RecordsIn<MemoryRange>(Payload(kMemoryMapSection.tag));
}

}  // namespace rig
