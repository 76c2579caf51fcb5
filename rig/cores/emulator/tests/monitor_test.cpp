// The monitor against QEMU itself, with a few instructions of code in place of an image.
#include "rig/cores/emulator/monitor.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <gmock/gmock.h>

namespace rig::emulator {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kCodeBase = 0x1000'0000;
constexpr uint64_t kCounter = kCodeBase + 0x800;

/// Counts up in RAM at kCounter for ever, and never traps.
constexpr std::array<uint32_t, 6> kCounting = {
    0x58000081,                       // ldr x1, counter
    0x91000400,                       // loop: add x0, x0, #1
    0xF9000020,                       // str x0, [x1]
    0x17FFFFFE,                       // b loop
    static_cast<uint32_t>(kCounter),  // counter: .quad kCounter
    static_cast<uint32_t>(kCounter >> 32),
};

class Heartbeat : public testing::Test {
 protected:
  Heartbeat() {
    std::memcpy(bus_.AddRam("code", kCodeBase, 4096).data(), kCounting.data(), sizeof kCounting);
    monitor_.Reset(kCodeBase, 0);
  }

  uint64_t count() { return bus_.Load<uint64_t>(kCounter); }

  Bus bus_;
  Monitor monitor_{bus_, {.processor_id = 0}};
};

// A loaded machine can leave the rig's answer later than the next heartbeat was due. The image must
// still get a whole period each time, or it would take that heartbeat before its next instruction,
// and a busy rig would keep it standing still.
TEST_F(Heartbeat, GivesTheImageAWholePeriodHoweverLateTheRigAnswers) {
  ASSERT_EQ(monitor_.Run(false, false), Cause::kHeartbeat);
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(150ms);  // The period is 100 ms.
    const uint64_t before = count();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(monitor_.Run(false, false), Cause::kHeartbeat);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms) << "round " << round;
    EXPECT_GT(count(), before) << "round " << round;
  }
}

}  // namespace
}  // namespace rig::emulator
