// A pin's edge as an event source: the pin interrupts, the edge is stamped, and the source's run
// loop runs the action.
#include "zizov/SPU/service/GpioRunLoopEventSource.h"

#include "kernel/dev/gpio.h"
#include "kernel/dev/timebase.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/log.h"

namespace {

/// Rising and falling edge, pull left as it is.
constexpr uint32_t kRisingMode = 0x804, kFallingMode = 0x805;

}  // namespace

void GpioRunLoopEventSource::setGpio(uint16_t pin) {
  pin_ = pin;
  filter_ = nullptr;
  filter_argument_ = nullptr;
  mode_ = 0;
}

void GpioRunLoopEventSource::setActiveLevel(bool level) {
  active_level_ = level;
  mode_ = level ? kRisingMode : kFallingMode;
}

void GpioRunLoopEventSource::setFilter(Filter filter, void* argument) {
  filter_ = filter;
  filter_argument_ = argument;
}

void GpioRunLoopEventSource::enableInterrupt() {
  const mrl_gpio_request request{.callback =
                                     mrl_callback<>::To<&GpioRunLoopEventSource::OnEdge>(this)};
  const MRL_status status =
      SPU_gpio_controller(pin_).Configure(spu::PinNumber(pin_), mode_, &request);
  SPU_ASSERT_VALUE(!MRL_ST_IS_ERROR(status), status);
  // A pin whose events were switched off keeps them off through a new configuration.
  (void)SPU_gpio_controller(pin_).DisableInterrupt(spu::PinNumber(pin_), false);
  armed_ = true;
}

void GpioRunLoopEventSource::disableInterrupt() {
  if (!armed_) return;
  armed_ = false;
  (void)SPU_gpio_controller(pin_).DisableInterrupt(spu::PinNumber(pin_), true);
}

/// In the interrupt.
void GpioRunLoopEventSource::OnEdge() {
  if (!armed_) return;
  timestamp_ = MRL_timebase_get_time();
  if (filter_ != nullptr && !filter_(filter_argument_)) return;
  if (disable_after_edge_) disableInterrupt();
  signal();
}
