// The local tone-mapping driver against worked values: its properties and strength, the temporal
// filter's exposure resampling and weights, the statistics input and the exposure ratio.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"

namespace {

using q6isp::CLTMDrvLTM52;
using q6isp::sLtmComputeInput;
using q6isp::sLtmComputeOutput;
namespace property = q6isp::ltm_driver_property;

// GoogleTest builds a new fixture object for each test, so each one starts with a newly
// constructed driver and property writes in one test cannot reach another.
class LtmDriver : public testing::Test {
 protected:
  // The value is preset to a marker because PropertyRead leaves its target alone for an id it does
  // not serve. Getting 0xDEAD back therefore means "not written", and no test should store that
  // number in a property it reads through here.
  uint32_t Read(uint32_t id, uint32_t unchanged = 0xDEAD) {
    uint32_t value = unchanged;
    driver->PropertyRead(id, &value);
    return value;
  }

  std::unique_ptr<CLTMDrvLTM52> driver = std::make_unique<CLTMDrvLTM52>("LTMDev", nullptr);
};

TEST_F(LtmDriver, ResetGivesStrength128AndAStartedUpdate) {
  EXPECT_EQ(driver->GetIIRStrength(), 128);
  driver->PropertyWrite(property::kUpdateStop, 0);
  driver->PropertyWrite(property::kStrength, 7);
  EXPECT_EQ(driver->Reset(), 0);
  EXPECT_EQ(driver->GetIIRStrength(), 128);
  EXPECT_EQ(Read(property::kUpdateSuspend), 0u);
  EXPECT_EQ(Read(property::kStored518), 9u);
}

// The written values show what each row keeps: 5 and 3 come back as 1 because those rows are
// switches, 0x12345 comes back as 0x2345 because only the low 16 bits are stored, and 0x12345678
// survives whole.
TEST_F(LtmDriver, PropertyRowsWriteAndReadBack) {
  struct Row {
    uint32_t id, value, readBack;
  };
  const Row rows[] = {
      {property::kMotionCompensation, 5, 1},
      {property::kStored516, 0x12345678, 0x12345678},
      {property::kStored517, 0x12345, 0x2345},
      {property::kStored518, 77, 77},
      {property::kHlgEnable, 3, 1},
  };
  for (const Row& row : rows) {
    driver->PropertyWrite(row.id, row.value);
    EXPECT_EQ(Read(row.id), row.readBack) << row.id;
  }
  // Rows without a read, and ids outside 512 to 525, leave the value as it was.
  for (uint32_t id : {property::kFilterOwned, property::kGenRGBToneCurve, property::kUpdateStart,
                      property::kUpdateStop, property::kUpdateResume, 511u, 526u}) {
    EXPECT_EQ(Read(id), 0xDEADu) << id;
  }
}

// Freezing saves the present strength and replaces it with 256, which gives the past full weight;
// writing 0 puts the saved strength back. Reading the freeze property gives 256, not the 1 that
// was written.
TEST_F(LtmDriver, FreezingTheStrengthSavesAndRestoresIt) {
  driver->PropertyWrite(property::kStrength, 100);
  driver->PropertyWrite(property::kFreezeStrength, 1);
  EXPECT_EQ(Read(property::kFreezeStrength), 256u);
  driver->PropertyWrite(property::kFreezeStrength, 0);
  EXPECT_EQ(Read(property::kStrength), 100u);
  // There is a single saved value. The second freeze saves the 256 set by the first and so
  // overwrites the 100, which means freeze and unfreeze writes have to be paired to get the old
  // strength back.
  driver->PropertyWrite(property::kFreezeStrength, 1);
  driver->PropertyWrite(property::kFreezeStrength, 1);
  driver->PropertyWrite(property::kFreezeStrength, 0);
  EXPECT_EQ(Read(property::kStrength), 256u) << "frozen twice, the saved strength is 256";
}

// The past is weighted by strength / 256, so 300 would give it 1.17 and the current frame −0.17.
// The property still reads back the raw 300, while the accessor pair yields no more than 256.
TEST_F(LtmDriver, StrengthAbove256IsKeptButNeverWeighsThePastAbove1) {
  driver->PropertyWrite(property::kStrength, 300);
  EXPECT_EQ(Read(property::kStrength), 300u);
  driver->SetIIRStrength(300);
  EXPECT_EQ(driver->GetIIRStrength(), 256);
}

TEST_F(LtmDriver, NShotCountOnlyWhileSuspended) {
  driver->PropertyWrite(property::kNShotUpdate, 3);
  EXPECT_EQ(Read(property::kNShotUpdate), 0u);
  // The write itself suspends the update; the value 0 does not switch it off. Only from here on is
  // a shot count accepted, and 0x10003 is cut to its low 16 bits, 3. The stop further down clears
  // both the count and the suspension.
  driver->PropertyWrite(property::kUpdateSuspend, 0);
  driver->PropertyWrite(property::kNShotUpdate, 0x10003);
  EXPECT_EQ(Read(property::kNShotUpdate), 3u);
  driver->PropertyWrite(property::kUpdateStop, 0);
  EXPECT_EQ(Read(property::kNShotUpdate), 0u);
  EXPECT_EQ(Read(property::kUpdateSuspend), 0u);
}

/// A curve of 65 points, v(k) from k.
template <typename F>
std::vector<float> Curve(F f) {
  std::vector<float> curve(65);
  for (int k = 0; k < 65; ++k) curve[k] = f(k);
  return curve;
}

// Point k of the result is the previous curve read at position k × ratio, held within 0 to 64.
// With ratio 2, point 10 reads knot 20, and from point 32 on the position reaches the end, so the
// last knot repeats.
TEST(LtmExposureResampling, RatiosOfHalfTwoZeroAndUndefined) {
  // Squares make every knot different and the curve bent, so a read from the wrong knot or a
  // missing interpolation changes the result.
  const std::vector<float> previous = Curve([](int k) { return static_cast<float>(k * k); });
  float r[65];
  CLTMDrvLTM52::ResampleToExposure(previous.data(), 1.0f, r);
  for (int k = 0; k < 65; ++k) EXPECT_EQ(r[k], previous[k]);
  CLTMDrvLTM52::ResampleToExposure(previous.data(), 2.0f, r);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(r[k], previous[2 * k]) << k;
  for (int k = 32; k < 65; ++k) EXPECT_EQ(r[k], previous[64]) << k;
  // Point 3 falls at position 1.5, halfway between knots 1 and 2: (1 + 4) / 2 = 2.5. The square
  // itself would give 2.25, so this checks linear interpolation between knots.
  CLTMDrvLTM52::ResampleToExposure(previous.data(), 0.5f, r);
  EXPECT_FLOAT_EQ(r[3], (previous[1] + previous[2]) / 2);  // Input 3/128.
  // A state exposure of 0 (ratio 0) reads the first point, not the one before it.
  CLTMDrvLTM52::ResampleToExposure(previous.data(), 0.0f, r);
  for (int k = 0; k < 65; ++k) EXPECT_EQ(r[k], previous[0]) << k;
  // A current exposure of 0 (ratio infinite), or both 0 (undefined).
  for (float ratio : {INFINITY, NAN}) {
    // With an infinite ratio, point 0 is at 0 × ∞, which is not a number, while the other points
    // are at infinity. Converting either to an integer index is undefined in C++, so the position
    // has to be limited before the conversion. Both ratios must end in the first knot for point 0
    // and the last knot elsewhere.
    CLTMDrvLTM52::ResampleToExposure(previous.data(), ratio, r);
    EXPECT_EQ(r[0], previous[0]);
    for (int k = 1; k < 65; ++k) EXPECT_EQ(r[k], previous[64]);
  }
}

class LtmTemporal : public testing::Test {
 protected:
  void SetUp() override {
    for (int b = 0; b < 48; ++b) {
      for (int k = 0; k < 65; ++k) {
        state->localCurves[b][k] = 0.25f;
        current->localCurves[b][k] = 0.75f;
      }
    }
    // Equal, non-zero exposures make the resampling ratio 1, so the tests on this fixture see the
    // blend weights alone. Two zeros would give an undefined ratio.
    state->exposureIndex = current->exposureIndex = 1000;
    state->lutDivisor = 2.0f;
    current->lutDivisor = 1.0f;
    std::fill(std::begin(state->globalLut), std::end(state->globalLut), 0.5f);
    std::fill(std::begin(current->globalLut), std::end(current->globalLut), 0.25f);
    // The two flag sets share no bit, so the result tells a union from a copy: 0xE0 | 0x1C = 0xFC.
    state->validFlags = 0xE0;
    current->validFlags = 0x1C;
  }
  std::unique_ptr<sLtmComputeOutput> state = std::make_unique<sLtmComputeOutput>();
  std::unique_ptr<sLtmComputeOutput> current = std::make_unique<sLtmComputeOutput>();
};

TEST_F(LtmTemporal, OutputBlendsWithTheBanksWeightAndPinsTheCurveEnds) {
  // Strength 64 gives the past 64 / 256 = 0.25 and the current frame 0.75.
  const q6isp::sIIRFilterBank bank{.strength = 64};
  CLTMDrvLTM52::applyIIRFilter(state.get(), current.get(), &bank);
  // A plain blend would leave 0.625 at both ends as well. They are set to exactly 0 and 1 so that
  // each local curve still spans the full range after filtering.
  EXPECT_EQ(state->localCurves[7][0], 0.0f);
  EXPECT_EQ(state->localCurves[7][64], 1.0f);
  EXPECT_FLOAT_EQ(state->localCurves[7][30], 0.25f * 0.25f + 0.75f * 0.75f);
  // Neither input's mean curve was filled in, so 0.625 can only come from averaging the 48 curves
  // after they are blended.
  EXPECT_FLOAT_EQ(state->meanLocalCurve[30], 0.625f);
  // The previous table is rescaled by the ratio of the divisors.
  EXPECT_FLOAT_EQ(state->globalLut[9], 0.25f * 2.0f * 0.5f + 0.75f * 0.25f);
  // Table entries are stored relative to their divisor, so the past 0.5 becomes 0.5 × 2 / 1 = 1
  // before blending: 0.25 × 1 + 0.75 × 0.25 = 0.4375. The state then takes over the current
  // divisor and keeps the flags of both sides.
  EXPECT_EQ(state->validFlags, 0xFC);
  EXPECT_EQ(state->lutDivisor, 1.0f);
}

// A null bank means there is no past to keep. This covers both overloads, the one for outputs and
// the one for inputs, and includes gainFactor2, which otherwise has a weight of its own.
TEST_F(LtmTemporal, WithoutABankTheStateIsTheCurrentFrame) {
  CLTMDrvLTM52::applyIIRFilter(state.get(), current.get(), nullptr);
  EXPECT_EQ(state->localCurves[3][10], 0.75f);
  EXPECT_EQ(state->globalLut[0], 0.25f);
  auto in = std::make_unique<sLtmComputeInput>();
  auto now = std::make_unique<sLtmComputeInput>();
  in->gainFactor2 = 4.0f;
  now->gainFactor2 = 1.0f;
  now->sceneLux = 300;
  CLTMDrvLTM52::applyIIRFilter(in.get(), now.get(), nullptr);
  EXPECT_EQ(in->gainFactor2, 1.0f);
  EXPECT_EQ(in->sceneLux, 300.0f);
}

// At strength 256 the past has weight 1 and the filtered fields stand still. gainFactor2 still
// moves, with 245 / 256 for the past: (2 × 245 + 11) / 256 ≈ 1.957. exposureRatio is not blended
// and takes the current frame's value.
TEST(LtmTemporalInput, Strength256FreezesAllButGainFactor2) {
  auto state = std::make_unique<sLtmComputeInput>();
  auto current = std::make_unique<sLtmComputeInput>();
  state->sceneLux = 100;
  state->blockPeak[5] = 0.5f;
  state->gamutBoundaryRatio = 4;
  state->gainFactor2 = 2.0f;
  current->sceneLux = 900;
  current->blockPeak[5] = 1.0f;
  current->gamutBoundaryRatio = 9;
  current->gainFactor2 = 1.0f;
  current->exposureRatio = 3.0f;
  const q6isp::sIIRFilterBank bank{.strength = 256};
  CLTMDrvLTM52::applyIIRFilter(state.get(), current.get(), &bank);
  EXPECT_EQ(state->sceneLux, 100.0f);
  EXPECT_EQ(state->blockPeak[5], 0.5f);
  EXPECT_EQ(state->gamutBoundaryRatio, 4);
  EXPECT_FLOAT_EQ(state->gainFactor2, 2.0f * 245 / 256 + 1.0f * 11 / 256);
  EXPECT_EQ(state->exposureRatio, 3.0f);
}

/// A synthetic statistics record over arrays the test keeps.
struct Statistics {
  // Describes a 4032 × 3024 image: sizes are packed with the width in the high 16 bits, and 32 ×
  // 24 thumbnail cells of 126 pixels cover it exactly. The record holds raw pointers into this
  // object's vectors, so a copied Statistics would still point at the arrays of its source.
  Statistics() {
    record.thumbnailSize = (32u * 126) << 16 | (24u * 126);
    record.thumbnailCellWidth = 126;
    record.thumbnailCellHeight = 126;
    record.thumbnailChannels = 5;
    record.thumbnailBins = 64;
    // 4032 / 8 and 3024 / 6 are both 504, so the 48 regions tile the image without a remainder.
    record.localRegionWidth = 504;
    record.localRegionHeight = 504;
    record.localSubsampleShift = 0;
    record.globalSize = 4032u << 16 | 3024u;
    record.thumbnailData = thumbnail.data();
    record.localHistogramData = local.data();
    record.globalHistogramData = global.data();
  }
  // A pixel is five interleaved 16-bit words. There is no bounds check: row must stay below 24 and
  // column below 32.
  uint16_t* Pixel(int row, int column) { return &thumbnail[(row * 32 + column) * 5]; }
  std::vector<uint16_t> thumbnail = std::vector<uint16_t>(32 * 24 * 5);
  std::vector<uint16_t> local = std::vector<uint16_t>(48 * 64);
  // Four histograms of 256 bins. They need 32-bit counts because half the image is already
  // 6,096,384 pixels.
  std::vector<uint32_t> global = std::vector<uint32_t>(4 * 256);
  sCLRProcHITHStat record{};
};

// Each bin is its count divided by half the number of pixels, and the top bin is not read but set
// to 1 minus the sum of the others, at least 0. Block 0 has 3750 / 5000 = 0.75 in bin 3, so its
// top bin gets 0.25. Block 1 sums to 5001 / 5000, so its top bin is 0 although it counted 500.
TEST(LtmStatisticsInput, HistogramsPutTheRemainderInTheTopBin) {
  Statistics s;
  s.record.localRegionWidth = 100;
  s.record.localRegionHeight = 100;  // Counts in 5,000ths.
  s.local[0 * 64 + 3] = 3750;
  s.local[1 * 64 + 0] = 5001;  // Bins 0 to 62 already sum past 1.
  s.local[1 * 64 + 63] = 500;
  auto input = std::make_unique<sLtmComputeInput>();
  CLTMDrvLTM52::computeLocalHistograms(&s.record, input.get());
  EXPECT_FLOAT_EQ(input->localHistograms[0][63], 0.25f) << "whatever its own count";
  EXPECT_EQ(input->localHistograms[1][63], 0.0f);
  s.global[2 * 256 + 10] = 4032u * 3024 / 2;
  CLTMDrvLTM52::computeGlobalHistogram(&s.record, input.get());
  EXPECT_EQ(input->globalHistograms[2][10], 1.0f);
  EXPECT_EQ(input->globalHistograms[2][255], 0.0f);
  // Histogram 0 has no counts at all, and the remainder rule then places its whole weight in the
  // top bin. Empty statistics thus look like a fully bright channel.
  EXPECT_EQ(input->globalHistograms[0][255], 1.0f);
}

TEST(LtmStatisticsInput, BlockPeaksScanOverlappingWindows) {
  Statistics s;
  // Block (0, 0) scans rows 0-5, columns 0-5; block (5, 7) rows 18-23, columns 26-31.
  s.Pixel(5, 5)[2] = 30000;
  s.Pixel(5, 5)[0] = 20000;
  s.Pixel(23, 26)[3] = 65535;
  s.Pixel(23, 26)[0] = 40000;
  auto input = std::make_unique<sLtmComputeInput>();
  // Both readings come out doubled: the largest of words 1 to 3 goes from 30000 to 60000, and word
  // 0 from 20000 to 40000. At the second pixel the doubled values, 131070 and 80000, pass full
  // scale and are held at 65535.
  CLTMDrvLTM52::computeLumaFromThumbnail(&s.record, true, 1.0f, 2.0f, input.get());
  EXPECT_FLOAT_EQ(input->blockPeak[0], 60000.0f / 65535.0f);
  EXPECT_FLOAT_EQ(input->blockPeakLuma[0], 40000.0f / 65535.0f);
  EXPECT_EQ(input->blockPeak[47], 1.0f) << "the fifteen-bit peak doubled stays at most 1";
  EXPECT_EQ(input->blockPeakLuma[47], 1.0f) << "luma × gain is limited to 65535";
  EXPECT_EQ(input->blockPeak[20], 0.0f);
}

TEST(LtmStatisticsInput, SceneHistogramFollowsTheExposureRatio) {
  Statistics s;
  // Bin of word 0 with lumaGain 1 and 64 bins: word 0 / 1024.
  for (int i = 0; i < 768; ++i) s.thumbnail[i * 5] = i < 384 ? 10 * 1024 + 5 : 40 * 1024;
  for (int i = 0; i < 768; ++i) s.thumbnail[i * 5 + 4] = 100;
  auto input = std::make_unique<sLtmComputeInput>();
  // The last argument moves each pixel to bin × ratio for the scene histogram only. Bin 10 goes to
  // 20, and bin 40 would go to 80, beyond the last bin, 63. The thumbnail histogram keeps bins 10
  // and 40.
  CLTMDrvLTM52::computeThumbnailHistogram(&s.record, false, 1.0f, 2.0f, input.get());
  EXPECT_EQ(input->thumbnailHistogram[10], 0.5f);
  EXPECT_EQ(input->thumbnailHistogram[40], 0.5f);
  // The sum is divided by the number of all pixels, not by those in the bin: 384 × 100 / 768 = 50.
  EXPECT_EQ(input->thumbnailLumaSum[40], 50.0f);
  // 384 pixels clip into the top scene bin, which keeps 1: N' = 385.
  EXPECT_FLOAT_EQ(input->unclippedFraction, 385.0f / 768.0f);
  // The divisor is the mean of the full and the reduced pixel counts, (768 + 385) / 2 = 576.5, so
  // bin 20 holds 384 / 576.5 ≈ 0.666 and the top bin 1 / 576.5.
  EXPECT_FLOAT_EQ(input->sceneHistogram[20], 384.0f * 2 / (768 + 385));
  EXPECT_FLOAT_EQ(input->sceneHistogram[63], 2.0f / (768 + 385));
  // No thumbnail pixels: nothing counted and nothing clipped.
  s.record.thumbnailSize = 0;
  auto empty = std::make_unique<sLtmComputeInput>();
  CLTMDrvLTM52::computeThumbnailHistogram(&s.record, false, 1.0f, 2.0f, empty.get());
  // With no pixels the fraction falls back to 1 instead of becoming 0 / 0.
  EXPECT_EQ(empty->unclippedFraction, 1.0f);
  EXPECT_EQ(empty->thumbnailHistogram[0], 0.0f);
}

// A gain of 256 stands for 1 in the four exposure gains, while hrGain counts in 4096ths: 8192
// doubles the ratio. 65535 / 4096 is 15.99976, just above the bound, so the result is held at
// 15.999.
TEST(LtmExposureRatio, UnitGainsHrAndItsBound) {
  auto meta = std::make_unique<q6isp::sMetaData>();
  meta->toneShading.exposureGainE = 256;
  meta->toneShading.exposureGainC = 256;
  meta->toneShading.exposureGainD = 256;
  meta->ltm.exposureGainF = 256;
  EXPECT_EQ(CLTMDrvLTM52::computeExposureRatio(meta.get()), 1.0f);
  meta->ltm.hrOn = 1;
  meta->ltm.hrGain = 8192;
  EXPECT_EQ(CLTMDrvLTM52::computeExposureRatio(meta.get()), 2.0f);
  meta->ltm.hrGain = 65535;
  EXPECT_FLOAT_EQ(CLTMDrvLTM52::computeExposureRatio(meta.get()), 15.999f);
}

// Runs the two steps in the order they depend on each other: the homography needs the focal length
// and principal point, and the grid mapping needs the block layout that ResetParams derives from
// the image size.
TEST_F(LtmDriver, ZeroRotationMapsEveryGridPointOntoItself) {
  auto meta = std::make_unique<q6isp::sMetaData>();
  float h[9];
  const _sQuaternion still{1, 0, 0, 0};
  EXPECT_EQ(driver->computeHomography(&still, meta.get(), h), -1) << "no camera geometry";
  meta->ltm.focalLength = 3000;
  meta->ltm.principalPointX = 2016;
  meta->ltm.principalPointY = 1512;
  ASSERT_EQ(driver->computeHomography(&still, meta.get(), h), 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(h[i], identity[i], 1e-4) << i;
  ASSERT_EQ(driver->ResetParams(4032, 3024), 0);
  CProcWindowService windows("ProcWindow", nullptr);  // Its domains map one to one here.
  // The driver reaches the service through this static pointer, so it has to be set before the
  // mapping is called.
  CProcWindowService::instance = &windows;
  q6isp::ltmGridpoint map[65];
  float weights[65];
  ASSERT_EQ(driver->mapCurrentLTMGridToPreviousLTMGrid(h, meta.get(), map, weights), 0);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 8; ++c) {
      EXPECT_NEAR(map[r * 8 + c].row, r, 0.01) << r << "," << c;
      EXPECT_NEAR(map[r * 8 + c].column, c, 0.01) << r << "," << c;
      // A weight is the current frame's share at that grid point. 0 means the warped past is kept
      // in full, as expected when nothing moved.
      EXPECT_EQ(weights[r * 8 + c], 0.0f);
    }
  }
  // The service lives on this test's stack. Clearing the pointer keeps later tests from calling
  // into a destroyed object.
  CProcWindowService::instance = nullptr;
}

TEST_F(LtmDriver, SpatialFilterWithFullWeightsTakesTheCurrentOutput) {
  auto state = std::make_unique<sLtmComputeOutput>();
  auto current = std::make_unique<sLtmComputeOutput>();
  state->exposureIndex = current->exposureIndex = 10;
  for (int b = 0; b < 48; ++b) {
    for (int k = 0; k < 65; ++k) current->localCurves[b][k] = 0.5f;
  }
  std::fill(std::begin(state->globalLut), std::end(state->globalLut), 0.25f);
  std::fill(std::begin(current->globalLut), std::end(current->globalLut), 0.75f);
  q6isp::ltmGridpoint map[65];
  float weights[65];
  for (int g = 0; g < 48; ++g) {
    // Positions half a column to the right make the warp read between two blocks, and in the last
    // column at 7.5, beyond block 7. With weight 1 none of the warped past may show in the result.
    map[g] = {static_cast<float>(g / 8), static_cast<float>(g % 8) + 0.5f};
    weights[g] = 1;
  }
  driver->applySpatialFilter(state.get(), current.get(), map, weights);
  EXPECT_EQ(state->localCurves[20][33], 0.5f);
  EXPECT_EQ(state->meanLocalCurve[33], 0.5f);
  // The global table has no place on the grid, yet with full weights it also takes the current
  // 0.75; an even mix would give 0.5.
  EXPECT_EQ(state->globalLut[100], 0.75f);
}

}  // namespace

namespace {

/// A thumbnail of one colour: words 1 to 3 (R, G, B) of every pixel.
void Fill(Statistics& s, uint16_t r, uint16_t g, uint16_t b) {
  // Words 0 and 4 are left as they were, so a filled thumbnail carries colour but no luma.
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) {
      s.Pixel(row, column)[1] = r;
      s.Pixel(row, column)[2] = g;
      s.Pixel(row, column)[3] = b;
    }
  }
}

// A full-scale P3 red lies beyond BT.709's red: R′ = 1.224998 × 65535 is out, the excursion toward
// its P3 original is 1 (bin 15), and each pixel adds e² / 2 with e = (27.2169 × 11637.4 + 6.7213
// × 2175.5 + 50.4819 × 1119.7) / 65535 = 5.919: the walk down stops in bin 15 at 15 − 1 / h[15],
// truncated 14, and round(14 × 0.625) = 9. A grey inside the gamut adds nothing.
TEST(LtmColourInput, GamutBoundaryRatioOfRedAndGrey) {
  Statistics s;
  Fill(s, 65535, 0, 0);
  EXPECT_EQ(CLTMDrvLTM52::gamutBoundaryRatio(&s.record, false), 9);
  Fill(s, 30000, 30000, 30000);
  EXPECT_EQ(CLTMDrvLTM52::gamutBoundaryRatio(&s.record, false), 0);
  // A thumbnail cell taller than the thumbnail: no pixels.
  Fill(s, 65535, 0, 0);
  s.record.thumbnailCellHeight = 4000;
  EXPECT_EQ(CLTMDrvLTM52::gamutBoundaryRatio(&s.record, false), 0);
}

class LtmColour : public LtmDriver {
 protected:
  // The base fixture has already created the driver when this body runs. The result is discarded
  // because fatal GoogleTest assertions cannot be used in a constructor.
  LtmColour() { (void)driver->ResetParams(4032, 3024); }  // Blocks 472 × 464 from (128, 120).

  /// The weight map of `count` faces, the first ten given, the rest covering the whole grid.
  std::unique_ptr<sLtmComputeInput> FaceWeights(uint32_t count, const q6isp::sCIspFDRect& first) {
    q6isp::sCIspFDProcDescr descriptor{};
    descriptor.faceCount = count;
    std::vector<q6isp::sCIspFDProcFaceDescr> faces(12);
    for (size_t i = 0; i < faces.size(); ++i) {
      faces[i].rect = i < 10 ? first : q6isp::sCIspFDRect{128, 120, 3776, 2784};
    }
    // The driver takes the count from the descriptor, so the array may hold more faces than are
    // announced. This call has to come before the weight map, which works from the face data the
    // driver stored here.
    driver->SetFaceData(&descriptor, faces.data());
    auto input = std::make_unique<sLtmComputeInput>();
    driver->computeSpatialCCMWeightMap(&driver->faceDataGet(), input.get());
    return input;
  }
};

TEST_F(LtmColour, FaceWeightsCoverTheFaceAndFallOffWithBlockDistance) {
  const auto whole = FaceWeights(1, {128, 120, 3776, 2784});
  for (int b = 0; b < 48; ++b) EXPECT_EQ(whole->ccmWeights[b], 1.0f) << b;
  // A one-pixel face at the grid's corner: centre (4 / 3776, 3 / 2784) blocks, reach R from it
  // to the far block centres; w = 1 − d / R by the Manhattan distance d, normalised by block 0's.
  // The two faces past the tenth would cover everything: they are not used.
  const auto corner = FaceWeights(12, {128, 120, 1, 1});
  // The face's centre is half a pixel from the grid origin, expressed in blocks: 0.5 / 472 = 4 /
  // 3776 and 0.5 / 464 = 3 / 2784.
  const double cx = 4.0 / 3776, cy = 3.0 / 2784;
  const double reach = (8 - cx - 0.5) + (6 - cy - 0.5);
  // Block 0 is the nearest, with 1 − 0.998 / 12.998 ≈ 0.923. Dividing by it lifts the largest
  // weight to exactly 1; block 1 becomes 0.846 / 0.923 ≈ 0.917, and block 47, which defines the
  // reach, becomes 0.
  const double first = 1 - (0.5 - cy + 0.5 - cx) / reach;
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 8; ++c) {
      const double d = (r + 0.5 - cy) + (c + 0.5 - cx);
      EXPECT_NEAR(corner->ccmWeights[r * 8 + c], std::max(0.0, 1 - d / reach) / first, 1e-5)
          << r << "," << c;
    }
  }
  EXPECT_EQ(corner->ccmWeights[47], 0.0f);
  // With no face there is no largest weight to divide by, and the map must be 0 everywhere.
  const auto none = FaceWeights(0, {128, 120, 3776, 2784});
  for (int b = 0; b < 48; ++b) EXPECT_EQ(none->ccmWeights[b], 0.0f) << b;
}

// The flash map's 16 rows fall into the block rows 0–2, 2–5, 5–7, 7–10, 10–13, 13–15 and its
// columns into 0–1, 1–3, 3–5, 5–7, 7–10, 10–12, 12–14, 14–15: a cell on a shared boundary counts in
// both blocks, each averaging over its own cells.
TEST_F(LtmColour, SlowSyncWeightsAverageTheFlashMapOverSharedRanges) {
  auto meta = std::make_unique<q6isp::sMetaData>();
  meta->ltm.spatialCcmInfo.flashMapScale = 0.75f;
  // Values are taken relative to the largest in the map, so a uniform 500 counts as 1 everywhere
  // and only the scale of 0.75 remains.
  for (auto& value : meta->ltm.flashMap) value = 500;
  auto input = std::make_unique<sLtmComputeInput>();
  CLTMDrvLTM52::calculateSpatialCCMWeightMapForSlowSyncFlash(meta.get(), input.get());
  for (int b = 0; b < 48; ++b) EXPECT_FLOAT_EQ(input->ccmWeights[b], 0.75f) << b;
  for (auto& value : meta->ltm.flashMap) value = 0;
  meta->ltm.flashMap[2 * 16 + 1] = 1000;  // Row 2, column 1.
  meta->ltm.spatialCcmInfo.flashMapScale = 1.0f;
  CLTMDrvLTM52::calculateSpatialCCMWeightMapForSlowSyncFlash(meta.get(), input.get());
  // Block (0, 0) averages 3 rows × 2 columns, hence 1 / 6; block (1, 1) averages 4 × 3, hence 1 /
  // 12. The lit cell lies in row 2 and column 1, both shared boundaries, so it counts in four
  // blocks.
  EXPECT_FLOAT_EQ(input->ccmWeights[0 * 8 + 0], 1.0f / 6);
  EXPECT_FLOAT_EQ(input->ccmWeights[0 * 8 + 1], 1.0f / 9);
  EXPECT_FLOAT_EQ(input->ccmWeights[1 * 8 + 0], 1.0f / 8);
  EXPECT_FLOAT_EQ(input->ccmWeights[1 * 8 + 1], 1.0f / 12);
  EXPECT_EQ(input->ccmWeights[0 * 8 + 2], 0.0f);
  EXPECT_EQ(input->ccmWeights[2 * 8 + 0], 0.0f);
  // An all-zero map has a maximum of 0; the weights must come out as 0, not as 0 / 0.
  for (auto& value : meta->ltm.flashMap) value = 0;
  CLTMDrvLTM52::calculateSpatialCCMWeightMapForSlowSyncFlash(meta.get(), input.get());
  for (int b = 0; b < 48; ++b) EXPECT_EQ(input->ccmWeights[b], 0.0f) << b;
}

// Without spatial correction only the colour matrix is copied; the gamut check is off at 0 and
// skipped for a standalone frame.
TEST_F(LtmColour, ColourInformationFollowsItsSwitches) {
  Statistics s;
  Fill(s, 65535, 0, 0);
  auto meta = std::make_unique<q6isp::sMetaData>();
  meta->ltm.spatialCcmInfo.colorMatrix[0] = 4096;
  // Matrix entries are signed and count in 4096ths, so −2048 is −0.5.
  meta->ltm.spatialCcmInfo.colorMatrix[1] = -2048;
  meta->ltm.gamutCheckEnable = 0;
  auto input = std::make_unique<sLtmComputeInput>();
  driver->updateColorInformation(input.get(), &s.record, meta.get());
  EXPECT_EQ(input->gamutBoundaryRatio, 0);
  EXPECT_EQ(input->colorMatrix[0], 1.0f);
  EXPECT_EQ(input->colorMatrix[1], -0.5f);
  EXPECT_EQ(input->wbRatioRed, 0.0f);
  EXPECT_EQ(input->ccmStrength, 0.0f);
  meta->ltm.gamutCheckEnable = 1;
  driver->updateColorInformation(input.get(), &s.record, meta.get());
  EXPECT_EQ(input->gamutBoundaryRatio, 9);
  meta->toneShading.standaloneFrame = 1;
  // A new input is needed here because the previous one already holds the ratio 9, which would
  // hide a skipped check.
  auto standalone = std::make_unique<sLtmComputeInput>();
  driver->updateColorInformation(standalone.get(), &s.record, meta.get());
  EXPECT_EQ(standalone->gamutBoundaryRatio, 0);
  // Spatial correction of the normal case: ratios of the target gains, strength / 256.
  meta->ltm.spatialCcmInfo.enable = 1;
  meta->ltm.spatialCcmInfo.wbGains.r = 600;
  meta->ltm.spatialCcmInfo.wbGains.b = 300;
  meta->ltm.frameWbGains.r = 400;
  meta->ltm.frameWbGains.b = 600;
  meta->ltm.spatialCcmInfo.strength = 128;
  // The ratios are target gain over frame gain, 600 / 400 and 300 / 600. The frame is still marked
  // standalone, which shows that this mark skips the gamut check but not the spatial correction.
  driver->updateColorInformation(standalone.get(), &s.record, meta.get());
  EXPECT_EQ(standalone->wbRatioRed, 1.5f);
  EXPECT_EQ(standalone->wbRatioBlue, 0.5f);
  EXPECT_EQ(standalone->ccmStrength, 0.5f);
}

}  // namespace

namespace {

// Before the image size is given the block layout is zero: every grid point's previous position
// is 0 / 0. The warp must still read inside the 48 curves.
TEST_F(LtmDriver, RemapWithoutABlockLayoutReadsInsideTheGrid) {
  auto meta = std::make_unique<q6isp::sMetaData>();
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  q6isp::ltmGridpoint map[65];
  float weights[65];
  // The mapping reports success even without a layout, so the caller gets no warning and the
  // results themselves have to be usable.
  ASSERT_EQ(driver->mapCurrentLTMGridToPreviousLTMGrid(identity, meta.get(), map, weights), 0);
  // Comparisons with not-a-number are false, so this also rejects undefined weights. The positions
  // in the map are not checked and go to applySpatialFilter as they are, which must limit them
  // before it indexes a curve.
  for (int g = 0; g < 48; ++g) EXPECT_TRUE(weights[g] >= 0 && weights[g] <= 1) << g;
  auto state = std::make_unique<sLtmComputeOutput>();
  auto current = std::make_unique<sLtmComputeOutput>();
  state->exposureIndex = current->exposureIndex = 10;
  driver->applySpatialFilter(state.get(), current.get(), map, weights);
  EXPECT_EQ(state->exposureIndex, 10u);
}

}  // namespace
