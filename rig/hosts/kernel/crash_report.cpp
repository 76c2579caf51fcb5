// A crash log as text.
#include <algorithm>
#include <cinttypes>
#include <ranges>

#include "base/fourcc.h"
#include "rig/board/failure.h"
#include "rig/cores/core.h"
#include "rig/hosts/kernel/crash_log.h"

namespace rig {
namespace {

using namespace kernel::wire::crashlog;
using kernel::wire::BacktraceMarker;
using kernel::wire::RegisterFrame;

// The switch has no default, so a compiler can warn when a new kind lacks a name. Values come raw
// from the log and may match no enumerator; those end up as "unknown".
const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kNone:
      return "none";
    case Kind::kUndefinedInstruction:
      return "undefined instruction";
    case Kind::kSupervisorCall:
      return "supervisor call";
    case Kind::kInstructionAbort:
      return "instruction abort";
    case Kind::kDataAbort:
      return "data abort";
    case Kind::kIrq:
      return "IRQ";
    case Kind::kFiq:
      return "FIQ";
    case Kind::kNmi:
      return "NMI";
    case Kind::kOtherException:
      return "unclassified exception";
    case Kind::kSystemError:
      return "system error";
    case Kind::kAbort:
      return "abort";
    case Kind::kInterruptUnit:
      return "fatal interrupt";
    case Kind::kHostStop:
      return "stopped by the host";
    case Kind::kSnapshot:
      return "snapshot for the host";
  }
  return "unknown";
}

/// Null for an entry that is an address.
const char* WhyBacktraceEnds(uint64_t entry) {
  switch (static_cast<BacktraceMarker>(entry)) {
    case BacktraceMarker::kNoRoom:
      return "no room for more";
    case BacktraceMarker::kNullFramePointer:
      return "null frame pointer";
    case BacktraceMarker::kUnmappedFrame:
      return "frame pointer outside memory";
    case BacktraceMarker::kNotExecutable:
      return "return address outside the code";
  }
  return nullptr;
}

std::string DescribeBacktrace(std::span<const uint64_t> entries, const Core& core) {
  // Only the last entry can be a marker. It is taken off before the addresses are formatted, since
  // it has no symbol, and its meaning is added as a closing line.
  const char* end = entries.empty() ? nullptr : WhyBacktraceEnds(entries.back());
  if (end == nullptr) return core.FormatBacktrace(entries);
  return core.FormatBacktrace(entries.first(entries.size() - 1)) + Format("    (%s)\n", end);
}

/// A log without a register frame is traced from within its own writer, which is of no interest.
std::string WithoutLogWriter(const std::string& backtrace) {
  // Everything up to and including the last line that names the writer is cut. If the name is
  // absent, `writer` is npos, the search from there finds nothing either, and the text comes back
  // unchanged.
  const size_t writer = backtrace.rfind("_mrl_crashlog_write");
  const size_t line_end = backtrace.find('\n', writer);
  return line_end == std::string::npos ? backtrace : backtrace.substr(line_end + 1);
}

std::string DescribeHeading(const CrashLog& log, const Core& core) {
  std::string text = Format("Crash log of %s: %s (reason %#x)\n", core.image().name.c_str(),
                            NameOf(log.kind()), log.header().reason);
  std::string message = log.message();
  // The quotation mark should close on the same line, so one trailing newline is removed.
  if (message.ends_with('\n')) message.pop_back();
  if (!message.empty()) text += "  \"" + message + "\"\n";
  // A log without a time section is shown as at time 0.
  const Duration uptime =
      std::chrono::microseconds(base::ToMicros(base::Ticks(log.time().value_or(0))).count());
  text += "  " + log.banner() + ", at " + ToString(uptime) + "\n";
  if (const std::optional<Kind> second = log.second_crash()) {
    text += Format("  Then a second crash: %s\n", NameOf(*second));
    // The single address is passed as a backtrace of one entry to get its symbol. A `second_pc` of
    // 0 counts as not recorded.
    if (const uint64_t pc = log.header().second_pc) text += core.FormatBacktrace({&pc, 1});
  }
  if (log.is_truncated()) text += "  The buffer was too small for all of the log.\n";
  return text;
}

std::string DescribeRegisters(const RegisterFrame& frame) {
  constexpr size_t kPerLine = 4;
  // The line is left open on purpose: the loop below starts with a newline, because register 0 is
  // also the first of a row.
  std::string text = Format("Registers:\n  pc  %016" PRIx64 "  sp  %016" PRIx64 "  far %016" PRIx64
                            "  esr %08x  psr %08" PRIx64,
                            frame.elr, frame.sp, frame.fault_address, frame.esr, frame.spsr);
  for (size_t i = 0; i < std::size(frame.x); ++i) {
    // A new row begins at every fourth register, so x0, x4 and x8 each follow a newline. The
    // closing newline is added on return.
    text += Format("%s  x%-2zu %016" PRIx64, i % kPerLine == 0 ? "\n" : "", i, frame.x[i]);
  }
  return text + "\n";
}

std::string DescribeThread(const CrashLog::Thread& thread, const Core& core) {
  // Indexed by the state's number in the thread record, so the order must follow the kernel's
  // numbering.
  constexpr const char* kStates[] = {"runnable", "suspended", "parked", "waits for a semaphore",
                                     "waits for a lock"};
  const ThreadRecord& record = thread.record;
  const char* state =
      record.state < std::size(kStates) ? kStates[record.state] : "in no known state";
  // The current thread is called running whatever state its record holds.
  std::string text = Format("  \"%s\" %s, priority %u", thread.name.c_str(),
                            thread.is_current ? "running" : state, record.effective_priority);
  // The thread's own priority is shown only when the effective one differs from it.
  if (record.effective_priority != record.base_priority) {
    text += Format(" (its own: %u)", record.base_priority);
  }
  text +=
      Format(", stack %" PRIu64 " of %" PRIu64 " bytes\n", record.stack_used, record.stack_size);
  return text + DescribeBacktrace(thread.backtrace, core);
}

std::string DescribeMessages(std::span<const LoggedMessage> messages) {
  constexpr size_t kShown = 8;
  std::string text;
  // last() requires a count no larger than the span, hence the minimum. Of 20 messages, those at
  // index 12 to 19 are printed; of 5, all are.
  for (const LoggedMessage& entry : messages.last(std::min(messages.size(), kShown))) {
    // The direction is packed into the time field of the entry, so that field is not a plain time.
    const bool sent = kDirection.as<Direction>(entry.time) == Direction::kSent;
    text += Format("  %s endpoint %2" PRIu64 "  0x%016" PRIx64 "\n",
                   sent ? "to host   " : "from host ", entry.endpoint, entry.message);
  }
  // Without messages the heading is left out as well.
  return text.empty() ? text : "Latest messages:\n" + text;
}

}  // namespace

std::string CrashLog::Report(const Core& core) const {
  std::string text = DescribeHeading(*this, core);
  // Registers are optional: a log without that section goes straight to the backtrace.
  if (const auto frame = registers()) text += DescribeRegisters(*frame);
  // The filter can run on every log, because a backtrace that doesn't name the writer passes
  // through whole.
  text += "Backtrace:\n" + WithoutLogWriter(DescribeBacktrace(backtrace(), core)) + "Threads:\n";
  for (const Thread& thread : threads()) text += DescribeThread(thread, core);
  text += DescribeMessages(mailbox_messages()) + "Sections:";
  // Lists every section by tag in the order of the log, including those that the report doesn't
  // otherwise read.
  for (const Section& section : sections_) {
    text += Format(" %s", base::FourCcText(section.tag).data());
  }
  return text + "\n";
}

}  // namespace rig
