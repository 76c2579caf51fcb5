// What the firmware sends to the host on "IO_T2H". The host acknowledges a record by giving it
// back; the token tells the firmware which one it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "ombrelfw/wire/command.h"

namespace ombrel::wire {

/// Every record is sent in a buffer of this size.
inline constexpr size_t kBackChannelBuffer = 336;

struct BackChannelHeader {
  Le<uint32_t> token;  ///< Sequence number << 16 | the firmware's entry index.
  Le<uint16_t> id;     ///< An eCBryxCmdID of the 0x100, 0x300 or 0x7000 group.
  Le<uint16_t> status;
};
static_assert(sizeof(BackChannelHeader) == 8);

struct ErrorNotification {
  BackChannelHeader header;
  Le<uint32_t> channel;
  Le<uint32_t> error_low;
  Le<uint32_t> error_high;
};
static_assert(sizeof(ErrorNotification) == 20);

struct PowerControl {
  static constexpr uint32_t kNorm = 1;

  BackChannelHeader header;
  Le<uint32_t> zero;
  Le<uint32_t> norm;
};
static_assert(sizeof(PowerControl) == 16);

/// One trace point (0x102), inside a batch.
struct TraceRecord {
  std::byte unwritten0[4];
  Le<uint16_t> id;
  std::byte unwritten6[6];
  Le<uint16_t> type_code;  ///< type << 8 | code.
  std::byte unwritten14[2];
  Le<uint32_t> argument[4];
  Le<uint64_t> time_code;
  Le<uint64_t> reserved;
};
static_assert(sizeof(TraceRecord) == 48);

inline constexpr size_t kTraceBatchRecords = 64;

struct TraceBatch {
  BackChannelHeader header;
  Le<uint32_t> unwritten;
  Le<uint32_t> count;
  TraceRecord records[kTraceBatchRecords];
};
static_assert(sizeof(TraceBatch) == 3088);

struct ResetNotification {
  static constexpr uint32_t kStart = 1 << 0, kEnd = 1 << 1;
  static constexpr size_t kMaxIds = 16;
  /// In the firmware's list of ids, a place that holds none.
  static constexpr uint16_t kNoId = 0xFFFF;

  BackChannelHeader header;
  Le<uint32_t> zero;
  Le<uint32_t> phase;
  Le<uint16_t> count;
  Le<uint16_t> ids[kMaxIds];
  Le<uint16_t> rest;
};
static_assert(sizeof(ResetNotification) == 52);

/// The events of a program event.
enum class ProgramEventKind : uint32_t { kPushed = 0, kDone = 1, kAborted = 2, kReset = 3 };

struct ProgramEvent {
  BackChannelHeader header;
  Le<uint64_t> uuid;
  Le<uint32_t> programId;
  Le<uint32_t> processId;
  Le<uint32_t> procedureId;
  Le<ProgramEventKind> event;
};
static_assert(sizeof(ProgramEvent) == 32);

struct DebugEvent {
  BackChannelHeader header;
  Le<uint64_t> uuid;
  Le<uint32_t> programId;
  Le<uint32_t> processId;
  Le<uint32_t> procedureId;
  Le<uint32_t> value;
  Le<uint32_t> argument;
  Le<uint32_t> reserved;
};
static_assert(sizeof(DebugEvent) == 40);

/// A file operation of the host's file service (0x7000). The firmware sends the first 196 bytes;
/// the argument area behind them, in the same buffer, is what descriptor 0 points at.
struct FileOperation {
  enum Operation : uint32_t { kInformation = 4, kRead = 5, kWrite = 6 };
  static constexpr size_t kSentSize = 196;
  static constexpr size_t kMaxName = 128;

  BackChannelHeader header;
  Le<uint32_t> one;
  Le<Operation> operation;
  std::byte unwritten16[48];
  Le<uint32_t> descriptor_count;  ///< 1 for information, 2 for read and write.
  Le<uint64_t> argument_address;  ///< Of `name`, in this buffer.
  Le<uint32_t> argument_length;
  Le<uint32_t> zero80;
  Le<uint32_t> data_address;  ///< Read and write: the data buffer.
  Le<uint32_t> zero88;
  Le<uint32_t> data_length;
  Le<uint32_t> zero96;
  std::byte unwritten100[96];
  // The argument area.
  char name[kMaxName];  ///< Not terminated.
  Le<uint32_t> name_length;
  /// Information: the host writes the file's length here. Read: the offset. Write: the length.
  Le<uint32_t> word328;
  /// Read: the buffer's size. Write: 1 appends.
  Le<uint32_t> word332;
};
static_assert(sizeof(FileOperation) == kBackChannelBuffer && offsetof(FileOperation, name) == 196 &&
              offsetof(FileOperation, argument_address) == 68 &&
              offsetof(FileOperation, data_length) == 92 &&
              offsetof(FileOperation, word328) == 328);

}  // namespace ombrel::wire
