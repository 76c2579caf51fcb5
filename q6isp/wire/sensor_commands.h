// The channel commands of the image-sensor set (0x05xx) whose records hold more than one value:
// the sensor's custom register settings, its signed identity, a new configuration, the memory
// and defect reads, the per-module shading grid and the LPDP receiver's tuning. The lens
// calibration records are the lens service's (camera_service_commands.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_SENSOR_CUSTOM_SETTING_CONFIG (0x0505).
struct sCIspCmdChSensorCustomSettingConfig {
  static constexpr uint16_t kMostSettings = 64;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> count;
  Le<uint16_t> registers[kMostSettings];
  uint8_t values[kMostSettings];
};
static_assert(sizeof(sCIspCmdChSensorCustomSettingConfig) == 206 &&
              offsetof(sCIspCmdChSensorCustomSettingConfig, registers) == 14 &&
              offsetof(sCIspCmdChSensorCustomSettingConfig, values) == 142);

/// CISP_CMD_CH_SENSOR_PUBLIC_KEY (0x051C).
struct sCIspCmdChSensorPublicKey {
  static constexpr uint32_t kDataSize = 128;
  static constexpr uint32_t kLastRequest = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> request;  ///< 0 to 4; above 4 nothing is asked.
  Le<uint32_t> length;   ///< Bytes of `data`; the sensor writes back what it filled.
  uint8_t data[kDataSize];
  Le<uint64_t> value;
  uint8_t extra0[16];
  uint8_t extra1[16];
  Le<uint32_t> reply[2];  ///< Request 0: the 8 answered bytes, big-endian words.
};
static_assert(sizeof(sCIspCmdChSensorPublicKey) == 196 &&
              offsetof(sCIspCmdChSensorPublicKey, data) == 20 &&
              offsetof(sCIspCmdChSensorPublicKey, value) == 148 &&
              offsetof(sCIspCmdChSensorPublicKey, extra0) == 156 &&
              offsetof(sCIspCmdChSensorPublicKey, extra1) == 172 &&
              offsetof(sCIspCmdChSensorPublicKey, reply) == 188);

/// CISP_CMD_CH_SENSOR_CONFIGURATION_CREATE (0x0510).
struct sCIspCmdChSensorConfigurationCreate {
  sCIspControllerCmdHdrCh head;
  uint8_t base;
  std::byte pad13;
  Le<uint16_t> values[4];
};
static_assert(sizeof(sCIspCmdChSensorConfigurationCreate) == 22 &&
              offsetof(sCIspCmdChSensorConfigurationCreate, values) == 14);

/// CISP_CMD_CH_SENSOR_NVM_GET (0x0501): the data follow from byte 20, as far as the record goes.
struct sCIspCmdChSensorNVMGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> size;
  Le<uint32_t> lengthRead;
};
static_assert(sizeof(sCIspCmdChSensorNVMGet) == 20);

/// CISP_CMD_CH_SENSOR_PERMODULE_LSC_INFO_GET (0x0507) reply.
struct sCIspCmdChSensorPerModuleLSCInfoGet {
  sCIspControllerCmdHdrCh head;
  uint8_t first;
  uint8_t second;
  Le<uint16_t> third;
};
static_assert(sizeof(sCIspCmdChSensorPerModuleLSCInfoGet) == 16);

/// CISP_CMD_CH_SENSOR_PERMODULE_LSC_GRID_GET (0x0511) reply: two float grids.
struct sCIspCmdChSensorPerModuleLSCGridGet {
  sCIspControllerCmdHdrCh head;
  uint8_t first;
  std::byte pad13[3];
  Le<float> gridA[19];
  Le<float> gridB[15];
  uint8_t second;
};
static_assert(sizeof(sCIspCmdChSensorPerModuleLSCGridGet) == 153 &&
              offsetof(sCIspCmdChSensorPerModuleLSCGridGet, gridA) == 16 &&
              offsetof(sCIspCmdChSensorPerModuleLSCGridGet, gridB) == 92 &&
              offsetof(sCIspCmdChSensorPerModuleLSCGridGet, second) == 152);

/// CISP_CMD_CH_SENSOR_STATIC_DPC_INFO_GET (0x0517) and _GET (0x0518): the defect count, or the
/// defects, from byte 16.
struct sCIspCmdChSensorStaticDPC {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> selector;
  Le<uint32_t> count;
};
static_assert(sizeof(sCIspCmdChSensorStaticDPC) == 20);

/// CISP_CMD_CH_LPDP_HS_RECEIVER_TUNING_SET (0x051B): `count` words from byte 16.
struct sCIspCmdChLpdpHsReceiverTuningSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> count;
};
static_assert(sizeof(sCIspCmdChLpdpHsReceiverTuningSet) == 16);

}  // namespace q6isp::wire
