// The tone and shading package's scenarios: the shading round trip from the host's calibration
// through the filter's records, and the tone curve of linear parameters, each against closed
// forms of what the host and algorithm control handed the filters.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/support/task_stacks.h"
#include "q6isp/tests/tone_shading/tone_shading_fixture.h"

namespace {

using ToneShading = tone_test::ToneShadingScenario;

// The host's grid: 33 columns (and 25 rows) of nodes 63 apart.
constexpr int kCols = 33;

uint32_t Bowl(int channel, int c, int r) {
  const int g = 8192 + 8 * ((c - 16) * (c - 16) + (r - 12) * (r - 12));
  if (channel == 1) return static_cast<uint32_t>(g + g / 10);
  if (channel == 2) return static_cast<uint32_t>(g - g / 10);
  return static_cast<uint32_t>(g);
}

// Offsets of the shading record.
constexpr uint64_t kBaseTable = 0;
constexpr uint64_t kAdjustedProfile = 0x1B098;
constexpr uint64_t kBaseConfig = 0x1B070;
constexpr uint64_t kAdjustedConfig = 0x24108;
constexpr uint64_t kProfileHeader = 0x9000;
constexpr uint64_t kCounter = 0x2419C;
constexpr uint64_t kChanged = 0x241A0;
constexpr uint64_t kWindow = 0x241A4;
constexpr uint64_t kNormMap = 0x241BC;
constexpr uint64_t kNormType = 0x265BC;

class Shading : public ToneShading {
 protected:
  /// Booted, the host's calibration and the whole-sensor crop given, the crop's record taken.
  void Calibrated() {
    Boot();
    ASSERT_EQ(Step("tsLCfg", 0), 0u);
    ASSERT_EQ(Step("tsLCrop"), 0u);
    ASSERT_EQ(Step("tsLTake", 1000), 1u);
  }
  /// Enabled and started: frames are processed from now on.
  void Running() {
    ASSERT_EQ(Step("tsLEn", 1), 0u);
    ASSERT_EQ(Step("tsStart", 0), 0u);
  }
  uint64_t Rd(uint64_t offset, uint64_t width) { return Step("tsLRd", offset, width); }
  /// Every plane of the adjusted profile against the host channels it stands for.
  void ExpectAdjustedPlanes() {
    const int channelOf[4] = {0, 3, 1, 2};
    for (int plane = 0; plane < 4; ++plane) {
      for (int r : {0, 12, 24}) {
        for (int c : {0, 7, 16, 32}) {
          EXPECT_EQ(Rd(kAdjustedProfile + 2 * (plane * 4608 + r * kCols + c), 2),
                    Bowl(channelOf[plane], c, r))
              << plane << " " << c << " " << r;
        }
      }
    }
  }
  void ExpectConfiguration(uint64_t at, uint64_t tableOffset) {
    EXPECT_EQ(Rd(at + 0, 1), 1u);
    EXPECT_EQ(Rd(at + 4, 2), 62u);
    EXPECT_EQ(Rd(at + 6, 2), 62u);
    EXPECT_EQ(Rd(at + 16, 4), 1082128u);  // 2^32 / (63 x 63)
    EXPECT_EQ(Rd(at + 20, 2), 33u);
    EXPECT_EQ(Rd(at + 22, 2), 25u);
    EXPECT_EQ(Rd(at + 24, 8), Step("tsLAddr") + tableOffset);
    EXPECT_EQ(Rd(at + 32, 4), 192u);  // (33 x 4 + 63) & ~63
  }
};

TEST_F(Shading, HostCalibrationRoundTripsThroughTheRecords) {
  Boot();
  ASSERT_EQ(Step("tsLCfg", 0), 0u);
  ASSERT_EQ(Step("tsLCrop"), 0u);
  // The crop's regeneration posts the first record.
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kCounter, 4), 1u);
  EXPECT_EQ(Rd(kChanged, 1), 1u);
  EXPECT_EQ(Rd(kWindow + 8, 4), 4032u);  // fesCrop
  EXPECT_EQ(Rd(kWindow + 12, 4), 3024u);
  ASSERT_EQ(Step("tsLProp", 0x300, 256), 0u);
  ASSERT_NO_FATAL_FAILURE(Running());

  ASSERT_EQ(Step("tsLFrame", 1), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kCounter, 4), 2u);
  ExpectAdjustedPlanes();
  const uint64_t header = kAdjustedProfile + kProfileHeader;
  EXPECT_EQ(Rd(header + 0x0A, 2), 33u);    // gridCols
  EXPECT_EQ(Rd(header + 0x0E, 2), 33u);    // coveredCols
  EXPECT_EQ(Rd(header + 0x10, 2), 25u);    // coveredRows
  EXPECT_EQ(Rd(header + 0x06, 2), 63u);    // gridSpacingX
  EXPECT_EQ(Rd(header + 0x16, 2), 62u);    // hwSpacingX
  EXPECT_EQ(Rd(header + 0x18, 2), 62u);    // hwSpacingY
  EXPECT_EQ(Rd(header + 0x6C, 4), 8192u);  // peakGain
  ExpectConfiguration(kBaseConfig, 0);
  ExpectConfiguration(kAdjustedConfig, 0x9000);
  // Row r's line 0 holds (channel 1, channel 0) pairs, line 1 (channel 3, channel 2).
  for (int r : {0, 12, 24}) {
    for (int c : {0, 16, 32}) {
      const uint64_t line0 = kBaseTable + 384 * r + 4 * c;
      EXPECT_EQ(Rd(line0, 2), Bowl(1, c, r));
      EXPECT_EQ(Rd(line0 + 2, 2), Bowl(0, c, r));
      EXPECT_EQ(Rd(line0 + 192, 2), Bowl(3, c, r));
      EXPECT_EQ(Rd(line0 + 194, 2), Bowl(2, c, r));
    }
  }
  EXPECT_EQ(Rd(kNormType, 4), 0u);
  EXPECT_EQ(Rd(kNormMap, 2), 8192u);
  EXPECT_EQ(Rd(kNormMap + 2 * 824, 2), 8192u);

  // The same frame again reuses the profiles and copies the map.
  ASSERT_EQ(Step("tsLFrame", 2), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kCounter, 4), 3u);
  EXPECT_EQ(Rd(kChanged, 1), 0u);
  ExpectAdjustedPlanes();
  EXPECT_EQ(Rd(kNormMap + 2 * 400, 2), 8192u);
}

TEST_F(Shading, CalibrationsOutsideTheLimitsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Calibrated());
  ASSERT_NO_FATAL_FAILURE(Running());
  // 72 x 64: two lines of 320 bytes a row, 64 rows, pass the 36,864-byte table area.
  ASSERT_EQ(Step("tsLCfg", 1), 0u);
  // The good grid whose last table ends past the received record.
  ASSERT_EQ(Step("tsLCfg", 2), 0u);
  EXPECT_NE(log().find("shading calibration refused: grid rows exceed the hardware table"),
            std::string::npos);
  EXPECT_NE(log().find("shading calibration refused: table ends past the received record"),
            std::string::npos);
  ASSERT_EQ(Step("tsLFrame", 1), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kAdjustedProfile + kProfileHeader + 0x0A, 2), 33u);
  EXPECT_EQ(Rd(kAdjustedProfile + kProfileHeader + 0x0C, 2), 25u);
  ExpectAdjustedPlanes();
}

class ToneCurve : public ToneShading {
 protected:
  uint64_t Curve(uint64_t j) { return Step("tsTRd", 2 * j, 2); }
};

TEST_F(ToneCurve, LinearParametersGiveTheEncodedIdentity) {
  Boot();
  ASSERT_EQ(Step("tsStart", 1), 0u);
  ASSERT_EQ(Step("tsTRes"), 0u);
  // BLACKLEVEL 0, WHITEWEIGHT 256, LINEARITYWHITE 256; MAXADJUSTMENT 260, LINEARITYBLACK 256.
  ASSERT_EQ(Step("tsTPar", 0 | (256ull << 16) | (256ull << 32), 260 | (256ull << 16)), 0u);
  ASSERT_EQ(Step("tsTFrame", 5, 7, 40), 0u);
  ASSERT_EQ(Step("tsTTake", 1000), (1u << 16) | 8u);
  // entry j = ((256 - f) c[k] + f c[k + 1] + 128) >> 8 through the BT.709 table.
  const std::pair<uint64_t, uint64_t> entries[] = {{16, 14140},  {100, 40790}, {128, 46312},
                                                   {200, 57993}, {255, 65409}, {256, 0xFFFF}};
  for (auto [j, value] : entries) EXPECT_EQ(Curve(j), value) << j;
  constexpr uint64_t kHost = 516;  // the record's host section
  EXPECT_EQ(Step("tsTRd", 514, 2), 1u);
  EXPECT_EQ(Step("tsTRd", kHost + 0, 2), 1u);    // changed
  EXPECT_EQ(Step("tsTRd", kHost + 2, 2), 0u);    // BLACKLEVEL
  EXPECT_EQ(Step("tsTRd", kHost + 4, 2), 0u);    // black
  EXPECT_EQ(Step("tsTRd", kHost + 6, 2), 256u);  // scale
  EXPECT_EQ(Step("tsTRd", kHost + 8, 2), 256u);
  EXPECT_EQ(Step("tsTRd", kHost + 10, 2), 256u);
  EXPECT_EQ(Step("tsTRd", kHost + 12, 4), 0u);  // freeze
  EXPECT_EQ(Step("tsTRd", kHost + 16, 2), 256u);
  EXPECT_EQ(Step("tsTRd", kHost + 18, 2), 256u);
  EXPECT_EQ(Step("tsTRd", kHost + 20, 2), 260u);
  EXPECT_EQ(Step("tsTRd", kHost + 22, 2), 256u);
  // An identical second frame posts no curve.
  ASSERT_EQ(Step("tsTFrame", 5, 7, 41), 0u);
  EXPECT_EQ(Step("tsTTake", 200), ~uint64_t{0});
}

}  // namespace

namespace {

constexpr uint64_t kHostRecordSize = 4416;
constexpr uint64_t kToneSection = 268 + 8 + 4100;

TEST_F(ToneCurve, HostSectionsAreWrittenOnlyInsideTheirBuffer) {
  Boot();
  ASSERT_EQ(Step("tsStart", 1), 0u);
  ASSERT_EQ(Step("tsTSusp"), 0u);
  // Suspended: the freeze word of a section inside the buffer is 1.
  ASSERT_EQ(Step("tsTFrame", 5, 7, 40), 0u);
  EXPECT_EQ(Step("tsTTake", 200), ~uint64_t{0});  // no curve is posted while suspended
  EXPECT_EQ(Step("tsTHost", kToneSection + 12, 4), 1u);
  // A tone section that runs 4 bytes past the buffer's end is not one: nothing is written there.
  ASSERT_EQ(Step("tsTFrame", 5 | (20u << 8), 7, 41), 0u);
  Step("tsTTake", 200);
  EXPECT_EQ(Step("tsTHost", kHostRecordSize - 20 + 12, 4), 0u);
}

TEST_F(ToneCurve, HostSectionsOfAnOlderRecordAreFoundButGiveNoParameters) {
  Boot();
  ASSERT_EQ(Step("tsStart", 1), 0u);
  ASSERT_EQ(Step("tsTSusp"), 0u);
  // Version 25: the tone section is the host's all the same, so the freeze word is written.
  constexpr uint64_t kVersion25 = 25u << 16;
  ASSERT_EQ(Step("tsTFrame", 5 | kVersion25, 7, 40), 0u);
  EXPECT_EQ(Step("tsTTake", 200), ~uint64_t{0});
  EXPECT_EQ(Step("tsTHost", kToneSection + 12, 4), 1u);
  // Its parameter fields date from version 26: a fixed-parameter frame takes 4, 80, 128, 260, 64.
  ASSERT_EQ(Step("tsTRes"), 0u);
  ASSERT_EQ(Step("tsTFrame", 5 | kVersion25, 7, 41), 0u);
  ASSERT_EQ(Step("tsTTake", 1000), (1u << 16) | 8u);
  constexpr uint64_t kHost = 516;
  EXPECT_EQ(Step("tsTRd", kHost + 2, 2), 4u);    // BLACKLEVEL
  EXPECT_EQ(Step("tsTRd", kHost + 16, 2), 80u);  // WHITEWEIGHT
  EXPECT_EQ(Step("tsTRd", kHost + 18, 2), 128u);
  EXPECT_EQ(Step("tsTRd", kHost + 20, 2), 260u);
  EXPECT_EQ(Step("tsTRd", kHost + 22, 2), 64u);
  EXPECT_EQ(Step("tsTHost", kToneSection + 12, 4), 0u);  // resumed: the record's freeze byte
}

TEST_F(ToneShading, SeventeenthHeldCommandIsLogged) {
  Boot();
  EXPECT_EQ(Step("tsDefer", 17), 0u);
  EXPECT_NE(log().find("16 commands wait already, command 0 dropped"), std::string::npos);
}

TEST_F(ToneShading, ComplianceOfASensorWithoutTimeOfFlight) {
  Boot();
  EXPECT_EQ(Step("tsDComp"), 4u);  // count 4, and the record cleared around it
}

TEST_F(ToneShading, ComplianceListOfATimeOfFlightSensorIsBounded) {
  Boot();
  // The list is read for as many values as the record holds, 12, whatever the sensor's count.
  for (auto [count, kept, last] : {std::tuple{3u, 3u, 102u}, {12u, 12u, 111u}, {255u, 12u, 111u}}) {
    const uint64_t answer = Step("tsDTof", count);
    EXPECT_EQ(answer & 0xFF, kept) << count;
    EXPECT_EQ((answer >> 8) & 0xFFFFFF, last) << count;
  }
}

TEST_F(ToneShading, OcclusionSkipsGridsItCannotFill) {
  Boot();
  ASSERT_EQ(Step("tsStart", 2), 0u);
  ASSERT_EQ(Step("tsFEn", 1), 0u);
  // 128 x 96 pixels in cells of 16: 8 x 6 cells of four samples.
  struct Frame {
    const char* what;
    uint64_t stride, cell, expected;
  };
  const Frame skipped[] = {{"no stride", 0, 16, 1u << 16},
                           {"no cell size", 4, 0, 1u << 16},
                           {"more cells than the record fills", 4, 1, 1u << 16}};
  uint64_t tag = 1;
  for (const Frame& f : skipped) {
    ASSERT_EQ(Step("tsFFrame", f.stride, tag++, f.cell), 0u) << f.what;
    EXPECT_EQ(Step("tsFTake", 1000), f.expected) << f.what;  // {0, 0.0, 0}
  }
  // A sound pair from one camera: the first starts the pair, the second resets it, valid.
  ASSERT_EQ(Step("tsFFrame", 4, tag++, 16), 0u);
  EXPECT_EQ(Step("tsFTake", 100), 0u);
  ASSERT_EQ(Step("tsFFrame", 4, tag++, 16), 0u);
  EXPECT_EQ(Step("tsFTake", 1000), (1u << 16) | (1u << 8));  // {0, 0.0, 1}
}

// The filters' tasks keep a quarter of the stack each asks for through their deepest paths: a
// shading regeneration and reuse, a tone curve, the compliance record and occlusion frames. Only
// the emulated core has real stacks.
TEST_F(ToneShading, Arm64OnlyEachFilterTaskKeepsAQuarterOfItsStack) {
  Boot();
  ASSERT_EQ(Step("tsLCfg", 0), 0u);
  ASSERT_EQ(Step("tsLCrop"), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  ASSERT_EQ(Step("tsLEn", 1), 0u);
  ASSERT_EQ(Step("tsStart", 0), 0u);
  for (uint64_t frame = 1; frame <= 2; ++frame) {
    ASSERT_EQ(Step("tsLFrame", frame), 0u);
    ASSERT_EQ(Step("tsLTake", 1000), 1u);
  }
  ASSERT_EQ(Step("tsStart", 1), 0u);
  ASSERT_EQ(Step("tsTRes"), 0u);
  ASSERT_EQ(Step("tsTFrame", 5, 7, 40), 0u);
  Step("tsTTake", 1000);
  Step("tsDComp");
  ASSERT_EQ(Step("tsStart", 2), 0u);
  ASSERT_EQ(Step("tsFEn", 1), 0u);
  for (uint64_t tag = 1; tag <= 2; ++tag) ASSERT_EQ(Step("tsFFrame", 4, tag, 16), 0u);
  Step("tsFTake", 1000);
  const std::map<std::string, uint32_t> asked = {
      {"LSC20", 2048}, {"ToneCurve0", 2304}, {"DepthHist", 1792}, {"FOD", 2816}};
  const std::string listing = debug.Info("TaskPool");
  for (const auto& [name, size] : asked) {
    const std::optional<task_stacks::Task> task = task_stacks::Find(listing, name);
    ASSERT_TRUE(task.has_value()) << name;
    EXPECT_EQ(task->asked, size) << name;
    std::printf("%-10s asked %5u, used %5zu\n", name.c_str(), size, task->used);
    EXPECT_GT(task->used, 0u) << name;
    EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << name;
  }
}

}  // namespace

namespace {

constexpr uint64_t kState = 0x24130;

TEST_F(Shading, RawReprocessingRestoresTheHostState) {
  ASSERT_NO_FATAL_FAILURE(Calibrated());
  ASSERT_NO_FATAL_FAILURE(Running());
  struct Case {
    const char* what;
    uint64_t index, cct, profile;
  };
  const Case cases[] = {
      {"host section; profile 70 is beyond the set", 77, 5000, 0xFFFF},
      {"a stored record too short is ignored", 77, 5000, 0xFFFF},
      {"a section past the buffer counts as absent", 110, 4000, 0},
      {"version 0x12: no strength fields, no profile history", 110, 5000, 0xFFFF},
  };
  uint64_t counter = 1;
  for (uint64_t variant = 0; variant < std::size(cases); ++variant) {
    const Case& c = cases[variant];
    ASSERT_EQ(Step("tsLRaw", variant), 0u) << c.what;
    ASSERT_EQ(Step("tsLTake", 1000), 1u) << c.what;
    EXPECT_EQ(Rd(kCounter, 4), ++counter) << c.what;
    EXPECT_EQ(Rd(kState + 16, 4), c.index) << c.what;
    EXPECT_EQ(Rd(kState + 4, 4), c.cct) << c.what;
    EXPECT_EQ(Rd(kState + 32, 2), c.profile) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(Shading, StatisticsThumbnailStartsAProfileDecision) {
  ASSERT_NO_FATAL_FAILURE(Calibrated());
  ASSERT_EQ(Step("tsLAls", 2), 0u);
  ASSERT_NO_FATAL_FAILURE(Running());
  ASSERT_EQ(Step("tsLFrame", 1), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kState + 32, 2), 0xFFFFu);  // no decision yet
  EXPECT_EQ(Rd(kState + 96, 4), 2u);       // the second adaptive stage
  // A grey thumbnail: every cell agrees with the mean, so a decision starts and the next frame
  // scores every profile at once (the first update after a reset).
  ASSERT_EQ(Step("tsLStat"), 0u);
  ASSERT_EQ(Step("tsLFrame", 2), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  // A record's state is taken before its frame's adaptive step: the choice shows one frame on.
  ASSERT_EQ(Step("tsLFrame", 3), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  const uint64_t chosen = Rd(kState + 32, 2);
  EXPECT_LT(chosen, 63u);
  EXPECT_EQ(Rd(kState + 34, 2), chosen);  // entries 0 and 1 take the new profile
}

}  // namespace

namespace {

TEST_F(Shading, StrengthFollowsBrightnessAndLux) {
  ASSERT_NO_FATAL_FAILURE(Calibrated());
  ASSERT_EQ(Step("tsLMod"), 0u);
  EXPECT_EQ(Step("tsLProp", 0x300, 300), 0u);  // above 256: manual strength stays off
  ASSERT_NO_FATAL_FAILURE(Running());
  // 550 lux: w = 0.75, L = (unsigned)(0.75 x 256 x 0.6 + 256 x 0.4 + 0.5) = (unsigned)218.1.
  ASSERT_EQ(Step("tsLLux", 550, 256, 110), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kState + 24, 4), 218u);  // lux strength
  EXPECT_EQ(Rd(kState + 20, 4), 218u);  // strength = min(256, 218)
  // Gain 16 (4096 x ... / 2^24 >= 16): the index follows the brightness, 110 -> 50 smoothed by
  // 64/256: (110 x 192 + 64 x 50 + 128) >> 8 = 95.
  ASSERT_EQ(Step("tsLLux", 550, 4096, 50), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kState + 16, 4), 95u);
}

}  // namespace

namespace {

TEST_F(Shading, HalfScaleCropRefusesACalibrationWithSpacingsBelowTwo) {
  Boot();
  // The crop comes first and is kept for the calibration; nodes 1 apart cannot be halved.
  ASSERT_EQ(Step("tsLCrop", 1), 0u);
  ASSERT_EQ(Step("tsLCfg", 3), 0u);
  EXPECT_NE(log().find("shading calibration refused: grid spacing too small"), std::string::npos);
  EXPECT_EQ(Step("tsLTake", 200), 0u);  // nothing made yet
  // Spacing 63 halves to 31: accepted, and the stored crop is made at the next frame.
  ASSERT_EQ(Step("tsLCfg", 0), 0u);
  ASSERT_NO_FATAL_FAILURE(Running());
  ASSERT_EQ(Step("tsLFrame", 1), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kAdjustedProfile + kProfileHeader + 0x06, 2), 31u);  // gridSpacingX
}

TEST_F(Shading, NegativeLuxWeightLimitsTheStrengthToNothing) {
  ASSERT_NO_FATAL_FAILURE(Calibrated());
  ASSERT_EQ(Step("tsLMod", 1), 0u);
  ASSERT_NO_FATAL_FAILURE(Running());
  // L = -2 x 256 x 0.6 + 256 x 0.4 + 0.5 = -204.3: no strength, on either core.
  ASSERT_EQ(Step("tsLLux", 550, 256, 110), 0u);
  ASSERT_EQ(Step("tsLTake", 1000), 1u);
  EXPECT_EQ(Rd(kState + 24, 4), 0u);  // lux strength
  EXPECT_EQ(Rd(kState + 20, 4), 0u);  // strength = min(256, 0)
}

}  // namespace
