// The update set-up: the split of a crop between the two extraction units, the band layouts of
// the focus map and its scratch buffers, and the parameters taken from the frame.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/tests/pixel_fixture.h"

namespace {

using namespace pixel_test;
using PDAF::PixelEngine::Geometry;

Geometry::AFE Split(const PDAF::Rect& crop, PDAF::Rect w0, PDAF::Rect w1, uint32_t mode = 2,
                    PDAF::Rect f0 = {}, PDAF::Rect f1 = {}) {
  const PDAF::Rect afe[2] = {w0, w1}, fpc[2] = {f0, f1};
  Geometry::AFE geometry;
  std::memset(&geometry, 0xAB, sizeof(geometry));
  PDAF::GetPixelEngineInputGeometryForCrop(Descriptor(), mode, 7, crop, afe, fpc, geometry);
  return geometry;
}

bool Zero(const Geometry::AFE::Unit& unit) {
  const Geometry::AFE::Unit zero{};
  return std::memcmp(&unit, &zero, sizeof(unit)) == 0;
}

TEST(InputGeometry, OneWindowCoversTheCrop) {
  const PDAF::Rect crop{818, 818, 1536, 768};
  const Geometry::AFE g = Split(crop, {18, 18, 4000, 2800}, {});
  const auto& u = g.unit[0];
  EXPECT_EQ(u.width, 500u);
  EXPECT_EQ(u.height, 350u);
  EXPECT_EQ(u.x0, 100u);
  EXPECT_EQ(u.y0, 100u);
  EXPECT_EQ(u.x1, 100u + 192);
  EXPECT_EQ(u.y1, 100u + 96);
  EXPECT_EQ(u.phaseH, PDAF::H0);
  EXPECT_EQ(u.phaseV, PDAF::V0);
  EXPECT_EQ(u.passed, 7u);
  EXPECT_EQ(u.fpcOffset, 0u) << "AFE mode: no FPC stream";
  EXPECT_TRUE(Zero(g.unit[1]));
}

TEST(InputGeometry, TwoWindowsMeetAtTheSnappedMiddle) {
  const PDAF::Rect crop{818, 818, 1536, 768};
  // Windows overlapping by 64 pixels: mid = (18 + 1400 + 1354) / 2 = 1386, on the grid at 1386.
  const Geometry::AFE g = Split(crop, {18, 18, 1400, 2800}, {1354, 18, 2800, 2800});
  EXPECT_EQ(g.unit[0].x1, (1386u - 18) / 8);
  EXPECT_EQ(g.unit[1].x0, (1386u - 1354) / 8);
  EXPECT_EQ(g.unit[1].x1, (818u + 1536 - 1354) / 8);
  EXPECT_EQ(g.unit[1].y0, 100u);
}

// A window 1 off the grid whose start lies right of the snapped middle: unit 1's part starts at
// the window, not (as an unsigned wrap) 2^32 cells before it.
TEST(InputGeometry, WindowOffTheGridClipsUnitOnesPart) {
  const PDAF::Rect crop{818, 818, 1536, 768};
  // mid = (18 + 1380 + 1420) / 2 = 1409, snapped down to 1402: 18 pixels left of window 1.
  const Geometry::AFE g = Split(crop, {18, 18, 1380, 2800}, {1420, 18, 2800, 2800});
  EXPECT_EQ(g.unit[1].x0, 0u);
  EXPECT_EQ(g.unit[1].x1, (818u + 1536 - 1420) / 8);
  EXPECT_EQ(g.unit[0].x1, (1402u - 18) / 8);
}

TEST(InputGeometry, CropOutsideBothWindowsLeavesThemZero) {
  const Geometry::AFE g = Split({3000, 2000, 96, 96}, {18, 18, 800, 800}, {900, 18, 800, 800});
  EXPECT_TRUE(Zero(g.unit[0]));
  EXPECT_TRUE(Zero(g.unit[1]));
}

TEST(InputGeometry, FpcStreamOfTheCrop) {
  // The FPC window starts on the grid: rows of H0 and H1 (2 x 2 x countX words) alternate with V
  // rows. The crop starts one cell row and two cells in.
  const PDAF::Rect fpc{18, 18, 400, 400}, crop{34, 26, 96, 96};
  const Geometry::AFE g = Split(crop, {18, 18, 4000, 2800}, {}, 0, fpc);
  // Row widths: H rows 2 x (25 + 25) = 100, V rows 2 x 50 = 100: one width, w0 = 100.
  // Rows above the crop: the layout cropped to 8 rows gives H (1) + V0 (1) = 2 rows. Columns left
  // of it: H0 + H1 = 2 of the first row.
  EXPECT_EQ(g.unit[0].fpcOffset, 2u * (2 * 100 + 2 * 2));
  EXPECT_EQ(g.unit[0].fpcPitchEven, 200u);
  EXPECT_EQ(g.unit[0].fpcPitchOdd, 200u);
}

std::unique_ptr<PDAF::Update> SetUpWith(void (*tune)(PDAF::Update&), bool focusMap) {
  auto update = ChunkUpdate(100);
  if (tune != nullptr) tune(*update);
  static PDAF::SensorDescr descr = Descriptor();
  descr.tuning.engine.focusMapAllowed = 1;
  const PDAF::MiniMap none{};
  PDAF::UpdateSetup(SensorOf(descr), 2, PDAF::DEFAULT, focusMap, 0, none, *update);
  return update;
}

TEST(UpdateSetup, BandLayoutsOfTheChunk) {
  const auto update = SetUpWith(nullptr, true);
  const Geometry& g = update->context.geometry;
  EXPECT_EQ(update->context.geometrySize, 272u);
  EXPECT_EQ(g.unitsX, 192);
  EXPECT_EQ(g.tileUnitsY, 12);
  // Horizontal: 12 units deep, K 7: one band a tile (12 / 2 = 6 < 7), 96 / 12 = 8 bands.
  const auto& h = g.bands[0];
  EXPECT_EQ(h.bandsPerTile, 1u);
  EXPECT_EQ(h.minBandUnits, 7u);
  EXPECT_EQ(h.bandUnits[0], 12u);
  EXPECT_EQ(h.bandCount, 8u);
  EXPECT_EQ(h.step, 4u);
  EXPECT_EQ(h.lastSample, (191u * 4) | 1);
  EXPECT_EQ(h.marginSamples, 8u);
  EXPECT_EQ(h.usableSamples, (192u - 2 - 1) * 4);
  EXPECT_EQ(h.tileSamples, 48u);
  EXPECT_EQ(h.tileColumns, 756u / 48 + 1);  // Remainder 36 > 15.
  EXPECT_EQ(g.bands[1].bandCount, 16u);
  // Scratch: A = ((192 + 271) & ~7) x 2, B = ((765 + 16 + 263) & ~7) x 2, from a 16-byte boundary.
  const auto& s = update->context.scratchLayout;
  const uintptr_t base = reinterpret_cast<uintptr_t>(update->context.scratch);
  EXPECT_EQ((base + s[0].offset) % 16, 0u);
  EXPECT_EQ(s[0].length, 912u);
  EXPECT_EQ(s[2].offset, s[0].offset + 2 * 912);
  EXPECT_EQ(s[3].length, 2080u);
  EXPECT_EQ(s[4].offset, s[3].offset + 2080);
}

TEST(UpdateSetup, WithoutTheFocusMapLayoutsAndScratchStayZero) {
  const auto update = SetUpWith(nullptr, false);
  const auto& c = update->context;
  EXPECT_EQ(c.params.focusMapEnable, 0u);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.geometry.bands);
  EXPECT_TRUE(
      std::all_of(bytes, bytes + sizeof(c.geometry.bands), [](uint8_t b) { return b == 0; }));
  const uint8_t* scratch = reinterpret_cast<const uint8_t*>(c.scratchLayout);
  EXPECT_TRUE(
      std::all_of(scratch, scratch + sizeof(c.scratchLayout), [](uint8_t b) { return b == 0; }));
}

TEST(UpdateSetup, FlareThresholdsByLightLevel) {
  struct Case {
    uint16_t lux;
    bool first, others;
  };
  for (const Case c : {Case{250, false, false}, Case{251, true, false}, Case{1000, true, false},
                       Case{1001, true, true}}) {
    static uint16_t lux;
    lux = c.lux;
    const auto update = SetUpWith([](PDAF::Update& u) { u.frame.lux = lux; }, false);
    const auto& t = update->context.params.flareThresholds;
    EXPECT_EQ(t[0][2] >= 0, c.first) << c.lux;
    EXPECT_EQ(t[3][4] >= 0, c.others) << c.lux;
  }
}

TEST(UpdateSetup, NoiseTableAndConversion) {
  const auto update = SetUpWith(nullptr, false);
  const auto& p = update->context.params;
  EXPECT_FLOAT_EQ(p.shiftOffset, 0.3f);
  EXPECT_FLOAT_EQ(p.defocusGain, 3.4f);
  EXPECT_FLOAT_EQ(update->defocusAtZeroShift, -(0.3f * 2.5f * 3.4f));
  // a = b = 1, c = 0.1, g = 1: C0 = 0.01 x 64 / 63 - 0.64 / 63 + (0.64 - 0.01) / 63 = 0.01;
  // entry i = 64 sqrt(0.01 + 1.6 i) + 0.5.
  EXPECT_EQ(update->noiseTable[0], 6u);
  EXPECT_EQ(update->noiseTable[32], 458u);
  EXPECT_EQ(p.noiseSq, 458u * 458 >> 10);
  // A negative C0 (a sensor gain of 0 with a large b) gives 0, which entry 0 turns into 1.
  const auto dark =
      SetUpWith([](PDAF::Update& u) { u.frame.sensorGain = 0, u.frame.noiseB = 9; }, false);
  EXPECT_EQ(dark->noiseTable[0], 1u);
  EXPECT_EQ(dark->noiseTable[1], 0u);
}

}  // namespace
