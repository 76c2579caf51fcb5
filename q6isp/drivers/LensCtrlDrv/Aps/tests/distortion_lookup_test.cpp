// The static distortion lookup against a recording stand-in of the distortion drivers: which pair
// it asks, with which lens type, what it falls back to, and the texts it logs.
#include "q6isp/drivers/LensCtrlDrv/Aps/distortion_lookup.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/tests/log_capture.h"

namespace {

/// What the stand-in answers and what it was asked.
struct StandIn {
  uint32_t pairOf[kDistCamCount][2];  ///< [camera][lens type]
  int staticStatus = 0;
  uint32_t askedPair = 99, askedLens = 99;
  const q6isp::sDistortionCalData* converted = nullptr;
  int conversions = 0;
};
StandIn* stand = nullptr;

}  // namespace

// The drivers' operations that the lookup reaches, answered by the stand-in.
CDistDrv::CDistDrv(const char* name, CObject* parent, eLensPair pair, bool)
    : CObject(name, parent), pair_(pair) {}
CDistDrv::~CDistDrv() = default;
uint64_t CDistDrv::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }
int CDistDrv::Info() const { return 0; }
int CDistDrv::GetDistortionStatic(uint32_t lens, sDistStatic* out) {
  stand->askedPair = pair_;
  stand->askedLens = lens;
  out->focalLengthPx = 1234.0f;
  return stand->staticStatus;
}
void CDistDrv::InitalizeDistortionData(const q6isp::sDistortionCalData* record, sDistStatic* out,
                                       sDistortion* params, int32_t* focus, float* pixelSize,
                                       uint32_t) {
  EXPECT_EQ(params, nullptr);
  EXPECT_EQ(focus, nullptr);
  EXPECT_EQ(pixelSize, nullptr);
  stand->converted = record;
  ++stand->conversions;
  out->focalLengthPx = 777.0f;
}
CDistMultiDrv::CDistMultiDrv(const char* name, CObject* parent) : CObject(name, parent) {
  pairs_[0] = new CDistDrv("FakePair", this, kLensPairTeleWide, false);
}
CDistMultiDrv::~CDistMultiDrv() {
  for (CDistDrv* pair : pairs_) delete pair;
}
void CDistMultiDrv::AddLensPair(uint32_t pair) {
  if (pairs_[pair] == nullptr) {
    pairs_[pair] = new CDistDrv(pair == 0 ? "TeleWide" : "WideSWide", this,
                                static_cast<eLensPair>(pair), true);
  }
}
uint32_t CDistMultiDrv::GetFirstPairByCamLensType(uint32_t camera, uint32_t lens, bool) {
  return stand->pairOf[camera][lens];
}
uint64_t CDistMultiDrv::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }
int CDistMultiDrv::Info() const { return 0; }

namespace {

class DistortionLookup : public ::testing::Test {
 protected:
  DistortionLookup() {
    stand = &state;
    for (auto& camera : state.pairOf) camera[0] = camera[1] = CDistMultiDrv::kNone;
    multi.DbgLevelSet(10);
    multi.AddLensPair(1);
  }
  ~DistortionLookup() override { stand = nullptr; }

  StandIn state;
  nvm_test::LogCapture log;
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
  state.pairOf[kDistCamTele][kDistLensSource] = 1;
  state.pairOf[kDistCamTele][kDistLensDestination] = 0;
  sDistStatic result{};
  result.extrinsicValid = 1;
  EXPECT_EQ(GetDistortionStaticByCam(&multi, kDistCamTele, &result), 0u);
  EXPECT_EQ(state.askedPair, 0u);
  EXPECT_EQ(state.askedLens, 1u);
  EXPECT_EQ(result.focalLengthPx, 1234.0f);
  EXPECT_EQ(state.conversions, 0);

  state.pairOf[kDistCamTele][kDistLensDestination] = CDistMultiDrv::kNone;
  EXPECT_EQ(GetDistortionStaticByCam(&multi, kDistCamTele, &result), 0u);
  EXPECT_EQ(state.askedPair, 1u);
  EXPECT_EQ(state.askedLens, 0u);
}

TEST_F(DistortionLookup, CameraInNoPairIsServedFromItsOwnRecord) {
  sDistStatic result{};
  result.extrinsicValid = 1;
  EXPECT_EQ(GetDistortionStaticByCam(&multi, kDistCamDepth, &result), 0u);
  EXPECT_EQ(result.extrinsicValid, 0u) << "the valid flag is cleared first";
  EXPECT_EQ(state.conversions, 1);
  EXPECT_EQ(state.converted, multi.CameraCalibration(kDistCamDepth));
  EXPECT_EQ(result.focalLengthPx, 777.0f);
  EXPECT_EQ(log.Take(), "");
}

TEST_F(DistortionLookup, APairsFailureIsPassedOnWithItsText) {
  state.pairOf[kDistCamWide][kDistLensSource] = 1;
  state.staticStatus = 1;
  sDistStatic result{};
  EXPECT_EQ(GetDistortionStaticByCam(&multi, kDistCamWide, &result), 1u);
  EXPECT_NE(log.Take().find("Get param failed"), std::string::npos);
}

}  // namespace
