#include "zizov/audio/soc/ShimDevice.h"

#include "zizov/audio/core/states.h"
#include "zizov/wire/audio_soc.h"

namespace audio {

bool ReachesThreshold(uint32_t type, FourCC threshold) {
  return StateOrdinal(ChangeTarget(type)) >= StateOrdinal(threshold);
}

ShimDevice::ShimDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                       VelmoAOPAudioDMAComponentShim* driver, const void* config)
    : VelmoAOPAudioNode(identifier, Code("shim"), table, false),
      threshold_(AudioNodeStates::kStatePreWarm1),
      mShimDriver(driver),
      mShimConfig(config),
      mShimClkRegOffset(spu::audio_soc::kShimClock),
      mShimClkSrc(Code("plla")),
      mShimClkFreq(spu::audio_soc::kPllaHz) {}

Status ShimDevice::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  (void)PMGRClkGenClock::getInstance(&PMGRClkGenShimClk, mShimClkRegOffset);
  (void)VelmoAOPAudioPMGR::getInstance(&PMGRShim, AUD_PMGR_DEVICE_AUDIO_SHIM);
  AUDIO_REQUIRE_PTR(PMGRClkGenShimClk, kInternal);
  AUDIO_REQUIRE_PTR(PMGRShim, kInternal);
  AUDIO_REQUIRE_PTR(mShimDriver, kBadArgument);
  AUDIO_REQUIRE_PTR(mShimConfig, kBadArgument);
  return VelmoAOPAudioNode::init(provider, runLoop);
}

Status ShimDevice::ready(RunLoop* workLoop) {
  AUDIO_EXPECT(_enableShimPower(true));
  AUDIO_EXPECT(_enableShimClock(true));
  AUDIO_EXPECT(mShimDriver->configure(mShimConfig));
  AUDIO_REFUSE(mShimDriver->idle() != kOk, kInternal);
  AUDIO_EXPECT(_enableShimPower(false));
  AUDIO_EXPECT(_enableShimClock(false));
  return VelmoAOPAudioNode::ready(workLoop);
}

Status ShimDevice::_performStateChange(uint32_t type, bool* outPending) {
  const bool above = ReachesThreshold(type, threshold_);
  if (above && !enabled_) {
    AUDIO_EXPECT(_enableShim(true));
    enabled_ = true;
  } else if (!above && enabled_) {
    AUDIO_EXPECT(_enableShim(false));
    enabled_ = false;
  }
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

Status ShimDevice::_enableShim(bool enable) {
  if (enable) {
    AUDIO_EXPECT(_enableShimPower(true));
    AUDIO_EXPECT(_enableShimClock(true));
    AUDIO_EXPECT(mShimDriver->enable(true));
  } else {
    AUDIO_EXPECT(mShimDriver->enable(false));
    AUDIO_EXPECT(_enableShimClock(false));
    AUDIO_EXPECT(_enableShimPower(false));
  }
  return kOk;
}

Status ShimDevice::_enableShimPower(bool enable) { return PMGRShim->enable(enable); }

Status ShimDevice::_enableShimClock(bool enable) {
  if (enable) AUDIO_EXPECT(PMGRClkGenShimClk->setSource(mShimClkSrc, mShimClkFreq));
  return PMGRClkGenShimClk->enable(enable);
}

}  // namespace audio
