// Buffer recycling on board 174's streaming channel 0. Recycling started in mode "ALL" takes the
// graph's sink away, so that no frame goes out while every buffer is recycled; the sink is bound
// again when recycling stops. A recycle mode set while recycling runs is the mode of the next
// start: the stop gives back the sink that this start took, or the channel sends no frame again,
// through every later stop and start.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;

class HostileCameraRecycle : public rig::HostileCameraFixture {
 protected:
  static constexpr uint32_t kAll = 0, kEmptyOnly = 1;
};

TEST_F(HostileCameraRecycle, TheSinkComesBackWhateverModeWasSetWhileRecycling) {
  const struct {
    const char* order;
    uint32_t start_mode, later_mode;
  } cases[] = {
      {"all, then empty only while recycling", kAll, kEmptyOnly},
      {"all throughout", kAll, kAll},
      {"empty only, then all while recycling", kEmptyOnly, kAll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    ASSERT_EQ(Wide(CISP_CMD_CH_BUFFER_RECYCLE_MODE_SET, c.start_mode), Status::kDone);
    ASSERT_EQ(Wide(CISP_CMD_CH_BUFFER_RECYCLE_START), Status::kDone);
    ASSERT_EQ(Wide(CISP_CMD_CH_BUFFER_RECYCLE_MODE_SET, c.later_mode), Status::kDone);
    board.RunFor(100ms);
    // The main job stops recycling on every channel, then streams channel 0 again.
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

}  // namespace
