// An object's rectangle reaches the channel's sensor pixels through the processing-window
// service: scaled by its source window, mapped to the raw domain, moved into the channel's field
// of view when another camera saw it, and stepped by the binning. The service is the focus image's
// double (sizes set here, domains mapped one to one, zoom about the centre); values worked by hand.
#include "q6isp/filters/PDAF/pdaf_objects.h"

#include <ostream>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/tests/support/focus_services_double.h"

namespace PDAF {
bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
}  // namespace PDAF

namespace PDAF::objects {
namespace {

class ObjectRectTest : public testing::Test {
 protected:
  void SetUp() override {
    CProcWindowService::instance = &service_;
    focus_services::window::SizeSet(kRawSize, 1000, 1000);
    focus_services::window::SizeSet(WindowSizeKindOf(kDetectionDomain), 800, 800);
  }
  void TearDown() override {
    CProcWindowService::instance = nullptr;
    focus_services::window::SizeSet(kRawSize, 4032, 3024);
    focus_services::window::SizeSet(WindowSizeKindOf(kDetectionDomain), 4032, 3024);
  }

  CProcWindowService service_{"ProcWindowService", nullptr};
};

TEST(ObjectDomains, EachSourceDomainNormalisesToItsOwnWindow) {
  const struct {
    uint32_t domain, kind;
  } cases[] = {{0, 0},  {5, 0},  {6, 2},  {7, 0},   {10, 0},
               {11, 7}, {12, 8}, {13, 9}, {14, 10}, {15, 0}};
  for (const auto& c : cases) EXPECT_EQ(WindowSizeKindOf(c.domain), c.kind) << c.domain;
}

TEST_F(ObjectRectTest, TheChannelsOwnObjectIsScaledAndSteppedByTheBinning) {
  const Sensor sensor{nullptr, nullptr, 16, 8, 2000, 2000, 2, 3, 1};
  const Mapping mapping{0, &sensor, 0, 1.0f, kDetectionDomain};
  // 0.25 x 800 = 200, 0.5 x 800 = 400; 0.1 x 800 = 80, 0.2 x 800 = 160; then x2 across, x3 down.
  EXPECT_EQ(MapObjectRect(mapping, 0.25f, 0.5f, 0.1f, 0.2f), (Rect{16 + 400, 8 + 1200, 160, 480}));
  // Rounded to the nearest pixel of the source window: 1/2048 x 800 = 0.39 gives 0, 1/1024 x 800
  // = 0.78 gives 1.
  EXPECT_EQ(MapObjectRect(mapping, 1.0f / 2048, 1.0f / 1024, 0, 0), (Rect{16, 8 + 3, 0, 0}));
}

TEST_F(ObjectRectTest, TheSourceDomainIsMappedToTheRawDomain) {
  // The face-detection input at twice the raw frame's pixels: 800 x 800 of it are 400 x 400 raw.
  focus_services::window::DomainScaleSet(kDetectionDomain, 2);
  const Sensor sensor{nullptr, nullptr, 16, 8, 2000, 2000, 2, 3, 1};
  const Mapping mapping{0, &sensor, 0, 1.0f, kDetectionDomain};
  // (200, 400, 80, 160) on the source, (100, 200, 40, 80) raw, then stepped by the binning.
  const Rect mapped = MapObjectRect(mapping, 0.25f, 0.5f, 0.1f, 0.2f);
  focus_services::window::DomainScaleSet(kDetectionDomain, 1);
  EXPECT_EQ(mapped, (Rect{16 + 200, 8 + 600, 80, 240}));
}

TEST_F(ObjectRectTest, AnotherCamerasObjectIsZoomedIntoTheChannelsFieldOfView) {
  const Sensor sensor{nullptr, nullptr, 0, 0, 1000, 1000, 1, 1, 1};
  // (300, 300, 200, 200) of 1000 x 1000 raw: 0.3 to 0.5 each way; zoomed by 0.5 about the centre,
  // (0.3 - 0.25) / 0.5 = 0.1 to (0.5 - 0.25) / 0.5 = 0.5; back on the raw window: 100 to 500.
  const Mapping other{0, &sensor, 1, 0.5f, kDetectionDomain};
  EXPECT_EQ(MapObjectRect(other, 0.375f, 0.375f, 0.25f, 0.25f), (Rect{100, 100, 400, 400}));
  // The same object of the channel itself is not zoomed.
  const Mapping own{1, &sensor, 1, 0.5f, kDetectionDomain};
  EXPECT_EQ(MapObjectRect(own, 0.375f, 0.375f, 0.25f, 0.25f), (Rect{300, 300, 200, 200}));
}

TEST_F(ObjectRectTest, WithoutTheServiceNothingIsPlaced) {
  CProcWindowService::instance = nullptr;
  const Sensor sensor{nullptr, nullptr, 16, 8, 1000, 1000, 1, 1, 1};
  const Mapping mapping{0, &sensor, 0, 1.0f, kDetectionDomain};
  EXPECT_EQ(MapObjectRect(mapping, 0.25f, 0.25f, 0.5f, 0.5f), Rect{});
}

class RecordedRoisTest : public ObjectRectTest {
 protected:
  void SetUp() override {
    ObjectRectTest::SetUp();
    focus_services::window::SizeSet(kRawSize, 2000, 1000);
    focus_services::window::SizeSet(kDisplaySize, 1000, 500);
    output_.frameInfo.frameNumber = 77;
    // A first focus rectangle (thousandths, reaching past the window), the other two empty.
    output_.focusRoi.rect[0] = {1024, 768, 2048, 1536};
  }
  void TearDown() override {
    focus_services::window::SizeSet(kDisplaySize, 4032, 3024);
    ObjectRectTest::TearDown();
  }

  Output output_{};
};

TEST_F(RecordedRoisTest, EmptyFocusRectanglesRepeatTheOneBeforeInsetAndAreColouredByIndex) {
  sROIDisplayNode node{};
  MakeRecordedRois(0, 1, output_, node);
  EXPECT_EQ(node.frameNumber, 77u);
  ASSERT_EQ(node.count, 3u);
  // On the raw window (1024 x 2000 + 500) / 1000 = 2048, 768, 4096, 1536; on the 1,000 x 500
  // display; the empty second and third each the one before, 10 in and 20 smaller.
  const sROIDisplayNode::Entry expected[] = {{2.048f, 1.536f, 4.096f, 3.072f, 40},
                                             {2.058f, 1.556f, 4.076f, 3.032f, 27},
                                             {2.068f, 1.576f, 4.056f, 2.992f, 29}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(node.entries[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(node.entries[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(node.entries[i].width, expected[i].width) << i;
    EXPECT_FLOAT_EQ(node.entries[i].height, expected[i].height) << i;
    EXPECT_EQ(node.entries[i].colour, expected[i].colour) << i;
  }
}

TEST_F(RecordedRoisTest, NothingIsDrawnWithoutBitZeroOrBeforeAFirstRectangle) {
  sROIDisplayNode node{};
  MakeRecordedRois(0, 2, output_, node);
  EXPECT_EQ(node.frameNumber, 77u);
  EXPECT_EQ(node.count, 0u) << "bit 0 clear: the display is cleared";

  // An empty first has nothing to repeat; the second is 200, 100, 20, 10 raw pixels; the empty
  // third would be the second 20 narrower, which leaves nothing.
  output_.focusRoi.rect[0] = {};
  output_.focusRoi.rect[1] = {100, 100, 10, 10};
  MakeRecordedRois(0, 1, output_, node);
  ASSERT_EQ(node.count, 1u);
  EXPECT_EQ(node.entries[0].colour, 27);
  EXPECT_FLOAT_EQ(node.entries[0].x, 0.2f);
  EXPECT_FLOAT_EQ(node.entries[0].height, 0.02f);
}

}  // namespace
}  // namespace PDAF::objects
