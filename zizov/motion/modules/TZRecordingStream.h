// One sensor's recording for the host: each sample becomes a time-stamp delta and one delta per
// channel, packed into a bit stream with the narrowest width of the stream's table that holds them.
// When the stream is nearly full the caller takes the block and the stream starts afresh, so that
// every block decodes on its own: its first sample carries a full time stamp and absolute values.
//
// Bits are written least significant first, each byte filled from its most significant bit.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace tz {

/// The fixed shape of a stream: its channels, its width table and its limits.
struct TZRecordingFormat {
  uint8_t channels;
  std::array<uint8_t, 8> widths;  ///< Bits of a channel delta, by the 3-bit width code.
  int32_t delta_limit;            ///< A channel delta is clamped to ±this.
  uint16_t block_bytes;           ///< A block is taken once the stream holds this many bytes.
};

class TZRecordingStream {
 public:
  static constexpr size_t kMaxChannels = 4;
  static constexpr size_t kCapacity = 1008;  ///< Bytes; a block ends well before.
  static constexpr int64_t kLargestShortDelta = 7;
  static constexpr uint32_t kEscape = 0x8;  ///< -8 in 4 bits: a full time stamp follows.

  explicit constexpr TZRecordingStream(const TZRecordingFormat& format) : format_(&format) {}

  /// Every `decimation`-th sample is recorded; 0 stops the stream.
  void setDecimation(uint8_t decimation);
  bool running() const { return decimation_ != 0; }
  /// Counts a sample; true when this one is to be recorded.
  bool due();
  /// Records a sample of `values` (already scaled) at `time` µs; true when a block is complete.
  bool add(uint64_t time, std::span<const int32_t> values);
  /// The complete block, after add answered true. Valid until the next add.
  std::span<const uint8_t> block() const { return {bytes_.data(), count_}; }
  uint64_t blockTime() const { return last_time_; }
  /// Empties the stream for the next block.
  void restart();

 private:
  void WriteBits(uint64_t value, uint32_t width);
  void WriteTime(uint64_t time);
  uint32_t WidthCode(std::span<const int32_t> deltas) const;

  const TZRecordingFormat* format_;
  std::array<uint8_t, kCapacity> bytes_{};
  uint16_t count_ = 0;
  uint16_t accumulator_ = 1;  ///< The 1 marks how many bits are in it.
  uint64_t previous_time_ = 0;
  uint64_t previous_delta_ = 0;
  uint64_t last_time_ = 0;
  std::array<int32_t, kMaxChannels> previous_{};
  uint8_t decimation_ = 0;
  uint8_t counter_ = 0;
};

}  // namespace tz
