// The host's channel commands for a stream's set-up on "IO": data files, capture and processing
// configuration, manual-control switches, back-end and front-end crops and sizes, zoom queries,
// the YCC outputs, the vision resize paths and VHDR. Rectangles are sBTRect unless normalised;
// zoom factors are u16 with 10 fractional bits (1024 is 1.0x).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp::wire {

using sCIspCmdChValue8 = sCIspCmdChValue<uint8_t>;
using sCIspCmdChValue16 = sCIspCmdChValue<uint16_t>;
using sCIspCmdChValue32 = sCIspCmdChValue<uint32_t>;

/// A command with one rectangle at byte 12.
struct sCIspCmdChRect {
  sCIspControllerCmdHdrCh header;
  sBTRect rect;
};
static_assert(sizeof(sCIspCmdChRect) == 28);

/// CISP_CMD_CH_DATA_FILE_LOAD.
struct sCIspCmdChDataFileLoad {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> fileType;
  Le<uint32_t> address;  ///< Host address of the file.
  Le<uint32_t> size;     ///< Bytes.
};
static_assert(sizeof(sCIspCmdChDataFileLoad) == 24 &&
              offsetof(sCIspCmdChDataFileLoad, address) == 16);

/// CISP_CMD_CH_DATA_FILE_MULTIPLE_LOAD: `count` entries follow, up to the record's end.
struct sCIspCmdChDataFileMultipleLoad {
  struct Entry {
    Le<uint32_t> fileType;
    Le<uint32_t> address;
    Le<uint32_t> size;
  };
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> count;
  Entry entries[1];
};
static_assert(sizeof(sCIspCmdChDataFileMultipleLoad::Entry) == 12 &&
              offsetof(sCIspCmdChDataFileMultipleLoad, entries) == 16);

/// CISP_CMD_CH_CAPTURE_CONFIG.
struct sCIspCmdChCaptureConfig {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> mode;  ///< 0, 1 or 2; others count as 0.
  uint8_t pdcRawEnable;
  uint8_t fpcDataEnable;
  std::byte reserved18[2];
};
static_assert(sizeof(sCIspCmdChCaptureConfig) == 20 &&
              offsetof(sCIspCmdChCaptureConfig, pdcRawEnable) == 16);

/// CISP_CMD_CH_ISP_MANUAL_CONTROL_ENABLE and _CONFIG. The values of a configuration follow from
/// byte 16 in the control's own form.
struct sCIspCmdChManualControl {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> control;
  Le<uint32_t> mode;  ///< For the enable; the configuration's values start here.
};
static_assert(sizeof(sCIspCmdChManualControl) == 20 &&
              offsetof(sCIspCmdChManualControl, mode) == 16);

/// The values of CISP_CMD_CH_ISP_MANUAL_CONTROL_CONFIG's local tone-mapping control.
struct sCIspManualControlLTM {
  uint8_t mode;
  std::byte reserved1;
  Le<uint16_t> value;
  Le<uint16_t> table[1];  ///< Up to the record's end.
};
static_assert(offsetof(sCIspManualControlLTM, value) == 2 &&
              offsetof(sCIspManualControlLTM, table) == 4);

/// Zoom replies of CISP_CMD_CH_MAX_ZOOM_FACTOR_GET, _MAX_SYNC_ZOOM_FACTOR_GET and
/// CISP_CMD_CH_CURRENT_ZOOM_FACTOR_GET.
struct sCIspCmdChZoomFactorsGet {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> zoom0;  ///< The maximum, or output 0's present zoom.
  Le<uint16_t> zoom1;  ///< 1024, or output 1's present zoom.
};
static_assert(sizeof(sCIspCmdChZoomFactorsGet) == 16);

/// CISP_CMD_CH_CAMERA_CONTROL_ROI_SET.
struct sCIspCmdChCameraControlROISet {
  sCIspControllerCmdHdrCh header;
  sCIspRectNormalized rect;
};
static_assert(sizeof(sCIspCmdChCameraControlROISet) == 20);

/// CISP_CMD_CH_FES_OUTPUT_SIZE_SET, and the output size at the start of
/// CISP_CMD_CH_OUTPUT_CONFIG_SET's and _SCL1_SET's records.
struct sCIspCmdChSize {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> width;
  Le<uint32_t> height;
};
static_assert(sizeof(sCIspCmdChSize) == 20);

/// CISP_CMD_CH_FES_CROP_SIZE_GET's reply.
struct sCIspCmdChFESCropSizeGet {
  sCIspControllerCmdHdrCh header;
  sBTRect fesCrop;
  Le<uint32_t> outputWidth;
  Le<uint32_t> outputHeight;
};
static_assert(sizeof(sCIspCmdChFESCropSizeGet) == 36 &&
              offsetof(sCIspCmdChFESCropSizeGet, outputWidth) == 28);

/// CISP_CMD_CH_YCC_DMAOUT_CONFIG_SET. Only a record of the full length sets the format and
/// enables the output.
struct sCIspCmdChYccDmaOutConfigSet {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> stride;  ///< Bytes per row.
  Le<uint32_t> colorRange;
  Le<uint32_t> height;
  Le<uint32_t> outputFormat;
  uint8_t compression;
  std::byte reserved29[3];
};
static_assert(sizeof(sCIspCmdChYccDmaOutConfigSet) == 32 &&
              offsetof(sCIspCmdChYccDmaOutConfigSet, compression) == 28);

/// CISP_CMD_CH_YCC_CAPTURE_DMAOUT_CONFIG_SET.
struct sCIspCmdChYccCaptureDmaOutConfigSet {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> stride;
  Le<uint32_t> colorRange;
  Le<uint32_t> height;
};
static_assert(sizeof(sCIspCmdChYccCaptureDmaOutConfigSet) == 24);

/// CISP_CMD_CH_SCALER_CHROMA_SAMPLE_OFFSET_SET.
struct sCIspCmdChChromaSampleOffsetSet {
  sCIspControllerCmdHdrCh header;
  uint8_t horizontal;
  uint8_t vertical;
  std::byte reserved14[2];
  Le<uint32_t> output;
};
static_assert(sizeof(sCIspCmdChChromaSampleOffsetSet) == 20 &&
              offsetof(sCIspCmdChChromaSampleOffsetSet, output) == 16);

/// CISP_CMD_CH_OUTPUT_ENABLE.
struct sCIspCmdChOutputEnable {
  sCIspControllerCmdHdrCh header;
  Le<uint32_t> outputIndex;  ///< 0, 1: the scalers; 2: the YCC output.
  uint8_t enable;
};
static_assert(sizeof(sCIspCmdChOutputEnable) == 17 &&
              offsetof(sCIspCmdChOutputEnable, enable) == 16);

/// CISP_CMD_CH_BES_OUTPUT_VALID_RECT_GET: the query's 56 bytes, then the answer.
struct sCIspCmdChBESOutputValidRectGet {
  static constexpr size_t kConfigBytes = 56;
  sCIspControllerCmdHdrCh header;
  std::byte config[kConfigBytes];
  sBTRect validRect;
};
static_assert(sizeof(sCIspCmdChBESOutputValidRectGet) == 84 &&
              offsetof(sCIspCmdChBESOutputValidRectGet, validRect) == 68);

/// CISP_CMD_CH_VISION_RES_ENABLE.
struct sCIspCmdChVisionResEnable {
  sCIspControllerCmdHdrCh header;
  uint8_t enable;
  std::byte reserved13[3];
  Le<uint32_t> id;  ///< 1-3; others count as 0.
};
static_assert(sizeof(sCIspCmdChVisionResEnable) == 20);

/// CISP_CMD_CH_VISION_RES_CROP_SET.
struct sCIspCmdChVisionResCropSet {
  sCIspControllerCmdHdrCh header;
  sBTRect rect;
  Le<uint32_t> id;
};
static_assert(sizeof(sCIspCmdChVisionResCropSet) == 32);

/// CISP_CMD_CH_VISION_RES_SIZE_SET and CISP_CMD_CH_VISION_RAWRESIZE_OUTPUT_SET: a size and the
/// resize's id, or the raw resize's output format.
struct sCIspCmdChVisionSizeSet {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> width;
  Le<uint16_t> height;
  Le<uint32_t> word;
};
static_assert(sizeof(sCIspCmdChVisionSizeSet) == 20 &&
              offsetof(sCIspCmdChVisionSizeSet, word) == 16);

}  // namespace q6isp::wire
