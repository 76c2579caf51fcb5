// The camera services that the 3A filters and engines ask, as the 3A test image stands them in
// until the processing graph and the camera services are built: the classes of the real services
// with bodies of their own. The window is 1,536 x 1,088 with zero crops, the lens has one focal
// length, no region-of-interest node is ever recorded, no gravity sample or presence scan is
// known, and no scene class is available. The motion-capture filter is not made: its Halvex
// command, should a test make one, only records. Each is made only on request, so that a test
// can leave a service absent.
#pragma once

#include <cstddef>
#include <cstdint>

class CObject;

namespace test3a {

inline constexpr uint32_t kWindowWidth = 1536;
inline constexpr uint32_t kWindowHeight = 1088;
/// Millimetres, the effective and the previous entry alike.
inline constexpr float kFocalLength = 4.25f;

/// Which doubles to make.
namespace service {
inline constexpr uint32_t kLens = 1u << 0;
inline constexpr uint32_t kMotion = 1u << 1;
inline constexpr uint32_t kProcWindow = 1u << 2;
inline constexpr uint32_t kROI = 1u << 3;
inline constexpr uint32_t kClassifier = 1u << 4;
inline constexpr uint32_t kTuning = 1u << 6;
/// What the test image makes unless told otherwise: no classifier.
inline constexpr uint32_t kDefault = kLens | kMotion | kProcWindow | kROI | kTuning;
}  // namespace service

/// Makes the doubles of `services` under `parent` and makes each its class's instance.
void CreateServiceDoubles(CObject* parent, uint32_t services);

/// What the link double was asked: Halvex commands in order, the last kHalvexLog of them.
inline constexpr size_t kHalvexLog = 16;
struct HalvexRecord {
  size_t count;
  uint32_t commands[kHalvexLog];
};
const HalvexRecord& HalvexCommandsSent();

/// What the region-of-interest double was handed for display `display` of `channel`.
struct DisplayRecord {
  size_t nodes;  ///< DisplaySetNode calls.
  bool enabled;
};
DisplayRecord DisplayRecordGet(uint32_t channel, uint32_t display);

}  // namespace test3a
