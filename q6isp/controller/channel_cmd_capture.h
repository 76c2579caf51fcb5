// The base layer's remaining rows of the channel group (0x01xx): the sensor's selectable clocks,
// the ISO table, properties and metadata fields, the frame history's capture commands,
// full-resolution capture and capture preparation, and the master/slave synchronisation of
// several cameras.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/family_rows.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"

struct SyncCommands {
  using Row = q6isp::controller::CommandRow<CDSControllerBase>;
  using Call = q6isp::controller::CommandCall;
  using Handler = Row::Handler;

  // Sensor clocks.
  static int MipiFreqCurrentGet(CDSControllerBase& self, Call& call);
  static int MipiFrequencyGet(CDSControllerBase& self, Call& call);
  static int MipiFreqSelect(CDSControllerBase& self, Call& call);
  static int MipiFrequencyTotalGet(CDSControllerBase& self, Call& call);
  static int PixFreqCurrentGet(CDSControllerBase& self, Call& call);
  static int PixFrequencyGet(CDSControllerBase& self, Call& call);
  static int PixFreqSelect(CDSControllerBase& self, Call& call);
  static int ChargePumpFrequencyTotalGet(CDSControllerBase& self, Call& call);
  static int ChargePumpFreqCurrentGet(CDSControllerBase& self, Call& call);
  static int ChargePumpFrequencyGet(CDSControllerBase& self, Call& call);
  static int ChargePumpFreqSelect(CDSControllerBase& self, Call& call);
  static int AgileFreqArrayCurrentSet(CDSControllerBase& self, Call& call);
  static int AgileFreqArrayCurrentGet(CDSControllerBase& self, Call& call);
  static int AgileFreqArrayTotalGet(CDSControllerBase& self, Call& call);
  static int LpdpFrequencyGet(CDSControllerBase& self, Call& call);
  static int LpdpEqualization(CDSControllerBase& self, Call& call);
  static int LpdpEqualizationCoefficientsGet(CDSControllerBase& self, Call& call);

  // Properties, calibration and metadata.
  static int IsoParamsSet(CDSControllerBase& self, Call& call);
  static int IsoParamsGet(CDSControllerBase& self, Call& call);
  static int ErrCountGet(CDSControllerBase& self, Call& call);
  static int PropertyWrite(CDSControllerBase& self, Call& call);
  static int PropertyRead(CDSControllerBase& self, Call& call);
  static int CameraControl(CDSControllerBase& self, Call& call);
  static int MinimumGainPriorityEnable(CDSControllerBase& self, Call& call);
  static int AlignmentCalSet(CDSControllerBase& self, Call& call);
  static int ApsRecalSet(CDSControllerBase& self, Call& call);
  static int OisExtendedStrokeSet(CDSControllerBase& self, Call& call);
  static int LscPolynomialCoeffGet(CDSControllerBase& self, Call& call);
  static int MetaDataDebugInfoEnable(CDSControllerBase& self, Call& call);
  static int MetaDataEnable(CDSControllerBase& self, Call& call);
  static int SetMetaDataRequired(CDSControllerBase& self, Call& call);
  static int MetaDataSectionReset(CDSControllerBase& self, Call& call);
  static int OutOfBoundDepthEnable(CDSControllerBase& self, Call& call);
  static int AeEvMinusEnable(CDSControllerBase& self, Call& call);

  // Frame history.
  static int ChronelDepthSet(CDSControllerBase& self, Call& call);
  static int ChronelCaptureNow(CDSControllerBase& self, Call& call);
  static int ChronelAttachOldFrame(CDSControllerBase& self, Call& call);
  static int ChronelSuspendQueue(CDSControllerBase& self, Call& call);
  static int ChronelPtsRangeGet(CDSControllerBase& self, Call& call);

  // Capture.
  static int QuadraFullResCaptureEnable(CDSControllerBase& self, Call& call);
  static int QuadraFullResCaptureConfig(CDSControllerBase& self, Call& call);
  static int CaptureNow(CDSControllerBase& self, Call& call);
  static int CapturePrepare(CDSControllerBase& self, Call& call);

  // Multi-camera synchronisation.
  static int MultiCamEnable(CDSControllerBase& self, Call& call);
  static int MsSyncSet(CDSControllerBase& self, Call& call);
  static int MsSelectMaster(CDSControllerBase& self, Call& call);
  static int FrameSkippingRatio(CDSControllerBase& self, Call& call);
  static int MinFrameSkippingRatio(CDSControllerBase& self, Call& call);

  static constexpr std::array kRows{
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_MIPI_FREQ_CURRENT_GET, MipiFreqCurrentGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFrequencyGet>(
          q6isp::wire::CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_GET, MipiFrequencyGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_MIPI_FREQ_SELECT, MipiFreqSelect,
          "[%s] CH = 0x%x   MIPI FREQ Set [%u] in config [%u/%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChIsoParams>(
          q6isp::wire::CISP_CMD_CH_ISO_PARAMS_SET, IsoParamsSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChIsoParams>(
          q6isp::wire::CISP_CMD_CH_ISO_PARAMS_GET, IsoParamsGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_PIX_FREQ_CURRENT_GET, PixFreqCurrentGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFrequencyGet>(
          q6isp::wire::CISP_CMD_CH_CAMERA_PIX_FREQUENCY_GET, PixFrequencyGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, PixFreqSelect),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChErrCountGet>(
          q6isp::wire::CISP_CMD_CH_CAMERA_ERR_COUNT_GET, ErrCountGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChProperty>(
          q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, PropertyWrite,
          "[%s] CH = 0x%x   Property Write [0x%x = 0x%x] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChProperty>(
          q6isp::wire::CISP_CMD_CH_PROPERTY_READ, PropertyRead),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChMetaDataDebugInfoEnable>(
          q6isp::wire::CISP_CMD_CH_META_DATA_DEBUG_INFO_ENABLE, MetaDataDebugInfoEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChMetaDataEnable>(
          q6isp::wire::CISP_CMD_CH_META_DATA_ENABLE, MetaDataEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChSizedData>(
          q6isp::wire::CISP_CMD_CH_CAMERA_ALIGNMENT_CAL_SET, AlignmentCalSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChChronelDepthSet>(
          q6isp::wire::CISP_CMD_CH_CHRONEL_DEPTH_SET, ChronelDepthSet,
          "[%s] CH = 0x%x   Chronel Depth Set [%u %u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChChronelCaptureNow>(
          q6isp::wire::CISP_CMD_CH_CHRONEL_CAPTURE_NOW, ChronelCaptureNow,
          "[%s] CH = 0x%x Chronel retain %u Frames %u mode %u type %u %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_CHRONEL_ATTACH_OLD_FRAME, ChronelAttachOldFrame,
          "[%s] CH = 0x%x   Chronel Attach Raw/Meta  [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_MULTI_CAM_ENABLE, MultiCamEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_QUDRA_FULL_RES_CAPTURE_ENABLE, QuadraFullResCaptureEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAPTURE_NOW, CaptureNow),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_TOTAL_GET, MipiFrequencyTotalGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_AE_EV_MINUS_ENABLE, AeEvMinusEnable),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_COMMAND_CAPTURE_PREPARE, CapturePrepare,
          "[%s] CH = 0x%x   Command Prepare [%u] %d\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_QUADRA_FULL_RES_CAPTURE_CONFIG, QuadraFullResCaptureConfig),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_OIS_EXTENDED_STROKE_SET, OisExtendedStrokeSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_MS_SYNC_SET, MsSyncSet,
          "[%s] CH = 0x%x MS_SYNC_SET mode [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_MS_SELECT_MASTER, MsSelectMaster,
          "[%s] CH = 0x%x Select Master [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_FRAME_SKIPPING_RATIO, FrameSkippingRatio,
          "[%s] CH = 0x%x Frame Skipping Ratio Master [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChSizedData>(
          q6isp::wire::CISP_CMD_CH_CAMERA_APS_RECAL_SET, ApsRecalSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChProperty>(
          q6isp::wire::CISP_CMD_CH_CAMERA_CONTROL, CameraControl,
          "[%s] CH = 0x%x   Camera Control  [0x%x = 0x%x] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChLscPolynomialCoeffGet>(
          q6isp::wire::CISP_CMD_CH_LSC_POLYNOMIAL_COEFF_GET, LscPolynomialCoeffGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQUENCY_TOTAL_GET,
          ChargePumpFrequencyTotalGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQ_CURRENT_GET, ChargePumpFreqCurrentGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChFrequencyGet>(
          q6isp::wire::CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQUENCY_GET, ChargePumpFrequencyGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQ_SELECT, ChargePumpFreqSelect,
          "[%s] CH = 0x%x   ChargePump Freq Set [%u] in config [%u/%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_MS_MINIMUM_GAIN_PRIORITY_ENABLE, MinimumGainPriorityEnable,
          "[%s] CH = 0x%x MS MinGain Priority [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChLpdpEqualization>(
          q6isp::wire::CISP_CMD_CH_LPDP_EQUALIZTION, LpdpEqualization),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChLpdpEqualizationCoefficients>(
          q6isp::wire::CISP_CMD_CH_LPDP_EQUALIZTION_COE_GET, LpdpEqualizationCoefficientsGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChSetMetaDataRequired>(
          q6isp::wire::CISP_CMD_CH_SET_META_DATA_REQUIRED, SetMetaDataRequired),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint16_t>>(
          q6isp::wire::CISP_CMD_CH_CHRONEL_SUSPEND_QUEUE, ChronelSuspendQueue,
          "[%s] CH = 0x%x   Chronel Suspend Queue [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChChronelPtsRangeGet>(
          q6isp::wire::CISP_CMD_CH_CHRONEL_PTS_RANGE_GET, ChronelPtsRangeGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_MIN_FRAME_SKIPPING_RATIO, MinFrameSkippingRatio,
          "[%s] CH = 0x%x Min Frame Skipping Ratio Master [%u] %s\n"),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspControllerCmdHdrCh>(
          q6isp::wire::CISP_CMD_CH_META_DATA_SECTION_RESET, MetaDataSectionReset),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChCameraAgileFreqArraySet>(
          q6isp::wire::CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_SET, AgileFreqArrayCurrentSet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_GET, AgileFreqArrayCurrentGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint32_t>>(
          q6isp::wire::CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_TOTAL_GET, AgileFreqArrayTotalGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChLpdpFrequencyGet>(
          q6isp::wire::CISP_CMD_CH_CAMERA_LPDP_FREQUENCY_GET, LpdpFrequencyGet),
      q6isp::controller::FamilyRow<q6isp::wire::sCIspCmdChValue<uint8_t>>(
          q6isp::wire::CISP_CMD_CH_OUT_OF_BOUND_DEPTH_ENABLE, OutOfBoundDepthEnable),
  };

 private:
  /// Modes 0, 3 and 4 of the synchronisation command, and modes 1 and 2.
  static int SyncOff(CDSControllerBase& self, Call& call, uint32_t mode);
  static int SyncOn(CDSControllerBase& self, Call& call, uint32_t mode);
};
