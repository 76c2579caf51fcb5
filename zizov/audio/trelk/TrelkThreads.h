// The co-processor's thread nodes: each switches one co-processor port on at "pwrd" and off below
// it. A data thread also carries its port's audio through a FIFO pair, the co-processor's FIFO in
// the Trelk-W misc block and the always-on processor's DMA FIFO; it configures the DMA FIFO from
// "pw1 " and drains both when its port goes off.
#pragma once

#include "kernel/dev/device.h"
#include "zizov/audio/core/Node.h"
#include "zizov/audio/soc/DMA.h"
#include "zizov/audio/trelk/TrelkComponents.h"

namespace audio {

inline constexpr FourCC kTrelkThreadClass = Code("tkth");

/// Writes 1 to a port's word to start it; a stop reads the word once and then writes 0.
void EnableTrelkPort(mrl_register_window& window, uint32_t port, bool enable);

class TrelkThreadDevice : public VelmoAOPAudioNode {
 public:
  TrelkThreadDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                    mrl_register_window* window, uint32_t port);

  virtual FourCC thresholdState() { return mThresholdState; }

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override;
  virtual Status _enableThread(bool enable) { return _enablePort(enable); }
  virtual Status _enablePort(bool enable);

  mrl_register_window* window() const { return window_; }

 private:
  mrl_register_window* window_;
  uint32_t port_;
  bool enabled_ = false;
  FourCC mThresholdState = AudioNodeStates::kStatePowered;
};

class TrelkDataThreadDevice final : public TrelkThreadDevice {
 public:
  struct Fifos {
    const DMAFIFOConfig* fifoConfig;
    VelmoAOPAudioDMAComponentFIFO* fifoDriver;
    const TrelkFIFOConfig* trelkFifoConfig;
    VelmoAOPAudioTrelkFIFOComponent* trelkFifoDriver;
  };

  TrelkDataThreadDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                        mrl_register_window* window, uint32_t port, uint32_t fifoNumber,
                        uint8_t side, const Fifos& fifos);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  virtual FourCC fifoThresholdState() { return mFIFOThresholdState; }

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override;
  Status _enableThread(bool enable) override;

 private:
  FourCC mFIFOThresholdState = AudioNodeStates::kStatePreWarm1;
  uint32_t mFIFONum;
  const DMAFIFOConfig* mFIFOConfig;
  VelmoAOPAudioDMAComponentFIFO* mFIFODriver;
  const TrelkFIFOConfig* mTrelkFIFOConfig;
  VelmoAOPAudioTrelkFIFOComponent* mTrelkFIFODriver;
  bool configured_ = false;
  uint8_t side_;
};

}  // namespace audio
