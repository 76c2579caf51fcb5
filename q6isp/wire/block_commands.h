// The host's processing-block commands on a camera channel that carry more than one plain word:
// lux adaptation, gain adaptation, tile distortion correction, the VIS block, temporal filtering
// and the defect-pixel overrides. The rest take one word (channel_values.h) or records of the
// block they tune (lens_shading.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// A knob of one use case (0x0A09, 0x0A0A, 0x0A40, 0x0A41): u32 use case at 12, the knob byte
/// at 16.
struct sCIspCmdChUseCaseKnob {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> useCase;
  uint8_t knob;
};
static_assert(sizeof(sCIspCmdChUseCaseKnob) == 17);

/// CISP_CMD_CH_BE_LASETTING_SET and _GET (0x0A15, 0x0A16): one lux-adaptation table, ids 0-4.
struct sCIspCmdChBELASetting {
  static constexpr uint16_t kTables = 5;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> tableId;
  uint8_t first;
  uint8_t reserved15;
  uint8_t points[16];
  uint8_t values[8];
  Le<uint16_t> bias[2];
};
static_assert(sizeof(sCIspCmdChBELASetting) == 44 &&
              offsetof(sCIspCmdChBELASetting, points) == 16 &&
              offsetof(sCIspCmdChBELASetting, values) == 32 &&
              offsetof(sCIspCmdChBELASetting, bias) == 40);

/// CISP_CMD_CH_BE_LA_INPUTMODE_SET and _GET (0x0A17, 0x0A18).
struct sCIspCmdChBELAInputMode {
  sCIspControllerCmdHdrCh head;
  uint8_t reserved12[2];
  Le<uint16_t> scale;  ///< 1, or 0.
};
static_assert(sizeof(sCIspCmdChBELAInputMode) == 16);

/// CISP_CMD_CH_GAIN_ADAPTATION_ENABLE (0x0A33): only block 0, the spatial noise filter, has one.
struct sCIspCmdChGainAdaptationEnable {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> block;
  Le<uint16_t> enable;
};
static_assert(sizeof(sCIspCmdChGainAdaptationEnable) == 16);

/// CISP_CMD_CH_GAIN_ADAPTATION_TABLE_SET and _GET (0x0A34, 0x0A35).
struct sCIspCmdChGainAdaptationTable {
  static constexpr size_t kEntries = 8;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> block;
  Le<uint16_t> count;  ///< At most 8.
  Le<uint16_t> gains[kEntries];
  uint8_t knobs[kEntries];
};
static_assert(sizeof(sCIspCmdChGainAdaptationTable) == 40 &&
              offsetof(sCIspCmdChGainAdaptationTable, gains) == 16 &&
              offsetof(sCIspCmdChGainAdaptationTable, knobs) == 32);

/// CISP_CMD_CH_TILE_GDC_ENABLE (0x0A42): `fourth` is only sent in a record of 20 bytes.
struct sCIspCmdChTileGDCEnable {
  static constexpr size_t kLongLength = 20;

  sCIspControllerCmdHdrCh head;
  uint8_t first;
  uint8_t second;
  uint8_t third;
  uint8_t fourth;
};
static_assert(sizeof(sCIspCmdChTileGDCEnable) == 16);

/// The distortion set-up whose strongest correction 0x0A46 asks for; algorithm control reads its
/// first word, the configuration.
struct sAlgoCtrlMaxGDCStrengthGetConfig {
  Le<uint32_t> configuration;
  uint8_t setup[48];
};
static_assert(sizeof(sAlgoCtrlMaxGDCStrengthGetConfig) == 52);

/// CISP_CMD_CH_MAX_GDC_STRENGTH_GET (0x0A46), answered at `strength`.
struct sCIspCmdChMaxGDCStrengthGet {
  sCIspControllerCmdHdrCh head;
  sAlgoCtrlMaxGDCStrengthGetConfig config;
  uint8_t reserved64[16];
  Le<float> strength;
};
static_assert(sizeof(sCIspCmdChMaxGDCStrengthGet) == 84 &&
              offsetof(sCIspCmdChMaxGDCStrengthGet, strength) == 80);

/// CISP_CMD_CH_GDC_STRENGTH_SET (0x0A47).
struct sCIspCmdChGDCStrengthSet {
  sCIspControllerCmdHdrCh head;
  Le<float> first;
  Le<float> second;
};
static_assert(sizeof(sCIspCmdChGDCStrengthSet) == 20);

/// CISP_CMD_CH_VIS_CONTROL (0x4700).
struct sCIspCmdChVISControl {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> enable;
  Le<uint32_t> second;  ///< Not 0: bit 1 of the block's property.
};
static_assert(sizeof(sCIspCmdChVISControl) == 20);

/// CISP_CMD_CH_VIS_ALG_PARAMETER (0x4701): a negative value leaves the parameter as it is.
struct sCIspCmdChVISAlgParameter {
  static constexpr size_t kParameters = 4;

  sCIspControllerCmdHdrCh head;
  Le<int32_t> values[kParameters];
};
static_assert(sizeof(sCIspCmdChVISAlgParameter) == 28);

/// CISP_CMD_VELMO_CH_CTF_PARAM_SET (0xC11B): four word arrays of the temporal filter.
struct sCIspCmdVelmoChCTFParamSet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> first[5];
  Le<uint32_t> second[5];
  Le<uint32_t> third[3];
  Le<uint32_t> fourth[4];
};
static_assert(sizeof(sCIspCmdVelmoChCTFParamSet) == 80 &&
              offsetof(sCIspCmdVelmoChCTFParamSet, second) == 32 &&
              offsetof(sCIspCmdVelmoChCTFParamSet, third) == 52 &&
              offsetof(sCIspCmdVelmoChCTFParamSet, fourth) == 64);

/// CISP_CMD_VELMO_CH_SNF_RADIAL_GAIN_SET (0xC404): the radial gains (u16 each) follow the record;
/// the low byte of the scale counts them.
struct sCIspCmdVelmoChSNFRadialGain {
  static constexpr size_t kMaxGains = 255;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> radiusScale;
};
static_assert(sizeof(sCIspCmdVelmoChSNFRadialGain) == 14);

/// CISP_CMD_CH_ALS_POLYNOMIAL_SET (0x0A20): the ambient-light polynomial; its s64 coefficients
/// follow the record. Algorithm control takes the table from `first` on.
struct sCIspCmdChALSPolynomial {
  sCIspControllerCmdHdrCh head;
  uint8_t first;
  uint8_t reserved13[3];
  uint8_t second;
  uint8_t reserved17[3];
  Le<uint32_t> word;
};
static_assert(sizeof(sCIspCmdChALSPolynomial) == 24 &&
              offsetof(sCIspCmdChALSPolynomial, word) == 20);

/// The defect-pixel overrides of one value (0xC503, 0xC504), four plane values (0xC505-0xC508)
/// or five bytes (0xC509-0xC50B). The byte after the values enables the override.
struct sCIspCmdVelmoChDPCValueOverride {
  sCIspControllerCmdHdrCh head;
  Le<int32_t> value;
  uint8_t enable;
};
static_assert(sizeof(sCIspCmdVelmoChDPCValueOverride) == 17);

struct sCIspCmdVelmoChDPCPlaneOverride {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> values[4];
  uint8_t planeMask;
};
static_assert(sizeof(sCIspCmdVelmoChDPCPlaneOverride) == 21);

struct sCIspCmdVelmoChDPCByteOverride {
  sCIspControllerCmdHdrCh head;
  uint8_t values[4];
  uint8_t planeMask;
};
static_assert(sizeof(sCIspCmdVelmoChDPCByteOverride) == 17);

}  // namespace q6isp::wire
