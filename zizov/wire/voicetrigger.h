// What the host and the audio service exchange with "aop-voicetrigger": its commands, properties
// and reports, the detector's state and event records, and the audio packet that reaches it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/fourcc.h"
#include "base/wire.h"
#include "zizov/wire/audio.h"
#include "zizov/wire/keyword_blob.h"

namespace voicetrigger::wire {

namespace opcode {
inline constexpr uint32_t kPing = 0x20, kHello = 0x21, kConfigure = 0x22, kStart = 0x23,
                          kReset = 0x24, kTestHarness = 0x25;
}

/// The test harness's first input byte.
namespace test_command {
inline constexpr uint8_t kTriggerAfter = 0;
}

/// Keys of the service's 21 properties, all u32.
enum Property : uint32_t {
  kPropertySourceCode = 0,
  kPropertyState = 1,
  kPropertyConfigBufferSize = 2,
  kPropertyBytesPerSample = 3,
  kPropertyChannels = 4,
  kPropertySampleRate = 5,
  kPropertyEarlyTriggers = 6,
  kPropertyFinalTriggers = 7,
  kPropertyLastScore = 8,
  kPropertyPacketsProcessed = 9,
  kPropertyBytesProcessed = 10,
  kPropertyQueuePriority = 11,
  kPropertyQueueStackSize = 12,
  kPropertyQueueCount = 13,
  /// Drifts: a packet counts in whole when queued, with its payload alone when processed.
  kPropertyPendingBytes = 14,
  kPropertyConfigBufferAddress = 15,
  kPropertyEngineReserved = 16,
  kPropertyBytesSinceEarlyTrigger = 17,
  kPropertyDroppedPackets = 18,
  kPropertyDroppedBytes = 19,
  kPropertyTimeouts = 20,
  kPropertyCount = 21,
};

/// Property 1.
namespace state {
inline constexpr uint32_t kNull = base::FourCc("null"), kInit = base::FourCc("init"),
                          kReady = base::FourCc("redy"), kConfigured = base::FourCc("cnfg"),
                          kRunning = base::FourCc("runn");
}

namespace report_type {
inline constexpr uint16_t kFinalTrigger = 197, kFinalTriggerV2 = 198, kEarlyTrigger = 199,
                          kTimeout = 200;
}

/// The bytes of the configuration buffer, blob and work area together.
inline constexpr uint32_t kConfigBufferSize = keyword::kMaxBlobSize;

/// The detector after its last packet. Samples count from the last restart of the counter.
struct DetectionState {
  base::Le<uint32_t> samples;
  base::Le<uint32_t> start_sample;
  base::Le<uint32_t> end_sample;
  /// Per frame of the best candidate since the last decision.
  base::Le<float> best_score;
  uint8_t zero = 0;
  std::byte unused[3] = {};
};
static_assert(sizeof(DetectionState) == 20);

/// The payload of a trigger report.
struct VoiceTriggerEvent {
  static constexpr size_t kStateRoom = 128;

  base::Le<uint64_t> timestamp;
  base::Le<uint64_t> sample_count;
  base::Le<uint64_t> trigger_length;
  base::Le<uint32_t> state_size;
  /// A DetectionState, then zeros.
  std::byte state[kStateRoom];
};
static_assert(sizeof(VoiceTriggerEvent) == 156 && offsetof(VoiceTriggerEvent, state) == 28);

/// The audio graph's voice-trigger node, which sends the packets (spu::audio::AudioPacketHeader,
/// then 16-bit samples) that the service listens to.
inline constexpr uint32_t kPacketSource = base::FourCc("kesl");

}  // namespace voicetrigger::wire
