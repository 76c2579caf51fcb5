// The base of every audio hardware component: its enabled and configured flags and its registers,
// the bounded register poll, and the drivers' sleeps that keep the processor awake.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "zizov/audio/core/check.h"

namespace audio {

class VelmoAOPAudioSoCComponent {
 public:
  VelmoAOPAudioSoCComponent() = default;
  VelmoAOPAudioSoCComponent(hal::Window registers, uint32_t offset)
      : registers_(registers), offset_(offset) {}
  virtual ~VelmoAOPAudioSoCComponent() = default;

  virtual bool isEnabled() { return mEnabled != 0; }
  virtual bool isConfigured() { return mConfigured != 0; }
  virtual Status configure(const void* /*config*/) { return kOk; }
  virtual Status enable(bool enable) {
    mEnabled = enable;
    return kOk;
  }
  virtual Status reset() { return kOk; }

  /// A component whose window is known only once its block is mapped.
  void setRegisters(hal::Window registers) { registers_ = registers; }

 protected:
  hal::Window regs() const { return registers_.at(offset_); }
  /// Reads the word at `offset` up to 101 times until (word & mask) == value; a time-out is
  /// logged and not reported.
  void waitForValue(uint32_t offset, uint32_t mask, uint32_t value) const;

  uint8_t mEnabled = 0;
  uint8_t mConfigured = 0;

 private:
  hal::Window registers_{};
  uint32_t offset_ = 0;
};

/// Sleeps with the power hold raised for the duration.
void SleepMicros(uint32_t micros);
void SleepMillis(uint32_t millis);

}  // namespace audio
