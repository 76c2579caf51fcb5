// A data source's go against the configuration block's model: what the block latches from the
// go word and the destination words, and the input words of the selecting destinations.
#include <cstdint>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using LatchedGo = rig::camera::ConfigurationBlock::LatchedGo;

constexpr uint64_t kSource = 9;
// Given as the second bank, it makes the go fill the bank-1 words with the same destinations as
// the bank-0 words.
constexpr uint64_t kSameBank = 255;

// Listen() appends what the block latched at a go of source 9 to gos. The vector is not cleared in
// between, so a test's second go is gos[1], and Listen() has to run before the first cfggo or that
// go is missed.
class SourceGo : public drv_test::DriverScenario {
 protected:
  void Listen() {
    camera.configuration().OnGo(kSource, [this](const LatchedGo& go) { gos.push_back(go); });
  }
  uint32_t word(uint64_t offset) {
    return static_cast<uint32_t>(camera.configuration().Read(offset, 4));
  }

  std::vector<LatchedGo> gos;
};

TEST_F(SourceGo, AGoCarriesThePendingDestinationsAndUsesUpTheSecondaryOnes) {
  Boot();
  Listen();
  Step("cfgdconf", kSource, 548, 1);  // primary bit 13
  Step("cfgdset", kSource, 4, 1);     // the pair: bits 11 and 13
  Step("cfgdset", kSource, 562, 1);   // secondary bit 2
  Step("cfgdconf", kSource, 572, 1);  // secondary bit 12, input 26
  EXPECT_EQ(word(0x8F4), 26u);
  Step("cfggo", kSource, 1, kSameBank);
  ASSERT_EQ(gos.size(), 1u);
  EXPECT_EQ(gos[0].bank, 1u);
  // 0x2800 is bits 11 and 13. Bit 13 was asked for twice, by 548 and by the pair, which changes
  // nothing.
  EXPECT_EQ(gos[0].primary, 0x2800u);
  EXPECT_EQ(gos[0].secondary_bank0, 0x1004u);
  EXPECT_EQ(gos[0].secondary_bank1, 0x1004u) << "the same bank for both";
  EXPECT_EQ(gos[0].primary_bank1, 0x2800u);

  // Bank 0 only: the bank-1 words are empty, and the secondary destinations were used up.
  Step("cfggo", kSource, 0, 0);
  ASSERT_EQ(gos.size(), 2u);
  EXPECT_EQ(gos[1].bank, 0u);
  EXPECT_EQ(gos[1].primary, 0x2800u) << "the primary destinations stay pending";
  EXPECT_EQ(gos[1].secondary_bank0, 0u);
  EXPECT_EQ(gos[1].secondary_bank1, 0u);
  EXPECT_EQ(gos[1].primary_bank1, 0u);
}

TEST_F(SourceGo, DestinationsAreRemovedOneByOneOrAllAtOnce) {
  Boot();
  Listen();
  Step("cfgdset", kSource, 535, 1);
  Step("cfgdset", kSource, 559, 1);
  Step("cfgdset", kSource, 8, 1);
  Step("cfgdset", kSource, 575, 1);
  // Destination 0 does nothing in cfgdset, but in cfgdconf, as further down, it removes all
  // pending destinations, primary and secondary.
  Step("cfgdset", kSource, 0, 1);  // nothing
  Step("cfgdset", kSource, 559, 0);
  Step("cfggo", kSource, 0, 1);
  ASSERT_EQ(gos.size(), 1u);
  EXPECT_EQ(gos[0].primary, 0x5001u) << "535 and the pair 12 + 14";
  EXPECT_EQ(gos[0].secondary_bank0, 0x8000u);
  EXPECT_EQ(gos[0].primary_bank1, 0x5001u) << "second bank 1";

  Step("cfgdset", kSource, 561, 1);
  Step("cfgdconf", kSource, 0, 0);
  // A go with nothing pending still reaches the listener, with empty words.
  Step("cfggo", kSource, 1, 0);
  ASSERT_EQ(gos.size(), 2u);
  EXPECT_EQ(gos[1].primary, 0u);
  EXPECT_EQ(gos[1].secondary_bank0, 0u);
  EXPECT_EQ(gos[1].bank, 1u);
}

TEST_F(SourceGo, SelectingDestinationsTakeTheirSourcesInput) {
  Boot();
  struct Case {
    uint64_t source, destination;
    uint32_t word, input;
  };
  const Case cases[] = {
      {6, 546, 0x4E4, 5},   {9, 547, 0x4EC, 59},  {11, 546, 0x4E4, 4},  {12, 547, 0x4EC, 0},
      {5, 560, 0x4D8, 4},   {10, 560, 0x4D8, 8},  {11, 560, 0x4D8, 4},  {11, 561, 0x4DC, 5},
      {9, 561, 0x4DC, 59},  {25, 572, 0x8F4, 26}, {31, 572, 0x8F4, 27}, {32, 572, 0x8F4, 38},
      {33, 572, 0x8F4, 28}, {12, 572, 0x8F4, 0},
  };
  for (const Case& c : cases) {
    // 0x3F is none of the expected inputs, so a case that expects 0, such as source 12 to 547,
    // passes only if the word was really written. No go is needed: configuring the destination
    // sets the input.
    camera.configuration().Poke32(c.word, 0x3F);
    Step("cfgdconf", c.source, c.destination, 0);
    EXPECT_EQ(word(c.word), c.input) << c.source << " -> " << c.destination;
    // Drops the pending destination so that it is not carried into the next case.
    Step("cfgdconf", c.source, 0, 0);
  }
}

}  // namespace
