// The cross-correlation, programmed through its lists and DMAs: a template cut from one picture is
// found inside the window of a second picture that is the first shifted, at the offset that the
// shift gives; flat boxes correlate 0 everywhere.
#include "rig/board/failure.h"
#include "rig/devices/camera/tests/offline_blocks_fixture.h"

namespace rig::camera::testing_offline {
namespace {

constexpr uint64_t kFirst = kMemory, kSecond = kMemory + 0x10'0000, kResults = kMemory + 0x20'0000;
constexpr uint32_t kWidth = 120, kHeight = 90, kStride = 256;

/// A texture without repeats: each sample its own hash.
uint16_t Texture(int64_t x, int64_t y) {
  uint64_t h = static_cast<uint64_t>(x * 73'856'093 ^ y * 19'349'663) * 0x9E37'79B9'7F4A'7C15ull;
  return static_cast<uint16_t>(h >> 48);
}

struct Point {
  uint32_t x, y;
};

class NccTest : public OfflineBlocksTest {
 protected:
  template <typename F>
  void Fill(uint64_t at, F sample) {
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) Put16(at + y * kStride + 2 * x, sample(x, y));
    }
  }
  /// The lists as the NCC filter writes them for key point (x, y): a 36 x 36 window from
  /// (x - 18, y - 18) and a 16 x 16 template from (x - 8, y - 8).
  void Lists(const std::vector<Point>& points) {
    Write(0x9'05A4, 1 | 36 << 1 | 36 << 12);
    for (const Point& p : points) Write(0x9'05B0, (p.x - 18) | (p.y - 18) << 13);
    Write(0x9'05E4, 1 | 16 << 1 | 16 << 12);
    for (const Point& p : points) Write(0x9'05F0, (p.x - 8) | (p.y - 8) << 13);
  }
  void Run(size_t points) {
    Dma2D(250, kSecond, kStride, kWidth, kHeight, 4);
    Dma2D(251, kFirst, kStride, kWidth, kHeight, 4);
    DmaLinear(252, kResults, static_cast<uint32_t>(4 * points));  // 2-byte elements.
    std::memset(Bytes(kResults, 8 * points + 8).data(), 0xEE, 8 * points + 8);
    Go(21);
  }
  uint32_t Match(size_t k) { return Word(kResults + 8 * k); }
  static uint32_t Offset(int dx, int dy) {
    return static_cast<uint32_t>(2 * (10 + dx)) << 16 | static_cast<uint32_t>(2 * (10 + dy));
  }
};

TEST_F(NccTest, ATemplateIsFoundWhereTheShiftOfThePicturesPutsIt) {
  struct Shift {
    int dx, dy;
  };
  constexpr Shift kShifts[] = {{0, 0}, {3, -2}, {-10, 10}, {10, -10}, {-7, 4}};
  const std::vector<Point> points = {{30, 30}, {80, 40}, {45, 60}};
  for (const Shift& s : kShifts) {
    SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
    // The template's picture (slot 0) is the window's (slot 1) moved by (dx, dy).
    Fill(kFirst, [](uint32_t x, uint32_t y) { return Texture(x, y); });
    Fill(kSecond, [&](uint32_t x, uint32_t y) { return Texture(x - s.dx, y - s.dy); });
    Lists(points);
    Run(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_EQ(Match(k), Offset(-s.dx, -s.dy)) << k;
      EXPECT_EQ(Word(kResults + 8 * k + 4), 0u);
    }
    EXPECT_EQ(Match(points.size()), 0xEEEE'EEEEu) << "one record a point";
  }
}

TEST_F(NccTest, WithoutVarianceEveryOffsetCorrelatesZeroAndTheFirstWins) {
  Fill(kFirst, [](uint32_t x, uint32_t y) { return Texture(x, y); });
  Fill(kSecond, [](uint32_t x, uint32_t) { return static_cast<uint16_t>(x < 60 ? 500 : 0); });
  Lists({{30, 30}, {80, 30}});
  Run(2);
  EXPECT_EQ(Match(0), 0u) << "a flat template";
  EXPECT_EQ(Match(1), 0u);
  Fill(kSecond, [](uint32_t x, uint32_t y) { return Texture(x, y); });
  Fill(kFirst, [](uint32_t, uint32_t) { return static_cast<uint16_t>(7); });
  Run(2);
  EXPECT_EQ(Match(0), 0u) << "a flat window";
}

TEST_F(NccTest, AHeaderStartsItsListAgainAndResultsStopAtTheirDma) {
  Fill(kFirst, [](uint32_t x, uint32_t y) { return Texture(x, y); });
  Fill(kSecond, [](uint32_t x, uint32_t y) { return Texture(x - 2, y - 1); });
  Lists({{25, 25}, {50, 50}, {70, 30}});
  Lists({{60, 40}, {30, 50}});
  Dma2D(250, kSecond, kStride, kWidth, kHeight, 4);
  Dma2D(251, kFirst, kStride, kWidth, kHeight, 4);
  DmaLinear(252, kResults, 4);
  std::memset(Bytes(kResults, 24).data(), 0xEE, 24);
  Go(21);
  EXPECT_EQ(Match(0), Offset(-2, -1));
  EXPECT_EQ(Match(1), 0xEEEE'EEEEu) << "8 bytes fit";
}

TEST_F(NccTest, ABoxThatLeavesItsPictureFailsTheRun) {
  Fill(kFirst, [](uint32_t x, uint32_t y) { return Texture(x, y); });
  Fill(kSecond, [](uint32_t x, uint32_t y) { return Texture(x, y); });
  // Windows (kWidth - 36, kHeight - 36) and templates from (kWidth - 26, kHeight - 26): inside.
  Lists({{kWidth - 18, kHeight - 18}});
  EXPECT_NO_THROW(Run(1));
  EXPECT_EQ(Match(0), Offset(0, 0));
  for (const Point& p : {Point{kWidth - 17, 30}, Point{30, kHeight - 17}}) {
    Lists({p});  // The window one sample past the right or the bottom edge.
    EXPECT_THROW(Run(1), Failure) << p.x << "," << p.y;
  }
  Write(0x9'05A4, 1 | 36 << 1 | 36 << 12);
  Write(0x9'05B0, 10 | 10 << 13);
  Write(0x9'05E4, 1 | 16 << 1 | 16 << 12);
  Write(0x9'05F0, (kWidth - 15) | 10 << 13);  // The template past the right edge.
  EXPECT_THROW(Run(1), Failure);
}

TEST_F(NccTest, ListsOfUnequalLengthOrATemplateLargerThanItsWindowFailTheRun) {
  Lists({{30, 30}});
  Write(0x9'05F0, 0);
  EXPECT_THROW(Run(2), Failure);
  Write(0x9'05A4, 1 | 8 << 1 | 8 << 12);
  Write(0x9'05B0, 0);
  Write(0x9'05E4, 1 | 16 << 1 | 16 << 12);
  Write(0x9'05F0, 0);
  EXPECT_THROW(Run(1), Failure);
}

}  // namespace
}  // namespace rig::camera::testing_offline
