// What the face-exposure tests stand in for: the framework heap (with a switch that makes the
// next allocations fail), the processing-window service with a fixed window and no crops, and a
// region-of-interest service that answers with the node a test gives it.
#pragma once

#include <cstdint>

#include "q6isp/service/ROIService/CROIService.h"

namespace face_test {
inline constexpr uint32_t kWindowWidth = 1536;
inline constexpr uint32_t kWindowHeight = 1088;

/// Allocations fail while this is above 0, each counting it down.
extern int gFailAllocations;
extern int gAllocations;

/// Makes the two services (once) and sets the node that the region-of-interest service answers;
/// null answers that no node is recorded.
void ServeNode(const _sROIInfoNode* node);
/// How many overlay nodes were handed to display 4 of `channel`, and the last one's count.
uint32_t OverlayNodes(uint32_t channel);
uint64_t LastOverlayCount();
}  // namespace face_test
