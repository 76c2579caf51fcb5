// The base layer's rows of groups 0x0F (the module's non-volatile storage), 0x10 (the white-balance
// filter's high-rate path), 0x20 (local tone mapping), 0x31 (visual-inertial suspend), 0x33
// (time-of-flight frames), 0x34 (camera groups of a session), 0x68 and 0x70 (distortion and
// platform information). Most rows hand the record's fields to one operation; the camera groups
// and the distortion reads are the controller's own.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/family_rows.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/platform_commands.h"

struct PlatformCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;
  using Call = q6isp::controller::CommandCall;

  // Storage.
  static int NVStorageInfoGet(CDSControllerBase& self, Call& call);
  static int NVStorageDataGet(CDSControllerBase& self, Call& call);
  static int NVStorageDataSet(CDSControllerBase& self, Call& call);
  // The white-balance filter's high-rate path.
  static int HrUpdateSuspend(CDSControllerBase& self, Call& call);
  static int HrUpdateResume(CDSControllerBase& self, Call& call);
  static int HrParamsSet(CDSControllerBase& self, Call& call);
  // Local tone mapping.
  static int LtmStart(CDSControllerBase& self, Call& call);
  static int LtmStop(CDSControllerBase& self, Call& call);
  static int LtmModeSet(CDSControllerBase& self, Call& call);
  static int LtmRgbToneCurveEnable(CDSControllerBase& self, Call& call);
  static int LtmHlgGammaCurveEnable(CDSControllerBase& self, Call& call);
  static int VioSetSuspendResume(CDSControllerBase& self, Call& call);
  // Time of flight.
  static int TofPreloadFrameSet(CDSControllerBase& self, Call& call);
  static int TofFrameSet(CDSControllerBase& self, Call& call);
  static int TofOffsetFrameSet(CDSControllerBase& self, Call& call);
  static int TofFrameSequenceSet(CDSControllerBase& self, Call& call);
  static int TofComplianceModeSet(CDSControllerBase& self, Call& call);
  static int TofProjectorComplianceGet(CDSControllerBase& self, Call& call);
  static int TofBuiltinSequenceSet(CDSControllerBase& self, Call& call);
  // Camera groups.
  static int MultiCamSlavePropertySet(CDSControllerBase& self, Call& call);
  static int MultiCamChronelSet(CDSControllerBase& self, Call& call);
  static int MultiCamMasterSlaveParamsSet(CDSControllerBase& self, Call& call);
  // Distortion and platform information.
  static int DistortionInfoGet(CDSControllerBase& self, Call& call);
  static int DistortionDataGet(CDSControllerBase& self, Call& call);
  static int PlatformInfoGet(CDSControllerBase& self, Call& call);

  /// The record of a time-of-flight preload: the frame set's bank and frame configuration, without
  /// its value.
  struct sCIspCmdChTofPreloadFrameSet {
    q6isp::wire::sCIspControllerCmdHdrCh head;
    sCIspTofBankCommandParams bank;
    std::byte frameConfig[q6isp::wire::sCIspCmdChTofFrameSet::kFrameConfigSize];
  };
  static_assert(sizeof(sCIspCmdChTofPreloadFrameSet) ==
                offsetof(q6isp::wire::sCIspCmdChTofFrameSet, value));

  static constexpr std::array kRows{
      // The record holds the reply's 48 bytes: a shorter one is refused.
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChNVStorageInfoGet>(
          q6isp::wire::CISP_CMD_CH_NVSTORAGE_INFO_GET, NVStorageInfoGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChNVStorageDataGet>(
          q6isp::wire::CISP_CMD_CH_NVSTORAGE_DATA_GET, NVStorageDataGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_NVSTORAGE_DATA_SET, NVStorageDataSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_HR_UPDATE_SUSPEND, HrUpdateSuspend),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_HR_UPDATE_RESUME, HrUpdateResume),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_HR_PARAMS_SET, HrParamsSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_LTM_START, LtmStart),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_LTM_STOP, LtmStop),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_LTM_MODE_SET, LtmModeSet,
          "[%s] CH = 0x%x   LTM Mode Set [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_LTM_RGB_TONE_CURVE_ENABLE, LtmRgbToneCurveEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_LTM_HLG_GAMMA_CURVE_ENABLE, LtmHlgGammaCurveEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_VIO_SET_SUSPEND_RESUME, VioSetSuspendResume),
      q6isp::controller::FamilyRow<sCIspCmdChTofPreloadFrameSet>(
          q6isp::wire::CISP_CMD_CH_TOF_PRELOAD_FRAME_SET, TofPreloadFrameSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTofFrameSet>(
          q6isp::wire::CISP_CMD_CH_TOF_FRAME_SET, TofFrameSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTofOffsetFrameSet>(
          q6isp::wire::CISP_CMD_CH_TOF_OFFSET_FRAME_SET, TofOffsetFrameSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_TOF_FRAME_SEQUENCE_SET, TofFrameSequenceSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTofComplianceModeSet>(
          q6isp::wire::CISP_CMD_CH_TOF_COMPLIANCE_MODE_SET, TofComplianceModeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChTofProjectorComplianceGet>(
          q6isp::wire::CISP_CMD_CH_TOF_PROJECTOR_COMPLIANCE_GET, TofProjectorComplianceGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChArray<uint32_t, 5>>(
          q6isp::wire::CISP_CMD_CH_TOF_BUILTIN_SEQUENCE_SET, TofBuiltinSequenceSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_MULTICAM_SLAVE_PROPERTY_SET, MultiCamSlavePropertySet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_MULTICAM_CHRONEL_SET, MultiCamChronelSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChMultiCamMasterSlaveParamsSet>(
          q6isp::wire::CISP_CMD_CH_MULTICAM_MASTER_SLAVE_PARAMS_SET, MultiCamMasterSlaveParamsSet),
      q6isp::controller::DoneRow(q6isp::wire::CISP_CMD_CH_SPD_ENABLE),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChDistortionInfoGet>(
          q6isp::wire::CISP_CMD_CH_DISTORTION_INFO_GET, DistortionInfoGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChDistortionDataGet>(
          q6isp::wire::CISP_CMD_CH_DISTORTION_DATA_GET, DistortionDataGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChPlatformInfoGet>(
          q6isp::wire::CISP_CMD_CH_PLATFORM_INFO_GET, PlatformInfoGet),
  };

 private:
  /// 0x3404 and 0x3405: a value for every member of the commanding master's camera group.
  static int GroupValueSet(CDSControllerBase& self, Call& call, bool chronels);
};
