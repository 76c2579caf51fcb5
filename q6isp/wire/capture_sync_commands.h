// The channel group's records for the sensor's selectable clocks, the ISO table, properties and
// metadata fields, the frame history's capture commands, full-resolution capture and the
// master/slave synchronisation of several cameras. Commands with a single value use
// channel_values.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_GET, _PIX_FREQUENCY_GET and _CHARGEPUMP_FREQUENCY_GET: the
/// frequency of one selectable entry.
struct sCIspCmdChFrequencyGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> index;
  Le<uint32_t> frequency;  ///< Reply.
};
static_assert(sizeof(sCIspCmdChFrequencyGet) == 20 &&
              offsetof(sCIspCmdChFrequencyGet, frequency) == 16);

/// CISP_CMD_CH_CAMERA_LPDP_FREQUENCY_GET.
struct sCIspCmdChLpdpFrequencyGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> index;
  Le<uint64_t> frequency;  ///< Reply.
};
static_assert(sizeof(sCIspCmdChLpdpFrequencyGet) == 24 &&
              offsetof(sCIspCmdChLpdpFrequencyGet, frequency) == 16);

/// CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_SET: a selectable entry, or an explicit list of
/// `count` frequencies from byte 20 that the record must hold.
struct sCIspCmdChCameraAgileFreqArraySet {
  static constexpr uint32_t kExplicitList = 0xFFFFFFFF;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> index;
  Le<uint32_t> count;
};
static_assert(sizeof(sCIspCmdChCameraAgileFreqArraySet) == 20 &&
              offsetof(sCIspCmdChCameraAgileFreqArraySet, count) == 16);

/// CISP_CMD_CH_LPDP_EQUALIZTION: the receiver's adaptive equalisation.
struct sCIspCmdChLpdpEqualization {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> mode;
  std::byte pad14[2];
  Le<uint32_t> gainA;
  Le<uint32_t> gainB;
  Le<uint32_t> tap1;
  Le<uint32_t> tap2;
  Le<uint32_t> tap3;
  Le<uint16_t> trailing;  ///< Passed last.
  std::byte pad38[2];
  Le<uint16_t> vmMode;
};
static_assert(sizeof(sCIspCmdChLpdpEqualization) == 42 &&
              offsetof(sCIspCmdChLpdpEqualization, gainA) == 16 &&
              offsetof(sCIspCmdChLpdpEqualization, tap3) == 32 &&
              offsetof(sCIspCmdChLpdpEqualization, trailing) == 36 &&
              offsetof(sCIspCmdChLpdpEqualization, vmMode) == 40);

/// CISP_CMD_CH_LPDP_EQUALIZTION_COE_GET's reply: six arrays of the receiver's coefficients.
struct sCIspCmdChLpdpEqualizationCoefficients {
  static constexpr size_t kArrays = 6, kWords = 12;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> coefficients[kArrays][kWords];
};
static_assert(sizeof(sCIspCmdChLpdpEqualizationCoefficients) == 300 &&
              offsetof(sCIspCmdChLpdpEqualizationCoefficients, coefficients[1]) == 60 &&
              offsetof(sCIspCmdChLpdpEqualizationCoefficients, coefficients[5]) == 252);

/// CISP_CMD_CH_ISO_PARAMS_SET and _GET: one entry of the ISO characterisation table.
struct sCIspCmdChIsoParams {
  static constexpr uint32_t kEntries = 14;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> index;
  Le<uint32_t> first;
  Le<uint32_t> second;
};
static_assert(sizeof(sCIspCmdChIsoParams) == 24 && offsetof(sCIspCmdChIsoParams, second) == 20);

/// CISP_CMD_CH_CAMERA_ERR_COUNT_GET.
struct sCIspCmdChErrCountGet {
  static constexpr uint16_t kLastSource = 8;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> source;
  std::byte pad14[2];
  Le<uint32_t> count;  ///< Reply.
};
static_assert(sizeof(sCIspCmdChErrCountGet) == 20 && offsetof(sCIspCmdChErrCountGet, count) == 16);

/// CISP_CMD_CH_PROPERTY_WRITE and _READ (the value is the read's reply), and
/// CISP_CMD_CH_CAMERA_CONTROL with its control number in `property`.
struct sCIspCmdChProperty {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> property;
  Le<uint32_t> value;
};
static_assert(sizeof(sCIspCmdChProperty) == 20 && offsetof(sCIspCmdChProperty, value) == 16);

/// CISP_CMD_CH_LSC_POLYNOMIAL_COEFF_GET: the shading polynomial's coefficients × 2^56.
struct sCIspCmdChLscPolynomialCoeffGet {
  static constexpr size_t kCoefficients = 7;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> index;
  std::byte pad14[2];
  Le<int64_t> coefficients[kCoefficients];  ///< Reply.
};
static_assert(sizeof(sCIspCmdChLscPolynomialCoeffGet) == 72 &&
              offsetof(sCIspCmdChLscPolynomialCoeffGet, coefficients) == 16);

/// CISP_CMD_CH_META_DATA_DEBUG_INFO_ENABLE.
struct sCIspCmdChMetaDataDebugInfoEnable {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> enable;
  Le<uint16_t> selector;  ///< Only 0 is acted on.
};
static_assert(sizeof(sCIspCmdChMetaDataDebugInfoEnable) == 16);

/// CISP_CMD_CH_META_DATA_ENABLE.
struct sCIspCmdChMetaDataEnable {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> field;
  Le<uint16_t> on;
  Le<uint32_t> size;  ///< Reply: the channel's metadata size, a multiple of 64.
};
static_assert(sizeof(sCIspCmdChMetaDataEnable) == 20 &&
              offsetof(sCIspCmdChMetaDataEnable, size) == 16);

/// CISP_CMD_CH_SET_META_DATA_REQUIRED.
struct sCIspCmdChSetMetaDataRequired {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> useCase;
  Le<uint16_t> field;
  Le<uint16_t> enable;
};
static_assert(sizeof(sCIspCmdChSetMetaDataRequired) == 20 &&
              offsetof(sCIspCmdChSetMetaDataRequired, enable) == 18);

/// CISP_CMD_CH_CHRONEL_DEPTH_SET.
struct sCIspCmdChChronelDepthSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> depth;
  Le<uint16_t> second;
};
static_assert(sizeof(sCIspCmdChChronelDepthSet) == 16);

/// CISP_CMD_CH_CHRONEL_CAPTURE_NOW: the snapshot to take from the frame history.
struct sCIspCmdChChronelCaptureNow {
  static constexpr uint16_t kMaxFrames = 8;

  /// A byte pair of each frame.
  struct Frame {
    uint8_t entry;
    uint8_t word;  ///< Widened into the snapshot's word entry.
  };

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> retain;      ///< Frames to retain.
  Le<uint16_t> frameCount;  ///< At most kMaxFrames.
  Le<uint16_t> mode;
  std::byte pad18[2];
  Le<uint64_t> value;
  Le<uint16_t> type;
  Frame frames[kMaxFrames];
};
static_assert(sizeof(sCIspCmdChChronelCaptureNow) == 46 &&
              offsetof(sCIspCmdChChronelCaptureNow, value) == 20 &&
              offsetof(sCIspCmdChChronelCaptureNow, type) == 28 &&
              offsetof(sCIspCmdChChronelCaptureNow, frames) == 30);

/// CISP_CMD_CH_CHRONEL_PTS_RANGE_GET's reply.
struct sCIspCmdChChronelPtsRangeGet {
  sCIspControllerCmdHdrCh head;
  Le<uint64_t> first;
  Le<uint64_t> last;
};
static_assert(sizeof(sCIspCmdChChronelPtsRangeGet) == 28 &&
              offsetof(sCIspCmdChChronelPtsRangeGet, last) == 20);

}  // namespace q6isp::wire
