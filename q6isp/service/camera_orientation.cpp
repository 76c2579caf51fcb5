// The camera orientation of a channel, by the board: which cameras face the user.
#include "q6isp/service/camera_orientation.h"

#include <algorithm>
#include <array>

#include "q6isp/service/CServices.h"
#include "vrn/os/environment.h"

namespace {

/// The boards whose channels 0 to 4 map through kListedOrientation.
constexpr std::array<uint32_t, 20> kListedBoards = {
    80, 81, 82, 83, 144, 145, 146, 160, 161, 162, 164, 167, 168, 169, 170, 172, 173, 175, 194, 195};
constexpr std::array<uint32_t, 5> kListedOrientation = {0, 0, 1, 1, 0};
constexpr uint32_t kRear = 0, kFront = 1;

}  // namespace

uint32_t camera_services::CameraOrientationOf(uint32_t board, uint64_t channel) {
  const bool listed =
      std::find(kListedBoards.begin(), kListedBoards.end(), board) != kListedBoards.end();
  if (listed) return channel < kListedOrientation.size() ? kListedOrientation[channel] : kFront;
  return channel == 0 ? kRear : kFront;
}

uint32_t CServices::GetCameraOrientationByChannelId(uint64_t channel) {
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  return camera_services::CameraOrientationOf(board, channel);
}
