// The probe: the smallest image that uses all of hal/. It does the one job that the loader's
// argument names, reports what it saw through its device, and sleeps.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/units.h"

namespace probe {

enum class Job : uint64_t {
  kRegisters,
  kSharedMemory,
  kTimerInterrupts,
  kDeviceInterrupt,
  kRestart,
  kTranslation,
  kCopying,
  kReadForever,
  // Those that end badly.
  kReadNowhere,
  kAbort,
  kSpinForever,
  kSpinWithoutRelaxing,
  kUseAfterFree,
};

inline constexpr uint64_t kImageBase = 0x1000'0000, kImageSize = 1 * base::kMiB;
inline constexpr uint64_t kSharedBase = 0x2000'0000, kSharedSize = 64 * base::kKiB;
inline constexpr uint64_t kDeviceBase = 0x2'2A00'0000, kStorageBase = 0x2'2A01'0000;
inline constexpr uint64_t kWindowSize = 4 * base::kKiB;
inline constexpr uint64_t kNowhere = 0x2'2B00'0040;

/// The device's registers.
namespace reg {
/// Write: one result.
inline constexpr uint64_t kReport = 0x00;
/// Write: one letter of the log.
inline constexpr uint64_t kConsole = 0x08;
/// Read: the sources that ask for an interrupt.
inline constexpr uint64_t kPending = 0x10;
/// Write: starts the device's work, which ends in its interrupt.
inline constexpr uint64_t kStart = 0x18;
/// Write: withdraws that interrupt.
inline constexpr uint64_t kAcknowledge = 0x20;
/// Write: the job is over.
inline constexpr uint64_t kDone = 0x28;
}  // namespace reg

namespace pending {
inline constexpr base::Bit kPhysicalTimer{0}, kVirtualTimer{1}, kDevice{2};
}

/// At kSharedBase. The host writes `ready` last.
struct Request {
  uint64_t address;
  uint64_t length;
  uint32_t ready;
};

}  // namespace probe
