// The graph node that powers, clocks and wakes the audio shim from the pre-warm state "pw1 " up.
#pragma once

#include "zizov/audio/core/Node.h"
#include "zizov/audio/soc/AudioPMGR.h"
#include "zizov/audio/soc/ClockGen.h"
#include "zizov/audio/soc/DMA.h"

namespace audio {

class ShimDevice final : public VelmoAOPAudioNode {
 public:
  ShimDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
             VelmoAOPAudioDMAComponentShim* driver, const void* config);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  Status ready(RunLoop* workLoop) override;

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override;

 private:
  Status _enableShim(bool enable);
  Status _enableShimPower(bool enable);
  Status _enableShimClock(bool enable);

  FourCC threshold_;
  VelmoAOPAudioDMAComponentShim* mShimDriver;
  const void* mShimConfig;
  bool enabled_ = false;
  uint32_t mShimClkRegOffset;
  uint32_t mShimClkSrc;
  uint64_t mShimClkFreq;
  PMGRClkGenClock* PMGRClkGenShimClk = nullptr;
  VelmoAOPAudioPMGR* PMGRShim = nullptr;
};

/// Whether a change of `type` ends at or above `threshold`.
bool ReachesThreshold(uint32_t type, FourCC threshold);

}  // namespace audio
