// A recording stream's bits against a reading of the block format: the escape of the time stamp,
// the clamping of large channel steps, and where a block ends.
#include <vector>

#include <gtest/gtest.h>

#include "zizov/motion/modules/TZRecordingStream.h"

namespace tz {
namespace {

// The stream picks one of the eight widths by a three-bit index. The widest, 24 bits signed, just
// holds a step of delta_limit either way.
constexpr TZRecordingFormat kFormat{.channels = 3,
                                    .widths = {5, 6, 7, 8, 9, 10, 13, 24},
                                    .delta_limit = 0x7FFFFF,
                                    .block_bytes = 982};

/// Bytes filled from their top bit, values least significant bit first.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t position = 0;
  // The first bit read is the lowest of the value: from a byte 0xA0, Take(4) reads 1, 0, 1, 0 and
  // returns 5.
  uint64_t Take(uint32_t width) {
    uint64_t value = 0;
    for (uint32_t bit = 0; bit < width; ++bit, ++position) {
      value |= uint64_t((bytes[position / 8] >> (7 - position % 8)) & 1) << bit;
    }
    return value;
  }
  // Two's complement in width bits: for four bits, a raw 8 becomes 8 - 16 = -8.
  int64_t Signed(uint32_t width) {
    const uint64_t value = Take(width);
    return (value >> (width - 1)) != 0 ? int64_t(value) - (int64_t{1} << width) : int64_t(value);
  }
};

struct Decoded {
  uint64_t time;
  bool escaped;
  std::array<int64_t, 3> values;
};

/// Fills a stream until its block is taken, and reads the block back.
std::vector<Decoded> RoundTrip(
    TZRecordingStream& stream,
    const std::vector<std::pair<uint64_t, std::array<int32_t, 3>>>& samples) {
  size_t i = 0;
  bool complete = false;
  while (!complete) {
    const auto& [time, values] = samples[std::min(i, samples.size() - 1)];
    // Past the given samples the last values repeat every 10'000 µs until the block fills. The
    // list must not be empty, as the last entry is looked up by size() - 1.
    const uint64_t t = i < samples.size() ? time : time + 10'000 * (i - samples.size() + 1);
    complete = stream.add(t, values);
    ++i;
  }
  std::vector<Decoded> decoded;
  Reader reader{stream.block()};
  // Time, spacing and values start from zero, as the stream's do at the start of a block.
  uint64_t time = 0, spacing = 0;
  std::array<int64_t, 3> values{};
  while (reader.bytes.size() * 8 - reader.position >= 19) {
    // The stamp holds the change in spacing, not the spacing itself. Of the four-bit values, -8 is
    // kept as the escape, leaving -7 to 7 for real changes.
    const int64_t change = reader.Signed(4);
    const bool escaped = change == -8;
    if (escaped) {
      const uint64_t full = reader.Take(64);
      // A full time also renews the spacing, so the next change is counted from the interval just
      // seen.
      spacing = full - time;
      time = full;
    } else {
      spacing += change;
      time += spacing;
    }
    // One width serves all three channels of a sample, so the largest step sets the size of the
    // others.
    const uint32_t width = kFormat.widths[reader.Take(3)];
    for (int64_t& v : values) v += reader.Signed(width);
    decoded.push_back({time, escaped, values});
  }
  return decoded;
}

TEST(RecordingStream, SpacingChangesOfSevenFitAndEightEscape) {
  TZRecordingStream stream{kFormat};
  const std::vector<Decoded> d =
      RoundTrip(stream, {{1'000'000, {0, 0, 0}},
                         {1'010'000, {0, 0, 0}},
                         {1'020'000, {0, 0, 0}},
                         {1'030'007, {0, 0, 0}},    // +7
                         {1'040'022, {0, 0, 0}},    // +8 on the new spacing
                         {1'050'037, {0, 0, 0}}});  // the same spacing again
  ASSERT_GE(d.size(), 6u);
  // The first spacing is counted from time zero and is 1'000'000; the second is 10'000, a change
  // of -990'000. Neither fits, so two escapes come before the first short stamp.
  const bool escaped[6] = {true, true, false, false, true, false};
  const uint64_t times[6] = {1'000'000, 1'010'000, 1'020'000, 1'030'007, 1'040'022, 1'050'037};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(d[i].escaped, escaped[i]) << i;
    EXPECT_EQ(d[i].time, times[i]) << i;
  }
  // The block's time is that of its last sample, not its first.
  EXPECT_EQ(d.back().time, stream.blockTime());
  EXPECT_GE(stream.block().size(), kFormat.block_bytes);
}

TEST(RecordingStream, AStepBeyondTheLimitIsClampedAndTheNextStepTakesItUp) {
  TZRecordingStream stream{kFormat};
  const std::vector<Decoded> d = RoundTrip(
      stream, {{1'000'000, {0x800000, -0x800001, 5}}, {1'010'000, {0x800000, -0x800001, 5}}});
  ASSERT_GE(d.size(), 3u);
  // The first steps pass the limit by 1 and by 2. The next step is taken from the clamped value
  // the reader holds, not from the earlier input, so it carries the missing +1 and -2 and the
  // error does not last.
  EXPECT_EQ(d[0].values, (std::array<int64_t, 3>{0x7FFFFF, -0x7FFFFF, 5}));
  EXPECT_EQ(d[1].values, (std::array<int64_t, 3>{0x800000, -0x800001, 5}));
  EXPECT_EQ(d[2].values, d[1].values);
}

TEST(RecordingStream, ANewBlockStartsFromZero) {
  TZRecordingStream stream{kFormat};
  (void)RoundTrip(stream, {{1'000'000, {100, 200, 300}}});
  // Without a restart the unchanged values would be stored as zero steps, and a reader starting
  // from zero would get 0, 0, 0 instead of 100, 200, 300.
  stream.restart();
  const std::vector<Decoded> d = RoundTrip(stream, {{9'000'000, {100, 200, 300}}});
  ASSERT_FALSE(d.empty());
  EXPECT_TRUE(d[0].escaped);
  EXPECT_EQ(d[0].time, 9'000'000u);
  EXPECT_EQ(d[0].values, (std::array<int64_t, 3>{100, 200, 300}));
}

}  // namespace
}  // namespace tz
