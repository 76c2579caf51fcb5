// The audio DMA path: the small hardware FIFO in front of a channel, the kernel shim channel that
// moves the samples to memory, and the shim itself. Kernel failures come back as 0xE00002C9.
#pragma once

#include <cstdint>

#include "kernel/dev/shim.h"
#include "kernel/dev/shim_fifo.h"
#include "zizov/audio/soc/SoCComponent.h"

namespace audio {

/// Level and mode of a hardware FIFO; two bits of mode and five of level are used.
struct DMAFIFOConfig {
  uint8_t mode;
  uint8_t level;
};

class VelmoAOPAudioDMAComponentFIFO : public VelmoAOPAudioSoCComponent {
 public:
  /// `side` set: the low field layout, popped through the co-processor's window.
  VelmoAOPAudioDMAComponentFIFO(hal::Window registers, bool side, uint32_t fifoNumber)
      : VelmoAOPAudioSoCComponent(registers, 0), side_(side), fifoNumber_(fifoNumber) {}

  Status configure(const void* config) override;
  virtual uint32_t getLevel();
  virtual Status flush() { return kOk; }
  virtual Status clearOneEntry() { return kOk; }

 protected:
  uint8_t side_;
  uint32_t fifoNumber_;
};

class VelmoAOPAudioDMAComponentFIFOK4417 final : public VelmoAOPAudioDMAComponentFIFO {
 public:
  VelmoAOPAudioDMAComponentFIFOK4417(hal::Window registers, bool side, uint32_t fifoNumber)
      : VelmoAOPAudioDMAComponentFIFO(registers, side, fifoNumber) {}

  Status flush() override;
  Status clearOneEntry() override;
  /// The co-processor's window, through which a side-1 FIFO is popped.
  void setCoprocessorWindow(hal::Window window) { coprocessor_ = window; }

 private:
  hal::Window coprocessor_{};
};

/// Two bytes for the channel before its init: its mode and its channel selector.
struct ShimChannelConfig {
  uint8_t mode;
  uint8_t channelSelector;
};

class VelmoAOPAudioDMAComponentShimChannel final : public VelmoAOPAudioSoCComponent {
 public:
  /// Calls back the owner when the channel has data.
  struct Callback {
    void (*function)(void* context);
    void* context;
  };

  VelmoAOPAudioDMAComponentShimChannel(mrl_shim_fifo* channel, uint32_t registerOffset,
                                       Callback callback = {})
      : mShimChannelInstance(channel), registerOffset_(registerOffset), callback_(callback) {}

  Status configure(const void* shimConfig) override;
  Status enable(bool enable) override;
  Status reset() override;
  Status flush();
  uint32_t getLevel();
  Status writeData(const void* buffer, uint32_t bytes);
  Status readData(void* buffer, uint32_t* inoutBytes);
  bool isFull();
  void hook() {}

 private:
  bool Transmits() const;
  static void OnData(void* self, uint32_t detail);

  mrl_shim_fifo* mShimChannelInstance;
  uint32_t registerOffset_;
  Callback callback_;
};

class VelmoAOPAudioDMAComponentShim final : public VelmoAOPAudioSoCComponent {
 public:
  explicit VelmoAOPAudioDMAComponentShim(mrl_shim* shim) : mShimHandle(shim) {}

  Status configure(const void* config) override;
  Status enable(bool enable) override;
  Status idle();

 private:
  mrl_shim* mShimHandle;
};

}  // namespace audio
