// The current generation's own channel commands on "IO": face identification and attention, the
// AI camera's output size, HR enable, key points, the depth outputs and the visual-inertial
// input's shape. Commands with a single argument use sCIspCmdChValue (stream_commands.h); those of
// the visual-inertial filter are in vio.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/geometry.h"

namespace q6isp::wire {

/// CISP_CMD_CH_AICAM_GET_OUTPUT_SIZE's reply.
struct sCIspCmdChAiCamOutputSizeGet {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> metaSize;
  Le<uint32_t> outputSize;
};
static_assert(sizeof(sCIspCmdChAiCamOutputSizeGet) == 20);

/// CISP_CMD_CH_HR_ENABLE.
struct sCIspCmdChHREnable {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> useCase;
  Le<uint32_t> enable;
};
static_assert(sizeof(sCIspCmdChHREnable) == 20 && offsetof(sCIspCmdChHREnable, enable) == 16);

/// CISP_CMD_CH_QVN_START.
struct sCIspCmdChQVNStart {
  static constexpr uint8_t kMaxMode = 3;
  sCIspControllerCmdHdrCh header;
  uint8_t mode;  ///< 0 authentication, 1 enrolment, 2 attention, 3 authentication with coaching.
  std::byte reserved13[3];
  Le<uint32_t> frameRate;  ///< 8.8 frames per second; 0 keeps the present rate.
  Le<uint32_t> retry;
  Le<uint32_t> session;
};
static_assert(sizeof(sCIspCmdChQVNStart) == 28 && offsetof(sCIspCmdChQVNStart, frameRate) == 16 &&
              offsetof(sCIspCmdChQVNStart, session) == 24);

/// CISP_CMD_CH_ATTN_ENABLE.
struct sCIspCmdChAttnEnable {
  sCIspControllerCmdHdrCh header;
  uint8_t enable;
  std::byte reserved13[31];
};
static_assert(sizeof(sCIspCmdChAttnEnable) == 44);

/// CISP_CMD_CH_ATTN_ONLINE_CUSTOM.
struct sCIspCmdChAttnOnlineCustom {
  struct Custom {
    Le<uint32_t> version;
    Le<float> attenThreshScale;
    Le<float> irDistScale;
    Le<float> irDistOffset;
    std::byte reserved16[112];
  };
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> enable;
  Le<uint32_t> length;
  Custom custom;  ///< Only when `enable` is set.
};
static_assert(sizeof(sCIspCmdChAttnOnlineCustom::Custom) == 128 &&
              sizeof(sCIspCmdChAttnOnlineCustom) == 148 &&
              offsetof(sCIspCmdChAttnOnlineCustom, custom) == 20);

/// CISP_CMD_CH_VIO_INPUT_CONFIG_GET's reply.
struct sCIspCmdChVioInputConfigGet {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> format;
  Le<uint32_t> width;
  Le<uint32_t> stride;
  Le<uint32_t> height;
};
static_assert(sizeof(sCIspCmdChVioInputConfigGet) == 28 &&
              offsetof(sCIspCmdChVioInputConfigGet, stride) == 20);

/// CISP_CMD_CH_VIO_DOWN_SCALE_FACTOR_SET.
struct sCIspCmdChVioDownScaleFactorSet {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> factor;  ///< 10 fractional bits; the whole part is 1, 2, 4, 8 or 16.
  uint8_t enableFD;
};
static_assert(sizeof(sCIspCmdChVioDownScaleFactorSet) == 15);

/// CISP_CMD_CH_PDE_OUTPUT_ENABLE.
struct sCIspCmdChPDEOutputEnable {
  sCIspControllerCmdHdrCh header;
  uint8_t preview;
  uint8_t still;
};
static_assert(sizeof(sCIspCmdChPDEOutputEnable) == 14);

/// CISP_CMD_CH_PDE_OUTPUT_SIZE_SET.
struct sCIspCmdChSizeSet16 {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> width;
  Le<uint16_t> height;
};
static_assert(sizeof(sCIspCmdChSizeSet16) == 16);

/// CISP_CMD_CH_KEYPOINT_CONFIG_SET and _GET.
struct sCIspCmdChKeyPointConfig {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> values[4];
};
static_assert(sizeof(sCIspCmdChKeyPointConfig) == 20);

/// CISP_CMD_CH_PDE_OUTPUT_CONFIG.
struct sCIspCmdChPDEOutputConfig {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> output;
  Le<uint16_t> width;
  Le<uint16_t> height;
  Le<uint16_t> stride;  ///< Bytes.
  Le<uint32_t> format;
};
static_assert(sizeof(sCIspCmdChPDEOutputConfig) == 24 &&
              offsetof(sCIspCmdChPDEOutputConfig, format) == 20);

/// CISP_CMD_CH_PDE_CALDATA_GET and _SET: the depth engine's calibration of the channel.
struct sCIspCmdChPDECalData {
  static constexpr size_t kBytes = 1024;
  sCIspControllerCmdHdrCh header;
  std::byte data[kBytes];
};
static_assert(sizeof(sCIspCmdChPDECalData) == 1036);

}  // namespace q6isp::wire
