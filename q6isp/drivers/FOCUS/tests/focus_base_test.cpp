// What every focus and stabiliser driver inherits: stepping, the gravity override, the neutral
// position's range, default positions, temperature corrections and the stabiliser's defaults.
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/bases/COisDevice.h"

namespace {

// Opens the base's protected state to the tests. MoveToPosition only records the request and
// leaves currentPosition alone, so a position that changes after a step was changed by the base
// itself.
class Plain : public CAutoFocusDevice {
 public:
  Plain() : CAutoFocusDevice("Plain", nullptr, nullptr, 0x0C) {}
  int MoveToPosition(unsigned short position) override {
    moves.push_back(position);
    return 0;
  }
  void Set(uint16_t position, uint16_t step) {
    currentPosition = position;
    stepSize = step;
  }
  void Neutral(uint32_t value) { apsNeutralPosition = value; }
  void Defaults(uint16_t first, uint16_t second) {
    defaultPosition[0] = first;
    defaultPosition[1] = second;
  }
  void Coefficient(float value) { eflTemperatureCoefficient = value; }
  float OverrideValue() const { return gravityOverrideValue; }
  bool Pending() const { return gravityPending != 0; }
  void SearchRange(int32_t top, int32_t bottom) { ClosedLoopFocusSearchLimitsSet(top, bottom); }
  /// Records the inverse distance it is asked for and answers it as the position.
  int APSGetPositionFromObjectDistance(int inverseDistance) override {
    inverses.push_back(inverseDistance);
    return inverseDistance;
  }
  std::vector<unsigned> moves;
  std::vector<int> inverses;
};

TEST(FocusBaseTest, StepsStopAtZeroAndWrapForward) {
  Plain driver;
  driver.Set(5, 10);
  driver.MoveBackward();
  // 5 - 10 would be negative, so the step ends at 0. The second step back, from 0, must not even
  // ask for a move, which is why the record still holds a single entry.
  EXPECT_EQ(driver.CurrentPositionGet(), 0);
  driver.MoveBackward();
  EXPECT_EQ(driver.moves, std::vector<unsigned>{0}) << "nothing below 0";
  driver.Set(65530, 10);
  driver.MoveForward();
  // 65530 + 10 = 65540, less 65536 is 4: forward steps have no upper stop in the base.
  EXPECT_EQ(driver.CurrentPositionGet(), 4) << "modulo 65536";
  driver.Set(CAutoFocusDevice::kPositionUndetermined, 10);
  driver.MoveForward();
  // The two recorded moves are the ones to 0 and 4. From an undetermined position there is nothing
  // to step from, so no third one is asked for.
  EXPECT_EQ(driver.moves.size(), 2U);
}

TEST(FocusBaseTest, GravityOverrideIsOneGAtMost) {
  Plain driver;
  EXPECT_EQ(driver.FocusGravityZOverride(true, 128), 0);
  // The override counts 256 to the g, so 128 is 0.5 g. It stays pending until the next
  // UpdateZGravity takes it up.
  EXPECT_FLOAT_EQ(driver.OverrideValue(), 0.5F);
  EXPECT_TRUE(driver.Pending());
  EXPECT_EQ(driver.UpdateZGravity(0, false), 0);
  EXPECT_FALSE(driver.Pending());
  // One g is 256 in either direction. Values beyond it are refused with 1 and the earlier 0.5 g
  // stays in force, rather than being replaced by a clamped value.
  EXPECT_EQ(driver.FocusGravityZOverride(true, 300), 1);
  EXPECT_EQ(driver.FocusGravityZOverride(true, -257), 1);
  EXPECT_FLOAT_EQ(driver.OverrideValue(), 0.5F);
}

TEST(FocusBaseTest, NeutralPositionOutsideItsRangeIsTheDefault) {
  Plain driver;
  driver.Neutral(4000);
  // 4000 lies outside the accepted range and reads back as the default 21760; 40960 lies inside it
  // and comes back unchanged.
  EXPECT_EQ(driver.ApsGetNeutralPositionValue(), 21760U);
  driver.Neutral(40960);
  EXPECT_EQ(driver.ApsGetNeutralPositionValue(), 40960U);
}

TEST(FocusBaseTest, DefaultPositionsScaleIntoTheLimitsAndZeroSpansGiveZero) {
  Plain driver;
  driver.FocusLimitsSet(100, 612);
  driver.Defaults(356, 50);
  float first = -1;
  float second = -1;
  float shift = -1;
  driver.GetDefaultFocusPositionInfo(0, 0, 1, &shift, &first, &second);
  // 356 is 256 codes into a span of 512, half way, which is 128 on the logical scale. The second
  // default, 50, lies below the lower limit of 100 and gives 0 rather than a negative position.
  EXPECT_EQ(first, 128);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(shift, 0) << "distance 0";
  driver.FocusLimitsSet(100, 100);
  // With equal limits the span is 0, and the answer must be 0 instead of a division by it. The
  // null pointers show that a caller may ask for just one of the values.
  driver.GetDefaultFocusPositionInfo(0, 0, 1, nullptr, &first, nullptr);
  EXPECT_EQ(first, 0);
}

TEST(FocusBaseTest, LogicalPositionOfADistanceIsItsInverseWithinTheSearchRange) {
  Plain driver;
  // Search range over the inverse distances of 100 cm and 10 cm.
  driver.SearchRange(1677721, 167772);
  struct Case {
    int distance;  ///< cm x 256.
    int inverse;   ///< 2^32 / distance, truncated.
    int logical;
  };
  // The logical position is (inverse - 167772) x 255 / 1509949, truncated toward zero. Distance
  // 300 gives 14148785 x 255 / 1509949 = 2389; its product exceeds a signed 32-bit integer, so the
  // case also catches a narrow multiplication. Results are not clamped to 0-255: distance 0 has
  // inverse 0 and lands at -28.
  for (const Case& c : {Case{300, 14316557, 2389}, Case{25600, 167772, 0}, Case{2560, 1677721, 255},
                        Case{0, 0, -28}}) {
    driver.inverses.clear();
    int logical = -1;
    driver.APSGetZLogicalFocusPosFromObjectDist(
        c.distance, static_cast<eLCAbsolutePositionSystemMode>(1), &logical);
    EXPECT_EQ(driver.inverses, std::vector<int>{c.inverse}) << c.distance;
    EXPECT_EQ(logical, c.logical) << c.distance;
  }
}

TEST(FocusBaseTest, TemperatureCorrectionsAreInverse) {
  Plain driver;
  driver.Coefficient(0.5F);
  // 45 degrees is 20 above the reference of 25, and 20 x 0.5 = 10 comes off: 100 becomes 90. The
  // second call adds the same 10 back.
  EXPECT_FLOAT_EQ(driver.CorrectForTempTo25(100, 45), 90);
  EXPECT_FLOAT_EQ(driver.CorrectForTempFrom25(90, 45), 100);
}

TEST(FocusBaseTest, NeutralAnswersOfTheBase) {
  Plain driver;
  CAutoFocusSoftwareSlewRateConfigGet record{};
  driver.SoftwareSlewRateControlConfigGet(&record, true);
  EXPECT_EQ(record.softLandingLimit, 255);
  EXPECT_EQ(record.slewLimit, 80);
  driver.SoftwareSlewRateControlConfigGet(&record, false);
  EXPECT_EQ(record.softLandingLimit, 0);
  EXPECT_EQ(record.slewLimit, 200);
  EXPECT_EQ(record.maximumStep, 3);
  // Starts at 7 so that the check below proves the base writes the delay, even though it reports
  // at once that parking is finished.
  unsigned delay = 7;
  EXPECT_EQ(driver.InfinityToStandby(&delay), 1);
  EXPECT_EQ(delay, 0U);
  EXPECT_EQ(driver.ApsInnerLoopEnable(true), 1);
  EXPECT_EQ(driver.PowerDeviceIdGet(), ~uint64_t{0});
  EXPECT_FLOAT_EQ(driver.GetLensTemperture(), 25.0F);
  int logical = 5;
  driver.APSGetZLogicalFocusPosFromObjectDist(0, static_cast<eLCAbsolutePositionSystemMode>(1),
                                              &logical);
  EXPECT_EQ(logical, 0) << "no search range: zero span";
}

// Stubs the actuator functions with fixed answers. The functions the test checks are not
// overridden here, so their values come from the base classes.
class Stabiliser : public COisDevice {
 public:
  Stabiliser() : COisDevice("Ois", nullptr, nullptr, 0x1001C) {}
  int MoveToPosition(unsigned short) override { return 0; }
  int OisMoveToPosition(int, int, int*, int*) override { return 0; }
  int OisTriggerPositionRead() override { return 0; }
  int OisGetPosition(int*, int*, bool) override { return 0; }
  void OisGetLastDriveValue(int*, int*) override {}
  void OisGetRawActuatorValue(short*, short*) override {}
  bool OisGetActuatorIsSaturated() override { return false; }
  int OisGetMeanTilvarCurrent() override { return 0; }
  int OisStandby() override { return 0; }
  int OisSetRawActuatorValue(short, short) override { return 0; }
  int OisGetRawSensorMeasurement(short*, short*, bool, short*, short*) override { return 0; }
  int OisTemperatureGet(unsigned short*) override { return 0; }
  void OisCalibrationDataGet(sOisCalData*) override {}
  int OisCalibrationDataSet(const sOisCalData*) override { return 0; }
  int OisPositionConstrained(int&, int&) override { return 0; }
  void OisTravelLimitsGet(int*, int*, int*, int*, bool, bool) override {}
  void* FocusContext() const { return apsContext; }
};

TEST(FocusBaseTest, AStabiliserKeepsTheFocusDefaultsButItsOwnContext) {
  Stabiliser driver;
  EXPECT_EQ(driver.OisControllerVersionGet(), 26);
  EXPECT_EQ(driver.OisControllerVersionILGet(), 26);
  EXPECT_EQ(driver.ApsControllerVersionGet(), 23);
  int context = 0;
  driver.ApsContextSet(&context);
  // The focus context setter inherited from the autofocus base must not store its pointer in a
  // stabiliser, so the field is still null after the call.
  EXPECT_EQ(driver.FocusContext(), nullptr);
  EXPECT_EQ(driver.OisInnerLoopClose(true), 1);
  EXPECT_EQ(driver.OisGetCurrentValue(nullptr, nullptr), 0);
}

}  // namespace
