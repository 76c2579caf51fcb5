#include "zizov/SPU/service/GpioRunLoopEventSource.h"

#include "kernel/dev/gpio.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/spu.h"

namespace {

/// The interrupt words of an edge: rising for an active-high source, falling for an active-low.
constexpr uint32_t kRisingEdge = 0x804, kFallingEdge = 0x805;

}  // namespace

void GpioRunLoopEventSource::setGpio(uint16_t pin) {
  pin_ = pin;
  filter_ = nullptr;
  filter_argument_ = nullptr;
  mode_ = 0;
  armed_ = false;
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
  enable();
  if (armed_) return;
  armed_ = true;
  const mrl_gpio_request request{.callback =
                                     mrl_callback<>::To<&GpioRunLoopEventSource::OnEdge>(this)};
  SPU_ASSERT_KERNEL(SPU_gpio_controller(pin_).Configure(spu::PinNumber(pin_), mode_, &request));
}

void GpioRunLoopEventSource::disableInterrupt() {
  if (!armed_) return;
  (void)SPU_gpio_controller(pin_).DisableInterrupt(spu::PinNumber(pin_), true);
  armed_ = false;
}

/// In interrupt context.
void GpioRunLoopEventSource::OnEdge() {
  timestamp_ = SPU_get_current_timestamp();
  if (disable_after_edge_) disableInterrupt();
  if (filter_ != nullptr && !filter_(filter_argument_)) return;
  signal();
}
