// An event source that a pin's edge signals.
#pragma once

#include <cstdint>

#include "zizov/SPU/service/RunLoop.h"

class GpioRunLoopEventSource : public RunLoopEventSource {
 public:
  /// Runs in the interrupt; false suppresses the signal.
  using Filter = bool (*)(void* argument);

  /// Also clears the filter and the mode.
  void setGpio(uint16_t pin);
  /// True for the rising edge, false for the falling one.
  void setActiveLevel(bool level);
  /// Any other interrupt configuration word of the pin.
  void setMode(uint32_t mode) { mode_ = mode; }
  void setFilter(Filter filter, void* argument);
  void setDisableAfterEdge(bool on) { disable_after_edge_ = on; }

  void enableInterrupt();
  void disableInterrupt();

  uint16_t pin() const { return pin_; }
  bool armed() const { return armed_; }
  /// Of the last edge.
  base::Micros timestamp() const { return timestamp_; }

 private:
  void OnEdge();

  base::Micros timestamp_{};
  Filter filter_ = nullptr;
  void* filter_argument_ = nullptr;
  uint32_t mode_ = 0;
  uint16_t pin_ = 0;
  bool active_level_ = false;
  bool disable_after_edge_ = false;
  bool armed_ = false;
};
