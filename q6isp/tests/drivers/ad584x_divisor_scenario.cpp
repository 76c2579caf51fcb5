// An AD5844 given calibration records whose divisors are zero or negative, judged by the chip
// model: every derived word stays defined (the sanitizers stop a wrapped conversion), the ringing
// control keeps its default period, the focus loop its zero scale, the stabiliser loop a zero
// axis ratio, and a drive matrix without inverse drives nothing.
#include <cstdint>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

uint64_t Word(int64_t value) { return static_cast<uint64_t>(value); }

struct Expectation {
  std::string name;
  uint64_t change, value;  ///< The record change ("adchange" a, b).
  /// Register 0x12 after a step of 600 counts (ringing mode 3); 0x42, 0x43 after a reset.
  uint16_t ring, scaleHigh, scaleLow;
  bool ratioZero;  ///< Words 0x21, 0x22, 0x25, 0x26 (the terms in the axis ratio) are 0.
  bool noDrive;    ///< A target of (50, -30) µm drives (0, 0).
};

class Ad5844Divisors : public drv_test::DriverScenario,
                       public ::testing::WithParamInterface<Expectation> {};

TEST_P(Ad5844Divisors, DerivedWordsStayDefined) {
  const Expectation& e = GetParam();
  rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, true, module};
  chip.Attach(camera.i2c_bus(0));
  Boot();
  (void)Step("adchange", e.change, e.value);
  ASSERT_EQ(Step("adprobe", 0), 0x5844u);
  (void)Step("adoiscal");
  ASSERT_EQ(Step("adapscal"), 0u);
  (void)Step("adnotch");  // a reset: the inner-loop words again, with the focus scale
  (void)Step("addrive", Word(600));
  board.RunFor(1ms);
  EXPECT_EQ(chip.reg(0x12), e.ring);
  if (e.scaleHigh != 0xFFFF) {
    EXPECT_EQ(chip.reg(0x42), e.scaleHigh);
    EXPECT_EQ(chip.reg(0x43), e.scaleLow);
  }
  if (e.ratioZero) {
    for (const uint8_t r : {0x21, 0x22, 0x25, 0x26}) EXPECT_EQ(chip.reg(r), 0u) << int{r};
  }
  const uint64_t drives = Step("adois", Word(12800), Word(-7680));
  if (e.noDrive) EXPECT_EQ(drives, 0u);
}

// 0x9F | 0x300 is the default period in mode 3; 100 Hz gives 67 (0x43). 0xFFFF: not judged.
INSTANTIATE_TEST_SUITE_P(
    Records, Ad5844Divisors,
    ::testing::Values(Expectation{"RecordAsGenerated", 9, 0, 0x343, 0xFFFF, 0, false, false},
                      Expectation{"ZeroResonance", 6, 0, 0x39F, 0xFFFF, 0, false, false},
                      Expectation{"NegativeResonance", 6, Word(-100), 0x39F, 0xFFFF, 0, false,
                                  false},
                      Expectation{"ZeroPrecision", 7, 0, 0x343, 0, 5, false, false},
                      Expectation{"NegativePrecision", 7, Word(-2000), 0x343, 0, 5, false, false},
                      Expectation{"ZeroMicronsToB", 8, 1, 0x343, 0xFFFF, 0, true, true},
                      Expectation{"ParallelCoils", 14, 1, 0x343, 0xFFFF, 0, false, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
