// What the defect-pixel filter receives and sends for a frame. Algorithm control writes the
// statistics record into the frame's DPC statistics buffer; the filter answers with one output
// buffer that holds the static defect list followed by the raw-scale block's settings. Both stay
// inside the image, so they are plain structures at natural alignment, with asserted layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/driver/raw_proc_records.h"
#include "q6isp/drivers/FE/fe_stats_types.h"
#include "q6isp/wire/geometry.h"

namespace dpc {

/// Where the statistics record lies in the input buffer's payload.
inline constexpr size_t kStatsRecordOffset = 16384;

/// One frame's gains, exposure and sensor configuration. Gains are 8.8 (256 = unity).
struct sDPCStatsRecord {
  uint32_t channelValues;  ///< Two u16 values of the channel, kept only.
  uint16_t lux;
  uint16_t sensorMode;
  uint32_t integrationLines;
  uint32_t integrationUs;
  uint32_t thirdExposure;
  uint16_t analogGain;
  uint16_t digitalGain;
  uint16_t ispGain;
  uint16_t whiteLevelGain;
  int32_t frameNumber;
  uint32_t reserved32;
  q6isp::wire::sBTRGGB16 whiteBalanceGains;  ///< g0 to g3.
  uint16_t noiseMode;
  uint8_t noiseModelFlag;
  uint8_t combinedPixel;
  uint8_t thirdNoiseFlag;  ///< 0.
  uint8_t reserved49;
  uint16_t sensorConfig;
  uint32_t tuningId;
  eFEFirstPixelType firstPixelType;
};
static_assert(sizeof(sDPCStatsRecord) == 60 && offsetof(sDPCStatsRecord, analogGain) == 20 &&
              offsetof(sDPCStatsRecord, frameNumber) == 28 &&
              offsetof(sDPCStatsRecord, whiteBalanceGains) == 36 &&
              offsetof(sDPCStatsRecord, noiseMode) == 44 &&
              offsetof(sDPCStatsRecord, sensorConfig) == 50 &&
              offsetof(sDPCStatsRecord, firstPixelType) == 56);

/// The static entries that fit before the settings.
inline constexpr size_t kOutputStaticEntries = 513;

/// The filter's output buffer.
struct sDPCOutputBuffer {
  uint32_t staticEntries[kOutputStaticEntries];  ///< Only the first settings.staticCount hold.
  sRawProcDPCQ4Settings settings;
  uint32_t frameNumber;  ///< The frame's number + 1; 0 for frames −1 and −2.
};
static_assert(sizeof(sDPCOutputBuffer) == 4136 && offsetof(sDPCOutputBuffer, settings) == 2052 &&
              offsetof(sDPCOutputBuffer, frameNumber) == 4132);

}  // namespace dpc
