// What crosses between the hub and a peer. A message is one SPUMessageHeader and then one or more
// records, each an SPUReportHeader and its payload. Times are microseconds of the hub's timebase.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace spu {

enum class ReportClass : uint8_t {
  kData = 0,
  kRequest = 1,  ///< The payload is a u32 0, then the input.
  kReply = 2,    ///< The payload is a u32 status, then the reply.
  kSharedMemoryRequest = 3,
  kDataToAcknowledge = 4,
  kAcknowledgement = 5,
};

/// The most that the reply to a plain request holds.
inline constexpr size_t kMaxReplyLength = 228;

namespace report_type {
inline constexpr uint16_t kReplyBit = 0x80;  ///< Added to a request's type in its reply.
inline constexpr uint16_t kAnnouncement = 0xC0;
inline constexpr uint16_t kEvent = 196;
inline constexpr uint16_t kAnalytics = 212;
}  // namespace report_type

}  // namespace spu

struct SPUReportHeader {
  static constexpr uint8_t kVersion = 2;
  static constexpr base::Field kClass{.shift = 4, .width = 4};
  /// In `flags`, over the class's top bit: this report is the reason why the host was woken.
  static constexpr base::Bit kWokeHost{7};

  base::Le<uint32_t> length;  ///< Of the payload.
  uint8_t version = kVersion;
  uint8_t flags = 0;
  base::Le<uint16_t> type;
  base::Le<uint16_t> argument;  ///< The sequence number of a request and of its reply.
  base::Le<uint64_t> timestamp;
  base::Le<uint16_t> reserved;
  base::Le<uint32_t> max_reply_length;

  constexpr spu::ReportClass report_class() const { return kClass.as<spu::ReportClass>(flags); }
};
static_assert(sizeof(SPUReportHeader) == 24 && offsetof(SPUReportHeader, timestamp) == 10);

struct SPUMessageHeader {
  static constexpr uint8_t kFormat = 2;

  uint8_t format = kFormat;
  base::Le<uint16_t> count;  ///< The sender's running number.
  std::byte reserved[5] = {};
  base::Le<uint64_t> timestamp;
};
static_assert(sizeof(SPUMessageHeader) == 16);

namespace spu::wire {

/// Sent once by each service that has a host endpoint.
struct Announcement {
  char name[32];
  base::Le<uint32_t> index;
  base::Le<uint32_t> flags;
  base::Le<uint32_t> reserved;
};
static_assert(sizeof(Announcement) == 44);

/// The payload of a request whose input and reply lie in host memory.
struct SharedMemoryRequest {
  base::Le<uint32_t> reserved;
  base::Le<uint64_t> output_address;
  base::Le<uint64_t> input_address;
  base::Le<uint32_t> output_size;
  base::Le<uint32_t> input_size;
};
static_assert(sizeof(SharedMemoryRequest) == 28);

/// Follows the status in the reply to it.
struct SharedMemoryReply {
  static constexpr uint64_t kNoBuffer = UINT64_MAX;

  base::Le<uint64_t> output_address;
  base::Le<uint64_t> reserved0;
  base::Le<uint32_t> length;
  base::Le<uint32_t> reserved1;
};
static_assert(sizeof(SharedMemoryReply) == 24);

}  // namespace spu::wire
