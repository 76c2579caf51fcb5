// HEVC clients through the host's protocol on the encoder's model, judged by ffmpeg: the decoded
// stream must equal the source, and its headers must say what the client asked for.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "cendro2/wire/hevc_mcpu_images.h"
#include "cendro2/wire/mcpu_units.h"
#include "rig/hosts/cendro2/encoder_scenario.h"
#include "rig/hosts/cendro2/hevc_stream.h"
#include "rig/hosts/cendro2/test_picture.h"
#include "rig/hosts/vrn/host_log.h"

namespace {

namespace wire = cendro::wire;
using rig::HevcStream;
using namespace std::chrono_literals;

constexpr uint32_t kClient = 0x48;
constexpr int64_t kIdrNLp = 20, kTrailR = 1;
/// The ENCODE frame type that leaves the choice to the firmware.
constexpr uint32_t kFirmwareChosen = 5;

class HevcScenario : public rig::EncoderScenario<HevcStream> {
 protected:
  HevcScenario()
      : EncoderScenario(kClient, wire::kCodecHevc, rig::ffmpeg::Codec::kHevc,
                        "Slice Segment Header") {}

  rig::EncodeLoop HevcLoop() {
    return Loop([this](uint32_t n, std::span<const uint8_t> picture) {
      return stream->EncodeRecord(n, picture);
    });
  }
  std::vector<uint32_t> Encode(uint32_t frames) { return rig::EncodeHeld(HevcLoop(), frames); }
  std::vector<uint32_t> EncodeWithReordering(uint32_t frames) {
    return rig::EncodeWithReordering(HevcLoop(), frames);
  }
  /// Each of `frames` pictures of 4 blocks a row has one slice segment a coding-tree row, and the
  /// segment of `row` depends on the one before exactly when `dependent(row)`.
  void ExpectRowSegments(size_t frames, int64_t rows,
                         const std::function<bool(int64_t)>& dependent) {
    const auto slices = SliceHeaders();
    ASSERT_EQ(slices.size(), frames * static_cast<size_t>(rows));
    for (size_t k = 0; k < slices.size(); ++k) {
      const auto& fields = slices[k].fields;
      const int64_t row = static_cast<int64_t>(k) % rows;
      EXPECT_EQ(fields.at("first_slice_segment_in_pic_flag"), row == 0 ? 1 : 0) << k;
      if (row == 0) continue;
      EXPECT_EQ(fields.at("slice_segment_address"), row * 4) << k;
      EXPECT_EQ(fields.at("dependent_slice_segment_flag"), dependent(row) ? 1 : 0) << k;
    }
  }
};

TEST_F(HevcScenario, FirmwareChosenTypesDecodeExactlyWithAnIdrEveryPeriod) {
  Start({.qp = {22, 27}, .idr_period = 30, .rate_control_flag = 2});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(40);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 40);
  ExpectExactDecode();
  // Skipped blocks show that the references the buffer chose were the decoder's.
  EXPECT_GT(image.encoder().hevc_coder().counts().skipped_blocks, 40u);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 40u);
  for (size_t n = 0; n < slices.size(); ++n) {
    const auto& fields = slices[n].fields;
    const bool idr = n % 30 == 0;
    EXPECT_EQ(fields.at("nal_unit_type"), idr ? kIdrNLp : kTrailR) << "frame " << n;
    EXPECT_EQ(fields.at("slice_qp_delta") + 26, idr ? 22 : 27) << "frame " << n;
    if (!idr) EXPECT_EQ(fields.at("slice_pic_order_cnt_lsb"), static_cast<int64_t>(n % 30)) << n;
  }
}

TEST_F(HevcScenario, HostChosenReferencesWithoutRateControlDecodeExactly) {
  Start({.qp = {20, 30}, .idr_period = 15, .rate_control_flag = 0});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(20);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 20);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 20u);
  EXPECT_EQ(slices[16].fields.at("slice_qp_delta"), 4);
}

TEST_F(HevcScenario, RateControlRaisesTheQpOfFramesOverTheirBudget) {
  // Blocks the model codes as PCM are far over 30 kb/s; only the QP can answer.
  Start({.qp = {30, 30}, .idr_period = 30, .rate_control_flag = 1, .bit_rate = 30'000});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(24);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 24);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 24u);
  const int64_t first_p = slices[1].fields.at("slice_qp_delta");
  const int64_t last_p = slices.back().fields.at("slice_qp_delta");
  EXPECT_GT(last_p, first_p);
  // Bits that no QP can lower leave it at the client's maximum.
  EXPECT_EQ(last_p + 26, 51);
}

class HevcGopOfThree : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcGopOfThree, TwoBPicturesBetweenAnchorsDecodeExactly) {
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .max_references = 2,
         .b_frames = 2,
         .separate_lrme = GetParam()});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> order = EncodeWithReordering(10);
  // Each anchor before the two B pictures that precede it in display order.
  EXPECT_THAT(order, testing::ElementsAreArray({0u, 3u, 1u, 2u, 6u, 4u, 5u, 9u, 7u, 8u}));
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 10u);
  std::vector<int64_t> types;
  for (const auto& slice : slices) types.push_back(slice.fields.at("slice_type"));
  // The standard's coding: 0 B, 1 P, 2 I.
  EXPECT_THAT(types, testing::ElementsAreArray({2, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(LowResolutionStage, HevcGopOfThree, testing::Bool(),
                         [](const auto& info) { return info.param ? "Separate" : "InThePipe"; });

TEST_F(HevcScenario, ASeparateLowResolutionStageLeavesTheDecodeExact) {
  Start({.qp = {22, 27}, .idr_period = 30, .rate_control_flag = 2, .separate_lrme = true});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(12);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 12);
  ExpectExactDecode();
  EXPECT_GE(image.encoder().counts().lrme_runs, 12u);
}

// A fade of a two-level picture: a 64x32 box on a background, with grey chroma. Each frame halves
// the contrast of the one before and adds an offset, so a weight of 1/2 (32 in 64ths) and the
// offset predict it exactly from its reference, and the histograms of the low-resolution pass
// give just that: their deviations halve and the means move by the offset.
struct FadeLevel {
  int box, background, offset;
};
constexpr FadeLevel kFade[] = {{232, 104, 0}, {180, 116, 64}, {132, 100, 42},
                               {100, 84, 34}, {80, 72, 30},   {60, 56, 20}};

std::vector<uint8_t> FadePicture(uint32_t width, uint32_t height, const FadeLevel& level) {
  return rig::BoxOnBackground(width, height, static_cast<uint8_t>(level.box),
                              static_cast<uint8_t>(level.background));
}

TEST_F(HevcScenario, AFadeCodesTheWeightsOfItsHistogramsAndEveryBlockIsPredicted) {
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .separate_lrme = true,
         .weighted_prediction = true,
         .luma_log2_weight_denom = 6});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = HevcLoop();
  loop.picture = [this](uint32_t n) { return FadePicture(width(), height(), kFade[n]); };
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, std::size(kFade));
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), std::ssize(kFade));
  ExpectExactDecode();
  // Twelve blocks a frame: the IDR's are PCM, every P frame's follow from the weighted reference.
  EXPECT_EQ(image.encoder().hevc_coder().counts().skipped_blocks, 12u * (std::size(kFade) - 1));
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), std::size(kFade));
  for (size_t n = 1; n < slices.size(); ++n) {
    const auto& fields = slices[n].fields;
    EXPECT_EQ(fields.at("luma_log2_weight_denom"), 6) << "frame " << n;
    EXPECT_EQ(fields.at("luma_weight_l0_flag[0]"), 1) << "frame " << n;
    EXPECT_EQ(fields.at("chroma_weight_l0_flag[0]"), 0) << "frame " << n;
    EXPECT_EQ(fields.at("delta_luma_weight_l0[0]"), 32 - 64) << "frame " << n;
    EXPECT_EQ(fields.at("luma_offset_l0[0]"), kFade[n].offset) << "frame " << n;
  }
}

// The same fade coded with two B pictures between anchors, whose two lists are weighted each
// from its own reference: both B pictures have half the contrast of frame 0 and that of frame 3,
// so list 0 gets the weight 32/64 and list 1 the default 64 with the difference of the means.
// Both predict exactly, and so does their average as a decoder rounds it: for frame 1's box,
// (232 x 64 x 32 + 170 x 64 x 64 + (64 + 10 + 1) x 2^12) >> 13 = 180.
TEST_F(HevcScenario, BPicturesOfAFadeCodeTheWeightsOfBothLists) {
  constexpr FadeLevel kLevels[] = {{232, 104, 0}, {180, 116, 0}, {175, 111, 0}, {170, 106, 0}};
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .max_references = 2,
         .b_frames = 2,
         .separate_lrme = true,
         .weighted_prediction = true,
         .luma_log2_weight_denom = 6,
         .weighted_bipred = true});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = HevcLoop();
  loop.picture = [&](uint32_t n) { return FadePicture(width(), height(), kLevels[n]); };
  EXPECT_THAT(rig::EncodeWithReordering(loop, 4), testing::ElementsAreArray({0u, 3u, 1u, 2u}));
  ExpectExactDecode();
  EXPECT_EQ(image.encoder().hevc_coder().counts().skipped_blocks, 12u * 3);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 4u);
  // In decoding order: frame 3 (P from frame 0), then the B frames 1 and 2.
  struct Expected {
    int64_t slice_type, offset_l0, offset_l1;
  };
  constexpr Expected kExpected[] = {{1, 54, 0}, {0, 64, 10}, {0, 59, 5}};
  for (size_t k = 0; k < std::size(kExpected); ++k) {
    const auto& fields = slices[k + 1].fields;
    EXPECT_EQ(fields.at("slice_type"), kExpected[k].slice_type) << "slice " << k + 1;
    EXPECT_EQ(fields.at("luma_log2_weight_denom"), 6) << "slice " << k + 1;
    EXPECT_EQ(fields.at("luma_weight_l0_flag[0]"), 1) << "slice " << k + 1;
    EXPECT_EQ(fields.at("delta_luma_weight_l0[0]"), 32 - 64) << "slice " << k + 1;
    EXPECT_EQ(fields.at("luma_offset_l0[0]"), kExpected[k].offset_l0) << "slice " << k + 1;
    if (kExpected[k].slice_type != 0) continue;
    EXPECT_EQ(fields.at("luma_weight_l1_flag[0]"), 1) << "slice " << k + 1;
    EXPECT_EQ(fields.at("delta_luma_weight_l1[0]"), 0) << "slice " << k + 1;
    EXPECT_EQ(fields.at("luma_offset_l1[0]"), kExpected[k].offset_l1) << "slice " << k + 1;
    EXPECT_EQ(fields.at("chroma_weight_l1_flag[0]"), 0) << "slice " << k + 1;
  }
}

// Every 32x32 block of the 128x96 picture moves by (8, -4) quarter-resolution samples, which is
// also the mean motion: the 2 blocks that the mean leaves inside (12 - 2 x 3 - 1 x 4) are few,
// and all 12 back the vector. At search level 7 the coarse vector is ((-4 + 2) >> 2, (8 + 2) >> 2)
// = (-1, 2) and the fine one (8 x -4, 8 x 8) lies within [-101, 70] x [-146, 210].
TEST_F(HevcScenario, GlobalMotionOfTheLowResolutionPassReachesTheMotionUnits) {
  Start({.qp = {22, 27},
         .separate_lrme = true,
         .global_motion = true,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) { video.search_range = 7; }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  image.encoder().MoveEveryBlock(8, -4);
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  ExpectExactDecode();
  // List 0's slot word: bits 31 and 30, the coarse vertical -1 in 4 bits from 25, the coarse
  // horizontal 2 in 5 bits from 20. Its motion word: horizontal 64 in 9 bits, vertical -32 in
  // 8 bits from 11.
  constexpr uint32_t kSlotWord = 0xC0000000 | 0xFu << 25 | 2u << 20;
  constexpr uint32_t kMotionWord = 64 | 0xE0u << 11;
  for (const uint32_t offset :
       {0x11E000Cu, 0x11E400Cu, 0x11E800Cu, 0x111000Cu, 0x119000Cu, 0x117000Cu})
    EXPECT_EQ(image.encoder().Read(offset, 4), kSlotWord) << std::hex << offset;
  for (const uint32_t offset : {0x11903DCu, 0x11E4118u})
    EXPECT_EQ(image.encoder().Read(offset, 4), kMotionWord) << std::hex << offset;
}

TEST_F(HevcScenario, PFramesOnTheShortProgrammingDecodeExactly) {
  Start({.qp = {22, 27}, .idr_period = 30, .rate_control_flag = 2, .fast_p = true});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(12);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 12);
  ExpectExactDecode();
  // The IDR and the first P frame are programmed in full; P frames after a P may run on the
  // configuration left in the pipe, with only their addresses, rows and QP rewritten.
  const uint32_t carried = image.encoder().counts().carried_configurations;
  EXPECT_GE(carried, 5u);
  EXPECT_LE(carried, 10u);
  EXPECT_GT(image.encoder().hevc_coder().counts().skipped_blocks, 10u);
}

// The stages' parameter words after a P frame at QP 28, each worked by hand from its rule:
// lambda 2^(16/6) rounds to 6, mode decision's row 0 is 16 x 0.57 x 2^(16/3) = 367.7 with the
// root 76.7, the reconstruction's 16 x round(sqrt(0.66 x 2^(16/3))) = 80.
TEST_F(HevcScenario, TheUnitsStagesTakeTheClientsParametersAndThePassQp) {
  Start({.qp = {24, 28}, .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.cost_words[0] = 1024;  // Full-pel weight of the motion search.
           video.cost_words[1] = 4096;  // Sub-pel weight.
           video.roundingOffsetMode = 0xABCD0002;
           video.sao_eo_bo_offset_config = 0xFFFFFFFF;
           video.sao_override[0] = 0x3001;
           video.sao_override[1] = 0x7F123456;
           video.sao_override[13] = 0x11;
           video.sao_override[14] = 0x22;
           video.sao_override[2] = 0x99;  // Not in the mask.
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(3);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 3);
  ExpectExactDecode();
  auto word = [this](uint32_t offset) {
    return static_cast<uint32_t>(image.encoder().Read(offset, 4));
  };
  EXPECT_EQ(word(0x1330898), 28u);
  EXPECT_EQ(word(0x13308AC), 0x1C1C1C1Cu);
  EXPECT_EQ(word(0x1330218), 367u);
  EXPECT_EQ(word(0x13302D0), 367u);
  EXPECT_EQ(word(0x13302BC), 76u);
  EXPECT_EQ(word(0x1390214), 367u);
  EXPECT_EQ(word(0x137020C), 80u);
  // Rounding mode 2 in the low half of the client's word: 682 and 342 in both halves.
  EXPECT_EQ(word(0x1330878), 0x02AA02AAu);
  EXPECT_EQ(word(0x1330894), 0x01560156u);
  EXPECT_EQ(word(0x13709A0), 0x01560156u);
  // Flat matrices, and a P slice's mode words with the SPS's PCM in bit 24.
  EXPECT_EQ(word(0x13305E8), 0x10000010u);
  EXPECT_EQ(word(0x1370864), 0x10000010u);
  EXPECT_EQ(word(0x1330550), 0x11FFFFFu);
  EXPECT_EQ(word(0x1330548), 0x11FFFFFu);
  EXPECT_EQ(word(0x13305B8), 0x1FFFFFFu);
  // Motion search: (16 x 6 x 1024 + 512) >> 10 = 96; the sub-pel 384 is cut to 10 and 8 bits.
  EXPECT_EQ(word(0x1190600), 96u);
  EXPECT_EQ(word(0x1190314), 384u);
  EXPECT_EQ(word(0x1190318), 255u);
  EXPECT_EQ(word(0x11E0000), 0x451u);  // 8-bit 4:2:0 HEVC, P slice.
  // Default SAO offsets for 8-bit output; the override mask replaces words 0, 12 and 13 only.
  EXPECT_EQ(word(0x1390210), 0x03070307u);
  EXPECT_EQ(word(0x139022C), 0x123456u);
  EXPECT_EQ(word(0x1390230), 0u);
  EXPECT_EQ(word(0x139025C), 0x11u);
  EXPECT_EQ(word(0x1390260), 0x22u);
}

// What MbInput and MotionEst hold after the last frame with QP modulation on, each worked by hand:
// a first frame takes the average variance 1,000, four entries of the first look-up and six of
// the second; the next one takes (0 + 1,000 + 1) / 2 = 500 (the model reports no variance), seven
// and eight. An entry is (step x variance + 512) >> 10 with the steps 593, 365, 237, 161, 114, 84,
// 50 and 1889, 3756, 8124, 16257.
struct UnitWordsCase {
  const char* name;
  uint32_t frames, qp, strength, variance;
  std::vector<int32_t> first;
  std::vector<uint32_t> second;
  uint32_t zero_variance_qp, qp_limit;
};

class HevcUnitWords : public HevcScenario, public testing::WithParamInterface<UnitWordsCase> {};

TEST_P(HevcUnitWords, FollowTheFramesQpAndVariance) {
  const UnitWordsCase& c = GetParam();
  Start({.qp = {c.qp, c.qp},
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) { video.bEnableQPMod = 1; }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_EQ(std::ranges::count(Encode(c.frames), wire::kDone), c.frames);
  ExpectExactDecode();
  auto word = [this](uint32_t offset) { return image.encoder().Peek32(offset); };
  const uint32_t mb_input = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window;
  const uint32_t motion = wire::LayoutOf(wire::McpuUnit::kMotionEst).data_window;
  EXPECT_EQ(word(mb_input + offsetof(wire::HevcMbInputImage, qp)), c.qp);
  EXPECT_EQ(word(mb_input + offsetof(wire::HevcMbInputImage, qp_strength)), c.strength);
  EXPECT_EQ(word(mb_input + offsetof(wire::HevcMbInputImage, average_variance)), c.variance);
  for (uint32_t i = 0; i < 16; ++i) {
    const int32_t expected = i < c.first.size() ? c.first[i] : -1;
    EXPECT_EQ(static_cast<int32_t>(word(mb_input + 0x10 + 4 * i)), expected) << "entry " << i;
  }
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t expected = i < c.second.size() ? c.second[i] : 65535;
    EXPECT_EQ(word(mb_input + 0x50 + 4 * i), expected) << "second entry " << i;
  }
  const auto k = static_cast<int32_t>(c.first.size());
  EXPECT_EQ(static_cast<int32_t>(word(mb_input + 0x9C)), k - 1);
  EXPECT_EQ(word(motion + offsetof(wire::HevcMotionEstImage, flat_mb_min_qp)), c.zero_variance_qp);
  EXPECT_EQ(word(motion + offsetof(wire::HevcMotionEstImage, qp_limit)), c.qp_limit);
  EXPECT_EQ(word(0x117011C), 0x8000u | c.qp << 16);
  EXPECT_EQ(word(0x117013C), c.variance);
  EXPECT_EQ(word(wire::LayoutOf(wire::McpuUnit::kSeb5).data_window +
                 offsetof(wire::HevcSeb5Image, slice_count)),
            1u);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HevcUnitWords,
    testing::Values(UnitWordsCase{"FirstAtQp18",
                                  1,
                                  18,
                                  15,
                                  1000,
                                  {579, 356, 231, 157},
                                  {1845, 3668, 7934, 15876, 15876, 15876},
                                  14,
                                  17},
                    UnitWordsCase{"SecondAtQp30",
                                  2,
                                  30,
                                  5,
                                  500,
                                  {290, 178, 116, 79, 56, 41, 24},
                                  {922, 1834, 3967, 7938, 7938, 7938, 7938, 7938},
                                  23,
                                  25},
                    UnitWordsCase{"SecondAtQp40",
                                  2,
                                  40,
                                  0,
                                  500,
                                  {290, 178, 116, 79, 56, 41, 24},
                                  {922, 1834, 3967, 7938, 7938, 7938, 7938, 7938},
                                  33,
                                  28}),
    [](const auto& info) { return std::string(info.param.name); });

// At 22,118 bits a second for 128 x 96 pixels at 30 frames a second, 0.06 bits a pixel, rate
// control streams (its mode 3), and the variance look-up takes one entry from the first frame on.
TEST_F(HevcScenario, AStreamingRateNarrowsTheVarianceLookUp) {
  Start({.qp = {30, 30},
         .rate_control_flag = 1,
         .bit_rate = 22'118,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) { video.bEnableQPMod = 1; }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_EQ(std::ranges::count(Encode(1), wire::kDone), 1);
  ExpectExactDecode();
  const uint32_t mb_input = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window;
  EXPECT_EQ(image.encoder().Peek32(mb_input + 0x10), 579u);  // (593 x 1,000 + 512) >> 10.
  EXPECT_EQ(image.encoder().Peek32(mb_input + 0x14), 0xFFFFFFFFu);
  EXPECT_EQ(
      image.encoder().Peek32(mb_input + offsetof(wire::HevcMbInputImage, last_positive_entry)), 0u);
}

// Grey pictures with a few patterned 16x16 blocks whose luma variance is worked by hand: with
// a = 20 + 4n in frame n, block (1, 0) alternates columns of 128 - a and 128 + a (variance a^2),
// block (2, 1) has a left half of 128 - 2a and a right half of 128 + 2a (4a^2), and pictures of 16
// block rows also alternate block (5, 12)'s columns (a^2). Frame 0: 400 and 1,600, an average of
// 2,000 / 48 = 41 over 128 x 96, and (2,000 + 400) / 128 = 18 over 128 x 256.
std::vector<uint8_t> VariancePicture(uint32_t width, uint32_t height, uint32_t n) {
  std::vector<uint8_t> picture(size_t{width} * height * 3 / 2, 128);
  const int a = 20 + 4 * static_cast<int>(n);
  const auto pattern = [&](uint32_t bx, uint32_t by, auto sample) {
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x)
        picture[size_t{by * 16 + y} * width + bx * 16 + x] = static_cast<uint8_t>(sample(x));
  };
  pattern(1, 0, [&](uint32_t x) { return x % 2 == 0 ? 128 - a : 128 + a; });
  pattern(2, 1, [&](uint32_t x) { return x < 8 ? 128 - 2 * a : 128 + 2 * a; });
  if (height >= 256) pattern(5, 12, [&](uint32_t x) { return x % 2 == 0 ? 128 - a : 128 + a; });
  return picture;
}

struct LumaVarianceCase {
  const char* name;
  bool statistics;
  uint32_t height, context_rows;
  bool fast_p;
  uint32_t frames;
  /// With QP modulation, the last frame's average variance for the look-ups; 0 without.
  uint32_t lookup_variance = 0;
};

class HevcLumaVariance : public HevcScenario,
                         public testing::WithParamInterface<LumaVarianceCase> {};

TEST_P(HevcLumaVariance, TheStatisticsTheClientAsksForComeBackBlockByBlock) {
  const LumaVarianceCase& c = GetParam();
  Start({.height = c.height,
         .qp = {22, 27},
         .fast_p = c.fast_p,
         .context_rows = c.context_rows,
         .luma_variance_statistics = c.statistics,
         .adjust = [&c](wire::CENDRO_VIDEO_PARAMS& video) {
           video.bEnableQPMod = c.lookup_variance != 0 ? 1 : 0;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = HevcLoop();
  loop.picture = [this](uint32_t n) { return VariancePicture(width(), height(), n); };
  EXPECT_EQ(std::ranges::count(rig::EncodeHeld(loop, c.frames), wire::kDone), c.frames);
  ExpectExactDecode();
  if (c.fast_p) EXPECT_GT(image.encoder().counts().carried_configurations, 0u);
  const uint32_t columns = width() / 16, blocks = columns * (height() / 16);
  const auto& variances = stream->variances();
  ASSERT_EQ(variances.size(), c.frames);
  for (uint32_t n = 0; n < c.frames; ++n) {
    const uint32_t a = 20 + 4 * n;
    std::vector<uint32_t> expected(blocks, 0);
    expected[1] = a * a;
    expected[columns + 2] = 4 * a * a;
    if (height() >= 256) expected[12 * columns + 5] = a * a;
    const uint32_t sum = std::accumulate(expected.begin(), expected.end(), 0u);
    EXPECT_EQ(variances[n].frame_number, n);
    EXPECT_EQ(variances[n].average, c.statistics ? sum / blocks : 0) << "frame " << n;
    if (c.statistics) {
      EXPECT_EQ(variances[n].blocks, expected) << "frame " << n;
    } else {
      EXPECT_TRUE(variances[n].blocks.empty());
    }
  }
  // Only the second switch: the variance mode of the contexts is never set for HEVC.
  const uint32_t features = image.encoder().Peek32(
      wire::LayoutOf(wire::McpuUnit::kSeb5).data_window + offsetof(wire::HevcSeb5Image, features));
  EXPECT_FALSE(wire::hevc_feature::kLumaVarianceCurrent.in(features));
  EXPECT_EQ(wire::hevc_feature::kLumaVarianceOther.in(features), c.statistics);
  if (c.lookup_variance != 0) {
    const uint32_t mb_input = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window;
    EXPECT_EQ(image.encoder().Peek32(mb_input + offsetof(wire::HevcMbInputImage, average_variance)),
              c.lookup_variance);
    EXPECT_EQ(image.encoder().Peek32(0x117013C), c.lookup_variance);
  }
  // 12 or 32 blocks of 624 bytes, a multiple of 64 either way; 64 bytes when off.
  EXPECT_EQ(image.encoder().Peek32(0x1130710), c.statistics ? blocks / 4 * 624 : 64u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HevcLumaVariance,
    testing::Values(LumaVarianceCase{"Off", false, 96, 0, false, 3},
                    LumaVarianceCase{"OneRunAFrame", true, 96, 0, false, 3},
                    LumaVarianceCase{"ShortProgramming", true, 96, 0, true, 6},
                    LumaVarianceCase{"TwoRunsAFrame", true, 256, 8, false, 2},
                    LumaVarianceCase{"ShortProgrammingTwoRuns", true, 256, 8, true, 4},
                    // Frame 1 averages frame 0's 41 with the first frame's
                    // 1,000: (41 + 1,000 + 1) / 2.
                    LumaVarianceCase{"FeedTheVarianceLookUps", true, 96, 0, false, 2, 521},
                    // Both runs of the first frame keep its 1,000.
                    LumaVarianceCase{"TwoRunsOfTheFirstFrame", true, 256, 8, false, 1, 1000},
                    // Frame 0 gives 2,400 / 128 = 18. Each run of frame 1
                    // averages it in: (18 + 1,000 + 1) / 2 = 509, then
                    // (18 + 509 + 1) / 2 = 264.
                    LumaVarianceCase{"TwoRunsFeedTheLookUps", true, 256, 8, false, 2, 264}),
    [](const auto& info) { return std::string(info.param.name); });

// Each static-area selection runs the units' low-QP controls and the CBP0 collection over a
// stream; the pictures decode as without them.
class HevcStaticAreas : public HevcScenario, public testing::WithParamInterface<uint32_t> {};

TEST_P(HevcStaticAreas, LeaveTheDecodeExact) {
  const uint32_t select = GetParam();
  Start({.qp = {26, 28}, .adjust = [select](wire::CENDRO_VIDEO_PARAMS& video) {
           video.bEnableQPMod = 1;
           video.eStaticAreasLowQpSel = select;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_EQ(std::ranges::count(Encode(8), wire::kDone), 8);
  ExpectExactDecode();
  const uint32_t motion = wire::LayoutOf(wire::McpuUnit::kMotionEst).data_window;
  EXPECT_LE(image.encoder().Peek32(motion + offsetof(wire::HevcMotionEstImage, ib_send_mode)), 2u);
  // Four 16-pixel columns of 128 pixels fit one flag word a row.
  EXPECT_EQ(image.encoder().Peek32(motion +
                                   offsetof(wire::HevcMotionEstImage, static_flag_words_per_row)),
            1u);
}

INSTANTIATE_TEST_SUITE_P(Selection, HevcStaticAreas, testing::Values(1u, 2u, 3u));

// Selection 2 hands the CBP0 flags of sampled frames to the static-area task. With one P picture
// between anchors and 30 frames a second, the period is 4 frames and frames 0 and 2 (the second
// sample standing for the third) make a window, so the map of frame 3 is the task's. The pipe
// reports the left four of the eight 16-pixel columns static in both frames: a block is flagged
// when at least half its neighbours counted 2 or more, which takes in column 4 on the top and
// bottom rows (2 of 5) but not inside (3 of 8).
TEST_F(HevcScenario, TheStaticAreaTasksMapOfAFullWindowReachesTheMotionUnit) {
  Start({.qp = {26, 28}, .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.bEnableQPMod = 1;
           video.eStaticAreasLowQpSel = 2;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  constexpr uint32_t kRows = 6;
  const uint32_t flags = wire::LayoutOf(wire::McpuUnit::kRcr5).data_window + 0xD00;
  for (uint32_t row = 0; row < kRows; ++row) image.encoder().Poke32(flags + 4 * row, 0x0F);
  EXPECT_EQ(std::ranges::count(Encode(4), wire::kDone), 4);
  ExpectExactDecode();
  const uint32_t map = wire::LayoutOf(wire::McpuUnit::kMotionEst).data_window + 0x450;
  std::vector<uint32_t> words;
  for (uint32_t row = 0; row < kRows; ++row) words.push_back(image.encoder().Peek32(map + 4 * row));
  EXPECT_THAT(words, testing::ElementsAre(0x1F, 0x0F, 0x0F, 0x0F, 0x0F, 0x1F));
  // STOP ends the task with its controller, and the client's next INIT starts another.
  const size_t before = client->completions().size();
  const uint32_t stop = client->Send(wire::CCENDRO_CMD_STOP, kClient, wire::kCodecHevc);
  client->AwaitCompletions(before + 1);
  ASSERT_EQ(client->For(stop).size(), 1u);
  EXPECT_EQ(client->For(stop)[0].status, wire::kDone);
  client->Send(wire::CCENDRO_CMD_START, kClient, wire::kCodecHevc);
  client->Init(kClient, wire::kCodecHevc, stream->VideoParameters());
  client->AwaitCompletions(before + 3);
  ASSERT_EQ(client->completions().back().status, wire::kDone);
}

// Two clients with static areas take turns: RCR5 holds one block-distortion area, so each
// client's frame must find there what the unit left after that client's previous frame, not the
// other client's data and not a fresh area.
TEST_F(HevcScenario, ClientsTakingTurnsFindTheirOwnBlockDistortionData) {
  const auto static_areas = [](wire::CENDRO_VIDEO_PARAMS& video) {
    video.bEnableQPMod = 1;
    video.eStaticAreasLowQpSel = 1;
  };
  Start({.qp = {26, 28}, .adjust = static_areas});
  ASSERT_EQ(InitStatus(), wire::kDone);
  constexpr uint32_t kOther = kClient + 1;
  HevcStream other(image.memory(), {.width = 64, .height = 64, .adjust = static_areas});
  client->Send(wire::CCENDRO_CMD_START, kOther, wire::kCodecHevc);
  client->Init(kOther, wire::kCodecHevc, other.VideoParameters());
  client->AwaitCompletions(4);
  ASSERT_EQ(client->completions().back().status, wire::kDone);

  const uint32_t area = wire::LayoutOf(wire::McpuUnit::kRcr5).data_window + wire::kHevcBlockSsdArea;
  const uint32_t last = area + wire::kHevcBlockSsdBytes - 4;
  const auto frame = [this](uint32_t id, HevcStream& hevc, uint32_t n) {
    const std::vector<uint8_t> picture =
        rig::MovingBox(hevc.settings().width, hevc.settings().height, n);
    const size_t before = client->completions().size();
    const uint32_t plane = client->Encode(id, wire::kCodecHevc, hevc.EncodeRecord(n, picture));
    client->AwaitCompletions(before + 1);
    return client->For(plane).at(0).status;
  };
  // What the unit leaves in the area after each client's frame.
  const auto leave = [&](uint32_t word) {
    image.encoder().Poke32(area, word);
    image.encoder().Poke32(last, ~word);
  };
  ASSERT_EQ(frame(kClient, *stream, 0), wire::kDone);
  leave(0x11110000);
  ASSERT_EQ(frame(kOther, other, 0), wire::kDone);
  EXPECT_EQ(image.encoder().Peek32(area), 0u) << "a new client starts from a zeroed area";
  leave(0x22220000);
  for (uint32_t n = 1; n < 3; ++n) {
    ASSERT_EQ(frame(kClient, *stream, n), wire::kDone);
    EXPECT_EQ(image.encoder().Peek32(area), 0x11110000u + n - 1) << "frame " << n;
    EXPECT_EQ(image.encoder().Peek32(last), ~(0x11110000u + n - 1)) << "frame " << n;
    leave(0x11110000 + n);
    ASSERT_EQ(frame(kOther, other, n), wire::kDone);
    EXPECT_EQ(image.encoder().Peek32(area), 0x22220000u + n - 1) << "frame " << n;
    EXPECT_EQ(image.encoder().Peek32(last), ~(0x22220000u + n - 1)) << "frame " << n;
    leave(0x22220000 + n);
  }
}

// Scaling-list mode 9 gives both stages the further parameter sets' matrices; each word is the
// entry with 65536 / entry in bits 16 to 29 (84 | 780 << 16 for the last 4x4 intra entry).
TEST_F(HevcScenario, ThePicturesScalingListModeChoosesTheStagesMatrices) {
  Start({.qp = {24, 28}});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = Loop([this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    auto& command = *reinterpret_cast<wire::CCENDROControllerHevcEncodeCmd*>(record.data());
    command.picture.scaling_list_mode = 9;
    command.picture.rc_update.md_option = 3;
    return record;
  });
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, 2);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 2);
  ExpectExactDecode();
  auto word = [this](uint32_t offset) {
    return static_cast<uint32_t>(image.encoder().Read(offset, 4));
  };
  EXPECT_EQ(word(0x13305E8 + 4 * 15), 0x030C0054u);  // Mode decision 4x4 intra: 84.
  EXPECT_EQ(word(0x1330628 + 4 * 15), 60u | 1092u << 16);
  EXPECT_EQ(word(0x1330768 + 4 * 63), 114u | 574u << 16);
  EXPECT_EQ(word(0x1330868), 0x10000010u);
  EXPECT_EQ(word(0x1370564 + 4 * 63), 149u | 439u << 16);  // Reconstruction 8x8 slot 0.
  EXPECT_EQ(word(0x1370864 + 4 * 63), 114u | 574u << 16);  // Slot 3, inter.
  EXPECT_EQ(word(0x1370524 + 4 * 15), 60u | 1092u << 16);  // 4x4 slot 3, inter.
  // Option word 3 of an ordinary picture kind: bit 0 to bit 2, above 1 to bit 3.
  EXPECT_EQ(word(0x133093C), 0xCu);
}

// The picture-kind byte of the record steers mode decision's masks and the motion search's
// windows. Each row is a P frame's words from the stages' tables: merge candidates 5 - 4 = 1 in
// every 3-bit field, the SPS's PCM in bit 24, the option word 3 (bit 0 set, above 1).
struct PictureKindWords {
  uint8_t kind;
  uint32_t modes, masks[4], short_masks[4], enables, merge, merge_b, kinds, options, search,
      search_window;
};

class HevcPictureKinds : public HevcScenario,
                         public testing::WithParamInterface<PictureKindWords> {};

TEST_P(HevcPictureKinds, SelectTheDecisionMasksAndTheSearchWindows) {
  const PictureKindWords& expected = GetParam();
  // Three full-pel candidates, in the search word of the ordinary kinds.
  Start({.rate_control_flag = 0,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) { video.numFPCPUCand = 0x23; }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = Loop([this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    auto& command = *reinterpret_cast<wire::CCENDROControllerHevcEncodeCmd*>(record.data());
    command.picture.rc_update.scene_change = GetParam().kind;
    command.picture.rc_update.md_option = 3;
    return record;
  });
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, 2);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 2);
  ExpectExactDecode();
  auto word = [this](uint32_t offset) {
    return static_cast<uint32_t>(image.encoder().Read(offset, 4));
  };
  EXPECT_EQ(word(0x1330550), expected.kind == 2 || expected.kind == 3 ? 0x11F0000u : 0x11FFFFFu);
  EXPECT_EQ(word(0x13305D0), expected.modes);
  for (uint32_t g = 0; g < 4; ++g) {
    EXPECT_EQ(word(0x1330504 + 4 * g), expected.masks[g]) << g;
    EXPECT_EQ(word(0x1330514 + 4 * g), expected.short_masks[g]) << g;
  }
  EXPECT_EQ(word(0x1330548), expected.enables);
  EXPECT_EQ(word(0x133054C), expected.enables);
  EXPECT_EQ(word(0x13308B0), expected.merge);
  EXPECT_EQ(word(0x13308B4), expected.merge_b);
  EXPECT_EQ(word(0x13305B8), expected.kinds);
  EXPECT_EQ(word(0x133093C), expected.options);
  for (uint32_t group = 0x119031C; group <= 0x119061C; group += 0x100) {
    EXPECT_EQ(word(group + 0x10), expected.search) << std::hex << group;
    EXPECT_EQ(word(group + 0xB4), expected.search_window) << std::hex << group;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HevcPictureKinds,
                         testing::Values(PictureKindWords{0,
                                                          0x1F,
                                                          {~0u, ~0u, ~0u, ~0u},
                                                          {7, 7, 7, 7},
                                                          0x11FFFFF,
                                                          0x11111111,
                                                          0x01111111,
                                                          0x1FFFFFF,
                                                          0xC,
                                                          0x331126,
                                                          0x340005},
                                         PictureKindWords{1,
                                                          0x1F,
                                                          {~0u, ~0u, ~0u, ~0u},
                                                          {7, 7, 7, 7},
                                                          0x11FFFFF,
                                                          0x11111111,
                                                          0x01111111,
                                                          0xFCFE7F,
                                                          0xC,
                                                          0x331126,
                                                          0x340005},
                                         PictureKindWords{2,
                                                          3,
                                                          {~0u, ~0u, 0, 0},
                                                          {7, 7, 0, 0},
                                                          0x11F0000,
                                                          0x22200000,
                                                          0x02222222,
                                                          0xFC7E3F,
                                                          0x8,
                                                          0x114,
                                                          0x310004},
                                         PictureKindWords{3,
                                                          7,
                                                          {~0u, ~0u, 0x55555557, 0},
                                                          {7, 7, 5, 0},
                                                          0x11FFFFF,
                                                          0,
                                                          0x02222210,
                                                          0x7F,
                                                          0x13,
                                                          0x12,
                                                          0x310003}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// The client's skip mode 2 and intra switch on a P frame, with the alternate weights: the mode
// groups lose their masks, the merge word keeps one field, and both weight tables take their
// alternate rows (one active reference: 0x80 in the fifth word).
TEST_F(HevcScenario, TheClientsSkipIntraAndAlternateOptionsRewriteTheDecisionWords) {
  Start({.rate_control_flag = 0, .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.skip_mode = 2;
           video.disable_intra_mode = 1;
           video.bAlternateMode = 1;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(2);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 2);
  ExpectExactDecode();
  auto word = [this](uint32_t offset) {
    return static_cast<uint32_t>(image.encoder().Read(offset, 4));
  };
  EXPECT_EQ(word(0x1330550), 0x1FFFFFu);
  EXPECT_EQ(word(0x1330548), 0u);
  EXPECT_EQ(word(0x133054C), 0u);
  EXPECT_EQ(word(0x13308B0), 0x20000u);
  for (uint32_t g = 0; g < 4; ++g) {
    EXPECT_EQ(word(0x1330504 + 4 * g), 0u) << g;
    EXPECT_EQ(word(0x1330514 + 4 * g), 0u) << g;
  }
  constexpr uint32_t kAlternate[19] = {0x40, 0xC0, 0xC0, 0x40, 0x80, 0x80, 0x80, 0x80, 0x40, 0x40,
                                       0x40, 0x40, 0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0, 1};
  for (uint32_t k = 0; k < 19; ++k) EXPECT_EQ(word(0x13308B8 + 4 * k), kAlternate[k]) << k;
  EXPECT_EQ(word(0x1330920), 0x40u);
  EXPECT_EQ(word(0x1330928), 0x40u);
  EXPECT_EQ(word(0x133092C), 0x80u);
  EXPECT_EQ(word(0x1330934), 0x40u);
}

// A P frame on the short programming refreshes only the words that follow the picture: its kind
// 2 reaches the mode-enable word, while the sequence part (kind masks, matrices of its scaling-list
// mode 9, search windows) stays as the P frame before left it. A visible window smaller than the
// picture makes mode decision alone rewrite its sequence part.
class HevcShortProgramming : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcShortProgramming, KeepsTheSequenceWordsUnlessTheVisibleWindowDiffers) {
  const bool window = GetParam();
  Start({.fast_p = true, .adjust = [window](wire::CENDRO_VIDEO_PARAMS& video) {
           if (window) video.visible_width = 96;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = Loop([this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    auto& command = *reinterpret_cast<wire::CCENDROControllerHevcEncodeCmd*>(record.data());
    command.picture.fast_p_allowed = n == 2 ? 1 : 0;
    if (n == 2) {
      command.picture.scaling_list_mode = 9;
      command.picture.rc_update.scene_change = 2;
    }
    return record;
  });
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, 3);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 3);
  ExpectExactDecode();
  ASSERT_EQ(image.encoder().counts().carried_configurations, 1u);
  auto word = [this](uint32_t offset) {
    return static_cast<uint32_t>(image.encoder().Read(offset, 4));
  };
  EXPECT_EQ(word(0x1330898), 28u);
  EXPECT_EQ(word(0x1330550), 0x11F0000u);
  EXPECT_EQ(word(0x13305D0), window ? 3u : 0x1Fu);
  EXPECT_EQ(word(0x13305E8 + 4 * 15), window ? 0x030C0054u : 0x10000010u);
  // Reconstruction and the motion search have no such exception.
  EXPECT_EQ(word(0x1370564 + 4 * 63), 0x10000010u);
  EXPECT_EQ(word(0x11903D0), 0x340005u);
}

INSTANTIATE_TEST_SUITE_P(Window, HevcShortProgramming, testing::Bool(),
                         [](const auto& info) { return info.param ? "Smaller" : "Whole"; });

enum class Stitching { kByTask, kByDma, kByProcessor };

std::string JoinerName(const testing::TestParamInfo<Stitching>& info) {
  constexpr std::array<const char*, 3> kNames = {"Task", "Dma", "Processor"};
  return kNames[static_cast<size_t>(info.param)];
}

class HevcStitching : public HevcScenario, public testing::WithParamInterface<Stitching> {};

// The coders' rows reach the output whoever joins them: the task while the transcode runs, the
// PIO DMA after it, or the processor after a DMA error cancelled the task's run. The DMA engine
// reports only the interrupts that INIT enabled.
TEST_P(HevcStitching, EveryWayOfJoiningTheCodersRowsDecodesExactly) {
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .stitching_task = GetParam() != Stitching::kByDma});
  ASSERT_EQ(InitStatus(), wire::kDone);
  if (GetParam() == Stitching::kByProcessor) image.encoder().FailNextDma();
  const std::vector<uint32_t> statuses = Encode(6);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 6);
  ExpectExactDecode();
  // Three coding-tree rows a frame, one copy each; the failed copy cancels its frame's others.
  const auto& counts = image.encoder().counts();
  EXPECT_EQ(counts.dma_copies, GetParam() == Stitching::kByProcessor ? 5u * 3u : 6u * 3u);
  EXPECT_EQ(counts.dma_errors, GetParam() == Stitching::kByProcessor ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Joiner, HevcStitching,
                         testing::Values(Stitching::kByTask, Stitching::kByDma,
                                         Stitching::kByProcessor),
                         JoinerName);

class HevcSmallOutput : public HevcScenario, public testing::WithParamInterface<bool> {};

// An intra picture of the model is some 18 kB; a P picture codes only the blocks that moved.
TEST_P(HevcSmallOutput, AFrameLargerThanItsBufferFailsAndNothingIsWrittenPastIt) {
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .stitching_task = GetParam(),
         .coded_buffer_size = 4096});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(4);
  ASSERT_EQ(statuses.size(), 4u);
  EXPECT_EQ(statuses[0], wire::kOutputTooSmall);
  EXPECT_THAT(statuses, testing::Each(testing::AnyOf(wire::kOutputTooSmall, wire::kDone)));
  EXPECT_THAT(statuses, testing::Contains(wire::kDone));
  EXPECT_TRUE(stream->GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(StitchingTask, HevcSmallOutput, testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(HevcScenario, ParameterSetsLargerThanTheHeaderBufferFailInit) {
  Start({.rate_control_flag = 2, .header_buffer_size = 32});
  EXPECT_EQ(InitStatus(), wire::kHeaderBufferTooSmall);
}

// Split into two runs of 8 macroblock rows, the frame fails by the error in its first run,
// though its second run, which reports the frame, is clean.
class HevcCoderError : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcCoderError, FailsItsFrameAlone) {
  const bool split = GetParam();
  Start({.height = split ? 256u : 96u,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .segment_rows = split ? 1u : 0u,
         .context_rows = split ? 8u : 0u});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> first = Encode(1);
  image.encoder().FailNextTranscode();
  const std::vector<uint32_t> rest = Encode(3);
  EXPECT_THAT(first, testing::ElementsAre(wire::kDone));
  EXPECT_THAT(rest, testing::ElementsAre(wire::kTranscoderError, wire::kDone, wire::kDone));
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, split ? 8u : 4u);
}

INSTANTIATE_TEST_SUITE_P(Picture, HevcCoderError, testing::Bool(),
                         [](const auto& info) { return info.param ? "Split" : "Whole"; });

// 16 coding-tree rows in runs of 6, 6 and 4, a slice and a segment every 4 rows, and no dependent
// segments. The run that resumes at row 6, inside a slice, begins a slice of its own there, and
// the segment after it lies inside that slice: the run cannot be coded and is refused. The last
// run begins a slice at row 12 and is whole, but the frame, which its last run reports, stays
// refused.
TEST_F(HevcScenario, ARefusedRunRefusesItsFrameThoughTheLastRunIsWhole) {
  Start({.height = 512,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .slice_rows = 4,
         .segment_rows = 4,
         .context_rows = 12,
         .coded_buffer_size = 256 * 1024,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.codec.hevc.PPSParams.dependent_slice_segments_enabled_flag = 0;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(2), testing::Each(wire::kInvalidParameters));
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 6u);
  board.RunFor(10ms);  // The log line reaches the host some time after the answer.
  EXPECT_TRUE(image.host().log().Contains("inside a slice without dependent segments"));
}

TEST_F(HevcScenario, AnEncodeForAnUnknownClientIsRefusedAndTheStreamGoesOn) {
  Start({.qp = {22, 27}, .idr_period = 30, .rate_control_flag = 2});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const size_t before = client->completions().size();
  const uint32_t plane = client->Encode(kClient + 1, wire::kCodecHevc, 0, kFirmwareChosen);
  client->AwaitCompletions(before + 1);
  ASSERT_EQ(client->For(plane).size(), 1u);
  EXPECT_EQ(client->For(plane)[0].status, wire::kNotRegistered);
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  ExpectExactDecode();
}

TEST_F(HevcScenario, FramesNamingEitherOfTwoPictureParameterSetsDecodeExactly) {
  Start({.qp = {22, 27}, .idr_period = 30, .rate_control_flag = 2, .pps_ids = 2});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(6);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 6);
  ExpectExactDecode();
  std::vector<int64_t> pps_ids;
  for (const auto& header : rig::ffmpeg::TraceHeaders(rig::ffmpeg::Codec::kHevc, stream->Stream()))
    if (header.title == "Picture Parameter Set")
      pps_ids.push_back(header.fields.at("pps_pic_parameter_set_id"));
  EXPECT_THAT(pps_ids, testing::ElementsAre(0, 1));
  std::vector<int64_t> named;
  for (const auto& slice : SliceHeaders())
    named.push_back(slice.fields.at("slice_pic_parameter_set_id"));
  EXPECT_THAT(named, testing::ElementsAre(0, 1, 0, 1, 0, 1));
}

// Three slices of two coding-tree rows, each row a slice segment of its own: the firmware tells
// SEB5 where the slices begin, the coders cut the picture there, and every segment's header
// follows its bytes.
TEST_F(HevcScenario, ThreeSlicesOfDependentSegmentsDecodeExactly) {
  Start({.height = 192,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .slice_rows = 2,
         .segment_rows = 1});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(8);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 8);
  ExpectExactDecode();
  ExpectRowSegments(8, 6, [](int64_t row) { return row % 2 != 0; });
  // What the firmware gave SEB5 for the last frame: three slices, two rows each.
  const uint32_t seb5 = wire::LayoutOf(wire::McpuUnit::kSeb5).data_window;
  EXPECT_EQ(image.encoder().Peek32(seb5 + offsetof(wire::HevcSeb5Image, slice_count)), 3u);
  EXPECT_EQ(image.encoder().Peek32(seb5 + offsetof(wire::HevcSeb5Image, slice_map)), 0x01010000u);
}

// A segment a coding-tree row while the picture parameter set allows no dependent segments: a
// segment that begins inside a slice cannot be coded, so such frames are refused; where every
// segment begins a slice of its own (a slice a row) the frames are coded as plain slices at
// blocks 0, 4 and 8 of 4 a row.
class HevcSegmentsWithoutDependentOnes : public HevcScenario,
                                         public testing::WithParamInterface<uint32_t> {};

TEST_P(HevcSegmentsWithoutDependentOnes, AreRefusedInsideASliceAndCodedAsSlicesElsewhere) {
  const uint32_t slice_rows = GetParam();
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .slice_rows = slice_rows,
         .segment_rows = 1,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.codec.hevc.PPSParams.dependent_slice_segments_enabled_flag = 0;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  if (slice_rows == 0) {
    EXPECT_THAT(Encode(3), testing::Each(wire::kInvalidParameters));
    return;
  }
  EXPECT_THAT(Encode(3), testing::Each(wire::kDone));
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 3u * 3u);
  for (size_t k = 0; k < slices.size(); ++k) {
    const auto& fields = slices[k].fields;
    EXPECT_EQ(fields.at("first_slice_segment_in_pic_flag"), k % 3 == 0 ? 1 : 0) << k;
    if (k % 3 != 0)
      EXPECT_EQ(fields.at("slice_segment_address"), static_cast<int64_t>(k % 3) * 4) << k;
    EXPECT_EQ(fields.count("dependent_slice_segment_flag"), 0u) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(SliceRows, HevcSegmentsWithoutDependentOnes, testing::Values(0u, 1u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return info.param == 0 ? "OneSlice" : "ASliceARow";
                         });

// Slices of a fixed number of coding-tree blocks on a 128x96 picture of 4x3 blocks, the size given
// per ENCODE. Eight blocks make slices of rows 0-1 and row 2, at blocks 0 and 8: the first one
// ends on a row end, so of its two rows only row 0 gives an entry point, and the last has none.
// Six blocks would end a slice inside row 1: such a frame alone is refused, before anything of it
// runs (the separate low-resolution pass included), and it never reaches the decoder. The frames
// after it up to the next IDR each code their own reference set from the pictures that were
// coded, worked out by hand: frame 4 refers to frame 2 (delta -2), frame 5 to frame 4 (-1). A
// host that asks for six from its first frame on has those frames refused too, although no pass
// has ever run on the block (the low-resolution pass would have run inside the pipe), and the
// frames from the next IDR decode as the source.
struct FixedSizeSlices {
  const char* name;
  uint32_t refused_size;  ///< The slice size of the frames below; the others have 8.
  uint32_t first_sized, end_sized;
  std::vector<uint32_t> statuses;
  uint32_t idr_period = 30;
  bool separate_lrme = false;
};

class HevcFixedSizeSlices : public HevcScenario,
                            public testing::WithParamInterface<FixedSizeSlices> {};

TEST_P(HevcFixedSizeSlices, OfWholeRowsDecodeExactlyAndOthersAreRefused) {
  constexpr uint32_t kFrames = 6, kRefusedFrame = 3;
  Start({.qp = {22, 27},
         .idr_period = GetParam().idr_period,
         .rate_control_flag = 2,
         .separate_lrme = GetParam().separate_lrme,
         .slice_ctbs = 8});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = HevcLoop();
  loop.record = [this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    if (n >= GetParam().first_sized && n < GetParam().end_sized) {
      const uint32_t size = GetParam().refused_size;
      std::memcpy(record.data() + offsetof(wire::CCENDROControllerHevcEncodeCmd, slice) +
                      offsetof(cendro::HEVC_SLICE_HEADER_PARAMS, slice_ctbs),
                  &size, sizeof size);
    }
    return record;
  };
  const std::vector<uint32_t>& statuses = GetParam().statuses;
  EXPECT_EQ(rig::EncodeHeld(loop, kFrames), statuses);
  const auto coded = static_cast<size_t>(std::ranges::count(statuses, wire::kDone));
  ExpectExactDecodeOf([&](uint32_t n) { return statuses[n] == wire::kDone; });
  // A refused frame runs nothing on the block.
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, coded);
  EXPECT_EQ(image.encoder().counts().hevc_transcodes, coded);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 2 * coded);
  for (size_t k = 0; k < slices.size(); ++k) {
    const auto& fields = slices[k].fields;
    const bool first = k % 2 == 0;
    EXPECT_EQ(fields.at("first_slice_segment_in_pic_flag"), first ? 1 : 0) << k;
    if (!first) EXPECT_EQ(fields.at("slice_segment_address"), 8) << k;
    EXPECT_EQ(fields.at("num_entry_point_offsets"), first ? 1 : 0) << k;
  }
  if (GetParam().separate_lrme) EXPECT_EQ(image.encoder().lrme_passes().size(), coded);
  // Only frame 3 refused, inside a group that goes on.
  if (statuses[0] != wire::kDone || statuses[kRefusedFrame] == wire::kDone) return;
  // Frames 4 and 5, slices 6 and 8 once frame 3 is missing.
  for (const auto& [slice, delta_minus1] : {std::pair{6u, 1}, std::pair{8u, 0}}) {
    const auto& fields = slices[slice].fields;
    EXPECT_EQ(fields.at("short_term_ref_pic_set_sps_flag"), 0) << slice;
    EXPECT_EQ(fields.at("num_negative_pics"), 1) << slice;
    EXPECT_EQ(fields.at("num_positive_pics"), 0) << slice;
    EXPECT_EQ(fields.at("delta_poc_s0_minus1[0]"), delta_minus1) << slice;
  }
}

constexpr uint32_t kSliceOk = wire::kDone, kSliceRefused = wire::kInvalidParameters;
INSTANTIATE_TEST_SUITE_P(
    SliceSizes, HevcFixedSizeSlices,
    testing::Values(
        FixedSizeSlices{"TwoRows", 8, 3, 4, std::vector<uint32_t>(6, kSliceOk)},
        FixedSizeSlices{"OneAndAHalfRows",
                        6,
                        3,
                        4,
                        {kSliceOk, kSliceOk, kSliceOk, kSliceRefused, kSliceOk, kSliceOk}},
        FixedSizeSlices{
            "OneAndAHalfRowsFromTheFirstFrame",
            6,
            0,
            4,
            {kSliceRefused, kSliceRefused, kSliceRefused, kSliceRefused, kSliceOk, kSliceOk},
            4},
        FixedSizeSlices{"OneAndAHalfRowsWithTheSeparatePass",
                        6,
                        3,
                        4,
                        {kSliceOk, kSliceOk, kSliceOk, kSliceRefused, kSliceOk, kSliceOk},
                        30,
                        true}),
    [](const testing::TestParamInfo<FixedSizeSlices>& info) { return info.param.name; });

// Anchors refused inside a group of three: the B pictures around a missing anchor refer only to
// the pictures that were coded, worked out by hand. With P3 refused, B1 and B2 refer in both lists
// to I0 (their own set {-1} and {-2}); P6 to I0 (-6), and B4, B5 to I0 and P6. With P6 refused,
// B4 and B5 refer in both lists to P3 (-1 and -2). Every frame but the refused one decodes as the
// source.
struct RefusedAnchor {
  const char* name;
  uint32_t refused;  ///< In display order.
  /// Per B picture in coding order after the refusal, until the next anchor: its set's deltas.
  std::vector<std::pair<int64_t, int64_t>> before_after;
  bool separate_lrme = false;
};

class HevcRefusedAnchor : public HevcScenario, public testing::WithParamInterface<RefusedAnchor> {};

TEST_P(HevcRefusedAnchor, LeavesTheBPicturesAroundItOnCodedPictures) {
  constexpr uint32_t kFrames = 10;
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .max_references = 2,
         .b_frames = 2,
         .separate_lrme = GetParam().separate_lrme,
         .slice_ctbs = 8});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = HevcLoop();
  loop.record = [this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    if (n == GetParam().refused) {
      const uint32_t size = 6;  // Ends a slice inside row 1.
      std::memcpy(record.data() + offsetof(wire::CCENDROControllerHevcEncodeCmd, slice) +
                      offsetof(cendro::HEVC_SLICE_HEADER_PARAMS, slice_ctbs),
                  &size, sizeof size);
    }
    return record;
  };
  const std::vector<uint32_t> order = rig::EncodeWithReordering(loop, kFrames);
  EXPECT_THAT(order, testing::ElementsAreArray({0u, 3u, 1u, 2u, 6u, 4u, 5u, 9u, 7u, 8u}));
  ExpectExactDecodeOf([](uint32_t n) { return n != GetParam().refused; });
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, kFrames - 1);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 2 * (kFrames - 1));
  // The own sets of the B pictures, in coding order.
  std::vector<std::pair<int64_t, int64_t>> b_sets;
  for (const auto& slice : slices) {
    const auto& fields = slice.fields;
    if (fields.at("first_slice_segment_in_pic_flag") == 0 || fields.at("slice_type") != 0) continue;
    if (fields.at("short_term_ref_pic_set_sps_flag") != 0) continue;
    const int64_t before =
        fields.at("num_negative_pics") != 0 ? -(fields.at("delta_poc_s0_minus1[0]") + 1) : 0;
    const int64_t after =
        fields.at("num_positive_pics") != 0 ? fields.at("delta_poc_s1_minus1[0]") + 1 : 0;
    b_sets.emplace_back(before, after);
  }
  EXPECT_EQ(b_sets, GetParam().before_after);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, HevcRefusedAnchor,
    testing::Values(RefusedAnchor{"P3", 3, {{-1, 0}, {-2, 0}, {-4, 2}, {-5, 1}, {-1, 2}, {-2, 1}}},
                    RefusedAnchor{"P6", 6, {{-1, 0}, {-2, 0}, {-4, 2}, {-5, 1}}},
                    RefusedAnchor{
                        "P6WithTheSeparatePass", 6, {{-1, 0}, {-2, 0}, {-4, 2}, {-5, 1}}, true}),
    [](const testing::TestParamInfo<RefusedAnchor>& info) { return info.param.name; });

// Frame 3 alone asks for a segment a row inside its one slice, which the parameter set without
// dependent segments cannot code: it is refused before anything of it runs. The frames after it
// refer only to coded pictures, worked out by hand: frame 4 to frame 2 (delta -2), frame 5 to
// frame 4.
class HevcSegmentInsideASlice : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcSegmentInsideASlice, IsRefusedBeforeLaterFramesReferToIt) {
  constexpr uint32_t kFrames = 6, kRefused = 3;
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .separate_lrme = GetParam(),
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.codec.hevc.PPSParams.dependent_slice_segments_enabled_flag = 0;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = HevcLoop();
  loop.record = [this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    if (n == kRefused) {
      const uint32_t rows = 1;
      std::memcpy(record.data() + offsetof(wire::CCENDROControllerHevcEncodeCmd, slice) +
                      offsetof(cendro::HEVC_SLICE_HEADER_PARAMS, segment_rows),
                  &rows, sizeof rows);
    }
    return record;
  };
  std::vector<uint32_t> statuses(kFrames, wire::kDone);
  statuses[kRefused] = wire::kInvalidParameters;
  EXPECT_EQ(rig::EncodeHeld(loop, kFrames), statuses);
  ExpectExactDecodeOf([](uint32_t n) { return n != kRefused; });
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, kFrames - 1);
  if (GetParam()) EXPECT_EQ(image.encoder().lrme_passes().size(), kFrames - 1);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), kFrames - 1);
  for (const auto& [slice, delta_minus1] : {std::pair{3u, 1}, std::pair{4u, 0}}) {
    const auto& fields = slices[slice].fields;
    EXPECT_EQ(fields.at("short_term_ref_pic_set_sps_flag"), 0) << slice;
    EXPECT_EQ(fields.at("num_negative_pics"), 1) << slice;
    EXPECT_EQ(fields.at("delta_poc_s0_minus1[0]"), delta_minus1) << slice;
  }
}

INSTANTIATE_TEST_SUITE_P(LowResolutionStage, HevcSegmentInsideASlice, testing::Bool(),
                         [](const auto& info) { return info.param ? "Separate" : "InThePipe"; });
// A slice size of 13 blocks, more than the picture's 4x3: each frame is one slice, whose rows 1
// and 2 begin entry points, however the size divides a row.
TEST_F(HevcScenario, AFixedSliceSizeBeyondThePictureMakesOneSliceAFrame) {
  Start({.qp = {22, 27}, .idr_period = 4, .rate_control_flag = 2, .slice_ctbs = 13});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(6), testing::Each(wire::kDone));
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 6u);
  for (const auto& slice : slices) {
    EXPECT_EQ(slice.fields.at("first_slice_segment_in_pic_flag"), 1);
    EXPECT_EQ(slice.fields.at("num_entry_point_offsets"), 2);
  }
}

// 16 macroblock rows in slices of three coding-tree rows, a segment a row; contexts of 8 rows, so
// each frame stops at coding-tree row 4, inside the second slice, and the pipe resumes it in the
// other context. The resumed run continues the slice with a dependent segment, from the
// picture's own references and buffers, and the padding that realigns its output is dropped.
// The separate low-resolution pass stops and resumes with the pipe, and each run's transcode
// starts at the run's own first row, though it starts while that run's pipe goes on. Whether the
// stitching task or the controller joins the coders' rows, each run joins its own four rows, each
// once.
class HevcResumedFrame : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcResumedFrame, AFrameResumedInTheOtherContextContinuesItsSliceAndDecodesExactly) {
  Start({.height = 256,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .separate_lrme = true,
         .stitching_task = GetParam(),
         .slice_rows = 3,
         .segment_rows = 1,
         .context_rows = 8});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 8u);
  ExpectExactDecode();
  ExpectRowSegments(4, 8, [](int64_t row) { return row % 3 != 0; });
  // The separate low-resolution pass stops with each context too: rows 0 to 7 of 16, short of
  // the picture's last row 15 (16 rounded up to four rows, less one), then from restart row 8
  // (the row after 7) for its 8 rows, to the end.
  using Pass = rig::EncoderBlock::LrmePass;
  std::vector<Pass> passes;
  for (int frame = 0; frame < 4; ++frame) {
    passes.push_back({.first_row = 0, .rows = 8, .last_row = 7});
    passes.push_back({.first_row = 8, .rows = 8, .last_row = 15});
  }
  EXPECT_THAT(image.encoder().lrme_passes(), testing::ElementsAreArray(passes));
  EXPECT_EQ(image.encoder().counts().dma_copies, 4u * 8u);
  EXPECT_EQ(image.encoder().counts().dma_errors, 0u);
  EXPECT_EQ(image.encoder().counts().early_transcodes, 8u);
}

INSTANTIATE_TEST_SUITE_P(StitchingTask, HevcResumedFrame, testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// A context that would end fewer than 6 macroblock rows before the picture's bottom takes the
// rest of it: 16 rows in contexts of 12 make one run of 8 coding-tree rows, and 28 rows make runs
// of 6 and 8. Every row of such a run is a segment of the slice, with its header.
struct StretchedRun {
  const char* name;
  uint32_t height;
  uint32_t runs;
};

class HevcStretchedRun : public HevcScenario, public testing::WithParamInterface<StretchedRun> {};

TEST_P(HevcStretchedRun, CodesEachOfItsRowsAsASegment) {
  const StretchedRun& c = GetParam();
  Start({.height = c.height,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .segment_rows = 1,
         .context_rows = 12,
         .coded_buffer_size = 256 * 1024});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(2), testing::ElementsAre(wire::kDone, wire::kDone));
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 2 * c.runs);
  ExpectExactDecode();
  ExpectRowSegments(2, c.height / 32, [](int64_t) { return true; });
}

INSTANTIATE_TEST_SUITE_P(Picture, HevcStretchedRun,
                         testing::Values(StretchedRun{"OneRun", 256, 1},
                                         StretchedRun{"SecondRun", 448, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of 264 coding-tree rows gives each coder 132 rows, more than the 128 sizes its list
// holds. The stitching task, told all 264, stops waiting once both coders have finished with
// fewer: it cancels its run, and the frame ends instead of holding the controller for good.
// Whoever joins the rows, the frame lacks the rows that no size was listed for, and the host is
// told of a transcoder error, not of a coded frame.
class HevcUnlistedRows : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcUnlistedRows, ARunWithMoreRowsThanTheCodersListEndsWithATranscoderError) {
  Start({.width = 64,
         .height = 8448,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .stitching_task = GetParam(),
         .coded_buffer_size = 1024 * 1024});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(1), testing::ElementsAre(wire::kTranscoderError));
  board.RunFor(10ms);  // The log line reaches the host some time after the answer.
  EXPECT_EQ(image.host().log().Contains("Issuing cancel dma command\n"), GetParam());
  EXPECT_TRUE(stream->GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(StitchingTask, HevcUnlistedRows, testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// Pictures at the coders' limit of 128 listed rows each, 256 coding-tree rows a run, whole or
// split into contexts (a run's macroblock rows: the context's height, or the rest of the picture
// when fewer than 6 rows would remain). Segments every 32 rows keep each coder within its 16
// segment positions. A frame is coded only if every one of its runs is within the limit; one run
// beyond it fails the frame, though the run after it is within.
struct TallPicture {
  const char* name;
  uint32_t height;
  uint32_t context_rows;
  bool stitching_task;
  uint32_t status;
};

class HevcTallPictures : public HevcScenario, public testing::WithParamInterface<TallPicture> {};

TEST_P(HevcTallPictures, AreCodedOnlyIfEveryRunIsListedWhole) {
  const TallPicture& c = GetParam();
  Start({.width = 64,
         .height = c.height,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .stitching_task = c.stitching_task,
         .segment_rows = 32,
         .context_rows = c.context_rows,
         .coded_buffer_size = 1024 * 1024});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(2);
  EXPECT_THAT(statuses, testing::ElementsAre(c.status, c.status));
  if (c.status == wire::kDone) ExpectExactDecode();
  EXPECT_TRUE(stream->GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HevcTallPictures,
    testing::Values(
        // 256 rows in one run: the most the coders list.
        TallPicture{"Whole256", 8192, 0, false, wire::kDone},
        TallPicture{"Whole256Task", 8192, 0, true, wire::kDone},
        // 257 and 258 rows in one run.
        TallPicture{"Whole257", 8224, 0, false, wire::kTranscoderError},
        TallPicture{"Whole258Task", 8256, 0, true, wire::kTranscoderError},
        // 264 rows in runs of 256 and 8, and of 128, 128 and 8.
        TallPicture{"Split256And8", 8448, 512, false, wire::kDone},
        TallPicture{"Split256And8Task", 8448, 512, true, wire::kDone},
        TallPicture{"Split128And128And8", 8448, 256, false, wire::kDone},
        // 264 rows in runs of 258 and 6: the second run does not make the frame whole.
        TallPicture{"Split258And6", 8448, 516, false, wire::kTranscoderError},
        TallPicture{"Split258And6Task", 8448, 516, true, wire::kTranscoderError}),
    [](const auto& info) { return std::string(info.param.name); });

// The run after a restart writes behind the first run's bytes and the padding that realigns it:
// an intra frame whose two runs would fit only without that padding fails, and nothing is written
// past its buffer, whether the stitching task or the controller joins the rows.
class HevcRestartPadding : public HevcScenario, public testing::WithParamInterface<bool> {};

TEST_P(HevcRestartPadding, ARestartedFrameThatFitsOnlyWithoutItsPaddingFailsAndStaysInside) {
  // Each of the frame's two runs of 8 macroblock rows codes 24,616 bytes; the first ends 24 bytes
  // short of a 64-byte line, which the second starts on.
  constexpr uint32_t kRunBytes = 24'616, kPadding = 24;
  Start({.height = 256,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .stitching_task = GetParam(),
         .slice_rows = 3,
         .segment_rows = 1,
         .context_rows = 8,
         .coded_buffer_size = 2 * kRunBytes});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(1), testing::ElementsAre(wire::kOutputTooSmall));
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 2u);
  board.RunFor(10ms);  // The log lines reach the host some time after the answer.
  const rig::HostLog& log = image.host().log();
  ASSERT_TRUE(log.Contains("bytes_to_be_removed: " + std::to_string(kPadding) + "\n"));
  EXPECT_TRUE(
      log.Contains("bitstream size overflow, buffer size: " + std::to_string(2 * kRunBytes) +
                   ", bitstream size: " + std::to_string(2 * kRunBytes + kPadding) + "\n"));
  EXPECT_TRUE(stream->GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(StitchingTask, HevcRestartPadding, testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// A frame that stops inside a slice segment of several rows: the resumed run goes on in a
// dependent segment of its own from its first row, and the coders end that segment at the next
// multiple of the segment height from the picture's top, where the picture's next segment begins.
// Pictures 64 pixels wide, two blocks a row, one slice; the runs' rows are the context's height
// rounded up to 4 macroblock rows, or the rest of the picture when fewer than 6 would remain.
struct RestartInSegment {
  const char* name;
  uint32_t height;
  uint32_t context_rows;
  uint32_t segment_rows;
  uint32_t runs;
  std::vector<int64_t> segments;  ///< The coding-tree row each segment of a frame begins at.
};

class HevcRestartInSegment : public HevcScenario,
                             public testing::WithParamInterface<RestartInSegment> {};

TEST_P(HevcRestartInSegment, ContinuesTheSliceUpToThePicturesNextSegmentAndDecodesExactly) {
  const RestartInSegment& c = GetParam();
  Start({.width = 64,
         .height = c.height,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .segment_rows = c.segment_rows,
         .context_rows = c.context_rows,
         .coded_buffer_size = 1024 * 1024});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(2), testing::ElementsAre(wire::kDone, wire::kDone));
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 2 * c.runs);
  ExpectExactDecode();
  ExpectExactDecodeAtEntryPoints();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 2 * c.segments.size());
  for (size_t k = 0; k < slices.size(); ++k) {
    const auto& fields = slices[k].fields;
    const int64_t row = c.segments[k % c.segments.size()];
    EXPECT_EQ(fields.at("first_slice_segment_in_pic_flag"), row == 0 ? 1 : 0) << k;
    if (row == 0) continue;
    EXPECT_EQ(fields.at("slice_segment_address"), 2 * row) << k;
    EXPECT_EQ(fields.at("dependent_slice_segment_flag"), 1) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Picture, HevcRestartInSegment,
    testing::Values(
        // 8 rows in runs of 4: the restart at row 4 lies inside the segment of rows 3 to 5.
        RestartInSegment{"Rows8Runs4Segments3", 256, 8, 3, 2, {0, 3, 4, 6}},
        // 16 rows in runs of 6, 6 and 4: restarts at rows 6 (inside) and 12 (on a bound).
        RestartInSegment{"Rows16Runs6Segments4", 512, 12, 4, 3, {0, 4, 6, 8, 12}},
        // 264 rows in runs of 132: the restart at row 132 lies inside the segment from 128.
        RestartInSegment{"Rows264Runs132Segments32",
                         8448,
                         264,
                         32,
                         2,
                         {0, 32, 64, 96, 128, 132, 160, 192, 224, 256}},
        // 8 rows in runs of 6 and 2: the restart at row 6 ends the picture's second segment.
        RestartInSegment{"Rows8Runs6Segments4", 256, 10, 4, 2, {0, 4, 6}},
        // 8 rows in runs of 4, the restart on the bound of segments of 2.
        RestartInSegment{"Rows8Runs4Segments2", 256, 8, 2, 2, {0, 2, 4, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the slice record holds: a byte of the row-to-slice map for each of the first 256 rows, the
// rows below belonging to the last one's slice, and a header address for each of 256 segments.
// Pictures 64 pixels wide; the coders list at most 128 rows and 16 segments each a run.
struct RecordLimits {
  const char* name;
  uint32_t height;
  uint32_t context_rows;
  uint32_t slice_rows;
  uint32_t segment_rows;
  std::vector<int64_t> slices;    ///< The coding-tree row each slice of a frame begins at.
  std::vector<int64_t> segments;  ///< The row each of a frame's segments begins at.
};

class HevcRecordLimits : public HevcScenario, public testing::WithParamInterface<RecordLimits> {};

TEST_P(HevcRecordLimits, SlicesAndSegmentsReachTheDecoderAsTheRecordGivesThem) {
  const RecordLimits& c = GetParam();
  Start({.width = 64,
         .height = c.height,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .slice_rows = c.slice_rows,
         .segment_rows = c.segment_rows,
         .context_rows = c.context_rows,
         .coded_buffer_size = 1024 * 1024});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(2), testing::ElementsAre(wire::kDone, wire::kDone));
  ExpectExactDecode();
  ExpectExactDecodeAtEntryPoints();
  EXPECT_TRUE(stream->GuardsIntact());
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 2 * c.segments.size());
  for (size_t k = 0; k < slices.size(); ++k) {
    const auto& fields = slices[k].fields;
    const size_t segment = k % c.segments.size();
    const int64_t row = c.segments[segment];
    // An entry point for each row of the segment after its first.
    const int64_t end =
        segment + 1 < c.segments.size() ? c.segments[segment + 1] : int64_t{c.height / 32};
    EXPECT_EQ(fields.at("num_entry_point_offsets"), end - row - 1) << k;
    if (row == 0) continue;
    EXPECT_EQ(fields.at("slice_segment_address"), 2 * row) << k;
    EXPECT_EQ(fields.at("dependent_slice_segment_flag"), std::ranges::count(c.slices, row) == 0)
        << k;
  }
}

std::vector<int64_t> EveryRow(int64_t step, int64_t end) {
  std::vector<int64_t> rows;
  for (int64_t row = 0; row < end; row += step) rows.push_back(row);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Record, HevcRecordLimits,
    testing::Values(
        // 264 rows in runs of 256 and 8, in slices of 32: the last slice takes rows 224 to 263,
        // cut at 256.
        RecordLimits{"MapOf256Rows", 8448, 512, 32, 32, EveryRow(32, 256), EveryRow(32, 264)},
        // 32 rows, one slice, a segment a row: 32 headers a frame.
        RecordLimits{"ThirtyTwoSegments", 1024, 0, 0, 1, {0}, EveryRow(1, 32)}),
    [](const auto& info) { return std::string(info.param.name); });

// 16 rows whose slices end off the segments' bounds: a slice begins where the map's value changes,
// a segment every B rows of the picture and at each run's first row. Contexts of 8 macroblock rows
// give runs of 4 coding-tree rows, contexts of 20 runs of 10 and 6.
INSTANTIATE_TEST_SUITE_P(
    Layout, HevcRecordLimits,
    testing::Values(
        RecordLimits{"Slices3Segments2",
                     512,
                     0,
                     3,
                     2,
                     EveryRow(3, 16),
                     {0, 2, 3, 4, 6, 8, 9, 10, 12, 14, 15}},
        RecordLimits{"Slices3Segments2Runs4",
                     512,
                     8,
                     3,
                     2,
                     EveryRow(3, 16),
                     {0, 2, 3, 4, 6, 8, 9, 10, 12, 14, 15}},
        RecordLimits{
            "Slices5Segments2", 512, 0, 5, 2, EveryRow(5, 16), {0, 2, 4, 5, 6, 8, 10, 12, 14, 15}},
        RecordLimits{"Slices5Segments2Runs4",
                     512,
                     8,
                     5,
                     2,
                     EveryRow(5, 16),
                     {0, 2, 4, 5, 6, 8, 10, 12, 14, 15}},
        RecordLimits{"Slices6Segments4", 512, 0, 6, 4, EveryRow(6, 16), {0, 4, 6, 8, 12}},
        RecordLimits{"Slices6Segments4Runs4", 512, 8, 6, 4, EveryRow(6, 16), {0, 4, 6, 8, 12}},
        RecordLimits{"Slices4Segments3", 512, 0, 4, 3, EveryRow(4, 16), {0, 3, 4, 6, 8, 9, 12, 15}},
        RecordLimits{
            "Slices4Segments3Runs4", 512, 8, 4, 3, EveryRow(4, 16), {0, 3, 4, 6, 8, 9, 12, 15}},
        // The second run begins at row 10, inside the segment of rows 9 to 11.
        RecordLimits{"Slices4Segments3Runs10",
                     512,
                     20,
                     4,
                     3,
                     EveryRow(4, 16),
                     {0, 3, 4, 6, 8, 9, 10, 12, 15}},
        // 264 rows in runs of 256 and 8, slices of 48 cut every 40: the last slice begins at
        // row 240 and holds the rows past the map, so the second run begins inside it and inside
        // the segment of rows 240 to 279.
        RecordLimits{"Slices48Segments40PastTheMap",
                     8448,
                     512,
                     48,
                     40,
                     EveryRow(48, 256),
                     {0, 40, 48, 80, 96, 120, 144, 160, 192, 200, 240, 256}}),
    [](const auto& info) { return std::string(info.param.name); });

// One slice in contexts of 10 of the 16 macroblock rows, and a slice record that leaves its
// segment height at 0: a segment every row. The pipe's run is rounded up to 12 rows, so the frame
// stops at coding-tree row 6, which is neither a context's bound nor one that the record's segment
// word sets. The resumed run begins a slice of its own there: an independent segment at block 24
// of 4 a row with the picture's type and QP, and row 7 depends on it.
TEST_F(HevcScenario, ARestartOffEveryBoundBeginsASliceOfItsOwnAndDecodesExactly) {
  Start({.height = 256,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .unset_segment_rows = true,
         .context_rows = 10});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 8u);
  ExpectExactDecode();
  ExpectRowSegments(4, 8, [](int64_t row) { return row != 6; });
  const auto slices = SliceHeaders();
  for (size_t k = 6; k < slices.size(); k += 8) {
    const auto& first = slices[k - 6].fields;
    EXPECT_EQ(slices[k].fields.at("slice_type"), first.at("slice_type")) << k;
    EXPECT_EQ(slices[k].fields.at("slice_qp_delta"), first.at("slice_qp_delta")) << k;
  }
  EXPECT_EQ(slices.at(0).fields.at("slice_qp_delta") + 26, 22);
  EXPECT_EQ(slices.at(8).fields.at("slice_qp_delta") + 26, 27);
}

// The verbose mask chooses the dumps: INIT's parameters and the parameter sets at INIT, their
// reference sets, and each ENCODE's slice record; each field is a line of the host's log.
struct VerboseDumps {
  uint32_t mask;
  std::vector<std::string> present, absent;
};

class HevcVerboseDumps : public HevcScenario, public testing::WithParamInterface<VerboseDumps> {};

TEST_P(HevcVerboseDumps, PrintTheChosenRecordsFieldByField) {
  const VerboseDumps& dumps = GetParam();
  Start({.adjust = [&dumps](wire::CENDRO_VIDEO_PARAMS& video) { video.verbose = dumps.mask; }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_EQ(std::ranges::count(Encode(2), wire::kDone), 2);
  ExpectExactDecode();
  const rig::HostLog& log = image.host().log();
  for (const std::string& line : dumps.present) EXPECT_TRUE(log.Contains(line)) << line;
  for (const std::string& line : dumps.absent) EXPECT_FALSE(log.Contains(line)) << line;
}

const std::string kInitDump = "----CENDRO_VERBOSE_INIT_PARAMS----\n";
const std::string kSetsDump = "----CENDRO_VERBOSE_SPS_PPS----\n";
const std::string kSliceDump = "----CENDRO_VERBOSE_SLICE----\n";
const std::string kRpsDump = "----CENDRO_VERBOSE_RPS----\n";

INSTANTIATE_TEST_SUITE_P(
    Mask, HevcVerboseDumps,
    testing::Values(
        // INIT's parameters and the parameter sets: 128x96, one reference, 30 frames a second.
        VerboseDumps{
            .mask = 0x12,
            .present = {kInitDump, "ui32Width: 128\n", "ui32Height: 96\n", "ui32IdrPeriod: 30\n",
                        "ui32ExpectedFrameRate: 30\n", "verbose: 18\n", kSetsDump,
                        "SPSparams.pic_width_in_luma_samples 128\n",
                        "SPSparams.VUI.vui_parameters_present_flag 0\n",
                        "PPSParams.entropy_coding_sync_enabled_flag 1\n"},
            .absent = {kSliceDump, kRpsDump, "HEVC_XCCONFIG0_PICSIZE"}},
        // The SPS's four sets of one picture back, none long-term, and the host's slice record.
        VerboseDumps{.mask = 0x204,
                     .present = {kRpsDump, "RPSparams.strps.num_short_term_ref_pic_sets  4\n",
                                 "RPSparams.strps.rps[3].num_negative_pics  1\n",
                                 "RPSparams.strps.rps[3].delta_poc_s0_minus1[0]  0 used 1\n",
                                 "RPSparams.num_long_term_ref_pics_sps  0\n", kSliceDump,
                                 "SHParams.five_minus_max_num_merge_cand 4\n",
                                 "SHParams.slice_deblocking_filter_disabled_flag 1\n"},
                     .absent = {kInitDump, kSetsDump}},
        // Bit 5 alone: the coders' set-up prints by it, each coder's picture size word of 8x6
        // sixteen-pixel blocks at its own offset, while the rest of the transcode stays quiet.
        VerboseDumps{
            .mask = 0x20,
            .present = {"+ CHEVCController::SetTranscode xc_index:0\n",
                        "HEVC_XCCONFIG0_PICSIZE + 0: 60008\n",
                        "HEVC_XCCONFIG0_PICSIZE + 400: 60008\n", "HEVC:: XC SourceGo.all 3\n"},
            .absent = {kInitDump, kSliceDump, "HEVC:: encoder_addr_entropy"}}),
    [](const auto& info) {
      return info.param.mask == 0x12   ? "InitAndSets"
             : info.param.mask == 0x20 ? "TranscoderSetUp"
                                       : "ReferenceSetsAndSlices";
    });

// The same restart with the host's whole-picture segments, whose parameter set allows no dependent
// segment: the resumed run cannot go on in the frame's slice, so it begins a slice of its own.
TEST_F(HevcScenario, ARestartWithoutDependentSegmentsBeginsASliceOfItsOwnAndDecodesExactly) {
  Start({.height = 256,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .context_rows = 10});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_EQ(std::ranges::count(Encode(4), wire::kDone), 4);
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 8u);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 4u * 2u);
  for (size_t k = 1; k < slices.size(); k += 2) {
    EXPECT_EQ(slices[k].fields.at("first_slice_segment_in_pic_flag"), 0) << k;
    EXPECT_EQ(slices[k].fields.at("slice_segment_address"), 24) << k;
    EXPECT_EQ(slices[k].fields.at("slice_qp_delta"), slices[k - 1].fields.at("slice_qp_delta"))
        << k;
  }
}

// A configuration without the micro-processors: the stages run on their own and the pictures
// still decode exactly.
TEST_F(HevcScenario, WithoutTheMicroProcessorsTheStagesCodeAlone) {
  config.mcpu = 0;
  Start({.qp = {22, 27}, .idr_period = 30, .rate_control_flag = 2});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  EXPECT_EQ(image.encoder().counts().hevc_pipe_runs, 4u);
  EXPECT_EQ(image.encoder().counts().good_loads, 0u);
  ExpectExactDecode();
}

// 1080 rows are coded as 1088 and cut back by the SPS conformance window.
TEST_F(HevcScenario, AFullHighDefinitionFrameIsCroppedToItsVisibleRows) {
  Start({.width = 1920,
         .height = 1080,
         .qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .coded_buffer_size = 4 * 1024 * 1024});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(1), testing::ElementsAre(wire::kDone));
  ExpectExactDecode();
  for (const auto& header :
       rig::ffmpeg::TraceHeaders(rig::ffmpeg::Codec::kHevc, stream->Stream())) {
    if (header.title != "Sequence Parameter Set") continue;
    EXPECT_EQ(header.fields.at("pic_height_in_luma_samples"), 1088);
    EXPECT_EQ(header.fields.at("conf_win_bottom_offset"), 4);
  }
}

class HevcFrameDrops : public HevcScenario, public testing::WithParamInterface<uint32_t> {};

// The model codes each moved block in PCM, over 25 kB a second: the limit drops P frames. The
// parameter is log2 of MaxPicOrderCntLsb: with 16 the order counts wrap at frame 16, and
// the pictures after drops past frame 16 name their reference across a wrap.
TEST_P(HevcFrameDrops, ADataRateLimitDropsFramesAndTheKeptOnesDecodeExactly) {
  const uint32_t lsb_bits = GetParam();
  Start({.qp = {30, 30},
         .idr_period = 30,
         .rate_control_flag = 1,
         .bit_rate = 400'000,
         .limit_bytes = 25'000,
         .limit_window = 10'000,
         .adjust = [lsb_bits](wire::CENDRO_VIDEO_PARAMS& video) {
           video.codec.hevc.SPSparams.log2_max_pic_order_cnt_lsb_minus4 = lsb_bits - 4;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(24);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 24);
  std::vector<uint32_t> dropped = stream->dropped();
  std::ranges::sort(dropped);
  EXPECT_FALSE(dropped.empty());
  uint32_t run = 0, longest = 0;
  for (size_t i = 0; i < dropped.size(); ++i) {
    run = i > 0 && dropped[i] == dropped[i - 1] + 1 ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 5u);
  // A picture after a drop codes its own one-reference set: the SPS's would name the dropped one.
  // Frames come in display order, so each picture's count follows from the last one's.
  uint32_t poc = 0;
  for (const auto& slice : SliceHeaders()) {
    if (!slice.fields.contains("slice_pic_order_cnt_lsb")) continue;  // An IDR.
    const auto lsb = static_cast<uint32_t>(slice.fields.at("slice_pic_order_cnt_lsb"));
    const uint32_t wrap = 1u << lsb_bits;
    poc = (poc & ~(wrap - 1)) + lsb + (lsb <= poc % wrap ? wrap : 0);
    if (std::ranges::binary_search(dropped, poc - 1))
      EXPECT_EQ(slice.fields.at("short_term_ref_pic_set_sps_flag"), 0) << "POC " << poc;
  }
  if (lsb_bits == 4) EXPECT_TRUE(std::ranges::any_of(dropped, [](uint32_t n) { return n > 16; }));
  // The decoder shows the kept frames only.
  const size_t frame = source.size() / 24;
  std::vector<uint8_t> kept;
  for (uint32_t n = 0; n < 24; ++n) {
    if (std::ranges::binary_search(dropped, n)) continue;
    kept.insert(kept.end(), source.begin() + n * frame, source.begin() + (n + 1) * frame);
  }
  source = kept;
  ExpectExactDecode();
}

INSTANTIATE_TEST_SUITE_P(OrderCountBits, HevcFrameDrops, testing::Values(8u, 4u));

TEST_F(HevcScenario, ReferencesThatTheLevelCannotHoldFailInit) {
  Start({.rate_control_flag = 2, .max_references = 17});
  EXPECT_EQ(InitStatus(), wire::kInvalidParameters);
}

// The flag knows off, on and fixed QP by slice type; any other value has no rate control to run.
TEST_F(HevcScenario, AnUnknownRateControlFlagFailsInit) {
  Start({.rate_control_flag = 3});
  EXPECT_EQ(InitStatus(), wire::kInvalidParameters);
}

// A sequence, or the client's picture whatever its sequence says, with no luma rows or no luma
// columns has no coding-tree block to code.
struct EmptyPicture {
  const char* name;
  uint32_t cendro::wire::CENDRO_VIDEO_PARAMS::* picture;
  uint32_t cendro::HEVC_SEQUENCE_HEADER_PARAMS::* sequence;
};

class HevcEmptyPictures : public HevcScenario, public testing::WithParamInterface<EmptyPicture> {};

TEST_P(HevcEmptyPictures, FailInit) {
  Start({.adjust = [empty = GetParam()](wire::CENDRO_VIDEO_PARAMS& video) {
    if (empty.picture != nullptr) video.*empty.picture = 0;
    if (empty.sequence != nullptr) video.codec.hevc.SPSparams.*empty.sequence = 0;
  }});
  EXPECT_EQ(InitStatus(), wire::kInvalidParameters);
  EXPECT_THAT(Encode(2),
              testing::ElementsAreArray({wire::kInvalidParameters, wire::kInvalidParameters}));
}

INSTANTIATE_TEST_SUITE_P(
    Without, HevcEmptyPictures,
    testing::Values(
        EmptyPicture{"Rows", nullptr,
                     &cendro::HEVC_SEQUENCE_HEADER_PARAMS::pic_height_in_luma_samples},
        EmptyPicture{"Columns", nullptr,
                     &cendro::HEVC_SEQUENCE_HEADER_PARAMS::pic_width_in_luma_samples},
        EmptyPicture{"PictureRows", &cendro::wire::CENDRO_VIDEO_PARAMS::ui32Height, nullptr},
        EmptyPicture{"PictureColumns", &cendro::wire::CENDRO_VIDEO_PARAMS::ui32Width, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The slot that would take the reconstruction of a two-reference client has no address.
TEST_F(HevcScenario, AReferenceSlotWithoutAnAddressFailsInit) {
  Start({.rate_control_flag = 2,
         .max_references = 2,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) { video.reference_slots[0][2].luma = 0; }});
  EXPECT_EQ(InitStatus(), wire::kInvalidParameters);
}

}  // namespace

// Three B pictures between anchors, the middle one a reference: each anchor, then the reference B,
// then the two B pictures that lean on it.
TEST_F(HevcScenario, AHierarchyOfReferenceBPicturesDecodesExactly) {
  Start({.qp = {22, 27},
         .idr_period = 30,
         .rate_control_flag = 2,
         .max_references = 3,
         .b_frames = 3,
         .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.hierarchy_a = 2;
           video.hierarchy_c = 1;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> order = EncodeWithReordering(9);
  EXPECT_THAT(order, testing::ElementsAreArray({0u, 4u, 2u, 1u, 3u, 8u, 6u, 5u, 7u}));
  ExpectExactDecode();
  std::vector<int64_t> types, temporal_ids;
  for (const auto& slice : SliceHeaders()) {
    types.push_back(slice.fields.at("slice_type"));
    temporal_ids.push_back(slice.fields.at("nuh_temporal_id_plus1") - 1);
  }
  EXPECT_THAT(types, testing::ElementsAreArray({2, 1, 0, 0, 0, 1, 0, 0, 0}));
  // Two levels: the anchors at 0, the reference B at 1, the others at 2.
  EXPECT_THAT(temporal_ids, testing::ElementsAreArray({0, 0, 1, 2, 2, 0, 1, 2, 2}));
}

// Hierarchies of reference B pictures in cycles of eight, three B pictures between anchors. A
// picture's temporal id is row[levels][k] of 0 0 0 0 0 0 0 0 / 0 1 0 1 0 1 0 1 / 0 2 1 2 0 2 1 2
// / 0 3 2 3 1 3 2 3 at its position k in the cycle. With an IDR due every six frames, frame 5 is
// a P in front of it (at position 0), and the IDR opens the next cycle.
struct Hierarchy {
  const char* name;
  bool separate_lrme;
  uint32_t idr_period;
  uint16_t levels;
  /// The target frame rate: none, or the frame rate itself.
  uint32_t non_droppable_rate;
  std::vector<uint32_t> order;
  /// In coding order.
  std::vector<int64_t> slice_types, temporal_ids;
};

class HevcHierarchies : public HevcScenario, public testing::WithParamInterface<Hierarchy> {};

TEST_P(HevcHierarchies, CodeEachPictureAtItsLevelAndDecodeExactly) {
  const Hierarchy& h = GetParam();
  Start({.qp = {22, 27},
         .idr_period = h.idr_period,
         .rate_control_flag = 2,
         .max_references = 3,
         .b_frames = 3,
         .separate_lrme = h.separate_lrme,
         .adjust = [&h](wire::CENDRO_VIDEO_PARAMS& video) {
           video.hierarchy_a = h.levels;
           video.hierarchy_c = 1;
           video.rc.ui32AverageNonDroppableFrameRate = h.non_droppable_rate;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(EncodeWithReordering(static_cast<uint32_t>(h.order.size())),
              testing::ElementsAreArray(h.order));
  ExpectExactDecode();
  std::vector<int64_t> types, temporal_ids;
  for (const auto& slice : SliceHeaders()) {
    types.push_back(slice.fields.at("slice_type"));
    temporal_ids.push_back(slice.fields.at("nuh_temporal_id_plus1") - 1);
  }
  EXPECT_THAT(types, testing::ElementsAreArray(h.slice_types));
  EXPECT_THAT(temporal_ids, testing::ElementsAreArray(h.temporal_ids));
}

constexpr uint32_t kNoTarget = 0xCDCDCDCD;
INSTANTIATE_TEST_SUITE_P(
    Gop, HevcHierarchies,
    testing::Values(Hierarchy{"SeparateLowResolutionPass",
                              true,
                              30,
                              2,
                              kNoTarget,
                              {0, 4, 2, 1, 3, 8, 6, 5, 7},
                              {2, 1, 0, 0, 0, 1, 0, 0, 0},
                              {0, 0, 1, 2, 2, 0, 1, 2, 2}},
                    Hierarchy{"TargetRateEqualToTheFrameRate",
                              false,
                              30,
                              2,
                              30,
                              {0, 4, 2, 1, 3, 8, 6, 5, 7},
                              {2, 1, 0, 0, 0, 1, 0, 0, 0},
                              {0, 0, 1, 2, 2, 0, 1, 2, 2}},
                    Hierarchy{"OneLevel",
                              false,
                              30,
                              1,
                              kNoTarget,
                              {0, 4, 2, 1, 3, 8, 6, 5, 7},
                              {2, 1, 0, 0, 0, 1, 0, 0, 0},
                              {0, 0, 0, 1, 1, 0, 0, 1, 1}},
                    Hierarchy{"ThreeLevels",
                              false,
                              30,
                              3,
                              kNoTarget,
                              {0, 4, 2, 1, 3, 8, 6, 5, 7, 12, 10, 9, 11, 16, 14, 13, 15},
                              {2, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                              {0, 1, 2, 3, 3, 0, 2, 3, 3, 1, 2, 3, 3, 0, 2, 3, 3}},
                    Hierarchy{"AnIdrInsideACycle",
                              true,
                              6,
                              2,
                              kNoTarget,
                              {0, 4, 2, 1, 3, 5, 6, 10, 8, 7, 9, 11, 12},
                              {2, 1, 0, 0, 0, 1, 2, 1, 0, 0, 0, 1, 2},
                              {0, 0, 1, 2, 2, 0, 0, 0, 1, 2, 2, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The per-frame SNR-mode switch of an intra frame: a mode of 1 or more turns the flat-area,
// extreme-luma and ultra-flat modulation off, a lower mode gives back what INIT chose, and a frame
// without the switch keeps either. MbInput sees the three as bits 7, 8 and 13 of its second
// feature word.
TEST_F(HevcScenario, TheSnrModeOfAnIntraFrameTurnsFlatAreasOffOrGivesThemBack) {
  Start({.idr_period = 1, .rate_control_flag = 1, .adjust = [](wire::CENDRO_VIDEO_PARAMS& video) {
           video.bEnableQPMod = 1;
           video.bFlatAreaLowQpEn = 1;
           video.bPerceptualQualityOptimization = 1;
           video.ultra_flat_area = 1;
         }});
  ASSERT_EQ(InitStatus(), wire::kDone);
  struct Frame {
    uint8_t snr_switch;
    int32_t snr_mode;
    bool modulated;
  };
  constexpr Frame kFrames[] = {{1, 1, false}, {1, 0, true},  {0, 2, true},
                               {1, 2, false}, {0, 0, false}, {1, -1, true}};
  const uint32_t features = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window +
                            offsetof(wire::HevcMbInputImage, features2);
  for (uint32_t n = 0; n < std::size(kFrames); ++n) {
    const std::vector<uint8_t> picture = rig::MovingBox(width(), height(), n);
    source.insert(source.end(), picture.begin(), picture.end());
    std::vector<std::byte> record = stream->EncodeRecord(n, picture);
    auto& command = *reinterpret_cast<wire::CCENDROControllerHevcEncodeCmd*>(record.data());
    command.picture.rc_update.snr_switch = kFrames[n].snr_switch;
    command.picture.snr_mode = kFrames[n].snr_mode;
    const uint32_t plane = client->Encode(kClient, wire::kCodecHevc, std::move(record));
    client->AwaitCompletions(client->completions().size() + 1, 2s);
    ASSERT_EQ(client->For(plane).at(0).status, wire::kDone) << "frame " << n;
    stream->Collect(client->AreaOf(plane));
    const uint32_t word = image.encoder().Peek32(features);
    for (const unsigned bit : {7u, 8u, 13u})
      EXPECT_EQ((word >> bit & 1) != 0, kFrames[n].modulated) << "frame " << n << " bit " << bit;
  }
  ExpectExactDecode();
}
