// The focus test image itself: it boots on both cores, its harness answers, and the graph
// stand-in makes exactly the focus filters whose classes the image links, under the image flow's
// names.
#include <string>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

using FocusRig = focus_test::FocusScenario;
namespace made = focus_test::made;

TEST_F(FocusRig, TheGraphMakesTheLinkedFiltersOnceUnderTheFlowsNames) {
  Boot();
  EXPECT_EQ(Step("filters"), 0u) << "nothing is made before the graph's set-up";
  const uint64_t first = Step("mkfocus", 1);
  EXPECT_EQ(Step("mkfocus", 1), first) << "a second set-up makes nothing more";
  const std::string info = debug.Info(focus_test::kGraphName);
  const auto present = [&](const char* name) { return debug.Find(name).has_value(); };
  EXPECT_EQ((first & made::kAF) != 0, present("FlowAFDualPrime")) << info;
  EXPECT_EQ((first & made::kPDAF) != 0, present("FlowPDAF")) << info;
  EXPECT_EQ((first >> made::kBlurM0 & 1) != 0, present("FlowBlurM00")) << info;
  EXPECT_EQ(first & ~(made::kAF | made::kPDAF | uint64_t{1} << made::kBlurM0), 0u)
      << "only channel 0 is focus-capable";
  EXPECT_NE(info.find("focus graph \"Flow\""), std::string::npos) << info;
}

}  // namespace
