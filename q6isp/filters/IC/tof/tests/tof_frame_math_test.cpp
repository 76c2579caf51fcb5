// Frame durations and the sensor's byte order, against closed forms written out here.
#include "q6isp/filters/IC/tof/tof_frame_math.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace q6isp::tof;

// One base tick, about 0.833 ns. A modulation multiplier M stretches it, so a tick at M = 48 lasts
// 40 ns.
constexpr double kT = 1.0 / 1.2e9;

// Fills the entries in list order and stores the index of the last one, not the count. The list
// must hold at least one entry: with none, i - 1 would wrap and lastIndex would become 255.
sCIspTofPriModulation Modulation(std::initializer_list<std::pair<uint8_t, uint16_t>> entries) {
  sCIspTofPriModulation modulation{};
  size_t i = 0;
  for (const auto& [m, r] : entries) ModulationEntrySet(modulation, i++, m, r);
  modulation.lastIndex = static_cast<uint8_t>(i - 1);
  return modulation;
}

TEST(TofFrameDuration, ContinuousCycleAndItsRemainder) {
  // Cycle: 2 ticks at M=10 then 3 at M=20; S = 5, one cycle = (20 + 60) T.
  const auto modulation = Modulation({{10, 2}, {20, 3}});
  struct Case {
    uint32_t ticks;
    double expected;  ///< In base ticks.
  };
  // The last case traced: 14 ticks are two cycles of 5 with 4 left over. Two of those run at M =
  // 10 and two at M = 20, giving 160 + 20 + 40 = 220 base ticks.
  const Case cases[] = {
      {10, 2 * 80.0},            // exactly two cycles: no remainder
      {11, 2 * 80.0 + 10},       // one tick of entry 0
      {13, 2 * 80.0 + 20 + 20},  // entry 0 used up, one of entry 1
      {14, 2 * 80.0 + 20 + 40},  //
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(FrameDuration(c.ticks, modulation, 0, kAllSubFrames, kT),
                    static_cast<float>(c.expected * kT))
        << c.ticks;
  }
}

// With both repetition counts 0 a cycle holds no ticks, so 1000 ticks cannot be divided into
// cycles. The result has to be exactly 0, not infinity or NaN.
TEST(TofFrameDuration, EntriesThatRepeatNothingLastNothing) {
  EXPECT_EQ(FrameDuration(1000, Modulation({{10, 0}, {20, 0}}), 0, kAllSubFrames, kT), 0.0F);
}

// REP = 2 makes the first two entries sub-frames, each running all 1000 ticks at its own M.
// Sub-frame 1 lasts 59,000 base ticks and both together 116,000; the third entry, M = 48, adds
// nothing.
TEST(TofFrameDuration, SubFrames) {
  const auto modulation = Modulation({{57, 1}, {59, 1}, {48, 1}});
  EXPECT_FLOAT_EQ(FrameDuration(1000, modulation, 2, 1, kT), static_cast<float>(59 * 1000 * kT));
  EXPECT_FLOAT_EQ(FrameDuration(1000, modulation, 2, kAllSubFrames, kT),
                  static_cast<float>((57 + 59) * 1000 * kT));
}

// A multiplier of 100 gives a tick of 8 base ticks, about 6.67 ns. A multiplier of 0 must yield 0
// and not a division by zero.
TEST(TofFrameDuration, PllClockScalesTheTick) {
  EXPECT_DOUBLE_EQ(TickSeconds(false, 100), 8.0 * 8.333333333333335e-10);
  EXPECT_EQ(TickSeconds(false, 0), 0.0);
}

// Neighbouring bytes differ by 7 modulo 256, so a missed swap or a field off by one byte shows up.
// lastIndex is then set to 1, because the pattern's value there would decide how many modulation
// entries are converted.
sCIspTofFrameConfig Patterned() {
  sCIspTofFrameConfig frame{};
  auto* bytes = reinterpret_cast<uint8_t*>(&frame);
  for (size_t i = 0; i < sizeof frame; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  frame.globalConfig.priModulation.lastIndex = 1;
  return frame;
}

// Reads byte by byte, which also works at odd offsets such as 1643, where a 16-bit load might be
// misaligned.
uint16_t Be16(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}
// The top byte is widened first: as a promoted int, a value of 128 or more shifted by 24 would run
// into the sign bit.
uint32_t Be32(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}
uint16_t Le16(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
uint32_t Le32(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Host bytes 4 and 5 are 31 and 38, so the hardware copy must hold 38, 31. Offsets 1643 and 1647
// are R of modulation entries 0 and 1; lastIndex = 1 ends the conversion there, so entry 2 keeps
// host order.
TEST(TofByteOrder, CurrentLayoutSwapsTheListedFieldsOnly) {
  const sCIspTofFrameConfig host = Patterned();
  sCIspTofFrameConfigHw hw{};
  FrameToHw(host, hw);
  const auto* h = reinterpret_cast<const uint8_t*>(&host);
  const auto* w = reinterpret_cast<const uint8_t*>(&hw);
  // Frame offsets of the little-endian fields that go big-endian.
  const std::pair<size_t, size_t> swapped[] = {
      {4, 2},    {442, 2},  {730, 2},  {1592, 2}, {1594, 2}, {1596, 4}, {1600, 4},
      {1606, 2}, {1618, 2}, {1624, 4}, {1636, 4}, {1643, 2}, {1647, 2}, {1791, 2}};
  for (const auto& [at, width] : swapped) {
    if (width == 2) EXPECT_EQ(Be16(w + at), Le16(h + at)) << at;
    if (width == 4) EXPECT_EQ(Be32(w + at), Le32(h + at)) << at;
  }
  // Passed through: the spot positions, the bank words at 1604 and 1620-1623, INT, entry 2's R.
  for (size_t at : {6u, 300u, 438u, 1604u, 1620u, 1622u, 1623u, 1770u, 1771u, 1651u, 1800u}) {
    EXPECT_EQ(w[at], h[at]) << at;
  }
}

TEST(TofByteOrder, EngineeringSampleRepacking) {
  const sCIspTofFrameConfig host = Patterned();
  sCIspTofFrameConfigES1 hw{};
  FrameToHwES1(host, hw);
  const auto* h = reinterpret_cast<const uint8_t*>(&host);
  const auto* w = reinterpret_cast<const uint8_t*>(&hw);
  EXPECT_EQ(std::memcmp(w, h, 4), 0);
  EXPECT_EQ(Be16(w + 4), Le16(h + 4));
  EXPECT_EQ(w[300], h[300]);
  EXPECT_EQ(Be32(w + 1596), Le32(h + 1596));
  EXPECT_EQ(Be32(w + 1622), Le32(h + 1624));
  EXPECT_EQ(Be32(w + 1626), Le32(h + 1628));
  EXPECT_EQ(std::memcmp(w + 1630, h + 1622, 2), 0);
  EXPECT_EQ(w[1634], h[1640]);
  // The engineering sample packs an entry into 3 bytes where the host uses 4: entry 1 moves from
  // byte 1646 to 1638.
  for (size_t i = 0; i <= 1; ++i) {
    EXPECT_EQ(w[1635 + 3 * i], h[1642 + 4 * i]) << i;                // M
    EXPECT_EQ(Be16(w + 1636 + 3 * i), Le16(h + 1643 + 4 * i)) << i;  // R
  }
  EXPECT_EQ(std::memcmp(w + 1683, h + 1770, 5), 0);
}

// These offsets count from the global configuration, which starts at frame byte 1640, so 3, 7 and
// 151 are the frame's 1643, 1647 and 1791.
TEST(TofByteOrder, OffsetFrameGlobalConfiguration) {
  const sCIspTofFrameConfig host = Patterned();
  sCIspTofGlobalConfig hw{};
  GlobalToHw(host.globalConfig, hw);
  const auto* h = reinterpret_cast<const uint8_t*>(&host.globalConfig);
  const auto* w = reinterpret_cast<const uint8_t*>(&hw);
  EXPECT_EQ(Be16(w + 3), Le16(h + 3));
  EXPECT_EQ(Be16(w + 7), Le16(h + 7));
  EXPECT_EQ(Be16(w + 151), Le16(h + 151));
  EXPECT_EQ(w[130], h[130]);
  sCIspTofGlobalConfigES1 es1{};
  GlobalToHwES1(host.globalConfig, es1);
  const auto* e = reinterpret_cast<const uint8_t*>(&es1);
  EXPECT_EQ(e[12], h[0]);
  // M and R of entry 0 are copied as they stand here; R is not swapped as it is in the
  // engineering-sample frame.
  EXPECT_EQ(std::memcmp(e + 13, h + 2, 3), 0);
  EXPECT_EQ(std::memcmp(e + 61, h + 130, 5), 0);
}

}  // namespace
