// The frame history in the tone and shading image, and what the harness holds around it: the
// capture filter's pipe it plays on input 0, the two outputs it drains, the filter's pools and the
// harness's own frame buffers. What the steps and the scenarios share about them.
#pragma once

#include <cstddef>
#include <cstdint>

class CBuffer;
class CBufferPool;
class CChronelQ5;
class CPipe;

namespace chronel_test {

/// The graph's name for it, and its task's priority above the graph's.
inline constexpr char kFilterName[] = "FlowChronel";
inline constexpr int kPriorityAboveGraph = 4;
inline constexpr unsigned kMaxDepth = 16, kSyncDepth = 16;
/// "ChronelOut" holds 16 frames, as the graph's.
inline constexpr int kOutDepth = 16;

/// Bits of the "cxframe" step's flags.
namespace frame_flag {
inline constexpr uint64_t kStore = 1, kCaptureNow = 2, kLongExposure = 4;
/// A frame of a synchronised pair: history state 2, the frame number as its sync tag.
inline constexpr uint64_t kPaired = 8;
/// A bracketed frame of bracketing mode 15.
inline constexpr uint64_t kBracketed = 16;
/// A frame with a SIFR image in input 8 (its number + 1,000) and the SIFR-output flag set.
inline constexpr uint64_t kSifrOutput = 32;
/// The channel of the frame, in bits 8-15 of the flags.
inline constexpr unsigned kChannelShift = 8;
}  // namespace frame_flag

/// "cxcmd" codes besides the filter's own command codes.
inline constexpr uint64_t kChannelStop = 100, kChannelStart = 101;

/// The channel that the pairing scenarios pair with the graph's.
inline constexpr size_t kPairChannel = 1;

struct Rig {
  CChronelQ5* filter = nullptr;
  CPipe* input = nullptr;      ///< Into the filter's input 0, as "ICOut".
  CPipe* pairInput = nullptr;  ///< The same of the paired channel.
  CPipe* out = nullptr;        ///< From output 0, "ChronelOut".
  CPipe* sink = nullptr;       ///< From output 1, "ChronelSink".
  CBufferPool* hostMetaPool = nullptr;
  CBufferPool* metaPool = nullptr;
  CBufferPool* images = nullptr;   ///< The harness's images: the frame number in the first word.
  CBufferPool* records = nullptr;  ///< The harness's metadata records.
  CBufferPool* hostBuffers = nullptr;
};

Rig& TheRig();

}  // namespace chronel_test
