// The board of the device scenarios: the test image in the sensor hub's configuration, with the
// models of the always-on domain's peripherals and the chips behind them.
#pragma once

#include <optional>
#include <vector>

#include "kernel/tests/image/wire/device_commands.h"
#include "kernel/tests/test_board.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/kernel/gpio.h"
#include "rig/devices/kernel/i2c_master.h"
#include "rig/devices/kernel/power_manager.h"
#include "rig/devices/kernel/report_fifo.h"
#include "rig/devices/kernel/scm.h"
#include "rig/devices/kernel/shim.h"
#include "rig/devices/kernel/spmi_master.h"
#include "rig/devices/kernel/uart.h"

namespace ktest {

using namespace std::chrono_literals;
using namespace wire;
using Command = DeviceCommand;
using Bytes = std::vector<uint8_t>;

inline constexpr uint64_t kOk = 0, kBadArgument = 0x80000001, kNotReady = 0x80000007,
                          kNotFound = 0x8000000C, kEmpty = 0x80000010, kBadChecksum = 0x80000014;

/// A sensor whose sample register counts the reads of it, so that samples come in order.
class CountingSensor : public rig::I2cRegisterChip {
 public:
  // The count is eight bits wide and wraps to 0 after 255, so comparisons with it hold over fewer
  // than 256 reads.
  uint8_t reads() const { return reads_; }

 protected:
  uint8_t ReadRegister(uint32_t address) override {
    // The count goes up before it is returned: the first read gives 1, and after `reads()` was 4
    // the next sample is 5. Other registers leave the count alone.
    return address == kSensorRegister ? ++reads_ : I2cRegisterChip::ReadRegister(address);
  }

 private:
  uint8_t reads_ = 0;
};

class DeviceScenario : public rig::Scenario {
 protected:
  static constexpr rig::PowerManager::Domain kDomains[] = {
      {.key = kI2cPowerKey, .power_state = kI2cPowerState}};

  // Runs after the models below are constructed, so their interrupt outputs exist. Scenarios boot
  // the image themselves, which leaves them time to attach chips or drive pins first.
  DeviceScenario() {
    rig::Wrapper& wrapper = image.wrapper();
    using kernel::wire::ExternalInterrupt;
    wrapper.Connect(ExternalInterrupt(kI2cLine), i2c.interrupt());
    wrapper.Connect(ExternalInterrupt(kSpmiLine), spmi.interrupt());
    wrapper.Connect(ExternalInterrupt(kUartLine), uart.interrupt());
    wrapper.Connect(ExternalInterrupt(kShimDataLine), shim.data_interrupt());
    wrapper.Connect(ExternalInterrupt(kShimEventLine), shim.event_interrupt());
    wrapper.Connect(ExternalInterrupt(kShimErrorLine), shim.error_interrupt());
    wrapper.Connect(ExternalInterrupt(kScmType1Line), scm.type1_interrupt());
    wrapper.Connect(ExternalInterrupt(kScmDataLine), scm.data_interrupt());
    wrapper.Connect(ExternalInterrupt(kScmErrorLine), scm.error_interrupt());
    wrapper.Connect(ExternalInterrupt(kFifoUnitLine), fifo_unit.interrupt());
    for (uint32_t group = 0; group < kernel::wire::gpio::kGroupCount; ++group) {
      wrapper.Connect(ExternalInterrupt(kGpioFirstLine + group), gpio.interrupt(group));
    }
  }

  uint64_t Ask(Command command, uint64_t argument = 0) { return image.Run(command, argument); }

  /// The image's buffer.
  std::span<std::byte> Buffer(size_t length) {
    // A view of the image's memory and not a copy: `Fill()` writes through it. The caller keeps
    // `length` within the buffer.
    return board.bus().Bytes(image.core().Symbol("ktest_device_buffer").address, length);
  }
  // Memory past the end of `bytes` keeps its old values. Some scenarios fill with zeros before a
  // read, so that data left from a write cannot pass for the result.
  void Fill(const Bytes& bytes) {
    std::ranges::copy(std::as_bytes(std::span(bytes)), Buffer(bytes.size()).begin());
  }
  // Returns a copy, which later commands that reuse the buffer do not change.
  Bytes Contents(size_t length) {
    const auto bytes = Buffer(length);
    return {reinterpret_cast<const uint8_t*>(bytes.data()),
            reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()};
  }

  /// Bytes that are easy to tell apart.
  static Bytes Pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    // 37 is odd, so the sequence repeats only after 256 bytes, and a lost or shifted byte shows.
    // Seed 3 gives 3, 40, 77; at index 7 the sum 262 wraps to 6.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 37 * i);
    return bytes;
  }

  // Members are constructed in this order, and some need an earlier one: `fifos` comes from
  // `shim`, `scm` takes `i2c`, and `report_fifo` takes `fifo_unit`.
  TestBoard image{board, Config::kAop};
  rig::PowerManager power_manager{board, "power manager", kPowerManagerBase, kPowerManagerSize,
                                  kDomains};
  rig::I2cMaster i2c{board, "i2c0", kI2cBase};
  rig::SpmiMaster spmi{board, "spmi", kSpmiBase};
  rig::Uart uart{board, "uart0", kUartBase};
  rig::Shim shim{board, "shim0", kShimBase, kShimSize};
  rig::Shim::FifoPair& fifos = shim.AddFifos(kShimFifoIndex, kShimFifoBase);
  rig::Scm scm{board, "i2cm0", kScmBase, &i2c};
  rig::GpioController gpio{board, "gpio", kGpioBase};
  rig::FifoUnit fifo_unit{board, "fifo unit", kFifoUnitBase};
  rig::ReportFifo report_fifo{board, "report fifo", kReportFifoBase, fifo_unit, kReportFifoSource};
};

}  // namespace ktest
