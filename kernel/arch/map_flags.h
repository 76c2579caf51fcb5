// Kernel mapping flags: what a mapping permits and how it is cached, independent of descriptor
// bits.
#pragma once

#include <cstdint>

namespace kernel {

using MapFlags = uint32_t;

namespace map {

// Permissions. The MMU accepts only the combinations that a descriptor can express.
inline constexpr MapFlags kKernelRead = 0x01, kKernelWrite = 0x02, kKernelExecute = 0x04;
inline constexpr MapFlags kUserRead = 0x08, kUserWrite = 0x10, kUserExecute = 0x20;
inline constexpr MapFlags kPermissions = 0x3F;
inline constexpr MapFlags kReadOnly = kKernelRead | kUserRead;
inline constexpr MapFlags kReadWrite = kReadOnly | kKernelWrite | kUserWrite;
inline constexpr MapFlags kReadExecute = kReadOnly | kKernelExecute | kUserExecute;

// Shareability of normal memory. None: outer shareable, or non-shareable for kernel code.
inline constexpr MapFlags kNonShareable = 0x40, kOuterShareable = 0x80, kInnerShareable = 0xC0;
inline constexpr MapFlags kShareability = 0xC0;

// Memory type: exactly one.
inline constexpr MapFlags kWriteBack = 0x0100;
inline constexpr MapFlags kDeviceMemory = 0x0200;
inline constexpr MapFlags kInnerUncached = 0x0400;
inline constexpr MapFlags kDeviceMemoryAlternate = 0x0800;
inline constexpr MapFlags kOuterUncached = 0x2000;
inline constexpr MapFlags kTransient = 0x4000;  ///< Write-back only while transients are held.
inline constexpr MapFlags kMemoryType = 0xFF00;

/// Read back only: the level shift of the descriptor found, from this bit up.
inline constexpr unsigned kLevelShiftPosition = 16;
/// Marks heap pages wired at run time. It has no descriptor bit.
inline constexpr MapFlags kWired = 0x01000000;
/// Kept in the descriptor's software bits.
inline constexpr MapFlags kSoftwareBits = 0xF0000000;

inline constexpr MapFlags kNone = 0;
inline constexpr MapFlags kText = kWriteBack | kReadExecute;
inline constexpr MapFlags kData = kWriteBack | kReadWrite;
inline constexpr MapFlags kDevice = kDeviceMemory | kReadWrite;
static_assert(kText == 0x12D && kData == 0x11B && kDevice == 0x21B);

}  // namespace map
}  // namespace kernel
