// The proximity service on a board that hangs the sensor on an always-on I2C bus: the driver
// talks to it through bus 2's I2CController and takes each result when the sensor's pin falls,
// and the host sees the same scans as on the SCM-driven bus, and the same failure counts.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kernel/dev/wire/gpio.h"
#include "rig/devices/kernel/gpio.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/proximity/tests/proximity_endpoint.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/proximity_sensor.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace report = spu::proximity::report;
namespace reg = spu::proximity::sensor::reg;

/// Report 0xF2's first two counters.
struct ErrorCounters {
  unsigned bad_condition, bus_failure;
};

class ProximityI2cScenario : public Scenario {
 protected:
  ProximityI2cScenario() : aop(board, {.imu = true, .image = "aopfw_prox_i2c"}) {}

  void SetUp() override {
    aop.FitProximityOnBus2();
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  ErrorCounters Errors() {
    const AopHost::Reply reply = prox.Read(report::kErrorCounters);
    EXPECT_EQ(reply.status, spu::kOk);
    return {base::Load<uint16_t>(reply.payload, 1).value_or(0xFFFF),
            base::Load<uint16_t>(reply.payload, 3).value_or(0xFFFF)};
  }
  /// A hand at 30 mm is reported near.
  void ExpectNear() {
    aop.proximity().set_target(30, 3000);
    const auto near = prox.States(200ms);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.back().state.get(), 1);
  }

  AopBoard aop;
  ProximityEndpoint prox{board, aop};
};

TEST_F(ProximityI2cScenario, StartsUpOnTheI2CBus) {
  EXPECT_TRUE(aop.host().syslog().Contains("Brevant using I2C"));
  EXPECT_TRUE(aop.host().syslog().Contains("VL62L0 device found."));
  // The threshold calibration ran on this bus too and found the module's own step.
  EXPECT_EQ(aop.proximity()[reg::kThreshold],
            ProximitySensor::kThresholdBase + ProximitySensor::kThresholdStep);
  EXPECT_EQ(Errors().bus_failure, 0u);
}

TEST_F(ProximityI2cScenario, ScansReachTheSubscribersAsOnTheScm) {
  prox.ExpectTargetNearsAndLeaves();
  EXPECT_GT(aop.proximity().measurements(), 10u);
  const ErrorCounters errors = Errors();
  EXPECT_EQ(errors.bad_condition, 0u);
  EXPECT_EQ(errors.bus_failure, 0u);
}

// The trim drives the sensor's pin as its gate and hands it back as a plain input, where no SCM
// trigger takes it; the next scan arms its falling edge again, and the pin signals results.
TEST_F(ProximityI2cScenario, OscillatorTrimRunsOnTheSensorsPin) {
  namespace pin = kernel::wire::gpio::pin;
  using kernel::wire::gpio::Mode;
  aop.proximity().set_oscillator_error(0.02);
  ASSERT_EQ(prox.Write({report::kMode, 3}), spu::kOk);
  board.RunFor(9s);  // The trim runs every 10 s while scanning.
  // The pin's function as the processor sets it, each change once.
  using Function = std::pair<Mode, uint32_t>;  // (mode, peripheral)
  std::vector<Function> seen;
  GpioController& gpio = aop.peripherals().gpio(0);
  for (int step = 0; step < 2000; ++step) {
    board.RunFor(1ms);
    const uint32_t word = gpio.PinRegister(spu::proximity::board::kInterruptPin);
    const Function state{pin::kMode.as<Mode>(word), pin::kPeripheral.as<uint32_t>(word)};
    if (seen.empty() || seen.back() != state) seen.push_back(state);
  }
  const std::vector<Function> handed_back = {{Mode::kOutput, 0}, {Mode::kInput, 0}};
  EXPECT_NE(std::ranges::search(seen, handed_back).begin(), seen.end()) << [&] {
    std::string states;
    for (const auto& [mode, peripheral] : seen)
      states +=
          " " + std::to_string(static_cast<uint32_t>(mode)) + "/" + std::to_string(peripheral);
    return states;
  }();
  constexpr double kTarget = 13.09e6;  // The multiplier of calibration index 3, in Hz.
  EXPECT_NEAR(aop.proximity().OscillatorHz(), kTarget, kTarget * 0.0052 * 0.75);
  ExpectNear();
}

// A status read that the sensor refuses on both of the device's attempts counts one bus failure;
// statuses without a result's bits count one bad condition each. The scans go on after both.
TEST_F(ProximityI2cScenario, DataReadyFailuresAreCounted) {
  ASSERT_EQ(prox.Write({report::kMode, 3}), spu::kOk);
  board.RunFor(100ms);
  const ErrorCounters start = Errors();

  aop.proximity().RefuseWriteTo(reg::kStatus, 2);
  board.RunFor(50ms);
  EXPECT_EQ(Errors().bus_failure, start.bus_failure + 1);

  unsigned bent = 0;
  aop.proximity().BendAnswers([&bent](uint32_t address, uint8_t value) -> uint8_t {
    if (address != reg::kStatus || bent == 3) return value;
    ++bent;
    return 0;  // Neither bit 1 nor bit 3.
  });
  board.RunFor(100ms);
  aop.proximity().BendAnswers({});
  ASSERT_EQ(bent, 3u);
  const ErrorCounters end = Errors();
  EXPECT_EQ(end.bad_condition, start.bad_condition + bent);
  EXPECT_EQ(end.bus_failure, start.bus_failure + 1);

  ExpectNear();
}

}  // namespace
}  // namespace rig
