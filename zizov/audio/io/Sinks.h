// The sinks of the input path, each with one upstream device and no downstream one. The mailbox
// sends every block live to the controller's data clients (the host among them) and keeps a history
// of one channel, which the host gets when it wakes. The data callback packs the voice-trigger
// channel into a ring of packet slots for the client of controller property 106. The RMS meter
// keeps a running mean square of each channel.
#pragma once

#include "zizov/audio/core/DataClient.h"
#include "zizov/audio/core/Node.h"
#include "zizov/audio/io/DataPacker.h"
#include "zizov/audio/io/LocalCircularBuffer.h"

namespace audio {

namespace mailbox_property {
inline constexpr uint32_t kMaxPayloadBytes = 200, kSourceNode = 201;
}

class VelmoAOPAudioMailbox : public VelmoAOPAudioNode {
 public:
  /// The live record buffer holds `recordBytes`: at most that less 56 bytes of payload a block.
  VelmoAOPAudioMailbox(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                       AudioNodeList& upstream, std::byte* record, uint32_t recordBytes,
                       uint32_t maxPayloadBytes, FourCC sourceNode,
                       VelmoAOPAudioLocalCircularBuffer* history);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  Status notificationCallback(SPUEndpoint* endpoint, uint32_t type, uint32_t first,
                              uint32_t second) override;
  Status _dispatchLiveData(const std::byte* record, size_t length);

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _performStateChange(uint32_t type, bool* outPending) override;
  uint32_t _outputFrameCapacity() override;
  Status _writeOutputFrames(const void* buffer, uint32_t frames, base::Micros timeStamp,
                            uint64_t sampleTime, bool end) override;

 private:
  static constexpr uint32_t kRecordOverhead = 56;
  Status SendHistory(SPUEndpoint* endpoint);
  Status WriteBlock(const void* frames, uint32_t n, base::Micros timeStamp, uint64_t sampleTime,
                    std::byte*& packet);

  std::byte* record_;
  uint32_t recordBytes_;
  VelmoAOPAudioLocalCircularBuffer* history_;
  uint32_t blockCounter_ = 0;
  base::Micros lastFailureLog_{};
  bool failureLogged_ = false;
};

namespace callback_property {
inline constexpr uint32_t kRingBytes = 200, kSlotCount = 201, kClientCallback = 202;
}

class VelmoAOPDataCallback : public VelmoAOPAudioNode {
 public:
  VelmoAOPDataCallback(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                       AudioNodeList& upstream, std::byte* ring, uint32_t ringBytes,
                       uint32_t slotBytes, DataPacker* packer);

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _performStateChange(uint32_t type, bool* outPending) override;
  uint32_t _outputFrameCapacity() override;
  Status _writeOutputFrames(const void* buffer, uint32_t frames, base::Micros timeStamp,
                            uint64_t sampleTime, bool end) override;

 private:
  std::byte* ring_;
  uint32_t ringBytes_;
  uint32_t slotBytes_;
  uint32_t nextSlot_ = 0;
  AudioClientCallback client_{};
  DataPacker* packer_;
};

namespace rms_property {
inline constexpr uint32_t kGain = 200, kEnabled = 201, kVectorMode = 202, kAveragingLength = 205,
                          kState = 206;
}

class VelmoAOPAudioRMSDevice : public VelmoAOPAudioNode {
 public:
  static constexpr uint32_t kLanes = 4;

  VelmoAOPAudioRMSDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                         AudioNodeList& upstream);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  uint32_t _outputFrameCapacity() override { return 0x7FFFFFFF; }
  Status _writeOutputFrames(const void* buffer, uint32_t frames, base::Micros timeStamp,
                            uint64_t sampleTime, bool end) override;

 private:
  void AccumulateVectors(const int16_t* samples, uint32_t frames, uint32_t channels);
  void AccumulateSamples(const std::byte* frames, uint32_t n, uint32_t channels, uint32_t bpc);

  uint32_t gainDb_ = 25;
  uint32_t enabled_ = 1;
  uint32_t vectorMode_ = 1;
  uint32_t averagingLength_ = 16000;  ///< Frames.
  float state_[kLanes]{};
  float scale_;
};

}  // namespace audio
