// Profile generation and the Q3 tables against closed forms of the host grid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/drivers/Algorithm/tests/lsc_calibration.h"

namespace {

using q6isp::LscCalibration;
using q6isp::testing::Bowl;
using q6isp::testing::LscGrid;
using q6isp::testing::MakeCalibration;
using Profile = q6isp::wire::sLensShadingProfile;

// Builds host calibrations whose gains follow a closed form, runs them through the shading engine
// and compares profiles, hardware tables and limits with values worked out from that form. The
// default grid has 33 x 25 nodes, 126 pixels apart, over 4032 x 3024; its spacing of 63 counts
// pairs of pixels. Gains have 8192 as 1.0. The crop built here covers the whole calibrated image
// with equal scaler input and output, and tests narrow or rescale it from there.
sLSParamsCropped FullCrop(const LscGrid& grid = {}) {
  sLSParamsCropped crop{};
  crop.cropWidth = grid.calibWidth;
  crop.cropHeight = grid.calibHeight;
  crop.fesInWidth = static_cast<uint16_t>(grid.calibWidth);
  crop.fesInHeight = static_cast<uint16_t>(grid.calibHeight);
  crop.fesOut[2] = crop.fesCrop[2] = grid.calibWidth;
  crop.fesOut[3] = crop.fesCrop[3] = grid.calibHeight;
  crop.sensorWidth = grid.calibWidth;
  crop.sensorHeight = grid.calibHeight;
  return crop;
}

// Holds a calibration with the engine and profile it feeds. The record must stay declared before
// the config, since members are initialised in that order and the config is parsed from the
// record. The optional is dereferenced unchecked, so pass only grids that the calibration check
// accepts; refused ones are tested without this struct.
struct Engine {
  explicit Engine(const LscGrid& grid = {})
      : record(MakeCalibration(grid)), config(*LscCalibration::From(record)) {}
  std::vector<std::byte> record;
  LscCalibration config;
  std::unique_ptr<CLensShadingQ3> engine = std::make_unique<CLensShadingQ3>();
  std::unique_ptr<Profile> profile = std::make_unique<Profile>();
};

// The profile planes are not in the host's channel order: plane 1 takes channel 3, plane 2 channel
// 1 and plane 3 channel 2. An expected value for a plane must go through this table.
constexpr size_t kChannelOfPlane[4] = {0, 3, 1, 2};

TEST(LensShadingProfile, FullStrengthKeepsTheHostGains) {
  Engine e;
  // Strength 256 is a blend factor of exactly 1, so the gains must come through unchanged, in the
  // lanes as in the last column.
  e.engine->GenerateLSProfile(e.config, FullCrop(), false, 1.0f, 256, false, e.profile.get());
  const Profile& p = *e.profile;
  EXPECT_EQ(p.gridCols, 33);
  EXPECT_EQ(p.gridRows, 25);
  EXPECT_EQ(p.coveredCols, 33);
  EXPECT_EQ(p.coveredRows, 25);
  EXPECT_EQ(p.gridSpacingX, 63);
  EXPECT_EQ(p.hwSpacingX, 62);
  // The hardware fields hold the spacing less one, 63 - 1 = 62.
  EXPECT_EQ(p.hwSpacingY, 62);
  EXPECT_EQ(p.peakGain, 8192u);
  EXPECT_EQ(p.bNormalized, 0);
  for (size_t plane = 0; plane < 4; ++plane) {
    for (size_t r = 0; r < 25; ++r) {
      for (size_t c = 0; c < 33; ++c) {
        ASSERT_EQ(p.plane[plane][r * 33 + c], Bowl(kChannelOfPlane[plane], c, r))
            << plane << " " << c << " " << r;
      }
    }
  }
  // P2/G: channel 1 over the green, 2^29 x P2 / G at its smallest. Both forms truncate: the
  // integer one 2^29 / G first (up to P2 units low), the four-lane one in single precision.
  double smallest = 1e30;
  for (size_t i = 0; i < 825; ++i) {
    const double g = Bowl(0, i % 33, i / 33);
    smallest = std::min(smallest, 536870912.0 * Bowl(1, i % 33, i / 33) / g);
  }
  EXPECT_NEAR(p.minRatio[0], smallest, smallest * 2e-5);
}

TEST(LensShadingProfile, ZeroStrengthKeepsOnlyTheColourRatios) {
  Engine e;
  // Strength 0 scales every plane by 8192 / g0, where g0 is channel 0's gain in the same cell.
  // Plane 0 becomes flat and the others keep only their ratio to it.
  e.engine->GenerateLSProfile(e.config, FullCrop(), false, 1.0f, 0, false, e.profile.get());
  // The first corner, the centre (column 16, row 12) and the last corner. Of these only cell 824
  // lies in column 32, so it alone takes the integer branch below.
  for (size_t cell : {0u, 16u + 12u * 33u, 824u}) {
    const uint32_t g0 = Bowl(0, cell % 33, cell / 33);
    const uint32_t k = (uint32_t{1} << 25) / g0;  // 8192 / g in 12 fractional bits
    const uint32_t g2 = Bowl(1, cell % 33, cell / 33);
    if (cell % 33 < 32) {
      // A four-lane column: within a unit of 8192 / g x gain itself.
      EXPECT_NEAR(e.profile->plane[0][cell], 8192, 1) << cell;
      EXPECT_NEAR(e.profile->plane[2][cell], std::trunc(8192.0 * g2 / g0), 1) << cell;
    } else {
      EXPECT_EQ(e.profile->plane[0][cell], (k * g0) >> 12) << cell;
      EXPECT_EQ(e.profile->plane[2][cell], (k * g2) >> 12) << cell;
    }
    // The integer factor k is low by less than one unit, so (k x g0) >> 12 ends less than g0 /
    // 4096 + 1 below 8192.
    EXPECT_NEAR(e.profile->plane[0][cell], 8192, 2) << cell;
  }
}

TEST(LensShadingProfile, FourLaneGroupsAndTheRestTakeTheirOwnForms) {
  // 33 columns: eight groups of four in single precision, column 32 by the integer formula.
  Engine e;
  constexpr uint32_t kStrength = 100;
  e.engine->GenerateLSProfile(e.config, FullCrop(), false, 1.0f, kStrength, false, e.profile.get());
  for (size_t r : {0u, 12u, 24u}) {
    for (size_t c = 0; c < 33; ++c) {
      const double g0 = Bowl(0, c, r);
      const double s = kStrength / 256.0;
      const double k = s + (1 - s) * 8192.0 / g0;
      // The blend in 12 fractional bits. For g0 = 16384 the quotient is 2048, and (100 x 4096 +
      // 2048 x 156) >> 8 = 2848, or 0.695; a gain of 16384 then becomes 11392. The order of the
      // truncations matters, because column 32 is compared exactly.
      const uint32_t k12 =
          (kStrength * 4096 + ((1u << 25) / Bowl(0, c, r)) * (256 - kStrength)) >> 8;
      for (size_t plane = 0; plane < 4; ++plane) {
        const uint32_t gain = Bowl(kChannelOfPlane[plane], c, r);
        const uint16_t v = e.profile->plane[plane][r * 33 + c];
        if (c < 32) {
          EXPECT_NEAR(v, std::trunc(k * gain), 1) << plane << " " << c << " " << r;
        } else {
          // The product is widened to 64 bits before the shift, so a large factor and gain cannot
          // wrap in the expected value.
          EXPECT_EQ(v, (uint64_t{k12} * gain) >> 12) << plane << " " << r;
        }
      }
    }
  }
}

TEST(LensShadingProfile, ProductsAboveSixteenBitsSaturate) {
  LscGrid grid;
  auto record = MakeCalibration(grid, [](size_t ch, size_t, size_t) -> uint16_t {
    return ch == 0 ? 1000 : 60000;  // k = 33554: (33554 x 60000) >> 12 = 491513
  });
  const auto config = *LscCalibration::From(record);
  auto engine = std::make_unique<CLensShadingQ3>();
  auto profile = std::make_unique<Profile>();
  engine->GenerateLSProfile(config, FullCrop(), false, 1.0f, 0, false, profile.get());
  // Cutting 491513 to its low 16 bits would leave 32761, a believable but far too small gain, so
  // the result has to clamp.
  EXPECT_EQ(profile->plane[2][0], 65535);
  EXPECT_NEAR(profile->plane[0][0], 8191, 1);  // (33554 x 1000) >> 12; 8.192 x 1000 in lanes
}

TEST(LensShadingProfile, NormalisedPeakMapsToUnityOrHeadroom) {
  Engine e;
  e.engine->GenerateLSProfile(e.config, FullCrop(), true, 1.0f, 256, false, e.profile.get());
  const auto largest = [](const Profile& p) {
    uint16_t m = 0;
    for (const auto& plane : p.plane) {
      for (size_t i = 0; i < 825; ++i) m = std::max<uint16_t>(m, plane[i]);
    }
    return m;
  };
  // 2^29 / g is rounded down, so unless g divides 2^29 the product stays just under 2^29, and the
  // shift gives 8191 instead of 8192.
  EXPECT_EQ(largest(*e.profile), 8191);  // (g (2^29 / g)) >> 16 truncates once
  const uint32_t peak = Bowl(1, 0, 0);
  // The largest gain of the whole grid is channel 1's at the first corner, and the profile keeps
  // it as it was before scaling. Without normalisation this field reads 8192.
  EXPECT_EQ(e.profile->peakGain, peak);
  e.engine->GenerateLSProfile(e.config, FullCrop(), true, 1.1f, 256, false, e.profile.get());
  // Headroom divides the target: 8192 / 1.1 = 7447.3.
  EXPECT_NEAR(largest(*e.profile), 7447, 2);
}

TEST(LensShadingProfile, HalfColumnsKeepEverySecondColumnAndTheLast) {
  Engine e(LscGrid{.cols = 17, .rows = 5, .spacing = 63, .calibWidth = 2142, .calibHeight = 630});
  // Only the size fields of the grid are given, as the crop builder reads no others.
  sLSParamsCropped crop = FullCrop({.calibWidth = 2142, .calibHeight = 630});
  crop.halfColumns = 1;
  e.engine->GenerateLSProfile(e.config, crop, false, 1.0f, 256, true, e.profile.get());
  // Seventeen columns reduce to nodes 0, 2, ... 16, which are nine.
  ASSERT_EQ(e.profile->gridCols, 9);
  for (size_t c = 0; c < 8; ++c) EXPECT_EQ(e.profile->plane[0][c], Bowl(0, 2 * c, 0)) << c;
  EXPECT_EQ(e.profile->plane[0][8], Bowl(0, 16, 0));
}

TEST(LensShadingProfile, FlashBlendsTowardAmbientTimesFlash) {
  Engine e;
  // A flat flash gain of 16384 is 2.0, so ambient times flash is twice the ambient gain.
  auto flashRecord = MakeCalibration({}, [](size_t, size_t, size_t) -> uint16_t { return 16384; });
  const auto flash = *LscCalibration::FlashFrom(flashRecord);
  const struct {
    uint16_t weight;
    uint32_t factor;  // in halves
  } cases[] = {{0, 2}, {1024, 4}, {512, 3}};
  // Weight 1024 is the full flash product. At 512 the factor is 1 + (2 - 1) x 512 / 1024 = 1.5,
  // listed as 3 halves; at 0 the ambient gain stays, listed as 2 halves.
  for (const auto& c : cases) {
    e.engine->GenerateLSProfile_flash(e.config, flash, FullCrop(), false, 1.0f, 256, true, c.weight,
                                      false, e.profile.get());
    for (size_t cell : {0u, 412u, 824u}) {
      EXPECT_EQ(e.profile->plane[2][cell], Bowl(1, cell % 33, cell / 33) * c.factor / 2)
          << c.weight << " " << cell;
    }
  }
  // Without the flash's enable the ambient profile stays.
  e.engine->FlashLSCEnable(false);
  // The weight is still 1024 and the other arguments are those of the loop, so only the engine's
  // own enable can account for the unchanged gain.
  e.engine->GenerateLSProfile_flash(e.config, flash, FullCrop(), false, 1.0f, 256, true, 1024,
                                    false, e.profile.get());
  EXPECT_EQ(e.profile->plane[2][0], Bowl(1, 0, 0));
}

TEST(LensShadingProfile, CropCoverage) {
  Engine e;
  sLSParamsCropped crop = FullCrop();
  crop.cropX = 126;       // exactly on node 1
  crop.cropWidth = 1260;  // ends exactly on node 11
  e.engine->GenerateLSProfile(e.config, crop, false, 1.0f, 256, false, e.profile.get());
  // The crop ends at 126 + 1260 = 1386 = 11 x 126. Nodes 1 to 11, both ends included, make 11
  // columns; an edge exactly on a node must not add another.
  EXPECT_EQ(e.profile->coveredCols, 11);
  EXPECT_EQ(e.profile->hwOffsetX, 126);
}

TEST(LensShadingProfile, CropLeftOfTheOriginStartsAtTheFirstNode) {
  auto record = MakeCalibration({});
  const uint16_t origin = 252;  // node 0 at x 252: a crop from 0 starts left of it
  // Only channel 1's descriptor is patched, and the profile still reports the new origin: the
  // grid's position is taken from that channel. Patching another descriptor instead would not test
  // this case.
  std::memcpy(record.data() + offsetof(q6isp::wire::sLSCConfigureHead, channelDescr[1]) +
                  offsetof(q6isp::wire::sLSCChannelDescriptor, gridOriginX),
              &origin, sizeof(origin));
  const auto config = *LscCalibration::From(record);
  auto engine = std::make_unique<CLensShadingQ3>();
  auto profile = std::make_unique<Profile>();
  sLSParamsCropped crop = FullCrop();
  crop.cropWidth = 1260;
  engine->GenerateLSProfile(config, crop, false, 1.0f, 256, false, profile.get());
  // First column 0, not a wrapped difference; the covered span runs the crop's width from that
  // node, 252 + 1260 = 1512, which is node 10: columns 0 to 10.
  EXPECT_EQ(profile->coveredCols, 11);
  EXPECT_EQ(profile->gridOriginX, 252);
}

TEST(LensShadingProfile, SplitIntoColourAndLuminance) {
  Engine e;
  e.engine->GenerateLSProfile(e.config, FullCrop(), false, 1.0f, 256, false, e.profile.get());
  // 4608 entries are enough for the largest grid that the calibration check lets through.
  std::vector<q6isp::wire::Le<uint16_t>> map(4608);
  eLSCNormalizationType type{};
  CLensShading::NormalizeAdjustedProfile(e.profile.get(), true, kLSNormAuto, false, map.data(),
                                         &type);
  EXPECT_EQ(type, kLSCNormPerCellMin);
  for (size_t cell = 0; cell < 825; ++cell) {
    uint16_t smallest = 65535;
    for (const auto& plane : e.profile->plane) smallest = std::min<uint16_t>(smallest, plane[cell]);
    // The smallest of the four planes is divided out of each cell, leaving it at exactly 8192. The
    // map receives the divisor, which is channel 2's gain because that channel is the lowest here.
    ASSERT_EQ(smallest, 8192) << cell;
    ASSERT_EQ(map[cell], Bowl(2, cell % 33, cell / 33)) << cell;
  }
  // This call works on the planes that the first one already split, so their smallest gain is 8192
  // from the start.
  CLensShading::NormalizeAdjustedProfile(e.profile.get(), false, kLSNormAuto, true, map.data(),
                                         &type);
  EXPECT_EQ(type, kLSCNormGlobal);
  EXPECT_EQ(map[0], 8192);
}

TEST(LensShadingQ3, TablesAndConfigurationOfAProfile) {
  Engine e;
  e.engine->SetLSParamFullImage(e.config, false);
  auto meta = std::make_unique<q6isp::wire::sLensShadingMeta>();
  e.engine->GenerateLSProfile(e.config, FullCrop(), false, 1.0f, 256, false, &meta->baseProfile);
  e.engine->GenerateLSProfile(e.config, FullCrop(), false, 1.0f, 256, false,
                              &meta->adjustedProfile);
  e.engine->GetLSConfigsFromProfiles(meta.get());
  const auto& cfg = meta->baseConfig;
  EXPECT_EQ(cfg.enable, 1);
  EXPECT_EQ(cfg.spacingX, 62);
  EXPECT_EQ(cfg.spacingY, 62);
  // The cell area uses the true spacing, 63 x 63 = 3969, and not the 62 stored in the fields
  // above.
  EXPECT_EQ(cfg.inverseCellArea, 1082128u);  // 2^32 / 3969
  EXPECT_EQ(cfg.gridCols, 33);
  EXPECT_EQ(cfg.gridRows, 25);
  EXPECT_EQ(cfg.pitch, 192u);
  // The two tables start 36864 bytes apart, while this grid fills only 25 rows x 384 = 9600 bytes
  // of each.
  EXPECT_EQ(meta->adjustedConfig.tableAddress.get() - cfg.tableAddress.get(), 0x9000u);
  for (size_t r : {0u, 12u, 24u}) {
    for (size_t c : {0u, 16u, 32u}) {
      uint16_t v[4];
      // A grid row takes two lines of 192 bytes, hence the step of 384. Each node has two 16-bit
      // gains in a line: channels 1 and 0 in the first, channels 3 and 2 in the second.
      std::memcpy(&v[0], meta->baseTable + 384 * r + 4 * c, 4);
      std::memcpy(&v[2], meta->baseTable + 384 * r + 192 + 4 * c, 4);
      EXPECT_EQ(v[0], Bowl(1, c, r));
      EXPECT_EQ(v[1], Bowl(0, c, r));
      EXPECT_EQ(v[2], Bowl(3, c, r));
      EXPECT_EQ(v[3], Bowl(2, c, r));
    }
  }
  // Lines are padded: 17 nodes x 4 bytes = 68 become 128, as 33 x 4 = 132 become 192 above.
  EXPECT_EQ(CLensShadingQ3::LinePitch(17), 128u);
}

TEST(LensShadingQ3, ResamplingKeepsTheGridAndRescalesItsSpacing) {
  Engine e;
  sLSParamsCropped crop = FullCrop();
  e.engine->GenerateLSParamFESCroppedImage(e.config, crop, false);
  EXPECT_EQ(e.engine->ResampledSpacingX(), 0);  // passes through: untouched
  crop.fesOut[2] = 2016;
  crop.fesOut[3] = 1512;
  e.engine->GenerateLSParamFESCroppedImage(e.config, crop, false);
  // Halving the output halves the node distance to 31.5 pairs of pixels, which must go up to 32:
  // 32 cells x 64 pixels = 2048 cover the 2016 columns, where 31 would leave the edge without a
  // node.
  EXPECT_EQ(e.engine->ResampledSpacingX(), 2016 / 64 + 1);
  EXPECT_EQ(e.engine->ResampledSpacingY(), 1512 / 48 + 1);
}

TEST(LensShadingCalibration, RefusesGridsAndTablesOutsideTheLimits) {
  struct Case {
    const char* name;
    LscGrid grid;
    size_t truncate;
    bool valid;
  };
  // The 72 x 64 grid has exactly 4608 cells and so passes the cell limit; it is the padded
  // hardware lines that refuse it. Cutting 2 bytes removes one gain, enough for the last channel's
  // table to run past the record.
  const Case cases[] = {
      {"scenario grid", {}, 0, true},
      {"72 x 64 exceeds the table area", {.cols = 72, .rows = 64}, 0, false},
      {"64 x 57 fits", {.cols = 64, .rows = 57}, 0, true},
      {"one column", {.cols = 1, .rows = 25}, 0, false},
      {"zero spacing", {.spacing = 0}, 0, false},
      {"tables past the record", {}, 2, false},
  };
  for (const Case& c : cases) {
    auto record = MakeCalibration(c.grid);
    record.resize(record.size() - c.truncate);
    EXPECT_EQ(LscCalibration::Check(record) == nullptr, c.valid) << c.name;
  }
  auto record = MakeCalibration({});
  EXPECT_NE(LscCalibration::Check(std::span(record).first(91)), nullptr);
  // A spacing of 1 is accepted at full scale; only the half-scale flag raises the minimum to 2.
  EXPECT_NE(LscCalibration::Check(MakeCalibration({.spacing = 1}), true), nullptr);
  // The flash calibration holds one gain a cell after the same head, and the same grid limits.
  const size_t flashBytes = sizeof(q6isp::wire::sLSCConfigureHead) + 2 * 33 * 25;
  EXPECT_TRUE(LscCalibration::FlashFrom(std::span(record).first(flashBytes)).has_value());
  // Two bytes less leave 824 gains for 825 cells.
  EXPECT_FALSE(LscCalibration::FlashFrom(std::span(record).first(flashBytes - 2)).has_value());
  EXPECT_FALSE(LscCalibration::FlashFrom(MakeCalibration({.cols = 72, .rows = 64})).has_value());
  EXPECT_FALSE(LscCalibration::FlashFrom(MakeCalibration({.spacing = 0})).has_value());
}

}  // namespace

namespace {

TEST(LensShadingProfile, RowsStartAtTheirByteStrideInElements) {
  // 33 x 25 nodes, rows 67 bytes apart: row r of a channel starts at element (67 r) / 2.
  constexpr size_t kCols = 33, kRows = 25, kStride = 67, kSpan = 900;
  auto record = MakeCalibration({});
  record.resize(sizeof(q6isp::wire::sLSCConfigureHead) + 4 * kSpan * 2);
  q6isp::wire::sLSCConfigureHead head;
  std::memcpy(&head, record.data(), sizeof(head));
  for (size_t ch = 0; ch < 4; ++ch) {
    head.channelDescr[ch].tableOffset = static_cast<uint16_t>(ch * kSpan);
    head.channelDescr[ch].rowStride = kStride;
    for (size_t r = 0; r < kRows; ++r) {
      for (size_t c = 0; c < kCols; ++c) {
        const uint16_t v = Bowl(ch, c, r);
        // The same order as in the calibration's bounds check: multiply by the row, then halve.
        std::memcpy(record.data() + sizeof(head) + 2 * (ch * kSpan + r * kStride / 2 + c), &v, 2);
      }
    }
  }
  // The edited head is a copy and has to go back into the record before parsing, or the old
  // offsets and stride would be used.
  std::memcpy(record.data(), &head, sizeof(head));
  const auto config = LscCalibration::From(record);
  ASSERT_TRUE(config.has_value());
  auto engine = std::make_unique<CLensShadingQ3>();
  auto profile = std::make_unique<Profile>();
  engine->GenerateLSProfile(*config, FullCrop(), false, 1.0f, 256, false, profile.get());
  for (size_t plane = 0; plane < 4; ++plane) {
    // Rows 0 and 1 start at elements 0 and 33 under either rounding, so the later rows are the
    // ones that tell them apart. In the profile itself the rows are packed at 33, whatever the
    // host's stride.
    for (size_t r : {1u, 2u, 13u, 24u}) {
      for (size_t c : {0u, 16u, 32u}) {
        EXPECT_EQ(profile->plane[plane][r * kCols + c], Bowl(kChannelOfPlane[plane], c, r))
            << plane << " " << c << " " << r;
      }
    }
  }
}

}  // namespace
