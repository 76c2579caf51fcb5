// The focus region, the window layout and normalisation, and the focus overlay, on statistics
// blocks built here and the processing window's double with domains of different scales, so a
// rectangle taken through the wrong domain lands elsewhere. Expected rectangles are worked by hand.
#include "q6isp/filters/Algorithm/AF/af_focus_regions.h"

#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/AF/CAFAFEQ8.h"
#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "q6isp/wire/host_metadata.h"

/// The test's clock: the channel's time stamp is a fixed value.
constexpr uint64_t kTimeStamp = 0x123456789;
uint64_t IspTimeStampGet(uint64_t) { return kTimeStamp; }

namespace {

using q6isp::wire::sBTRect;
using q6isp::wire::sCIspRectNormalized;
namespace window = focus_services::window;

/// The engine with its matrix-mode window in reach.
struct Engine : CAFAFEQ8 {
  using CAFAFE::matrixWindowId;
  using CAFAFEQ8::CAFAFEQ8;
};

constexpr uint32_t Size(uint32_t width, uint32_t height) { return width << 16 | height; }

void ExpectRect(const sBTRect& rect, int32_t x, int32_t y, uint32_t w, uint32_t h) {
  EXPECT_EQ(int32_t{rect.x}, x);
  EXPECT_EQ(int32_t{rect.y}, y);
  EXPECT_EQ(uint32_t{rect.width}, w);
  EXPECT_EQ(uint32_t{rect.height}, h);
}

class FocusRegions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { focus_services::CreateFocusServiceDoubles(nullptr); }

  void SetUp() override {
    for (uint32_t domain = 0; domain < 16; ++domain) window::DomainScaleSet(domain, 1);
    window::SizeSet(0, 4000, 3000);
    window::SizeSet(2, 2000, 1500);
    window::SizeSet(8, 2000, 1000);
    r = std::make_unique<sCAFCameraFocusState>();
    r->engine = &engine;
    engine.matrixWindowId = -1;
    stats = std::make_unique<q6isp::_FE_3A_Stats_Q8>();
    stats->floatingAFWindowIndex = 0xFFFFFFFF;  // No main window,
    stats->faceAFWindowIndex = 0xFFFF;          // no secondary window.
    Weights({});
  }

  void Window(size_t w, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    stats->afWindowX[w] = static_cast<uint32_t>(x);
    stats->afWindowY[w] = static_cast<uint32_t>(y);
    stats->afWindowSize[w] = Size(width, height);
  }
  void Weights(std::initializer_list<std::pair<size_t, uint8_t>> weights) {
    uint8_t all[q6isp::kAFWindows] = {};
    for (auto [w, weight] : weights) all[w] = weight;
    engine.SetWindowWeight(all);
  }
  void MainWindow(uint16_t index, uint32_t size) {
    stats->floatingAFWindowIndex = index;
    stats->floatingAFWindowSize = size;
  }

  Engine engine{"AFEngine", nullptr};
  std::unique_ptr<sCAFCameraFocusState> r;
  std::unique_ptr<q6isp::_FE_3A_Stats_Q8> stats;
};

TEST_F(FocusRegions, StatisticsUnitsBecomeImagePixelsOfTheirDomain) {
  struct Case {
    bool scaledInput;
    uint8_t shift;
    uint32_t scale16;  ///< 16.16.
    uint32_t domain;
    int32_t x;       ///< Of statistics x = 10.
    uint32_t width;  ///< Of statistics width = 3.
  };
  const Case cases[] = {
      {false, 0, 0x10000, 2, 10, 3},
      {false, 2, 0x10000, 2, 40, 12},  // 3 / 0.25 + 0.5 = 12.5, truncated.
      {true, 1, 0x8000, 1, 40, 12},    // 0.5 / 2 per pixel.
      {true, 0, 0x18000, 1, 7, 2},     // 10 / 1.5 + 0.5 = 7.17; 3 / 1.5 + 0.5 = 2.5.
      {true, 0, 0, 1, 0, 0},           // A zero scale gives 0, not a saturated infinity.
  };
  for (const Case& c : cases) {
    stats->shiftH = stats->shiftV = c.shift;
    stats->preScaleH = stats->preScaleV = c.scale16;
    const af::StatsGeometry g = af::StatsGeometryOf(*stats, c.scaledInput);
    EXPECT_EQ(g.sourceDomain, c.domain);
    const sBTRect rect = af::StatsRectToImage(g, 10, 10, 3, 3);
    ExpectRect(rect, c.x, c.x, c.width, c.width);
  }
}

TEST_F(FocusRegions, ASecondaryRegionWinsOverAValidMainWindow) {
  window::DomainScaleSet(0, 2);  // Domain 0 has twice the pixels of the statistics input.
  stats->shiftH = stats->shiftV = 1;
  stats->faceAFWindowIndex = 3;
  stats->faceAFWindowX = 100;
  stats->faceAFWindowY = 50;
  stats->faceAFWindowSize = Size(200, 100);
  stats->faceSize = Size(8, 8);
  Window(5, 1000, 500, 64, 32);
  MainWindow(5, Size(64, 32));
  r->lastPdafResult.status = 1;
  r->focusNowRequest.focusNowMode = 1;

  ComputeFocusRoi(*stats, nullptr, *r);
  // (100, 50, 200, 100) / 0.5, then x 2 into domain 0.
  ExpectRect(r->focusRoi, 400, 200, 800, 400);
  ExpectRect(r->matrixWindowRoi, 400, 200, 800, 400);
  ExpectRect(r->auxFocusRoi, 400, 200, 800, 400);
  ExpectRect(r->prevFocusRoi, 400, 200, 800, 400);
}

TEST_F(FocusRegions, TheMainWindowHoldsOnlyForAVideoFocusNowWithoutPhaseData) {
  Window(0, 10, 20, 30, 40);
  Window(5, 1000, 500, 64, 32);
  MainWindow(5, Size(64, 32));
  Weights({{0, 1}});
  struct Case {
    uint32_t pdafStatus, intent;
    bool main;
  };
  const Case cases[] = {{1, 1, true},  {1, 2, true},  {1, 0, false},
                        {2, 1, false}, {0, 2, false}, {1, 3, false}};
  for (const Case& c : cases) {
    r->lastPdafResult.status = c.pdafStatus;
    r->focusNowRequest.focusNowMode = c.intent;
    ComputeFocusRoi(*stats, nullptr, *r);
    if (c.main) {
      ExpectRect(r->focusRoi, 1000, 500, 64, 32);
      ExpectRect(r->auxFocusRoi, 1000, 500, 64, 32);
    } else {
      ExpectRect(r->focusRoi, 10, 20, 30, 40);  // The one weighted window.
      ExpectRect(r->auxFocusRoi, 0, 0, 0, 0);
    }
  }
  // A main window number beyond the sixteen windows is no main window.
  MainWindow(40, Size(64, 32));
  r->lastPdafResult.status = 1;
  r->focusNowRequest.focusNowMode = 1;
  ComputeFocusRoi(*stats, nullptr, *r);
  ExpectRect(r->focusRoi, 10, 20, 30, 40);
}

TEST_F(FocusRegions, TheUnionCoversTheWeightedWindowsAndAChangeResetsTheMatrixWindow) {
  Window(0, 100, 100, 50, 50);
  Window(1, 300, 200, 100, 60);
  Window(2, 250, 400, 40, 20);
  Weights({{0, 1}, {2, 200}});
  engine.matrixWindowId = 1;

  // The region is new: the matrix-mode window is reset, so it has no region.
  ComputeFocusRoi(*stats, nullptr, *r);
  ExpectRect(r->focusRoi, 100, 100, 190, 320);
  EXPECT_EQ(engine.matrixWindowId, -1);
  ExpectRect(r->matrixWindowRoi, 0, 0, 0, 0);
  ExpectRect(r->auxFocusRoi, 0, 0, 0, 0);

  // The same region again keeps the engine's matrix window, whose own rectangle is reported.
  engine.matrixWindowId = 1;
  ComputeFocusRoi(*stats, nullptr, *r);
  EXPECT_EQ(engine.matrixWindowId, 1);
  ExpectRect(r->matrixWindowRoi, 300, 200, 100, 60);

  // No weighted window: no region.
  Weights({});
  ComputeFocusRoi(*stats, nullptr, *r);
  ExpectRect(r->focusRoi, 0, 0, 0, 0);
  EXPECT_EQ(engine.matrixWindowId, -1);
}

TEST_F(FocusRegions, LayoutFlagsTellGridSecondaryAndPyramid) {
  struct Case {
    const char* layout;
    uint16_t main;
    uint32_t secondarySize;
    int16_t secondary;
    int32_t window0X;  ///< Window 15 spans x 500 to 600 (y 500 to 600); window 0 at y 0.
    uint16_t grid, secondaryFlag, pyramid;
  };
  const Case cases[] = {
      {"16 windows, 15 enclosing 0's origin", 0xFFFF, 0, -1, 0, 0, 0, 1},
      {"16 windows, 0 right of 15", 0xFFFF, 0, -1, 600, 0, 0, 0},
      {"15 windows around a main window", 7, 0, -1, 0, 1, 0, 0},
      {"secondary window 15, main elsewhere", 3, 64, 15, 0, 0, 1, 1},
      {"secondary window 15 is the main", 15, 64, 15, 0, 0, 1, 0},
      {"secondary window 3", 0xFFFF, 64, 3, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    for (size_t w = 0; w < q6isp::kAFWindows; ++w) Window(w, 500, 500, 100, 100);
    Window(0, c.window0X, 0, 100, 100);
    MainWindow(c.main, Size(100, 100));
    stats->faceSize = c.secondarySize;
    stats->faceAFWindowIndex = static_cast<uint16_t>(c.secondary);
    UpdatePyrAFWin(*stats, nullptr, nullptr, *r, false);
    EXPECT_EQ(r->afWinGridFlag, c.grid);
    EXPECT_EQ(r->afWinSecondaryFlag, c.secondaryFlag);
    EXPECT_EQ(r->afWinPyramidFlag, c.pyramid);
  }
}

TEST_F(FocusRegions, WindowsAreNormalisedForTheHostAndTheDisplayOutput) {
  window::DomainScaleSet(12, 2);  // Display output 8's domain has twice domain 0's pixels.
  Window(0, 400, 300, 800, 600);
  Window(1, 2000, 1500, 400, 300);
  Window(3, 10, 10, 3, 300);  // 3 / 4000 of the width: 0 thousandths.
  MainWindow(1, Size(400, 300));
  auto section = std::make_unique<q6isp::wire::sCIspMetaDataSharedAF>();

  UpdatePyrAFWin(*stats, nullptr, section.get(), *r, true);
  const auto host = [&](size_t w, size_t i) { return int16_t{section->normalisedWindow[w][i]}; };
  EXPECT_EQ(host(0, 0), 100);
  EXPECT_EQ(host(0, 1), 100);
  EXPECT_EQ(host(0, 2), 200);
  EXPECT_EQ(host(0, 3), 200);
  EXPECT_EQ(r->afWinNorm[0][2], 200);
  // The main window reaches the host but neither the state's list nor the display.
  EXPECT_EQ(host(1, 0), 500);
  EXPECT_EQ(host(1, 3), 100);
  EXPECT_EQ(r->afWinNorm[1][0], 0);
  EXPECT_EQ(r->afWinOutW[1], 0);
  // A window of no width in thousandths is dropped from the state's list.
  EXPECT_EQ(host(3, 3), 100);
  EXPECT_EQ(r->afWinNorm[3][3], 0);
  // Display output 8 (2000 x 1000): (800, 600, 1600, 1200) in its domain.
  EXPECT_EQ(r->afWinOutX[0], 400);
  EXPECT_EQ(r->afWinOutY[0], 600);
  EXPECT_EQ(r->afWinOutW[0], 800);
  EXPECT_EQ(r->afWinOutH[0], 1200);

  // Without the blur metric in use there is no display-output copy.
  UpdatePyrAFWin(*stats, nullptr, section.get(), *r, false);
  EXPECT_EQ(r->afWinOutX[0], 0);
  EXPECT_EQ(r->afWinOutW[0], 0);
  EXPECT_EQ(r->afWinNorm[0][0], 100);
}

TEST_F(FocusRegions, RegionsAreNormalisedToTheImageWithRounding) {
  r->focusRoi = {1000, 750, 2000, 1500};
  r->matrixWindowRoi = {5, 5, 5, 5};  // x: 1.25 + 0.5 truncates to 1; y: 1.67 + 0.5 to 2.
  const auto rects = af::NormalisedFocusRegions(*r, 0);
  EXPECT_EQ(rects[0].x, 250);
  EXPECT_EQ(rects[0].y, 250);
  EXPECT_EQ(rects[0].width, 500);
  EXPECT_EQ(rects[0].height, 500);
  EXPECT_EQ(rects[1].x, 1);
  EXPECT_EQ(rects[1].y, 2);
  EXPECT_EQ(rects[2].width, 0);
}

TEST_F(FocusRegions, TheOverlayDropsAFirstEmptyRectangleAndDrawsALaterOneInsideThePrevious) {
  window::DomainScaleSet(0, 2);  // The overlay's domain 6 has half domain 0's pixels.
  const sCIspRectNormalized rects[3] = {{0, 0, 0, 0}, {250, 100, 500, 400}, {100, 100, 0, 300}};
  const uint32_t before = focus_services::roi::DisplayNodes(1, 2);
  ASSERT_EQ(RecordFocusRoi(1, 77, rects), 1);
  EXPECT_EQ(focus_services::roi::DisplayNodes(1, 2), before + 1);
  const sROIDisplayNode* node = focus_services::roi::LastDisplayNode(1, 2);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->frameNumber, 77u);
  EXPECT_EQ(node->timestamp, kTimeStamp);
  ASSERT_EQ(node->count, 2u);
  // (1000, 300, 2000, 1200) in domain 0, halved, over the 2000 x 1500 display.
  EXPECT_FLOAT_EQ(node->entries[0].x, 0.25f);
  EXPECT_FLOAT_EQ(node->entries[0].y, 0.1f);
  EXPECT_FLOAT_EQ(node->entries[0].width, 0.5f);
  EXPECT_FLOAT_EQ(node->entries[0].height, 0.4f);
  EXPECT_EQ(node->entries[0].colour, 13);
  // The empty third: (510, 160, 980, 580).
  EXPECT_FLOAT_EQ(node->entries[1].x, 510.0f / 2000);
  EXPECT_FLOAT_EQ(node->entries[1].y, 160.0f / 1500);
  EXPECT_FLOAT_EQ(node->entries[1].width, 980.0f / 2000);
  EXPECT_FLOAT_EQ(node->entries[1].height, 580.0f / 1500);
  EXPECT_EQ(node->entries[1].colour, 17);

  // A previous rectangle too small to shrink leaves the empty one undrawn.
  const sCIspRectNormalized small[3] = {{100, 100, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  ASSERT_EQ(RecordFocusRoi(1, 78, small), 1);
  node = focus_services::roi::LastDisplayNode(1, 2);
  ASSERT_EQ(node->count, 1u);
  EXPECT_EQ(node->entries[0].colour, 8);

  // Without the region-of-interest service nothing is drawn.
  CROIService* service = CROIService::instance;
  CROIService::instance = nullptr;
  EXPECT_EQ(RecordFocusRoi(1, 79, rects), 0);
  CROIService::instance = service;
  EXPECT_EQ(focus_services::roi::DisplayNodes(1, 2), before + 2);
}

}  // namespace
