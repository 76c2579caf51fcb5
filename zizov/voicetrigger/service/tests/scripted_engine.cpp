// The keyword engine of a test image in which every event of the voice trigger can happen: the
// host's blob is a script of 32-bit event kinds, one for each packet that the engine processes
// (0 after its end), and the auto shut-off time is kAutoShutOff. The real engine can give only the
// final trigger. Its score is the number of packets whose samples were not those of the test
// microphone's third channel at the packet's sample time.
#include "zizov/voicetrigger/service/tests/scripted_engine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/wire.h"
#include "zizov/audio/tests/test_signal.h"
#include "zizov/voicetrigger/engine/VelmoAOPVoiceTriggerEngine.h"
#include "zizov/wire/voicetrigger.h"

namespace voicetrigger {
namespace {

/// The channel that the test board's graph hands to the voice trigger.
constexpr uint32_t kTriggerChannel = 2;

class ScriptedEngine final : public VelmoAOPVoiceTriggerEngine {
 public:
  Status Initialize(std::byte* buffer, uint32_t size) override {
    if (buffer == nullptr || size == 0) return spu::kBadArgument;
    steps_ = std::min<size_t>(size / sizeof(int32_t), script_.size());
    std::memcpy(script_.data(), buffer, steps_ * sizeof(int32_t));
    packets_ = 0;
    return spu::kOk;
  }
  uint32_t StateSize() const override { return sizeof(wire::DetectionState); }
  Status GetState(std::byte* out, uint32_t& size) override {
    if (size < sizeof(wire::DetectionState)) return spu::kBadArgument;
    std::memset(out, 0, sizeof(wire::DetectionState));
    size = sizeof(wire::DetectionState);
    return spu::kOk;
  }
  Status Reset() override {
    packets_ = 0;
    return spu::kOk;
  }
  Status Process(const int16_t* samples, int64_t count, uint64_t&, uint64_t& sample_time,
                 uint64_t& trigger_length, int32_t& kind, uint32_t& score) override {
    kind = packets_ < steps_ ? script_[packets_] : kTriggerNone;
    ++packets_;
    trigger_length = static_cast<uint64_t>(count);
    // The sample time counts the packet's samples too.
    const uint64_t first = sample_time - static_cast<uint64_t>(count);
    for (int64_t i = 0; i < count; ++i) {
      if (samples[i] != audio::test_signal::Sample(first + i, kTriggerChannel)) {
        ++altered_;
        break;
      }
    }
    score = altered_;
    return spu::kOk;
  }
  Status GetEvent(int32_t, uint64_t timestamp, uint64_t sample_count, uint64_t trigger_length,
                  std::span<const std::byte>& event) override {
    event_ = {};
    event_.timestamp = timestamp;
    event_.sample_count = sample_count;
    event_.trigger_length = trigger_length;
    event_.state_size = sizeof(wire::DetectionState);
    event = base::BytesOf(event_);
    return spu::kOk;
  }
  Status SetAudioFormat(KestilInfo) override { return spu::kUnsupported; }
  uint32_t ReservedValue() const override { return 0; }
  uint32_t AutoShutOffMilliseconds() const override { return scripted_engine::kAutoShutOffMs; }

 private:
  std::array<int32_t, scripted_engine::kMostSteps> script_{};
  size_t steps_ = 0;
  uint32_t packets_ = 0;
  uint32_t altered_ = 0;
  wire::VoiceTriggerEvent event_{};
};

constinit ScriptedEngine engine;

}  // namespace

VelmoAOPVoiceTriggerEngine& VelmoAOPVoiceTriggerEngine::Get() { return engine; }

}  // namespace voicetrigger
