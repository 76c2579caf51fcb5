// The static distortion lookup over the real distortion drivers: which pair it asks, with which
// lens type, what it falls back to, and the texts it logs.
#include "q6isp/drivers/LensCtrlDrv/Aps/distortion_lookup.h"

#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/Distortion/tests/dist_records.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"

namespace {

/// A record told apart by its focal length: efl = 4 + camera / 10 mm, at 1 µm a pixel.
q6isp::sDistortionCalData CameraRecord(uint32_t camera) {
  auto r = dist_test::LensA();
  r.layout.a.efl = 4.0 + camera / 10.0;
  return r;
}

class DistortionLookup : public ::testing::Test {
 protected:
  DistortionLookup() {
    multi.DbgLevelSet(10);
    for (uint32_t camera = 0; camera < kDistCamCount; ++camera) {
      records[camera] = CameraRecord(camera);
      (void)multi.SetCalibrationData(camera, &records[camera], nullptr);
    }
  }

  nvm_test::LogCapture log;
  q6isp::sDistortionCalData records[kDistCamCount];
  CDistMultiDrv multi{"DistMulti", nullptr};
};

TEST_F(DistortionLookup, RefusesACameraAboveThreeOrNoResult) {
  sDistStatic result{};
  result.extrinsicValid = 5;
  EXPECT_EQ(GetDistortionStaticByCam(&multi, static_cast<eDistMultiDrvCam>(4), &result), 1u);
  EXPECT_EQ(result.extrinsicValid, 5u) << "the result is left as it was";
  EXPECT_NE(log.Take().find("ERR: CAlgoControlQ8, "), std::string::npos);
  EXPECT_EQ(GetDistortionStaticByCam(&multi, kDistCamWide, nullptr), 1u);
  const std::string text = log.Take();
  EXPECT_NE(text.find("DistMulti: GetDistortionStaticByCam: Invalid param cam 0 data "),
            std::string::npos)
      << text;
  // Below debug level 10 nothing is said.
  multi.DbgLevelSet(9);
  EXPECT_EQ(GetDistortionStaticByCam(&multi, static_cast<eDistMultiDrvCam>(7), &result), 1u);
  EXPECT_EQ(log.Take(), "");
}

TEST_F(DistortionLookup, PrefersADestinationLensPair) {
  multi.AddLensPair(1);
  sDistStatic result{};
  // Wide: pair 1's source only, until pair 0 makes it a destination.
  ASSERT_EQ(GetDistortionStaticByCam(&multi, kDistCamWide, &result), 0u);
  EXPECT_FLOAT_EQ(result.focalLengthPx, 4.0f / 0.001f);
  multi.AddLensPair(0);
  result.calibration.layout.a.efl = 0;
  ASSERT_EQ(GetDistortionStaticByCam(&multi, kDistCamWide, &result), 0u);
  EXPECT_DOUBLE_EQ(result.calibration.layout.a.efl, 4.0);
  EXPECT_EQ(log.Take().find("CAlgoControlQ8"), std::string::npos)
      << "both pairs hold Wide's record";
}

TEST_F(DistortionLookup, CameraInNoPairIsServedFromItsOwnRecord) {
  multi.AddLensPair(0);
  sDistStatic result{};
  result.extrinsicValid = 1;
  EXPECT_EQ(GetDistortionStaticByCam(&multi, kDistCamDepth, &result), 0u);
  EXPECT_EQ(result.extrinsicValid, 0u) << "the valid flag is cleared first";
  EXPECT_FLOAT_EQ(result.focalLengthPx, 4.3f / 0.001f);
  EXPECT_DOUBLE_EQ(result.calibration.layout.a.efl, 4.3);
  EXPECT_EQ(log.Take().find("CAlgoControlQ8"), std::string::npos);
}

TEST_F(DistortionLookup, APairsFailureIsPassedOnWithItsText) {
  // A pair added before the record of its destination has none for it.
  CDistMultiDrv bare{"Bare", nullptr};
  bare.DbgLevelSet(10);
  bare.AddLensPair(1);
  log.Take();
  sDistStatic result{};
  EXPECT_EQ(GetDistortionStaticByCam(&bare, kDistCamSwide, &result), 1u);
  const std::string text = log.Take();
  EXPECT_NE(text.find("None of pair calibration data set"), std::string::npos) << text;
  EXPECT_NE(text.find("Get param failed"), std::string::npos);
}

}  // namespace
