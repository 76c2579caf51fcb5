// A pin's edge, heard in the interrupt and handled on the run loop.
#include "zizov/SPU/service/GpioRunLoopEventSource.h"

#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

namespace {

/// Rising and falling edge, the pin's pull kept.
constexpr uint32_t kRisingEdge = 0x804, kFallingEdge = 0x805;

}  // namespace

void GpioRunLoopEventSource::setGpio(uint16_t pin) {
  pin_ = pin;
  filter_ = nullptr;
  filter_argument_ = nullptr;
  mode_ = 0;
}

void GpioRunLoopEventSource::setActiveLevel(bool level) {
  active_level_ = level;
  mode_ = level ? kRisingEdge : kFallingEdge;
}

void GpioRunLoopEventSource::setFilter(Filter filter, void* argument) {
  filter_ = filter;
  filter_argument_ = argument;
}

void GpioRunLoopEventSource::enableInterrupt() {
  const mrl_gpio_request request{.callback =
                                     mrl_callback<>::To<&GpioRunLoopEventSource::OnEdge>(this)};
  armed_ = true;
  const MRL_status status =
      SPU_gpio_controller(pin_).Configure(spu::PinNumber(pin_), mode_, &request);
  SPU_ASSERT_VALUE(status == MRL_ST_OK, status);
}

void GpioRunLoopEventSource::disableInterrupt() {
  armed_ = false;
  (void)SPU_gpio_controller(pin_).DisableInterrupt(spu::PinNumber(pin_), true);
}

/// In interrupt context.
void GpioRunLoopEventSource::OnEdge() {
  timestamp_ = SPU_get_current_timestamp();
  if (filter_ != nullptr && !filter_(filter_argument_)) return;
  if (disable_after_edge_) disableInterrupt();
  signal();
}
