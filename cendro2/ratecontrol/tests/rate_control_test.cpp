// Rate control in a closed loop with an ideal coder, whose bits halve with every six QPs.
#include <cmath>
#include <numeric>
#include <vector>

#include <gmock/gmock.h>

#include "cendro2/ratecontrol/RateController.h"

namespace cendro {
namespace {

constexpr uint32_t kTimeScale = 24'000;

sCRCInitParams Vga(uint32_t bitrate) {
  return {.width = 640,
          .height = 480,
          .rcMode = RateMode::kControlled,
          .bitrate = bitrate,
          .frameRate = 30,
          .idrPeriod = 30,
          .maxQP = 51,
          .refCountP = 1};
}

// Calls the controller as an encoder would and feeds back bits computed from the QP it chose, so
// each decision influences the next. The list of coded frames holds the final pass only, and a
// test may change the public settings between calls of Run to alter a stream midway.
class Loop {
 public:
  struct Coded {
    int qp;
    uint32_t bits;
    bool non_reference;
  };

  explicit Loop(const sCRCInitParams& stream) : stream_(stream) { control_.Init(stream); }

  void Run(uint32_t frames) {
    for (; frames > 0; --frames) {
      const uint32_t number = coded.size();
      // With a depth of 10, frames 0 to 10 go through pass 1 before frame 0 is coded, then one
      // more before each later frame.
      if (stream_.lookaheadDepth != 0) {
        while (looked_ahead_ <= number + stream_.lookaheadDepth) Encode(looked_ahead_++, 1);
      }
      coded.push_back(Encode(number, 0));
    }
  }

  /// Bits a second over the last `frames`.
  double Rate(uint32_t frames) const {
    double bits = 0;
    for (const Coded& frame : std::span(coded).last(frames)) bits += frame.bits;
    return bits * stream_.frameRate / frames;
  }

  std::function<double(uint32_t)> complexity = [](uint32_t) { return 1.0; };
  uint32_t wanted_bitrate = 0;
  bool ramp = false;
  std::vector<Coded> coded;

 private:
  Coded Encode(uint32_t number, uint32_t pass) {
    const bool intra = number % stream_.idrPeriod == 0;
    const SliceType type = intra ? SliceType::kI : SliceType::kP;
    const RCFrameInfo info{.frameNumber = number,
                           .frameType = intra ? FrameType::kIdr : FrameType::kP,
                           .pts = uint64_t{number} * kTimeScale / stream_.frameRate,
                           .timeScale = kTimeScale,
                           .bitrate = wanted_bitrate,
                           .ctxIndex = pass,
                           .droppableHint = number % stream_.idrPeriod == 1};
    control_.SelectPass(pass);
    control_.updatePTS(info);
    control_.calcFPSinstantaneous(info, number, pass);
    const bool non_reference = control_.getIsThisFrameMarkedAsNonReference(info).non_reference;
    control_.setRateControlFrameInfo(info, stream_.dataRateLimits, pass);
    const int qp = control_.RateControl({type, number, number, /*notBSlice=*/1, false, ramp});

    const double hardness = complexity(number);
    // At 30 fps, QP 30 gives 30,000 bits for a plain inter frame and QP 27 about 170,000 for an
    // intra one, so a period of 30 takes about 1,040,000. This is why the tests expect a QP near
    // 30 at 1,000,000 bits a second.
    const uint32_t bits =
        30'000 * std::pow(hardness, 0.75) * std::exp2((30 - qp) / 6.0) * (intra ? 4 : 1);
    const uint32_t measured = 200 * hardness * control_.settings().numBlocks;
    // The early count is a quarter above the final bits, so a scale of 0.8 makes the two agree.
    const sCRCStatPerFrame counts{.bitsFromCAVLC = bits * 5 / 4,
                                  .bitsFromTranscode = bits,
                                  .complexityIntra = measured,
                                  .complexityInter = measured,
                                  .frameBits = measured,
                                  .passIndicator = !stream_.bUseCAVLCBits};
    control_.UpdateBits(number, counts, Engine::kEntropyCoder, pass);
    control_.UpdateBits(number, counts, Engine::kTranscoder, pass);
    control_.Accumulate({type, number, number, counts});
    return {qp, control_.pass().frameDropped() ? 0 : bits, non_reference};
  }

  const sCRCInitParams stream_;
  RateController control_;
  uint32_t looked_ahead_ = 0;
};

TEST(RateControl, SettlesAtTheCodersQpForTheRate) {
  for (const bool early_counts : {false, true}) {
    // Bits halve with every six QPs, so each doubling of the rate takes off 6: from 42 at 250,000
    // down to 18 at 4,000,000.
    int expected_qp = 42;
    for (uint32_t bitrate = 250'000; bitrate <= 4'000'000; bitrate *= 2, expected_qp -= 6) {
      sCRCInitParams stream = Vga(bitrate);
      stream.bUseCAVLCBits = early_counts;
      Loop loop(stream);
      loop.Run(600);
      EXPECT_NEAR(loop.Rate(600) / bitrate, 1, 0.06) << bitrate;
      EXPECT_NEAR(loop.coded[590].qp, expected_qp, 1) << bitrate;
      // Frame 570 is a multiple of 30 and so intra, expected 3 finer than inter frame 590.
      EXPECT_NEAR(loop.coded[570].qp, expected_qp - 3, 1) << bitrate;
    }
  }
}

TEST(RateControl, FollowsAChangeOfRateAtOnce) {
  for (const auto [bitrate, step] : {std::pair{500'000, 5}, {2'000'000, -5}}) {
    Loop loop(Vga(1'000'000));
    loop.Run(305);
    loop.wanted_bitrate = bitrate;
    loop.Run(300);
    // Doubling or halving the rate is worth five steps of an eighth, which is also the most that a
    // change may move the QP in one frame.
    EXPECT_EQ(loop.coded[305].qp - loop.coded[304].qp, step);
    EXPECT_NEAR(loop.Rate(300) / bitrate, 1, 0.06);
  }
}

TEST(RateControl, RampsFromTheNextIntraFrameAndSurvivesTinyRates) {
  Loop loop(Vga(1'000'000));
  loop.Run(305);
  loop.ramp = true;
  loop.wanted_bitrate = 1'000'001;  // Less than a step: it must not block the next ramp.
  loop.Run(30);
  // This rate arrives at frame 335, but the next intra frame is 360. Frame 358 must therefore
  // still have the old QP, and 379 must be close to 36, the QP for half the rate.
  loop.wanted_bitrate = 500'000;
  loop.Run(45);
  EXPECT_NEAR(loop.coded[358].qp, 30, 1);
  EXPECT_GE(loop.coded[379].qp, 35);

  loop.ramp = false;
  loop.wanted_bitrate = 1;
  loop.Run(30);
  EXPECT_EQ(loop.coded[409].qp, 51);
}

TEST(RateControl, KeepsEveryEighthFrameOf240AndCodesTheRestCoarser) {
  sCRCInitParams stream = Vga(8'000'000);
  stream.frameRate = stream.idrPeriod = 240;
  stream.targetFrameRate = 30;
  Loop loop(stream);
  loop.Run(480);
  for (uint32_t i = 0; i < 480; ++i) EXPECT_EQ(loop.coded[i].non_reference, i % 8 != 0) << i;
  // Frame 400 is a multiple of 8 and kept as a reference; 401 is not.
  EXPECT_NEAR(loop.coded[401].qp - loop.coded[400].qp, 5, 1);
}

TEST(RateControl, DropsAtMostFiveInARowToMeetADataRateLimit) {
  sCRCInitParams stream = Vga(1'000'000);
  stream.hevc = stream.dataRateLimitEnable = stream.bUseFrameDrop = true;
  stream.dataRateLimits[0] = {.seconds = 1, .bits = 1'200'000};
  Loop loop(stream);
  // A complexity of 400 costs 400^0.75, or about 89 times the bits. Even QP 51 leaves some 237,000
  // a frame, 7 million a second, so coarser QPs alone cannot meet the limit and frames must be
  // dropped.
  loop.complexity = [](uint32_t number) { return number >= 125 && number < 170 ? 400 : 1; };
  loop.Run(360);

  int longest = 0;
  int run = 0;
  for (const auto& frame : loop.coded)
    longest = std::max(longest, run = frame.bits == 0 ? run + 1 : 0);
  EXPECT_EQ(longest, 5);
  EXPECT_NEAR(loop.Rate(120), 1'000'000, 200'000);
}

TEST(RateControl, LookAheadSpendsMoreOnHardFramesAndStillMeetsTheRate) {
  const auto run = [](uint32_t depth) {
    sCRCInitParams stream = Vga(1'000'000);
    stream.lookaheadDepth = depth;
    stream.lookAheadPassRcIndex = depth != 0;
    Loop loop(stream);
    loop.complexity = [](uint32_t number) { return number % 60 == 45 ? 2 : 1; };
    loop.Run(600);
    EXPECT_NEAR(loop.Rate(600), 1'000'000, 60'000);
    // Frame 465 is a hard one, as 465 % 60 is 45, and 464 a plain one. Both runs must also meet
    // the rate above, so the look-ahead cannot pass by overspending.
    return loop.coded[465].qp - loop.coded[464].qp;
  };
  EXPECT_LT(run(10), run(0));
}

TEST(RateControl, FirstQpDependsOnSizeRateAndCodec) {
  const auto first_qp = [](bool hevc, uint32_t width, uint32_t height, uint32_t bitrate) {
    sCRCInitParams stream = Vga(bitrate);
    stream.hevc = hevc;
    stream.width = width;
    stream.height = height;
    Loop loop(stream);
    loop.Run(1);
    return loop.coded[0].qp;
  };
  EXPECT_EQ(first_qp(true, 1280, 720, 2'000'000), 29);
  EXPECT_EQ(first_qp(false, 1920, 1080, 10'000'000), 23);
  EXPECT_EQ(first_qp(false, 1920, 1080, 100'000'000), 20);
}

TEST(RateControl, ZerosFromTheClientAreHarmless) {
  for (const uint8_t mode : {1, 2, 3, 9}) {
    // The frame rate and IDR period stay above zero because Encode itself divides by them. The
    // test expects nothing of the QPs, only that 20 frames run to the end in each mode.
    Loop loop({.hevc = true,
               .rcMode = RateMode{mode},
               .frameRate = 1,
               .targetFrameRate = 0,
               .idrPeriod = 5,
               .qpOffset = UINT32_MAX,
               .maxQP = UINT32_MAX,
               .dataRateLimitEnable = mode == 3});
    loop.Run(20);
  }
}

}  // namespace
}  // namespace cendro
