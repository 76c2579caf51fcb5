// The amplifier's bring-up on this board, spaced by timers on the audio loop so that no step holds
// the loop for long: the chip leaves reset through a handshake of remote GPIOs, its initialisation
// is retried every 0.5 s, and the memory-playback clip of the PCM asset manager is then written
// into the chip's memory 80 bytes a run.
//
//   GPIO handshake -> 2 ms -> chip initialisation (retried) -> playback start -> playback load
#pragma once

#include "zizov/SPU/service/RunLoop.h"
#include "zizov/audio/amp/CS35L27Amp.h"
#include "zizov/audio/core/Assets.h"

namespace audio {

class CS35L27Lumet11 : public CS35L27Amp {
 public:
  CS35L27Lumet11(FourCC identifier, VelmoAOPAudioPropertyTable& table, uint32_t busNumber,
                 VelmoAOPAudioPCMAssetManager& resourceManager, uint32_t resourceId);

  Status init(AudioGraphProvider* provider, RunLoop* runLoop) override;
  Status miscHardwareInit() override { return enableHardware(); }
  Status propertyChanged(FourCC ownerId, uint32_t id, const void* data, size_t size) override;

 protected:
  Status _handleReadyInternal() override;

 private:
  /// A clip written to the resource manager: reloads it when it is this amplifier's.
  Status propertyChangeNotification(const void* data, size_t size);

  struct RemoteGPIORequest {
    uint32_t gpio;
    uint8_t level;
    uint8_t final;
    CS35L27Lumet11* owner;
  };
  /// A write of whole words from a source, a timer run at a time.
  struct BulkWrite {
    uint32_t start;
    uint32_t stride;
    uint32_t total;  ///< Bytes.
    uint32_t done;
    const std::byte* source;
    bool sourceRepeats;  ///< The silence buffer is read from its start every run.
    bool finished;
  };

  static void notifyRemoteGPIOCallback(void* refcon, Status error, const std::byte*, uint64_t);
  void OnRemoteGPIOResult(const RemoteGPIORequest& request, Status error);
  void _handleRemoteGPIOTimeout();
  void _handleHarwareInitTimeout();
  void _handleStartMemoryPlaybackTimeout();
  void _handleLoadMemoryPlaybackResourceTimeout();
  Status LoadStep(uint32_t state, bool& advanced);
  Status BulkWriteStep();
  void EndLoad();
  static void Arm(TimerEventSource& timer, uint32_t micros);

  RemoteGPIORequest gpioRequest_{};
  uint32_t gpioFailures_ = 0;
  uint32_t initAttempts_ = 0;
  TimerEventSource gpioTimer_;
  TimerEventSource initTimer_;
  TimerEventSource playbackStartTimer_;
  TimerEventSource playbackLoadTimer_;
  VelmoAOPAudioPCMAssetManager& mResourceManager;
  uint32_t mMemoryPlaybackPCMResourceID;
  BulkWrite bulk_{};
  VelmoAOPAudioPCMResource* lockedResource_ = nullptr;
};

}  // namespace audio
