// The camera orientation of a channel on a board: 0 rear-facing, 1 front-facing.
#pragma once

#include <cstdint>

namespace camera_services {

uint32_t CameraOrientationOf(uint32_t board, uint64_t channel);

}  // namespace camera_services
