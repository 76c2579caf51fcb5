// Algorithm control on its own in the graph test image, for what the graph does not reach: the
// defect-pixel and lens-shading round trips, the statistics stage's routes, a pair of instances,
// the flow set-up's packing, and the getters that size the graph's buffers (the graph's own
// algorithm control: al_graph_scenario.cpp). Expected values are worked out here from the rules.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "q6isp/common/imageflow/tests/al_steps.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"

namespace {

using namespace std::chrono_literals;
using namespace algo_test::al_step;

// Field() and Frames() fall back to this channel. Tests that start another channel have to name it
// in each step, or they would read or feed channel 0 instead.
constexpr uint64_t kChannel = 0;
constexpr auto kFramePeriod = 40ms;  ///< 25 frames a second.

// Each test talks to the board through named steps and judges their answers. Two conventions meet
// here: starts, stops and setters hand back a status, where 0 is success, while frame posts and
// yes/no questions answer 1 for success. Expecting 1 from "alstart" or 0 from "alframe" would
// therefore test the opposite.
class AlgoControl : public graph_test::GraphScenario {
 protected:
  // Boot() has to come first, since the steps run on the booted board. The "albuilt" check stops a
  // test early, because without the fixture the other "al" steps would merely answer kBadArgument.
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("albuilt"), 1u);
  }
  uint64_t Field(uint64_t field) { return Step("alfield", kChannel, field); }
  // Posts the frames one period apart, as a sensor would, and carries on after a failed post so
  // that the message names each frame that was refused.
  void Frames(int count, uint64_t channel = kChannel) {
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(Step("alframe", channel), 1u) << "frame " << i;
      board.RunFor(kFramePeriod);
    }
    // Five more frame periods without input let the last frames run through before the caller
    // reads counters or asks whether the pools are full.
    board.RunFor(200ms);
  }
};

TEST_F(AlgoControl, SetsBothFlowsUpAtTheStartWithoutTheScalerAndStopsThemAtTheEnd) {
  // The crop goes in before the start, because the fields read below come from the set-up that the
  // start sends. Each argument packs two halves: x 16 and y 8, then width 4000 and height 3000.
  ASSERT_EQ(Step("alcrop", kChannel, 16 | 8 << 16, 4000 | 3000 << 16), 0u);
  // The pool of request indices belongs to the engine, not to this test, so only the difference
  // from this reading counts.
  const uint64_t indicesBefore = Step("alindex");
  ASSERT_EQ(Step("alstart", kChannel), 0u);
  EXPECT_EQ(Step("alcmds", kChannel, 0), 1u) << "SetupFlow";
  EXPECT_EQ(Step("alcmds", kChannel, 1), 1u) << "StartFlow";
  EXPECT_EQ(Field(kPplMode), 3u);
  EXPECT_EQ(Field(kDstEn), 0u);
  EXPECT_EQ(Field(kMpMode), 0u);
  EXPECT_EQ(Field(kPassCount), 1u);
  EXPECT_EQ(Field(kInputOrigin), 16u | 8u << 16);
  EXPECT_EQ(Field(kInputSize), 4000u | 3000u << 16);
  EXPECT_EQ(Field(kSemaphore), 0u);
  EXPECT_EQ(Field(kOwnClient), 1u);
  EXPECT_EQ(Field(kStreamCount), 0u);
  EXPECT_EQ(Field(kPassIndex), 0u);
  EXPECT_EQ(Step("alindex"), indicesBefore + 1) << "one request index from the engine's pool";
  EXPECT_EQ(Step("alcmds", kChannel, 6), 0u) << "no input before the first frame";

  Frames(2);
  EXPECT_EQ(Step("alcmds", kChannel, 6), 1u) << "UpdateInputConfig at the first frame only";
  EXPECT_EQ(Field(kUpdateSize), kRawWidth | kRawHeight << 16);
  EXPECT_EQ(Field(kUpdateFormat), kRawFormat);
  EXPECT_EQ(Field(kUpdatePack), kRawPack);

  ASSERT_EQ(Step("alstop", kChannel), 0u);
  EXPECT_EQ(Step("alcmds", kChannel, 2), 1u) << "StopFlow";
  EXPECT_EQ(Step("alcmds", kChannel, 3), 1u) << "ExitFlow";
  EXPECT_EQ(Step("alindex"), indicesBefore) << "the index is back";
}

TEST_F(AlgoControl, FillsTheDefectPixelRecordOfEachCarriersStatisticsFromItsFramesMetaData) {
  constexpr uint64_t kDpcChannel = 1;
  constexpr int kDpcFrames = 5;
  ASSERT_EQ(Step("alstart", kDpcChannel), 0u);
  Frames(kDpcFrames, kDpcChannel);
  EXPECT_EQ(Step("aldpc", kDpcMessages), static_cast<uint64_t>(kDpcFrames));
  // Frame numbers start at 0, so the fifth frame carries number 4. "aldpc" takes no channel and
  // reads one fixed recorder channel, which is why the frames have to go to kDpcChannel.
  EXPECT_EQ(Step("aldpc", kDpcFrame), kDpcFrames - 1u) << "the carrier's own frame";
  EXPECT_EQ(Step("aldpc", kDpcLux), kLux);
  EXPECT_EQ(Step("aldpc", kDpcAnalogGain), kAnalogGain);
  EXPECT_EQ(Step("aldpc", kDpcTuningId), kTuningId);
  EXPECT_EQ(Step("aldpc", kDpcCombined), 1u) << "horizontal binning";
  // The four gains are packed as r, gr, gb, b from the low end, 16 bits each. Widening to 64 bits
  // before the shifts keeps the upper two from being lost.
  EXPECT_EQ(Step("aldpc", kDpcWhiteBalance), kWhiteBalance[0] | uint64_t{kWhiteBalance[1]} << 16 |
                                                 uint64_t{kWhiteBalance[2]} << 32 |
                                                 uint64_t{kWhiteBalance[3]} << 48);
  EXPECT_EQ(Step("aldpc", kDpcFirstPixel), kFirstPixel);
  EXPECT_EQ(Step("aldpc", kDpcWhiteLevel), kWhiteLevelGain);
  EXPECT_EQ(Step("alpools"), 1u);
}

TEST_F(AlgoControl, ComputesTheDefectPixelSettingsItselfOnlyWhileTheFilterGaveNone) {
  constexpr uint64_t kDpcChannel = 2;
  EXPECT_EQ(Step("alpdc", kDpcChannel), kBadArgument) << "nothing before a frame";
  ASSERT_EQ(Step("alstart", kDpcChannel), 0u);
  Frames(4, kDpcChannel);
  // No static defects: the control word of the defect-pixel filter's configuration.
  EXPECT_EQ(Step("alpdc", kDpcChannel), 0x21578u);
  EXPECT_EQ(Step("alpools"), 1u) << "the filter's outputs came back and were released";
}

TEST_F(AlgoControl, ProgramsTheShadingBlockFromEachRecordAndReturnsItWithTheNextFrame) {
  constexpr uint64_t kLscChannel = 3;
  ASSERT_EQ(Step("alstart", kLscChannel), 0u);
  Frames(1, kLscChannel);
  EXPECT_EQ(Step("allsc", kLscMessages), 1u);
  EXPECT_EQ(Step("allsc", kLscRecord), 0u) << "no record yet";
  ASSERT_EQ(Step("allscput"), 1u);
  // Shorter than a frame period and without a new frame, so the region read next can only come
  // from the record just posted.
  board.RunFor(10ms);
  EXPECT_EQ(Step("allsc", kLscRegion), kLscWidth | uint64_t{kLscHeight} << 16);
  Frames(1, kLscChannel);
  EXPECT_EQ(Step("allsc", kLscMessages), 2u);
  EXPECT_EQ(Step("allsc", kLscFrameMetaData), 1u);
  EXPECT_EQ(Step("allsc", kLscRecord), 1u) << "the record goes back with the next frame";
  Frames(1, kLscChannel);
  EXPECT_EQ(Step("allsc", kLscRecord), 0u) << "and only once";
  EXPECT_EQ(Step("alpools"), 1u);
}

TEST_F(AlgoControl, TheStatisticsStageSendsItsCommandsWhereTheChannelsStatisticsRun) {
  // 0xFF is no command code here: it makes "alfesaw" answer the configured buffer size instead of
  // a command count.
  constexpr uint64_t kAEWindowSet = 2, kAEWindowGet = 3, kConfigSize = 0xFF;
  constexpr uint64_t kSinkBufferSize = 0x12340;
  ASSERT_EQ(Step("alfesat", kRouteBoth), 0u);
  EXPECT_EQ(Step("alfeswin", 2, 11), 0u);
  EXPECT_EQ(Step("alfesaw", kAEWindowSet), 1u) << "with a statistics filter, to it";

  ASSERT_EQ(Step("alfesat", kRouteAlgo), 0u);
  EXPECT_EQ(Step("alfeswin", 2, 22), 0u);
  EXPECT_EQ(Step("alfeswin", 3, 33), 0u);
  // The count is still 1 after two more windows were set, which shows that neither of them reached
  // the statistics filter.
  EXPECT_EQ(Step("alfesaw", kAEWindowSet), 1u) << "without one, to algorithm control";
  EXPECT_EQ(Step("alfesget", 2), 22u) << "which keeps each window apart";
  EXPECT_EQ(Step("alfesget", 3), 33u);
  EXPECT_EQ(Step("alfesget", 4), 0u);
  EXPECT_EQ(Step("alfesaw", kConfigSize), kSinkBufferSize)
      << "the configuration still comes from the first statistics filter";

  // With algorithm control out of the route, the x of 22 it kept for window 2 must no longer show
  // through the getter.
  ASSERT_EQ(Step("alfesat", kRouteStatistics), 0u);
  EXPECT_EQ(Step("alfesget", 2), 0u);
  EXPECT_EQ(Step("alfesaw", kAEWindowGet), 1u);
  EXPECT_NE(Step("alfesat", kRouteNone), 0u) << "neither is refused";
}

TEST_F(AlgoControl, BlockProcessorsSetBothInstancesAndAskThePrimary) {
  constexpr uint64_t kSet = 0, kGet = 1, kSetSecondary = 2, kPrimary = 3, kSecondary = 4;
  EXPECT_EQ(Step("alpair", 1, kSet, 5), 0u);
  EXPECT_EQ(Step("alpair", 1, kPrimary), 5u);
  EXPECT_EQ(Step("alpair", 1, kSecondary), 5u);
  // The two instances now hold 5 and 9. While both held 5, the getter's answer could not have told
  // which of them it asked.
  EXPECT_EQ(Step("alpair", 1, kSetSecondary, 9), 0u);
  EXPECT_EQ(Step("alpair", 1, kGet), 5u) << "a getter asks the primary alone";
  EXPECT_EQ(Step("alpair", 1, kSecondary), 9u);
  EXPECT_EQ(Step("alpair", 4, kSet, 6), 0u) << "each setter answers 0 once acknowledged";
  EXPECT_EQ(Step("alpair", 4, kSecondary), 0u) << "the two-channel secondary kept nothing";
  EXPECT_EQ(Step("alpair", 4, kPrimary), 6u);
}

TEST_F(AlgoControl, CreatesAChannelsBlockDriversOnceItsEngineClientIsKnown) {
  for (const char* name :
       {"AlgoCtrlTClrProcDrv00", "AlgoCtrlTFEStatsProcDrv00", "AlgoCtrlTFDDrv00",
        "AlgoCtrlTBESProcDrv00", "AlgoCtrlTRawProcDrv00", "AlgoCtrlTFuseProcDrv00",
        "AlgoCtrlTVisStatsDrv00", "AlgoCtrlTRawProcDrv03", "VisCtrlDrv0", "VisCtrlDrv5"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
  EXPECT_EQ(debug.Find("AlgoCtrlTRawProcDrv05"), std::nullopt)
      << "channel 5 had no DownstreamInit, so no engine client";
}

TEST_F(AlgoControl, NoSyntheticTuningRecordAsksForStatisticsThroughAlgorithmControl) {
  EXPECT_EQ(Step("alflow3"), 0u) << "flow type 3 would starve exposure, focus and white balance";
}

TEST_F(AlgoControl, GettersEchoTheirSettersAndZeroBeforeAny) {
  constexpr uint64_t kUseCase = uint64_t{2} << 32;
  EXPECT_EQ(Step("alecho", kChannel, kEchoSharpness, kNoSet | kUseCase), 0u);
  EXPECT_EQ(Step("alecho", kChannel, kEchoSharpness, 7 | kUseCase), 7u);
  EXPECT_EQ(Step("alecho", kChannel, kEchoSharpness, kNoSet), 0u) << "another use case";
  EXPECT_EQ(Step("alecho", 1, kEchoSharpness, kNoSet | kUseCase), 0u) << "another channel";
  constexpr uint64_t kId = uint64_t{0x123} << 32;
  EXPECT_EQ(Step("alecho", kChannel, kEchoProperty, 99 | kId), 99u);
  // The high word carries the getter's status and the low word its value, so -1 with an untouched
  // value reads as 0xFFFFFFFF shifted up by 32.
  EXPECT_EQ(Step("alecho", kChannel, kEchoLuxTable, kNoSet | uint64_t{3} << 32),
            uint64_t{0xFFFF'FFFF} << 32)
      << "a table never set answers -1";
  EXPECT_EQ(Step("alecho", kChannel, kEchoLuxTable, 0x5A | uint64_t{3} << 32), 0x5Au);
  EXPECT_EQ(Step("alecho", kChannel, kEchoMaxGdc), 0u) << "strength 0.0";
}

TEST_F(AlgoControl, ANoiseReductionBandBeyondTheFifthChangesNoOtherUseCase) {
  // Packs one call into four bytes: the value, its band, the use case to set and the use case to
  // read. The answer holds one byte per band, so 7 in band 4 comes back as 7 shifted up by 32.
  const auto mbnr = [&](uint64_t first, uint64_t band, uint64_t set, uint64_t read) {
    return Step("alecho", kChannel, kEchoMBNRBand, first | band << 8 | set << 16 | read << 24);
  };
  EXPECT_EQ(mbnr(7, 4, 0, 0), uint64_t{7} << 32) << "band 4 of use case 0";
  EXPECT_EQ(mbnr(9, 5, 0, 1), 0u) << "band 5 of use case 0 is no band 0 of use case 1";
  // The refused 9 must leave the earlier 7 in band 4 as it was.
  EXPECT_EQ(mbnr(9, 5, 0, 0), uint64_t{7} << 32);
  EXPECT_EQ(mbnr(3, 0, 1, 1), 3u);
}

TEST_F(AlgoControl, SizesTheHistogramBufferAndTheNoiseReductionLevels) {
  // The three parts are 24576, 6144 and 4096 bytes, 34816 together.
  constexpr uint64_t kHith = 64 * 48 * 4 * 2 + 48 * 64 * 2 + 4 * 256 * 4;
  EXPECT_EQ(Step("alecho", kChannel, kEchoHith), kHith);
  EXPECT_EQ(Step("alecho", kChannel, kEchoTileLines), 3176u) << "the configurator's input lines";

  // Odd sizes make the rounding visible: 4033 at level 3 gives 505 where plain truncation would
  // give 504, and 3025 at level 5 gives 95 rather than 94.
  constexpr uint64_t kWidth = 4033, kLines = 3025;
  const auto up = [](uint64_t size, unsigned k) { return (size + (1u << k) - 1) >> k; };
  for (const uint64_t levels : {0u, 3u, 5u}) {
    auto field = [&](LevelField which, unsigned k = 0) {
      return Step("allevel", kChannel, kWidth | kLines << 32, levels | which << 8 | k << 16);
    };
    EXPECT_EQ(field(kLevelFlag), 1u);
    EXPECT_EQ(field(kLevelCount), levels);
    for (unsigned k = 0; k < 6; ++k) {
      // Entries past the last level repeat the last level's size. With 3 levels, k 4 is expected
      // at level 3, so 505 bytes; with 0 levels every entry keeps the full size.
      const unsigned level = k < levels ? k : static_cast<unsigned>(levels);
      EXPECT_EQ(field(kLevelLines, k), up(kLines, level)) << levels << " levels, k " << k;
      EXPECT_EQ(field(kLevelBytes, k), up(kWidth, level)) << levels << " levels, k " << k;
      if (k < 5) {
        EXPECT_EQ(field(kLevelHeights, k), up(kLines, level));
        EXPECT_EQ(field(kLevelWidths, k), up(kWidth, level));
      }
      // The enable list has only four entries, so with 5 levels all four are set and the fifth
      // level has no flag.
      if (k < 4) EXPECT_EQ(field(kLevelEnable, k), k < levels && k < 4 ? 1u : 0u);
    }
    EXPECT_EQ(field(kLevelExtra), up(kLines, static_cast<unsigned>(levels)));
  }
}

}  // namespace
