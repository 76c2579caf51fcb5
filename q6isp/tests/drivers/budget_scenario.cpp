// What the drivers cost the image, through the driver test image: six stabilised cameras running
// their frame cycles at 30 frames a second, steady paths that leave the heap alone, closed-loop
// drivers whose construction gives all its heap back, and the drivers' tasks asking for the
// stacks and priorities of their Parts and keeping a quarter of each unused.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

namespace {

using namespace std::chrono_literals;

/// An AD5844 at each end of buses 0, 2 and 3, and a register chip at 0x1A on bus 0.
class Budget : public drv_test::DriverScenario {
 protected:
  Budget() {
    for (const unsigned bus : {0u, 2u, 3u}) {
      for (const bool strapped : {false, true}) {
        chips_.push_back(std::make_unique<rig::camera::Ad584xChip>(board, rig::camera::kAD5844,
                                                                   strapped, module_));
        chips_.back()->Attach(camera.i2c_bus(bus));
      }
    }
    camera.i2c_bus(0).Attach(kRegisterChip, registers_);
  }
  /// Boots and builds, calibrates and starts the six drivers.
  void SixCameras() {
    Boot();
    ASSERT_EQ(Step("six"), 6u);
  }

  static constexpr uint8_t kRegisterChip = 0x1A;
  rig::camera::Ad584xModule module_{};
  std::vector<std::unique_ptr<rig::camera::Ad584xChip>> chips_;
  rig::I2cRegisterChip registers_{2};
};

constexpr uint64_t kFramesASecond = 30;

TEST_F(Budget, SixStabilisedCamerasRunTheirFrameCyclesForTenSecondsAt30FramesASecond) {
  SixCameras();
  const rig::Time start = board.now();
  // A second a step: a debug call is answered within five.
  for (int second = 0; second < 10; ++second) {
    EXPECT_EQ(Step("frames", kFramesASecond, kFramesASecond), 6 * kFramesASecond)
        << "every frame read came back, second " << second;
  }
  EXPECT_GE(board.now() - start, 10s);
  for (const auto& chip : chips_) {
    EXPECT_NE(chip->reg(0x06) & 0x1000, 0) << "the focus drive was written";
  }
}

TEST_F(Budget, FrameCyclesBurstsAndReadsAllocateNothing) {
  SixCameras();
  ASSERT_EQ(Step("hpcheck"), 2u) << "the count sees an allocation and its release";
  EXPECT_EQ(Step("frames", 2, kFramesASecond), 12u) << "first-time costs out of the way";
  EXPECT_EQ(Step("hpframe"), 0u) << "no heap operation, no failed frame read";
  EXPECT_EQ(Step("hpburst", 0, kRegisterChip), 0u) << "no heap operation, no failed transfer";
  EXPECT_EQ(registers_[0x0300 + 19], 3 * 19);
}

TEST_F(Budget, ClosedLoopDriversGiveBackAllTheHeapTheirConstructionTook) {
  Boot();
  for (uint64_t which = 0; which < 5; ++which) {
    const uint64_t cost = Step("afcost", which);
    EXPECT_EQ(cost >> 32, 0u) << "driver " << which << " gave back all it took";
    RecordProperty("driver_" + std::to_string(which) + "_heap", std::to_string(cost & 0xFFFFFFFF));
  }
}

TEST_F(Budget, DriverTasksAskForTheirStacksAndKeepAQuarterAfterTheHeaviestPaths) {
  SixCameras();
  EXPECT_EQ(Step("frames", 30, kFramesASecond), 180u);
  EXPECT_EQ(Step("hpburst", 0, kRegisterChip), 0u);
  EXPECT_EQ(Step("reset", 0), 0u);
  ASSERT_EQ(Step("psunew"), 1u << 8 | 9u);
  EXPECT_EQ(Step("psuon", 0, 5), 1u);
  EXPECT_EQ(Step("psuready"), 0u);
  EXPECT_EQ(Step("psuoff", 0, 5), 1u);
  board.RunFor(10ms);
  const std::string list = debug.Info("TaskPool");
  struct Asked {
    const char* name;
    int priority;
    size_t bytes;
  };
  constexpr Asked kAsked[] = {
      {"Smb0", 20, 2048},
      {"Smb2", 20, 2048},
      {"Smb3", 20, 2048},
      {"PowerSupplyDrvTask", 55, 3328},
  };
  for (const Asked& asked : kAsked) {
    SCOPED_TRACE(asked.name);
    const std::optional<task_stacks::Task> task = task_stacks::Find(list, asked.name);
    ASSERT_TRUE(task.has_value()) << list;
    EXPECT_EQ(task->priority, asked.priority);
    EXPECT_EQ(task->asked, asked.bytes);
    if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << task->used << " used";
    RecordProperty(std::string(asked.name) + "_used", std::to_string(task->used));
  }
}

}  // namespace
