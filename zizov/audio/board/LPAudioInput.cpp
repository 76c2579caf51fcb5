#include "zizov/audio/board/LPAudioInput.h"

#include <bit>
#include <cstring>

namespace audio {
namespace {

namespace ap = audio_property;

constexpr uint32_t kProperty300 = 300, kChannelControlProperty = 301,
                   kStreamDescriptionProperty = 302, kProperty304 = 304;

}  // namespace

LPAudioInput::LPAudioInput(VelmoAOPAudioPropertyTable& table, AudioNodeList& nodes,
                           AudioNodeList* downSequence, const Path& path,
                           const StreamDescription& streamDescription,
                           const AOPChannelControl& control)
    : VelmoAOPAudioSequenceChain(Code("lpai"), table, nodes, downSequence),
      path_(path),
      streamDescription_(streamDescription),
      applied_(control) {
  table.setValue(kProperty300, 0);
  table.setValue(kProperty304, 1);
  table.bindData(kChannelControlProperty, &applied_, sizeof applied_, PropertyAccess::kReadWrite);
  table.bindData(kStreamDescriptionProperty, &streamDescription_, sizeof streamDescription_,
                 PropertyAccess::kReadWrite);
}

Status LPAudioInput::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id != kChannelControlProperty)
    return VelmoAOPAudioSequenceChain::_setProperty(id, data, size);
  const size_t inPropertyDataSize = size;
  AUDIO_REFUSE(sizeof(AOPChannelControl) > inPropertyDataSize, kBadArgument);
  return setChannelControl(data);
}

Status LPAudioInput::WriteStreamDescription(const StreamDescription& streamDescription) {
  const size_t streamDescriptionSize = sizeof streamDescription;
  VelmoAOPAudioNode& sMicInputMCA = *path_.micInput;
  VelmoAOPAudioNode& io0 = *path_.io;
  VelmoAOPAudioNode& mbx0 = *path_.mailbox;
  VelmoAOPAudioNode& kesl = *path_.callback;
  VelmoAOPAudioNode& rms = *path_.rms;
  namespace AudioNodeProperties = audio_property;
  AUDIO_EXPECT(sMicInputMCA.setProperty(AudioNodeProperties::kDownstreamFormatProperty,
                                        &streamDescription, streamDescriptionSize));
  AUDIO_EXPECT(io0.setProperty(AudioNodeProperties::kUpstreamFormatProperty, &streamDescription,
                               streamDescriptionSize));
  AUDIO_EXPECT(io0.setProperty(AudioNodeProperties::kDownstreamFormatProperty, &streamDescription,
                               streamDescriptionSize));
  AUDIO_EXPECT(mbx0.setProperty(AudioNodeProperties::kUpstreamFormatProperty, &streamDescription,
                                streamDescriptionSize));
  AUDIO_EXPECT(kesl.setProperty(AudioNodeProperties::kUpstreamFormatProperty, &streamDescription,
                                streamDescriptionSize));
  AUDIO_EXPECT(rms.setProperty(AudioNodeProperties::kUpstreamFormatProperty, &streamDescription,
                               streamDescriptionSize));
  return kOk;
}

Status LPAudioInput::setChannelControl(const void* control) {
  const auto* inChannelControl = static_cast<const AOPChannelControl*>(control);
  AUDIO_REQUIRE_PTR(inChannelControl, kBadArgument);
  AUDIO_REQUIRE(1 == __builtin_popcount(inChannelControl->voiceTriggerChannels), kBadArgument);
  if (std::memcmp(inChannelControl, &applied_, sizeof applied_) == 0) return kOk;

  const uint32_t available = inChannelControl->availableChannels;
  const uint32_t enabled = inChannelControl->requestedChannels & available;
  uint32_t voiceTriggerChannels = inChannelControl->voiceTriggerChannels & available;
  if (voiceTriggerChannels == 0) voiceTriggerChannels = 1;
  uint32_t historyChannels = inChannelControl->historyChannels & available;
  if (historyChannels == 0) historyChannels = voiceTriggerChannels;
  // Checked before any node is written: no channel would leave the nodes with empty frames, and
  // the meter has room for four.
  const uint32_t enabledChannelCount = std::popcount(enabled);
  AUDIO_REFUSE(enabledChannelCount == 0, kBadArgument);
  AUDIO_REFUSE(enabledChannelCount > kMaxEnabledChannels, kBadArgument);

  StreamDescription streamDescription{};
  size_t size = sizeof streamDescription;
  AUDIO_EXPECT(
      path_.micInput->getProperty(ap::kDownstreamFormatProperty, &streamDescription, &size));
  streamDescription.channelCount = enabledChannelCount;
  AUDIO_EXPECT(WriteStreamDescription(streamDescription));
  streamDescription_ = streamDescription;

  DataPacker& sHistBufferDataPacker = *path_.historyPacker;
  DataPacker& sVoiceTriggerDataPacker = *path_.voiceTriggerPacker;
  if (enabled != applied_.requestedChannels || historyChannels != applied_.historyChannels) {
    AUDIO_EXPECT_AS(
        sHistBufferDataPacker.ReInit(
            streamDescription.mBytesPerChannel * enabledChannelCount,
            streamDescription.mBytesPerChannel * __builtin_popcount(historyChannels),
            historyChannels, streamDescription.mBytesPerChannel),
        "sHistBufferDataPacker.ReInit(streamDescription.mBytesPerChannel * enabledChannelCount, "
        "streamDescription.mBytesPerChannel * __builtin_popcount(historyChannels), "
        "historyChannels, streamDescription.mBytesPerChannel)");
  }
  if (enabled != applied_.requestedChannels ||
      voiceTriggerChannels != applied_.voiceTriggerChannels) {
    AUDIO_EXPECT_AS(
        sVoiceTriggerDataPacker.ReInit(
            streamDescription.mBytesPerChannel * enabledChannelCount,
            streamDescription.mBytesPerChannel * __builtin_popcount(voiceTriggerChannels),
            voiceTriggerChannels, streamDescription.mBytesPerChannel),
        "sVoiceTriggerDataPacker.ReInit(streamDescription.mBytesPerChannel * enabledChannelCount, "
        "streamDescription.mBytesPerChannel * __builtin_popcount(voiceTriggerChannels), "
        "voiceTriggerChannels, streamDescription.mBytesPerChannel)");
  }
  applied_ = {available, enabled, voiceTriggerChannels, historyChannels};
  return kOk;
}

}  // namespace audio
