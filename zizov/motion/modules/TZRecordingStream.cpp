/*
 * Packs one sensor's samples into a block of bits: the change in time spacing, a 3-bit width code,
 * then the channel deltas. Each add builds on the time and values left by the one before, so once
 * it answers true the caller reads the block and calls restart before adding more.
 */
#include "zizov/motion/modules/TZRecordingStream.h"

#include <algorithm>

namespace tz {

void TZRecordingStream::setDecimation(uint8_t decimation) {
  decimation_ = decimation;
  counter_ = 0;
}

bool TZRecordingStream::due() {
  if (decimation_ == 0) return false;
  const bool due = counter_ == 0;
  // With a decimation of 3 the counter runs 0, 1, 2, 0, so the first sample is due and then each
  // third one.
  counter_ = static_cast<uint8_t>((counter_ + 1) % decimation_);
  return due;
}

bool TZRecordingStream::add(uint64_t time, std::span<const int32_t> values) {
  WriteTime(time);
  std::array<int32_t, kMaxChannels> deltas{};
  const int64_t limit = format_->delta_limit;
  for (size_t c = 0; c < format_->channels; ++c) {
    const int64_t delta = std::clamp(int64_t{values[c]} - previous_[c], -limit, limit);
    deltas[c] = static_cast<int32_t>(delta);
    // The reference moves by the clamped delta, as a decoder's sum does, so the rest of a jump is
    // carried over: with a limit of 100, a lasting step of 250 goes out as 100, 100, 50.
    previous_[c] = static_cast<int32_t>(previous_[c] + delta);
  }
  const std::span<const int32_t> used{deltas.data(), format_->channels};
  const uint32_t code = WidthCode(used);
  WriteBits(code, 3);
  for (const int32_t delta : used) {
    WriteBits(static_cast<uint64_t>(static_cast<int64_t>(delta)), format_->widths[code]);
  }
  last_time_ = time;
  if (count_ < format_->block_bytes) return false;
  WriteBits(0, 7);  // Completes a partial byte; the bits left over are dropped with it.
  return true;
}

void TZRecordingStream::restart() {
  count_ = 0;
  accumulator_ = 1;
  previous_time_ = 0;
  previous_ = {};
}

/// The change of the sample spacing, in 4 bits; anything else escapes to the full time stamp.
void TZRecordingStream::WriteTime(uint64_t time) {
  const uint64_t delta = time - previous_time_;
  // Times of 1000000, 1020000 and 1040003 in a new stream give changes of 1000000, -980000 and 3:
  // the first two escape, the third fits in 4 bits.
  const auto change = static_cast<int64_t>(delta - previous_delta_);
  if (change >= -kLargestShortDelta && change <= kLargestShortDelta) {
    WriteBits(static_cast<uint64_t>(change), 4);
  } else {
    WriteBits(kEscape, 4);
    WriteBits(time, 64);
  }
  previous_time_ = time;
  previous_delta_ = delta;
}

uint32_t TZRecordingStream::WidthCode(std::span<const int32_t> deltas) const {
  int64_t largest = 0;
  for (const int32_t delta : deltas)
    largest = std::max(largest, delta < 0 ? -int64_t{delta} : delta);
  for (uint32_t code = 0; code < 7; ++code) {
    // The test is on the magnitude, so a width of 4 takes -7 to 7 and leaves -8 to a wider code.
    if (largest < (int64_t{1} << (format_->widths[code] - 1))) return code;
  }
  return 7;
}

void TZRecordingStream::WriteBits(uint64_t value, uint32_t width) {
  for (uint32_t bit = 0; bit < width; ++bit) {
    accumulator_ = static_cast<uint16_t>((accumulator_ << 1) | ((value >> bit) & 1));
    if (accumulator_ >= 0x100) {
      // The stream's capacity is more than a block and its largest sample.
      if (count_ < bytes_.size()) bytes_[count_++] = static_cast<uint8_t>(accumulator_);
      accumulator_ = 1;
    }
  }
}

}  // namespace tz
