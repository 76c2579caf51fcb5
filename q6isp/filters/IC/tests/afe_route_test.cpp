// The AFE-processing route of a frame: live and replayed sources, and the real-time DMA tunables
// of the two banks by capture mode.
#include "q6isp/filters/IC/hardware/afe_route.h"

#include <gtest/gtest.h>

namespace {

using afe_route::ProgramFor;

// Everything is switched on by default, so a case names only the flag it turns off.
constexpr sCaptureAfeRoute Route(uint32_t destination, uint8_t mode, uint8_t prepared = 1,
                                 uint8_t setUp = 1) {
  return {.destination = destination,
          .enable = 1,
          .prepared = prepared,
          .setUp = setUp,
          .captureMode = mode};
}

// Destination 0 gives an empty optional even though enable, prepared and setUp are all 1, so
// callers must test the result before reading it.
TEST(AfeRoute, NoDestinationNoSetUp) {
  EXPECT_FALSE(ProgramFor(Route(0, 1), 2, false, 3, 0).has_value());
}

// Both calls pass the same route and numbers and differ only in the replay flag. Live passes the 2
// through as source and selection and ignores the DMA input 3.
TEST(AfeRoute, LiveFromTheSensorInterfaceReplayFromTheDmaInput) {
  const auto live = ProgramFor(Route(545, 1), 2, false, 3, 1);
  ASSERT_TRUE(live.has_value());
  EXPECT_EQ(live->source, 2u);
  EXPECT_EQ(live->inSelection, 2u);
  EXPECT_EQ(live->inDestination, 545u);
  const auto replay = ProgramFor(Route(545, 1), 2, true, 3, 1);
  ASSERT_TRUE(replay.has_value());
  EXPECT_EQ(replay->source, 8u) << "DMA input 3 + 5";
  EXPECT_EQ(replay->inSelection, 7u) << "DMA input 3 + 4";
  EXPECT_EQ(replay->inDestination, 545u) << "the channel's bank 1 + 544";
}

TEST(AfeRoute, TunablesByBankAndMode) {
  struct Case {
    const char* what;
    sCaptureAfeRoute route;
    std::optional<uint32_t> dma;
    bool enable;
  };
  // Destination 544 maps to DMA 43 and 545 to 44. Enable needs prepared, setUp and mode 1, 2 or 4.
  // A disabled case still names its DMA, so it differs from the empty optional of another
  // destination.
  const Case cases[] = {
      {"mode 1", Route(544, 1), 43, true},
      {"mode 2", Route(544, 2), 43, true},
      {"mode 3 runs without the DMA", Route(544, 3), 43, false},
      {"mode 4", Route(545, 4), 44, true},
      {"mode 0", Route(544, 0), 43, false},
      {"mode 5", Route(544, 5), 43, false},
      {"not prepared", Route(544, 1, 0, 1), 43, false},
      {"not set up", Route(544, 1, 1, 0), 43, false},
      {"another destination leaves the tunables", Route(546, 1), std::nullopt, true},
  };
  for (const Case& c : cases) {
    const auto program = ProgramFor(c.route, 0, false, 0, 0);
    ASSERT_TRUE(program.has_value()) << c.what;
    EXPECT_EQ(program->tunableDma, c.dma) << c.what;
    // The last case expects no DMA, so its enable value is never compared.
    if (c.dma) EXPECT_EQ(program->tunableEnable, c.enable) << c.what;
  }
}

}  // namespace
