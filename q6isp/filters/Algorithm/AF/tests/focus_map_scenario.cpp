// The phase-detection filter's focus map at channel level, natively and on arm64: board 196 (the
// one with focus maps), descriptor 3 (pattern kind 3, focus map allowed), AFE frames whose two
// phases see one texture displaced by +3.0 samples in the left half of the window and by -1.5 in
// the right half. The map the filter posts in its result gives each tile's disparity back.
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_map_exchange.h"
#include "rig/devices/camera/afe_unit.h"

namespace {

using focus_test::FocusMapExchange;

constexpr uint32_t kFocusMapBoard = 196;
constexpr uint64_t kDescriptor = 3;
constexpr uint32_t kPatternKind = 3;
/// Descriptor 3's conversion of a disparity into defocus: offset f0 and shift gain f1.
constexpr double kShiftOffset = 0.3, kShiftGain = 2.5;
/// Resampled profile samples a horizontal profile entry (a cell column of 8 pixels) spans.
constexpr double kSamplesPerEntry = 4;
constexpr double kDisparity[2] = {+3.0, -1.5};
constexpr uint32_t kHalf = FocusMapExchange::kColumns / 2;
constexpr uint16_t kLens = 120;
constexpr auto kFrame = std::chrono::microseconds(33333);
constexpr auto kMidExposure = std::chrono::milliseconds(5);

/// The scene's texture along a profile, in entries (cell columns); smooth enough for the linear
/// resampling, varied enough for a sharp correlation peak.
double Texture(double u) {
  return 2000 + 500 * std::sin(1.1 * u) + 400 * std::sin(0.7 * u + 1) + 300 * std::cos(0.35 * u);
}

int32_t Multiple(double value, int32_t of) {
  return of * static_cast<int32_t>(std::lround(value / of));
}

/// The two phase values a cell column sees: the right phase's texture displaced by d / 2 samples,
/// so that the correlation's disparity (-2 x the peak's shift) is d.
struct Phases {
  int32_t left, right;
};

/// The record of a horizontal site: the value word is the site's own phase, p half the difference
/// of the two (the pixel engine rebuilds the other phase as value +- 2p). Values in multiples of 4
/// and p in multiples of 2 survive the profile's scaling exactly.
rig::camera::PackedSiteRecord Record(uint32_t column, Phases& seen) {
  const double d = kDisparity[column < kHalf ? 0 : 1];
  const double left = Texture(column), right = Texture(column + d / 2 / kSamplesPerEntry);
  const bool odd = (column & 1) != 0;  // H1 sites on odd columns, H0 on even ones
  const int32_t value = Multiple(odd ? right : left, 4);
  const int32_t p = Multiple((right - left) / 2, 2);
  seen = odd ? Phases{value - 2 * p, value} : Phases{value, value + 2 * p};
  rig::camera::PackedSiteRecord record{};
  record.phaseWord = static_cast<uint16_t>(static_cast<uint32_t>(p) << 3);
  record.classWord = static_cast<uint16_t>(1024 << 3);
  record.countWord = static_cast<uint16_t>(1024 << 4 | 1);
  record.value = static_cast<uint16_t>(value);
  return record;
}

class FocusMapChannel : public focus_test::FocusScenario {
 protected:
  FocusMapChannel() : FocusScenario(kFocusMapBoard) {}

  void Start() {
    ASSERT_NE(Step("mkfocus", 1) & focus_test::made::kPDAF, 0u);
    ASSERT_EQ(Step("fmwire"), 0u);
    ASSERT_EQ(Step("pdafcfg", 0, kDescriptor, 1), 1u);
    exchange_ = host.memory().Allocate(sizeof(FocusMapExchange));
    FillPlane();
  }

  /// The focus loop: the capture stand-in's frames go to the focus filter, each with the window's
  /// AFE buffer to the phase-detection filter and its result relayed ahead of the statistics.
  void StartLoop() {
    ASSERT_NE(Step("afattach"), 0u);
    ASSERT_EQ(Step("mkfocus", 1) & (focus_test::made::kAF | focus_test::made::kPDAF),
              focus_test::made::kAF | focus_test::made::kPDAF);
    // The first frame wires channel 0 of the focus filter.
    ASSERT_NE(LoopFrame() & focus_test::posted::kResult, 0u);
    exchange_ = host.memory().Allocate(sizeof(FocusMapExchange));
    FillPlane();
    ASSERT_EQ(Step("fmloop", exchange_, sizeof(FocusMapExchange), kDescriptor), 1u);
  }
  uint64_t LoopFrame() {
    const uint64_t posted = FocusRig::Frame(frame_++, kMidExposure);
    board.RunFor(kFrame);
    return posted;
  }
  const FocusMapExchange& Exchange() {
    return *base::View<const FocusMapExchange>(
        std::span<const std::byte>(host.memory().Bytes(exchange_, sizeof(FocusMapExchange))));
  }

  /// Every horizontal phase row of the window; the vertical rows stay empty.
  void FillPlane() {
    std::span<std::byte> bytes = host.memory().Bytes(exchange_, sizeof(FocusMapExchange));
    std::ranges::fill(bytes, std::byte{0});
    auto* exchange = base::View<FocusMapExchange>(bytes);
    profile_.assign(FocusMapExchange::kColumns, {});
    for (uint32_t row = 0; row < FocusMapExchange::kCellRows; ++row) {
      const uint32_t planeRow =
          rig::camera::AfeUnits::PlaneRow(kPatternKind, FocusMapExchange::kCellRows, row, false);
      for (uint32_t c = 0; c < FocusMapExchange::kColumns; ++c) {
        const auto record = Record(c, profile_[c]);
        std::memcpy(exchange->plane + (size_t{planeRow} * FocusMapExchange::kColumns + c) * 8,
                    &record, sizeof record);
      }
    }
  }

  /// One frame with the lens at `lens` to the filter alone; the exchange as the step left it.
  const FocusMapExchange& MapFrame(uint16_t lens) {
    auto* exchange =
        base::View<FocusMapExchange>(host.memory().Bytes(exchange_, sizeof(FocusMapExchange)));
    exchange->frameNumber = ++frame_;
    exchange->lens = lens;
    EXPECT_EQ(Step("fmframe", exchange_, sizeof(FocusMapExchange)), focus_test::fmframe::kPosted);
    return *exchange;
  }

  uint32_t exchange_ = 0;
  uint32_t frame_ = 0;
  std::vector<Phases> profile_;
};

/// The half of the window whose displacement decides tile column `c` of the map: the tile, its
/// merge neighbours on either side and the correlation's shift margin (2 cell columns) lie in it;
/// -1 for a tile that sees both.
int HalfOf(const q6isp::wire::FocusMap& map, int c) {
  const int32_t width = map.tileWidth.get();
  const int32_t from = map.tiledWindow.x.get() + (c - 1) * width - 16;
  const int32_t to = map.tiledWindow.x.get() + (c + 2) * width + 16;
  const int32_t split = FocusMapExchange::kCropX + kHalf * FocusMapExchange::kGridStepX;
  return to <= split ? 0 : from >= split ? 1 : -1;
}

/// A map tile's disparity, in resampled profile samples: the tile holds defocus x 256 / the
/// defocus scale, the defocus being scale x f1 x (disparity - f0).
double DisparityOf(const q6isp::wire::FocusMapTile& tile) {
  return tile.defocus.get() / (256 * kShiftGain) + kShiftOffset;
}

/// The map of the window measured with the lens at `lens`: its geometry, and each tile's disparity
/// where one displacement alone decides it.
void CheckMap(const q6isp::wire::FocusMap& map, uint32_t frame, uint16_t lens) {
  ASSERT_EQ(map.valid, 1);
  EXPECT_EQ(map.focusPos.get(), lens);
  EXPECT_EQ(map.frameIndex.get(), frame);
  EXPECT_EQ(map.sensorWidth.get(), 4224);
  EXPECT_EQ(map.sensorHeight.get(), 3176);
  // The descriptor's 4032 x 3024 map, centred, clipped to the AFE window.
  EXPECT_EQ(map.tiledWindow.x.get(), FocusMapExchange::kCropX);
  EXPECT_EQ(map.tiledWindow.y.get(), FocusMapExchange::kCropY);
  EXPECT_LE(map.tileColumns * map.tileRows, 512);
  EXPECT_FLOAT_EQ(map.conversion.get(), 2.5f);    // f1
  EXPECT_FLOAT_EQ(map.defocusScale.get(), 4.9f);  // f2 x f3
  int seen[2] = {};
  for (int r = 0; r < map.tileRows; ++r) {
    for (int c = 0; c < map.tileColumns; ++c) {
      const int half = HalfOf(map, c);
      if (half < 0) continue;
      SCOPED_TRACE(testing::Message() << "tile " << c << ", " << r);
      const q6isp::wire::FocusMapTile& tile = map.tiles[r * map.tileColumns + c];
      EXPECT_NEAR(DisparityOf(tile), kDisparity[half], 0.25);
      EXPECT_EQ(tile.flagBit5, 1) << "valid";
      EXPECT_EQ(tile.flagHigh, 0x80 >> 6) << "a focus-map result";
      ++seen[half];
    }
  }
  EXPECT_GE(seen[0], 2 * map.tileRows);
  EXPECT_GE(seen[1], 2 * map.tileRows);
}

TEST_F(FocusMapChannel, ResultCarriesTheMapOfBothDisplacements) {
  Boot();
  Start();
  const FocusMapExchange* last = nullptr;
  for (int k = 0; k < 8; ++k) last = &MapFrame(kLens);
  ASSERT_GT(last->results.get(), 0u);
  EXPECT_EQ(last->resultFrame.get(), frame_);
  CheckMap(last->focusMap, frame_, kLens);
}

TEST_F(FocusMapChannel, FocusFilterCopiesTheMapIntoItsFocusMapSection) {
  Boot();
  StartLoop();
  for (int k = 0; k < 8; ++k) LoopFrame();
  const focus_test::FrameExchange& frame = exchange();
  EXPECT_EQ(frame.result.focusMapSectionPresent, 1);
  const FocusMapExchange& relayed = Exchange();
  q6isp::wire::FocusMap section{};
  std::memcpy(&section, frame.focusMapSection, sizeof section);
  EXPECT_EQ(std::memcmp(&section, &relayed.focusMap, sizeof section), 0)
      << "the section holds the map of the result relayed with the frame";
  CheckMap(section, frame.frameNumber.get(), frame.meta.focusFrame.lensPosition.get());
}

}  // namespace
