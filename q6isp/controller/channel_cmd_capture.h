// The base layer's remaining rows of the channel group (0x01xx): the sensor's selectable clocks,
// the ISO table, properties and metadata fields, the frame history's capture commands,
// full-resolution capture and capture preparation, and the master/slave synchronisation of
// several cameras.
#pragma once

#include <array>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_values.h"

namespace q6isp::controller::capture_commands {

using Row = CommandRow<CDSControllerBase>;
using Call = CommandCall;
using Handler = Row::Handler;

// Sensor clocks.
int MipiFreqCurrentGet(CDSControllerBase& self, Call& call);
int MipiFrequencyGet(CDSControllerBase& self, Call& call);
int MipiFreqSelect(CDSControllerBase& self, Call& call);
int MipiFrequencyTotalGet(CDSControllerBase& self, Call& call);
int PixFreqCurrentGet(CDSControllerBase& self, Call& call);
int PixFrequencyGet(CDSControllerBase& self, Call& call);
int PixFreqSelect(CDSControllerBase& self, Call& call);
int ChargePumpFrequencyTotalGet(CDSControllerBase& self, Call& call);
int ChargePumpFreqCurrentGet(CDSControllerBase& self, Call& call);
int ChargePumpFrequencyGet(CDSControllerBase& self, Call& call);
int ChargePumpFreqSelect(CDSControllerBase& self, Call& call);
int AgileFreqArrayCurrentSet(CDSControllerBase& self, Call& call);
int AgileFreqArrayCurrentGet(CDSControllerBase& self, Call& call);
int AgileFreqArrayTotalGet(CDSControllerBase& self, Call& call);
int LpdpFrequencyGet(CDSControllerBase& self, Call& call);
int LpdpEqualization(CDSControllerBase& self, Call& call);
int LpdpEqualizationCoefficientsGet(CDSControllerBase& self, Call& call);

// Properties, calibration and metadata.
int IsoParamsSet(CDSControllerBase& self, Call& call);
int IsoParamsGet(CDSControllerBase& self, Call& call);
int ErrCountGet(CDSControllerBase& self, Call& call);
int PropertyWrite(CDSControllerBase& self, Call& call);
int PropertyRead(CDSControllerBase& self, Call& call);
int CameraControl(CDSControllerBase& self, Call& call);
int MinimumGainPriorityEnable(CDSControllerBase& self, Call& call);
int AlignmentCalSet(CDSControllerBase& self, Call& call);
int ApsRecalSet(CDSControllerBase& self, Call& call);
int OisExtendedStrokeSet(CDSControllerBase& self, Call& call);
int LscPolynomialCoeffGet(CDSControllerBase& self, Call& call);
int MetaDataDebugInfoEnable(CDSControllerBase& self, Call& call);
int MetaDataEnable(CDSControllerBase& self, Call& call);
int SetMetaDataRequired(CDSControllerBase& self, Call& call);
int MetaDataSectionReset(CDSControllerBase& self, Call& call);
int OutOfBoundDepthEnable(CDSControllerBase& self, Call& call);
int AeEvMinusEnable(CDSControllerBase& self, Call& call);

// Frame history.
int ChronelDepthSet(CDSControllerBase& self, Call& call);
int ChronelCaptureNow(CDSControllerBase& self, Call& call);
int ChronelAttachOldFrame(CDSControllerBase& self, Call& call);
int ChronelSuspendQueue(CDSControllerBase& self, Call& call);
int ChronelPtsRangeGet(CDSControllerBase& self, Call& call);

// Capture.
int QuadraFullResCaptureEnable(CDSControllerBase& self, Call& call);
int QuadraFullResCaptureConfig(CDSControllerBase& self, Call& call);
int CaptureNow(CDSControllerBase& self, Call& call);
int CapturePrepare(CDSControllerBase& self, Call& call);

// Multi-camera synchronisation.
int MultiCamEnable(CDSControllerBase& self, Call& call);
int MsSyncSet(CDSControllerBase& self, Call& call);
int MsSelectMaster(CDSControllerBase& self, Call& call);
int FrameSkippingRatio(CDSControllerBase& self, Call& call);
int MinFrameSkippingRatio(CDSControllerBase& self, Call& call);

using namespace q6isp::wire;
template <typename Record>
consteval Row CaptureRow(uint16_t id, Handler handler, const char* trace = nullptr) {
  return Row<Record, CDSControllerBase>(id, handler, trace);
}

inline constexpr std::array kRows{
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_MIPI_FREQ_CURRENT_GET,
                                          MipiFreqCurrentGet),
    CaptureRow<sCIspCmdChFrequencyGet>(CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_GET, MipiFrequencyGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(
        CISP_CMD_CH_CAMERA_MIPI_FREQ_SELECT, MipiFreqSelect,
        "[%s] CH = 0x%x   MIPI FREQ Set [%u] in config [%u/%u] %s\n"),
    CaptureRow<sCIspCmdChIsoParams>(CISP_CMD_CH_ISO_PARAMS_SET, IsoParamsSet),
    CaptureRow<sCIspCmdChIsoParams>(CISP_CMD_CH_ISO_PARAMS_GET, IsoParamsGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_PIX_FREQ_CURRENT_GET,
                                          PixFreqCurrentGet),
    CaptureRow<sCIspCmdChFrequencyGet>(CISP_CMD_CH_CAMERA_PIX_FREQUENCY_GET, PixFrequencyGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, PixFreqSelect),
    CaptureRow<sCIspCmdChErrCountGet>(CISP_CMD_CH_CAMERA_ERR_COUNT_GET, ErrCountGet),
    CaptureRow<sCIspCmdChProperty>(CISP_CMD_CH_PROPERTY_WRITE, PropertyWrite,
                                   "[%s] CH = 0x%x   Property Write [0x%x = 0x%x] %s\n"),
    CaptureRow<sCIspCmdChProperty>(CISP_CMD_CH_PROPERTY_READ, PropertyRead),
    CaptureRow<sCIspCmdChMetaDataDebugInfoEnable>(CISP_CMD_CH_META_DATA_DEBUG_INFO_ENABLE,
                                                  MetaDataDebugInfoEnable),
    CaptureRow<sCIspCmdChMetaDataEnable>(CISP_CMD_CH_META_DATA_ENABLE, MetaDataEnable),
    CaptureRow<sCIspCmdChSizedData>(CISP_CMD_CH_CAMERA_ALIGNMENT_CAL_SET, AlignmentCalSet),
    CaptureRow<sCIspCmdChChronelDepthSet>(CISP_CMD_CH_CHRONEL_DEPTH_SET, ChronelDepthSet,
                                          "[%s] CH = 0x%x   Chronel Depth Set [%u %u] %s\n"),
    CaptureRow<sCIspCmdChChronelCaptureNow>(
        CISP_CMD_CH_CHRONEL_CAPTURE_NOW, ChronelCaptureNow,
        "[%s] CH = 0x%x Chronel retain %u Frames %u mode %u type %u %s\n"),
    CaptureRow<sCIspCmdChValue<uint16_t>>(
        CISP_CMD_CH_CHRONEL_ATTACH_OLD_FRAME, ChronelAttachOldFrame,
        "[%s] CH = 0x%x   Chronel Attach Raw/Meta  [%u] %s\n"),
    CaptureRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_MULTI_CAM_ENABLE, MultiCamEnable),
    CaptureRow<sCIspCmdChValue<uint16_t>>(CISP_CMD_CH_QUDRA_FULL_RES_CAPTURE_ENABLE,
                                          QuadraFullResCaptureEnable),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAPTURE_NOW, CaptureNow),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_TOTAL_GET,
                                          MipiFrequencyTotalGet),
    CaptureRow<sCIspCmdChValue<uint16_t>>(CISP_CMD_CH_AE_EV_MINUS_ENABLE, AeEvMinusEnable),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_COMMAND_CAPTURE_PREPARE, CapturePrepare,
                                          "[%s] CH = 0x%x   Command Prepare [%u] %d\n"),
    CaptureRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_QUADRA_FULL_RES_CAPTURE_CONFIG,
                                         QuadraFullResCaptureConfig),
    CaptureRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_OIS_EXTENDED_STROKE_SET,
                                         OisExtendedStrokeSet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_MS_SYNC_SET, MsSyncSet,
                                          "[%s] CH = 0x%x MS_SYNC_SET mode [%u] %s\n"),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_MS_SELECT_MASTER, MsSelectMaster,
                                          "[%s] CH = 0x%x Select Master [%u] %s\n"),
    CaptureRow<sCIspCmdChValue<uint32_t>>(
        CISP_CMD_CH_FRAME_SKIPPING_RATIO, FrameSkippingRatio,
        "[%s] CH = 0x%x Frame Skipping Ratio Master [%u] %s\n"),
    CaptureRow<sCIspCmdChSizedData>(CISP_CMD_CH_CAMERA_APS_RECAL_SET, ApsRecalSet),
    CaptureRow<sCIspCmdChProperty>(CISP_CMD_CH_CAMERA_CONTROL, CameraControl,
                                   "[%s] CH = 0x%x   Camera Control  [0x%x = 0x%x] %s\n"),
    CaptureRow<sCIspCmdChLscPolynomialCoeffGet>(CISP_CMD_CH_LSC_POLYNOMIAL_COEFF_GET,
                                                LscPolynomialCoeffGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQUENCY_TOTAL_GET,
                                          ChargePumpFrequencyTotalGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQ_CURRENT_GET,
                                          ChargePumpFreqCurrentGet),
    CaptureRow<sCIspCmdChFrequencyGet>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQUENCY_GET,
                                       ChargePumpFrequencyGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(
        CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQ_SELECT, ChargePumpFreqSelect,
        "[%s] CH = 0x%x   ChargePump Freq Set [%u] in config [%u/%u] %s\n"),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_MS_MINIMUM_GAIN_PRIORITY_ENABLE,
                                          MinimumGainPriorityEnable,
                                          "[%s] CH = 0x%x MS MinGain Priority [%u] %s\n"),
    CaptureRow<sCIspCmdChLpdpEqualization>(CISP_CMD_CH_LPDP_EQUALIZTION, LpdpEqualization),
    CaptureRow<sCIspCmdChLpdpEqualizationCoefficients>(CISP_CMD_CH_LPDP_EQUALIZTION_COE_GET,
                                                       LpdpEqualizationCoefficientsGet),
    CaptureRow<sCIspCmdChSetMetaDataRequired>(CISP_CMD_CH_SET_META_DATA_REQUIRED,
                                              SetMetaDataRequired),
    CaptureRow<sCIspCmdChValue<uint16_t>>(CISP_CMD_CH_CHRONEL_SUSPEND_QUEUE, ChronelSuspendQueue,
                                          "[%s] CH = 0x%x   Chronel Suspend Queue [%u] %s\n"),
    CaptureRow<sCIspCmdChChronelPtsRangeGet>(CISP_CMD_CH_CHRONEL_PTS_RANGE_GET,
                                             ChronelPtsRangeGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(
        CISP_CMD_CH_MIN_FRAME_SKIPPING_RATIO, MinFrameSkippingRatio,
        "[%s] CH = 0x%x Min Frame Skipping Ratio Master [%u] %s\n"),
    CaptureRow<sCIspControllerCmdHdrCh>(CISP_CMD_CH_META_DATA_SECTION_RESET, MetaDataSectionReset),
    CaptureRow<sCIspCmdChCameraAgileFreqArraySet>(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_SET,
                                                  AgileFreqArrayCurrentSet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_GET,
                                          AgileFreqArrayCurrentGet),
    CaptureRow<sCIspCmdChValue<uint32_t>>(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_TOTAL_GET,
                                          AgileFreqArrayTotalGet),
    CaptureRow<sCIspCmdChLpdpFrequencyGet>(CISP_CMD_CH_CAMERA_LPDP_FREQUENCY_GET,
                                           LpdpFrequencyGet),
    CaptureRow<sCIspCmdChValue<uint8_t>>(CISP_CMD_CH_OUT_OF_BOUND_DEPTH_ENABLE,
                                         OutOfBoundDepthEnable),
};

}  // namespace q6isp::controller::capture_commands
