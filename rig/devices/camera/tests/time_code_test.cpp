// The time code against its closed form: 24 MHz of virtual time >> mode while enabled.
#include <gtest/gtest.h>

#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kBank0 = IspBanks::BankBase(0);
constexpr uint32_t kEnabled = 1u << 31;

class TimeCodeTest : public testing::Test {
 protected:
  // The low half has to be read first, since that read latches the high half that the second read
  // returns.
  uint64_t ReadCount() {
    const uint32_t low = board.bus().Read32(kBank0 + 0x0F4);
    return uint64_t{board.bus().Read32(kBank0 + 0x0F8)} << 32 | low;
  }
  void Control(uint32_t word) { board.bus().Write32(kBank0 + 0x0F0, word); }

  Board board;
  IspBanks banks{board};
};

TEST_F(TimeCodeTest, CountsTheReferenceShiftedByTheModeOnlyWhileEnabled) {
  EXPECT_EQ(ReadCount(), 0u);
  board.RunFor(1ms);
  EXPECT_EQ(ReadCount(), 0u) << "off at power-on";
  // 1 ms is 24,000 reference ticks, and mode 2 divides them by 4: 6,000 counts.
  Control(kEnabled | 2);
  board.RunFor(1ms);
  EXPECT_EQ(ReadCount(), 6'000u);
  // Mode 0 counts each tick, so the next millisecond adds 24,000 to the 6,000 already there.
  Control(kEnabled | 0);
  board.RunFor(1ms);
  EXPECT_EQ(ReadCount(), 30'000u) << "continuous across the change of mode";
  Control(2);
  board.RunFor(5ms);
  EXPECT_EQ(ReadCount(), 30'000u) << "held while off";
  EXPECT_EQ(board.bus().Read32(kBank0 + 0x0F0), 2u);
}

TEST_F(TimeCodeTest, ReadingTheLowHalfLatchesTheHighHalf) {
  Control(kEnabled);
  // 180 s makes 4,320,000,000 counts, just above 2^32, so the high half is 1 and a count built
  // from the low half alone would be wrong.
  board.RunFor(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(180.0)));
  const uint32_t low = board.bus().Read32(kBank0 + 0x0F4);
  board.RunFor(60s);
  const uint64_t count = uint64_t{board.bus().Read32(kBank0 + 0x0F8)} << 32 | low;
  EXPECT_EQ(count, 180ull * 24'000'000) << "the high half of the first read, not of the second";
  EXPECT_GT(ReadCount(), 0xFFFF'FFFFu);
}

TEST_F(TimeCodeTest, SpeedsUpAndStartsAgainFromZeroAfterALossOfPower) {
  Control(kEnabled | 2);
  banks.configuration().time_code().SpeedUp(12);
  // With the factor 12, 24,000 ticks become 288,000, which mode 2 divides down to 72,000.
  board.RunFor(1ms);
  EXPECT_EQ(ReadCount(), 72'000u);
  EXPECT_EQ(board.bus().Read32(kBank0), 0x000A'0000u);
  // The word at offset 0 has to read the same after the write as before it.
  board.bus().Write32(kBank0, 0);
  EXPECT_EQ(board.bus().Read32(kBank0), 0x000A'0000u) << "writes ignored";
  banks.Reset();
  EXPECT_EQ(board.bus().Read32(kBank0 + 0x0F0), 0u);
  EXPECT_EQ(ReadCount(), 0u);
}

}  // namespace
}  // namespace rig::camera
