// The records of the context-switch, sensor noise-model, exposure-extension, tile-weight and
// tone-curve commands (groups 0x81, 0x82, 0xC0 and 0xC3). The exposure filter's metering records
// travel at byte 12 as the filter keeps them. Commands with one or two plain values use
// channel_values.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_SET and _GET. The host's four words are the table entry's
/// words 0, 1, 3 and 2.
struct sCIspCmdVelmoChSensorNoiseModel {
  static constexpr size_t kWords = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> index;  ///< The camera-configuration mode.
  Le<uint32_t> words[kWords];
};
static_assert(sizeof(sCIspCmdVelmoChSensorNoiseModel) == 32 &&
              offsetof(sCIspCmdVelmoChSensorNoiseModel, words) == 16);

/// An exposure filter's record of `kSize` bytes at byte 12.
template <size_t kSize>
struct sCIspCmdVelmoChAERecord {
  static constexpr size_t kRecordSize = kSize;

  sCIspControllerCmdHdrCh head;
  std::byte record[kSize];
};

/// CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_CONFIG_SET.
using sCIspCmdVelmoChAEDynamicSceneMeteringConfigSet = sCIspCmdVelmoChAERecord<40>;
/// CISP_CMD_VELMO_CH_AE_FD_SCENE_METERING_CONFIG_SET and _GET.
using sCIspCmdVelmoChAEFDSceneMeteringConfig = sCIspCmdVelmoChAERecord<24>;
static_assert(sizeof(sCIspCmdVelmoChAEDynamicSceneMeteringConfigSet) == 52 &&
              sizeof(sCIspCmdVelmoChAEFDSceneMeteringConfig) == 36);

/// CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET: what the exposure and white-balance filters detected.
struct sCIspCmdVelmoChAEFlickerFreqSet {
  static constexpr uint16_t kMaxFrequencies = 2;

  sCIspControllerCmdHdrCh head;
  uint8_t aeStatus;   ///< `eAEPhotometerDataStatus`: 1-4, anything else 0.
  uint8_t awbStatus;  ///< `eAWBFlickerDetectionStatus`: 1-3, anything else 0.
  Le<uint16_t> count;
  Le<uint32_t> frequencies[kMaxFrequencies];
  Le<uint16_t> firstValues[kMaxFrequencies];
  Le<uint16_t> secondValues[kMaxFrequencies];
  Le<int32_t> awbValues[2];  ///< For the white-balance filter only.
  Le<int32_t> awbValue;
};
static_assert(sizeof(sCIspCmdVelmoChAEFlickerFreqSet) == 44 &&
              offsetof(sCIspCmdVelmoChAEFlickerFreqSet, count) == 14 &&
              offsetof(sCIspCmdVelmoChAEFlickerFreqSet, frequencies) == 16 &&
              offsetof(sCIspCmdVelmoChAEFlickerFreqSet, firstValues) == 24 &&
              offsetof(sCIspCmdVelmoChAEFlickerFreqSet, secondValues) == 28 &&
              offsetof(sCIspCmdVelmoChAEFlickerFreqSet, awbValues) == 32 &&
              offsetof(sCIspCmdVelmoChAEFlickerFreqSet, awbValue) == 40);

/// CISP_CMD_VELMO_CH_TILE_WEIGHT_SET: one weight byte a tile, row after row.
struct sCIspCmdVelmoChTileWeightSet {
  static constexpr uint32_t kMaxColumns = 32, kMaxRows = 16;

  sCIspControllerCmdHdrCh head;
  std::byte reserved12[4];
  Le<uint32_t> columns;
  Le<uint32_t> rows;
  uint8_t weights[kMaxColumns * kMaxRows];
};
static_assert(sizeof(sCIspCmdVelmoChTileWeightSet) == 536 &&
              offsetof(sCIspCmdVelmoChTileWeightSet, columns) == 16 &&
              offsetof(sCIspCmdVelmoChTileWeightSet, weights) == 24);

}  // namespace q6isp::wire
