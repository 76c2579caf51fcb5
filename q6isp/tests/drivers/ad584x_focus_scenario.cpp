// The AD584x focus models through the driver test image, against closed forms worked from the
// module's physics and the calibration record: the AD5844's hybrid feedback over its linear range;
// the AD5843's linear range, its self-coupling limits as gravity shifts them, its stop drives and
// its bottom-stop offset; the AD5842's chart and five-point focus offsets and its closed-loop and
// velocity moves, judged by the chip model where the chip is written.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

constexpr double kCountsPerMa = 6.8233333;
constexpr uint64_t kAd5844 = 0, kAd5843 = 1, kAd5842 = 2;

// The focus record's fields that the steps set (`adchange` 100 + the field's number).
enum Field : uint64_t {
  kUseHybrid = 100,
  kBottomStopReading,
  kTopStopReading,
  kLinearBottomReading,
  kLinearTopReading,
  kLaserBottom,
  kLaserTop,
  kBottomStopUm,
  kTopStopUm,
  kBottomStopDrive,
  kTopStopDrive,
  kFacePosition,
  kCameraVer,
  kInfinityReading,
  kSingleModulePfl,
  kPflChartDistance,
  kTableImageDistance,
  kTableChartDistance,
  kTableFocalLength,
  kFocusPointPosition0,
  kFocusPointDistance0 = kFocusPointPosition0 + 5,
  kChartFocusPosition = kFocusPointDistance0 + 5,
};
// The record's own changes.
constexpr uint64_t kModuleId = 5, kModuleBuild = 10, kCalibrationOption = 11, kSensorSign = 19;
constexpr uint64_t kDeltaOptics = 1 << 6;

uint64_t Word(int64_t value) { return static_cast<uint64_t>(value); }
int32_t High(uint64_t v) { return static_cast<int32_t>(v >> 32); }
int32_t Low(uint64_t v) { return static_cast<int32_t>(v & 0xFFFFFFFF); }
uint16_t FocusWord(int32_t drive) { return static_cast<uint16_t>((drive & 0x7FF) | 0x1000); }

class Ad584xFocus : public drv_test::DriverScenario {
 protected:
  /// Boots with the chip on bus 0; the record changes then follow, before `Calibrate`.
  void Attach(rig::camera::Ad584xChip& chip) {
    chip.Attach(camera.i2c_bus(0));
    Boot();
  }
  void Set(uint64_t field, int64_t value) { (void)Step("adchange", field, Word(value)); }
  /// The next records as the module's own again.
  void ResetRecords() { (void)Step("adchange", 9); }
  /// Probes the chip (which: 0 AD5844, 1 AD5843, 2 AD5842) and hands it both records.
  void Calibrate(uint64_t which, uint64_t id) {
    ASSERT_EQ(Step("adprobe", 0, which), id);
    (void)Step("adoiscal");
    ASSERT_EQ(Step("adapscal"), 0u);
    board.RunFor(2ms);
  }
  /// The numbers after a label's ": " in the driver's dump.
  std::vector<double> Dumped(std::string_view label) {
    const size_t from = log().size();
    (void)Step("adinfo");
    const std::string dump = log().substr(from);
    const size_t at = dump.find(std::string(label) + ": ");
    std::vector<double> values;
    if (at == std::string::npos) return values;
    const char* p = dump.c_str() + at + label.size() + 2;
    for (char* end = nullptr;; p = end) {
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v);
    }
    return values;
  }

  // The module's sensor quadratic z = c0 + c1 x + c2 x^2, its inverse and its tangents.
  double Quadratic(double x) const {
    const auto& c = module.sensorQuadratic;
    return c[0] + c[1] * x + c[2] * x * x;
  }
  double CountsOf(double z) const {
    const auto& c = module.sensorQuadratic;
    return (std::sqrt(c[1] * c[1] - 4 * c[2] * (c[0] - z)) - c[1]) / (2 * c[2]);
  }
  double Line(double x) const { return module.sensorQuadratic[0] + module.sensorQuadratic[1] * x; }
  /// Drive between the two orientations: -K x I(neutral + 2 half sags), I the record's current
  /// of position (z - neutral) / sensitivity.
  double GravityDriveSpan() const {
    return -kCountsPerMa * 2 * module.halfSagUm / module.sensitivityUmPerMa;
  }

  /// Calibrates the chip at stop half-sums within and beyond ±1023.
  void ExpectStopHalfSumsBeyondElevenBits(uint64_t which, uint64_t id, uint64_t option);

  rig::camera::Ad584xModule module{};
};

TEST_F(Ad584xFocus, Ad5844HybridFeedbackFollowsTheQuadraticInsideItsLinearRangeAndTangentsOutside) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, false, module};
  Attach(chip);
  // The linear-end counts are those of the stop readings: 30 and 120 µm of the module.
  const auto bottom = static_cast<int16_t>(std::lround(CountsOf(30)));
  const auto top = static_cast<int16_t>(std::lround(CountsOf(120)));
  Set(kUseHybrid, 1);
  Set(kBottomStopReading, bottom);
  Set(kTopStopReading, top);
  Calibrate(kAd5844, 0x5844);
  const double slope = module.sensorQuadratic[1] + 2 * module.sensorQuadratic[2] * top;
  for (const double z : {80.0, 150.0}) {
    chip.HoldLens(z);
    const uint64_t positions = Step("adfeed");
    const double x = CountsOf(z);
    const double feedback = x <= top ? z : Quadratic(top) + slope * (x - top);
    EXPECT_NEAR(High(positions) / 256.0, feedback, 0.1) << z << " µm";
    EXPECT_NEAR(Low(positions) / 256.0, Line(x), 0.1) << "the linear position at " << z << " µm";
  }
}

// Readings at 34 and 118 µm (linear ends), 16 and 130 µm (stops) of the record's straight line
// 10 + 0.12 x; optical ends at 35 and 117 µm, stops 15 and 131 µm: slope ratios 18 / 20 and
// 12 / 14. The bottom end is raised to the stop + 15 ratios, the top lowered to the stop - 5
// ratios on builds below 0x40; a linear end above 45 µm is taken as 45 (ratio limited to 2).
struct LinearRangeCase {
  int16_t linearBottomReading;
  bool opticalEnds;
  uint8_t build;
  double bottomUm, topUm;
};

TEST_F(Ad584xFocus, Ad5843LinearRangeFollowsItsLinearEndsScaledByTheSlopeRatios) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Attach(chip);
  constexpr double kTopRatio = 12.0 / 14.0;
  for (const LinearRangeCase& c : {
           LinearRangeCase{200, true, 0x00, 16 + 0.9 * 15, 130 - kTopRatio * 5},
           LinearRangeCase{200, true, 0x40, 16 + 0.9 * 15, 118 + kTopRatio * 30},
           LinearRangeCase{200, false, 0x00, 34 - 25, 118 + 30},
           LinearRangeCase{400, true, 0x00, 16 + 2 * 15, 130 - kTopRatio * 5},
       }) {
    SCOPED_TRACE(testing::Message() << "bottom reading " << c.linearBottomReading << ", optical "
                                    << c.opticalEnds << ", build " << int{c.build});
    ResetRecords();
    Set(kModuleBuild, c.build);
    Set(kLinearBottomReading, c.linearBottomReading);
    Set(kLinearTopReading, 900);
    Set(kBottomStopReading, 50);
    Set(kTopStopReading, 1000);
    if (c.opticalEnds) {
      Set(kLaserBottom, 35 * 256);
      Set(kLaserTop, 117 * 256);
      Set(kBottomStopUm, 15'000);
      Set(kTopStopUm, 131'000);
    }
    Calibrate(kAd5843, 0x5843);
    const std::vector<double> range = Dumped("linearBottom / linearTop");
    ASSERT_EQ(range.size(), 2u);
    EXPECT_NEAR(range[0], c.bottomUm, 0.02);
    EXPECT_NEAR(range[1], c.topUm, 0.02);
  }
}

// Linear-region half-sums beyond ±1023, whose double does not fit a 12-bit sample, on the same
// straight line: the ends are their positions less 25 and plus 30 µm (no optical ends), whether
// the two Hall channels add or the second is subtracted.
TEST_F(Ad584xFocus, Ad5843LinearRangeTakesHalfSumsBeyondElevenBits) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Attach(chip);
  struct Case {
    int16_t bottomReading, topReading;
    uint8_t sensorSign;
  };
  for (const Case& c : {Case{-1100, 1100, 0}, Case{-1100, 1100, 1}, Case{-2000, 2000, 3},
                        Case{-1024, 1024, 2}, Case{200, 900, 1}}) {
    SCOPED_TRACE(testing::Message() << "readings " << c.bottomReading << ", " << c.topReading
                                    << ", sign byte " << int{c.sensorSign});
    ResetRecords();
    Set(kSensorSign, c.sensorSign);
    Set(kLinearBottomReading, c.bottomReading);
    Set(kLinearTopReading, c.topReading);
    Set(kBottomStopReading, c.bottomReading - 40);
    Set(kTopStopReading, c.topReading + 40);
    Calibrate(kAd5843, 0x5843);
    const std::vector<double> range = Dumped("linearBottom / linearTop");
    ASSERT_EQ(range.size(), 2u);
    EXPECT_NEAR(range[0], Line(c.bottomReading) - 25, 0.02);
    EXPECT_NEAR(range[1], Line(c.topReading) + 30, 0.02);
  }
}

// Stop half-sums beyond ±1023, whose double does not fit a 12-bit sample: with the stop reading
// taken without its drive, the AD5844's bottom stop lies on the module's quadratic, and on both
// chips a new stop reading equal to the calibration's leaves the raw offset at 0 (the AD5844's
// channels add, the AD5842's subtract).
void Ad584xFocus::ExpectStopHalfSumsBeyondElevenBits(uint64_t which, uint64_t id, uint64_t option) {
  for (const int16_t h : {-2000, -1100, -1024, 1100, 2000, 600}) {
    SCOPED_TRACE(testing::Message() << "half-sum " << h);
    ResetRecords();
    Set(kCalibrationOption, static_cast<int64_t>(option));
    Set(kBottomStopReading, h);
    Calibrate(which, id);
    if (which == kAd5844) {
      const std::vector<double> stop = Dumped("Bottom endstop");
      ASSERT_EQ(stop.size(), 1u);
      EXPECT_NEAR(stop[0], Quadratic(h), 0.02);
    }
    const int16_t second = which == kAd5842 ? static_cast<int16_t>(-h) : h;
    (void)Step("adrawoff", Word(h), Word(second));
    const std::vector<double> offset = Dumped("endstop offset");
    ASSERT_EQ(offset.size(), 1u);
    EXPECT_NEAR(offset[0], 0.0, 1e-3);
  }
}

TEST_F(Ad584xFocus, Ad5844StopReadingTakesHalfSumsBeyondElevenBits) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
  Attach(chip);
  ExpectStopHalfSumsBeyondElevenBits(kAd5844, 0x5844, 1);
}

TEST_F(Ad584xFocus, Ad5842StopReadingTakesHalfSumsBeyondElevenBits) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Attach(chip);
  ExpectStopHalfSumsBeyondElevenBits(kAd5842, 0x5842, uint64_t{1} << 4);
}

TEST_F(Ad584xFocus, Ad5843ShiftsItsSelfCouplingLimitsWithGravityFromItsStopDrivesOrModuleLimits) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Attach(chip);
  const double span = GravityDriveSpan();
  struct Case {
    uint8_t moduleId;
    int16_t bottomDrive, topDrive;
  };
  // A wide module (upper limit 896) with a bottom stop drive; a tele one (960) with a top one.
  for (const Case& c : {Case{0x17, -1100, 0}, Case{0x18, 0, 700}}) {
    SCOPED_TRACE(testing::Message() << "module " << int{c.moduleId});
    ResetRecords();
    Set(kModuleId, c.moduleId);
    Set(kBottomStopDrive, c.bottomDrive);
    Set(kTopStopDrive, c.topDrive);
    Calibrate(kAd5843, 0x5843);
    const double lower = c.bottomDrive != 0 ? c.bottomDrive : -448;
    const double upper = c.topDrive != 0 ? c.topDrive : (c.moduleId == 0x17 ? 896 : 960);
    // Gravity first given as +1 (the calibration's -1 is no change), then -1 and 0.5.
    for (const double g : {2.0, 1.0, -1.0, 0.5}) {
      if (g <= 1.0) (void)Step("adgrav", Word(std::lround(g * 256)));
      const double offset = g > 1.0 ? 0.0 : (1 - g) / 2 * span;
      const std::vector<double> limits = Dumped("effective self-coupling limits");
      ASSERT_EQ(limits.size(), 2u);
      EXPECT_NEAR(limits[0], lower + offset, 0.01) << "g " << g;
      EXPECT_NEAR(limits[1], upper + offset, 0.01) << "g " << g;
    }
    // The estimate interpolates the coil's own field over the shifted limits (g = 0.5).
    const double l = lower + span / 4, h = upper + span / 4, d = 300;
    const double t = (d - l) / (h - l);
    const double k = module.selfCouplingPositive * t + module.selfCouplingNegative * (1 - t);
    EXPECT_NEAR(static_cast<int32_t>(Step("adself", Word(300))) / 256.0, k * d, 0.01);
  }
}

TEST_F(Ad584xFocus, Ad5843TakesItsStopDrivesFromTheBottomAloneWithTheGravityOffset) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Attach(chip);
  Set(kBottomStopDrive, -1100);  // the record's bottom linear drive is -1023
  Set(kTopStopDrive, 700);
  Calibrate(kAd5843, 0x5843);
  const double span = GravityDriveSpan();
  struct Case {
    double g;  ///< > 1: gravity not yet given.
    bool swap;
    double offset;
  };
  // With the whole span the near drive lies 77 counts above the stop drive: not limited to 30.
  for (const Case& c : {Case{2, false, 0}, Case{2, true, span}, Case{1, true, 0},
                        Case{0, false, span / 2}, Case{-1, false, span}}) {
    if (c.g <= 1) (void)Step("adgrav", Word(std::lround(c.g * 256)));
    const uint64_t drives = Step("adstops", c.swap);
    EXPECT_EQ(High(drives), static_cast<int32_t>(std::trunc(c.offset - 1023)))
        << "near, g " << c.g << ", swap " << c.swap;
    EXPECT_EQ(Low(drives), static_cast<int32_t>(std::trunc(c.offset - 1100)))
        << "stop, g " << c.g << ", swap " << c.swap;
  }
}

TEST_F(Ad584xFocus, Ad5843BottomStopOffsetRefersToTheStopReadingOrItsTwoFaces) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Attach(chip);
  const auto& q = module.sensorQuadratic;
  // Faces: the straight line at the quadratic's root for k = c0 (up) and k = c0 - span x 20 µm /
  // (-1022 - stop drive) (down).
  const auto face = [&](double k) {
    return q[0] + q[1] * (std::sqrt(q[1] * q[1] - 4 * q[2] * k) - q[1]) / 2 / q[2];
  };
  const double up = face(q[0]);
  const double down = face(q[0] - GravityDriveSpan() * (20.0 / (-1022 + 1100)));
  struct Case {
    bool faces;
    double g;  ///< > 1: gravity not yet given.
    double reference;
  };
  for (const Case& c : {Case{false, 2, Line(50)}, Case{true, 2, (up + down) / 2}, Case{true, 1, up},
                        Case{true, 0.5, up * 0.75 + down * 0.25}}) {
    SCOPED_TRACE(testing::Message() << "faces " << c.faces << ", g " << c.g);
    Set(kBottomStopReading, 50);
    Set(kBottomStopUm, 20'000);
    Set(kBottomStopDrive, -1100);
    Set(kFacePosition, c.faces);
    Calibrate(kAd5843, 0x5843);
    if (c.g <= 1) {
      if (c.g != 1) (void)Step("adgrav", Word(256));
      (void)Step("adgrav", Word(std::lround(c.g * 256)));
    }
    const auto offset = static_cast<int32_t>(Step("adbesc", Word(25'000)));
    EXPECT_NEAR(offset / 1000.0, 25 - c.reference, 0.01);
  }
}

/// The image distance (Q16 mm) at lens position 0 of a focus offset (Q8 µm).
int32_t ImageDistanceAtZero(int64_t offset) { return static_cast<int32_t>(offset * 256 * 0.001); }

/// The focus offset (Q8 µm) of the chart path: f = trunc(65536 / (1 / PFL + 1 / u)) (Q16), the
/// chart's image distance again at that f, less the chart focus position.
int64_t ChartOffset(double pflMm, double chartMm, double chartPositionQ8) {
  const double focal = std::trunc(65536.0 / (1.0 / pflMm + 1.0 / chartMm)) / 65536.0;
  const double v = 1.0 / (1.0 / focal - 1.0 / chartMm);
  return static_cast<int64_t>(v * 1000 * 256 - chartPositionQ8);
}

/// The focus offset (Q8 µm) of focus points: the mean of their image distances less positions.
int64_t PointsOffset(double focalMm, std::span<const double> positions,
                     std::span<const double> distances) {
  double sum = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    sum += 1000 / (1 / focalMm - 1 / distances[i]) - positions[i];
  }
  return static_cast<int64_t>(sum / static_cast<double>(positions.size()) * 256);
}

TEST_F(Ad584xFocus, Ad5843TakesTheChartPathForItsOwnModulesAndFourPointsOtherwise) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5843, false, module};
  Attach(chip);
  constexpr double kPositions[4] = {100, 110, 120, 130};    // µm
  constexpr double kDistances[4] = {3000, 1000, 500, 300};  // mm
  constexpr int32_t kChartPosition = 20 * 256;
  Set(kSingleModulePfl, 4'250);
  Set(kPflChartDistance, 100'000);
  Set(kChartFocusPosition, kChartPosition);
  for (size_t i = 0; i < 4; ++i) {
    Set(kFocusPointPosition0 + i, std::lround(kPositions[i] * 1000));
    Set(kFocusPointDistance0 + i, std::lround(kDistances[i] * 1000));
  }
  const int64_t chart = ChartOffset(4.25, 100, kChartPosition);
  const int64_t points = PointsOffset(4.0, kPositions, kDistances);
  struct Case {
    uint8_t moduleId, version;
    int64_t offset;
    double infinityUm;  ///< The dump's infinity focus position.
  };
  // The AD5844's chart module (0x23, version 0x1B) takes the points on the AD5843.
  for (const Case& c : {Case{0x19, 0x11, chart, 20}, Case{0x19, 0x0E, chart, 20},
                        Case{0x23, 0x1B, points, 0}, Case{0x19, 0x0F, points, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << "module " << int{c.moduleId} << ", version " << int{c.version});
    Set(kModuleId, c.moduleId);
    Set(kCameraVer, c.version);
    Calibrate(kAd5843, 0x5843);
    EXPECT_NEAR(static_cast<int32_t>(Step("adoptic", 0)), ImageDistanceAtZero(c.offset), 1);
    const std::vector<double> infinity = Dumped("Infinity focus position");
    ASSERT_EQ(infinity.size(), 1u);
    EXPECT_EQ(infinity[0], c.infinityUm);
  }
}

TEST_F(Ad584xFocus, Ad5842ChartPathsGiveEachModelItsOwnFocalLengthAndOffset) {
  // Delta model: the chart half-sum 500 lies at 10 + 60 + 5 = 75 µm; table model: no table
  // coefficients, so its chart reading lies at 0.
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Attach(chip);
  // A chart half-sum of -1100, whose double does not fit a 12-bit sample, lies on the quadratic.
  struct Model {
    uint64_t option;
    int16_t infinityReading;
    double image, chart;   ///< mm
    double chartPosition;  ///< µm
  };
  for (const Model& m :
       {Model{kDeltaOptics, 500, 4.25, 100.0, Quadratic(500)},
        Model{kDeltaOptics, -1100, 4.25, 100.0, Quadratic(-1100)}, Model{0, 500, 4.5, 150.0, 0}}) {
    SCOPED_TRACE(testing::Message() << "option " << m.option << ", reading " << m.infinityReading);
    Set(kCameraVer, 0x0A);
    Set(kCalibrationOption, static_cast<int64_t>(m.option));
    Set(kInfinityReading, m.infinityReading);
    Set(kSingleModulePfl, 4'250);
    Set(kPflChartDistance, 100'000);
    Set(kTableImageDistance, 4'500);
    Set(kTableChartDistance, 150'000);
    Calibrate(kAd5842, 0x5842);
    const int64_t offset = ChartOffset(m.image, m.chart, m.chartPosition * 256);
    EXPECT_NEAR(static_cast<int32_t>(Step("adoptic", 0)), ImageDistanceAtZero(offset), 1);
  }
}

TEST_F(Ad584xFocus, Ad5842AveragesFiveFocusPointsOnEarlierBuildsForBothModels) {
  constexpr double kPositions[5] = {100, 110, 120, 130, 140};    // µm
  constexpr double kDistances[5] = {3000, 1000, 500, 300, 200};  // mm
  constexpr int32_t kTableFocal = 294912;                        // 4.5 mm, Q16
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Attach(chip);
  for (const auto& [option, focal] :
       {std::pair{uint64_t{0}, kTableFocal / 65536.0}, std::pair{kDeltaOptics, 4.0}}) {
    SCOPED_TRACE(testing::Message() << "option " << option);
    Set(kModuleBuild, 0x20);
    Set(kCalibrationOption, static_cast<int64_t>(option));
    Set(kTableFocalLength, kTableFocal);
    for (size_t i = 0; i < 5; ++i) {
      Set(kFocusPointPosition0 + i, std::lround(kPositions[i] * 1000));
      Set(kFocusPointDistance0 + i, std::lround(kDistances[i] * 1000));
    }
    Calibrate(kAd5842, 0x5842);
    const int64_t offset = PointsOffset(focal, kPositions, kDistances);
    EXPECT_NEAR(static_cast<int32_t>(Step("adoptic", 0)), ImageDistanceAtZero(offset), 1);
  }
}

TEST_F(Ad584xFocus, Ad5842ClosedLoopWritesItsLinearDriveEveryTime) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Attach(chip);
  Calibrate(kAd5842, 0x5842);
  const double perUm = 8.9 / module.sensitivityUmPerMa;  // drive counts per µm
  for (const int32_t effort : {2560, 2560, -5120, 51200}) {
    const size_t writes = chip.writes().size();
    const uint64_t result = Step("adclosed", Word(effort));
    board.RunFor(1ms);
    const auto drive =
        static_cast<int32_t>(std::clamp(std::trunc(perUm * effort / 256), -1023.0, 1023.0));
    EXPECT_EQ(High(result), drive) << "effort " << effort;
    EXPECT_EQ(Low(result), static_cast<int32_t>(drive * 256 / perUm)) << "effort " << effort;
    EXPECT_EQ(chip.reg(0x06), FocusWord(drive));
    EXPECT_GT(chip.writes().size(), writes) << "written again, effort " << effort;
  }
}

TEST_F(Ad584xFocus, Ad5842VelocityLoopAddsTheDampedVelocityToItsOpenLoopTarget) {
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5842, false, module};
  Attach(chip);
  Calibrate(kAd5842, 0x5842);
  const double perUm = 8.9 / module.sensitivityUmPerMa;
  // Rest position facing down (gravity -1): 2 x 43 µm of sag above the neutral position, that of
  // the zero neutral reading, c0 = 10 µm.
  const double rest = 256 * (2 * 43 + module.sensorQuadratic[0]);
  double previous = 0, damping = 0;
  for (const double z : {50.0, 60.0, 60.0}) {
    chip.HoldLens(z);
    const double measured = static_cast<int32_t>(Step("adpos"));
    damping = -1.5 * (measured - previous) + 0.04321 * damping;
    previous = measured;
    const double target = std::trunc(100 * 256 + damping);
    const double drive = std::clamp(std::trunc(perUm * (target - rest) / 256), -1023.0, 1023.0);
    const uint64_t result = Step("advel", Word(100 * 256));
    board.RunFor(1ms);
    EXPECT_NEAR(High(result), drive, 1) << "lens at " << z << " µm";
    EXPECT_EQ(chip.reg(0x06), FocusWord(High(result)));
  }
}

}  // namespace
