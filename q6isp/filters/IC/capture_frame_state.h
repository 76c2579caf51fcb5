// What the classic capture filter keeps of the frame in work: the frame path's counters and times
// beside the hardware layer's, the buffers held for the frame (each a counted reference: every
// hold retains and every drop releases) and the exposure-requested stream pause.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/filters/IC/capture_settings.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/host_metadata_fill.h"
#include "q6isp/wire/frame_extra_info.h"

class CBuffer;

namespace q6isp::capture {

/// Bits of the frame path's error flags.
namespace frame_error {
inline constexpr uint16_t kMipiSeen = 1u << 0;
inline constexpr uint16_t kKeptOnFlag = 1u << 7;
inline constexpr uint16_t kKeptMask = (1u << 5) | (1u << 7);
}  // namespace frame_error

struct sFramePathState {
  uint32_t frameNumber = 0;    ///< The RVSYNC count of the frame in work.
  uint32_t newFrameCount = 0;  ///< Bit 0 is the frame parity.
  int32_t firstFrames = 3;     ///< Decremented per frame while positive.
  uint64_t framePeriodTicks = 0;
  uint32_t frameTimeUs = 0;
  uint32_t droppedFrames = 0;
  uint32_t sifErrorStatus = 0;
  uint16_t errorFlags = 0;
  uint8_t errorKeep = 0;  ///< Bit 0 keeps bits 5 and 7 of the error flags once bit 7 is set.
  uint8_t inProcessing = 0;
  uint8_t frameSent = 0;
  uint8_t dualMode = 0;
  uint8_t zoomSkip = 0;
  uint8_t binningMark = 0;
  uint8_t quadraMark = 0;
  uint8_t sifrMark = 0;
  uint32_t quadraRequestState = 0;
  uint32_t quadraMode = 0;
  uint32_t lastLpdpError = 0;
  uint64_t outputSequence = 0;  ///< The output counter of the frame messages.
  uint32_t mipiRecoveryCountdown = 0;
  uint32_t lastReachedFocusId = 0;
  uint32_t lastFocusId = 0;
  uint32_t motionErrorCount = 0;
  uint32_t splitPDState = 0;
  uint8_t projectorFirstFrame = 0;  ///< The projector's first-frame timer stands in for a sync.
  uint8_t commandWaitsFlash = 0;    ///< A command waits for the flash timer.
  uint8_t replay = 0;
  uint16_t rawStride = 0;
  uint16_t lensShadingFrameWord = 0;
  uint32_t ltmFrameWord = 0;
  uint32_t statisticsSideBand = 0;
  uint8_t control[2] = {1, 1};  ///< The channel's two control bytes (1 after the reset).
  uint32_t frameTag = 0;        ///< The channel's frame tag word.
  uint8_t sensorTemperatureRead = 0;
  float sensorTemperature = 0;  ///< The last reading, degrees.
};

/// The buffers the filter holds for frames besides the hardware layer's raw and side-band ones.
struct sHeldBuffers {
  CBuffer* metadata = nullptr;  ///< The current record's.
  CBuffer* previousMetadata = nullptr;
  CBuffer* hostMetadata = nullptr;
  std::array<CBuffer*, 2> statisticsSide{};
  CBuffer* sifrRaw = nullptr;
  CBuffer* phaseDetect = nullptr;
  CBuffer* awbCompanion = nullptr;
  CBuffer* lensShading = nullptr;
  bool lensShadingTwice = false;  ///< The held table is retained twice.
  bool lensShadingForwarded = false;
  CBuffer* previousLensShading = nullptr;
  CBuffer* toneMapping = nullptr;
  CBuffer* pin6 = nullptr;
  CBuffer* q8Spare = nullptr;
};

/// The exposure filter's stream pause: 0 running, 1 requested, 2 and 3 waiting, 4 paused.
struct sStreamPause {
  uint32_t state = 0;
  uint64_t startTime = 0;               ///< Time code; 0: none.
  std::array<uint16_t, 4> durations{};  ///< At most 100 ms, 250 ms, 400 ms, longer.
  uint16_t minimum = 0;                 ///< 100 µs units; kLengthened marks a lengthened pause.
  static constexpr uint16_t kLengthened = 0xFFFF;
};

/// The power supply's measurements kept for the host metadata: eight values, -1000.0 until the
/// first measurement.
struct sPowerStore {
  uint32_t selector = 0;
  std::array<float, 8> values{};
};

}  // namespace q6isp::capture
