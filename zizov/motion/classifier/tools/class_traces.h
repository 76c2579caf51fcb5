// Synthetic accelerometer traces of the classifier's nine classes, and the window feature vectors
// that the classifier's own preprocessing computes from them. They are made up: a gait is a
// bounce at a cadence, a vehicle a broadband vibration with slow surges. The class model fitted
// to them is a stand-in that exercises the classifier, not a recogniser of real activity.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zizov/motion/classifier/TZClassModel.h"

namespace tz::tools {

/// The codes in the model's class order.
inline constexpr std::array<uint32_t, kClassCount> kClassCodes = {
    0x20080, 0x30000, 0x50080, 0x71000, 0x81000, 0x40, 0x10, 0x20, 0xC};

/// `windows` feature vectors of class `index`, from traces drawn with `seed`.
std::vector<TZFeatureVector> ClassWindows(size_t index, size_t windows, uint32_t seed);

}  // namespace tz::tools
