// The decimation level: by the frame rate first, then the multi-channel, front-channel and
// single-wide-channel cases, and the four-channel override last.
#include "q6isp/controller/target/Q8/decimation_level.h"

namespace q8_decimation {
namespace {

constexpr uint32_t kBoardWithFastModes = 174;

Choice ByFrameRate(uint16_t frameRate) {
  const uint32_t fps = frameRate / 256u;
  if (fps > 120) return {1, fps};
  if (fps > 60) return {3, fps};
  if (fps > 30) return {2, fps};
  return {0, fps};
}

}  // namespace

Choice Choose(const Inputs& in) {
  Choice choice = ByFrameRate(in.frameRate);
  bool decided = false;
  if (!in.anySyncGroup) {
    if (in.frameRate < 120 * 256 && in.counted > 1) {
      choice = {4, 120};
    } else if (in.channel == 2 && in.counted == 1 && choice.level == 2) {
      choice = {5, 60};
      decided = true;
    }
  }
  if (!decided && in.channel == 0 && in.counted == 1 && !in.anySyncGroup &&
      in.board == kBoardWithFastModes) {
    if (choice.level == 2) {
      choice = {5, 60};
    } else if (choice.level == 1) {
      choice = {6, 240};
    }
  }
  if (in.activeChCnt >= 4) choice = {4, 60};
  return choice;
}

}  // namespace q8_decimation
