// The client manager of the low-power microphone path: a sequence chain that also owns the path's
// channel control (which microphones are on, which one feeds the voice trigger and which ones the
// history) and fans the resulting stream description out to every node of the path.
#pragma once

#include "zizov/audio/core/Chain.h"
#include "zizov/audio/io/DataPacker.h"

namespace audio {

/// Property 301 of the chain; masks of channels.
struct AOPChannelControl {
  uint32_t availableChannels;
  uint32_t requestedChannels;
  uint32_t voiceTriggerChannels;  ///< Exactly one bit.
  uint32_t historyChannels;
};
static_assert(sizeof(AOPChannelControl) == 16);

class LPAudioInput final : public VelmoAOPAudioSequenceChain {
 public:
  /// The nodes that the stream description reaches, and the packers of the two sinks that pick
  /// channels out of each frame.
  struct Path {
    VelmoAOPAudioNode* micInput;
    VelmoAOPAudioNode* io;
    VelmoAOPAudioNode* mailbox;
    VelmoAOPAudioNode* callback;
    VelmoAOPAudioNode* rms;
    DataPacker* historyPacker;
    DataPacker* voiceTriggerPacker;
  };
  /// The meter keeps state for this many channels.
  static constexpr uint32_t kMaxEnabledChannels = 4;

  LPAudioInput(VelmoAOPAudioPropertyTable& table, AudioNodeList& nodes, AudioNodeList* downSequence,
               const Path& path, const StreamDescription& streamDescription,
               const AOPChannelControl& control);

  Status setChannelControl(const void* control) override;

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;

 private:
  Status WriteStreamDescription(const StreamDescription& streamDescription);

  Path path_;
  StreamDescription streamDescription_;
  AOPChannelControl applied_;
};

}  // namespace audio
