// The shipped stand-in class model against synthetic windows that it was not fitted to: each
// class's windows score their own class highest, through the classifier's own likelihoods.
#include <algorithm>

#include <gtest/gtest.h>

#include "zizov/motion/classifier/tools/class_traces.h"

namespace tz::tools {
namespace {

TEST(ShippedClassModel, HeldOutSyntheticWindowsScoreTheirOwnClassHighest) {
  const TZClassModel model(ShippedClassModel());
  for (size_t k = 0; k < kClassCount; ++k) {
    ASSERT_EQ(ShippedClassModel().codes[k], kClassCodes[k]);
    const std::vector<TZFeatureVector> windows = ClassWindows(k, 40, /*seed=*/7);
    size_t right = 0;
    for (const TZFeatureVector& f : windows) {
      const TZClassScores l = model.likelihoods(f);
      right += static_cast<size_t>(std::max_element(l.begin(), l.end()) - l.begin()) == k;
    }
    EXPECT_GE(right, windows.size() * 3 / 4) << "class 0x" << std::hex << kClassCodes[k];
  }
}

}  // namespace
}  // namespace tz::tools
