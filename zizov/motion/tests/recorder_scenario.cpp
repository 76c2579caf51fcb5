// The sensor recorder as the host sees it: command 18 starts the three streams, and a decoder
// written here from the block format alone recovers from reports 25 the samples that the host
// receives from the sensors' own endpoints, within one count of the recording.
#include <array>
#include <map>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kMotion = 0x10000017, kAccel = 0x10000002, kGyro = 0x10000003;
constexpr uint16_t kCommand = 32;
constexpr size_t kChunkHeader = 18, kChunkBytes = 218, kChunkPayload = 200;

/// What a stream's block holds, as the host's decoder knows it.
struct Format {
  size_t channels;
  std::array<uint32_t, 8> widths;
  double quantum;  ///< Of a channel, in the unit the host compares with.
};
// g; degrees per second; Pa and °C (channels (kPa - 90) x 4096 and °C / 10 x 4096).
const Format kFormats[3] = {
    {3, {5, 6, 7, 8, 9, 10, 13, 24}, 1.0 / 4096},
    {4, {4, 5, 6, 7, 8, 9, 11, 20}, 1.0 / 16},
    {2, {4, 5, 6, 7, 8, 10, 13, 17}, 1000.0 / 4096},
};

struct Sample {
  uint64_t time;
  std::array<int64_t, 4> counts;
};

/// Reads a block: bytes filled from their top bit, values least significant bit first.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() * 8 - position_; }
  uint64_t Unsigned(uint32_t width) {
    uint64_t value = 0;
    for (uint32_t bit = 0; bit < width; ++bit, ++position_) {
      const uint64_t b = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
      value |= b << bit;
    }
    return value;
  }
  int64_t Signed(uint32_t width) {
    const uint64_t value = Unsigned(width);
    if (width < 64 && (value >> (width - 1)) != 0) return int64_t(value) - (int64_t{1} << width);
    return int64_t(value);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
};

std::vector<Sample> DecodeBlock(const std::vector<uint8_t>& bytes, const Format& format) {
  std::vector<Sample> samples;
  BitReader reader(bytes);
  uint64_t time = 0, spacing = 0;
  std::array<int64_t, 4> values{};
  while (reader.left() >= 4 + 3 + 4 * format.channels) {
    const int64_t change = reader.Signed(4);
    if (change == -8) {
      const uint64_t full = reader.Unsigned(64);
      spacing = full - time;
      time = full;
    } else {
      spacing += change;
      time += spacing;
    }
    const uint32_t width = format.widths[reader.Unsigned(3)];
    for (size_t c = 0; c < format.channels; ++c) values[c] += reader.Signed(width);
    samples.push_back({time, values});
  }
  return samples;
}

struct Recording {
  std::map<uint64_t, Sample> streams[3];  ///< By time stamp.
  size_t blocks[3] = {};
};

/// Reassembles the blocks of reports 25 and decodes them.
Recording Decode(const std::vector<AopHost::Report>& reports) {
  struct Block {
    uint8_t stream = 0xFF;
    uint64_t time = 0;
    std::vector<uint8_t> bytes;
    int next = 0;
    bool complete = false;
  };
  std::map<uint32_t, Block> blocks;
  for (const AopHost::Report& report : reports) {
    if (report.type != 196 || report.payload.empty() || report.payload[0] != std::byte{25})
      continue;
    EXPECT_EQ(report.payload.size(), kChunkBytes);
    const auto& p = report.payload;
    Block& block = blocks[U32(p, 2)];
    const uint16_t length = *base::Load<uint16_t>(p, 6);
    EXPECT_EQ(uint8_t(p[1]), block.next++) << "chunk order";
    EXPECT_LE(length, kChunkPayload);
    EXPECT_FALSE(block.complete);
    block.stream = uint8_t(p[16]);
    block.time = *base::Load<uint64_t>(p, 8);
    for (size_t i = 0; i < length; ++i) block.bytes.push_back(uint8_t(p[kChunkHeader + i]));
    block.complete = p[17] == std::byte{1};
    if (!block.complete) EXPECT_EQ(length, kChunkPayload);
  }
  Recording recording;
  uint32_t previous = 0;
  for (const auto& [sequence, block] : blocks) {
    EXPECT_EQ(sequence, previous + 1) << "block sequence";
    previous = sequence;
    if (!block.complete) continue;  // The run ended while it was being sent.
    EXPECT_LT(block.stream, 3);
    if (block.stream >= 3) continue;
    const std::vector<Sample> samples = DecodeBlock(block.bytes, kFormats[block.stream]);
    EXPECT_FALSE(samples.empty());
    if (samples.empty()) continue;
    EXPECT_EQ(samples.back().time, block.time);
    ++recording.blocks[block.stream];
    for (const Sample& sample : samples) recording.streams[block.stream][sample.time] = sample;
  }
  return recording;
}

/// The host's own samples of a sensor, by time stamp: three 16.16 values from `offset`.
std::map<uint64_t, std::array<double, 3>> Reports(AopHost& hub, std::string_view endpoint,
                                                  uint16_t type, size_t offset) {
  std::map<uint64_t, std::array<double, 3>> samples;
  for (const AopHost::Report& report : hub.TakeReports(endpoint)) {
    if (report.type != type) continue;
    std::array<double, 3> value;
    for (size_t i = 0; i < 3 && offset + 4 * i + 4 <= report.payload.size(); ++i)
      value[i] = static_cast<int32_t>(U32(report.payload, offset + 4 * i)) / 65536.0;
    samples[report.timestamp] = value;
  }
  return samples;
}

std::vector<std::byte> RecorderCommand(int32_t accelerometer, int32_t gyro, int32_t pressure) {
  std::vector<std::byte> command{std::byte{18}};
  for (const int32_t rate : {accelerometer, gyro, pressure}) {
    const auto raw = base::BytesOf(rate);
    command.insert(command.end(), raw.begin(), raw.end());
  }
  return command;
}

class RecorderScenario : public HubScenario {
 protected:
  void SetUp() override {
    HubScenario::SetUp();
    aop.imu().SetNoise({.accel_g = 0.0, .gyro_dps = 0.0});
    aop.barometer().set_pressure(101325);
    aop.barometer().set_temperature(25);
    aop.world().Restart(board.now());
    aop.world().Rest(6s).Turn({1, 1, 1}, 360, 60).Rest(30s);
    ASSERT_EQ(hub().SetProperty("accel", kAccel, 0, Bytes(uint32_t{10'000})).status, spu::kOk);
    ASSERT_EQ(hub().SetProperty("gyro", kGyro, 0, Bytes(uint32_t{5'000})).status, spu::kOk);
  }
  AopHost::Reply Record(int32_t a, int32_t g, int32_t p) {
    return hub().Call("tza", kMotion, kCommand, RecorderCommand(a, g, p));
  }
};

/// Every recorded sample lies within one count of the recording of the host's own sample.
void ExpectMatches(const std::map<uint64_t, Sample>& recorded,
                   const std::map<uint64_t, std::array<double, 3>>& reported, const Format& format,
                   double allowance, size_t minimum) {
  size_t matched = 0;
  for (const auto& [time, sample] : recorded) {
    const auto it = reported.find(time);
    if (it == reported.end()) continue;
    ++matched;
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(double(sample.counts[c]) * format.quantum, it->second[c],
                  format.quantum + allowance)
          << "channel " << c << " at " << time;
    }
  }
  EXPECT_GE(matched, minimum);
}

TEST_F(RecorderScenario, BlocksDecodeToTheSensorStreams) {
  ASSERT_EQ(Record(100, 200, 25).status, spu::kOk);
  board.RunFor(9s);
  const Time change = board.now();
  aop.barometer().set_pressure(100'900);
  board.RunFor(15s);
  const Recording recording = Decode(hub().TakeReports("tza"));
  const auto accel = Reports(hub(), "accel", 194, 6);
  const auto gyro = Reports(hub(), "gyro", 193, 6);
  EXPECT_GE(recording.blocks[0], 2u);
  EXPECT_GE(recording.blocks[1], 2u);
  EXPECT_GE(recording.blocks[2], 1u);
  ExpectMatches(recording.streams[0], accel, kFormats[0], 0.0, 500);
  // The recording removes the learnt bias; the chip has none, so the estimate is all that is left.
  ExpectMatches(recording.streams[1], gyro, kFormats[1], 0.03, 1000);
  for (const auto& [time, sample] : recording.streams[1]) {
    EXPECT_EQ(sample.counts[3], 0) << time;
  }
  // The spacing that the time stamps carry.
  const auto& a = recording.streams[0];
  EXPECT_NEAR(double(std::prev(a.end())->first - std::prev(a.end(), 2)->first), 10'000, 200);
  // Pressure and temperature against what the barometer was given, 2 Pa of compensation.
  size_t checked = 0;
  for (const auto& [time, sample] : recording.streams[2]) {
    const auto at = Time(std::chrono::microseconds(time));
    if (at > change - 100ms && at < change + 100ms) continue;
    const double pascal = at < change ? 101325 : 100900;
    EXPECT_NEAR((double(sample.counts[0]) / 4096 + 90) * 1000, pascal, kFormats[2].quantum + 2)
        << time;
    EXPECT_NEAR(double(sample.counts[1]) * 10 / 4096, 25.0, 10.0 / 4096 + 0.01) << time;
    ++checked;
  }
  EXPECT_GT(checked, 300u);
}

/// The mean spacing of a stream's time stamps between `from` and `to`, µs; 0 with fewer than two.
double MeanSpacing(const std::map<uint64_t, Sample>& stream, Time from, Time to) {
  const auto at = [](uint64_t time) { return Time(std::chrono::microseconds(time)); };
  std::vector<uint64_t> times;
  for (const auto& [time, sample] : stream) {
    if (at(time) > from && at(time) < to) times.push_back(time);
  }
  if (times.size() < 2) return 0.0;
  return double(times.back() - times.front()) / double(times.size() - 1);
}

TEST_F(RecorderScenario, RatesDecimateAndLeaveOtherStreamsOff) {
  // 25 Hz of a 100 Hz accelerometer is every fourth sample; the other streams stay off.
  ASSERT_EQ(Record(25, 0, 0).status, spu::kOk);
  board.RunFor(16s);
  const Time change = board.now();
  // A rate is unsigned: the largest one records every sample; 1 leaves gyro and pressure off.
  ASSERT_EQ(Record(-1, 1, 1).status, spu::kOk);
  board.RunFor(8s);
  const Recording recording = Decode(hub().TakeReports("tza"));
  EXPECT_GE(recording.blocks[0], 2u);
  EXPECT_EQ(recording.blocks[1] + recording.blocks[2], 0u);
  EXPECT_NEAR(MeanSpacing(recording.streams[0], Time{}, change), 40'000, 200);
  EXPECT_NEAR(MeanSpacing(recording.streams[0], change + 100ms, board.now()), 10'000, 100);
}

}  // namespace
}  // namespace rig
