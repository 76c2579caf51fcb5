// A thread's or an exception's saved registers, as the vectors store them and the crash log carries
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kernel::wire {

#pragma pack(push, 4)
struct RegisterFrame {
  static constexpr size_t kFramePointer = 29, kLinkRegister = 30;

  uint64_t x[31];
  uint64_t sp;  ///< SP_EL0.
  uint64_t elr;
  uint64_t spsr;
  uint64_t cpacr;
  uint64_t fpsr;
  uint64_t fpcr;
  std::array<std::byte, 16> q[32];
  uint64_t fault_address;
  uint64_t fault_physical_address;  ///< All ones when the fault address does not translate.
  uint32_t esr;
};
#pragma pack(pop)
static_assert(sizeof(RegisterFrame) == 828 && offsetof(RegisterFrame, elr) == 256 &&
              offsetof(RegisterFrame, q) == 296 && offsetof(RegisterFrame, esr) == 824);

/// What a synchronous exception or an SError was; the crash log's reason.
enum class ExceptionKind : uint32_t {
  kUndefined = 1,  ///< Unclassified, or a floating-point trap.
  kSupervisorCall = 2,
  kInstructionAbort = 3,
  kDataAbort = 4,
  kOther = 9,
  kSError = 10,
};

/// Entries that end a backtrace early.
enum class BacktraceMarker : uint64_t {
  kNoRoom = 0xFFFFFF01,
  kNullFramePointer = 0xFFFFFF02,
  kUnmappedFrame = 0xFFFFFF03,
  kNotExecutable = 0xFFFFFF04,
};

}  // namespace kernel::wire
