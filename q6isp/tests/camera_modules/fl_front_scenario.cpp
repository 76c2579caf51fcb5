// The front strobes: CStrobeKelv on its platforms' ISP line 6 (pin word 0x2_2BAE_8008), and the
// display strobe, which drives the line only on platform 162. Expected values are the pin's word
// and the drivers' constants worked out here.
#include <bit>
#include <cstdint>

#include "q6isp/tests/camera_modules/module_fixture.h"

namespace {

constexpr uint64_t kLinePin = 0x2'2BAE'8008;
constexpr uint64_t kKelvRow = 2, kDisplayRow = 3;
constexpr uint32_t kPinHigh = 0x41, kPinLow = 0x40;

float Low(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }
float High(uint64_t bits) { return std::bit_cast<float>(static_cast<uint32_t>(bits >> 32)); }

class FrontStrobe : public modules_test::ModuleScenario {
 protected:
  explicit FrontStrobe(uint32_t board_number = rig::CameraBoard::kPlatformId)
      : ModuleScenario(board_number) {}
  void TearDown() override {
    if (booted_) (void)Step("FLdel");
    ModuleScenario::TearDown();
  }
  void Boot() {
    ModuleScenario::Boot();
    booted_ = true;
  }
  uint32_t Line() { return board.bus().Read32(kLinePin); }

 private:
  bool booted_ = false;
};

class Kelv174 : public FrontStrobe {};

TEST_F(Kelv174, TheFrontSensorGetsTheLineStrobe) {
  Boot();
  ASSERT_EQ(Step("FLbind", 2, 0x354, 2), 0xFFC0u);
  EXPECT_EQ(Step("FLtype"), 11u);
  ASSERT_EQ(Step("FLstrobe", 0), 0u);
  EXPECT_EQ(Line(), kPinHigh) << "any word fires, 0 too";
  ASSERT_EQ(Step("FLreset"), 0u);
  EXPECT_EQ(Line(), kPinLow);
  ASSERT_EQ(Step("FLstrobe", 0x1234), 0u);
  ASSERT_EQ(Step("FLstby", 0), 0u);
  EXPECT_EQ(Line(), kPinLow) << "standby either way clears the line";
  EXPECT_EQ(Step("FLgstr", 1, 2), 852u);
  EXPECT_EQ(Step("FLdur"), 220u | uint64_t{10} << 32);
  EXPECT_EQ(Step("FLconv", 0x5000), 80u | uint64_t{80} << 32);
  // The white point follows the temperature over 2,500-7,000 K: 1 − (3400 − 2500) / 4500.
  ASSERT_EQ(Step("FLcct", 3400, 0), 0u);
  const uint64_t wp = Step("FLwp", 0);
  EXPECT_EQ(Low(wp), 1.0f);
  EXPECT_EQ(High(wp), 1.0f - 900.0f / 4500.0f);
  EXPECT_EQ(Step("FLwptype", 0), 11u) << "its type, a zero record";
  for (const auto& [cct, share] :
       {std::pair{2000, 1.0f}, {9000, 0.0f}, {7000, 0.0f}, {2500, 1.0f}}) {
    ASSERT_EQ(Step("FLcct", static_cast<uint64_t>(cct), 0), 0u);
    EXPECT_EQ(High(Step("FLwp", 0)), share) << cct;
  }
}

class Kelv175 : public FrontStrobe {
 protected:
  Kelv175() : FrontStrobe(175) {}
};

TEST_F(Kelv175, ItsGainIsThePlatformsOwn) {
  Boot();
  ASSERT_EQ(Step("FLprobe", kKelvRow, 2, 2), 0xFFC0u);
  EXPECT_EQ(Step("FLgstr", 0, 0), 678u);
}

class Front173 : public FrontStrobe {
 protected:
  Front173() : FrontStrobe(173) {}
};

TEST_F(Front173, TheLineStrobeIsNotOnThisPlatformTheDisplayIs) {
  Boot();
  EXPECT_EQ(Step("FLprobe", kKelvRow, 2, 2), 0u);
  EXPECT_EQ(Step("FLbind", 2, 0x414, 2), 0xD5FAu);
}

class Display172 : public FrontStrobe {
 protected:
  Display172() : FrontStrobe(172) {}
};

TEST_F(Display172, TheDisplayStrobeLeavesTheLineAlone) {
  Boot();
  ASSERT_EQ(Step("FLbind", 2, 0x514, 2), 0xD5FAu);
  EXPECT_EQ(Step("FLtype"), 11u);
  const uint32_t before = Line();
  ASSERT_EQ(Step("FLstrobe", 0xFFFF), 0u);
  EXPECT_EQ(Line(), before);
  EXPECT_EQ(Step("FLgstr", 0x1234, 0x5678), 256u);
  EXPECT_EQ(Step("FLdur"), 0xFFFF'FFFFu | uint64_t{10} << 32);
}

class Display162 : public FrontStrobe {
 protected:
  Display162() : FrontStrobe(162) {}
};

TEST_F(Display162, OnItsOwnPlatformTheDisplayStrobeDrivesTheLine) {
  Boot();
  ASSERT_EQ(Step("FLprobe", kDisplayRow, 2, 2), 0xD5FAu);
  ASSERT_EQ(Step("FLstrobe", 7), 0u);
  EXPECT_EQ(Line(), kPinHigh);
  ASSERT_EQ(Step("FLpower", 0), 0u);
  EXPECT_EQ(Line(), kPinLow);
  ASSERT_EQ(Step("FLstrobe", 7), 0u);
  ASSERT_EQ(Step("FLreset"), 0u);
  EXPECT_EQ(Line(), kPinLow);
}

TEST_F(Display162, AFrontSensorHereHasNoStrobe) {
  Boot();
  EXPECT_EQ(Step("FLbind", 2, 0x514, 2), 0u);
  EXPECT_NE(log().find("Unknown Sensor: 0x514\n"), std::string::npos);
  EXPECT_EQ(Step("FLbind", 2, 0x229, 2), 0u);
  EXPECT_NE(log().find("Unknown Strobe combination, 0x229\n"), std::string::npos);
}

}  // namespace
