#include "zizov/audio/soc/SoCComponent.h"

#include "kernel/arch/power.h"
#include "kernel/core/thread.h"

namespace audio {

namespace {
constexpr int kPollReads = 101;
}

void VelmoAOPAudioSoCComponent::waitForValue(uint32_t offset, uint32_t mask, uint32_t value) const {
  for (int read = 0; read < kPollReads; ++read) {
    if ((regs().read32(offset) & mask) == value) return;
  }
  AUDIO_LOG("timeout waiting for value 0x%08X mask 0x%08X at 0x%016llX", value, mask,
            static_cast<unsigned long long>(regs().base().value() + offset));
}

void SleepMicros(uint32_t micros) {
  _mrl_power_hold_update(true);
  MRL_thread_sleep(base::Micros(micros));
  _mrl_power_hold_update(false);
}

void SleepMillis(uint32_t millis) { SleepMicros(millis * 1000); }

}  // namespace audio
