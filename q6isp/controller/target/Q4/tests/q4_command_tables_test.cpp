// The tables and arithmetic of the Q4 layer's bracketing, window, projector and block commands,
// against the values the host protocol gives for them.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/block_table.h"
#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/controller/target/Q4/projector_exposure.h"
#include "q6isp/controller/target/Q4/projector_modes.h"
#include "q6isp/controller/target/Q4/window_read.h"

namespace q6isp::controller {
namespace {

using q4::HardwareBlock;

// The codes are matched whole, not as separate bits. 0x30000 is 0x10000 and 0x20000 together, yet
// it gives bit 31 alone, the same answer as 0.
TEST(ProjectorModes, AttributeCodesGoToBits12To15WithTheValidBit) {
  struct Case {
    uint32_t attribute, flags;
  };
  for (const Case c : {Case{0x10000, 0x8000C000}, Case{0x20000, 0x8000A000},
                       Case{0x40000, 0x80009000}, Case{0x30000, 0x80000000}, Case{0, 0x80000000}}) {
    EXPECT_EQ(ProjectorAttributeFlags(c.attribute), c.flags) << std::hex << c.attribute;
  }
}

// Host mode 3 selects LUT entry 1 and mode 2 entry 0. The low, high and flood currents go to
// pulses 0, 1 and 2 in that order.
TEST(ProjectorModes, ParamsShareTimingAndSkipTheNoneCurrents) {
  wire::sCIspCmdChProjectorParamsSet command{};
  command.mode = 3;
  // Both -1 and 0xFFFF mean no current and are stored as 0. Their pulses still receive the shared
  // delay and width, so a zero current does not imply an empty pulse.
  command.lowCurrent = -1;
  command.highCurrent = 0xFFFF;
  command.floodCurrent = 700;
  command.delay = 12;
  command.width = 340;
  const ProjectorMode mode = ProjectorParamsMode(command);
  EXPECT_EQ(uint32_t{mode.reserved}, 0u);
  EXPECT_EQ(uint32_t{mode.flags}, 0x40000000u);
  EXPECT_EQ(uint32_t{mode.lutEntry}, 1u);
  const uint32_t currents[3] = {0, 0, 700};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(uint32_t{mode.pulses[i].current}, currents[i]) << i;
    EXPECT_EQ(uint32_t{mode.pulses[i].delay}, 12u) << i;
    EXPECT_EQ(uint32_t{mode.pulses[i].width}, 340u) << i;
  }
  // The shared timing stops after the third pulse; later pulses keep their zeros.
  EXPECT_EQ(uint32_t{mode.pulses[3].delay}, 0u);

  command.mode = 2;
  command.lowCurrent = 0;
  command.highCurrent = 900;
  const ProjectorMode second = ProjectorParamsMode(command);
  EXPECT_EQ(uint32_t{second.lutEntry}, 0u);
  EXPECT_EQ(uint32_t{second.pulses[0].current}, 0u);
  EXPECT_EQ(uint32_t{second.pulses[1].current}, 900u);
}

TEST(ProjectorModes, LUTEntriesCarryFivePulsesOrAnAttribute) {
  wire::sCIspCmdChProjectorLUTEntryParam params{};
  params.entry = 7;
  // Each field has its own base, so a swapped field or a shifted index shows in the result: pulse
  // 4 must read current 104 and width 304.
  for (uint32_t i = 0; i < 5; ++i) {
    params.currents[i] = 100 + i;
    params.delays[i] = 200 + i;
    params.widths[i] = 300 + i;
  }
  const ProjectorMode mode = ProjectorLUTEntryParamMode(params);
  EXPECT_EQ(uint32_t{mode.lutEntry}, 7u);
  EXPECT_EQ(uint32_t{mode.flags}, 0x40000000u);
  EXPECT_EQ(uint32_t{mode.pulses[4].current}, 104u);
  EXPECT_EQ(uint32_t{mode.pulses[4].width}, 304u);

  wire::sCIspCmdChProjectorLUTEntryAttr attribute{};
  attribute.entry = 9;
  attribute.attribute = 0x20000;
  const ProjectorMode entry = ProjectorLUTEntryAttrMode(attribute);
  EXPECT_EQ(uint32_t{entry.lutEntry}, 9u);
  EXPECT_EQ(uint32_t{entry.flags}, 0x8000A000u);
  EXPECT_EQ(uint32_t{entry.pulses[0].current}, 0u);
}

TEST(ProjectorModes, AHostBlockFillsBytes4To71OfTheMode) {
  wire::sCIspProjectorBlock block{};
  std::byte bytes[sizeof(block)];
  // Counting from 1 keeps zero out of the block's bytes, so a copied byte cannot pass for the
  // mode's zeroed first four. Block byte 0 holds 1 and must land in mode byte 4, hence i - 3
  // below.
  for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = std::byte(i + 1);
  std::memcpy(&block, bytes, sizeof(block));
  const ProjectorMode mode = ProjectorModeOfBlock(block);
  std::byte out[sizeof(mode)];
  std::memcpy(out, &mode, sizeof(mode));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i], std::byte{0}) << i;
  for (size_t i = 4; i < sizeof(out); ++i) EXPECT_EQ(out[i], std::byte(i - 3)) << i;
}

// Host types 4 and 5 both give 5, so the host's type cannot be recovered from the result.
TEST(ProjectorModes, LEDTypesThreeAndFourMoveUpOne) {
  EXPECT_EQ(LEDTypeOfHost(1), 1);
  EXPECT_EQ(LEDTypeOfHost(3), 4);
  EXPECT_EQ(LEDTypeOfHost(4), 5);
  EXPECT_EQ(LEDTypeOfHost(5), 5);
}

TEST(BracketTag, SequenceWrapsAndForeignBitsStay) {
  // The second argument sets bit 16 and the third bit 17, above a four-bit sequence in bits 0-3.
  // From 0 with both set, that is 0x30000 plus sequence 1.
  EXPECT_EQ(bracket_tag::Next(0, true, true), 0x00030001u);
  // Both flag bits are written afresh on each step: bit 17 was set in the old tag and is dropped
  // here, while the sequence goes from 1 to 2.
  EXPECT_EQ(bracket_tag::Next(0x00030001, true, false), 0x00010002u);
  // Bits 4-15 are cleared, 18-31 kept, the sequence wraps from 15 to 0.
  EXPECT_EQ(bracket_tag::Next(0xABC4FFFF, true, false), 0xABC40000u | 0x10000u);
  EXPECT_EQ(bracket_tag::Next(0x0000000F, false, true), 0x00020000u);
}

TEST(ProjectorPatterns, HostCodesMapToTheExposureFilters) {
  // The two arrays pair by index. Host codes 5 and -1 have no pattern and answer 0, which is also
  // the answer for host code 0, so a result of 0 does not tell these cases apart.
  const int32_t host[] = {0, 1, 2, 3, 4, 5, 0x1000, -1};
  const uint32_t codes[] = {0, 5, 4, 6, 7, 0, 3, 0};
  for (size_t i = 0; i < std::size(host); ++i) {
    EXPECT_EQ(ProjectorPatternCode(host[i]), codes[i]) << host[i];
  }
}

TEST(RepeatSequence, FloodsMayNeitherFollowEachOtherNorCloseTheRing) {
  const uint32_t flood = ProjectorPatternCode(wire::kProjectorPatternFlood);
  const uint32_t pair[] = {flood, flood};
  // The sequence repeats, so its last entry is followed by its first: these two floods meet at the
  // wrap although 5 stands between them.
  const uint32_t ends[] = {flood, 5, flood};
  const uint32_t fine[] = {flood, 5, 4};
  const uint32_t single[] = {flood};
  EXPECT_TRUE(q4::FloodsAdjacent(pair, 2));
  EXPECT_TRUE(q4::FloodsAdjacent(ends, 3));
  EXPECT_FALSE(q4::FloodsAdjacent(fine, 3));
  // A lone flood would be its own neighbour in a ring, but it is allowed. The count rules over the
  // array: with 0, the two floods in pair are not looked at.
  EXPECT_FALSE(q4::FloodsAdjacent(single, 1));
  EXPECT_FALSE(q4::FloodsAdjacent(pair, 0));
}

TEST(ManualProjectorExposure, TotalGainChainsIspAnalogueAndDigital) {
  // Gains are 8.8 fixed point, 0x100 being 1.0: 2.0 x 1.0 x 1.5 = 3.0, or 0x300.
  EXPECT_EQ(q4::TotalGain(0x200, 0x100, 0x180), 0x300u);
  EXPECT_EQ(q4::TotalGain(0x100, 0x100, 0x100), 0x100u);
}

TEST(ManualProjectorExposure, FrameRateWindowAndLongestFrame) {
  // The configuration runs 7.5 to 30 frames a second (8.8).
  constexpr uint32_t kSlowest = 1920, kFastest = 7680;
  // Exposures are in microseconds and rates in 8.8 frames a second, with 0 for a free rate. An
  // empty answer is a refusal, distinct from an exposure that was shortened.
  struct Case {
    uint32_t exposure, rate;
    std::optional<uint32_t> answer;
  };
  // A frame lasts 1,000,000 x 256 / rate: 33,333 at 7680 and 133,333 at 1920. With a fixed rate,
  // an exposure beyond its frame is refused; only the free rate cuts it. The slowest rate itself
  // is accepted, as the last case shows.
  const Case cases[] = {
      {33'000, 7680, 33'000},        // 30 fps: within its frame
      {34'000, 7680, std::nullopt},  // longer than 1/30 s
      {10'000, 1000, std::nullopt},  // slower than the configuration
      {10'000, 7800, std::nullopt},  // above 30 + 0.5 rounded down to whole frames
      {200'000, 0, 133'333},         // free rate: cut to the slowest frame
      {10'000, 1920, 10'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(q4::ExposureWithinRates(c.exposure, c.rate, kSlowest, kFastest), c.answer)
        << c.exposure << " at " << c.rate;
  }
  // A configuration without a slowest rate sets no longest frame.
  EXPECT_EQ(q4::ExposureWithinRates(900'000, 0, 0, kFastest), 900'000u);
}

TEST(WindowRead, ThousandthsOfTheView) {
  const wire::sBTRect view{0, 0, 4000, 3000};
  struct Case {
    wire::sBTRect window;
    uint16_t x, y, w, h;
  };
  const Case cases[] = {
      {{500, 748, 2000, 1200}, 125, 249, 500, 400},
      {{524, 788, 1604, 908}, 131, 262, 401, 302},
  };
  for (const Case& c : cases) {
    // Quotients are rounded down: 788 x 1000 / 3000 = 262.67 reads as 262, and 908 x 1000 / 3000 =
    // 302.67 as 302.
    const wire::sCIspRectNormalized r = q4::WindowOfView(c.window, view);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
  }
  // Against a view of 2000 x 1500 the second window reads larger.
  const wire::sCIspRectNormalized smaller =
      q4::WindowOfView({524, 788, 1604, 908}, {0, 0, 2000, 1500});
  EXPECT_EQ(smaller.x, 262);
  EXPECT_EQ(smaller.y, 525);
  EXPECT_EQ(smaller.width, 802);
  EXPECT_EQ(smaller.height, 605);
  // A window left of the view starts at 0; a view of no width answers 0 for x and width.
  const wire::sCIspRectNormalized left = q4::WindowOfView({-40, 10, 100, 100}, {0, 0, 0, 1000});
  // The axes are worked out separately, so the zero width leaves y and height with their normal
  // answers against 1000.
  EXPECT_EQ(left.x, 0);
  EXPECT_EQ(left.width, 0);
  EXPECT_EQ(left.y, 10);
  EXPECT_EQ(left.height, 100);
}

TEST(HardwareBlocks, TheTableNamesUnitAndComponent) {
  struct Case {
    uint32_t block;
    HardwareBlock::Unit unit;
    uint32_t component;
  };
  // Component numbers do not follow block numbers: block 11 is component 13, and block 13 is
  // component 11.
  const Case cases[] = {
      {0, HardwareBlock::Unit::kBayer, 0},          {11, HardwareBlock::Unit::kBayer, 13},
      {13, HardwareBlock::Unit::kBayer, 11},        {15, HardwareBlock::Unit::kAlgoControl, 44},
      {103, HardwareBlock::Unit::kNoiseColour, 10}, {106, HardwareBlock::Unit::kNoiseColour, 14},
      {300, HardwareBlock::Unit::kVisionResize, 0},
  };
  for (const Case& c : cases) {
    const HardwareBlock* row = q4::HardwareBlockOf(c.block);
    // The fatal assertion leaves the test before a null row is dereferenced below.
    ASSERT_NE(row, nullptr) << c.block;
    EXPECT_EQ(row->unit, c.unit) << c.block;
    EXPECT_EQ(row->component, c.component) << c.block;
  }
  // Block numbers have gaps, even between served ones, so a number within the table's span may
  // still have no row and callers must handle null.
  for (const uint32_t unknown : {2u, 4u, 7u, 9u, 10u, 16u, 104u, 301u}) {
    EXPECT_EQ(q4::HardwareBlockOf(unknown), nullptr) << unknown;
  }
}

TEST(LuxAdaptation, KnobThreeAndAboveFourHaveNoTable) {
  // Table 0 is a valid answer, so a caller has to test whether there is a value, not whether it is
  // nonzero.
  EXPECT_EQ(q4::LuxAdaptationTableOfKnob(0), 0);
  EXPECT_EQ(q4::LuxAdaptationTableOfKnob(2), 2);
  EXPECT_EQ(q4::LuxAdaptationTableOfKnob(4), 4);
  EXPECT_EQ(q4::LuxAdaptationTableOfKnob(3), std::nullopt);
  EXPECT_EQ(q4::LuxAdaptationTableOfKnob(5), std::nullopt);
}

}  // namespace
}  // namespace q6isp::controller
