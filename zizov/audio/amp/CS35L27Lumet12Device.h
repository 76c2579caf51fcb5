// A speaker amplifier of this board as a graph node: it hands the driver its three configuration
// records when the graph becomes ready, and maps the graph's state changes to amplifier states
// through its own table (a change without a row leaves the chip alone).
#pragma once

#include "zizov/audio/amp/CS35L27Lumet11.h"

namespace audio {

class CS35L27Lumet12Device final : public CS35L27Lumet11 {
 public:
  struct StateMapRow {
    uint32_t changeType;
    uint16_t ampState;
  };
  struct Setup {
    FourCC identifier;
    const CS35L27AmpConfig* ampConfig;
    const CS35L27AmpClassGConfig* classGConfig;
    const CS35L27AmpVpbrConfig* vpbrConfig;  ///< Null where the amplifier has none.
    std::span<const StateMapRow> stateMap;
    uint32_t aspBusNumber;
    uint32_t memoryPlaybackResourceId;
  };

  CS35L27Lumet12Device(const Setup& setup, VelmoAOPAudioPropertyTable& table,
                       VelmoAOPAudioPCMAssetManager& resourceManager);

  Status ready(RunLoop* workLoop) override;

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override;

 private:
  const CS35L27AmpConfig* mAmpConfig;
  const CS35L27AmpClassGConfig* mAmpClassGConfig;
  const CS35L27AmpVpbrConfig* mAmpVpbrConfig;
  const StateMapRow* mStateMap;
  uint32_t mStateMapRows;
};

}  // namespace audio
