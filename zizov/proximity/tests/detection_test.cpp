// Presence detection against values worked by hand from the sensor family's formulas.
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "zizov/proximity/DetectionCalibration.h"
#include "zizov/proximity/PileupTable.h"
#include "zizov/proximity/PresenceDetection.h"
#include "zizov/proximity/SampleFilter.h"

namespace proximity {
namespace {

// A scale of 1/1024 with 100 repetitions and the long pulse (2048, 256) makes the rate divisors
// round: c1 = 1200 q1, c2 = 100 q2, and 1,399.5 counts of c0 a mm.
constexpr float kScale = 1.0f / 1024;
constexpr uint32_t kRepetitions = 100;
constexpr float kSpads = 10;

ScanCounts Counts(float signal, float second, float distance_mm) {
  const float q1 = signal * kSpads / 1000;
  const float q2 = second * kSpads / 1000;
  ScanCounts counts{};
  counts.counter[0] =
      static_cast<uint32_t>(distance_mm * 2048 * kRepetitions / (kScale * 149852.33f));
  counts.counter[1] = static_cast<uint32_t>(std::lround(q1 * 1200));
  counts.counter[2] = static_cast<uint32_t>(std::lround(q2 * 100));
  counts.repetitions = kRepetitions;
  counts.spads = kSpads;
  return counts;
}

ScanSettings Settings(uint8_t mode = 3) {
  return {.scale = kScale,
          .pulse_setting = 8,
          .threshold_code = 20,
          .reference_threshold = 20,
          .threshold_compensation = false,
          .options = 0,
          .gain_factor = 1,
          .distance_offset = 0,
          .host_mode = mode,
          .mode = mode,
          .slot_follow_up = false,
          .ece = false,
          .freeze = false,
          .tracking = true,
          .forced_report = false,
          .client_pocket = false};
}

TEST(PileupTable, DefaultTableInterpolatesAndHoldsItsEnds) {
  const PileupTable table;
  struct Case {
    float rate, missed;
  } cases[] = {{-5, 0}, {0, 0}, {482.8f, 0.0197f}, {8690.2f, 0.5034f}, {20'000, 0.5034f}};
  for (const Case& c : cases) EXPECT_NEAR(table.Missed(c.rate), c.missed, 1e-4) << c.rate;
  const PileupCorrection corrected = table.Correct(1000, 8690.2f);
  EXPECT_NEAR(corrected.signal, 1000 / (1 - 0.5034), 0.05);
  EXPECT_NEAR(corrected.rate, 8690.2 / ((1 - 0.5034) * 42'000), 1e-5);
}

// Three points on z = 1e-5 a (response 0.99), so the line through them and the origin is exact.
TEST(PileupTable, LineFitBuildsTableFromItsLine) {
  PileupTable table;
  const float r = 0.99f;
  table.Fit({.kind = 3,
             .parameter = {1000, 1, 5000, 20'000, 0.95f / r, 0.8f / r},
             .effective_spads = 12});
  const double top = 42'000 / (1e-5 * 42'000 + 1);  // (1 - z0) 42,000 / (B 42,000 + 1)
  for (size_t i = 1; i < PileupTable::kPoints; ++i) {
    EXPECT_NEAR(table.breakpoints()[i], i / 9.0 * top, 2) << i;
    EXPECT_NEAR(table.values()[i], 1e-5 * i / 9.0 * top, 1e-4) << i;
  }
  // A falling line leaves the default table.
  table.Fit({.kind = 2, .parameter = {1000, 1, 5000, 20'000, 1.2f, 1.5f}, .effective_spads = 12});
  EXPECT_NEAR(table.values()[9], 0.5034f, 1e-6);
  // So does a missing parameter.
  table.Fit({.kind = 3, .parameter = {1000, 0, 5000, 20'000, 1, 1}, .effective_spads = 12});
  EXPECT_NEAR(table.values()[9], 0.5034f, 1e-6);
}

// A measured rate made with the 11th pulse width of the search: the fit finds it again.
TEST(PileupTable, RateFitFindsThePulseWidth) {
  const double tau = 5e-9 + 10 * 4.5e-8 / 99;
  const double spads = 4, dead = spads * 2.75e-9, rate = 2e6;
  const double measured = rate * std::exp(-rate * (dead * std::exp(-rate * tau) + tau)) / 1000;
  PileupTable table;
  table.Fit({.kind = 1,
             .parameter = {0, static_cast<float>(rate / (measured * 1000)),
                           static_cast<float>(measured), 0, 1, 0},
             .effective_spads = static_cast<float>(spads)});
  EXPECT_NEAR(table.pulse_width(), tau * 1e9, 1e-3);
  const double u = 42e6 / 9;
  const double kept = std::exp(-u * (dead * std::exp(-tau * u) + tau));
  EXPECT_NEAR(table.breakpoints()[1], u / 1000 * kept, 0.5);
  EXPECT_NEAR(table.values()[1], 1 - kept, 1e-5);
  // With 100 SPADs the table's breakpoints would fall: the default table stays.
  table.Fit({.kind = 1, .parameter = {0, 1, 500, 0, 1, 0}, .effective_spads = 100});
  EXPECT_NEAR(table.values()[9], 0.5034f, 1e-6);
}

TEST(SampleFilter, StartsFromZeroThenTakesTheMedianOfThree) {
  SampleFilter filter;
  struct Step {
    float input, output, rise, base;
  } steps[] = {{10, 5, 10, 0}, {30, 10, 30, 0}, {20, 20, 20, 10}, {5, 20, 0, 0}, {8, 8, 3, 5}};
  for (const Step& s : steps) {
    EXPECT_FLOAT_EQ(filter.Take(s.input), s.output) << s.input;
    EXPECT_FLOAT_EQ(filter.rise(), s.rise) << s.input;
    EXPECT_FLOAT_EQ(filter.rise_base(), s.base) << s.input;
  }
}

std::array<std::byte, sizeof(CalibrationBlock)> Block(uint16_t marker, uint16_t kind) {
  CalibrationBlock block{};
  block.marker = marker;
  block.kind = kind;
  std::array<std::byte, sizeof(CalibrationBlock)> bytes;
  std::memcpy(bytes.data(), &block, sizeof(block));
  const unsigned sum = std::accumulate(bytes.begin(), bytes.end() - 1, 0u,
                                       [](unsigned s, std::byte b) { return s + unsigned(b); });
  bytes.back() = std::byte(static_cast<uint8_t>(256 - sum % 256));
  return bytes;
}

TEST(Calibration, BlockNeedsMarkerKindAndSum) {
  EXPECT_EQ(CheckCalibrationBlock(Block(0x7A7F, 512)), BlockCheck::kAccepted);
  EXPECT_EQ(CheckCalibrationBlock(Block(0x7A7F, 1280)), BlockCheck::kAccepted);
  EXPECT_EQ(CheckCalibrationBlock(Block(0x7A7F, 511)), BlockCheck::kBadHeader);
  EXPECT_EQ(CheckCalibrationBlock(Block(0x7A7E, 600)), BlockCheck::kBadHeader);
  auto bytes = Block(0x7A7F, 700);
  bytes[40] = std::byte{1};
  EXPECT_EQ(CheckCalibrationBlock(bytes), BlockCheck::kBadSum);
}

TEST(Calibration, DerivedBlockFollowsTheHostBlock) {
  CalibrationBlock block{};
  block.kind = 800;
  block.distance_base = 10;
  block.distance_reference = {{4, 5, 6, 7}};
  block.gain_reference = {{500, 0, 250, 1000}};
  // F8 ... F40 = 1 ... 9.
  for (size_t i = 0; i < 9; ++i) block.fit[i] = static_cast<float>(i + 1);
  block.spad_mask = 0x1A;
  block.gain_word = 7;
  const DerivedCalibration d = DeriveCalibration(block, 12.5f);
  EXPECT_FLOAT_EQ(d.distance_offset[0], 6);
  EXPECT_FLOAT_EQ(d.distance_offset[3], 3);
  EXPECT_FLOAT_EQ(d.gain_factor[0], 2);
  EXPECT_FLOAT_EQ(d.gain_factor[1], 1);
  // o3 = 3; x1 = 7 - 7 (8 + 3) / 9; Y = (5 + 3) 4 = 32; x2 = (1 (2 + 3) - 3 - (32 - 24)) / (6 - 3)
  EXPECT_FLOAT_EQ(d.crosstalk, 7 - 7 * 11 / 9.0f);
  EXPECT_FLOAT_EQ(d.reference, -2);
  EXPECT_FLOAT_EQ(d.background, 6 + 32 / -2.0f - 24 / -2.0f);
  EXPECT_EQ(d.fit, DerivedCalibration::kFitLine);
  EXPECT_EQ(d.gain_word, 0);
  EXPECT_EQ(d.spad_mask, 0x1A);
}

TEST(Detection, RefusesScanWithoutRate) {
  PresenceDetection detection;
  ScanCounts counts = Counts(500, 100, 50);
  counts.spads = 0;
  EXPECT_FALSE(detection.Process(counts, Settings(), base::Micros(1000)));
  counts = Counts(500, 100, 50);
  counts.repetitions = 0;
  EXPECT_FALSE(detection.Process(counts, Settings(), base::Micros(1000)));
  EXPECT_EQ(detection.record().scan_time, base::Micros(0));
  EXPECT_FLOAT_EQ(detection.record().baseline, 0);
}

TEST(Detection, DerivesRatesAndNoise) {
  PresenceDetection detection;
  ASSERT_TRUE(detection.Process(Counts(500, 300, 0), Settings(), base::Micros(1000)));
  const Rates& r = detection.rates();
  EXPECT_NEAR(r.first, 5, 1e-4);
  EXPECT_NEAR(r.second, 3, 1e-4);
  EXPECT_NEAR(r.total, 8000, 0.1);
  EXPECT_NEAR(r.signal, 500, 0.01);
  EXPECT_FLOAT_EQ(r.weight, 1350);  // k 6 (2048 + 256) 100
  // (9 (9 2/3 300 + 500) 1000 / (10 1350 8))^0.5
  EXPECT_NEAR(detection.record().noise, std::sqrt(191.6667), 1e-3);
}

TEST(Detection, DistanceClampsToItsRange) {
  struct Case {
    float offset, expected;
  } cases[] = {{-80, 0}, {0, 50}, {400, 300}};
  for (const Case& c : cases) {
    PresenceDetection detection;
    ScanSettings settings = Settings();
    settings.distance_offset = c.offset;
    ASSERT_TRUE(detection.Process(Counts(500, 100, 50), settings, base::Micros(1000)));
    EXPECT_NEAR(detection.record().distance, c.expected, 0.1) << c.offset;
  }
}

/// Scans every 50 ms from `start`.
base::Micros Scan(PresenceDetection& detection, const ScanCounts& counts,
                  const ScanSettings& settings, base::Micros start, int scans) {
  for (int i = 0; i < scans; ++i) {
    EXPECT_TRUE(detection.Process(counts, settings, start));
    start += base::Micros(50'000);
  }
  return start;
}

TEST(Detection, TargetNearsAndLeaves) {
  PresenceDetection detection;
  const ScanSettings settings = Settings(2);
  // An empty scene sets the baseline at the scene's signal.
  base::Micros t = Scan(detection, Counts(100, 150, 9), settings, base::Micros(1'000'000), 20);
  EXPECT_NEAR(detection.record().baseline, 100, 3);
  EXPECT_FALSE(detection.presence());
  EXPECT_FLOAT_EQ(detection.record().estimate, 300);
  // A strong target at 30 mm.
  t = Scan(detection, Counts(3000, 400, 30), settings, t, 3);
  EXPECT_TRUE(detection.presence());
  EXPECT_NEAR(detection.record().estimate, 30, 2);
  Scan(detection, Counts(100, 150, 9), settings, t, 3);
  EXPECT_FALSE(detection.presence());
  EXPECT_FLOAT_EQ(detection.record().estimate, 300);
}

TEST(Detection, BaselineStaysWithoutTracking) {
  PresenceDetection detection;
  ScanSettings settings = Settings(2);
  settings.tracking = false;
  Scan(detection, Counts(800, 400, 9), settings, base::Micros(1'000'000), 10);
  EXPECT_FLOAT_EQ(detection.record().baseline, 0);
}

TEST(Detection, PocketRuleHasHysteresis) {
  PresenceDetection detection;
  const ScanSettings settings = Settings(7);
  struct Step {
    float signal;
    bool on;
  } steps[] = {{1400, false}, {1600, true}, {1200, true}, {990, false}, {1499, false}};
  base::Micros t{1'000'000};
  for (const Step& s : steps) {
    ASSERT_TRUE(detection.Process(Counts(s.signal, 100, 20), settings, t));
    EXPECT_EQ(detection.presence(), s.on) << s.signal;
    t += base::Micros(16'667);
  }
}

// A near, strong target latches both countdown conditions; with the value then under the
// detection reference (L - 10 after the drift of mode 2, L - 4 σb after a restart in mode 3) the
// countdown runs down while the target stays.
TEST(Detection, CountdownExpiresOnlyInActiveModes) {
  for (const auto [mode, faint] : {std::pair<uint8_t, float>{2, 200}, {3, 180}}) {
    PresenceDetection detection;
    const ScanSettings settings = Settings(mode);
    base::Micros t = Scan(detection, Counts(100, 150, 9), settings, base::Micros(1'000'000), 20);
    t = Scan(detection, Counts(1200, 150, 10), settings, t, 3);
    ASSERT_TRUE(detection.presence()) << +mode;
    ASSERT_TRUE(detection.record().countdown_running) << +mode;
    bool expired = false;
    for (int i = 0; i < 100 && !expired; ++i) {
      t = Scan(detection, Counts(faint, 150, 10), settings, t, 1);
      const DetectionEvents events = detection.TakeEvents();
      expired = events.expired_near || events.expired_far;
    }
    EXPECT_EQ(expired, mode == 3) << +mode;
    if (mode == 2) EXPECT_LT(detection.record().countdown, 0) << "it ran out all the same";
  }
}

// During a restart with a low ratio the first candidate takes one quiet scan (S 50, A 110:
// σ² = (6 A + S) / 12, σ = 7.69) and, with the freeze on and σ ≥ 8 (A 130: σ = 8.32), the second
// takes two pile-up-corrected scans (T / s = 180, z = 0.0394 x 180 / 965.6, noise 8.38 / √2
// = 5.92). A strong scan then clears both jump tests; the second, quieter candidate is the one
// kept.
TEST(Detection, RestartJumpsToTheQuieterCandidate) {
  PresenceDetection detection;
  ScanSettings settings = Settings(2);
  base::Micros t = Scan(detection, Counts(50, 110, 9), settings, base::Micros(1'000'000), 1);
  settings.freeze = true;
  t = Scan(detection, Counts(50, 130, 9), settings, t, 2);
  ASSERT_EQ(detection.record().second.count, 2u);
  Scan(detection, Counts(1000, 130, 9), settings, t, 1);

  const float missed = 0.0394f * 180 / 965.6f;
  EXPECT_NEAR(detection.record().baseline, 50 / (1 - missed), 0.01);
  EXPECT_NE(detection.record().flags & flag::kJumpFirst, 0u);
  EXPECT_NE(detection.record().flags & flag::kJumpSecond, 0u);
  const DetectionEvents events = detection.TakeEvents();
  EXPECT_TRUE(events.samples[3].due) << "key 31: the second candidate's samples, with a jump";
  EXPECT_EQ(events.samples[3].value, 3);
}

}  // namespace
}  // namespace proximity
