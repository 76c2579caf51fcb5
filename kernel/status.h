// Status codes that every kernel call returns. Bit 31 marks an error; the other non-zero codes
// inform.
#pragma once

#include <cstdint>

enum MRL_status : uint32_t {
  MRL_ST_OK = 0,
  /// An unmap dropped one reference of a range that others still use.
  MRL_ST_STILL_REFERENCED = 4,

  // Answers of an exception handler that dealt with the exception.
  MRL_ST_HANDLED_RETRY = 0x00010001,
  MRL_ST_HANDLED_REPAIRED_RETRY = 0x00010002,
  MRL_ST_HANDLED_SKIP = 0x00010003,
  MRL_ST_HANDLED_REPAIRED_SKIP = 0x00010004,

  MRL_ST_NOTHING_WOKEN = 0x00020001,
  MRL_ST_ALREADY_OWNED = 0x00020002,
  MRL_ST_SIGNALLED = 0x00020003,
  MRL_ST_HAS_WAITER = 0x00020004,

  MRL_ST_BAD_ARGUMENT = 0x80000001,
  MRL_ST_BAD_ALIGNMENT = 0x80000002,
  MRL_ST_BAD_REQUEST = 0x80000003,
  MRL_ST_TOO_SMALL = 0x80000004,
  MRL_ST_NO_MEMORY = 0x80000005,
  MRL_ST_NOT_OWNER = 0x80000006,
  MRL_ST_NOT_READY = 0x80000007,
  MRL_ST_NOT_INITIALIZED = 0x80000008,
  MRL_ST_ALREADY_SET = 0x80000009,
  MRL_ST_TRANSFER_ERROR = 0x8000000A,
  MRL_ST_NOT_SUPPORTED = 0x8000000B,
  MRL_ST_NOT_FOUND = 0x8000000C,
  MRL_ST_ALREADY_ATTACHED = 0x8000000D,
  MRL_ST_FULL = 0x8000000E,
  MRL_ST_TIMED_OUT = 0x8000000F,
  MRL_ST_EMPTY = 0x80000010,
  MRL_ST_BAD_KEY = 0x80000012,
  MRL_ST_BAD_CHECKSUM = 0x80000014,
  MRL_ST_DEVICE_ERROR = 0x80000017,
  /// An exception handler declines the exception.
  MRL_ST_NOT_HANDLED = 0x80010001,
  /// A blocking wait ended without the object being granted.
  MRL_ST_WAIT_INTERRUPTED = 0x80020011,
};

constexpr bool MRL_ST_IS_ERROR(MRL_status status) { return (status >> 31) != 0; }

/// Returns from the calling function when `call` answers an error, with that error.
#define MRL_TRY(call)                                           \
  do {                                                          \
    const MRL_status mrl_try_status = (call);                   \
    if (MRL_ST_IS_ERROR(mrl_try_status)) return mrl_try_status; \
  } while (false)
