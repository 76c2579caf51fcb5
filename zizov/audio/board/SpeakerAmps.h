// The board's two speaker amplifiers, "btm " and "arc ", with their configuration records and
// state maps.
#pragma once

#include "zizov/audio/core/Assets.h"
#include "zizov/audio/core/Node.h"

namespace audio::board {

struct SpeakerAmps {
  VelmoAOPAudioNode* btm;
  VelmoAOPAudioNode* arc;
};

/// Made once; both take their clips from `pcmAssets`.
SpeakerAmps MakeSpeakerAmps(VelmoAOPAudioPCMAssetManager& pcmAssets);

}  // namespace audio::board
