// The keyword engine as the voice-trigger controller knows it: a configuration blob in, audio
// samples in, trigger events out. There is one engine, reached through Get().
//
// All operations run on the caller's thread under the controller's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zizov/wire/status.h"

namespace voicetrigger {

/// The kinds of event that Process reports and GetEvent packs.
enum TriggerEvent : int32_t {
  kTriggerNone = 0,
  kTriggerEarly = 1,
  kTriggerFinal = 2,
  kTriggerFinalV2 = 3,
  kTriggerTimeout = -1,
};

/// The audio format record of the audio service.
using KestilInfo = std::span<const std::byte, 32>;

class VelmoAOPVoiceTriggerEngine {
 public:
  using Status = spu::Status;

  static VelmoAOPVoiceTriggerEngine& Get();

  /// The static buffer that blobs are copied into, and that they work in.
  void SetConfigurationBuffer(std::span<std::byte> buffer) { configuration_buffer_ = buffer; }

  // In the order of the engine's operation table.

  /// Builds the detector from the blob in `buffer`, which is copied into the configuration buffer
  /// unless it is that buffer.
  virtual Status Initialize(std::byte* buffer, uint32_t size) = 0;
  virtual uint32_t StateSize() const = 0;
  /// `size` is the room in `out`, and becomes the bytes written.
  virtual Status GetState(std::byte* out, uint32_t& size) = 0;
  virtual Status Reset() = 0;
  /// On a trigger `kind` is set and the time stamp (µs) and sample time are moved back to its
  /// start; `score` is the best score so far, scaled by -1000.
  virtual Status Process(const int16_t* samples, int64_t count, uint64_t& timestamp,
                         uint64_t& sample_time, uint64_t& trigger_length, int32_t& kind,
                         uint32_t& score) = 0;
  /// Points `event` at the engine's own record, good until the next call.
  virtual Status GetEvent(int32_t kind, uint64_t timestamp, uint64_t sample_count,
                          uint64_t trigger_length, std::span<const std::byte>& event) = 0;
  virtual Status SetAudioFormat(KestilInfo format) = 0;
  virtual uint32_t ReservedValue() const = 0;
  virtual uint32_t AutoShutOffMilliseconds() const = 0;

 protected:
  constexpr VelmoAOPVoiceTriggerEngine() = default;
  ~VelmoAOPVoiceTriggerEngine() = default;

  std::span<std::byte> configuration_buffer_;
};

}  // namespace voicetrigger
