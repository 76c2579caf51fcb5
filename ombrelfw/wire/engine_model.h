// What the rig's engine does with a TD, and where the engine's timer and identity lie. The engine
// computes no network here: the one operation that a TD can ask for is a byte-wise XOR, so that a
// call's output proves which buffers the firmware bound. The register meanings are synthetic.
#pragma once

#include <cstdint>

namespace ombrel::wire {

/// A TD asks for the operation by writing these register words; their data words give the range.
/// output[bar 3 + offset + i] = input[bar 2 + offset + i] ^ weights[bar 1 + offset + i].
namespace toy_operation {
inline constexpr uint32_t kOffsetWord = 0x100;  ///< Byte offset into the three buffers.
inline constexpr uint32_t kLengthWord = 0x101;  ///< Bytes; 0 asks for nothing.
inline constexpr unsigned kWeightsBar = 1, kInputBar = 2, kOutputBar = 3;
}  // namespace toy_operation

/// The engine's identity word, at offset 0 of the engine control block.
inline constexpr uint32_t kIdentity = 0x0;

/// The time code, in ticks of the engine's timer, and the timer's ticks a microsecond.
inline constexpr uint64_t kTimeCodeLow = 0x2'6B17'0000, kTimeCodeHigh = 0x2'6B17'0004;
inline constexpr uint64_t kTimerFrequency = 0x2'6B16'0020;

/// The power estimator's register blocks.
inline constexpr uint64_t kEstimatorBase = 0x2'6B8E'C000, kEstimatorSize = 0xC000;

/// The power manager's word of domain d lies at its base + kDomainStride d. Written, it asks for on
/// or off; its low byte shows the domain's state.
inline constexpr uint32_t kDomainStride = 8;
inline constexpr uint32_t kDomainOn = 0x3FF, kDomainOff = 0x3F0;
inline constexpr uint32_t kDomainStateMask = 0xFF, kDomainStateOn = 0xFF, kDomainStateOff = 0x00;

}  // namespace ombrel::wire
