// The video flow on its own in the graph test image: a real CVideoFlowQ8 "CfVFlow" of one channel
// with its frame input, loop-back, frame and algorithm-data outputs and the stream and carrier
// pools bound as the graph binds them, an engine client of its own, and the frames' pools. The
// "cf" steps play algorithm control and the engine's completions for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"

class CBufferPoolStatic;
class CIspEngineClientQ8;
class CPipe;

namespace flow_test {

/// CVideoFlowQ8 with what the steps read of it.
class CfFlow final : public CVideoFlowQ8 {
 public:
  using CVideoFlowQ8::CVideoFlowQ8;
  using CVideoFlowQ8::JobRecordsInUse;

  int State(size_t ch) const { return StateGet(*ChannelQ8Get(ch)); }
  /// The job word of the i-th job in flight; 0 when there is none.
  uint32_t JobWord(size_t ch, size_t i) const;
  /// The logical DMA `id` of the first job in flight's first manager; null when none.
  const CISPLogicalDMAQ8* JobDma(size_t ch, uint32_t id) const;
  uint32_t Levels(uint32_t category) const;
  void Ack(uint32_t word) { SendIspEngJobDoneAck(word); }
};

struct Fixture {
  static constexpr size_t kChannels = 1;
  CfFlow* flow = nullptr;
  CIspEngineClientQ8* client = nullptr;
  CPipe* frames = nullptr;                ///< Into input 0.0.
  CPipe* loopBack = nullptr;              ///< Input 0.1.
  CPipe* frameOut = nullptr;              ///< Output 0.0.
  CPipe* algDataOut = nullptr;            ///< Output 0.1.
  CBufferPoolStatic* streams = nullptr;   ///< Pool slot 0.
  CBufferPoolStatic* carriers = nullptr;  ///< Pool slot 6.
  CBufferPoolStatic* raw = nullptr;
  CBufferPoolStatic* meta = nullptr;
  CBufferPoolStatic* host = nullptr;
};

/// The fixture of the running image; null before power-on has run the maker.
Fixture* Built();
void SetBuilt(Fixture* fixture);

/// The frames' geometry: 64 × 8 samples of 16 bits.
inline constexpr uint16_t kWidth = 64, kHeight = 8;
/// 16-bit words, unpacked (the pack type: 0 packed, 1 unpacked).
inline constexpr uint32_t kRawFormat = 4, kRawPack = 1;
inline constexpr uint32_t kStride = 2 * kWidth;

/// Fields that the "cfinfo" step answers.
namespace cf_field {
inline constexpr uint64_t kState = 0, kSeqNum = 1, kFrameDropped = 2, kPending = 3, kDone = 4,
                          kInFrameQ = 5, kPplInfoQ = 6, kDmaMgrQ = 7, kJobRecords = 8, kDstEn = 9,
                          kDataSrc = 10, kLastDropped = 11, kOppMissed = 12, kRecentDrops = 13,
                          kClientSlotsFree = 14, kFlowId = 15;
}  // namespace cf_field

}  // namespace flow_test
