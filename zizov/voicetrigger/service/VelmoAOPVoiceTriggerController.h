// The voice trigger's state machine: the host's commands and properties, the packets that the
// audio service hands in, the detector run on the "voicetrigger" thread, and the events sent back.
//
//   'null' -init-> 'init' -system ready-> 'redy' -configure-> 'cnfg' <-start/reset-> 'runn'
//
// One lock serialises every entry: commands, properties and timers on the service's run loop,
// packets from the audio thread and their processing on the queue's thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zizov/SPU/service/spu.h"
#include "zizov/voicetrigger/engine/VelmoAOPVoiceTriggerEngine.h"
#include "zizov/voicetrigger/service/PacketCopies.h"
#include "zizov/voicetrigger/service/VelmoAOPVoiceTriggerMRLQueue.h"
#include "zizov/wire/voicetrigger.h"

namespace voicetrigger {

class VelmoAOPVoiceTriggerController {
 public:
  using Status = spu::Status;
  /// Sends a report of `type` with the event as its payload; `sequence` is the event's count.
  using SendTrigger = Status (*)(void* context, uint16_t type, std::span<const std::byte> event,
                                 uint16_t sequence);

  VelmoAOPVoiceTriggerController();

  void init();
  Status start(SendTrigger send_trigger, void* context);
  void systemReady(RunLoop* run_loop);
  Status processCommand(uint32_t opcode, spu::Bytes in, spu::Reply& reply);
  Status getProperty(uint32_t key, spu::Reply& reply);
  Status setProperty(uint32_t key, spu::Bytes in);
  /// On the audio thread: copies the packet and queues it, never waiting.
  Status enqueueAudio(const std::byte* packet, size_t size, uint64_t timestamp,
                      uint64_t sample_time);
  Status setAudioFormat(KestilInfo format);

 private:
  struct TestHarness {
    VelmoAOPVoiceTriggerController* mController = nullptr;
    RunLoop* mRunLoop = nullptr;
    TimerEventSource timer;
    bool armed = false;
  };

  uint32_t& property(wire::Property key) { return mProperties[key]; }
  uint32_t state() const { return mProperties[wire::kPropertyState]; }
  void SetState(uint32_t state) { mProperties[wire::kPropertyState] = state; }

  // Commands.
  Status _ping(spu::Bytes in, spu::Reply& reply);
  Status _hello(spu::Reply& reply);
  Status _configure(spu::Bytes in, spu::Reply& reply);
  Status _start();
  Status _reset();
  Status _testHarness(spu::Bytes in, spu::Reply& reply);
  Status triggerAfter(uint8_t seconds);
  void ClearStatistics();

  // Packets and events, on the queue's thread unless the timers call them.
  static void _processMsg(void* controller, const VoiceTriggerQueueItem& item);
  Status ProcessItem(const VoiceTriggerQueueItem& item, bool& processed, uint32_t& payload);
  Status _process(const spu::audio::AudioPacketHeader& header, std::span<const std::byte> payload,
                  uint64_t timestamp, uint64_t sample_time);
  Status _handleEvents(int32_t kind, uint64_t timestamp, uint64_t sample_time,
                       uint64_t trigger_length);
  Status _sendEarlyTriggerEvent(uint64_t timestamp, uint64_t sample_time, uint64_t trigger_length);
  Status _sendTriggerEvent(uint64_t timestamp, uint64_t sample_time, uint64_t trigger_length);
  Status _sendTriggerEventV2(uint64_t timestamp, uint64_t sample_time, uint64_t trigger_length);
  Status _sendTimeoutEvent(uint64_t timestamp, uint64_t sample_time, uint64_t trigger_length);
  Status _invokeTimeoutCB(uint64_t timestamp, uint64_t sample_time, uint64_t trigger_length);
  Status SendEvent(int32_t kind, uint16_t type, wire::Property counter, uint64_t timestamp,
                   uint64_t sample_time, uint64_t trigger_length);
  void AutoShutOff();
  void triggerTimerEntry();

  RunLoop* run_loop_ = nullptr;
  TimerEventSource auto_shut_off_;
  std::array<uint32_t, wire::kPropertyCount> mProperties{};
  SendTrigger mSendTrigger = nullptr;
  void* send_context_ = nullptr;
  std::span<std::byte> config_buffer_;
  TestHarness mTestHarness;
  PacketCopies packets_;
};

}  // namespace voicetrigger
