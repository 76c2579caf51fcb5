// The model driver against the controller family it owns: which controller each calibration
// creates and selects, what a step hands back, and the refusals without a controller.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"

namespace {

// The slots take controller versions. The tests below pass 23 for a slot that should stay empty:
// as second slot it leaves no error in the log, though CreateController refuses it when asked
// directly.
std::unique_ptr<q6isp::sApsCalData> Calibration(int slot1, int slot2, int slot3) {
  auto cal = std::make_unique<q6isp::sApsCalData>();
  cal->controller = slot1;
  cal->controllerSecondary = slot2;
  cal->controllerModel = slot3;
  cal->controllerParam0 = 70.0f;  // Hz
  cal->controllerParam1 = 20.0f;
  // Reaches the controller as its gravity sag; the step test gives its reference the same 40.
  cal->infinityFit = 40.0f;
  return cal;
}

class ModelDriver : public testing::Test {
 protected:
  // Declared before the driver, so the capture exists while the driver is constructed and is
  // destroyed after it. Each test gets a fresh pair.
  nvm_test::LogCapture log;
  CApsModelDrv driver{"aps0", nullptr};
};

TEST_F(ModelDriver, CreatesTheControllerOfEachVersionAndRefusesTheOthers) {
  // Names as the controller family gives them for the model driver's versions.
  const struct {
    unsigned version;
    const char* name;
  } kRows[] = {
      {8, "KA controller 01"},
      {11, "YB controller 01"},
      {12, "M3j Controller: MTM"},
      {16, "M3j Controller ALPS+MTM: C4.1 w/ inner-loop"},
      {17, "M3j Controller QF-P: C4.1 w/ inner-loop"},
      {21, "Z7v Controller VU w/ inner-loop"},
      {22, "Z7v Controller BU w/ inner-loop"},
  };
  for (const auto& row : kRows) {
    // The caller owns what CreateController returns; the unique_ptr frees it at the end of each
    // row.
    std::unique_ptr<CApsController> c(
        driver.CreateController(static_cast<eAbsolutePositionSystemController>(row.version)));
    // An assertion, not an expectation, because the next line calls through the pointer.
    ASSERT_NE(c, nullptr) << row.version;
    EXPECT_STREQ(c->getName(), row.name) << row.version;
  }
  for (unsigned version : {1u, 2u, 23u, 40u}) {
    EXPECT_EQ(driver.CreateController(static_cast<eAbsolutePositionSystemController>(version)),
              nullptr);
    EXPECT_NE(log.Take().find("aps0: CreateController: Unsupported controller version " +
                              std::to_string(version)),
              std::string::npos);
  }
  // 17 is valid for CreateController, as the table above shows, but not for the IDOL models, so
  // the two factories accept different versions.
  EXPECT_EQ(driver.CreateVeModel(static_cast<eAbsolutePositionSystemController>(17)), nullptr);
  EXPECT_NE(log.Take().find("CreateVeModel: Unsupported IDOL controller version 17"),
            std::string::npos);
}

TEST_F(ModelDriver, AnUnsupportedFirstSlotSelectsNothingAndStepsNothing) {
  const auto cal = Calibration(2, 23, 23);
  driver.SetCalibrationData(cal.get());
  EXPECT_NE(log.Take().find("Unsupported controller version 2"), std::string::npos);
  // The requested version is recorded even though no controller was created for it. The calls that
  // follow must therefore go by the missing controller, not by the version.
  EXPECT_EQ(driver.SelectedControllerVer(), 2u);
  // An arbitrary start value: finding it unchanged shows that the refused step didn't write to the
  // output.
  int output = 12345;
  driver.Step(100, 0, &output, nullptr);
  EXPECT_EQ(output, 12345);
  EXPECT_NE(log.Take().find("aps0: Step: Controller not selected."), std::string::npos);
  driver.ResetController();
  EXPECT_NE(log.Take().find("ResetController: Controller not selected."), std::string::npos);
  driver.InitController(0);
  EXPECT_NE(log.Take().find("InitController: Controller not selected."), std::string::npos);
  driver.SetGravity(1);
  EXPECT_NE(log.Take().find("SetGravity: Controller not selected."), std::string::npos);
  driver.Info();
  EXPECT_NE(log.Take().find("  controller [z]: Unknown\n"), std::string::npos);
}

TEST_F(ModelDriver, TheInnerLoopProductOfSlotTwoRunsWithItsInnerLoop) {
  // Slots 1 and 2 both name 16, and 16 is reported as selected with its inner loop in use.
  const auto cal = Calibration(16, 16, 23);
  driver.SetCalibrationData(cal.get());
  EXPECT_EQ(driver.SelectedControllerVer(), 16u);
  EXPECT_EQ(driver.QueryUseWithInnerLoop(), 1);
  EXPECT_EQ(driver.QueryFFWDEnabled(), 0);
  sInnerLoopParams params{};
  // The struct starts zeroed, so the values checked below must have come from the controller,
  // whose constructor passes kInnerLoop.
  driver.QueryInnerLoopParam(&params);
  EXPECT_EQ(params.enabled, 1);
  EXPECT_FLOAT_EQ(params.gain, 3.7738f);
  EXPECT_FLOAT_EQ(params.second, -0.5095f);
  driver.Info();
  EXPECT_NE(log.Take().find("controller [z]: M3j Controller ALPS+MTM: C4.1 w/ inner-loop"),
            std::string::npos);
}

TEST_F(ModelDriver, AStepIsTheControllersOutputTruncatedTowardZero) {
  // The same controller, configured as the driver configures slot 1, is the reference.
  const auto cal = Calibration(0, 23, 23);
  driver.SetCalibrationData(cal.get());
  CApsControllerPositionStabilizationv01 reference;
  // The same 70 Hz and sag of 40 that the calibration carries. Both controllers keep states, so
  // they must start alike and see the same inputs in the same order.
  reference.setF0(70.0f);
  reference.setGravitySag(40.0f);
  // Targets cycle through seven values from −5000 to 10360 while the position climbs from −4000 to
  // 7700, so the error changes in size and sign over the 40 steps.
  for (int k = 0; k < 40; ++k) {
    const int target = 2560 * (k % 7) - 5000;
    const int position = 300 * k - 4000;
    int output = 0;
    // Starts at −1 so that the 0 expected below proves the step wrote it.
    int forward = -1;
    driver.Step(target, position, &output, &forward);
    const float u = reference.run(static_cast<float>(target), static_cast<float>(position));
    // Truncation and flooring differ for negative outputs: −3.7 must give −3, not −4.
    EXPECT_EQ(output, static_cast<int>(std::trunc(u))) << k;
    EXPECT_EQ(forward, 0) << "v01 has no feed-forward";
  }
}

TEST_F(ModelDriver, WithoutIdolDataTheIdolSlotStaysEmpty) {
  auto cal = Calibration(0, 23, 18);  // IDOL version named, but the module has no IDOL data.
  driver.SetCalibrationData(cal.get());
  EXPECT_EQ(driver.SelectedControllerVer(), 0u);
  // Must return quietly with the slot empty; the check for error lines at the end covers this call
  // too.
  driver.StepIDOL(1000);  // Nothing to run.
  driver.SetTemperature(60);
  EXPECT_FLOAT_EQ(driver.ModifyControllerForTemperture(1000), 0.0f) << "v01 has no IL gain";
  EXPECT_EQ(log.Take().find("ERR: "), std::string::npos);
}

TEST_F(ModelDriver, WithIdolDataTheIdolSlotIsBuiltAndSlotOneStaysSelected) {
  auto cal = Calibration(21, 21, 18);
  // The one difference in kind from the test before: with this flag set, slot 3's version 18 is
  // built.
  cal->idolModelEnable = 1;
  driver.SetCalibrationData(cal.get());
  // Slot 1's version is selected last; 21 runs slot 2 with feed-forward per its architecture.
  EXPECT_EQ(driver.SelectedControllerVer(), 21u);
  EXPECT_EQ(driver.QueryUseWithInnerLoop(), 1);
  EXPECT_EQ(log.Take().find("ERR: "), std::string::npos);
  // Selecting 18 by hand shows the slot was filled: Info would otherwise name a controller as
  // Unknown, as in the unsupported-slot test.
  driver.SelectController(static_cast<eAbsolutePositionSystemController>(18));
  driver.Info();
  EXPECT_EQ(log.Take().find("Unknown"), std::string::npos);
  int output = 0;
  driver.Step(2560, 0, &output, nullptr);
  EXPECT_EQ(log.Take().find("ERR: "), std::string::npos);
}

}  // namespace
