// The records of the crop, colour-calibration, shading, noise-reduction and output commands
// (groups 0x08, 0x0A and 0x0B). Colour values are in 1/16384 (16384 = 1.0). Commands with one or
// two plain values use channel_values.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/geometry.h"

/// The bracketing tuning that the host sends and the frame history and algorithm control take:
/// the host's record from byte 12 on.
struct sCIspBracketingTuningInfo {
  static constexpr size_t kMaxEntries = 21;

  /// One bracketed frame's processing; the names are those of the tuning log.
  struct Entry {
    uint8_t sh;
    uint8_t rnf;
    uint8_t lce;
    uint8_t hr;
    base::Le<uint32_t> t;
    std::byte unread8[12];
    base::Le<uint32_t> mbnr0;
    base::Le<uint32_t> mbnr1;
    uint8_t mbnr2;
    std::byte unread29[3];
    uint8_t mbnr3[10];  ///< The remaining ten values.
    uint8_t pdc;
    uint8_t fpc;
    uint8_t bl;
    uint8_t ltm1;  ///< The second value.
    std::byte unread46[2];
    base::Le<uint32_t> ltm0;  ///< The first value.
  };

  uint8_t count;
  std::byte pad1[3];
  Entry entries[kMaxEntries];
  base::Le<uint32_t> poolType;  ///< Of the buffers that bracketing uses.
};
static_assert(sizeof(sCIspBracketingTuningInfo::Entry) == 52 &&
              offsetof(sCIspBracketingTuningInfo::Entry, mbnr0) == 20 &&
              offsetof(sCIspBracketingTuningInfo::Entry, mbnr2) == 28 &&
              offsetof(sCIspBracketingTuningInfo::Entry, mbnr3) == 32 &&
              offsetof(sCIspBracketingTuningInfo::Entry, pdc) == 42 &&
              offsetof(sCIspBracketingTuningInfo::Entry, ltm1) == 45 &&
              offsetof(sCIspBracketingTuningInfo::Entry, ltm0) == 48);
static_assert(sizeof(sCIspBracketingTuningInfo) == 1100 &&
              offsetof(sCIspBracketingTuningInfo, entries) == 4 &&
              offsetof(sCIspBracketingTuningInfo, poolType) == 1096);

namespace q6isp::wire {

/// CISP_CMD_CH_CROP_GET and _SCL1_GET's reply.
struct sCIspCmdChCropGet {
  sCIspControllerCmdHdrCh head;
  sBTRect crop;
  sBTRect bounds;  ///< The rectangle the crop lies within.
};
static_assert(sizeof(sCIspCmdChCropGet) == 44 && offsetof(sCIspCmdChCropGet, bounds) == 28);

/// CISP_CMD_CH_COLOR_CAL_DATA_GET's reply: the module's colour calibration, zeros when it has
/// none.
struct sCIspCmdChColorCalDataGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> calibration;
  Le<uint16_t> first;
  Le<uint16_t> second;
};
static_assert(sizeof(sCIspCmdChColorCalDataGet) == 20 &&
              offsetof(sCIspCmdChColorCalDataGet, second) == 18);

/// CISP_CMD_CH_COLOR_CAL_IDEAL_SET and _GET, CISP_CMD_CH_COLOR_CAL_ABS_GET and _OVERRIDE: low-CCT
/// R/G and B/G, high-CCT R/G and B/G, and a flag (present, valid or enable).
struct sCIspCmdChColorCalValues {
  static constexpr size_t kValues = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> values[kValues];
  uint8_t flag;
};
static_assert(sizeof(sCIspCmdChColorCalValues) == 21 &&
              offsetof(sCIspCmdChColorCalValues, flag) == 20);

/// CISP_CMD_CH_ALS_POLYNOMIAL_SET and _GET: `count` coefficients from byte 24, as many as the
/// record holds.
struct sCIspCmdChAlsPolynomial {
  sCIspControllerCmdHdrCh head;
  uint8_t table;
  std::byte pad13[3];
  uint8_t count;
  std::byte pad17[3];
  Le<uint32_t> value;
};
static_assert(sizeof(sCIspCmdChAlsPolynomial) == 24 &&
              offsetof(sCIspCmdChAlsPolynomial, count) == 16 &&
              offsetof(sCIspCmdChAlsPolynomial, value) == 20);

/// CISP_CMD_CH_MBNR_ENABLE.
struct sCIspCmdChMbnrEnable {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> useCase;
  Le<uint32_t> mode;
  uint8_t chromaEnable;
};
static_assert(sizeof(sCIspCmdChMbnrEnable) == 21 &&
              offsetof(sCIspCmdChMbnrEnable, chromaEnable) == 20);

/// CISP_CMD_CH_MBNR_CONFIG: five parameter pairs, each applied when its enable byte is set.
struct sCIspCmdChMbnrConfig {
  static constexpr size_t kPairs = 5;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> useCase;
  uint8_t pairs[kPairs][2];
  uint8_t enables[kPairs];
};
static_assert(sizeof(sCIspCmdChMbnrConfig) == 31 && offsetof(sCIspCmdChMbnrConfig, pairs) == 16 &&
              offsetof(sCIspCmdChMbnrConfig, enables) == 26);

/// CISP_CMD_CH_MBNR_CONFIG_GET's reply: the configuration of use cases 0, 1 and 2.
struct sCIspCmdChMbnrConfigGet {
  static constexpr size_t kUseCases = 3, kRecordSize = 16;

  sCIspControllerCmdHdrCh head;
  std::byte configs[kUseCases][kRecordSize];
};
static_assert(sizeof(sCIspCmdChMbnrConfigGet) == 60 &&
              offsetof(sCIspCmdChMbnrConfigGet, configs[1]) == 28 &&
              offsetof(sCIspCmdChMbnrConfigGet, configs[2]) == 44);

/// CISP_CMD_CH_RNF_STRENGTH_SET and _GET (the strength is the get's reply).
struct sCIspCmdChRnfStrength {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> useCase;
  uint8_t strength;
};
static_assert(sizeof(sCIspCmdChRnfStrength) == 17 &&
              offsetof(sCIspCmdChRnfStrength, strength) == 16);

/// CISP_CMD_CH_BRACKETING_TUNING_SET.
struct sCIspCmdChBracketingTuningSet {
  sCIspControllerCmdHdrCh head;
  sCIspBracketingTuningInfo info;
};
static_assert(sizeof(sCIspCmdChBracketingTuningSet) == 1112 &&
              offsetof(sCIspCmdChBracketingTuningSet, info.entries) == 16 &&
              offsetof(sCIspCmdChBracketingTuningSet, info.poolType) == 1108);

/// CISP_CMD_CH_OUTPUT_CONFIG_SET, _SCL1_SET and CISP_CMD_CH_CAPTURE_OUTPUT_CONFIG_SET. A record
/// of kShortLength bytes or less ends before `bufferWidth`: the width stands for it.
struct sCIspCmdChOutputConfigSet {
  static constexpr uint32_t kShortLength = 55;
  static constexpr size_t kPlanes = 3;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> width;
  Le<uint32_t> height;
  Le<uint32_t> range;
  Le<uint32_t> format;
  Le<uint32_t> strides[kPlanes];  ///< Bytes a row of each plane.
  Le<uint32_t> paddingRows;
  Le<uint32_t> bufferHeight;
  uint8_t compressionEnable;
  std::byte pad49[3];
  Le<uint32_t> bufferWidth;
};
static_assert(sizeof(sCIspCmdChOutputConfigSet) == 56 &&
              offsetof(sCIspCmdChOutputConfigSet, format) == 24 &&
              offsetof(sCIspCmdChOutputConfigSet, strides) == 28 &&
              offsetof(sCIspCmdChOutputConfigSet, paddingRows) == 40 &&
              offsetof(sCIspCmdChOutputConfigSet, compressionEnable) == 48 &&
              offsetof(sCIspCmdChOutputConfigSet, bufferWidth) == 52);

/// CISP_CMD_CH_OUTPUT_CONFIG_GET and _SCL1_GET's reply: format and range lie the other way round
/// from the set's. Only the planes of the format get a stride; `bufferWidth` only in a record of
/// exactly sizeof bytes.
struct sCIspCmdChOutputConfigGet {
  static constexpr size_t kPlanes = 3;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> width;
  Le<uint32_t> height;
  Le<uint32_t> format;
  Le<uint32_t> range;
  Le<uint32_t> strides[kPlanes];
  Le<uint32_t> paddingRows;
  Le<uint32_t> bufferHeight;
  std::byte unwritten48[4];
  Le<uint32_t> bufferWidth;
};
static_assert(sizeof(sCIspCmdChOutputConfigGet) == 56 &&
              offsetof(sCIspCmdChOutputConfigGet, format) == 20 &&
              offsetof(sCIspCmdChOutputConfigGet, range) == 24 &&
              offsetof(sCIspCmdChOutputConfigGet, bufferHeight) == 44 &&
              offsetof(sCIspCmdChOutputConfigGet, bufferWidth) == 52);

/// CISP_CMD_CH_CAPTURE_OUTPUT_CROP_SET and _GET.
struct sCIspCmdChCaptureOutputCrop {
  sCIspControllerCmdHdrCh head;
  sBTRect crop;
};
static_assert(sizeof(sCIspCmdChCaptureOutputCrop) == 28);

/// CISP_CMD_CH_AUXSCL_PYR_CONFIG_SET: the auxiliary scaler's pyramid.
struct sCIspCmdChAuxSclPyrConfigSet {
  sCIspControllerCmdHdrCh head;
  uint8_t first;
  uint8_t second;
  uint8_t third;
};
static_assert(sizeof(sCIspCmdChAuxSclPyrConfigSet) == 15);

}  // namespace q6isp::wire
