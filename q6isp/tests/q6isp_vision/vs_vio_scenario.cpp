// The VIO filter on the vision test image: the host's commands through the filter's command rows,
// frames of the video flow's VIO output, and the output buffers judged against the host's layout
// and the key-point model. Then hostile lists, descriptors, channels and output buffers: each
// logs, touches nothing outside its buffers, and the next good frame is processed.
#include <array>
#include <cstring>
#include <vector>

#include "q6isp/tests/q6isp_vision/vs_scenario.h"

namespace {

namespace wire = q6isp::wire;
using vs_test::VisionFilters;

constexpr uint32_t kChannel = 1;
constexpr uint32_t kWidth = 480, kHeight = 260, kStride = 1024;
constexpr unsigned kPlane = 2;
constexpr uint32_t kOperationId = 7;
constexpr uint32_t kBlobOffset = 576;
constexpr std::array<std::array<uint32_t, 2>, 4> kFeatures{
    {{45, 33}, {130, 77}, {305, 150}, {425, 201}}};

/// The key-point configuration of the VIO case: 480 × 260, tiles 88 × 44, cells 40 × 40,
/// counts 11 × 5, every threshold 10,000.
wire::sCIspGeneralProcessGCPrimConf_MalvorResKey KeyPointRecord() {
  wire::sCIspGeneralProcessGCPrimConf_MalvorResKey c{};
  c.control = 0x2;  // Bit 1: key points.
  c.width = kWidth;
  c.height = kHeight;
  c.reserved12 = 4;
  c.enable = 1;
  // Mode A: 9 in bits 5-8, bits 9 (the block image alone, no table over the grid) and 10; mode
  // B as the NCC filter programs it.
  c.modeA = 9u << 5 | 1u << 9 | 1u << 10;
  c.modeB = 1u | 1u << 6 | 3u << 8 | 16u << 13;
  c.keyThreshold0 = c.keyThreshold1 = 20;  // 68, 70: the tile grid's origin.
  c.keyLimit0 = 88;                        // 72, 74: the tile size.
  c.keyLimit1 = 44;
  for (uint16_t& t : c.kernel) t = 10'000;  // 76-124: the 25 tile thresholds.
  c.resizeStepX = c.resizeStepY = 20;       // 140, 142: the cell grid's origin.
  c.resizeWidth = c.resizeHeight = 40;      // 144, 146: the cell size.
  c.resizePhase0 = 11;                      // 148, 150: the cell counts.
  c.resizePhase1 = 5;
  return c;
}

std::vector<std::byte> OperationList(uint32_t id = kOperationId) {
  wire::sCIspVisionOperationEntry entry{};
  entry.index = id;
  entry.type = 9;
  entry.config = KeyPointRecord();
  return vs_test::List(&entry, 1);
}

wire::sCIspVisionRunEntry Action(uint32_t operation = kOperationId) {
  wire::sCIspVisionRunEntry a{};
  a.operation = operation;
  a.descriptorCount = 7;
  for (auto& d : a.descriptors) d.buffer = 0x7FFF'FFFF;
  a.descriptors[0] = {.buffer = 0,
                      .offset = 0,
                      .stride = kStride,
                      .height = kHeight,
                      .width = kWidth,
                      .pixelFormat = 4};
  a.descriptors[2] = {
      .buffer = 2, .offset = 64, .stride = 1024, .height = 1, .width = 1024, .pixelFormat = 8};
  a.descriptors[6] = {
      .buffer = 6, .offset = 0, .stride = 64, .height = 1, .width = 64, .pixelFormat = 8};
  return a;
}

std::vector<std::byte> ActionList(const wire::sCIspVisionRunEntry& action = Action()) {
  return vs_test::List(&action, 1);
}

class VioFilter : public VisionFilters {
 protected:
  /// The set-up of channel 1: sizes, lists, the output pool, the plane and the enable.
  void SetUpChannel() {
    ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_BLOB_SIZE, kChannel, {2'900}), 0u);
    ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_META_RESERVE, kChannel, {500, 1'000}), 0u);
    ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_GET_OUTPUT_SIZE, kChannel, {0}), 0u);
    EXPECT_EQ(StagedWord(12), 7'104u);
    ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigOperationList, OperationList()), 0u);
    ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList()), 0u);
    ASSERT_EQ(Step("vspool", kChannel, 4, 7'104), 0u);
    plane_ = Step("vspyr", kPlane, kStride, kHeight);
    ASSERT_NE(plane_, 0u);
    FillPlane();
    ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_ENABLE, kChannel, {1}), 0u);
  }

  /// 16-bit 1,000 everywhere but the four features of 9,000.
  void FillPlane() {
    const std::span<std::byte> bytes = Bytes(plane_, uint64_t{kStride} * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kStride / 2; ++x) {
        uint16_t v = x < kWidth ? 1'000 : static_cast<uint16_t>(x * 7 + y);
        for (const auto& f : kFeatures) {
          if (f[0] == x && f[1] == y) v = 9'000;
        }
        std::memcpy(bytes.data() + y * kStride + 2 * x, &v, 2);
      }
    }
  }

  /// Posts frame `n` and takes its output: the output's bus address, 0 when none came.
  uint64_t Frame(uint32_t n) {
    EXPECT_EQ(Step("vsframe", kChannel, n, kPlane), 0u);
    return Step("vstake", kChannel);
  }

  /// The figures of one output.
  void ExpectOutput(uint64_t out, uint32_t n) {
    ASSERT_NE(out, 0u) << "frame " << n;
    const std::array<uint32_t, 16> head{1,  n,   4,   7'104, 0,     0,     0,     0,
                                        64, 512, 576, 2'944, 3'520, 2'560, 6'080, 1'024};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(Read32(out + 4 * i), head[i]) << i;
    EXPECT_EQ(Read32(out + 64), 6u);
    EXPECT_EQ(Read32(out + 68), 0xFFFF'FFFFu);
    const std::span<std::byte> dump = Bytes(out + 6'080, 1'024);
    EXPECT_EQ(std::memcmp(dump.data(), Bytes(plane_, 1'024).data(), 1'024), 0);
  }

  /// The key-point model's results in the blob: the count at its start, the words x | y << 11
  /// from blob + 64 in cell raster order.
  void ExpectKeyPoints(uint64_t out, uint32_t count) {
    EXPECT_EQ(Read32(out + kBlobOffset), count);
    for (size_t k = 0; k < count && k < kFeatures.size(); ++k) {
      EXPECT_EQ(Read32(out + kBlobOffset + 64 + 4 * k), kFeatures[k][0] | kFeatures[k][1] << 11)
          << k;
    }
  }

  uint64_t plane_ = 0;
};

TEST_F(VioFilter, ChannelSetUpPostInitialisesOnceAndEachFrameFillsItsOutput) {
  EXPECT_EQ(Step("vsvio", 0), 0u) << "nothing is set up before a channel is enabled";
  SetUpChannel();
  EXPECT_EQ(Step("vsvio", 0), 1u);
  EXPECT_NE(debug.Find("FlowVioIspEngVioClient"), std::nullopt);
  // Three managers of its own besides the eight every client has.
  EXPECT_NE(debug.Find("FlowVioIspEngVioClient_Reg10"), std::nullopt);
  EXPECT_EQ(debug.Find("FlowVioIspEngVioClient_Reg11"), std::nullopt);
  // A second channel enabled makes nothing more.
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_ENABLE, 2, {1}), 0u);
  for (uint32_t n = 0; n < 3; ++n) ExpectOutput(Frame(100 + n), 100 + n);
  // A threshold for every key-point operation of the channel, and the frame rate untouched.
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM, kChannel, {0xFFFF'FFFF, 45'000}), 0u);
  const uint64_t out = Frame(200);
  ASSERT_NE(out, 0u);
  EXPECT_EQ(Read32(out + 64), 6u);
  EXPECT_EQ(Read32(out + 68), 45'000u);
  EXPECT_EQ(Step("vsnccrec", 0, 0), Step("vsnccrec", 0, 0)) << "the harness answers";
  // Disabling both channels gives everything back.
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_ENABLE, 2, {0}), 0u);
  EXPECT_EQ(Step("vsvio", 0), 1u);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_ENABLE, kChannel, {0}), 0u);
  EXPECT_EQ(Step("vsvio", 0), 0u);
  (void)Step("vstake", 9);  // Lets go of the last output.
  EXPECT_EQ(Step("vsvio", 1), 4u) << "every output buffer back in its pool";
  EXPECT_EQ(Step("vsvio", 2), 8u) << "every metadata buffer back in its pool";
  EXPECT_EQ(debug.Find("FlowVioIspEngVioClient"), std::nullopt);
  // A disabled channel's frames are released unposted.
  EXPECT_EQ(Frame(300), 0u);
}

// The key-point model's words and count in the blob; a threshold above every response finds none.
TEST_F(VioFilter, KeyPointsOfTheModelLandInTheBlob) {
  SetUpChannel();
  ExpectKeyPoints(Frame(1), 4);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM, kChannel, {0xFFFF'FFFF, 45'000}), 0u);
  ExpectKeyPoints(Frame(2), 0);
}

TEST_F(VioFilter, HostileListsDescriptorsChannelsAndOutputsAreRefusedOrDropped) {
  SetUpChannel();
  ExpectOutput(Frame(1), 1);
  // A list of 70,000 entries in 64 bytes: refused, the old list kept.
  std::vector<std::byte> huge(64);
  const uint32_t count = 70'000;
  std::memcpy(huge.data(), &count, 4);
  EXPECT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, huge), 1u);
  EXPECT_EQ(Config(kChannel, wire::kCIspVioConfigOperationList, huge), 1u);
  ExpectOutput(Frame(2), 2);
  // A size word beyond the record: the list is taken only as far as the record reaches, so a
  // whole list is taken and a cut one refused.
  EXPECT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList(), 100'000), 0u);
  std::vector<std::byte> cut = ActionList();
  const uint32_t whole = static_cast<uint32_t>(cut.size());
  cut.resize(100);
  EXPECT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, cut, whole), 1u);
  ExpectOutput(Frame(3), 3);
  // A descriptor leaving the blob, an operation outside the tables: the frame is dropped.
  wire::sCIspVisionRunEntry outside = Action();
  outside.descriptors[2].offset = 2'000;
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList(outside)), 0u);
  EXPECT_EQ(Frame(4), 0u);
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList(Action(300))), 0u);
  EXPECT_EQ(Frame(5), 0u);
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigOperationList, OperationList(300)), 0u);
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList()), 0u);
  EXPECT_EQ(Frame(6), 0u);
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigOperationList, OperationList()), 0u);
  // An input descriptor larger than the plane.
  wire::sCIspVisionRunEntry tall = Action();
  tall.descriptors[0].height = kHeight + 1;
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList(tall)), 0u);
  EXPECT_EQ(Frame(7), 0u);
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigActionList, ActionList()), 0u);
  ExpectOutput(Frame(8), 8);
  // Channel 9.
  EXPECT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_BLOB_SIZE, 9, {64}), 1u);
  EXPECT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_ENABLE, 9, {1}), 1u);
  EXPECT_EQ(Config(9, wire::kCIspVioConfigActionList, ActionList()), 1u);
  // Output buffers of 4,096 bytes hold no output of 7,104: dropped.
  ASSERT_EQ(Step("vspool", kChannel, 2, 4'096), 0u);
  EXPECT_EQ(Frame(9), 0u);
  ASSERT_EQ(Step("vspool", kChannel, 4, 7'104), 0u);
  ExpectOutput(Frame(10), 10);
  // An entry at an offset that is no multiple of 4 is read as the host wrote it.
  std::vector<std::byte> unaligned = OperationList();
  unaligned.insert(unaligned.begin() + 8, std::byte{0xEE});
  const uint32_t shifted = 9;
  std::memcpy(unaligned.data() + 4, &shifted, 4);
  ASSERT_EQ(Config(kChannel, wire::kCIspVioConfigOperationList, unaligned), 0u);
  const uint64_t out = Frame(11);
  ExpectOutput(out, 11);
  ExpectKeyPoints(out, 4);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM, kChannel, {0xFFFF'FFFF, 45'000}), 0u);
  ExpectKeyPoints(Frame(12), 0);
}

TEST_F(VioFilter, SizesRoundUpAndAFrameWithoutActionsStillHasItsSections) {
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_BLOB_SIZE, 3, {1}), 0u);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_META_RESERVE, 3, {0, 0}), 0u);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_GET_OUTPUT_SIZE, 3, {0}), 0u);
  EXPECT_EQ(StagedWord(12), 2'688u);  // 64 + 2,048 + 0 + 576.
  ASSERT_EQ(Config(3, wire::kCIspVioConfigOperationList, OperationList()), 0u);
  ASSERT_EQ(Config(3, wire::kCIspVioConfigActionList,
                   vs_test::List<wire::sCIspVisionRunEntry>(nullptr, 0)),
            0u);
  ASSERT_EQ(Step("vspool", 3, 2, 2'688), 0u);
  ASSERT_NE(Step("vspyr", 0, 64, 4), 0u);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_ENABLE, 3, {1}), 0u);
  ASSERT_EQ(Step("vsframe", 3, 42, 0), 0u);
  const uint64_t out = Step("vstake", 3);
  ASSERT_NE(out, 0u);
  const std::array<uint32_t, 16> head{1,  42,  4,   2'688, 0,   0,     0, 0,
                                      64, 512, 576, 64,    640, 2'048, 0, 0};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(Read32(out + 4 * i), head[i]) << i;
  // A plane index of 4 or more drops the frame.
  ASSERT_EQ(Step("vsframe", 3, 43, 4), 0u);
  EXPECT_EQ(Step("vstake", 3), 0u);
  // A dump larger than the plane copies the plane: the section is the plane's 256 bytes.
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_SET_META_RESERVE, 3, {0, 1'000}), 0u);
  ASSERT_EQ(Word(wire::CISP_CMD_CH_VIO_GET_OUTPUT_SIZE, 3, {0}), 0u);
  EXPECT_EQ(StagedWord(12), 3'712u);  // 64 + 2,048 + 1,024 + 576.
  ASSERT_EQ(Step("vspool", 3, 2, 3'712), 0u);
  ASSERT_EQ(Step("vsframe", 3, 44, 0), 0u);
  const uint64_t dumped = Step("vstake", 3);
  ASSERT_NE(dumped, 0u);
  EXPECT_EQ(Read32(dumped + 12), 3'712u);
  EXPECT_EQ(Read32(dumped + 56), 2'688u);
  EXPECT_EQ(Read32(dumped + 60), 256u);
}

}  // namespace
