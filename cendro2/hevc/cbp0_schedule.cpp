#include "cendro2/hevc/cbp0_schedule.h"

namespace cendro {
namespace {

/// Above this many frames a second the samples move one frame earlier.
constexpr uint32_t kHighFrameRate = 120;
/// The selection whose map the static-area task makes.
constexpr uint32_t kTaskSelection = 2;

}  // namespace

Cbp0Schedule Cbp0ScheduleOf(const Cbp0ScheduleInputs& in) {
  Cbp0Schedule s{};
  const bool task = in.static_area_selection == kTaskSelection;
  if (in.hierarchical) {
    s.period = in.frame_rate <= kHighFrameRate ? 4 : 8;
    s.start = 1;
  } else if (in.gop_m == 3) {
    s = {.period = 3, .start = 0};
  } else if (in.gop_m == 2) {
    s = {.period = 4, .start = 1};
  } else if (in.gop_m == 1) {
    s = {.period = task ? 4u : 3u, .start = 0};
  } else {
    s = {.period = in.gop_m, .start = 1};
  }
  const uint32_t a = (in.hierarchical || task) && in.frame_rate > kHighFrameRate ? 1 : 0;
  s.second = (s.period - a) / 2;
  s.third = s.period - 1 - a;
  s.repeat = false;
  if (!in.hierarchical) {
    if (task && s.third == s.period - 1) {
      s.third = s.second;
      s.repeat = true;
    }
  } else if (task && in.frame_rate <= kHighFrameRate && in.gop_m == 1) {
    s.start = 0;
    s.second = 1;
    s.third = 2;
  }
  return s;
}

}  // namespace cendro
