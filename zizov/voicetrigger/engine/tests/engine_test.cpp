// The engine as the controller drives it: blobs good and bad, packets of 20 ms, the synthetic
// keyword and the event it gives.
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "rig/hosts/keyword/keyword_blob.h"
#include "zizov/voicetrigger/engine/VelmoAOPVoiceTriggerEngineVintrel.h"
#include "zizov/voicetrigger/engine/check_log.h"

namespace voicetrigger {

std::vector<std::string> logged;

// Stands in for the service's definition at link time, so a test can see that failed checks were
// logged.
void LogCheck(const char* source, CheckForm, const char* text, const char*, int,
              spu::Status status) {
  logged.push_back(std::string(source) + ": " + text + " " + std::to_string(status));
}

namespace {

using wire::DetectionState;
using wire::VoiceTriggerEvent;

// 20 ms at 16 kHz.
constexpr size_t kPacketSamples = 320;
constexpr uint64_t kStartTime = 1'000'000'000, kStartSample = 5'000'000;

// One detection as Play saw it: the clocks that Process moved, the state from GetState and the
// packed record from GetEvent.
struct Event {
  /// Of the packet that completed it.
  size_t packet;
  uint64_t timestamp, sample_time, trigger_length;
  DetectionState state;
  VoiceTriggerEvent record;
};

// Gives each test its own engine and buffer, though the detector behind them is a global of the
// engine's source file.
class EngineTest : public testing::Test {
 protected:
  EngineTest() { engine_.SetConfigurationBuffer(buffer_); }
  // Without this the global detector, or the bad-header flag, would outlive the test, and the next
  // test's engine would be refused or start out quiet.
  ~EngineTest() override { engine_.DestroyInstance(); }

  // The copy is gone when this returns, so later calls work only if the engine took the blob into
  // its own buffer.
  spu::Status Configure(const std::vector<std::byte>& blob) {
    std::vector<std::byte> copy = blob;
    return engine_.Initialize(copy.data(), copy.size());
  }

  /// Plays the tones in packets of 20 ms with the audio service's clocks.
  std::vector<Event> Play(const std::vector<double>& tones) {
    // Process is given full packets, so the tones must come to a multiple of 320 samples. The
    // detector is not reset between calls of Play, though the clocks start afresh.
    const std::vector samples = rig::Tones(tones);
    std::vector<Event> events;
    for (size_t at = 0; at < samples.size(); at += kPacketSamples) {
      const size_t packet = at / kPacketSamples;
      // Packet 3 begins at sample 960, so its time stamp is 60,000 µs after kStartTime.
      uint64_t timestamp = kStartTime + at * 1'000'000 / 16'000, sample_time = kStartSample + at;
      uint64_t length = 0;
      // -7 is no TriggerEvent value, so a Process that left `kind` unset would fail the check for
      // kTriggerFinal.
      int32_t kind = -7;
      uint32_t score = 0;
      EXPECT_EQ(engine_.Process(samples.data() + at, kPacketSamples, timestamp, sample_time, length,
                                kind, score),
                spu::kOk);
      if (kind == kTriggerNone) continue;
      EXPECT_EQ(kind, kTriggerFinal);
      Event& event = events.emplace_back(packet, timestamp, sample_time, length);
      uint32_t size = sizeof(event.state);
      EXPECT_EQ(engine_.GetState(reinterpret_cast<std::byte*>(&event.state), size), spu::kOk);
      std::span<const std::byte> record;
      EXPECT_EQ(engine_.GetEvent(kind, timestamp, sample_time, length, record), spu::kOk);
      EXPECT_EQ(record.size(), sizeof(VoiceTriggerEvent));
      // Copied out because the span points at the engine's record, which the next GetEvent
      // overwrites.
      std::memcpy(&event.record, record.data(), sizeof(event.record));
    }
    return events;
  }

  spu::Status ProcessSilence(int32_t& kind, uint32_t& score) {
    const int16_t samples[kPacketSamples] = {};
    uint64_t timestamp = 0, sample_time = 0, length = 0;
    return engine_.Process(samples, kPacketSamples, timestamp, sample_time, length, kind, score);
  }

  std::vector<std::byte> buffer_ = std::vector<std::byte>(wire::kConfigBufferSize);
  VelmoAOPVoiceTriggerEngineVintrel engine_;
};

TEST_F(EngineTest, TheKeywordTriggersOnceAtItsThirdToneAndDatesItsStart) {
  ASSERT_EQ(Configure(rig::ToneKeywordBlob().Encode()), spu::kOk);
  const std::vector<Event> events = Play({0, 500, 1500, 3000, 0, 0});
  ASSERT_EQ(events.size(), 1u);
  const Event& event = events[0];
  // The list begins with one silent tone, so the first keyword tone starts after one tone length
  // and the third after three.
  const size_t first_onset = rig::kSamplesPerTone, third_onset = 3 * rig::kSamplesPerTone;
  const size_t packet_start = event.packet * kPacketSamples;
  const size_t end_of_packet = packet_start + kPacketSamples;
  EXPECT_GE(end_of_packet, third_onset);
  EXPECT_LE(end_of_packet, third_onset + 40 * 16) << "within 40 ms of the third tone";

  // The packet's clocks move back by the length of the detection, at 16 samples a ms.
  EXPECT_EQ(event.trigger_length, event.state.samples - event.state.start_sample);
  // With a packet start of 9600 and a length of 8000, the sample time is 5,001,600 and the time
  // stamp 1,000,100,000, as one sample lasts 62.5 µs.
  EXPECT_EQ(event.sample_time, kStartSample + packet_start - event.trigger_length);
  EXPECT_EQ(event.timestamp, kStartTime + (packet_start - event.trigger_length) * 1'000 / 16);
  // 480 samples are 30 ms of tolerance.
  EXPECT_NEAR(double(event.state.start_sample), first_onset, 480);
  EXPECT_EQ(event.state.samples, end_of_packet);
  // Worked by hand from the tone model: 3 x 20 frames of +4 and the moves between them.
  EXPECT_NEAR(event.state.best_score, 3.74, 0.05);

  const VoiceTriggerEvent& packed = event.record;
  EXPECT_EQ(packed.timestamp, event.timestamp);
  EXPECT_EQ(packed.sample_count, event.sample_time);
  EXPECT_EQ(packed.trigger_length, event.trigger_length);
  EXPECT_EQ(packed.state_size, sizeof(DetectionState));
  EXPECT_EQ(std::memcmp(packed.state, &event.state, sizeof(DetectionState)), 0);
  // The state takes up just the front of its field in the record; the rest must be zero.
  EXPECT_TRUE(std::all_of(packed.state + sizeof(DetectionState), std::end(packed.state),
                          [](std::byte b) { return b == std::byte{}; }));
}

// The four sequences run through one detector without a reset, so leftovers of one must not
// complete a keyword in the next either. The closing silence leaves time for a late trigger to
// show.
TEST_F(EngineTest, OtherOrdersAndMissingTonesGiveNothing) {
  ASSERT_EQ(Configure(rig::ToneKeywordBlob().Encode()), spu::kOk);
  for (const std::vector<double>& tones : std::vector<std::vector<double>>{
           {3000, 1500, 500, 0}, {500, 0, 3000, 0}, {500, 1500, 0, 0}, {1500, 3000, 0}}) {
    EXPECT_THAT(Play(tones), testing::IsEmpty());
  }
}

// The second Play goes on with the same detector, so its ten silent tones of about 0.2 s run the
// refractory time down: its keyword ends about 2.6 s after the last one.
TEST_F(EngineTest, TheRefractoryTimeCountsFramesAndRestartsOnAScoreWithinIt) {
  rig::KeywordBlob blob = rig::ToneKeywordBlob();
  blob.parameters.refractory_seconds = 2;
  ASSERT_EQ(Configure(blob.Encode()), spu::kOk);
  // The second keyword ends about 0.6 s after the first: inside the refractory time, which it
  // starts again, so the third, 1.8 s after the second, is also held back.
  EXPECT_EQ(Play({500, 1500, 3000, 500, 1500, 3000, 0, 0, 0, 0, 0, 0, 500, 1500, 3000}).size(), 1u);
  // Well over 2 s after that one.
  EXPECT_EQ(Play({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 1500, 3000}).size(), 1u);
}

TEST_F(EngineTest, ABadHeaderQuietensTheEngineUntilTheNextGoodBlob) {
  std::vector<std::byte> blob = rig::ToneKeywordBlob().Encode();
  int32_t kind = -7;
  uint32_t score = 7;
  // One byte short of the 48-byte header: refused before the header is looked at, so the quiet
  // state is not entered.
  std::vector<std::byte> short_blob(blob.begin(), blob.begin() + 47);
  EXPECT_EQ(Configure(short_blob), spu::kNoResources);
  EXPECT_EQ(ProcessSilence(kind, score), spu::kInternalError) << "no flag: no instance";

  const std::vector<std::byte> kBadHeaders[] = {
      [&] {
        auto bad = blob;
        bad[0] = std::byte{'X'};
        return bad;
      }(),
      [&] {
        auto bad = blob;
        bad[8] = std::byte{3};
        return bad;
      }(),
      [&] {  // Front-end block before the parameter block.
        auto bad = blob;
        std::memset(bad.data() + 16, 0, 4);
        return bad;
      }(),
      [&] {  // Only the header, with a wrong magic.
        std::vector<std::byte> bad(blob.begin(), blob.begin() + 48);
        bad[7] = std::byte{0};
        return bad;
      }(),
  };
  // Initialize clears the flag through DestroyInstance before it looks at the new blob, so each of
  // these headers has to raise it again.
  for (const auto& bad : kBadHeaders) {
    EXPECT_EQ(Configure(bad), spu::kNoResources);
    EXPECT_EQ(ProcessSilence(kind, score), spu::kOk);
    EXPECT_EQ(kind, kTriggerNone);
    // No detector has been built in this test yet, so the state is still all zero and so is the
    // score.
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(engine_.Reset(), spu::kOk);
  }
  ASSERT_EQ(Configure(blob), spu::kOk);
  EXPECT_EQ(ProcessSilence(kind, score), spu::kOk);
  EXPECT_EQ(score, 1'000'000'000u) << "no candidate yet: the best score is -1e6";
  EXPECT_EQ(Play({500, 1500, 3000, 0}).size(), 1u);
}

TEST_F(EngineTest, RefusesBadArgumentsAndBlobsThatDoNotFit) {
  std::vector<std::byte> blob = rig::ToneKeywordBlob().Encode();
  EXPECT_EQ(engine_.Initialize(nullptr, 100), spu::kBadArgument);
  EXPECT_EQ(engine_.Initialize(blob.data(), 0), spu::kBadArgument);
  // The size is refused before a byte is read, so it does not matter that the blob is shorter than
  // claimed.
  EXPECT_EQ(engine_.Initialize(blob.data(), wire::kConfigBufferSize + 1), spu::kNoResources);

  rig::KeywordBlob unusable = rig::ToneKeywordBlob();
  // The header stays valid and Build fails instead. That raises no flag, so Process and Reset
  // report errors rather than the quiet success of a bad header.
  unusable.layers[1].kind = keyword::LayerKind{5};
  EXPECT_EQ(Configure(unusable.Encode()), spu::kNoResources);
  int32_t kind = 0;
  uint32_t score = 0;
  EXPECT_EQ(ProcessSilence(kind, score), spu::kInternalError);
  EXPECT_EQ(engine_.Reset(), spu::kInternalError);

  std::span<const std::byte> event;
  for (const int32_t other : {kTriggerEarly, kTriggerFinalV2, kTriggerTimeout})
    EXPECT_EQ(engine_.GetEvent(other, 0, 0, 0, event), spu::kBadArgument);
  std::byte state[20];
  // The state takes 20 bytes: 19 is refused, and 64 is accepted and comes back as 20.
  uint32_t size = 19;
  EXPECT_EQ(engine_.GetState(state, size), spu::kBadArgument);
  size = 64;
  EXPECT_EQ(engine_.GetState(state, size), spu::kOk);
  EXPECT_EQ(size, 20u);
  EXPECT_FALSE(logged.empty());
}

TEST_F(EngineTest, TheBlobMayAlreadyStandInTheConfigurationBuffer) {
  const std::vector<std::byte> blob = rig::ToneKeywordBlob().Encode();
  std::ranges::copy(blob, buffer_.begin());
  // Passing the buffer itself skips the copy, and its full size leaves no tail to clear.
  ASSERT_EQ(engine_.Initialize(buffer_.data(), buffer_.size()), spu::kOk);
  int32_t kind = 0;
  uint32_t score = 0;
  // A packet of no samples is accepted, but its pointer must still not be null.
  const int16_t none[1] = {};
  uint64_t timestamp = 0, sample_time = 0, length = 0;
  EXPECT_EQ(engine_.Process(none, 0, timestamp, sample_time, length, kind, score), spu::kOk);
  EXPECT_EQ(Play({500, 1500, 3000, 0}).size(), 1u);
}

}  // namespace
}  // namespace voicetrigger
