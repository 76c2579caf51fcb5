// The crash log of endpoint 1: a header, tagged sections, and a closing copy of the header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/fourcc.h"
#include "kernel/wire/endpoints.h"

namespace kernel::wire::crashlog {

inline constexpr uint32_t kMagic = 0x434C4845;
inline constexpr uint32_t kVersion = 0x301;
inline constexpr uint32_t kMinimumSize = 1024;
inline constexpr uint32_t kSectionAlignment = 16;
inline constexpr std::byte kFill{0xEF};

/// Why a log was written. From `kSnapshot` up the co-processor carries on.
enum class Kind : uint32_t {
  kNone = 0,
  kUndefinedInstruction = 1,
  kSupervisorCall = 2,
  kInstructionAbort = 3,
  kDataAbort = 4,
  kIrq = 5,
  kFiq = 6,
  kNmi = 7,
  kOtherException = 9,
  kSystemError = 10,
  kAbort = 32,
  kInterruptUnit = 33,
  kHostStop = 34,
  kSnapshot = 64,
};

/// The host's requests. Any other word is a reply to a buffer request.
enum class Request : uint64_t { kWriteAndStop = 34, kWrite = 64, kClear = 0x10000 };
inline constexpr base::Field kRequest{.shift = 0, .width = 56};

namespace reason {
inline constexpr base::Field kKind{.shift = 0, .width = 8};
inline constexpr base::Bit kWriting{8}, kSecondCrash{9}, kTruncated{11};
}  // namespace reason

inline constexpr uint32_t kOpen = 0xFFFFFFFF, kClosed = 0;

struct Header {
  uint32_t magic;
  uint32_t version;
  uint32_t used;  ///< Bytes, both headers included.
  uint32_t reason;
  uint64_t second_pc;
  uint32_t second_kind;
  uint32_t state;  ///< `kOpen` or `kClosed`.
};
static_assert(sizeof(Header) == 32 && offsetof(Header, second_pc) == 16);

/// What the image's `_mrl_crashlog_location` holds: where a debugger finds the crash buffer.
struct Location {
  uint64_t address;  ///< Physical.
  uint64_t size;
};

struct SectionHeader {
  uint32_t tag;       ///< The first character is the highest byte.
  uint32_t reserved;  ///< Keeps the buffer's fill.
  uint32_t version;
  uint32_t size;  ///< Bytes, with this header and the padding.
};
static_assert(sizeof(SectionHeader) == 16);

struct SectionId {
  uint32_t tag;
  uint32_t version;
};
inline constexpr SectionId kMessageSection{base::FourCc("Cstr"), 0x101};
inline constexpr SectionId kVersionSection{base::FourCc("Cver"), 0x200};
inline constexpr SectionId kTimeSection{base::FourCc("Ctim"), 0x100};
inline constexpr SectionId kRegistersSection{base::FourCc("Crg8"), 0x400};
inline constexpr SectionId kCallStackSection{base::FourCc("Ccst"), 0x400};
inline constexpr SectionId kMailboxSection{base::FourCc("Cmbx"), 0x300};
inline constexpr SectionId kMemoryMapSection{base::FourCc("Ccdp"), 0x200};
inline constexpr SectionId kThreadsSection{base::FourCc("Cmrl"), 0x300};
inline constexpr SectionId kStatisticsSection{base::FourCc("Csta"), 0x100};

/// "Cstr": this count, then the text.
inline constexpr uint32_t kMessageCount = 1;

/// "Cver": the image's identifier, then the banner.
inline constexpr size_t kIdentifierSize = 16;

/// "Crg8": this, then a `RegisterFrame`.
struct RegistersHeader {
  uint32_t kind;
  uint32_t frame_size;
};

/// "Ccst": this, then 64-bit code addresses, innermost first.
struct CallStackHeader {
  uint32_t reserved;
  uint32_t flags;
};
inline constexpr uint32_t kThreadStack = 0x80000000, kHandlerStack = 0xC0000000;

/// "Cmbx": this, then `LoggedMessage`s, oldest first.
struct MailboxState {
  uint32_t inbound_control;
  uint32_t inbound_mask;
  uint32_t outbound_control;
  uint32_t outbound_doorbell;
  uint32_t read_status;
  uint32_t log_mask;
  uint32_t route;
};
static_assert(sizeof(MailboxState) == 28);

namespace read_status {
inline constexpr uint32_t kMaskNotReady = 1, kDoorbellNotReady = 2, kNoDoorbell = 4;
}

struct LoggedMessage {
  uint64_t endpoint;
  uint64_t message;
  uint64_t time;  ///< Ticks, but for `kDirection`.
};
inline constexpr base::Field kDirection{.shift = 0, .width = 2};
enum class Direction : uint8_t { kSent = 0, kReceived = 1 };

/// "Ccdp": a list of these.
struct [[gnu::packed]] MemoryRange {
  uint64_t virtual_address;
  uint64_t physical_address;
  uint32_t size;
};
static_assert(sizeof(MemoryRange) == 20);

/// "Cmrl": one a thread, each followed by `frame_count` 64-bit code addresses.
struct ThreadRecord {
  uint32_t index;  ///< With `kCurrentThread`.
  uint32_t base_priority;
  uint32_t effective_priority;
  uint32_t state;
  uint64_t wait_object;
  uint64_t stack_size;
  uint64_t stack_used;
  uint32_t frame_count;
  char name[28];
};
static_assert(sizeof(ThreadRecord) == 72);
inline constexpr base::Bit kCurrentThread{31};

/// "Csta".
struct [[gnu::packed]] Statistics {
  uint64_t sleep_count;
  uint64_t wake_count;
  uint8_t duty_cycle_percent;
};
static_assert(sizeof(Statistics) == 17);

}  // namespace kernel::wire::crashlog
