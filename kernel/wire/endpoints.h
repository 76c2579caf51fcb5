// What the kernel's mailbox endpoints have in common: their numbers, the type field, and the word
// with which either side names a shared buffer.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire {

inline constexpr uint8_t kManagementEndpoint = 0;
inline constexpr uint8_t kCrashLogEndpoint = 1;
inline constexpr uint8_t kSyslogEndpoint = 2;
inline constexpr uint8_t kTraceEndpoint = 3;
inline constexpr uint8_t kIoReportEndpoint = 4;
/// Endpoints from this number up belong to the image.
inline constexpr uint8_t kFirstImageEndpoint = 6;

/// A message of endpoints 0, 1, 2 and 4.
namespace message {
inline constexpr base::Field kPayload{.shift = 0, .width = 52};
inline constexpr base::Field kType{.shift = 52, .width = 4};
/// The type's upper half, by which the system log and I/O reporting sort the host's messages.
inline constexpr base::Field kClass{.shift = 54, .width = 2};
}  // namespace message

/// Asks for a buffer (address 0), offers one, or supplies the one asked for.
namespace shared_buffer {
inline constexpr base::Field kAddress{.shift = 0, .width = 44};  ///< Sign-extended in a reply.
inline constexpr base::Field kUnits{.shift = 44, .width = 8};
/// Message types, which give the unit of the size.
inline constexpr uint8_t kSmallUnitType = 1, kLargeUnitType = 2;
inline constexpr uint64_t kSmallUnit = 4096, kLargeUnit = 1024 * 1024;
}  // namespace shared_buffer

}  // namespace kernel::wire
