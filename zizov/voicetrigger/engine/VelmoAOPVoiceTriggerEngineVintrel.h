// The keyword detector behind the engine interface: it validates the host's blob, builds the one
// detector instance inside it, feeds it samples and packs its detections as events.
//
// A blob whose header is bad leaves the engine in a quiet state in which Process and Reset answer
// success and nothing is detected, until the next valid blob.
#pragma once

#include <optional>

#include "zizov/voicetrigger/detector/Detector.h"
#include "zizov/voicetrigger/engine/VelmoAOPVoiceTriggerEngine.h"
#include "zizov/wire/voicetrigger.h"

namespace voicetrigger {

class VelmoAOPVoiceTriggerEngineVintrel final : public VelmoAOPVoiceTriggerEngine {
 public:
  constexpr VelmoAOPVoiceTriggerEngineVintrel() = default;

  Status Initialize(std::byte* buffer, uint32_t size) override;
  uint32_t StateSize() const override { return sizeof(wire::DetectionState); }
  Status GetState(std::byte* out, uint32_t& size) override;
  Status Reset() override;
  Status Process(const int16_t* samples, int64_t count, uint64_t& timestamp, uint64_t& sample_time,
                 uint64_t& trigger_length, int32_t& kind, uint32_t& score) override;
  Status GetEvent(int32_t kind, uint64_t timestamp, uint64_t sample_count, uint64_t trigger_length,
                  std::span<const std::byte>& event) override;
  Status SetAudioFormat(KestilInfo) override { return spu::kUnsupported; }
  uint32_t ReservedValue() const override { return 0; }
  uint32_t AutoShutOffMilliseconds() const override { return 0; }

  /// Also what the engine's destructor does.
  void DestroyInstance();

 private:
  Status BuildInstance();
  uint32_t Score() const;

  keyword::Detector* mNDEHandle = nullptr;
  wire::DetectionState mState{};
  wire::VoiceTriggerEvent event_{};
};

}  // namespace voicetrigger
