// A client's hard limits: two sliding windows over the frames' bits, a leaky bucket that takes the
// place of the virtual buffer, and the decision to drop a frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cendro2/ratecontrol/StreamSettings.h"

namespace cendro {

class DataRateLimiter {
 public:
  /// A coded frame, and the state of rate control that it is judged in.
  struct Frame {
    uint32_t index;
    bool intra;
    bool may_drop;
    float bits;
    float seconds;
    float frame_rate;
    float bitrate;
    bool at_max_qp;
    bool at_floor_qp;
  };

  void Clear();
  void SetLimits(std::span<const DataRateLimit, kDataRateLimits> limits);
  /// Stretches a window that is too short for the stream's pattern of frames, sizes the bucket, and
  /// answers `bitrate` lowered to what the limits allow.
  [[nodiscard]] uint32_t Adjust(const StreamSettings& stream, uint32_t bitrate, float frame_rate);

  /// False if the frame must be dropped. A frame that is kept goes to Book next.
  [[nodiscard]] bool Admit(const Frame& frame);
  void Book(float bits, float seconds);

  /// The bucket's size in seconds of the bit rate, and its level in bits.
  float bufferFactor() const { return bufferFactor_; }
  void set_bufferFactor(float factor) { bufferFactor_ = factor; }
  float drlOverflow() const { return drlOverflow_; }
  bool NearALimit(float bitrate) const;
  /// 0 to 7: how hard the limits have pressed lately.
  uint32_t drlLevel() const { return drlLevel_; }
  uint32_t totalDrops() const { return totalDrops_; }

 private:
  /// Eight seconds at 60 frames a second, and the frame being written.
  static constexpr unsigned kEntries = 481;

  struct sCRCRateLimitEntry {
    float bits;
    /// In 0.1 ms.
    uint32_t time;
  };

  void updateDataRateLimitsBuffer(float bits, float seconds);
  /// Of window 0 or 1.
  unsigned& drlReadIndex(unsigned window) { return window == 0 ? drlReadIndex1_ : drlReadIndex2_; }
  float& drlSum(unsigned window) { return window == 0 ? drlSum1_ : drlSum2_; }
  float drlSum(unsigned window) const { return window == 0 ? drlSum1_ : drlSum2_; }
  float drlSumCheck(unsigned window) const { return window == 0 ? drlSumCheck1_ : drlSumCheck2_; }

  void Slide(unsigned window, uint32_t now);
  bool Exceeds(const Frame& frame) const;
  void Fill(float bits, const Frame& frame);
  void Escalate(const Frame& frame);
  void Relax(const Frame& frame);

  std::array<sCRCRateLimitEntry, kEntries> entries_{};
  unsigned drlWriteIndex_ = 0;
  std::array<DataRateLimit, kDataRateLimits> limits_{};
  /// The oldest entry of each window, and the bits of its entries.
  unsigned drlReadIndex1_ = 0;
  unsigned drlReadIndex2_ = 0;
  float drlSum1_ = 0;
  float drlSum2_ = 0;
  /// The sums as the last update left them, for the decision to drop.
  float drlSumCheck1_ = 0;
  float drlSumCheck2_ = 0;

  float bufferFactor_ = 0;
  float drlOverflow_ = 0;
  uint32_t consecutiveDrops_ = 0;
  uint32_t totalDrops_ = 0;

  uint32_t atMaxQpCount_ = 0;
  uint32_t overflowCount_ = 0;
  uint32_t drlLevel_ = 0;
  uint32_t drlCountdown_ = 0;
};

}  // namespace cendro
