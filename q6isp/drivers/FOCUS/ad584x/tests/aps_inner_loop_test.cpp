/*
 * Checks how float inner-loop settings become fixed-point register words, and which of them a
 * later Set leaves in place. Params supplies the same gains and coefficients each time, with a
 * switch for each notch.
 */
#include "q6isp/drivers/FOCUS/ad584x/aps_inner_loop.h"

#include <gtest/gtest.h>

namespace ad584x {
namespace {

sInnerLoopParams Params(bool first, bool second) {
  sInnerLoopParams params{};
  params.gain = 5.0f;     // 81920 in Q14
  params.second = 1.25f;  // 327680 in Q18
  params.notch1 = {static_cast<uint8_t>(first), {0.5f, -0.25f, 1.0f, -1.0f}};
  params.notch2 = {static_cast<uint8_t>(second), {0.125f, 0.0f, -2.0f, 3.0f}};
  return params;
}

TEST(ApsInnerLoop, KeepsEachEnabledNotch) {
  CApsInnerLoopParams loop;
  EXPECT_EQ(loop.gainRegister(), 61830u);
  const sInnerLoopParams both = Params(true, true);
  loop.Set(&both);
  EXPECT_FLOAT_EQ(loop.innerLoopGain(), 5.0f);
  EXPECT_EQ(loop.gainRegister(), 81920u);
  EXPECT_EQ(loop.secondRegister(), 327680u);
  // Q18 in 20 bits: 0.5 -> 0x20000, -0.25 -> 0xF0000, 1 -> 0x40000, -1 -> 0xC0000.
  EXPECT_EQ(loop.notch(0).enable, 1);
  EXPECT_EQ(loop.notch(0).coefficient,
            (std::array<uint32_t, 4>{0x20000, 0xF0000, 0x40000, 0xC0000}));
  // The second notch is kept too: 0.125, 0, -2, 3.
  EXPECT_EQ(loop.notch(1).enable, 1);
  // 3 x 2^18 is 0xC0000, the same 20-bit word that -1 gives in the first notch; -2 wraps to
  // 0x80000.
  EXPECT_EQ(loop.notch(1).coefficient, (std::array<uint32_t, 4>{0x8000, 0, 0x80000, 0xC0000}));
  EXPECT_EQ(loop.EnableValue(), 0x25);
}

TEST(ApsInnerLoop, DisabledNotchesAndNullLeaveTheRecords) {
  CApsInnerLoopParams loop;
  const sInnerLoopParams second = Params(false, true);
  loop.Set(&second);
  EXPECT_EQ(loop.notch(0).enable, 0);
  EXPECT_EQ(loop.notch(1).enable, 1);
  const sInnerLoopParams none = Params(false, false);
  loop.Set(&none);
  // Set writes a notch's record only when that notch is enabled, so switching it off in the
  // parameters does not clear what an earlier Set stored.
  EXPECT_EQ(loop.notch(1).enable, 1);
  EXPECT_EQ(loop.notch(1).coefficient[0], 0x8000u);
  loop.Set(nullptr);
  EXPECT_EQ(loop.gainRegister(), 81920u);
  CApsInnerLoopParams fresh;
  // An object never given parameters differs from the one with both notches on, 0x25, in bit 1
  // alone.
  EXPECT_EQ(fresh.EnableValue(), 0x27);
  EXPECT_EQ(CApsInnerLoopParams::kDisableValue, 6);
}

}  // namespace
}  // namespace ad584x
