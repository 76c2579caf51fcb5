// The components of one serial-port (MCA) block: the master clock in the power manager's clock
// generator, the bit-clock generator, the frame-sync generator, the I2S formatter and the receive
// and transmit serialisers. Generators and serialisers refuse a new configuration while enabled.
#pragma once

#include <cstdint>

#include "zizov/audio/soc/ClockGen.h"
#include "zizov/audio/soc/SoCComponent.h"

namespace audio {

struct MCLKConfig {
  uint32_t clockSource;
  uint64_t clockFreqHz;
  bool gating;
};

/// The master clock of an MCA: one of the power manager's clock generators.
class VelmoAOPAudioMCLK final : public VelmoAOPAudioSoCComponent {
 public:
  explicit VelmoAOPAudioMCLK(uint32_t clockOffset = 0) : clockOffset_(clockOffset) {}
  Status configure(const void* config) override;
  Status enable(bool enable) override;

 private:
  Status Clock(PMGRClkGenClock** out);
  uint32_t clockOffset_;
};

/// The bit-clock generator's word: the source above bit 8, the divider in the low bits.
struct ClockGenConfig {
  uint32_t word;
};

class VelmoAOPAudioMCAClockGen final : public VelmoAOPAudioSoCComponent {
 public:
  using VelmoAOPAudioSoCComponent::VelmoAOPAudioSoCComponent;
  Status configure(const void* config) override;
  Status enable(bool enable) override;
  Status reset() override;
};

struct SyncGenConfig {
  uint8_t flagA, flagB, flagC, flagD;
  uint32_t source;
  uint32_t word1, word2;
};

class VelmoAOPAudioMCASyncGen final : public VelmoAOPAudioSoCComponent {
 public:
  using VelmoAOPAudioSoCComponent::VelmoAOPAudioSoCComponent;
  Status configure(const void* config) override;
  Status enable(bool enable) override;
  Status reset() override;
};

/// The clock side of the formatter. Format bits are applied to the format word, which the data
/// trees share.
struct I2SConfig {
  uint8_t modeA, modeB, modeC, modeD;
  uint32_t select;
  uint32_t slotValue;
  bool flag2;
  bool flag3;
  uint8_t formatBits;
  /// Transmit serialisers this formatter feeds: bit (MCA x 2 + side B) of the format word, or of
  /// the co-processor word for a co-processor serialiser. Data trees add them; nothing clears them.
  uint32_t serdesBits;
  uint32_t coprocessorSerDesBits;
};

class VelmoAOPAudioMCAI2S final : public VelmoAOPAudioSoCComponent {
 public:
  using VelmoAOPAudioSoCComponent::VelmoAOPAudioSoCComponent;
  Status configure(const void* config) override;
  Status enable(bool enable) override;
  /// Marks one transmit serialiser in the format word, or the co-processor's word.
};

/// The serialiser's words as the data tree gives them.
struct SerDesConfig {
  uint32_t control;
  uint32_t mcaMask;
  uint32_t word;
  uint32_t firstMask;
  uint32_t secondMask;
};

class VelmoAOPAudioMCASerDes : public VelmoAOPAudioSoCComponent {
 public:
  /// `longReset`: the reset also waits out the drain after 200 µs.
  VelmoAOPAudioMCASerDes(hal::Window registers, uint32_t offset, bool transmit, bool longReset)
      : VelmoAOPAudioSoCComponent(registers, offset), transmit_(transmit), longReset_(longReset) {}
  Status configure(const void* config) override;
  Status enable(bool enable) override;
  Status reset() override;
  bool transmits() const { return transmit_; }

 private:
  bool transmit_;
  bool longReset_;
};

}  // namespace audio
