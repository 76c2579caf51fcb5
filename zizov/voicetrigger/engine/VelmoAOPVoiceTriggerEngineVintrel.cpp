/*
 * Runs a single keyword detector over the configuration buffer and turns what it finds into a
 * kind, a score, adjusted clocks and an event record. Initialize takes down the former detector,
 * copies the blob in and lets BuildInstance set up a new one; Process feeds it and keeps its
 * findings in mState, which GetEvent then packs into event_. The detector, the pointer to it and
 * the bad-header flag are globals that engine objects share, so an object compares its own handle
 * with live_instance before it uses the detector.
 */
#include "zizov/voicetrigger/engine/VelmoAOPVoiceTriggerEngineVintrel.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "zizov/voicetrigger/engine/check_log.h"

namespace voicetrigger {
namespace {

constexpr const char* kLogSource = "VelmoAOPVoiceTriggerEngineVintrel";
/// Trigger lengths become time at this rate, whatever the blob's sample rate.
constexpr uint64_t kAssumedSampleRate = 16'000, kMicrosPerSecond = 1'000'000;

// One detector may exist; it lives here and works in the configuration buffer.
constinit std::optional<keyword::Detector> instance;
// Set while `instance` holds a built detector. A second engine object finds it set and is refused
// by Initialize.
constinit keyword::Detector* live_instance = nullptr;
/// Set by a blob whose header fails, until the next valid blob or the next destruction.
constinit bool bad_configuration = false;

constinit VelmoAOPVoiceTriggerEngineVintrel engine;

}  // namespace

VelmoAOPVoiceTriggerEngine& VelmoAOPVoiceTriggerEngine::Get() { return engine; }

// While the flag is set there is no detector to take down: Initialize destroys the former one
// before BuildInstance can raise the flag, so clearing the flag is enough.
void VelmoAOPVoiceTriggerEngineVintrel::DestroyInstance() {
  if (bad_configuration) {
    bad_configuration = false;
    return;
  }
  if (mNDEHandle != nullptr && mNDEHandle == live_instance) {
    instance.reset();
    live_instance = nullptr;
  }
  mNDEHandle = nullptr;
}

spu::Status VelmoAOPVoiceTriggerEngineVintrel::Initialize(std::byte* inBuffer,
                                                          uint32_t inBufferSize) {
  VT_REQUIRE_POINTER(inBuffer, spu::kBadArgument);
  VT_REQUIRE(!(0 == inBufferSize), spu::kBadArgument);
  const size_t mConfigurationBufferSize = configuration_buffer_.size();
  VT_REQUIRE(!(inBufferSize > mConfigurationBufferSize), spu::kNoResources);

  // Must come before the copy below, because the live detector works in the buffer that is about
  // to be overwritten.
  if (mNDEHandle != nullptr || bad_configuration) DestroyInstance();
  const std::span blob = configuration_buffer_.first(inBufferSize);
  // memmove, since `inBuffer` may overlap the buffer without starting where it does.
  if (inBuffer != blob.data()) std::memmove(blob.data(), inBuffer, inBufferSize);
  // Clears what a longer earlier blob or the former detector's work area left behind the new blob.
  std::ranges::fill(configuration_buffer_.subspan(inBufferSize), std::byte{});

  // Too short for a header: this fails without raising the flag, so Process then answers
  // kInternalError rather than falling quiet.
  if (inBufferSize < sizeof(keyword::BlobHeader) || live_instance != nullptr)
    return spu::kNoResources;
  return BuildInstance();
}

/// The blob's blocks and work area may lie anywhere in the configuration buffer.
spu::Status VelmoAOPVoiceTriggerEngineVintrel::BuildInstance() {
  // The whole buffer, not just the bytes received.
  const std::span blob = configuration_buffer_;
  if (!keyword::ValidHeader(blob)) {
    bad_configuration = true;
    VT_REQUIRE_POINTER(mNDEHandle, spu::kNoResources);
  }
  bad_configuration = false;
  // A failed Build is taken down at once, so live_instance stays null and the next Initialize may
  // try again.
  if (!instance.emplace().Build(blob)) {
    instance.reset();
    VT_REQUIRE_POINTER(mNDEHandle, spu::kNoResources);
  }
  live_instance = mNDEHandle = &*instance;
  // A new detector starts with an empty state, so GetState shows nothing of the one before.
  mState = {};
  return Reset();
}

spu::Status VelmoAOPVoiceTriggerEngineVintrel::GetState(std::byte* out,
                                                        uint32_t& inoutStateBufferSize) {
  VT_REQUIRE(!(sizeof(mState) > inoutStateBufferSize), spu::kBadArgument);
  std::memcpy(out, &mState, sizeof(mState));
  inoutStateBufferSize = sizeof(mState);
  return spu::kOk;
}

spu::Status VelmoAOPVoiceTriggerEngineVintrel::Reset() {
  if (bad_configuration) return spu::kOk;
  if (mNDEHandle == nullptr || mNDEHandle != live_instance)
    return VT_FAIL(kCondition, "!(-1 == nde_reset(mNDEHandle))", spu::kInternalError);
  mNDEHandle->nde_reset();
  return spu::kOk;
}

/// The best score, times -1000; a positive score saturates to 0 as the processor's conversion does.
uint32_t VelmoAOPVoiceTriggerEngineVintrel::Score() const {
  // For example, -2.5 gives 2500, and the -1e6 of a detector without a candidate gives
  // 1,000,000,000, which still fits 32 bits.
  return base::SaturateCast<uint32_t>(mState.best_score.get() * -1000.0f);
}

spu::Status VelmoAOPVoiceTriggerEngineVintrel::Process(const int16_t* inData, int64_t inNSamples,
                                                       uint64_t& timestamp, uint64_t& sample_time,
                                                       uint64_t& trigger_length, int32_t& kind,
                                                       uint32_t& score) {
  kind = kTriggerNone;
  // The state is not touched here, so the score is that of the last state kept.
  if (bad_configuration) {
    score = Score();
    return spu::kOk;
  }
  if (inData == nullptr || inNSamples < 0 || mNDEHandle == nullptr || mNDEHandle != live_instance) {
    return VT_FAIL(kCondition,
                   "!(-1 == nde_process(mNDEHandle, inData, static_cast<int>(inNSamples), "
                   "&outTriggered, static_cast<void*>(&mState)))",
                   spu::kInternalError);
  }

  const keyword::Detector::Result result =
      mNDEHandle->nde_process({inData, static_cast<size_t>(inNSamples)});
  mState.samples = result.state.samples;
  mState.start_sample = result.state.start_sample;
  mState.end_sample = result.state.end_sample;
  mState.best_score = result.state.best_score;
  score = Score();
  if (result.triggered) {
    kind = kTriggerFinal;
    // Measured up to the last sample processed, not to end_sample. With start_sample 6400 and
    // samples 19520 the length is 13120, so the time stamp moves back by 820,000 µs; the product
    // is formed in 64 bits, as it passes 32.
    const uint32_t length = mState.samples - mState.start_sample;
    trigger_length = length;
    sample_time -= length;
    timestamp -= length * kMicrosPerSecond / kAssumedSampleRate;
  }
  return spu::kOk;
}

spu::Status VelmoAOPVoiceTriggerEngineVintrel::GetEvent(int32_t inEventType, uint64_t timestamp,
                                                        uint64_t sample_count,
                                                        uint64_t trigger_length,
                                                        std::span<const std::byte>& event) {
  VT_REQUIRE(inEventType == kTriggerFinal, spu::kBadArgument);
  // Assigning the whole record also zeroes the state bytes that GetState leaves unwritten.
  event_ = {.timestamp = timestamp, .sample_count = sample_count, .trigger_length = trigger_length};
  uint32_t size = sizeof(event_.state);
  const Status status = GetState(event_.state, size);
  if (status != spu::kOk) return status;
  event_.state_size = size;
  event = base::BytesOf(event_);
  return spu::kOk;
}

}  // namespace voicetrigger
