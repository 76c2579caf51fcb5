// The camera processor with an image and the devices that its board support drives. Models of the
// image pipeline add their registers to the same bus and their lines to interrupts().
#pragma once

#include <memory>
#include <string>

#include "rig/board/storage.h"
#include "rig/cores/core.h"
#include "rig/devices/camera/counters.h"
#include "rig/devices/camera/host_interface.h"
#include "rig/devices/camera/interrupt_controller.h"
#include "rig/devices/camera/uart.h"
#include "vrn/bsp/wire/core_dump.h"

namespace rig::camera {

class Processor {
 public:
  static constexpr uint32_t kDefaultClockMhz = 533;

  /// Loads `image`, as named to fw_camera_image, and leaves the power off.
  Processor(Board& board, std::string image);

  /// Resets the processor and its interrupt controller. RAM and the host interface stay.
  void PowerOn();
  void PowerOff() { core_->PowerOff(); }
  /// Whether the image has said that its power may go.
  bool AllowsPowerOff() const;

  /// The ISP clock that the image reads at start.
  void SetClockMhz(uint32_t mhz);
  bsp::wire::CoreDump ReadCoreDump();

  Core& core() { return *core_; }
  InterruptController& interrupts() { return interrupts_; }
  HostInterface& host_interface() { return host_interface_; }
  Uart& uart() { return uart_; }
  /// The trace unit's register block, as plain storage.
  Storage& trace_unit() { return *trace_unit_; }

 private:
  Bus& bus_;
  InterruptController interrupts_;
  HostInterface host_interface_;
  Uart uart_;
  Counters counters_;
  Storage* trace_unit_ = nullptr;
  std::unique_ptr<Core> core_;
};

}  // namespace rig::camera
