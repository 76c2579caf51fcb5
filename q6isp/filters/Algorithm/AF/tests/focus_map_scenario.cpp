// The phase-detection filter's focus map at channel level, natively and on arm64: board 196 (the
// one with focus maps), descriptor 3 (pattern kind 3, focus map allowed), AFE frames whose two
// phases see one texture displaced by +3.0 samples in the left half of the window and by -1.5 in
// the right half. The map the filter posts in its result gives each tile's disparity back.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_map_exchange.h"
#include "q6isp/wire/pdaf_debug.h"
#include "q6isp/wire/pdaf_update.h"
#include "rig/devices/camera/afe_unit.h"
#include "rig/hosts/camera/pdaf_trace_reader.h"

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

  /// One shift-map frame with the lens at `lens`; the last frame's channel trace, all zero when
  /// it has none.
  PDAF::Trace::Channel ShiftMapFrame(uint16_t lens) {
    auto* exchange =
        base::View<FocusMapExchange>(host.memory().Bytes(exchange_, sizeof(FocusMapExchange)));
    exchange->frameNumber = ++frame_;
    exchange->lens = lens;
    EXPECT_EQ(Step("fmshift", exchange_, sizeof(FocusMapExchange)), focus_test::fmframe::kPosted);
    PDAF::Trace::Channel trace{};
    for (const auto& t : rig::camera::ReadPdafTraces(log())) {
      if (t.type != "channel" || t.index != static_cast<int64_t>(frame_)) continue;
      std::memcpy(&trace, t.data.data(), std::min(t.data.size(), sizeof(trace)));
    }
    return trace;
  }

  /// The shift map of the window: the samples of the left half put the shift at +3.0, those of
  /// the right half alternate between two values whose mean puts it at -1.5 (shift = zero level
  /// - mean sample at scale 1).
  void FillShiftMap() {
    auto* exchange =
        base::View<FocusMapExchange>(host.memory().Bytes(exchange_, sizeof(FocusMapExchange)));
    for (uint32_t y = 0; y < FocusMapExchange::kShiftRows; ++y) {
      for (uint32_t x = 0; x < FocusMapExchange::kShiftColumns; ++x) {
        const bool left = x < FocusMapExchange::kShiftColumns / 2;
        const uint16_t right = ((x + y) & 1) != 0 ? FocusMapExchange::kShiftZero + 1
                                                  : FocusMapExchange::kShiftZero + 2;
        exchange->shiftMap[y][x] = left ? FocusMapExchange::kShiftZero - 3 : right;
      }
    }
  }

  /// The focus-map update the filter's last frame left in its pool of updates, which lives in
  /// memory the host lent ('PDAF'); none when no update there is a focus-map one.
  const PDAF::Update* FocusMapUpdate() {
    constexpr size_t kUpdates = 3, kAlignment = 64;
    for (const auto& [handle, block] : host.memory().blocks()) {
      if (block.size < kUpdates * sizeof(PDAF::Update)) continue;
      const uint32_t first = (block.address + kAlignment - 1) & ~uint32_t{kAlignment - 1};
      for (size_t k = 0; k < kUpdates; ++k) {
        const auto bytes = host.memory().Bytes(
            static_cast<uint32_t>(first + k * sizeof(PDAF::Update)), sizeof(PDAF::Update));
        const auto* update = reinterpret_cast<const PDAF::Update*>(bytes.data());
        if (update->regionIndex == UINT32_MAX && update->frame.frameNumber.get() == frame_) {
          return update;
        }
      }
    }
    return nullptr;
  }

  uint32_t exchange_ = 0;
  uint32_t frame_ = 0;
  std::vector<Phases> profile_;
};

/// The horizontal profiles of a band of `rows` rows from entry `first` of the window, built from
/// the phases the records say by the pixel engine's rule: the site's own phase and the mean of
/// the two summed over the rows in quarters (16 bits) and scaled by 128 / rows, the other phase
/// rebuilt as twice the mean less the own one.
void BandProfiles(const std::vector<Phases>& phases, uint32_t first, uint32_t entries,
                  uint32_t rows, std::vector<uint32_t>& left, std::vector<uint32_t>& right) {
  left.assign(entries, 0);
  right.assign(entries, 0);
  const uint32_t g = 128 / rows;
  for (uint32_t i = 0; i < entries && first + i < phases.size(); ++i) {
    const Phases& seen = phases[first + i];
    const bool odd = ((first + i) & 1) != 0;
    // The value word is the site's own phase; value +- p is the mean of the two.
    const uint32_t own = static_cast<uint32_t>(odd ? seen.right : seen.left);
    const uint32_t moved = static_cast<uint32_t>((seen.left + seen.right) / 2);
    const uint32_t a = ((rows * (own >> 2)) & 0xFFFF) * g >> 5 & 0xFFFF;
    const uint32_t twice = (((rows * (moved >> 2)) & 0xFFFF) * g >> 4) & 0xFFFE;
    const uint32_t d = twice > a ? twice - a : 0;
    left[i] = odd ? d : a;
    right[i] = odd ? a : d;
  }
}

/// Four samples an entry: the rounded mean of two neighbours, and the rounded means of it with
/// each of them.
std::vector<uint32_t> Resampled(const std::vector<uint32_t>& in) {
  std::vector<uint32_t> out(4 * in.size() + 32, 0);
  if (in.empty()) return out;
  out[0] = in[0];
  for (size_t j = 1; j < in.size(); ++j) {
    const uint32_t a = in[j - 1], b = in[j], half = (a + b + 1) / 2;
    out[4 * j - 3] = (half + 1 + a) / 2;
    out[4 * j - 2] = half;
    out[4 * j - 1] = (half + 1 + b) / 2;
    out[4 * j] = b;
  }
  return out;
}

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

// Every horizontal correlation record of the focus-map update: its sums of each shift against sums
// formed here in double precision from the profiles the injected records give, and its own
// confidence and disparity against the normalised cross-correlation of those sums.
TEST_F(FocusMapChannel, CorrelationSumsAreThoseOfTheInjectedProfiles) {
  Boot();
  Start();
  for (int k = 0; k < 3; ++k) MapFrame(kLens);
  const PDAF::Update* update = FocusMapUpdate();
  ASSERT_NE(update, nullptr) << "the focus-map update in the pool's memory";
  const auto& context = update->context;
  const auto& layout = context.geometry.bands[0];
  ASSERT_EQ(layout.step, kSamplesPerEntry);
  ASSERT_GT(layout.bandCount * layout.tileColumns, 0u);
  const int32_t shiftMin = context.params.shiftMin, shiftMax = context.params.shiftMax;
  ASSERT_EQ(shiftMax - shiftMin + 1, 16);
  const uint32_t first =
      static_cast<uint32_t>(update->tileRect.x - int32_t{FocusMapExchange::kCropX}) /
      FocusMapExchange::kGridStepX;
  uint32_t rowsLeft = static_cast<uint32_t>(context.geometry.unitsY);
  int judged[2] = {};
  for (uint32_t b = 0; b < layout.bandCount; ++b) {
    const uint32_t rows = std::min(layout.bandUnits[b % layout.bandsPerTile], rowsLeft);
    rowsLeft -= rows;
    std::vector<uint32_t> left, right;
    BandProfiles(profile_, first, layout.unitsAlong, rows, left, right);
    const std::vector<uint32_t> l = Resampled(left), r = Resampled(right);
    uint32_t end = 0;
    for (uint32_t t = 0; t < layout.tileColumns; ++t) {
      SCOPED_TRACE(testing::Message() << "band " << b << ", column " << t);
      const uint32_t start = t == 0 ? layout.marginSamples : end;
      end = std::min(end + layout.tileSamples, layout.usableSamples);
      const uint32_t n = end > start ? (end - start) & ~7u : 0;
      const PDAF::PixelEngine::CorrelationRecord& record =
          context.tileCorr[0][b * layout.tileColumns + t];
      ASSERT_EQ(record.sampleCount, n);
      double best = -2;
      for (int32_t shift = shiftMin; shift <= shiftMax; ++shift) {
        double sl = 0, sl2 = 0, sr = 0, slr = 0, sr2 = 0;
        for (uint32_t i = 0; i < n; ++i) {
          const double x = l[start + i], y = r[static_cast<int64_t>(start) + shift + i];
          sl += x, sl2 += x * x, sr += y, slr += x * y, sr2 += y * y;
        }
        const auto& g = record.groups[shift - shiftMin];
        EXPECT_FLOAT_EQ(g.sumL, static_cast<float>(sl)) << "shift " << shift;
        EXPECT_FLOAT_EQ(g.sumL2, static_cast<float>(sl2)) << "shift " << shift;
        EXPECT_FLOAT_EQ(g.sumR, static_cast<float>(sr)) << "shift " << shift;
        EXPECT_FLOAT_EQ(g.sumLR, static_cast<float>(slr)) << "shift " << shift;
        EXPECT_FLOAT_EQ(g.sumR2, static_cast<float>(sr2)) << "shift " << shift;
        const double ncc =
            (n * slr - sl * sr) / std::sqrt((n * sl2 - sl * sl) * (n * sr2 - sr * sr));
        best = std::max(best, ncc);
      }
      EXPECT_NEAR(record.recordConfidence, best, 1e-4);
      // The record's samples and its shift margin in one half: its disparity is that half's.
      const uint32_t split = (kHalf - first) * layout.step;
      const int half = start + n + 8 <= split ? 0 : start >= split + 8 ? 1 : -1;
      if (half < 0) continue;
      EXPECT_NEAR(record.recordDisparity, kDisparity[half], 0.25);
      EXPECT_EQ(record.recordValid, 1);
      ++judged[half];
    }
  }
  EXPECT_GT(judged[0], 0);
  EXPECT_GT(judged[1], 0);
}

/// Bits 0-11 of a trace tile's word: the defocus x 8, signed.
double DefocusOf(const PDAF::Debug::Tile& tile) {
  return static_cast<int32_t>(tile.word.get() << 20) / (1 << 20) / 8.0;
}

// A shift map over the window: the tiles of the channel's update (slot 0) give each half's shift
// back through the shift-map conversion, defocus = 3.7 x 2.5 x (shift - 0.15) at binning 1.
TEST_F(FocusMapChannel, ShiftMapTilesGiveEachHalfsShift) {
  Boot();
  Start();
  ASSERT_EQ(Step("pdafprop", 0x789, 1), 0u);  // Channel traces of the cell results.
  FillShiftMap();
  PDAF::Trace::Channel trace{};
  for (int k = 0; k < 3; ++k) trace = ShiftMapFrame(kLens);
  ASSERT_EQ(trace.slot, 0) << "cell results";
  const PDAF::Trace::RegionHeader& region = trace.regions[0];
  const uint32_t tiles = region.tiles.get();
  const int32_t columns = tiles & 63, width = tiles >> 6 & 1023, rows = tiles >> 16 & 63;
  ASSERT_GT(columns * rows, 0) << "the region in the shift map's window";
  const int32_t split = FocusMapExchange::kCropX + kHalf * FocusMapExchange::kGridStepX;
  constexpr double kShiftMapGain = 3.7 * 2.5, kShiftMapOffset = 0.15;
  int seen[2] = {};
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < columns; ++i) {
      // The tile and the neighbours it pools with.
      const int32_t x0 = region.tileRect.x.get() + (i - 1) * width, x1 = x0 + 3 * width;
      const int half = x1 <= split ? 0 : x0 >= split ? 1 : -1;
      if (half < 0) continue;
      SCOPED_TRACE(testing::Message() << "tile " << i << ", " << j);
      const PDAF::Debug::Tile& tile = trace.tiles[j * columns + i];
      EXPECT_NEAR(DefocusOf(tile) / kShiftMapGain + kShiftMapOffset, kDisparity[half], 0.25);
      EXPECT_NE(tile.flags.get() & 0x20, 0) << "valid";
      ++seen[half];
    }
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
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
