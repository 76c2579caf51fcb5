// The channel commands of the torch, flash, projector and status-LED set (0x06xx) whose records
// hold more than one value. Temperatures travel as hundredths of a degree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_LED_TORCH_ON_INDICATOR (0x0604).
struct sCIspCmdChLEDTorchOnIndicator {
  sCIspControllerCmdHdrCh head;
  uint8_t values[3];
};
static_assert(sizeof(sCIspCmdChLEDTorchOnIndicator) == 15);

/// CISP_CMD_CH_STATUS_LED_DEBUG_SET (0x0611).
struct sCIspCmdChStatusLEDDebugSet {
  sCIspControllerCmdHdrCh head;
  uint8_t mode;
  std::byte pad13;
  Le<uint16_t> first;
  Le<uint16_t> second;
};
static_assert(sizeof(sCIspCmdChStatusLEDDebugSet) == 18 &&
              offsetof(sCIspCmdChStatusLEDDebugSet, first) == 14);

/// CISP_CMD_CH_PROJECTOR_TEMPERATURE_GET (0x0613) reply: the seven temperatures × 100, each
/// group of three turned by one place.
struct sCIspCmdChProjectorTemperatureGet {
  sCIspControllerCmdHdrCh head;
  Le<int32_t> temperature[7];
};
static_assert(sizeof(sCIspCmdChProjectorTemperatureGet) == 40);

/// CISP_CMD_CH_LED_COLOR_CONFIG_PARAMS_SET (0x0614): the parameter data follow from byte 18.
struct sCIspCmdChLEDColorConfigParamsSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> values[3];
};
static_assert(sizeof(sCIspCmdChLEDColorConfigParamsSet) == 18);

/// CISP_CMD_CH_LED_LUMA_CONFIG_PARAMS_SET (0x0615): the parameter data follow from byte 16.
struct sCIspCmdChLEDLumaConfigParamsSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> values[2];
};
static_assert(sizeof(sCIspCmdChLEDLumaConfigParamsSet) == 16);

}  // namespace q6isp::wire
