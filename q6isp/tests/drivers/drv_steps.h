// How the camera_drivers scenarios name the image's steps: DrvHarness's SpecialFn takes a step's
// name, up to eight characters packed first character lowest, and the step's three arguments, and
// answers the step's result. Shared by the image and its scenarios.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace drv_test {

inline constexpr char kHarnessName[] = "DrvHarness";
inline constexpr size_t kStepNameSize = 8;

constexpr uint64_t StepName(std::string_view name) {
  uint64_t packed = 0;
  for (size_t i = 0; i < name.size() && i < kStepNameSize; ++i) {
    packed |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return packed;
}

/// What SpecialFn answers for a name that no step has.
inline constexpr uint64_t kNoSuchStep = 0xDEAD'5717;

}  // namespace drv_test
