// The nodes that pump the data path. On each event an event I/O node reads what its single
// upstream device has ready into its own buffer and hands it to every downstream sink. The I/O
// handler under it adds the wake-hint path: the hub's wake hint powers the node up, starts its I/O
// and tells the host. The timer event I/O makes the event a systick client, so the pump runs on a
// fixed period while the node runs.
#pragma once

#include "zizov/SPU/sensor/Systick.h"
#include "zizov/audio/core/Node.h"
#include "zizov/wire/audio.h"

namespace audio {

namespace io_property {
inline constexpr uint32_t kSupportsListeningOnGestureProp = 202, kWakeHintListening = 203;
}

class VelmoAOPAudioIOHandler : public VelmoAOPAudioNode {
 public:
  using VelmoAOPAudioNode::VelmoAOPAudioNode;

  Status wakeHint() override;
  virtual Status _dispatchLiveData(const void* /*packet*/, size_t /*length*/) {
    return kUnsupported;
  }

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;

 private:
  Status SendWakeNotification();
};

class VelmoAOPAudioEventIO : public VelmoAOPAudioIOHandler {
 public:
  VelmoAOPAudioEventIO(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                       AudioNodeList& downstream, AudioNodeList& upstream, std::byte* buffer,
                       uint32_t bufferBytes, uint32_t maxReadsPerEvent);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  Status ready(RunLoop* workLoop) override;
  virtual RunLoopEventSource* eventSource() = 0;

  /// One event: moves what is ready, if it is worth a pass through the sinks.
  void eventEntry();

 protected:
  Status _setProperty(uint32_t inProperty, const void* inPropertyData,
                      size_t inPropertySize) override;
  /// Restarts the not-running log countdown.
  void clearLogCountdown() { notRunningCountdown_ = 0; }

 private:
  using super = VelmoAOPAudioIOHandler;

  /// One read and its hand-out; false when the cycle should end.
  bool MoveOnce(bool& end);

  std::byte* mAudioBuffer;
  uint32_t mAudioBufferSizeBytes;
  uint32_t notRunningCountdown_ = 0;
  uint32_t maxReadsPerEvent_;
};

class VelmoAOPAudioTimerEventIO : public VelmoAOPAudioEventIO {
 public:
  VelmoAOPAudioTimerEventIO(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                            AudioNodeList& downstream, AudioNodeList& upstream, std::byte* buffer,
                            uint32_t bufferBytes, uint32_t maxReadsPerEvent, uint32_t periodMs);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  RunLoopEventSource* eventSource() override { return &source_; }

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override;
  Status _startAudio(bool* outPending) override;
  Status _stopAudio(bool* outPending) override;

 private:
  static constexpr uint32_t kUnsetPeriod = 0xFFFFFFFF;

  uint32_t periodMs_;
  uint32_t referencePeriod_ = kUnsetPeriod;
  RunLoopEventSource source_;
  SystickClient client_;
};

}  // namespace audio
