// H.264 clients through the host's protocol on the encoder's model, judged by ffmpeg: the
// decoded stream must equal the source, and its headers must say what the client asked for.
#include <algorithm>
#include <map>

#include "base/arithmetic.h"
#include "cendro2/wire/avc_registers.h"
#include "rig/hosts/cendro2/avc_stream.h"
#include "rig/hosts/cendro2/encode_loop.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/cendro2/encoder_scenario.h"
#include "rig/hosts/cendro2/test_picture.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace wire = cendro::wire;
namespace avc = wire::avc;
using cendro::H264_SLICE_HEADER_PARAMS;
using rig::AvcStream;
using testing::ElementsAreArray;

constexpr uint32_t kClient = 0x41;
constexpr uint32_t kFirmwareDecides = 5;

class AvcScenario : public rig::EncoderScenario<AvcStream> {
 protected:
  AvcScenario()
      : EncoderScenario(kClient, wire::kCodecH264, rig::ffmpeg::Codec::kH264, "Slice Header") {}

  rig::EncodeLoop AvcLoop(uint32_t type) {
    return Loop([this, type](uint32_t n, std::span<const uint8_t> picture) {
      return stream->EncodeRecord(n, picture, type);
    });
  }
  /// Encodes `frames` frames in groups that the firmware can hold; answers the ENCODE statuses.
  std::vector<uint32_t> Encode(uint32_t frames, uint32_t type = kFirmwareDecides) {
    return rig::EncodeHeld(AvcLoop(type), frames);
  }
  /// For pictures of 14 rows in contexts of 4, which the firmware raises to 6: a frame's pass
  /// stops at row 5, short of the picture's end at 15 (14 rounded up to 16, less one), and
  /// resumes at restart row 6 for the 8 rows left (8 - 4 is below 6), which end the picture. The
  /// first frame's pass comes before any pipe start has given the context height, so it takes
  /// the whole picture (14 rows, rounded up to 16) and runs again from the pipe's restart row 6.
  void ExpectLowResolutionPassesInTwoParts(uint32_t frames) {
    using Pass = rig::EncoderBlock::LrmePass;
    std::vector<Pass> expected = {{.first_row = 0, .rows = 16, .last_row = 15}};
    for (uint32_t n = 0; n < frames; ++n) {
      if (n != 0) expected.push_back({.first_row = 0, .rows = 6, .last_row = 5});
      expected.push_back({.first_row = 6, .rows = 8, .last_row = 15});
    }
    EXPECT_THAT(image.encoder().lrme_passes(), ElementsAreArray(expected));
  }
  /// Boots and configures a rate-controlled client with QP modulation, and answers its video
  /// parameters with flat areas switched on, for the caller to adjust before INIT.
  std::vector<std::byte> FlatAreaClient() {
    image.Boot();
    client.emplace(image.host());
    stream.emplace(
        image.memory(),
        AvcStream::Settings{.rate_control_flag = 1, .idr_period = 30, .qp_modulation = true});
    client->Config(kClient, wire::kCodecH264, config);
    std::vector<std::byte> video = stream->VideoParameters();
    reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(video.data())->bFlatAreaLowQpEn = 1;
    return video;
  }
  /// Encodes frame `n`, typed by the firmware, and waits for it to be done.
  void EncodeOne(uint32_t n, std::span<const uint8_t> picture) {
    source.insert(source.end(), picture.begin(), picture.end());
    const uint32_t plane = client->Encode(kClient, wire::kCodecH264,
                                          stream->EncodeRecord(n, picture, kFirmwareDecides));
    client->AwaitCompletions(client->completions().size() + 1, 1s);
    ASSERT_EQ(client->For(plane).at(0).status, wire::kDone) << "frame " << n;
    stream->Collect(client->AreaOf(plane));
  }
  /// Ends with a COMPLETE; answers the display numbers in the order the frames ended.
  std::vector<uint32_t> EncodeWithReordering(uint32_t frames) {
    return rig::EncodeWithReordering(AvcLoop(kFirmwareDecides), frames);
  }
};

TEST_F(AvcScenario, FixedQpByTypeDecodesExactlyWithAnIdrEveryPeriod) {
  Start({.rate_control_flag = 2, .qp = {22, 27, 31}, .idr_period = 30});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(40);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 40);
  ExpectExactDecode();
  // Skipped blocks show that the programmed references were the decoder's.
  EXPECT_GT(image.encoder().avc_coder().counts().skipped_mbs, 40u * 30);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 40u);
  for (size_t n = 0; n < slices.size(); ++n) {
    const auto& fields = slices[n].fields;
    const bool idr = n % 30 == 0;
    EXPECT_EQ(fields.at("nal_unit_type"), idr ? 5 : 1) << "frame " << n;
    EXPECT_EQ(fields.at("slice_qp_delta") + 26, idr ? 22 : 27) << "frame " << n;
    EXPECT_EQ(fields.at("frame_num"), static_cast<int64_t>((n % 30) % 16)) << "frame " << n;
  }
}

// The flag knows off, on and fixed QP by slice type; any other value has no rate control to run.
TEST_F(AvcScenario, AnUnknownRateControlFlagFailsInit) {
  Start({.rate_control_flag = 3});
  EXPECT_EQ(InitStatus(), wire::kInvalidParameters);
}

TEST_F(AvcScenario, HostChosenReferencesWithoutRateControlDecodeExactly) {
  Start({.rate_control_flag = 0, .qp = {20, 30, 30}, .idr_period = 15});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(20);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 20);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 20u);
  EXPECT_EQ(slices[15].fields.at("nal_unit_type"), 5);
  EXPECT_EQ(slices[16].fields.at("slice_qp_delta"), 4);
}

// A fade to black that the host weights: each P frame is its reference at half the contrast
// plus 5, as a decoder predicts it with the weight 32 (in 64ths) and the offset 5,
// ((p x 32 + 32) >> 6) + 5: the box 232, 121, 66, 38, the background 104, 57, 34, 22. Chroma
// stays grey under its default weight.
struct FadeLevel {
  int box, background;
};
constexpr FadeLevel kFade[] = {{232, 104}, {121, 57}, {66, 34}, {38, 22}};

std::vector<uint8_t> FadePicture(uint32_t width, uint32_t height, const FadeLevel& level) {
  return rig::BoxOnBackground(width, height, static_cast<uint8_t>(level.box),
                              static_cast<uint8_t>(level.background));
}

// Without a separate low-resolution pass the pipe units take the weights of the selectors'
// references, and motion search and mode decision the inverse weight: every MB of the P frames
// is skipped only when the words that the model weights with are the host's.
TEST_F(AvcScenario, AFadeWithHostWeightsIsPredictedThroughTheMotionSearchWeights) {
  Start({.rate_control_flag = 0,
         .qp = {22, 27, 31},
         .idr_period = 30,
         .weighted_prediction = true,
         .luma_log2_weight_denom = 6,
         .luma_weights = {{64, 0}, {32, 5}, {32, 5}, {32, 5}}});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = AvcLoop(kFirmwareDecides);
  loop.picture = [this](uint32_t n) { return FadePicture(width(), height(), kFade[n]); };
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, std::size(kFade));
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), std::ssize(kFade));
  ExpectExactDecode();
  EXPECT_EQ(image.encoder().avc_coder().counts().skipped_mbs, 48u * (std::size(kFade) - 1));
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), std::size(kFade));
  for (size_t n = 1; n < slices.size(); ++n) {
    const auto& fields = slices[n].fields;
    EXPECT_EQ(fields.at("luma_log2_weight_denom"), 6) << "frame " << n;
    EXPECT_EQ(fields.at("luma_weight_l0[0]"), 32) << "frame " << n;
    EXPECT_EQ(fields.at("luma_offset_l0[0]"), 5) << "frame " << n;
  }
  // The last P frame's words: the three weight pairs of the first selector's reference; the
  // inverse weight (1,024 << 6) / 32 = 2,048 under the negated offset -5; the SATD scale
  // 0x40000 / 2,048 = 128.
  const auto word = [this](uint32_t offset) {
    return static_cast<uint32_t>(image.encoder().Read(offset, 4));
  };
  EXPECT_EQ(word(0x120A030), 32u | 5u << 16);
  EXPECT_EQ(word(0x120A034), 64u);
  EXPECT_EQ(word(0x120A038), 64u);
  EXPECT_EQ(word(0x11903D4), 0xFBu << 16 | 2048u);
  EXPECT_EQ(word(0x126A08C), 128u);
}

// With the separate low-resolution pass the weights reach the pipe units another way, and the
// words that the pass leaves alone stay as the pipe reset left them.
TEST_F(AvcScenario, WithTheSeparateLowResolutionPassTheMotionSearchWeightsAreNotProgrammed) {
  Start({.rate_control_flag = 0,
         .qp = {22, 27, 31},
         .idr_period = 30,
         .separate_lrme = true,
         .weighted_prediction = true,
         .luma_log2_weight_denom = 6,
         .luma_weights = {{64, 0}, {32, 5}}});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = AvcLoop(kFirmwareDecides);
  loop.picture = [this](uint32_t n) { return FadePicture(width(), height(), kFade[n]); };
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, 2);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 2);
  ExpectExactDecode();
  EXPECT_EQ(image.encoder().Read(0x120A030, 4), 0u);
  EXPECT_EQ(image.encoder().Read(0x126A08C, 4), 0u);
}

class AvcBFrames : public AvcScenario, public testing::WithParamInterface<bool> {};

TEST_P(AvcBFrames, EndInCodingOrderAndTheLastBecomesP) {
  Start({.rate_control_flag = 2,
         .qp = {22, 27, 31},
         .idr_period = 30,
         .b_frames = 2,
         .references = 2,
         .separate_lrme = GetParam()});
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> order = EncodeWithReordering(8);
  EXPECT_THAT(order, ElementsAreArray({0u, 3u, 1u, 2u, 6u, 4u, 5u, 7u}));
  EXPECT_GT(image.encoder().avc_coder().counts().skipped_mbs, 7u * 30);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 8u);
  std::vector<int64_t> frame_nums, types;
  for (const auto& slice : slices) {
    frame_nums.push_back(slice.fields.at("frame_num"));
    types.push_back(slice.fields.at("slice_type") % 5);
  }
  EXPECT_THAT(frame_nums, ElementsAreArray({0, 1, 2, 2, 2, 3, 3, 3}));
  EXPECT_THAT(types, ElementsAreArray({2, 0, 1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(slices[2].fields.at("nal_ref_idc"), 0);
  // The decoder's frames come in display order; the source was sent in it.
  ExpectExactDecode();
}
INSTANTIATE_TEST_SUITE_P(LowResolutionSearch, AvcBFrames, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Separate" : "InThePipe"; });

TEST_F(AvcScenario, AtHighRatesOnlyTheNonDroppableFramesAreReferences) {
  Start({.rate_control_flag = 2, .idr_period = 240, .frame_rate = 240, .non_droppable_rate = 30});
  ASSERT_EQ(InitStatus(), wire::kDone);
  Encode(24);
  ExpectExactDecode();
  // Without the frames that nothing refers to, the stream still decodes, to every eighth frame.
  std::vector<uint8_t> kept;
  const std::vector<uint8_t> whole = stream->Stream();
  for (size_t start = 0; start < whole.size();) {
    size_t end = start + 4;
    while (end + 4 <= whole.size() &&
           !(whole[end] == 0 && whole[end + 1] == 0 && whole[end + 2] == 0 && whole[end + 3] == 1))
      ++end;
    if (end + 4 > whole.size()) end = whole.size();
    if ((whole[start + 4] & 0x60) != 0)
      kept.insert(kept.end(), whole.begin() + start, whole.begin() + end);
    start = end;
  }
  const std::vector<uint8_t> decoded = rig::ffmpeg::Decode(rig::ffmpeg::Codec::kH264, kept);
  const size_t frame = stream->frame_size();
  ASSERT_EQ(decoded.size(), 3 * frame);
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_TRUE(std::equal(decoded.begin() + n * frame, decoded.begin() + (n + 1) * frame,
                           source.begin() + n * 8 * frame))
        << "kept frame " << n;
  }
}

TEST_F(AvcScenario, OutputLargerThanItsBufferFailsTheFrameAndStaysInside) {
  constexpr uint32_t kSize = 1024;
  constexpr std::byte kGuard{0x5A};
  Start({.rate_control_flag = 2, .coded_buffer_size = kSize});
  ASSERT_EQ(InitStatus(), wire::kDone);
  // The buffers are whole pages: what lies past the programmed size must stay as it was.
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i) {
    const auto bytes = image.memory().Bytes(stream->coded_buffer(i), rig::HostMemory::kPageSize);
    std::fill(bytes.begin(), bytes.end(), kGuard);
  }
  // An intra frame is all PCM, far more than 1,024 bytes.
  EXPECT_THAT(Encode(1), ElementsAreArray({wire::kOutputTooSmall}));
  const auto bytes = image.memory().Bytes(stream->coded_buffer(0), rig::HostMemory::kPageSize);
  EXPECT_TRUE(
      std::all_of(bytes.begin() + kSize, bytes.end(), [&](std::byte b) { return b == kGuard; }));
  EXPECT_NE(bytes[0], kGuard);
}

// Bit 5 of the verbose mask turns the transcoder's set-up prints on for its duration, whatever the
// controller's own switch (off here, so the entry line that comes before it stays out).
class AvcTranscoderPrints : public AvcScenario, public testing::WithParamInterface<uint32_t> {};

TEST_P(AvcTranscoderPrints, FollowTheTranscoderBitOfTheVerboseMask) {
  const uint32_t mask = GetParam();
  image.Boot();
  client.emplace(image.host());
  stream.emplace(image.memory(), AvcStream::Settings{});
  client->Config(kClient, wire::kCodecH264, config);
  std::vector<std::byte> video = stream->VideoParameters();
  reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(video.data())->verbose = mask;
  client->Init(kClient, wire::kCodecH264, video);
  client->AwaitCompletions(2);
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_EQ(std::ranges::count(Encode(2), wire::kDone), 2);
  ExpectExactDecode();
  const rig::HostLog& log = image.host().log();
  const bool on = (mask & 0x20) != 0;
  EXPECT_EQ(log.Contains("AVC:: curr_bitstream_addr_dst:"), on);
  EXPECT_EQ(log.Contains("AVC:: Transcode SourceGo.all 3\n"), on);
  EXPECT_EQ(log.Contains("- CAVCController::SetTranscode\n"), on);
  EXPECT_FALSE(log.Contains("+ CAVCController::SetTranscode\n"));
  EXPECT_FALSE(log.Contains("+ CAVCController::SetPipe"));
}

INSTANTIATE_TEST_SUITE_P(Mask, AvcTranscoderPrints, testing::Values(0x20u, 0x02u),
                         [](const auto& info) { return info.param == 0x20 ? "On" : "Off"; });

TEST_F(AvcScenario, SlicesByRowsDecodeExactlyFromTheSliceTable) {
  Start({.rate_control_flag = 2, .slice_rows = 2});
  ASSERT_EQ(InitStatus(), wire::kDone);
  Encode(6);
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 18u);
  for (size_t i = 0; i < slices.size(); ++i)
    EXPECT_EQ(slices[i].fields.at("first_mb_in_slice"), static_cast<int64_t>(i % 3 * 16)) << i;
}

TEST_F(AvcScenario, AFrameWhoseReferenceIsNoReconstructionCompletesAsFailed) {
  Start({.rate_control_flag = 0, .idr_period = 100});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(2), ElementsAreArray({wire::kDone, wire::kDone}));
  std::vector<uint8_t> picture = rig::MovingBox(width(), height(), 2);
  std::vector<std::byte> record = stream->EncodeRecord(2, picture, kFirmwareDecides);
  reinterpret_cast<wire::CCENDROControllerAvcEncodeCmd*>(record.data())
      ->picture.references[0]
      .luma_msb[0] = 0x1000;
  const uint32_t plane = client->Encode(kClient, wire::kCodecH264, record);
  client->AwaitCompletions(client->completions().size() + 1, 1s);
  ASSERT_EQ(client->For(plane).size(), 1u);
  EXPECT_EQ(client->For(plane)[0].status, wire::kFailed);
}

TEST_F(AvcScenario, ASliceHeaderLongerThanTheEncoderCpusTakeFailsTheFrame) {
  Start({.rate_control_flag = 0, .idr_period = 100});
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(1), ElementsAreArray({wire::kDone}));
  std::vector<std::byte> record =
      stream->EncodeRecord(1, rig::MovingBox(width(), height(), 1), kFirmwareDecides);
  H264_SLICE_HEADER_PARAMS& slice =
      reinterpret_cast<wire::CCENDROControllerAvcEncodeCmd*>(record.data())->slice;
  slice.adaptive_ref_pic_marking_mode_flag = 1;
  for (unsigned i = 0; i + 1 < cendro::kH264ListEntries; ++i)
    slice.memory_operations[i] = {
        .memory_management_control_operation = cendro::H264MemoryOperation::Kind::kDropShortTerm,
        .difference_of_pic_nums_minus1 = 60'000};
  const uint32_t plane = client->Encode(kClient, wire::kCodecH264, record);
  client->AwaitCompletions(client->completions().size() + 1, 1s);
  ASSERT_EQ(client->For(plane).size(), 1u);
  EXPECT_EQ(client->For(plane)[0].status, wire::kInvalidParameters);
}

// Frame 3's header, with the host's long list of marking operations, outgrows the encoder CPUs'
// 64 bytes under the firmware's own references: the frame is refused, and the frames after it
// refer only to coded pictures with frame_num going on from frame 2's. Frame 4 shows frame 1's
// picture again, which the slot that frame 3 would have filled still holds: coded from that slot,
// its box would be skipped where the decoder predicts from frame 2.
TEST_F(AvcScenario, AFrameRefusedForItsSliceHeaderLeavesTheReferencesOfTheNext) {
  constexpr uint32_t kFrames = 6, kRefused = 3;
  Start({.rate_control_flag = 2, .idr_period = 30});
  ASSERT_EQ(InitStatus(), wire::kDone);
  rig::EncodeLoop loop = AvcLoop(kFirmwareDecides);
  loop.picture = [this](uint32_t n) { return rig::MovingBox(width(), height(), n == 4 ? 1 : n); };
  loop.record = [this](uint32_t n, std::span<const uint8_t> picture) {
    std::vector<std::byte> record = stream->EncodeRecord(n, picture, kFirmwareDecides);
    if (n == kRefused) {
      H264_SLICE_HEADER_PARAMS& slice =
          reinterpret_cast<wire::CCENDROControllerAvcEncodeCmd*>(record.data())->slice;
      slice.adaptive_ref_pic_marking_mode_flag = 1;
      for (unsigned i = 0; i + 1 < cendro::kH264ListEntries; ++i)
        slice.memory_operations[i] = {.memory_management_control_operation =
                                          cendro::H264MemoryOperation::Kind::kDropShortTerm,
                                      .difference_of_pic_nums_minus1 = 60'000};
    }
    return record;
  };
  std::vector<uint32_t> statuses(kFrames, wire::kDone);
  statuses[kRefused] = wire::kInvalidParameters;
  EXPECT_EQ(rig::EncodeHeld(loop, kFrames), statuses);
  ExpectExactDecodeOf([](uint32_t n) { return n != kRefused; });
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), kFrames - 1);
  std::vector<int64_t> frame_nums;
  for (const auto& slice : slices) frame_nums.push_back(slice.fields.at("frame_num"));
  EXPECT_THAT(frame_nums, ElementsAreArray({0, 1, 2, 3, 4}));
}
TEST_F(AvcScenario, TheCodingTablesReachTheirRegisters) {
  Start({.rate_control_flag = 2, .rounding_mode = 2});
  ASSERT_EQ(InitStatus(), wire::kDone);
  Encode(1);
  rig::Storage& registers = image.encoder();
  // Intra rounding: entries 1 to 12 a | a, 13 and 14 a | c, with a = 682 and c = 853.
  EXPECT_EQ(registers.Peek32(0x124A234), 682u << 16 | 682);
  EXPECT_EQ(registers.Peek32(0x12AA5B8), 682u << 16 | 853);
  // The flat scaling lists: 16 and 65,536 / 16, at the raster position of each index.
  EXPECT_EQ(registers.Peek32(0x124A088 + 4 * 4), 0x10000010u);
  // Coefficient costs of the 4x4 transform: 3, 2, 2, 1, 1, 1, then 0.
  EXPECT_EQ(registers.Peek32(0x124A248), 3u);
  EXPECT_EQ(registers.Peek32(0x124A248 + 4 * 5), 1u);
  EXPECT_EQ(registers.Peek32(0x124A248 + 4 * 6), 0u);
}

TEST_F(AvcScenario, TwoClientsInterleavedEachDecodeExactlyWhenTheOtherFails) {
  constexpr uint32_t kOther = 0x42, kFrames = 12;
  Start({.rate_control_flag = 2});
  AvcStream other(image.memory(), {.width = 64, .height = 48, .rate_control_flag = 0});
  client->Send(wire::CCENDRO_CMD_START, kOther, wire::kCodecH264);
  client->Init(kOther, wire::kCodecH264, other.VideoParameters());
  client->AwaitCompletions(4);
  ASSERT_EQ(client->completions().back().status, wire::kDone);
  std::vector<uint8_t> other_source;
  std::vector<uint32_t> other_statuses;
  for (uint32_t n = 0; n < kFrames; n += 2) {
    const size_t before = client->completions().size();
    std::vector<uint32_t> mine, theirs;
    for (uint32_t k = n; k < n + 2; ++k) {
      const std::vector<uint8_t> picture = rig::MovingBox(width(), height(), k);
      source.insert(source.end(), picture.begin(), picture.end());
      mine.push_back(client->Encode(kClient, wire::kCodecH264,
                                    stream->EncodeRecord(k, picture, kFirmwareDecides)));
      const std::vector<uint8_t> small = rig::MovingBox(64, 48, k);
      std::vector<std::byte> record = other.EncodeRecord(k, small, kFirmwareDecides);
      if (k == 5) {
        // A reference that is no reconstruction buffer of the client's.
        reinterpret_cast<wire::CCENDROControllerAvcEncodeCmd*>(record.data())
            ->picture.references[0]
            .luma_msb[0] = 0x1000;
      } else {
        other_source.insert(other_source.end(), small.begin(), small.end());
      }
      theirs.push_back(client->Encode(kOther, wire::kCodecH264, record));
    }
    client->AwaitCompletions(before + 4, 2s);
    for (const uint32_t plane : mine) {
      ASSERT_EQ(client->For(plane).at(0).status, wire::kDone);
      stream->Collect(client->AreaOf(plane));
    }
    for (const uint32_t plane : theirs) {
      other_statuses.push_back(client->For(plane).at(0).status);
      if (other_statuses.back() == wire::kDone) other.Collect(client->AreaOf(plane));
    }
  }
  ExpectExactDecode();
  EXPECT_EQ(std::ranges::count(other_statuses, wire::kFailed), 1);
  EXPECT_EQ(other_statuses[5], wire::kFailed);
  // The other stream lacks frame 5, which frame 6 refers to: it decodes up to there exactly.
  const std::vector<uint8_t> decoded =
      rig::ffmpeg::Decode(rig::ffmpeg::Codec::kH264, other.Stream());
  const size_t frame = other.frame_size();
  ASSERT_GE(decoded.size(), 5 * frame);
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 5 * frame, other_source.begin()));
}

/// The three left MB columns never change; the rest of the picture changes every frame.
std::vector<uint8_t> LeftColumnsStatic(uint32_t width, uint32_t height, uint32_t n) {
  constexpr uint32_t kStaticWidth = 48;
  std::vector<uint8_t> frame(width * height * 3 / 2, 128);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      frame[y * width + x] = static_cast<uint8_t>(x * 3 + y * 5 + (x < kStaticWidth ? 0 : 7 * n));
  }
  return frame;
}

// Static areas through the host: each skipped MB is flagged by the ReconChroma unit, three
// frames of flags make a map (a block is static when skipped in two of them, and lowered when at
// least half of its neighbours are static), and each frame with a new map lowers it by the
// static-area step, which grows by 4 a map while few lowered MBs still have coefficients. With
// selection 2 the static-area task makes the maps from the flags handed to it, with the same
// result.
class AvcStaticAreas : public AvcScenario, public testing::WithParamInterface<uint32_t> {
 protected:
  /// What the encoder CPUs were given for each frame.
  struct Frames {
    std::vector<int32_t> lowered;  ///< MbInput's LowerDeltaQP.
    std::vector<uint32_t> modes, mb_input_modes;
    std::vector<uint32_t> static_counts;  ///< MotionEst's lowered MBs.
  };

  /// Starts the client at `non_droppable_rate` of 30 frames a second and encodes `frames` frames
  /// whose three left MB columns never change.
  Frames EncodeStaticColumns(uint32_t frames, uint32_t non_droppable_rate) {
    StartStaticAreas(non_droppable_rate);
    const uint32_t modulation = avc::kMbInputBlock + offsetof(avc::MbInputBlock, qp_modulation);
    rig::Storage& units = image.encoder();
    Frames result;
    for (uint32_t n = 0; n < frames && !HasFatalFailure(); ++n) {
      EncodeOne(n, LeftColumnsStatic(width(), height(), n));
      result.lowered.push_back(static_cast<int32_t>(
          units.Peek32(modulation + offsetof(avc::QpModulationData, LowerDeltaQP))));
      result.modes.push_back(MotionEst(offsetof(avc::MotionEstBlock, map_mode)));
      result.mb_input_modes.push_back(
          units.Peek32(modulation + offsetof(avc::QpModulationData, mode)));
      result.static_counts.push_back(MotionEst(offsetof(avc::MotionEstBlock, static_mb_count)));
    }
    return result;
  }
  /// Fixed QPs 22, 27 and 31, one IDR at the start, the static-area selection of the test.
  void StartStaticAreas(uint32_t non_droppable_rate = 0xCDCDCDCD) {
    Start({.rate_control_flag = 2,
           .qp = {22, 27, 31},
           .idr_period = 100,
           .non_droppable_rate = non_droppable_rate,
           .qp_modulation = true,
           .static_areas = GetParam()});
    EXPECT_EQ(InitStatus(), wire::kDone);
  }
  uint32_t MotionEst(size_t offset) {
    return image.encoder().Peek32(avc::kMotionEstFeatures + 4 + static_cast<uint32_t>(offset));
  }
  /// Columns 0 to 2, and column 3 in the top and bottom rows, whose neighbours are half static.
  void ExpectColumnsMap() {
    constexpr uint32_t kMap[6] = {0xF, 0x7, 0x7, 0x7, 0x7, 0xF};
    for (uint32_t row = 0; row < 6; ++row)
      EXPECT_EQ(image.encoder().Peek32(avc::kLowerQpMap + 4 * row), kMap[row]) << "row " << row;
  }
};

TEST_P(AvcStaticAreas, GetALowerQpThatGrowsWithEveryMap) {
  const Frames frames = EncodeStaticColumns(13, 0xCDCDCDCD);
  ASSERT_FALSE(HasFatalFailure());
  ExpectExactDecode();
  // Maps at frames 3, 6, 9 and 12, from the flags of the three frames before each. Frame 0's
  // empty map has the QP change from the default 26 to 22.
  EXPECT_THAT(frames.modes, ElementsAreArray({1u, 0u, 0u, 1u, 0u, 0u, 1u, 0u, 0u, 1u, 0u, 0u, 1u}));
  EXPECT_EQ(frames.mb_input_modes, frames.modes) << "MbInput takes the map mode with LowerDeltaQP";
  EXPECT_THAT(frames.lowered, ElementsAreArray({-4, 0, 0, 0, 0, 0, 4, 0, 0, 8, 0, 0, 12}));
  ExpectColumnsMap();
  // The map lowered 20 MBs, of which the two in column 3 had coefficients.
  EXPECT_EQ(frames.static_counts.back(), 20u);
  EXPECT_EQ(MotionEst(offsetof(avc::MotionEstBlock, low_qp_mb_count)), 2u);
}

// At 15 of 30 frames a second only every second frame is a reference. The frame before each
// reference frame is sampled (1, 3, 5, ...) and each reference frame may take a map; worked out
// by hand, a window of three samples stands behind frames 6, 12 and 18 (samples 1-5, 7-11,
// 13-17), which get the map of the test above, and the reference frames between them get none
// and no lower QP. The step grows by 4 with each map sent: 0, 4, 8.
TEST_P(AvcStaticAreas, AtHalfTheFrameRateFollowTheReferenceFrames) {
  constexpr uint32_t kFrames = 19;
  const Frames frames = EncodeStaticColumns(kFrames, 15);
  ASSERT_FALSE(HasFatalFailure());
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), kFrames);
  for (uint32_t n = 0; n < kFrames; ++n)
    EXPECT_EQ(slices[n].fields.at("nal_ref_idc") != 0, n % 2 == 0) << "frame " << n;
  std::vector<uint32_t> expected_modes(kFrames, 0), expected_counts(kFrames, 0);
  std::vector<int32_t> expected_lowered(kFrames, 0);
  for (const uint32_t n : {6u, 12u, 18u}) {
    expected_modes[n] = 1;
    expected_counts[n] = 20;
  }
  expected_lowered[12] = 4;
  expected_lowered[18] = 8;
  EXPECT_THAT(frames.modes, ElementsAreArray(expected_modes));
  EXPECT_EQ(frames.mb_input_modes, frames.modes);
  EXPECT_THAT(frames.lowered, ElementsAreArray(expected_lowered));
  EXPECT_THAT(frames.static_counts, ElementsAreArray(expected_counts));
  ExpectColumnsMap();
}

// With frames queued back to back, each map must still be the one of the window just ended. The
// left three MB columns stay still up to frame 8 and the right three from frame 9 on: the window
// of frames 6 to 8 marks the left columns, and that of frames 9 to 11 (the right columns have no
// residual in 10 and 11 only) marks the right ones, mirrored: the map of frame 12 holds columns 5
// to 7, and column 4 in the top and bottom rows.
TEST_P(AvcStaticAreas, TakeTheMapOfTheirLastWindowWithFramesQueued) {
  StartStaticAreas();
  ASSERT_FALSE(HasFailure());
  rig::EncodeLoop loop = AvcLoop(kFirmwareDecides);
  loop.picture = [this](uint32_t n) {
    constexpr uint32_t kSwitch = 9, kStaticWidth = 48;
    std::vector<uint8_t> frame(width() * height() * 3 / 2, 128);
    for (uint32_t y = 0; y < height(); ++y) {
      for (uint32_t x = 0; x < width(); ++x) {
        const bool still = n < kSwitch ? x < kStaticWidth : x >= width() - kStaticWidth;
        frame[y * width() + x] = static_cast<uint8_t>(x * 3 + y * 5 + (still ? 0 : 7 * n));
      }
    }
    return frame;
  };
  const std::vector<uint32_t> statuses = rig::EncodeHeld(loop, 13);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 13);
  ExpectExactDecode();
  constexpr uint32_t kMap[6] = {0xF0, 0xE0, 0xE0, 0xE0, 0xE0, 0xF0};
  for (uint32_t row = 0; row < 6; ++row)
    EXPECT_EQ(image.encoder().Peek32(avc::kLowerQpMap + 4 * row), kMap[row]) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Selection, AvcStaticAreas, testing::Values(1u, 2u),
                         [](const auto& info) { return info.param == 1 ? "Own" : "Task"; });

/// The left half changes every frame with noise; the right half is one flat grey.
std::vector<uint8_t> RightHalfFlat(uint32_t width, uint32_t height, uint32_t n) {
  std::vector<uint8_t> frame(width * height * 3 / 2, 128);
  uint32_t state = 0x9E3779B9u * (n + 1);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width / 2; ++x) {
      state = state * 1664525u + 1013904223u;
      frame[y * width + x] = static_cast<uint8_t>(state >> 24);
    }
  }
  return frame;
}

// Flat areas under rate control, 1 Mb/s (bpp 1.81: threshold 16, floors 13 and 16): MbInput gives
// each MB its QP by the frame's tables and lowers the flat ones further, CAVLC reports what it
// coded of them, and the controller's statistics and next blocks follow from those figures.
//
// Worked out by hand: table A has seven thresholds (count A 7), all above the flat half's variance
// 0 and below the noise's, so the 24 flat MBs get QP - 7 - FlatAreasDeltaQP, never below
// min(QP - 7, floor), and the rest the frame QP. The IDR's flat MBs cost 24 x 3,088 bits (ue(25),
// the alignment, 384 samples); the P frames skip them (0 bits). After a P frame the delta grows by
// QP - previous QP: rate control keeps QP 20 to frame 8 [tried], then raises it by one a frame.
TEST_F(AvcScenario, FlatAreasGetTheirQpFiguresFromWhatWasCoded) {
  const std::vector<std::byte> video = FlatAreaClient();
  client->Init(kClient, wire::kCodecH264, video);
  client->AwaitCompletions(2);
  ASSERT_EQ(InitStatus(), wire::kDone);
  namespace avc = wire::avc;
  rig::Storage& units = image.encoder();
  const auto cavlc = [&units](size_t offset) {
    return units.Peek32(avc::kCavlcBlock + static_cast<uint32_t>(offset));
  };
  const auto modulation = [&units](size_t offset) {
    return static_cast<int32_t>(units.Peek32(avc::kMbInputBlock +
                                             offsetof(avc::MbInputBlock, qp_modulation) +
                                             static_cast<uint32_t>(offset)));
  };
  constexpr uint32_t kFrames = 16;
  std::vector<uint32_t> counts, bits, qp_sums;
  std::vector<int32_t> deltas, floors;
  for (uint32_t n = 0; n < kFrames; ++n) {
    const std::vector<uint8_t> picture = RightHalfFlat(width(), height(), n);
    ASSERT_NO_FATAL_FAILURE(EncodeOne(n, picture));
    counts.push_back(cavlc(offsetof(avc::CavlcBlock, flat_mb_count)));
    bits.push_back(cavlc(offsetof(avc::CavlcBlock, flat_mb_bits)));
    qp_sums.push_back(cavlc(offsetof(avc::CavlcBlock, sum_mb_qps)));
    deltas.push_back(modulation(offsetof(avc::QpModulationData, FlatAreasDeltaQP)));
    floors.push_back(modulation(offsetof(avc::QpModulationData, flat_qp_floor)));
  }
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), kFrames);
  std::vector<int64_t> qps;
  for (const auto& slice : slices) qps.push_back(26 + slice.fields.at("slice_qp_delta"));
  EXPECT_THAT(qps, ElementsAreArray<int64_t>(
                       {20, 20, 20, 20, 20, 20, 20, 20, 20, 21, 22, 23, 24, 25, 26, 27}));
  EXPECT_THAT(counts, testing::Each(24u));
  std::vector<uint32_t> flat_bits(kFrames, 0);
  flat_bits[0] = 24 * 3088;
  EXPECT_EQ(bits, flat_bits);
  // The floor min(QP - 7, 13 for the IDR, 16 for P), and the delta from frame 9 on.
  EXPECT_THAT(floors,
              ElementsAreArray({13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 16, 16, 16, 16, 16}));
  EXPECT_THAT(deltas, ElementsAreArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}));
  // 24 x QP + 24 x the flat QP: 20 and 13 to frame 8, then 21/14, 22/15, 23/16 and 16 on.
  EXPECT_THAT(qp_sums, ElementsAreArray({792u, 792u, 792u, 792u, 792u, 792u, 792u, 792u, 792u, 840u,
                                         888u, 936u, 960u, 984u, 1008u, 1032u}));

  const rig::HostLog& log = image.host().log();
  for (
      const std::string& line : {
          // The IDR: 24 x 7 below QP over three frames of 48 MBs; 74,112 of 148,296 bits.
          "flatAreaDebug PipeDone: F 0 qp 20 avgqp 16.50 avgDeltaQps  1.17 decFlatAreasDeltaQP 0\n",
          "flatAreaDebug PipeDone: F 0 FlatMBCount (24/48=50.00%) FlatMBBits (74112/148296=49.98%) "
          "EncCommParams.FlatAreasDeltaQP 0\n",
          "flatAreaDebug PipeDone: F 0 qp 20 avgQpDevThreshold 16.0000 avgDeltaQps 1.1667 "
          "decFlatAreasDeltaQP 0\n",
          "flatAreaDebug PipeDone: F 0 3 20 FlatMBCount 24 FlatMBBits 74112 FlatAreasDeltaQP 0\n",
          "flatAreaDebug PipeDone: F 0 qp 20 prevqp 26 MaxSSDYForFlatAreas 0 "
          "BaseMaxSSDYForFlatAreas 0\n",
          // A P frame: no decrease is worked out, and the flat MBs cost nothing.
          "flatAreaDebug PipeDone: F 9 qp 21 avgqp 17.50 avgDeltaQps  0.00 decFlatAreasDeltaQP 0\n",
          "flatAreaDebug PipeDone: F 9 1 21 FlatMBCount 24 FlatMBBits 0 FlatAreasDeltaQP 1\n",
          "flatAreaDebug pipe start: F 9 qp 21 prevqp 20 totalLowQPMB 0 LowerDeltaQP 0 "
          "uAveQPDecrease 0\n",
          "sumMbQps 840\n",
      })
    EXPECT_TRUE(log.Contains(line)) << line;
}

// An intra frame's SNR mode, 1 or more, codes it without the flat-area and extreme-luma
// modulation, and the frames after it stay so until an intra frame of a lower mode gives the
// client's switches of INIT back; a P frame's mode changes nothing. MbInput sees the switches as
// bits 7 and 8 of its second feature word, and lowers the flat half's 24 MBs only with bit 7.
TEST_F(AvcScenario, AnSnrModeIntraFrameTurnsFlatAreasOffUntilAnIntraFrameBelowModeOne) {
  std::vector<std::byte> video = FlatAreaClient();
  reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(video.data())->bPerceptualQualityOptimization = 1;
  client->Init(kClient, wire::kCodecH264, video);
  client->AwaitCompletions(2);
  ASSERT_EQ(InitStatus(), wire::kDone);

  constexpr uint32_t kIntra = 0, kP = 1;
  struct Frame {
    uint32_t type;
    int32_t snr_mode;
    bool modulated;
  };
  constexpr Frame kFrames[] = {
      {kFirmwareDecides, 1, false},  // The IDR.
      {kP, 0, false},
      {kIntra, 0, true},
      {kP, 3, true},
      {kIntra, 2, false},
      {kIntra, -1, true},
  };
  rig::Storage& units = image.encoder();
  for (uint32_t n = 0; n < std::size(kFrames); ++n) {
    const Frame& frame = kFrames[n];
    const std::vector<uint8_t> picture = RightHalfFlat(width(), height(), n);
    source.insert(source.end(), picture.begin(), picture.end());
    std::vector<std::byte> record = stream->EncodeRecord(n, picture, frame.type);
    reinterpret_cast<wire::CCENDROControllerAvcEncodeCmd*>(record.data())->picture.snr_mode =
        frame.snr_mode;
    const uint32_t plane = client->Encode(kClient, wire::kCodecH264, std::move(record));
    client->AwaitCompletions(client->completions().size() + 1, 1s);
    ASSERT_EQ(client->For(plane).at(0).status, wire::kDone) << "frame " << n;
    stream->Collect(client->AreaOf(plane));
    const uint32_t features =
        units.Peek32(avc::kMbInputBlock + offsetof(avc::MbInputBlock, second_features));
    EXPECT_EQ(avc::second_feature::kFlatAreas.in(features), frame.modulated) << "frame " << n;
    EXPECT_EQ(avc::second_feature::kExtremeLuma.in(features), frame.modulated) << "frame " << n;
    EXPECT_EQ(units.Peek32(avc::kCavlcBlock + offsetof(avc::CavlcBlock, flat_mb_count)),
              frame.modulated ? 24u : 0u)
        << "frame " << n;
  }
  ExpectExactDecode();
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), std::size(kFrames));
  for (uint32_t n = 0; n < std::size(kFrames); ++n)
    EXPECT_EQ(slices[n].fields.at("slice_type") % 5, kFrames[n].type == kP ? 0 : 2)
        << "frame " << n;
}

/// Reads a slice-header record of the encoder CPUs, whose bytes carry their bits reversed.
class ReversedBits {
 public:
  ReversedBits(rig::Storage& storage, uint32_t address) : storage_(storage), address_(address) {}
  uint32_t Read(unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++position_) {
      const uint32_t word = storage_.Peek32(address_ + position_ / 32 * 4);
      const uint32_t byte = word >> (position_ % 32 / 8 * 8) & 0xFF;
      value = value << 1 | (byte >> (position_ % 8) & 1);
    }
    return value;
  }
  uint32_t ReadExpGolomb() {
    unsigned zeros = 0;
    while (Read(1) == 0) ++zeros;
    return (1u << zeros) - 1 + Read(zeros);
  }

 private:
  rig::Storage& storage_;
  uint32_t address_;
  uint32_t position_ = 0;
};

// The client's option bytes reach the encoder CPUs as single feature bits: +11266 is bit 0 of
// the feature word and +11267 bit 9 of the second; +11013 and +11014 (bits 18 and 8) count as
// set whatever their value. The cost-table option hands MbInput its second block, and firmware
// slice headers give CAVLC one record a slice: the NAL byte, first_mb_in_slice, the header.
class AvcOptionBytes : public AvcScenario, public testing::WithParamInterface<bool> {};

TEST_P(AvcOptionBytes, ReachTheEncoderCpusAsTheirOwnFeatureBits) {
  const bool second_byte = GetParam();
  image.Boot();
  client.emplace(image.host());
  stream.emplace(image.memory(), AvcStream::Settings{.rate_control_flag = 2, .slice_rows = 2});
  client->Config(kClient, wire::kCodecH264, config);
  std::vector<std::byte> video = stream->VideoParameters();
  auto& parameters = *reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(video.data());
  parameters.bEnableLamdaMod = second_byte ? 0 : 1;
  parameters.variance_modulation = second_byte ? 1 : 0;
  parameters.mcpu_feature_bit18 = 2;
  parameters.bSkipThrdEn = 2;
  parameters.bAlternateMode = 1;
  parameters.firmware_headers = 1;
  client->Init(kClient, wire::kCodecH264, video);
  client->AwaitCompletions(2);
  ASSERT_EQ(InitStatus(), wire::kDone);
  Encode(2);
  ExpectExactDecode();

  namespace avc = wire::avc;
  rig::Storage& units = image.encoder();
  const uint32_t features = units.Peek32(avc::kMbInputFeatures);
  const uint32_t second = units.Peek32(avc::kMbInputBlock);
  constexpr uint32_t kChecked = 1u << 0 | 1u << 8 | 1u << 9 | 1u << 12 | 1u << 18 | 1u << 19;
  EXPECT_EQ(features & kChecked, (second_byte ? 0u : 1u) | 1u << 8 | 1u << 12 | 1u << 18);
  EXPECT_EQ(second & 1u << 9, second_byte ? 1u << 9 : 0u);

  EXPECT_EQ(units.Peek32(avc::kMbInputCostBlock), features);
  EXPECT_EQ(
      units.Peek32(avc::kMbInputCostBlock + offsetof(avc::MbInputCostBlock, visible_width_in_mbs)),
      128u / 16);
  const uint32_t modulation = avc::kMbInputBlock + offsetof(avc::MbInputBlock, qp_modulation);
  for (uint32_t i = 0; i < sizeof(avc::QpModulationData); i += 4)
    EXPECT_EQ(
        units.Peek32(avc::kMbInputCostBlock + offsetof(avc::MbInputCostBlock, qp_modulation) + i),
        units.Peek32(modulation + i))
        << "QP modulation byte " << i;

  // The last frame is a reference P: nal_ref_idc 1, type 1. Slices start at rows 0, 2 and 4, MBs
  // 0, 16 and 32.
  EXPECT_EQ(units.Peek32(avc::kCavlcBlock + offsetof(avc::CavlcBlock, header_records)), 3u);
  EXPECT_EQ(units.Peek32(avc::kCavlcBlock + offsetof(avc::CavlcBlock, firmware_headers)), 1u);
  constexpr uint32_t kFirstMbs[3] = {0, 16, 32};
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 6u);
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t record = avc::kCavlcBlock + offsetof(avc::CavlcBlock, records) + 68 * k;
    ReversedBits bits(units, record + 4);
    EXPECT_EQ(bits.Read(8), 0x21u) << "record " << k;
    EXPECT_EQ(bits.ReadExpGolomb(), kFirstMbs[k]) << "record " << k;
    // Then the header as the stream carries it.
    EXPECT_EQ(bits.ReadExpGolomb(), slices[3 + k].fields.at("slice_type")) << "record " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Byte, AvcOptionBytes, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

// A client whose picture has no luma rows or no luma columns, whatever its sequence parameters
// say: its frames are refused as after any failed INIT.
class AvcEmptyPictures : public AvcScenario, public testing::WithParamInterface<bool> {};

TEST_P(AvcEmptyPictures, FailInitAndTheirFramesAreRefused) {
  image.Boot();
  client.emplace(image.host());
  stream.emplace(image.memory(), AvcStream::Settings{});
  client->Config(kClient, wire::kCodecH264, config);
  std::vector<std::byte> bytes = stream->VideoParameters();
  auto& video = *reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(bytes.data());
  (GetParam() ? video.ui32Height : video.ui32Width) = 0;
  client->Init(kClient, wire::kCodecH264, bytes);
  client->AwaitCompletions(2);
  EXPECT_EQ(InitStatus(), wire::kInvalidParameters);
  EXPECT_THAT(Encode(2), ElementsAreArray({wire::kInvalidParameters, wire::kInvalidParameters}));
}

INSTANTIATE_TEST_SUITE_P(Without, AvcEmptyPictures, testing::Bool(),
                         [](const auto& info) { return info.param ? "Rows" : "Columns"; });

TEST_F(AvcScenario, HeaderBufferTooSmallFailsInitAndLaterFramesAreRefused) {
  Start({.header_buffer_size = 8});
  EXPECT_EQ(InitStatus(), wire::kHeaderBufferTooSmall);
  const std::vector<uint32_t> statuses = Encode(2);
  EXPECT_THAT(statuses, ElementsAreArray({wire::kInvalidParameters, wire::kInvalidParameters}));
}

}  // namespace

class AvcRestarts : public AvcScenario, public testing::WithParamInterface<bool> {
 protected:
  // 14 MB rows in slices of 5 and contexts of 6: the frame restarts once, at row 6.
  void StartWithOutputBuffer(uint32_t size) {
    Start({.height = 224,
           .rate_control_flag = 2,
           .separate_lrme = GetParam(),
           .context_rows = 4,
           .slice_rows = 5,
           .coded_buffer_size = size});
  }
};

TEST_P(AvcRestarts, ARestartInsideASliceStartsOneAndItsPaddingIsDropped) {
  // 14 MB rows of 8 MBs in slices of 5 rows; contexts of 4 rows, which the pipe raises to its
  // least of 6, so the frame restarts at row 6 inside the second slice and finishes in one more.
  Start({.height = 224,
         .rate_control_flag = 2,
         .separate_lrme = GetParam(),
         .context_rows = 4,
         .slice_rows = 5});
  ASSERT_EQ(InitStatus(), wire::kDone);
  // Bytes that no slice wrote: a pad left in the stream breaks the decode.
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i) {
    const auto bytes = image.memory().Bytes(stream->coded_buffer(i), 64 * 1024);
    std::ranges::fill(bytes, std::byte{0x5A});
  }
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  EXPECT_EQ(image.encoder().counts().avc_pipe_runs, 8u);
  ExpectExactDecode();
  if (GetParam()) ExpectLowResolutionPassesInTwoParts(4);
  const auto slices = SliceHeaders();
  ASSERT_EQ(slices.size(), 16u);
  constexpr int64_t kFirstMbs[] = {0, 40, 48, 80};
  for (size_t i = 0; i < slices.size(); ++i)
    EXPECT_EQ(slices[i].fields.at("first_mb_in_slice"), kFirstMbs[i % 4]) << i;
}

// The run after a restart writes behind the first run's bytes and its padding: it is given only
// what is left of the output buffer, so a frame too large for it fails without writing past it.
TEST_P(AvcRestarts, ARestartedFrameLargerThanItsBufferStaysInside) {
  // The first run's 18,549 bytes, padded to 18,560 for the run after it, and 1,000 more.
  constexpr uint32_t kSize = 18'560 + 1'000;
  constexpr std::byte kGuard{0x5A};
  StartWithOutputBuffer(kSize);
  ASSERT_EQ(InitStatus(), wire::kDone);
  const uint32_t whole = base::AlignUp(kSize, rig::HostMemory::kPageSize);
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i)
    std::ranges::fill(image.memory().Bytes(stream->coded_buffer(i), whole), kGuard);
  // The intra frame is all PCM: its first run of 6 rows fits, the 8 rows after it do not. Had the
  // second run been given the buffer's size, or that less the first run's bytes alone, it would
  // have written past the end.
  EXPECT_THAT(Encode(1), ElementsAreArray({wire::kOutputTooSmall}));
  EXPECT_EQ(image.encoder().counts().avc_pipe_runs, 2u);
  const auto bytes = image.memory().Bytes(stream->coded_buffer(0), whole);
  EXPECT_TRUE(
      std::all_of(bytes.begin() + kSize, bytes.end(), [&](std::byte b) { return b == kGuard; }));
  EXPECT_NE(bytes[kSize - 1], kGuard);
}

// The second run of that frame is 24,729 bytes: a buffer that holds both runs but not the padding
// between them cuts the second run short, and the frame fails though the two runs' sizes fit.
TEST_P(AvcRestarts, ARestartedFrameThatFitsOnlyWithoutItsPaddingFails) {
  constexpr uint32_t kFirst = 18'549, kPadding = 11, kSecond = 24'729;
  constexpr uint32_t kSize = kFirst + kSecond + kPadding / 2;
  StartWithOutputBuffer(kSize);
  ASSERT_EQ(InitStatus(), wire::kDone);
  EXPECT_THAT(Encode(1), ElementsAreArray({wire::kOutputTooSmall}));
  EXPECT_EQ(image.encoder().counts().avc_pipe_runs, 2u);
  board.RunFor(10ms);  // The log line reaches the host some time after the answer.
  EXPECT_TRUE(image.host().log().Contains("bitstream size overflow, buffer size: 43283"));
}

INSTANTIATE_TEST_SUITE_P(LowResolutionSearch, AvcRestarts, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Separate" : "InThePipe"; });

// A separate low-resolution pass that overlaps the pipe (rate control on the coder's bits keeps
// the overlap on) has started the next frame when the pipe restarts this one: the pass takes
// that start back and runs the restarted frame first, so every frame finishes, each part in its
// own frame's context.
TEST_F(AvcScenario, AnOverlappingLowResolutionPassComesBackToARestartedFrame) {
  image.Boot();
  client.emplace(image.host());
  stream.emplace(image.memory(),
                 AvcStream::Settings{.height = 224, .separate_lrme = true, .context_rows = 4});
  client->Config(kClient, wire::kCodecH264, config);
  std::vector<std::byte> video = stream->VideoParameters();
  reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(video.data())->bUseCAVLCBits = 1;
  client->Init(kClient, wire::kCodecH264, video);
  client->AwaitCompletions(2);
  ASSERT_EQ(InitStatus(), wire::kDone);
  const std::vector<uint32_t> statuses = Encode(4);
  EXPECT_EQ(std::ranges::count(statuses, wire::kDone), 4);
  EXPECT_EQ(image.encoder().counts().avc_pipe_runs, 8u);
  ExpectExactDecode();
}
