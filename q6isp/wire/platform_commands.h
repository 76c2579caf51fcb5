// The records of the storage, time-of-flight, camera-group, distortion and platform-information
// commands (groups 0x0F, 0x33, 0x34 and 0x70). The storage information, the time-of-flight
// parameter blocks and the distortion areas are the capture filter's layouts; here they only have
// their places. Commands with one or two plain values use channel_values.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/tof.h"
#include "q6isp/wire/tof_compliance.h"

namespace q6isp::wire {

/// CISP_CMD_CH_NVSTORAGE_INFO_GET's reply.
struct sCIspCmdChNVStorageInfoGet {
  static constexpr size_t kInfoSize = 48;

  sCIspControllerCmdHdrCh head;
  std::byte info[kInfoSize];
};
static_assert(sizeof(sCIspCmdChNVStorageInfoGet) == 60);

/// CISP_CMD_CH_NVSTORAGE_DATA_GET: `length` bytes of a device's memory into the record from
/// byte 24, as far as the record reaches.
struct sCIspCmdChNVStorageDataGet {
  static constexpr uint32_t kDevices = 6;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> device;  ///< 0-5.
  Le<uint32_t> length;
  Le<uint32_t> read;  ///< Reply: the bytes read.
};
static_assert(sizeof(sCIspCmdChNVStorageDataGet) == 24 &&
              offsetof(sCIspCmdChNVStorageDataGet, read) == 20);

/// CISP_CMD_CH_TOF_PRELOAD_FRAME_SET and CISP_CMD_CH_TOF_FRAME_SET (`value` only in the latter).
struct sCIspCmdChTofFrameSet {
  static constexpr size_t kFrameConfigSize = 2050;

  sCIspControllerCmdHdrCh head;
  sCIspTofBankCommandParams bank;
  std::byte frameConfig[kFrameConfigSize];
  Le<uint32_t> value;
};
static_assert(sizeof(sCIspCmdChTofFrameSet) == 2072 &&
              offsetof(sCIspCmdChTofFrameSet, frameConfig) == 18 &&
              offsetof(sCIspCmdChTofFrameSet, value) == 2068);

/// CISP_CMD_CH_TOF_OFFSET_FRAME_SET.
struct sCIspCmdChTofOffsetFrameSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> offsetWord;  ///< Passed last.
  sCIspTofBankCommandParams bank;
  sCIspTofBankXyShiftParams shift;
  uint8_t bytes[2];
  sCIspTofGlobalConfig global;
  std::byte pad179;
  Le<uint32_t> value;
};
static_assert(sizeof(sCIspCmdChTofOffsetFrameSet) == 184 &&
              offsetof(sCIspCmdChTofOffsetFrameSet, bank) == 16 &&
              offsetof(sCIspCmdChTofOffsetFrameSet, shift) == 22 &&
              offsetof(sCIspCmdChTofOffsetFrameSet, bytes) == 24 &&
              offsetof(sCIspCmdChTofOffsetFrameSet, global) == 26 &&
              offsetof(sCIspCmdChTofOffsetFrameSet, value) == 180);

/// CISP_CMD_CH_TOF_COMPLIANCE_MODE_SET.
struct sCIspCmdChTofComplianceModeSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> mode;
  uint8_t flag;
};
static_assert(sizeof(sCIspCmdChTofComplianceModeSet) == 17);

/// CISP_CMD_CH_TOF_PROJECTOR_COMPLIANCE_GET's reply.
struct sCIspCmdChTofProjectorComplianceGet {
  sCIspControllerCmdHdrCh head;
  sCIspTofProjectorCompliance compliance;
};
static_assert(sizeof(sCIspCmdChTofProjectorComplianceGet) == 12 + 76);

/// CISP_CMD_CH_MULTICAM_MASTER_SLAVE_PARAMS_SET.
struct sCIspCmdChMultiCamMasterSlaveParamsSet {
  static constexpr size_t kMaxSlaves = 4;

  /// One slave's configuration; the capture filter reads the bytes this record leaves unnamed.
  struct Slave {
    uint8_t channel;
    std::byte forCapture1[7];
    Le<uint32_t> skipRatio;  ///< 0: from the preview master's frame rate.
    std::byte forCapture12[4];
  };

  sCIspControllerCmdHdrCh head;
  uint8_t previewMaster;
  uint8_t statsMasterChannel;
  std::byte pad14[2];
  Le<uint32_t> statsMasterMode;
  uint8_t slaveCount;
  std::byte pad21[3];
  Slave slaves[kMaxSlaves];
};
static_assert(sizeof(sCIspCmdChMultiCamMasterSlaveParamsSet::Slave) == 16 &&
              offsetof(sCIspCmdChMultiCamMasterSlaveParamsSet::Slave, skipRatio) == 8);
static_assert(sizeof(sCIspCmdChMultiCamMasterSlaveParamsSet) == 88 &&
              offsetof(sCIspCmdChMultiCamMasterSlaveParamsSet, statsMasterMode) == 16 &&
              offsetof(sCIspCmdChMultiCamMasterSlaveParamsSet, slaveCount) == 20 &&
              offsetof(sCIspCmdChMultiCamMasterSlaveParamsSet, slaves) == 24);

/// CISP_CMD_CH_DISTORTION_INFO_GET's reply: millionths, signed.
struct sCIspCmdChDistortionInfoGet {
  static constexpr size_t kInfoSize = 204;

  sCIspControllerCmdHdrCh head;
  std::byte info[kInfoSize];
};
static_assert(sizeof(sCIspCmdChDistortionInfoGet) == 216);

/// CISP_CMD_CH_DISTORTION_DATA_GET's reply: three areas, each opening with its version word.
struct sCIspCmdChDistortionDataGet {
  static constexpr size_t kCalibrationSize = 1764, kExtrinsicSize = 384, kParametersSize = 2204;

  sCIspControllerCmdHdrCh head;
  std::byte calibration[kCalibrationSize];
  std::byte extrinsic[kExtrinsicSize];
  std::byte parameters[kParametersSize];
};
static_assert(sizeof(sCIspCmdChDistortionDataGet) == 4364 &&
              offsetof(sCIspCmdChDistortionDataGet, extrinsic) == 1776 &&
              offsetof(sCIspCmdChDistortionDataGet, parameters) == 2160);

/// CISP_CMD_CH_PLATFORM_INFO_GET: what is asked, then the answer of its kind.
struct sCIspCmdChPlatformInfoGet {
  static constexpr uint32_t kProjectorTemperatures = 0, kPowerSupply = 1;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> kind;
  Le<uint32_t> request;
};
static_assert(sizeof(sCIspCmdChPlatformInfoGet) == 20);

/// Kind 0's reply: the projector's temperatures × 100, in the order the host reads them.
struct sCIspCmdChProjectorTemperatureInfo {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> kind;
  Le<int32_t> t1, t2, t0, t4, t5, t3, t6;
};
static_assert(sizeof(sCIspCmdChProjectorTemperatureInfo) == 44 &&
              offsetof(sCIspCmdChProjectorTemperatureInfo, t1) == 16 &&
              offsetof(sCIspCmdChProjectorTemperatureInfo, t6) == 40);

/// Kind 1's reply: temperatures × 100 and voltages × 10,000 of the power supply, and its status.
struct sCIspCmdChPowerSupplyInfo {
  static constexpr size_t kSensors = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> kind;
  Le<uint32_t> request;
  Le<uint32_t> temperatures[kSensors];
  Le<uint32_t> voltages[kSensors];
  uint8_t status;
};
static_assert(sizeof(sCIspCmdChPowerSupplyInfo) == 53 &&
              offsetof(sCIspCmdChPowerSupplyInfo, temperatures) == 20 &&
              offsetof(sCIspCmdChPowerSupplyInfo, voltages) == 36 &&
              offsetof(sCIspCmdChPowerSupplyInfo, status) == 52);

}  // namespace q6isp::wire
