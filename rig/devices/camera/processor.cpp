/*
 * The camera's core, its interrupt controller and its peripherals are assembled on the board's
 * bus. The constructor maps the devices and wires their lines through the controller into the
 * core's IRQ input, but starts nothing. PowerOn then starts the core. Clock, power and core-dump
 * accesses go through the bus to the same addresses that the image uses.
 */
#include "rig/devices/camera/processor.h"

#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "q6isp/wire/trace_unit.h"
#include "vrn/bsp/wire/counters.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/bsp/wire/uart.h"

namespace rig::camera {
namespace {

namespace wire = bsp::wire;

constexpr uint64_t kPinsSize = 0x1000;

/// A native module may be larger than the processor's RAM, so it lies in the gap behind host memory
/// and the RAM is all heap.
std::unique_ptr<Core> MakeCore(Board& board, std::string image) {
  // An emulated image loads at the base of RAM, inside the size given to the core. For a native
  // one the RAM is mapped separately, and the image gets the range from the end of shared memory
  // up to the peer registers.
  if (board.options().core_kind == CoreKind::kEmulated) {
    return Core::Make(board, {.name = std::move(image),
                              .load_address = wire::kRamBase,
                              .ram_size = wire::kRamSize,
                              .virtual_base = wire::kRamBase});
  }
  constexpr uint64_t kGap = wire::kSharedBase + wire::kSharedSize;
  board.bus().AddRam("camera RAM", wire::kRamBase, wire::kRamSize);
  return Core::Make(board, {.name = std::move(image),
                            .load_address = kGap,
                            .ram_size = wire::kPeerRegistersBase - kGap,
                            .virtual_base = kGap});
}

}  // namespace

Processor::Processor(Board& board, std::string image)
    : bus_(board.bus()),
      host_interface_(board),
      uart_(board),
      counters_(board),
      core_(MakeCore(board, std::move(image))) {
  bus_.AddDevice("camera interrupts", wire::kInterruptControllerBase, wire::controller::kSize,
                 interrupts_);
  bus_.AddDevice("camera host interface", wire::kHostInterfaceBase, wire::host_interface::kSize,
                 host_interface_);
  bus_.AddDevice("camera UART", wire::kUartBase, wire::uart::kSize, uart_);
  bus_.AddDevice("camera counters", wire::kCountersBase, wire::counters::kSize, counters_);
  bus_.AddStorage("camera pins", wire::kPinsBase, kPinsSize);
  bus_.AddStorage("camera clock", wire::kClockRegister, sizeof(uint32_t));
  bus_.AddStorage("camera power", wire::kPowerRegister, sizeof(uint64_t));
  // The trace unit keeps what is written; no trace is modelled.
  trace_unit_ = &bus_.AddStorage("camera trace unit", q6isp::wire::trace_unit::kBase,
                                 q6isp::wire::trace_unit::kSize);
  // This is a bus write, so the clock's storage must be mapped before it.
  SetClockMhz(kDefaultClockMhz);

  // The controller's single output drives the core's IRQ. The timers, doorbells and ISP timers
  // below reach the core only through the controller's numbered inputs.
  interrupts_.output().Connect([this](bool level) { core_->SetIrq(level); });
  interrupts_.Connect(wire::interrupt::kPhysicalTimer, core_->physical_timer().output());
  interrupts_.Connect(wire::interrupt::kVirtualTimer, core_->virtual_timer().output());
  for (int bell = 0; bell < wire::interrupt::kDoorbells; ++bell) {
    interrupts_.Connect(wire::interrupt::kFirstDoorbell + bell, host_interface_.inbound(bell));
  }
  for (unsigned timer = 0; timer < q6isp::wire::isp_timer::kCount; ++timer) {
    interrupts_.Connect(q6isp::wire::isp_timer::kFirstLine + timer,
                        host_interface_.timers().timer(timer).line());
  }
}

void Processor::PowerOn() {
  interrupts_.Reset();
  // Set before the core starts, so AllowsPowerOff stays false until the register is written
  // without this bit. The write replaces the whole register, clearing its other bits.
  bus_.Write64(wire::kPowerRegister, wire::kKeepPowered.mask());
  core_->Start();
}

bool Processor::AllowsPowerOff() const {
  return !wire::kKeepPowered.in(bus_.Read64(wire::kPowerRegister));
}

void Processor::SetClockMhz(uint32_t mhz) { bus_.Write32(wire::kClockRegister, mhz); }

bsp::wire::CoreDump Processor::ReadCoreDump() {
  // Copies whatever memory holds at that address, whether or not a dump has been written there.
  return bus_.Load<wire::CoreDump>(wire::kCoreDumpBase);
}

}  // namespace rig::camera
