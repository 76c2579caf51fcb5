// Local tone mapping in the tone and shading image: the harness plays algorithm control on the
// filter's input 1 with a synthetic colour-processing statistics record, and the frame history on
// its output. Judged against the buffer format and the transfer functions computed here.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "q6isp/filters/Algorithm/3A/Q8/ltm_commands.h"
#include "q6isp/tests/tone_shading/lt_exchange.h"
#include "q6isp/tests/tone_shading/tone_shading_fixture.h"

namespace {

using ltm_test::FrameExchange;

/// Setter results travel in the high word of the "ltcmd" answer, answers in the low one.
int32_t ResultOf(uint64_t answer) { return static_cast<int32_t>(answer >> 32); }
uint32_t ValueOf(uint64_t answer) { return static_cast<uint32_t>(answer); }

/// i/256 printed to six decimals and read back as a float.
float GlobalInput(size_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(i) / 256.0);
  return std::strtof(text, nullptr);
}

uint16_t CurveValue(float x) {
  return static_cast<uint16_t>(std::fmin(std::fmax(x * 65535.0f, 0.0f), 65535.0f));
}

float Bt709(float x) { return x < 0.018f ? 4.5f * x : 1.099f * std::pow(x, 0.45f) - 0.099f; }

class LocalToneMapping : public tone_test::ToneShadingScenario {
 protected:
  LocalToneMapping() { Boot(); }

  /// A 4032 × 3024 frame's synthetic statistics (M6): a 32 × 24 thumbnail of 126-pixel cells
  /// with a horizontal ramp, flat local histograms of 504 × 504 blocks, flat global ones.
  void FillStatistics(FrameExchange& x, uint32_t frameNumber) {
    x.thumbnailSize = (32u * 126) << 16 | (24u * 126);
    x.thumbnailCellWidth = 126;
    x.thumbnailCellHeight = 126;
    x.thumbnailChannels = ltm_test::kThumbnailChannels;
    x.thumbnailBins = 64;
    x.localRegionWidth = 504;
    x.localRegionHeight = 504;
    x.localSubsampleShift = 0;
    x.globalSize = 4032u << 16 | 3024u;
    for (size_t row = 0; row < ltm_test::kThumbnailRows; ++row) {
      for (size_t column = 0; column < ltm_test::kThumbnailColumns; ++column) {
        const size_t pixel = (row * ltm_test::kThumbnailColumns + column) * 5;
        const auto level = static_cast<uint16_t>(2000 * column + 100 * row);
        for (size_t word = 0; word < 5; ++word) x.thumbnail[pixel + word] = level;
      }
    }
    for (auto& bin : x.localHistograms) bin = 504 * 504 / 2 / 64;
    for (auto& bin : x.globalHistograms) bin = 4032 * 3024 / 2 / 256;
    x.meta.head.frameNumber = frameNumber;
    x.meta.focusFrame.channel = 0;
    x.meta.toneShading.exposureGainA = 256;
    x.meta.toneShading.exposureGainB = 256;
    x.meta.toneShading.exposureGainC = 256;
    x.meta.toneShading.exposureGainD = 512;
    x.meta.toneShading.exposureGainE = 256;
    x.meta.toneShading.integrationTime = 10000;
    x.meta.toneShading.sceneLux = 300;
    x.meta.ltm.exposureGainF = 256;
    x.meta.ltm.toneGain = 256;
    x.meta.ltm.ltmGain = 1.0f;
    x.meta.ltm.ltmLumaGain = 1.0f;
    x.meta.ltm.ltmScale = 4.0f;
    x.meta.ltm.prevMS = 1;
    x.meta.ltm.spatialCcmInfo.enable = 0;  // The spatial matrix off.
  }

  /// One frame through the filter; the exchange after it.
  const FrameExchange& Frame(uint32_t frameNumber, uint64_t expectPosted = 1,
                             uint8_t deliveryMode = 0, bool leave = false) {
    if (exchange_ == 0) exchange_ = host.memory().Allocate(sizeof(FrameExchange));
    auto x = std::make_unique<FrameExchange>();
    FillStatistics(*x, frameNumber);
    x->deliveryMode = deliveryMode;
    std::memcpy(host.memory().Bytes(exchange_, sizeof *x).data(), x.get(), sizeof *x);
    EXPECT_EQ(Step("ltframe", exchange_, sizeof(FrameExchange), leave ? 1 : 0), expectPosted);
    return *base::View<const FrameExchange>(
        std::span<const std::byte>(host.memory().Bytes(exchange_, sizeof(FrameExchange))));
  }

  uint16_t Cell(const q6isp::sLTMMetaDataBuffer& b, size_t row, size_t column, size_t k) {
    uint16_t value = 0;
    std::memcpy(&value, b.cellTables + row * 1088 + column * 130 + k * 2, 2);
    return value;
  }

  uint32_t exchange_ = 0;
};

TEST_F(LocalToneMapping, StoppedUpdateBypassesToIdentityTables) {
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateStop)), 0);
  const FrameExchange& x = Frame(5);
  const q6isp::sLTMMetaDataBuffer& b = x.buffer;
  for (size_t row = 0; row < 6; ++row) {
    for (size_t column = 0; column < 8; ++column) {
      for (size_t k = 0; k <= 64; ++k) {
        ASSERT_EQ(Cell(b, row, column, k), static_cast<uint16_t>(65535 * k / 64))
            << row << "," << column << ":" << k;
      }
    }
  }
  EXPECT_EQ(Cell(b, 0, 0, 1), 1023);
  EXPECT_EQ(b.rowPitch, 1088u);
  for (size_t k = 0; k <= 64; ++k) EXPECT_EQ(b.meanLocalCurve[k], 65535 * k / 64);
  for (size_t i = 0; i <= 256; ++i) {
    EXPECT_EQ(b.globalLut[i], CurveValue(GlobalInput(i))) << i;
    EXPECT_NEAR(b.rgbToneCurve[i], CurveValue(Bt709(GlobalInput(i))), 1) << i;
  }
  EXPECT_EQ(b.globalLut[1], 255);
  EXPECT_EQ(b.globalLut[64], 16383);
  EXPECT_EQ(b.globalLut[255], 65279);
  EXPECT_EQ(b.globalLut[256], 65535);
  EXPECT_EQ(b.rgbToneCurve[64], 32108);
  EXPECT_EQ(b.rgbToneCurve[128], 46235);
  EXPECT_EQ(b.rgbToneCurve[192], 56789);
  EXPECT_EQ(b.outputGain, 1.0f);
  EXPECT_EQ(b.lutDivisor, 1.0f);
  EXPECT_EQ(b.hrFactor, 1.0f);
  EXPECT_EQ(b.ltmScale, 1.0f);
  EXPECT_EQ(b.gainD, 1);
  EXPECT_EQ(b.curvesValid, 1);
  EXPECT_EQ(b.auxCurveValid, 0);
  EXPECT_EQ(b.gridColumns, 8);
  EXPECT_EQ(b.gridRows, 6);
  EXPECT_EQ(b.fixedWord, 1024);
  EXPECT_EQ(b.status, 0u);
  EXPECT_EQ(b.frameNumber, 5u);
  const uint64_t address = x.bufferAddress;
  ASSERT_NE(address, 0u);
  EXPECT_EQ(b.cellTablesAddress, address);
  EXPECT_EQ(b.meanCurveAddress, address + 0x17208);
  EXPECT_EQ(b.globalLutAddress, address + 0x17000);
  EXPECT_EQ(b.rgbToneCurveAddress, address + 0x17290);
  EXPECT_EQ(log().find("LTC ("), std::string::npos) << "identity curves ascend";
}

TEST_F(LocalToneMapping, DriverSelectionKeepsTheDriverAndReportsTheWord) {
  EXPECT_EQ(ValueOf(Step("ltcmd", kLTMPropertyRead, 0x202)), 1u) << "the Q8 filter's selection";
  for (uint32_t value : {0u, 1u}) {
    ASSERT_EQ(ResultOf(Step("ltcmd", kLTMPropertyWrite, 0x202, value)), 0);
    EXPECT_EQ(ValueOf(Step("ltcmd", kLTMPropertyRead, 0x202)), value);
    const std::string info = debug.Info(ltm_test::kFilterName);
    EXPECT_NE(info.find(std::string("[") + ltm_test::kDriverName + "]"), std::string::npos) << info;
    ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateStop)), 0);
    EXPECT_EQ(Frame(7 + value).buffer.frameNumber, 7 + value) << "an empty slot never runs";
  }
}

TEST_F(LocalToneMapping, StrengthAbove256ReadsBackButFiltersAt256) {
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMPropertyWrite, 513, 300)), 0);
  EXPECT_EQ(ValueOf(Step("ltcmd", kLTMPropertyRead, 513)), 300u);
  EXPECT_EQ(Frame(1).buffer.filterStrength, 256);
  EXPECT_EQ(Frame(2).buffer.filterStrength, 256);
  // The filter's own strength command limits what it stores.
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMFilterStrengthSet, 300, 1)), 0);
  EXPECT_EQ(ValueOf(Step("ltcmd", kLTMFilterStrengthGet)), 256u);
}

TEST_F(LocalToneMapping, SuspendedFilterComputesButPostsNothing) {
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateSuspend, 1)), 0);
  Frame(3, 0);
  // A property write of 0x203 holds its writer until the next buffer, which goes out despite the
  // suspension; the frame after it is held back again.
  const uint32_t at = host.memory().Allocate(sizeof(FrameExchange));
  auto x = std::make_unique<FrameExchange>();
  FillStatistics(*x, 9);
  std::memcpy(host.memory().Bytes(at, sizeof *x).data(), x.get(), sizeof *x);
  EXPECT_EQ(Step("ltack", at, sizeof(FrameExchange), 5), 0x103u) << "held, released, one buffer";
  Frame(10, 0);
  // With no frame coming, stopping the filter answers a held writer; started again, the filter
  // still holds back frames while suspended.
  EXPECT_EQ(Step("ltstopak", 5), 0x3u) << "held, released by the stop, stopped and started";
  Frame(11, 0);
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateResume, 1)), 0);
  EXPECT_EQ(Frame(4).buffer.frameNumber, 4u);
}

}  // namespace

namespace {

TEST_F(LocalToneMapping, OutputBufferConvertsCurvesMatricesAndTheSummary) {
  const uint32_t at = host.memory().Allocate(sizeof(ltm_test::BufferExchange));
  ASSERT_EQ(Step("ltbuffer", at, sizeof(ltm_test::BufferExchange)), 0u);
  const auto& b =
      base::View<const ltm_test::BufferExchange>(
          std::span<const std::byte>(host.memory().Bytes(at, sizeof(ltm_test::BufferExchange))))
          ->buffer;
  const auto cell = [&](size_t row, size_t column, size_t index) {
    uint16_t value = 0;
    std::memcpy(&value, b.cellTables + row * 1472 + column * 184 + index * 2, 2);
    return value;
  };
  EXPECT_EQ(cell(0, 0, 0), 65535) << "above 1";
  EXPECT_EQ(cell(0, 0, 1), 0) << "negative";
  EXPECT_EQ(cell(0, 0, 65), 65534) << "-1/4096 is stored as -1 + 65535";
  EXPECT_EQ(cell(0, 0, 66), 4096);
  EXPECT_EQ(cell(0, 0, 67), 65535);
  EXPECT_EQ(cell(0, 0, 68), 0);
  EXPECT_EQ(cell(1, 1, 1), 49151);
  EXPECT_EQ(b.rowPitch, 1472u);
  EXPECT_EQ(b.floorLevel, static_cast<uint16_t>(98302)) << "the low 16 bits, not limited";
  EXPECT_EQ(b.maxSecondPoint, 0.75f);
  EXPECT_EQ(b.channel, 3);
  EXPECT_EQ(b.spatialCcmOn, 1);
  EXPECT_EQ(b.gainD, 2);
  EXPECT_EQ(b.frameAndCapture, 0xA534);
  EXPECT_EQ(b.hrFactor, 1.5f);
  EXPECT_EQ(b.ltmScale, 3.0f);
  EXPECT_EQ(b.frameNumber, 0x1234u);
  EXPECT_EQ(b.summaryMarker, 1);
  EXPECT_EQ(b.summaryMarker2, 1);
  EXPECT_EQ(b.summaryMarker3, 1);
  // Each descending step is one warning with its place and values; ascending curves give none.
  EXPECT_NE(log().find("WRN: "), std::string::npos);
  EXPECT_NE(log().find("LTC (0,0:1) 65535 0"), std::string::npos) << log();
  EXPECT_NE(log().find("LTC (1,1:2) 49151 2047"), std::string::npos) << log();
  EXPECT_EQ(log().find("LTC (2,"), std::string::npos);
}

TEST_F(LocalToneMapping, OlderPathFoldsItsTilesAndPostsNoUnfilledBuffer) {
  const uint32_t at = host.memory().Allocate(sizeof(ltm_test::SectionExchange));
  {
    auto* x = base::View<ltm_test::SectionExchange>(
        host.memory().Bytes(at, sizeof(ltm_test::SectionExchange)));
    for (size_t i = 0; i < std::size(x->bins); ++i) x->bins[i] = static_cast<uint16_t>(i % 64 + 1);
    x->status = 0x5A5A;
  }
  EXPECT_EQ(Step("ltsect", at, sizeof(ltm_test::SectionExchange)), 0u) << "nothing is posted";
  const auto* x = base::View<const ltm_test::SectionExchange>(
      std::span<const std::byte>(host.memory().Bytes(at, sizeof(ltm_test::SectionExchange))));
  for (size_t tile = 0; tile < ltm_test::SectionExchange::kTiles; ++tile) {
    for (size_t j = 0; j < 32; ++j) {
      EXPECT_EQ(x->bins[tile * 64 + j], (2 * j + 1) + (2 * j + 2)) << tile << " " << j;
    }
  }
  EXPECT_EQ(x->poolFree, x->poolTotal) << "the unfilled buffer went back to its pool";
  // The statistics path is unchanged by it.
  EXPECT_EQ(Frame(11).buffer.frameNumber, 11u);
}

}  // namespace

namespace {

TEST_F(LocalToneMapping, FullOutputDropsTheOldestOnlyInDeliveryMode2) {
  for (uint32_t frame = 1; frame <= 3; ++frame) Frame(frame, 0, 0, true);  // The pipe holds 3.
  Frame(4, 0, 2, true);
  EXPECT_NE(log().find("drop ltm buf from frame=1"), std::string::npos) << log();
  Frame(5, 0, 0, true);
  EXPECT_NE(log().find("failed to send LTM buffer for frame=5"), std::string::npos) << log();
  // Queued: frames 2 to 4, the newest last.
  const uint64_t drained = Step("ltdrain");
  EXPECT_EQ(drained & 0xFFFF'FFFF, 3u);
  EXPECT_EQ(drained >> 32, 4u);
  EXPECT_EQ(Frame(7).buffer.frameNumber, 7u);
}

TEST_F(LocalToneMapping, SuspendedUpdateHoldsAResultAndReleasesNShots) {
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateStop)), 0);
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateSuspendLtm)), 0);
  const FrameExchange& held = Frame(20);
  EXPECT_EQ(held.buffer.updateSuspended, 1);
  EXPECT_EQ(held.buffer.frameNumber, 20u);
  EXPECT_EQ(held.buffer.curvesValid, 0) << "no N-shot count: the held curves carry nothing new";
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMNShotUpdate, 2)), 0);
  EXPECT_EQ(ValueOf(Step("ltcmd", kLTMPropertyRead, 525)), 2u);
  EXPECT_EQ(Frame(21).buffer.curvesValid, 1);
  EXPECT_EQ(Frame(22).buffer.curvesValid, 1);
  const FrameExchange& after = Frame(23);
  EXPECT_EQ(after.buffer.curvesValid, 0);
  EXPECT_EQ(after.buffer.frameNumber, 20u) << "the held record's summary";
  ASSERT_EQ(ResultOf(Step("ltcmd", kLTMUpdateResumeLtm)), 0);
  const FrameExchange& resumed = Frame(24);
  EXPECT_EQ(resumed.buffer.updateSuspended, 0);
  EXPECT_EQ(resumed.buffer.frameNumber, 24u);
  EXPECT_EQ(resumed.buffer.curvesValid, 1);
}

}  // namespace

namespace {

// The face descriptor handed to the driver, word by word: 0, the node's frame number, its time
// code low and high, the frame size (0 here: this image has no processing window), the count of
// stored faces, 0, the index of the largest stored face, three zero words (and the last, 0). Only
// the first ten entries of a node are examined and an entry without a face is skipped.
TEST_F(LocalToneMapping, FacesOfTheNewestNodeReachTheDriver) {
  const auto words = [](const FrameExchange& x) {
    std::array<uint32_t, 13> w{};
    for (size_t i = 0; i < w.size(); ++i) w[i] = x.faceDescriptor[i];
    return w;
  };
  EXPECT_EQ(words(Frame(1)), (std::array<uint32_t, 13>{})) << "no node: nothing yet";
  ASSERT_EQ(Step("ltfaces", 0, 11), 0u);
  const uint32_t low = static_cast<uint32_t>(ltm_test::kFaceNodeTime);
  const uint32_t high = static_cast<uint32_t>(ltm_test::kFaceNodeTime >> 32);
  // Entries 0-9 less entry 2: nine faces, the largest (entry 9) stored ninth; entry 10, larger
  // still, is not examined.
  EXPECT_EQ(words(Frame(2)), (std::array<uint32_t, 13>{0, ltm_test::kFaceNodeFrame + 11, low, high,
                                                       0, 0, 9, 0, 8, 0, 0, 0, 0}));
  ASSERT_EQ(Step("ltfaces", 0, 3), 0u);
  EXPECT_EQ(words(Frame(3)), (std::array<uint32_t, 13>{0, ltm_test::kFaceNodeFrame + 3, low + 1,
                                                       high, 0, 0, 2, 0, 1, 0, 0, 0, 0}));
}

}  // namespace

namespace {

/// P0⁻¹ of the RGB stage's first fixed curve (the identity scaled about 0.4 with strength 0.28,
/// reflected through (0.5, 0.5)): linear below 0.712, the root of its quadratic piece above.
double FirstFixedCurveInverse(double y) {
  const double ya = 0.72 * 0.4, b = (1 - ya) / 0.6, a = 2 * ya / 0.4 - b, q = (b - ya / 0.4) / 0.4;
  if (y <= 0.6 * b) return y / b;
  return 1 - (-a + std::sqrt(a * a + 4 * q * (1 - y))) / (2 * q);
}

// A started frame, the first after the filter was made: no smoothing over time, so the buffer
// carries the frame's own result. Its exposure index is 1 × 10000 µs × 1.0 × 1.0 in 8.8 units
// (655,360,000), its exposure ratio E × C × D × F = 2, all of it gain (under 64), the global table
// P0⁻¹ of the identity, the summary from the metadata.
TEST_F(LocalToneMapping, StartedFrameCarriesItsExposureAndTheRemappedTable) {
  const q6isp::sLTMMetaDataBuffer& b = Frame(6).buffer;
  EXPECT_EQ(b.exposureIndex, 655'360'000u);
  EXPECT_EQ(b.outputGain, 2.0f);
  EXPECT_EQ(b.lutDivisor, 1.0f);
  EXPECT_EQ(b.gainD, 2);
  EXPECT_EQ(b.ltmScale, 4.0f);
  EXPECT_EQ(b.hrFactor, 1.0f);
  EXPECT_EQ(b.sceneLux, 300);
  EXPECT_EQ(b.filterStrength, 128);
  EXPECT_EQ(b.curvesValid, 1);
  EXPECT_EQ(b.frameAndCapture & 0xFF, 6);
  EXPECT_EQ(b.floorLevelOn, 0);
  EXPECT_EQ(b.updateSuspended, 0);
  for (size_t i = 0; i <= 256; ++i) {
    const double expected = 65535 * FirstFixedCurveInverse(GlobalInput(i));
    EXPECT_NEAR(b.globalLut[i], expected, 40) << i;
  }
  for (size_t row = 0; row < 6; ++row) {
    for (size_t column = 0; column < 8; ++column) {
      EXPECT_EQ(Cell(b, row, column, 0), 0) << row << "," << column;
      EXPECT_EQ(Cell(b, row, column, 64), 65535) << row << "," << column;
    }
  }
}

}  // namespace
