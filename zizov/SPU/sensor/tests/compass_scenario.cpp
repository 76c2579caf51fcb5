// The compass as the host sees it: the field that the chip model takes of the rigid-body world,
// through its cross-axis coupling, comes through the I2C module's program, the driver's packet
// checks and compensation, and averages to the world's truth.
#include <array>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/compass.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kCompass = 0x10000012;
constexpr uint16_t kCompassType = 195;
// At this interval a second holds some 100 samples, so the floor of 90 in the tests below leaves
// room for ten.
constexpr uint32_t kInterval = 10'000;  // µs

class CompassScenario : public HubScenario {};

TEST_F(CompassScenario, SamplesComeEveryTenMillisecondsAndAverageToTheField) {
  aop.world().Restart(board.now());
  // The motion starts here and plays on while the board runs. The window measured below opens 1.5
  // s later, past the first second of rest, so the expected field is asked of the world and is not
  // a fixed vector.
  aop.world().Rest(1s).Turn({0, 0, 1}, 90, 90).Rest(3s);
  ASSERT_EQ(hub().SetProperty("compass", kCompass, 0, Bytes(kInterval)).status, spu::kOk);
  board.RunFor(1500ms);
  (void)hub().TakeReports("compass");
  // Taken once the queue is empty, so that the reports summed below and the truth cover the same
  // second.
  const Time from = board.now();
  board.RunFor(1s);
  std::vector<uint64_t> times;
  std::array<double, 3> sum{};
  for (const AopHost::Report& report : hub().TakeReports("compass")) {
    if (report.type != kCompassType) continue;
    times.push_back(report.timestamp);
    // The axes stand at bytes 6, 10 and 14. The cast to a signed type has to come before the
    // division: 0xFFFF8000 then gives -0.5, where the unsigned word would give 65535.5.
    for (size_t axis = 0; axis < 3; ++axis)
      sum[axis] += static_cast<int32_t>(U32(report.payload, 6 + 4 * axis)) / 65536.0;
  }
  ASSERT_GE(times.size(), 90u);
  // The timestamps are unsigned, so a pair out of order wraps to a huge difference and fails too.
  // The bound allows 8.75 to 11.25 ms.
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), kInterval, 1250) << i;
  const auto truth = aop.world().MeanField(from, from + 1s, 1ms);
  for (size_t axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(sum[axis] / static_cast<double>(times.size()), truth[axis], 0.2) << axis;
}

TEST_F(CompassScenario, TheOutputModeAndTheLockAsTheHostSetsThem) {
  // Every property set in this test takes a 32-bit word, unlike the one-byte flags that the second
  // magnetometer's tests send.
  const auto set = [&](uint32_t property, uint32_t value) {
    return hub().SetProperty("compass", kCompass, property, Bytes(value)).status;
  };
  // Any non-zero value makes the output raw, which reads back as 1.
  ASSERT_EQ(set(13, 5), spu::kOk);
  // A driver that merely stored the word would answer 5 here.
  EXPECT_EQ(U32(hub().GetProperty("compass", kCompass, 13).payload), 1u);
  ASSERT_EQ(set(13, 0), spu::kOk);
  EXPECT_EQ(U32(hub().GetProperty("compass", kCompass, 13).payload), 0u);
  // Locked, only the lock answers.
  ASSERT_EQ(set(53, 1), spu::kOk);
  EXPECT_EQ(set(0, kInterval), spu::kNotReady);
  EXPECT_EQ(hub().GetProperty("compass", kCompass, 215).status, spu::kNotReady);
  // The lock's own property has to stay writable while locked, or nothing could open it again. The
  // interval refused above is then accepted.
  ASSERT_EQ(set(53, 0), spu::kOk);
  EXPECT_EQ(set(0, kInterval), spu::kOk);
}

/// The other magnetometer, on bus 1, in the first one's place: the second "compass" row serves.
class SecondCompassScenario : public HubScenario {
 protected:
  // The endpoint's name is the same for both parts; only this key, which the reports carry as
  // well, tells them apart.
  static constexpr uint32_t kSecondCompass = 0x10000013;

  // The part is fitted before the base's set-up runs, so that set-up already meets the second
  // magnetometer.
  void SetUp() override {
    aop.FitSecondMagnetometer();
    HubScenario::SetUp();
  }
  // Takes bytes because the widths differ: four for the interval, one for a flag, 40 for a matrix
  // record.
  AopHost::Reply Set(uint32_t property, const std::vector<std::byte>& value) {
    return hub().SetProperty("compass", kSecondCompass, property, value);
  }
  /// The handset at rest for `span`, a noiseless chip, and samples every interval.
  void HoldStill(Duration span) {
    // The rest has to outlast every window that the test runs afterwards: the bucket test asks for
    // 30 s and takes six means of one second.
    aop.world().Restart(board.now());
    aop.world().Rest(span);
    // Without noise a mean can be held to 0.05 µT, finer than the 0.2 µT allowed where the noise
    // is left on.
    aop.second_magnetometer().set_noise(0);
    ASSERT_EQ(Set(0, Bytes(kInterval)).status, spu::kOk);
  }
  /// A word, then a 3 x 3 matrix in 16.16, row-major: keys 29 and 221.
  static std::vector<std::byte> MatrixRecord(uint32_t word, const std::array<int32_t, 9>& m) {
    // The record is 4 + 9 × 4 = 40 bytes. Element (row, column) starts at byte 4 + 4 × (3 × row +
    // column), so row 2, column 1 is at byte 32.
    std::vector<std::byte> record = Bytes(word);
    for (const int32_t x : m)
      for (const std::byte b : Bytes(x)) record.push_back(b);
    return record;
  }
  static constexpr std::array<int32_t, 9> kIdentity = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
  /// The mean field of a second of reports, and the last temperature.
  std::array<double, 4> Mean() {
    (void)hub().TakeReports("compass");
    // The queue was emptied first, so samples from before the caller's last change of a setting
    // stay out of the mean.
    board.RunFor(1s);
    std::array<double, 4> mean{};
    size_t count = 0;
    for (const AopHost::Report& report : hub().TakeReports("compass")) {
      if (report.type != kCompassType) continue;
      ++count;
      for (size_t axis = 0; axis < 3; ++axis)
        mean[axis] += static_cast<int32_t>(U32(report.payload, 6 + 4 * axis)) / 65536.0;
      // Overwritten by each report, so the last one stands; it is left out of the division below.
      mean[3] = static_cast<int32_t>(U32(report.payload, 18)) / 65536.0;
    }
    // A fatal assertion can't be used in a function that returns a value. With no reports at all
    // the division gives NaN, which fails the callers' comparisons too.
    EXPECT_GE(count, 90u);
    for (size_t axis = 0; axis < 3; ++axis) mean[axis] /= static_cast<double>(count);
    return mean;
  }
};

TEST_F(SecondCompassScenario, SamplesComeEveryTenMillisecondsAndAverageToTheField) {
  aop.world().Restart(board.now());
  aop.world().Rest(5s);
  ASSERT_EQ(Set(0, Bytes(kInterval)).status, spu::kOk);
  board.RunFor(200ms);
  (void)hub().TakeReports("compass");
  const Time from = board.now();
  board.RunFor(1s);
  std::vector<uint64_t> times;
  std::array<double, 3> sum{};
  for (const AopHost::Report& report : hub().TakeReports("compass")) {
    if (report.type != kCompassType) continue;
    EXPECT_EQ(report.key, kSecondCompass);
    times.push_back(report.timestamp);
    for (size_t axis = 0; axis < 3; ++axis)
      sum[axis] += static_cast<int32_t>(U32(report.payload, 6 + 4 * axis)) / 65536.0;
    // 25 °C, 400 sixteenths, in 16.16.
    EXPECT_EQ(U32(report.payload, 18), 25u * 65536);
  }
  ASSERT_GE(times.size(), 90u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), kInterval, 1250) << i;
  const auto truth = aop.world().MeanField(from, from + 1s, 1ms);
  for (size_t axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(sum[axis] / static_cast<double>(times.size()), truth[axis], 0.2) << axis;
  // This part has no coarse scale.
  EXPECT_EQ(hub().GetProperty("compass", kSecondCompass, 216).payload, Bytes(uint8_t{0}));
}

TEST_F(SecondCompassScenario, VersionOneTakesOffTheOffsetOfTheCurrentsBucket) {
  HoldStill(30s);
  ASSERT_EQ(Set(212, Bytes(uint8_t{1})).status, spu::kOk);
  // The baseline: version one is on, but this test has given no current yet. With the handset
  // still and the noise off, later means differ from it by the offset alone.
  const std::array<double, 4> plain = Mean();
  struct Case {
    uint32_t current;
    std::array<double, 3> offset;  // µT
  };
  // 299 and 300 stand on the two sides of the lowest bucket's edge. 6000 comes straight after a
  // current with an offset, so it also shows that the old offset is dropped.
  for (const Case& c : {Case{600, {1.3, 0.4, 2.1}}, Case{1000, {1.8, 0.6, 3.0}},
                        Case{6000, {0, 0, 0}}, Case{299, {0, 0, 0}}, Case{300, {0.8, 0.3, 1.4}}}) {
    ASSERT_EQ(Set(213, Bytes(c.current)).status, spu::kOk);
    // The current is written as 32 bits and reads back as 64.
    const AopHost::Reply current = hub().GetProperty("compass", kSecondCompass, 213);
    EXPECT_EQ(current.payload, Bytes(uint64_t{c.current}));
    const std::array<double, 4> mean = Mean();
    // The trims' inverse turns the offset a little: well within 0.05 µT.
    for (size_t axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(plain[axis] - mean[axis], c.offset[axis], 0.05) << c.current << " " << axis;
  }
}

TEST_F(SecondCompassScenario, TheTrimsInverseGivesWayOnlyToAHostMatrixOfAKnownMode) {
  HoldStill(10s);
  board.RunFor(200ms);
  // The chip's coupling M = [[1, b0, b1], [b2, 1, b3], [b4, b5, 1]], each trim worth 0.0005.
  const auto& b = SecondMagnetometer::kTrims;
  // What the samples should show if the chip's reading goes out with its coupling still in it.
  const auto coupled = [&](const std::array<double, 3>& f) {
    return std::array<double, 3>{f[0] + 0.0005 * (b[0] * f[1] + b[1] * f[2]),
                                 f[1] + 0.0005 * (b[2] * f[0] + b[3] * f[2]),
                                 f[2] + 0.0005 * (b[4] * f[0] + b[5] * f[1])};
  };
  struct Case {
    uint32_t mode;
    bool applied;  ///< The host's matrix takes the place of the trims' inverse.
  };
  // The identity tells the two paths apart: in the inverse's place it leaves the coupling in,
  // while the inverse gives the plain field. Modes 3 and 0 come after the applied ones, so they
  // also show that the inverse returns.
  for (const Case& c : {Case{2, true}, Case{1, true}, Case{3, false}, Case{0, false}}) {
    ASSERT_EQ(Set(29, MatrixRecord(c.mode, kIdentity)).status, spu::kOk);
    const Time from = board.now();
    const std::array<double, 4> mean = Mean();
    const auto truth = aop.world().MeanField(from, from + 1s, 1ms);
    const std::array<double, 3> expected =
        c.applied ? coupled({truth[0], truth[1], truth[2]})
                  : std::array<double, 3>{truth[0], truth[1], truth[2]};
    for (size_t axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(mean[axis], expected[axis], 0.1) << c.mode << " " << axis;
  }
}

TEST_F(SecondCompassScenario, TheFixedPointMatrixMapsTheWholeInputAndCanBeLocked) {
  HoldStill(10s);
  board.RunFor(200ms);
  // x and y trade places, z is halved: every row takes the sample as it came.
  ASSERT_EQ(Set(221, MatrixRecord(0, {0, 0x10000, 0, 0x10000, 0, 0, 0, 0, 0x8000})).status,
            spu::kOk);
  // Key 221 brings the matrix and key 219 switches it on.
  ASSERT_EQ(Set(219, Bytes(uint8_t{1})).status, spu::kOk);
  Time from = board.now();
  std::array<double, 4> mean = Mean();
  auto truth = aop.world().MeanField(from, from + 1s, 1ms);
  // Row 0 is {0, 1, 0} and picks y, row 1 picks x, and row 2 has 0x8000 / 65536 = 0.5 for z.
  const std::array<double, 3> mapped = {truth[1], truth[0], truth[2] / 2};
  for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(mean[axis], mapped[axis], 0.1) << axis;

  // Locked, the matrix keys refuse; unlocked, switching the matrix off restores the identity.
  ASSERT_EQ(Set(223, Bytes(uint8_t{1})).status, spu::kOk);
  EXPECT_EQ(Set(221, MatrixRecord(0, kIdentity)).status, spu::kBusy);
  EXPECT_EQ(Set(219, Bytes(uint8_t{0})).status, spu::kBusy);
  ASSERT_EQ(Set(223, Bytes(uint8_t{0})).status, spu::kOk);
  // Off and on again without a new matrix: had the switch only bypassed the old one, x and y would
  // still be swapped in the mean below.
  ASSERT_EQ(Set(219, Bytes(uint8_t{0})).status, spu::kOk);
  ASSERT_EQ(Set(219, Bytes(uint8_t{1})).status, spu::kOk);
  from = board.now();
  mean = Mean();
  truth = aop.world().MeanField(from, from + 1s, 1ms);
  for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(mean[axis], truth[axis], 0.1) << axis;
}

TEST_F(SecondCompassScenario, RawAttachmentsCarryTheReadingAndItsTerms) {
  HoldStill(10s);
  ASSERT_EQ(Set(212, Bytes(uint8_t{1})).status, spu::kOk);
  // Swaps x and y, so a record that showed the mapped sample in place of the chip's reading would
  // differ.
  const std::array<int32_t, 9> host = {0, 0x10000, 0, 0x10000, 0, 0, 0, 0, 0x10000};
  ASSERT_EQ(Set(29, MatrixRecord(2, host)).status, spu::kOk);
  // 1.0, -2.0 and 0.5 µT.
  const std::array<int32_t, 3> offsets = {0x10000, -0x20000, 0x8000};  // µT in 16.16
  ASSERT_EQ(Set(215, Bytes(offsets)).status, spu::kOk);
  board.RunFor(200ms);
  const auto plain = hub().TakeReports("compass");
  ASSERT_FALSE(plain.empty());
  // The length without an attachment, measured before key 88 is set; the raw record is looked for
  // right behind it.
  const size_t sample_length = plain.back().payload.size();
  ASSERT_EQ(Set(88, Bytes(uint8_t{1})).status, spu::kOk);
  // One interval for a sample already under way, whose report is then thrown away: every report
  // kept below must carry the record.
  board.RunFor(10ms);
  (void)hub().TakeReports("compass");
  const Time from = board.now();
  board.RunFor(100ms);
  const auto reports = hub().TakeReports("compass");
  // 100 ms hold ten intervals; one may fall outside the window.
  ASSERT_GE(reports.size(), 9u);
  const auto truth = aop.world().MeanField(from, from + 100ms, 1ms);

  // The chip's reading: the field through its coupling M, each trim worth 0.0005.
  const auto& b = SecondMagnetometer::kTrims;
  // The same coupling as in the matrix test, row-major, so element (row, column) is m[3 * row +
  // column].
  const std::array<double, 9> m = {1, 0.0005 * b[0], 0.0005 * b[1], 0.0005 * b[2],
                                   1, 0.0005 * b[3], 0.0005 * b[4], 0.0005 * b[5],
                                   1};
  for (const AopHost::Report& report : reports) {
    // Fatal, because the load below reads the record from the tail and needs all its bytes.
    ASSERT_EQ(report.payload.size(), sample_length + sizeof(spu::compass::RawRecord));
    const auto record =
        *base::Load<spu::compass::RawRecord>(std::span(report.payload).subspan(sample_length));
    EXPECT_EQ(record.kind.get(), 2u);
    EXPECT_EQ(record.size.get(), 181u);
    for (size_t row = 0; row < 3; ++row) {
      // Neither the host's swap nor its offsets enter here: the scaled values are the reading
      // before both.
      const double read =
          m[3 * row] * truth[0] + m[3 * row + 1] * truth[1] + m[3 * row + 2] * truth[2];
      EXPECT_NEAR(record.scaled[row].get(), read, 0.08) << row;
    }
    EXPECT_EQ(record.version, 1);
    EXPECT_EQ(record.host_mode.get(), 2u);
    for (size_t axis = 0; axis < 3; ++axis)
      EXPECT_EQ(record.offsets[axis].get(), offsets[axis] / 65536.0f) << axis;
    // What the driver keeps is the coupling's inverse.
    for (size_t row = 0; row < 3; ++row) {
      // Checks inverse × M against the identity, so the test needs no matrix inversion of its own.
      for (size_t column = 0; column < 3; ++column) {
        double product = 0;
        for (size_t k = 0; k < 3; ++k)
          product += record.inverse[3 * row + k].get() * m[3 * k + column];
        EXPECT_NEAR(product, row == column ? 1 : 0, 1e-6);
      }
    }
    // Indices 0 and 4 are on the diagonal of a row-major 3 × 3 matrix, and index 1 is off it.
    EXPECT_EQ(record.orientation[0], std::byte{1});
    EXPECT_EQ(record.orientation[4], std::byte{1});
    EXPECT_EQ(record.orientation[1], std::byte{0});
    // The first four bytes are the mode word, checked above as host_mode, so the comparison starts
    // behind them.
    const std::vector<std::byte> matrix = MatrixRecord(2, host);
    EXPECT_TRUE(
        std::equal(record.host_matrix.begin(), record.host_matrix.end(), matrix.begin() + 4));
  }
}

}  // namespace
}  // namespace rig
