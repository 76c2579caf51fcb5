// The channel-command table of one controller layer, and the one dispatcher that serves every
// layer (Q8, Q4, base).
//
// A layer is a `constexpr` array of rows sorted by id. A row holds the id, the least record length
// that its handler reads or writes, whether the handler needs the channel's records, the handler
// (it decodes the record, calls the owner of the feature and encodes the reply) and the trace line.
// The dispatcher looks the id up by binary search; a record shorter than the row's least length
// answers -1 with nothing done; a row that needs the channel's records gets them only when the
// channel index (bits 0-15 of the channel word) names a channel, else -1; a row that does not (the
// camera-bus rows) reads the word itself. An id with no row goes to the next layer unchanged.
//
// Families keep their rows in their own files; a layer joins them with `JoinSortedRows`, which
// sorts at compile time, and asserts `RowsSortedUnique` on the result.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wire.h"
#include "q6isp/controller/command_result.h"
#include "q6isp/wire/command.h"

class CDSControllerBase;
struct sDSCChannelInfo;

namespace q6isp::controller {

/// What the dispatcher forms before a row's handler runs.
enum class RowNeeds : uint8_t {
  /// Nothing: the handler reads the channel word itself (the camera-bus rows).
  kRecordOnly = 0,
  /// The channel's records: the channel index must name a channel.
  kChannel = 1,
};

/// The arguments of a layer's `ChannelCommand`, passed on unchanged to the next layer.
struct ChannelCommandArgs {
  wire::uCIspCmd* command;
  uint32_t length;
  uint32_t* replyLength;
  uint32_t* detail;
};

/// One command as a row's handler sees it.
struct CommandCall {
  /// The host's record as it lies in shared memory, `length` bytes, at least the row's least
  /// length. Copy a field once, check the copy, use it.
  std::span<std::byte> record;
  uint32_t* replyLength;
  uint32_t* detail;
  uint16_t id;
  /// The whole channel word, as the trace lines print it; 0 for a record shorter than 12 bytes.
  uint32_t channelWord;
  /// Bits 0-15 of the channel word.
  uint32_t channel;
  /// The channel's record; null unless the row needs it.
  sDSCChannelInfo* info;
  /// The row's trace format (null: none).
  const char* trace;
  /// The handler printed the row's line itself, or withheld it (it failed before its operation).
  bool traced;

  uint32_t length() const { return static_cast<uint32_t>(record.size()); }

  /// The record as `Record`, in place. The row's least length covers it.
  template <typename Record>
  Record& As() {
    return *base::View<Record>(record);
  }
  template <typename Record>
  Record Copy() const {
    return *base::Load<Record>(record);
  }
  /// The handler prints no line for this command.
  void Untraced() { traced = true; }
};

namespace detail {
/// Not constexpr: reaching it while a table is built stops the build.
void RowMalformed();
}  // namespace detail

/// Number of printf conversions in a format ("%%" is none).
consteval size_t ConversionCount(const char* format) {
  size_t count = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') continue;
    if (at[1] == '%') {
      ++at;
      continue;
    }
    ++count;
  }
  return count;
}

template <class Controller>
struct CommandRow {
  using Handler = int (*)(Controller& self, CommandCall& call);

  uint16_t id = 0;
  /// Bytes from the record's start that the handler reads or writes.
  uint16_t leastLength = 0;
  RowNeeds needs = RowNeeds::kChannel;
  /// The trace has conversions of its own beyond name, channel word and failure text: the handler
  /// prints it (`Line`).
  bool tracedByHandler = false;
  Handler handler = nullptr;
  /// "[%s] CH = 0x%x ...%s\n": the controller's name, the channel word, the row's own values,
  /// then "--- FAILED!!!" or nothing. Null: no line.
  const char* trace = nullptr;
};
static_assert(sizeof(CommandRow<CDSControllerBase>) <= 32);

/// A row over the record `Record`; its least length is the record's size.
template <typename Record, class Controller>
consteval CommandRow<Controller> Row(uint16_t id, typename CommandRow<Controller>::Handler handler,
                                     const char* trace = nullptr,
                                     RowNeeds needs = RowNeeds::kChannel) {
  static_assert(sizeof(Record) <= 0xFFFF);
  // A row that needs the channel reads the channel word.
  if (needs == RowNeeds::kChannel && sizeof(Record) < sizeof(wire::sCIspControllerCmdHdrCh)) {
    detail::RowMalformed();
  }
  const size_t conversions = trace != nullptr ? ConversionCount(trace) : 0;
  // A trace line carries the name, the channel word and the failure text.
  if (trace != nullptr && conversions < 3) detail::RowMalformed();
  return {.id = id,
          .leastLength = static_cast<uint16_t>(sizeof(Record)),
          .needs = needs,
          .tracedByHandler = conversions > 3,
          .handler = handler,
          .trace = trace};
}

/// The answer of a row that does nothing but answer.
template <class Controller, int kResult>
int FixedAnswer(Controller&, CommandCall&) {
  return kResult;
}

/// A fixed answer: done (0) or failed (-1), with no line and no record read.
template <class Controller, int kResult>
consteval CommandRow<Controller> FixedRow(uint16_t id) {
  return {.id = id,
          .leastLength = sizeof(wire::uCIspCmd),
          .needs = RowNeeds::kRecordOnly,
          .handler = &FixedAnswer<Controller, kResult>};
}

/// Ids rise strictly: the table is sorted and no id has two rows.
template <class Row, size_t kCount>
consteval bool RowsSortedUnique(const std::array<Row, kCount>& rows) {
  for (size_t n = 1; n < kCount; ++n) {
    if (rows[n - 1].id >= rows[n].id) return false;
  }
  return true;
}

/// The rows of every family, one table sorted by id.
template <class Controller, size_t... kCounts>
consteval auto JoinSortedRows(const std::array<CommandRow<Controller>, kCounts>&... families) {
  std::array<CommandRow<Controller>, (kCounts + ... + 0)> rows{};
  size_t at = 0;
  ((std::ranges::copy(families, rows.begin() + at), at += families.size()), ...);
  std::ranges::sort(rows, [](const auto& a, const auto& b) { return a.id < b.id; });
  return rows;
}

/// The row of `id`, or null.
template <class Controller>
const CommandRow<Controller>* FindRow(std::span<const CommandRow<Controller>> rows, uint32_t id) {
  size_t low = 0;
  size_t high = rows.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (rows[middle].id < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < rows.size() && rows[low].id == id ? &rows[low] : nullptr;
}

/// A layer of the channel-command switch.
template <class Controller>
struct CommandLayer {
  std::span<const CommandRow<Controller>> rows;
  /// The source name of the layer's error lines.
  const char* logSource;
  /// Asked before a row that needs the channel runs; false answers 0 with nothing done (the base
  /// layer's check that the channel offers the command). Null: every command is offered.
  bool (*offered)(Controller& self, CommandCall& call) = nullptr;
};

namespace detail {
/// Logs the refusal of a record too short for its row, or of a channel that does not exist.
[[gnu::format(printf, 4, 5)]] void LogRefused(int level, const char* source, int line,
                                              const char* format, ...);
uint32_t ChannelWordOf(std::span<const std::byte> record);
}  // namespace detail

/// Serves one command at one layer: the row's result, or `next`'s (the next layer, with the same
/// arguments and flag false) for an id with no row here.
template <class Controller, typename Next>
int Dispatch(Controller& self, const CommandLayer<Controller>& layer,
             const ChannelCommandArgs& args, Next&& next) {
  *args.detail = kDetailNone;
  const std::span<std::byte> record(reinterpret_cast<std::byte*>(args.command), args.length);
  const auto header = base::Load<wire::uCIspCmd>(record);
  if (!header) return kFailed;
  const uint16_t id = header->id;
  const CommandRow<Controller>* row = FindRow(layer.rows, id);
  if (row == nullptr) return next();
  if (args.length < row->leastLength) {
    detail::LogRefused(self.DbgLevelGet(), layer.logSource, __LINE__,
                       "[%s] CMD = %#04x: %u bytes, the command needs %u\n", self.NameGet(), id,
                       args.length, row->leastLength);
    return kFailed;
  }
  const uint32_t word = detail::ChannelWordOf(record);
  CommandCall call{.record = record,
                   .replyLength = args.replyLength,
                   .detail = args.detail,
                   .id = id,
                   .channelWord = word,
                   .channel = wire::sCIspControllerCmdHdrCh::kChannel.as<uint32_t>(word),
                   .info = nullptr,
                   .trace = row->trace,
                   .traced = row->trace == nullptr || row->tracedByHandler};
  if (row->needs == RowNeeds::kChannel) {
    call.info = self.ChannelInfoGet(call.channel);
    if (call.info == nullptr) {
      detail::LogRefused(self.DbgLevelGet(), layer.logSource, __LINE__,
                         "[%s] CH = 0x%x CMD = %#04x: no such channel\n", self.NameGet(), word, id);
      return kFailed;
    }
    if (layer.offered != nullptr && !layer.offered(self, call)) return kDone;
  }
  const int result = row->handler(self, call);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  if (!call.traced) self.Print(row->trace, self.NameGet(), word, FailedText(result));
#pragma clang diagnostic pop
  return result;
}

/// Prints the row's line with the handler's own values, between the channel word and the failure
/// text. Call it once, after the operation.
template <class Controller, typename... Values>
void Line(const Controller& self, CommandCall& call, int result, Values... values) {
  call.traced = true;
  if (call.trace == nullptr) return;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  self.Print(call.trace, self.NameGet(), call.channelWord, values..., FailedText(result));
#pragma clang diagnostic pop
}

}  // namespace q6isp::controller
