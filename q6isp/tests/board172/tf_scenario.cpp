// The time-of-flight camera on board 172 (channel 5, "BackTolvane", sensor interface 3 beside the
// infrared camera, on the second PMU's bridge): its built-in sequence set before the start, its
// sequencer numbers the four multi-frequency frames into the IMX590's banks and fires the cycle
// over I2C, and the frames come over its LPDP link to sensor interface 3. Judged from the chip
// model's registers and the frames it sent.
#include <gmock/gmock.h>

#include "q6isp/tests/board172/six_fixture.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"

namespace {

using namespace std::chrono_literals;
namespace b172 = rig::board172;
using Imx590Model = rig::camera::sensors::Imx590Model;

class TimeOfFlight : public six_test::SixChannels {
 protected:
  Imx590Model& tof() {
    return dynamic_cast<Imx590Model&>(fitting.sensor(b172::kTimeOfFlightChannel));
  }
};

TEST_F(TimeOfFlight, TheBuiltInSequenceFiresItsFourBanksOverTheLink) {
  Boot();
  StartSystem();
  ASSERT_EQ(streams().StreamTimeOfFlight(), "") << log();
  board.RunFor(300ms);
  for (unsigned b = 0; b < Imx590Model::kBanks; ++b) {
    const Imx590Model::BankImage& bank = tof().bank(b);
    EXPECT_EQ(uint32_t{bank[0]} << 8 | bank[1], b172::kBuiltinFirstFrame + b) << "bank " << b;
  }
  // Banks 0-3 in the cycle's context, a TBC of 4, frames fired over I2C.
  EXPECT_EQ(tof().Value32(0x01CC), 0x00010203U);
  EXPECT_EQ(tof().Value32(0x01D0) >> 24, 4U);
  EXPECT_EQ(tof().Value32(0x4004) >> 24, 1U) << "the sensor's frame-sync source";
  const auto& fired = tof().tof_frames();
  ASSERT_GE(fired.size(), 4u);
  for (size_t n = 0; n < fired.size(); ++n) EXPECT_EQ(fired[n].bank, n % 4) << "frame " << n;
  // The capture line trained the LPDP link at the start: every fired frame reached the
  // interface.
  EXPECT_EQ(fitting.placed(b172::kTimeOfFlightChannel).feed().truths().size(), fired.size());
  EXPECT_EQ(Occurrences("NVM not initualized"), 0u);
}

}  // namespace
