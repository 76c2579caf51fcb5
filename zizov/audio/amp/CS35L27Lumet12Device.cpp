/*
 * Supplies a CS35L27Lumet11 with the configuration records and state table of one amplifier.
 * ready() passes the records on ahead of the base class's own ready(), and _performStateChange()
 * applies the matching table row before the base class handles the same change.
 */
#include "zizov/audio/amp/CS35L27Lumet12Device.h"

namespace audio {

// The records and the rows of the state map are kept by pointer, not copied, so they must outlive
// the device.
CS35L27Lumet12Device::CS35L27Lumet12Device(const Setup& setup, VelmoAOPAudioPropertyTable& table,
                                           VelmoAOPAudioPCMAssetManager& resourceManager)
    : CS35L27Lumet11(setup.identifier, table, setup.aspBusNumber, resourceManager,
                     setup.memoryPlaybackResourceId),
      mAmpConfig(setup.ampConfig),
      mAmpClassGConfig(setup.classGConfig),
      mAmpVpbrConfig(setup.vpbrConfig),
      mStateMap(setup.stateMap.data()),
      mStateMapRows(static_cast<uint32_t>(setup.stateMap.size())) {}

Status CS35L27Lumet12Device::ready(RunLoop* workLoop) {
  AUDIO_EXPECT(setAmpConfig(static_cast<uint32_t>(CS35L27AmpConfigID::BaseAmpConfig),
                            sizeof(CS35L27AmpConfig), mAmpConfig));
  AUDIO_EXPECT(setAmpConfig(static_cast<uint32_t>(CS35L27AmpConfigID::ClassGConfig),
                            sizeof(CS35L27AmpClassGConfig), mAmpClassGConfig));
  if (mAmpVpbrConfig != nullptr)
    AUDIO_EXPECT(setAmpConfig(static_cast<uint32_t>(CS35L27AmpConfigID::VpbrConfig),
                              sizeof(CS35L27AmpVpbrConfig), mAmpVpbrConfig));
  return CS35L27Lumet11::ready(workLoop);
}

Status CS35L27Lumet12Device::_performStateChange(uint32_t type, bool* outPending) {
  // The first matching row wins and later duplicates are ignored; without a match the base class
  // still receives the change.
  for (uint32_t row = 0; row < mStateMapRows; ++row) {
    if (mStateMap[row].changeType != type) continue;
    const uint16_t ampStateToTransitionTo = mStateMap[row].ampState;
    AUDIO_EXPECT_AS(_setAmpState(ampStateToTransitionTo), "setAmpState(ampStateToTransitionTo)");
    break;
  }
  return CS35L27Lumet11::_performStateChange(type, outPending);
}

}  // namespace audio
