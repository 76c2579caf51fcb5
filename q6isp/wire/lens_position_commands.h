// The records of the focus, stabiliser and lens-position commands (group 0x07). Positions,
// distances and offsets of the stabiliser and the position sensor carry 8 fractional bits. The
// calibration records travel at byte 12 exactly as the lens controller keeps them; to the host
// and to the channel controller they are opaque. Commands with one or two plain values use
// channel_values.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_FOCUS_POSITION_SET.
struct sCIspCmdChFocusPositionSet {
  sCIspControllerCmdHdrCh head;
  uint8_t mode;
  std::byte pad13[3];
  Le<uint32_t> position;
};
static_assert(sizeof(sCIspCmdChFocusPositionSet) == 20 &&
              offsetof(sCIspCmdChFocusPositionSet, position) == 16);

/// CISP_CMD_CH_FOCUS_CAL_BITSHIFT_SET: how far the native limits move up.
struct sCIspCmdChFocusCalBitShiftSet {
  sCIspControllerCmdHdrCh head;
  uint8_t lowShift;
  uint8_t highShift;
};
static_assert(sizeof(sCIspCmdChFocusCalBitShiftSet) == 14);

/// CISP_CMD_CH_FOCUS_ENABLE.
struct sCIspCmdChFocusEnable {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> enable;
  Le<uint16_t> value;
  Le<uint32_t> notSupported;  ///< Reply: non-zero when the module cannot do it.
};
static_assert(sizeof(sCIspCmdChFocusEnable) == 20 &&
              offsetof(sCIspCmdChFocusEnable, notSupported) == 16);

/// CISP_CMD_CH_FOCUS_GRAVITY_Z_OVERRIDE.
struct sCIspCmdChFocusGravityZOverride {
  sCIspControllerCmdHdrCh head;
  uint8_t enable;
  std::byte pad13;
  Le<int16_t> gravityZ;
};
static_assert(sizeof(sCIspCmdChFocusGravityZOverride) == 16 &&
              offsetof(sCIspCmdChFocusGravityZOverride, gravityZ) == 14);

/// CISP_CMD_CH_FOCUS_NATIVE_LIMITS_GET's reply.
struct sCIspCmdChNativeFocusLimitsGet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> low;
  Le<uint16_t> high;
  Le<uint16_t> bits;
};
static_assert(sizeof(sCIspCmdChNativeFocusLimitsGet) == 18);

/// CISP_CMD_CH_APS_FOCUS_OFFSET_OVERWRITE.
struct sCIspCmdChApsFocusOffsetOverwrite {
  sCIspControllerCmdHdrCh head;
  Le<int32_t> offset;
  uint8_t flag;
};
static_assert(sizeof(sCIspCmdChApsFocusOffsetOverwrite) == 17 &&
              offsetof(sCIspCmdChApsFocusOffsetOverwrite, flag) == 16);

/// CISP_CMD_CH_APS_RAW_OFFSET: five raw values, then two with 8 fractional bits.
struct sCIspCmdChApsRawOffset {
  sCIspControllerCmdHdrCh head;
  Le<int16_t> values[5];
  std::byte pad22[2];
  Le<int32_t> sixth;
  Le<int32_t> seventh;
};
static_assert(sizeof(sCIspCmdChApsRawOffset) == 32 &&
              offsetof(sCIspCmdChApsRawOffset, sixth) == 24 &&
              offsetof(sCIspCmdChApsRawOffset, seventh) == 28);

/// A lens controller's calibration record of `kSize` bytes at byte 12.
template <size_t kSize>
struct sCIspCmdChLensCalibration {
  static constexpr size_t kRecordSize = kSize;

  sCIspControllerCmdHdrCh head;
  std::byte record[kSize];
};

/// CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION and _SET.
using sCIspCmdChApsFieldCalibration = sCIspCmdChLensCalibration<120>;
/// CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION and _SET.
using sCIspCmdChTlrIdentCalibration = sCIspCmdChLensCalibration<68>;
/// CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION and _SET.
using sCIspCmdChAfIdentCalibration = sCIspCmdChLensCalibration<64>;
/// CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION and _SET.
using sCIspCmdChApsTlrIntrCalibration = sCIspCmdChLensCalibration<84>;
/// CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION and _SET.
using sCIspCmdChTlrEndStopCalibration = sCIspCmdChLensCalibration<60>;
/// CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_GET and _SET.
using sCIspCmdChApsOffsetEstCalibration = sCIspCmdChLensCalibration<44>;
/// CISP_CMD_CH_APS_STARTUP_CAL_STATS_GET.
using sCIspCmdChApsStartupCalStats = sCIspCmdChLensCalibration<60>;
static_assert(sizeof(sCIspCmdChApsFieldCalibration) == 132 &&
              sizeof(sCIspCmdChTlrIdentCalibration) == 80 &&
              sizeof(sCIspCmdChAfIdentCalibration) == 76 &&
              sizeof(sCIspCmdChApsTlrIntrCalibration) == 96 &&
              sizeof(sCIspCmdChTlrEndStopCalibration) == 72 &&
              sizeof(sCIspCmdChApsOffsetEstCalibration) == 56 &&
              offsetof(sCIspCmdChApsFieldCalibration, record) == 12);

}  // namespace q6isp::wire
