// The writing of a crash log.
//
// It runs with interrupts masked and takes no lock, so the list of sections only ever grows, and by
// complete nodes. A crash inside a section writer comes back here and closes the log as it stands.
#include "kernel/endpoints/crashlog.h"

#include <algorithm>
#include <atomic>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "kernel/core/heap.h"
#include "kernel/core/lock.h"
#include "kernel/core/mc.h"
#include "kernel/core/scheduler.h"
#include "kernel/endpoints/crashlog_internal.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

namespace kernel::crashlog {
namespace {

using namespace wire::crashlog;

/// The sections that kernel parts and drivers have registered, in that order.
class SectionList {
 public:
  // The lock only keeps two registrations apart; readers do not take it.
  MRL_status Add(const Section& section) {
    LockGuard guard(lock_);
    std::atomic<Node*>* link = &first_;
    // Walks the links rather than the nodes, so it ends at the pointer to fill in: `first_` for an
    // empty list, else the last node's `next`.
    for (Node* node; (node = *link) != nullptr; link = &node->next) {
      const Section& known = node->section;
      if (known.id.tag == section.id.tag && known.writer == section.writer &&
          known.argument == section.argument) {
        return MRL_ST_OK;
      }
    }
    *link = new (std::nothrow) Node{section};
    // After a failed allocation the link holds null, as it did before, so the list is unchanged.
    return *link != nullptr ? MRL_ST_OK : MRL_ST_NO_MEMORY;
  }

  template <typename Visitor>
  void ForEach(Visitor visit) const {
    // Needs no lock, because a node is linked only once it is constructed and is never removed. A
    // crash in the middle of a registration sees the list with or without the new node.
    for (const Node* node = first_; node != nullptr; node = node->next) visit(node->section);
  }

 private:
  struct Node {
    Section section;
    std::atomic<Node*> next = nullptr;
  };

  mrl_lock lock_;
  std::atomic<Node*> first_ = nullptr;
};

/// Lays a log out in the crash buffer. The header is kept here and copied out at each change, since
/// the host can write to the buffer too.
class LogBuffer {
 public:
  // Resetting the header also forgets a log in the former buffer, so `holds_log` turns false.
  void Assign(std::span<std::byte> buffer) {
    buffer_ = buffer;
    header_ = {};
  }
  std::span<std::byte> bytes() const { return buffer_; }
  std::span<std::byte> log() const { return buffer_.first(header_.used); }
  bool holds_log() const { return header_.magic == kMagic; }
  bool is_open() const { return reason::kWriting.in(header_.reason); }

  // The writing flag is set from the start, so a log that is cut short can be told from a finished
  // one.
  void Open(Kind kind) {
    truncated_ = false;
    header_ = {};
    header_.magic = kMagic;
    header_.version = kVersion;
    header_.used = sizeof(Header);
    header_.reason = reason::kKind.of(kind) | reason::kWriting.mask();
    header_.state = kOpen;
    StoreHeader();
  }

  void Append(const Section& section) {
    // Holds back room for the second header that `Close` puts at the end.
    const size_t end = base::AlignDown<size_t>(buffer_.size() - sizeof(Header), kSectionAlignment);
    const std::span<std::byte> space = buffer_.subspan(header_.used, end - header_.used);
    if (space.size() < sizeof(SectionHeader)) return MarkTruncated();

    const std::span<std::byte> payload = space.subspan(sizeof(SectionHeader));
    // A writer may claim more than it was given; the claim is cut to the space there was.
    const size_t written = std::min(section.writer(section.argument, payload), payload.size());
    // A completely filled payload counts as truncated, since it cannot be told from one that had
    // more to say.
    if (written == payload.size()) MarkTruncated();
    // Nothing but payload space has been touched so far, so an empty section leaves no trace in
    // the layout.
    if (written == 0) return;

    const size_t padded = base::AlignUp<size_t>(written, kSectionAlignment);
    std::ranges::fill(payload.subspan(written, padded - written), std::byte{0});
    const SectionHeader fields{.tag = section.id.tag,
                               .reserved = kFillWord,
                               .version = section.id.version,
                               .size = static_cast<uint32_t>(sizeof(SectionHeader) + padded)};
    std::ranges::copy(base::BytesOf(fields), space.begin());
    // Comes last, so `used` covers complete sections only. If the writer crashes, `used` still
    // ends before its section, and the log can be closed there.
    header_.used += fields.size;
    StoreHeader();
  }

  // Only `Close` moves this flag into the header, and `Open` resets it, so a call between logs has
  // no effect on the next one.
  void MarkTruncated() { truncated_ = true; }

  void NoteSecondCrash(const Crash& crash) {
    header_.second_kind = std::to_underlying(crash.kind);
    header_.reason |= reason::kSecondCrash.mask();
    if (crash.frame != nullptr) header_.second_pc = crash.frame->elr;
    StoreHeader();
  }

  // Ends the log with a copy of its header, and `used` counts both. If a header took 64 bytes, a
  // log of 1000 bytes would get its copy at offset 1000 and end at 1064.
  void Close() {
    const size_t closing_copy = header_.used;
    header_.used += sizeof(Header);
    header_.reason = reason::kWriting.with(header_.reason, false);
    header_.reason = reason::kTruncated.with(header_.reason, truncated_);
    header_.state = kClosed;
    StoreHeader();
    StoreHeader(closing_copy);
  }

  void Erase() {
    header_ = {};
    truncated_ = false;
    if (buffer_.empty()) return;
    StoreHeader();
    // Written back so that the host sees the erased header too. The old sections stay in memory,
    // but no header describes them.
    MRL_cache_clean(buffer_.data(), sizeof(Header));
  }

 private:
  // Repeats the fill byte in all four bytes of a word: 0x12 would give 0x12121212.
  static constexpr uint32_t kFillWord = std::to_integer<uint32_t>(kFill) * 0x01010101;

  void StoreHeader(size_t offset = 0) {
    std::ranges::copy(base::BytesOf(header_), buffer_.subspan(offset).begin());
  }

  std::span<std::byte> buffer_;
  Header header_{};
  bool truncated_ = false;
};

/// Keeps the way to the buffer open: the fabric awake, and host memory cacheable.
class BufferAccess {
 public:
  // The gate comes first and is let go last, so the fabric is awake for as long as the hold lasts.
  BufferAccess() {
    SetWakeGate(true);
    _mrl_mc_transients_hold();
  }

  /// For a log that the system outlives. After a crash both stay held.
  void Release() {
    _mrl_mc_transients_release();
    SetWakeGate(false);
  }

 private:
  static void SetWakeGate(bool hold) {
    if (const auto hook = kImageConfig.hooks.crashlog_wake_gate) hook(hold);
  }
};

class CrashLog {
 public:
  SectionList& sections() { return sections_; }
  LogBuffer& buffer() { return buffer_; }
  const Crash& first_crash() const { return first_; }

  // The nesting count picks the work: the first crash writes the log, a second is noted in it, and
  // the third to fifth only return. A sixth stops the processor.
  MRL_status Write(const Crash& crash) {
    if (nesting_ >= kMaxNesting) hal::Stop();
    // Raised before anything is written, so a crash during the writing comes in as the second one.
    const unsigned earlier_crashes = nesting_++;
    if (earlier_crashes == 0) first_ = crash;
    if (earlier_crashes == 1) second_ = crash;

    const bool has_buffer = !buffer_.bytes().empty();
    if (has_buffer && earlier_crashes == 0) WriteFirst();
    if (has_buffer && earlier_crashes == 1) WriteSecond();

    // These point into the caller's frame and are dead once it returns, while `first_` is kept for
    // later questions.
    if (earlier_crashes == 0) {
      first_.format = nullptr;
      first_.arguments = nullptr;
    }
    // A fatal crash leaves the count raised, so any later crash is treated as a second one, even
    // after this call has returned.
    if (IsSurvivable(crash.kind)) nesting_ = earlier_crashes;
    return has_buffer ? MRL_ST_OK : MRL_ST_NOT_INITIALIZED;
  }

  // A log that is still being written is left alone.
  void Clear() {
    if (buffer_.is_open()) return;
    buffer_.Erase();
    first_ = {};
    second_ = {};
  }

 private:
  static constexpr unsigned kMaxNesting = 5;

  // Relies on the order of the kinds: `kSnapshot` and all after it let the system go on.
  static bool IsSurvivable(Kind kind) { return kind >= Kind::kSnapshot; }

  void WriteFirst() {
    BufferAccess access;
    buffer_.Open(first_.kind);
    // The core sections go first, so registered ones can only use the space that these leave.
    for (const Section& section : CoreSections()) buffer_.Append(section);
    sections_.ForEach([this](const Section& section) { buffer_.Append(section); });
    buffer_.Close();
    // Must come before the send, or the host could read memory that the cache has not yet written
    // back.
    MRL_dcache_clean_invalidate_whole();
    _mrl_crashlog_send(buffer_.log());
    if (const auto complete = kImageConfig.hooks.crashlog_complete) complete();

    // A count above one here means that a fatal crash came in during the log and returned. The
    // interrupted code must not carry on.
    if (nesting_ > 1) hal::Stop();
    if (IsSurvivable(first_.kind)) access.Release();
  }

  void WriteSecond() {
    // The first crash may have failed before it opened a log; then there is no header to add to.
    if (!buffer_.holds_log()) return;
    buffer_.NoteSecondCrash(second_);
    // Still open means that the second crash hit while sections were being written.
    if (buffer_.is_open()) buffer_.Close();
    MRL_dcache_clean_invalidate_whole();
    _mrl_crashlog_send(buffer_.bytes());
  }

  SectionList sections_;
  LogBuffer buffer_;
  Crash first_;
  Crash second_;
  unsigned nesting_ = 0;
};

// Initialised at compile time, so a crash before any constructors have run finds it usable.
constinit CrashLog crash_log;

}  // namespace

const Crash& FirstCrash() { return crash_log.first_crash(); }

void Clear() { crash_log.Clear(); }

}  // namespace kernel::crashlog

using kernel::crashlog::crash_log;
using kernel::wire::crashlog::kMinimumSize;

extern "C" {
// Nothing here reads it, so the attribute keeps it in the image, under an unmangled name.
[[gnu::used]] constinit kernel::wire::crashlog::Location _mrl_crashlog_location{};
}

MRL_status MRL_crashlog_register_handler(uint32_t tag, uint32_t version, mrl_crashlog_writer writer,
                                         void* argument) {
  if (writer == nullptr) return MRL_ST_BAD_ARGUMENT;
  return crash_log.sections().Add({{tag, version}, writer, argument});
}

void _mrl_crashlog_mark_truncated() { crash_log.buffer().MarkTruncated(); }

MRL_status MRL_crashlog_init() {
  if (kernel::crashlog::HasOfferedBuffer()) return MRL_ST_OK;
  const kernel::CrashLogConfig& config = kernel::kImageConfig.endpoints.crashlog;
  if (!config._mrl_crashlog_local_buffer.empty())
    return _mrl_crashlog_set_buffer(config._mrl_crashlog_local_buffer);
  // Checked before allocating, because a refusal by `_mrl_crashlog_set_buffer` would leave the
  // memory without an owner.
  if (config._mrl_crashlog_requested_size < kMinimumSize) return MRL_ST_TOO_SMALL;
  auto* memory = static_cast<std::byte*>(malloc(config._mrl_crashlog_requested_size));
  if (memory == nullptr) return MRL_ST_NO_MEMORY;
  return _mrl_crashlog_set_buffer({memory, config._mrl_crashlog_requested_size});
}

MRL_status _mrl_crashlog_set_buffer(std::span<std::byte> buffer) {
  if (buffer.data() == nullptr && !buffer.empty()) return MRL_ST_BAD_ARGUMENT;
  if (buffer.data() != nullptr && buffer.size() < kMinimumSize) return MRL_ST_TOO_SMALL;
  std::ranges::fill(buffer, kernel::wire::crashlog::kFill);
  // The slow fill is done by now. Masking keeps an interrupt handler from crashing between the
  // change of buffer and the change of location.
  kernel::InterruptsMasked masked;
  crash_log.buffer().Assign(buffer);
  _mrl_crashlog_location = {};
  // Without a bus address the location stays zero, yet the buffer is still used.
  if (const auto address = buffer.empty() ? std::nullopt : hal::BusAddressOf(buffer.data())) {
    _mrl_crashlog_location = {address->value(), buffer.size()};
  }
  return MRL_ST_OK;
}

MRL_status _mrl_crashlog_write(mrl_crash_kind kind, const kernel::wire::RegisterFrame* frame,
                               const char* format, va_list* arguments) {
  // Telling the host may wake a sender. After a fatal crash no thread must ever run again, so the
  // scheduler then stays paused.
  const bool was_paused = MRL_scheduler_pause();
  // The lambda bounds the masking, so interrupts are back as they were before the scheduler
  // resumes.
  const MRL_status status = [&] {
    kernel::InterruptsMasked masked;
    return crash_log.Write({kind, frame, format, arguments});
  }();
  if (kind >= mrl_crash_kind::kSnapshot) _mrl_scheduler_resume(was_paused);
  return status;
}

mrl_crash_kind MRL_crashlog_get_crashlog_type() {
  const mrl_crash_kind kind = crash_log.first_crash().kind;
  return kind == mrl_crash_kind::kOtherException ? mrl_crash_kind::kNone : kind;
}

const kernel::wire::RegisterFrame* _crashlog_get_exception_frame(size_t* length) {
  const kernel::wire::RegisterFrame* frame = crash_log.first_crash().frame;
  if (length != nullptr) *length = frame != nullptr ? sizeof *frame : 0;
  return frame;
}
