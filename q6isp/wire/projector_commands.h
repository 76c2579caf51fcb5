// The host's projector, LED and module-validation commands on a camera channel. The capture
// filter drives the projector frame by frame from the modes and sequences these commands give it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

inline constexpr size_t kProjectorPulses = 5;
inline constexpr size_t kProjectorSequenceLength = 64;
/// The entries of the deprecated pattern and sequence commands.
inline constexpr size_t kProjectorShortSequenceLength = 16;

/// CISP_CMD_CH_LED_PARAMETERS_SET (0x0609).
struct sCIspCmdChLEDParametersSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> type;
  Le<uint16_t> parameter;
};
static_assert(sizeof(sCIspCmdChLEDParametersSet) == 16);

/// CISP_CMD_CH_PROJECTOR_PARAMS_SET (0x060D): one mode of three pulses of the same timing.
struct sCIspCmdChProjectorParamsSet {
  /// Mode 3 is written to LUT entry 1, every other mode to entry 0.
  static constexpr uint8_t kSecondEntryMode = 3;

  sCIspControllerCmdHdrCh head;
  uint8_t mode;
  uint8_t reserved13;
  Le<int16_t> lowCurrent;    ///< 0 and -1: none.
  Le<uint16_t> highCurrent;  ///< 0 and 0xFFFF: none.
  Le<int16_t> floodCurrent;  ///< 0 and -1: none.
  Le<uint32_t> delay;
  Le<uint32_t> width;
};
static_assert(sizeof(sCIspCmdChProjectorParamsSet) == 28 &&
              offsetof(sCIspCmdChProjectorParamsSet, lowCurrent) == 14 &&
              offsetof(sCIspCmdChProjectorParamsSet, delay) == 20);

/// CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET (0x061B).
struct sCIspCmdChProjectorLUTEntryParam {
  sCIspControllerCmdHdrCh head;
  uint8_t reserved12[4];
  Le<uint16_t> entry;
  uint8_t reserved18[6];
  Le<uint32_t> currents[kProjectorPulses];
  Le<uint32_t> delays[kProjectorPulses];
  Le<uint32_t> widths[kProjectorPulses];
};
static_assert(sizeof(sCIspCmdChProjectorLUTEntryParam) == 84 &&
              offsetof(sCIspCmdChProjectorLUTEntryParam, entry) == 16 &&
              offsetof(sCIspCmdChProjectorLUTEntryParam, currents) == 24 &&
              offsetof(sCIspCmdChProjectorLUTEntryParam, delays) == 44 &&
              offsetof(sCIspCmdChProjectorLUTEntryParam, widths) == 64);

/// CISP_CMD_CH_PROJECTOR_LUT_ENTRY_ATTR_SET (0x061C).
struct sCIspCmdChProjectorLUTEntryAttr {
  sCIspControllerCmdHdrCh head;
  uint8_t reserved12[4];
  Le<uint16_t> entry;
  Le<uint16_t> repeatCount;
  Le<uint32_t> attribute;  ///< 0x10000, 0x20000 or 0x40000; others: no attribute code.
};
static_assert(sizeof(sCIspCmdChProjectorLUTEntryAttr) == 24);

/// CISP_CMD_CH_PROJECTOR_SPEC_GET (0x061D), answered in place.
struct sCIspCmdChProjectorSpecGet {
  static constexpr uint16_t kVersion = 0x1001;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> version;
  Le<uint16_t> capabilities;
  Le<uint32_t> currents[kProjectorPulses];
  Le<uint32_t> delays[kProjectorPulses];
  Le<uint32_t> widths[kProjectorPulses];
  Le<uint16_t> entryCount;
  Le<uint16_t> vendor;
};
static_assert(sizeof(sCIspCmdChProjectorSpecGet) == 80 &&
              offsetof(sCIspCmdChProjectorSpecGet, currents) == 16 &&
              offsetof(sCIspCmdChProjectorSpecGet, delays) == 36 &&
              offsetof(sCIspCmdChProjectorSpecGet, widths) == 56 &&
              offsetof(sCIspCmdChProjectorSpecGet, entryCount) == 76 &&
              offsetof(sCIspCmdChProjectorSpecGet, vendor) == 78);

/// CISP_CMD_CH_PROJECTOR_REQUEST (0x0622).
struct sCIspCmdChProjectorRequest {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> first;
  Le<uint32_t> second;
};
static_assert(sizeof(sCIspCmdChProjectorRequest) == 20);

/// CISP_CMD_CH_PROJECTOR_PATTERN_SET (0x0623): a pattern value for each of the 64 LUT entries.
struct sCIspCmdChProjectorPatternSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> pattern[kProjectorSequenceLength];
};
static_assert(sizeof(sCIspCmdChProjectorPatternSet) == 140);

/// CISP_CMD_CH_PROJECTOR_PATTERN_SET_DEPRECATED (0x060E): the first 16 values only.
struct sCIspCmdChProjectorPatternSetShort {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> pattern[kProjectorShortSequenceLength];
};
static_assert(sizeof(sCIspCmdChProjectorPatternSetShort) == 44);

/// CISP_CMD_CH_PROJECTOR_SEQUENCE_SET (0x0624): the sequence's LUT entries and their values.
struct sCIspCmdChProjectorSequenceSet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> entries[kProjectorSequenceLength];
  Le<uint16_t> values[kProjectorSequenceLength];
};
static_assert(sizeof(sCIspCmdChProjectorSequenceSet) == 268 &&
              offsetof(sCIspCmdChProjectorSequenceSet, values) == 140);

/// CISP_CMD_CH_PROJECTOR_SEQUENCE_SET_DEPRECATED (0x061F): 16 entries and values.
struct sCIspCmdChProjectorSequenceSetShort {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> entries[kProjectorShortSequenceLength];
  Le<uint16_t> values[kProjectorShortSequenceLength];
};
static_assert(sizeof(sCIspCmdChProjectorSequenceSetShort) == 76 &&
              offsetof(sCIspCmdChProjectorSequenceSetShort, values) == 44);

/// The projector's use so far, as the capture filter keeps it and the host reads it.
struct sProjectorUsage {
  Le<uint32_t> dotHigh;
  Le<uint32_t> dotLow;
  Le<uint32_t> spotHigh;
  Le<uint32_t> spotLow;
  Le<uint32_t> flood;
  Le<uint32_t> pulsesA;
  Le<uint32_t> pulsesB;
  Le<uint32_t> shutdowns;
  Le<uint32_t> counters[4];
};
static_assert(sizeof(sProjectorUsage) == 48);

/// CISP_CMD_CH_PROJECTOR_USAGE_GET (0x0625), answered in place.
struct sCIspCmdChProjectorUsageGet {
  static constexpr uint16_t kVersion = 1;

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> version;
  uint8_t reserved14[2];
  sProjectorUsage usage;
};
static_assert(sizeof(sCIspCmdChProjectorUsageGet) == 64 &&
              offsetof(sCIspCmdChProjectorUsageGet, usage) == 16);

/// CISP_CMD_CH_VALIDATE_CONFIG (0x0148), answered in place.
struct sCIspCmdChValidateConfig {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> valid;     ///< 1: projector, sensor and power supply all passed.
  Le<uint32_t> failures;  ///< The three results ORed.
};
static_assert(sizeof(sCIspCmdChValidateConfig) == 20);

}  // namespace q6isp::wire
