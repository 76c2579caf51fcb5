#include "rig/fuzz/camera_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/awb_focus_ext_commands.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/block_commands.h"
#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/camera_service_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/channel_focus_commands.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/exposure_ext_commands.h"
#include "q6isp/wire/face_detection_commands.h"
#include "q6isp/wire/flash_commands.h"
#include "q6isp/wire/general_process_commands.h"
#include "q6isp/wire/lens_position_commands.h"
#include "q6isp/wire/lens_shading.h"
#include "q6isp/wire/multicam_session.h"
#include "q6isp/wire/multicam_session_status.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/platform_commands.h"
#include "q6isp/wire/projector_commands.h"
#include "q6isp/wire/q8_channel_commands.h"
#include "q6isp/wire/sensor_commands.h"
#include "q6isp/wire/stat_window_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "q6isp/wire/vio.h"
#include "q6isp/wire/white_balance_commands.h"
#include "q6isp/wire/zoom_commands.h"

namespace rig::camera_records {
namespace {

using namespace q6isp::wire;

/// Changes the record's first sizeof(Record) bytes as `Record`.
template <typename Record, typename Change>
void Edit(std::span<std::byte> bytes, Change change) {
  std::optional<Record> record = base::Load<Record>(bytes);
  if (!record) return;
  change(*record);
  (void)base::Store(bytes, *record);
}

/// Board 174's wide camera: configuration 8 at table A's pixel frequency.
constexpr uint32_t kWideConfiguration = 8;
constexpr uint32_t kWidePixelFrequency = 1;
constexpr uint32_t kWideWidth = 2112, kWideHeight = 1512, kWideStride = 4224;
/// The wide camera's address on its bus, and a register of its identity.
constexpr uint32_t kWideChipAddress = 0x10;
constexpr uint32_t kIdentityRegister = 0x0016;
/// What the host's files and frames take of the block.
constexpr uint32_t kFileBytes = 4096;

void FillConfigurationSelect(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdChValue<uint32_t>>(bytes, [](auto& r) { r.value = kWideConfiguration; });
}

void FillPixelFrequency(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdChValue<uint32_t>>(bytes, [](auto& r) { r.value = kWidePixelFrequency; });
}

void FillI2c(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdChI2C>(bytes, [](auto& r) {
    r.deviceAddress = kWideChipAddress;
    r.subAddress = kIdentityRegister;
    r.subAddressLength = 2;
    r.dataLength = 1;
  });
}

void FillPoolReport(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdChBufferPoolInfoGet>(
      bytes, [](auto& r) { r.count = uint32_t{sCIspCmdChBufferPoolInfoGet::kMaxEntries}; });
}

void FillClock(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<ClockSetCommand>(bytes, [](auto& r) { r.hz = uint64_t{24'000'000}; });
}

void FillClockPair(std::span<std::byte> bytes, const HostPlaces&) {
  // The host's counter and the camera's, read at one instant.
  Edit<ClockPairCommand>(bytes, [](auto& r) {
    r.first = uint64_t{1'000'000};
    r.second = uint64_t{24'000'000};
  });
}

void FillEnable(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<WordCommand>(bytes, [](auto& r) { r.value = 1u; });
}

void FillPreviewRate(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<PreviewFrameRateCommand>(bytes, [](auto& r) { r.frame_rate = uint16_t{30 << 8}; });
}

void FillNeuralRings(std::span<std::byte> bytes, const HostPlaces& places) {
  Edit<IpcEndpointCommand>(bytes, [&](auto& r) { r.rings = places.neural; });
}

void FillMotionRings(std::span<std::byte> bytes, const HostPlaces& places) {
  Edit<AopEndpointCommand>(bytes, [&](auto& r) { r.rings = places.motion[0]; });
}

void FillMotionRate(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<WordCommand>(bytes, [](auto& r) { r.value = 5'000u; });
}

void FillSpmi(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<SpmiAccessCommand>(bytes, [](auto& r) {
    r.address = uint16_t{0x0100};
    r.address_length = 2;
    r.data_length = 1;
  });
}

void FillSetFile(std::span<std::byte> bytes, const HostPlaces& places) {
  Edit<sCIspCmdChSetFileLoad>(bytes, [&](auto& r) {
    r.address = places.block;
    r.size = std::min(kFileBytes, places.block_size);
  });
}

void FillDataFile(std::span<std::byte> bytes, const HostPlaces& places) {
  Edit<sCIspCmdChDataFileLoad>(bytes, [&](auto& r) {
    r.address = places.block;
    r.size = std::min(kFileBytes, places.block_size);
  });
}

void FillDataFiles(std::span<std::byte> bytes, const HostPlaces& places) {
  Edit<sCIspCmdChDataFileMultipleLoad>(bytes, [&](auto& r) {
    r.count = 1u;
    r.entries[0].address = places.block;
    r.entries[0].size = std::min(kFileBytes, places.block_size);
  });
}

void FillReplay(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdChReplay>(bytes, [](auto& r) {
    constexpr char kName[] = "replay/frame0.raw";
    std::memcpy(r.fileName, kName, sizeof(kName));
    r.inputOption = 1u;
  });
}

void FillSession(std::span<std::byte> bytes, const HostPlaces&) {
  // The two cameras of board 174, one synchronised group.
  Edit<sCIspCmdMultiCamSessionCreate>(bytes, [](auto& r) {
    r.numCh = uint16_t{2};
    r.chMask = uint16_t{0x5};
    r.numGrps = uint16_t{1};
    r.groups[0].numChInGrp = uint16_t{2};
    r.groups[0].chMaskInGrp = uint16_t{0x5};
  });
}

void FillMultiCamZoom(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdMultiCamZoom>(bytes, [](auto& r) {
    r.count = uint16_t{1};
    r.entries[0].zoomMain = uint16_t{1024};
    r.entries[0].zoomAux = uint16_t{1024};
    r.entries[0].zoomYcc = uint16_t{1024};
  });
}

void FillZoom(std::span<std::byte> bytes, const HostPlaces&) {
  Edit<sCIspCmdChZoomFactorSet>(bytes, [](auto& r) { r.zoomFactor = uint16_t{1024}; });
}

void FillOutput(std::span<std::byte> bytes, const HostPlaces&) {
  // One plane of the wide camera's raw line, as the host's driver asks for its copy.
  Edit<sCIspCmdChOutputConfigSet>(bytes, [](auto& r) {
    r.width = kWideWidth;
    r.height = kWideHeight;
    r.format = 1u;
    r.strides[0] = kWideStride;
    r.bufferHeight = kWideHeight;
    r.bufferWidth = kWideWidth;
  });
}

template <typename Record>
constexpr CameraRecord Of(uint16_t id, Fill fill = nullptr) {
  return {id, static_cast<uint32_t>(sizeof(Record)), !IsSystemCommand(id), fill};
}

constexpr auto kRecords = std::to_array<CameraRecord>({
    Of<StartStopCommand>(CISP_CMD_START),
    Of<StartStopCommand>(CISP_CMD_STOP),
    Of<CommandHeader>(CISP_CMD_RESET),
    Of<ConfigGetCommand>(CISP_CMD_CONFIG_GET),
    Of<PrintEnableCommand>(CISP_CMD_PRINT_ENABLE),
    Of<CommandHeader>(CISP_CMD_REG_FILE_LOAD),
    Of<BuildInfoCommand>(CISP_CMD_BUILDINFO),
    Of<CommandHeader>(CISP_CMD_TIMEPROFILE_START),
    Of<CommandHeader>(CISP_CMD_TIMEPROFILE_STOP),
    Of<CommandHeader>(CISP_CMD_TIMEPROFILE_SHOW),
    Of<CommandHeader>(CISP_CMD_DMAINFO_SHOW),
    Of<ClockSetCommand>(CISP_CMD_CLOCK_SET, FillClock),
    Of<ClockPairCommand>(CISP_CMD_PELLUM2_CLOCK_SET, FillClockPair),
    Of<FrameCoalesceCommand>(CISP_CMD_FRAME_COALESCE_FREQ_SET),
    Of<RunModeCommand>(CISP_CMD_FW_RUN_MODE),
    Of<BesParametersCommand>(CISP_CMD_GET_BES_PARA),
    Of<CommandHeader>(CISP_CMD_POWER_DOWN),
    Of<PmuBaseCommand>(CISP_CMD_SET_ISP_PMU_BASE),
    Of<WordCommand>(CISP_CMD_SET_ISP_RPC_CHECK_CMD),
    Of<WordCommand>(CISP_CMD_RPC_ENABLE, FillEnable),
    Of<FlickerFrequencyCommand>(CISP_CMD_FLICKER_FREQ_SET),
    Of<PreviewFrameRateCommand>(CISP_CMD_PREVIEW_FRAME_RATE_SET, FillPreviewRate),
    Of<PlatformInfoCommand>(CISP_CMD_PLATFORM_INFO),
    Of<CommandHeader>(CISP_CMD_BOOT),
    Of<CommandHeader>(CISP_CMD_PING),
    Of<ConfigGetExtCommand>(CISP_CMD_CONFIG_GET_EXT),
    Of<WordCommand>(CISP_CMD_POWER_DEVICE_ON),
    Of<WordCommand>(CISP_CMD_POWER_DEVICE_OFF),
    Of<PmpControlCommand>(CISP_CMD_PMP_CTRL_SET),
    Of<WordCommand>(CISP_CMD_TRACE_ENABLE),
    Of<StatsMasterCommand>(CISP_CMD_STATS_MASTER_SET),
    Of<WordCommand>(CISP_CMD_IR_RGB_STEREO_DEPTH_ENABLE),
    Of<IspClockCommand>(CISP_CMD_ISP_CLOCK_SET),
    Of<CommandHeader>(CISP_CMD_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RESET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_STANDBY),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BUFFER_RETURN),
    Of<sCIspCmdChCameraConfigGet>(CISP_CMD_CH_CAMERA_CONFIG_CURRENT_GET),
    Of<sCIspCmdChCameraConfigGet>(CISP_CMD_CH_CAMERA_CONFIG_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_CONFIG_SELECT, FillConfigurationSelect),
    Of<sCIspCmdChRawFrameProcess>(CISP_CMD_CH_RAW_FRAME_PROCESS),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RAW_FRAME_PROCESS_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP),
    Of<sCIspCmdChI2C>(CISP_CMD_CH_I2C_READ, FillI2c),
    Of<sCIspCmdChI2C>(CISP_CMD_CH_I2C_WRITE, FillI2c),
    Of<sCIspCmdChInfoGet>(CISP_CMD_CH_INFO_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BUFFER_RECYCLE_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BUFFER_RECYCLE_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BUFFER_RECYCLE_STOP),
    Of<sCIspCmdChSetFileLoad>(CISP_CMD_CH_SET_FILE_LOAD, FillSetFile),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAPTURE_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RAW_FRAME_PROCESS_GO),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_EDGE_MAP_CONFIG_GET),
    Of<sCIspCmdChSifPixelFormatSet>(CISP_CMD_CH_SIF_PIXEL_FORMAT_SET),
    Of<sCIspCmdChBufferPoolInfoGet>(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, FillPoolReport),
    Of<sCIspCmdChBufferPoolInfoSet>(CISP_CMD_CH_BUFFER_POOL_CONFIG_SET),
    Of<sCIspCmdChDataFileLoad>(CISP_CMD_CH_DATA_FILE_LOAD, FillDataFile),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_MIPI_FREQ_CURRENT_GET),
    Of<sCIspCmdChFrequencyGet>(CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_MIPI_FREQ_SELECT),
    Of<sCIspCmdChIsoParams>(CISP_CMD_CH_ISO_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ISO_PARAMS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_PIX_FREQ_CURRENT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_PIX_FREQUENCY_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, FillPixelFrequency),
    Of<sCIspCmdChErrCountGet>(CISP_CMD_CH_CAMERA_ERR_COUNT_GET),
    Of<sCIspCmdChProperty>(CISP_CMD_CH_PROPERTY_WRITE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROPERTY_READ),
    Of<sCIspCmdChMetaDataDebugInfoEnable>(CISP_CMD_CH_META_DATA_DEBUG_INFO_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LOCAL_RAW_BUFFER_ENABLE),
    Of<sCIspCmdChMetaDataEnable>(CISP_CMD_CH_META_DATA_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_ALIGNMENT_CAL_SET),
    Of<sCIspCmdChChronelDepthSet>(CISP_CMD_CH_CHRONEL_DEPTH_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_CONFIG_FLUSH),
    Of<sCIspCmdChChronelCaptureNow>(CISP_CMD_CH_CHRONEL_CAPTURE_NOW),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CHRONEL_ATTACH_OLD_FRAME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MULTI_CAM_ENABLE),
    Of<sCIspCmdChGeneralProcess>(CISP_CMD_CH_GENERAL_PROCESS),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DSC_STREAMING_MODE_SET),
    Of<sCIspCmdChGeneralProcessStart>(CISP_CMD_CH_GENERAL_PROCESS_START),
    Of<sCIspCmdChGeneralProcessStop>(CISP_CMD_CH_GENERAL_PROCESS_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_QUDRA_FULL_RES_CAPTURE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAPTURE_NOW),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_MIPI_FREQUENCY_TOTAL_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_EV_MINUS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COMMAND_CAPTURE_PREPARE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_QUADRA_FULL_RES_CAPTURE_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_EXTENDED_STROKE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MS_SYNC_SET),
    Of<sCIspCmdChGeneralProcessGenericRequest>(CISP_CMD_CH_GENERAL_PROCESS_GENERIC_REQUEST),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MS_SELECT_MASTER),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SBS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FRAME_SKIPPING_RATIO),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_APS_RECAL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SLAVE_CAMERA_PROCESSING_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MULTI_BIT_ENABLE_SET),
    Of<sCIspCmdChCaptureConfig>(CISP_CMD_CH_CAPTURE_CONFIG),
    Of<sCIspCmdChProperty>(CISP_CMD_CH_CAMERA_CONTROL),
    Of<sCIspCmdChLscPolynomialCoeffGet>(CISP_CMD_CH_LSC_POLYNOMIAL_COEFF_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQUENCY_TOTAL_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQ_CURRENT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQUENCY_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_CHARGEPUMP_FREQ_SELECT),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MS_MINIMUM_GAIN_PRIORITY_ENABLE),
    Of<sCIspCmdChValidateConfig>(CISP_CMD_CH_VALIDATE_CONFIG),
    Of<sCIspCmdChDeviceNVMGet>(CISP_CMD_CH_DEVICE_NVM_GET),
    Of<sCIspCmdChSysCfgKeySet>(CISP_CMD_CH_SYSCFG_KEY_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_PROCESSING_CONFIG),
    Of<sCIspCmdChLpdpEqualization>(CISP_CMD_CH_LPDP_EQUALIZTION),
    Of<sCIspCmdChLpdpEqualizationCoefficients>(CISP_CMD_CH_LPDP_EQUALIZTION_COE_GET),
    Of<sCIspCmdChReplay>(CISP_CMD_CH_REPLAY, FillReplay),
    Of<sCIspCmdChSetMetaDataRequired>(CISP_CMD_CH_SET_META_DATA_REQUIRED),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CHRONEL_SUSPEND_QUEUE),
    Of<sCIspCmdChChronelPtsRangeGet>(CISP_CMD_CH_CHRONEL_PTS_RANGE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RAW_FRAME_PROCESS_STILL_FLOW),
    Of<sCIspCmdChDataFileMultipleLoad>(CISP_CMD_CH_DATA_FILE_MULTIPLE_LOAD, FillDataFiles),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MIN_FRAME_SKIPPING_RATIO),
    Of<sCIspCmdChDiag>(CISP_CMD_CH_DIAG),
    Of<sCIspCmdChRawBufferCountGet>(CISP_CMD_CH_RAW_BUFFER_COUNT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_META_DATA_SECTION_RESET),
    Of<sCIspCmdChManualControl>(CISP_CMD_CH_ISP_MANUAL_CONTROL_ENABLE),
    Of<sCIspManualControlLTM>(CISP_CMD_CH_ISP_MANUAL_CONTROL_CONFIG),
    Of<sCIspCmdChHwInfoGet>(CISP_CMD_CH_HW_INFO_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BUFFER_POOL_RETURN),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_GENERAL_PROCESS_COMPRESS_CONFIG),
    Of<sCIspCmdChCameraAgileFreqArraySet>(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_CURRENT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_AGILE_FREQ_ARRAY_TOTAL_GET),
    Of<sCIspCmdChLpdpFrequencyGet>(CISP_CMD_CH_CAMERA_LPDP_FREQUENCY_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_YUV_REPLAY_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OUT_OF_BOUND_DEPTH_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_REPLAY_SIFDMA_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_AGC_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_BIAS_EXPOSURE_GET),
    Of<sCIspCmdChAEBiasExposureSet>(CISP_CMD_CH_AE_BIAS_EXPOSURE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_CLIP_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_CLIP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_INTEGRATION_TIME_MAX_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_INTEGRATION_TIME_MAX_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_INTEGRATION_TIME_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_NOISE_REDUCTION_CONTROL_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_NOISE_REDUCTION_CONTROL_PARAM_SET),
    Of<sCIspCmdChAEParamGet>(CISP_CMD_CH_AE_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_PRE_FRAME_RATE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_PRE_FRAME_RATE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_RED_EYE_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_RED_EYE_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SPEED_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SPEED_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STABILITY_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STABILITY_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STROBE_PARAM_GET),
    Of<sCIspCmdChAEStrobeParamSet>(CISP_CMD_CH_AE_STROBE_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_WINDOW_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SDGC_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_DGC_PARAM_SET),
    Of<sCIspCmdChAELuxCalcParamsSet>(CISP_CMD_CH_AE_LUX_CALC_PARAMS_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_TARGET_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_TARGET_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_PREFLASH_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_UPDATE_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STABILITY_TO_STABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STABILITY_TO_STABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SENSOR_INTEGRATION_TIME_MIN_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_MANUAL_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SENSOR_INTEGRATION_TIME_MAX_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_MIN_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_MIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_MAX_WITH_EXP_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_MAX_WITH_EXP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_OFF_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_GAIN_CAP_OFF_SET),
    Of<sCIspCmdChAEBracketingManual>(CISP_CMD_CH_AE_BRACKETING_MANUAL_SET),
    Of<sCIspCmdChAEBracketingModeSet>(CISP_CMD_CH_AE_BRACKETING_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_MODE_GET),
    Of<sCIspCmdChAEPanoLimitSet>(CISP_CMD_CH_AE_PANO_LIMIT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_PANO_MAX_EXP_ADJUSTMENT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_PANO_MAX_EXP_ADJUSTMENT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_EXPOSURE_RATIO_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_EXPOSURE_RATIO_UPDATE_RESUME),
    Of<sCIspCmdChAEIntegrationGainSet>(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_OISPARAMS_SET),
    Of<sCIspCmdChAEEVMinusMinMax>(CISP_CMD_CH_AE_EVMINUS_MINMAX_SET),
    Of<sCIspCmdChAEEVMinusMinMax>(CISP_CMD_CH_AE_EVMINUS_MINMAX_GET),
    Of<sCIspCmdChAEIntegrationTable>(CISP_CMD_CH_AE_INTEGRATION_TABLE_SET),
    Of<sCIspCmdChAEIntegrationTable>(CISP_CMD_CH_AE_INTEGRATION_TABLE_GET),
    Of<sCIspCmdChAEBracketingWaitForFocus>(CISP_CMD_CH_AE_BRACKETING_WAIT_FOR_FOCUS_PARAMS_SET),
    Of<sCIspCmdChAE2WaySpeed>(CISP_CMD_CH_AE_2WAYSPEED_SET),
    Of<sCIspCmdChAE2WaySpeed>(CISP_CMD_CH_AE_2WAYSPEED_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_MS_RATIO_SET),
    Of<sCIspCmdChAEBracketingDualManual>(CISP_CMD_CH_AE_BRACKETING_DUAL_MANUAL_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_DUAL_PARAMS_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_DUAL_OISPARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_CONTROL_BODY_DETECTION),
    Of<sCIspCmdChAEBracketingFocusDelta>(CISP_CMD_CH_AE_BRACKETING_FOCUS_DELTA_SET),
    Of<sCIspCmdChAEBracketingManual>(CISP_CMD_CH_AE_BRACKETING_SDOF_MANUAL_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_SDOF_PARAMS_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_SDOF_OISPARAMS_SET),
    Of<sCIspCmdChAEBracketingDualManual>(CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_MANUAL_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_PARAMS_SET),
    Of<sCIspCmdChAEBracketingParams>(CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_OISPARAMS_SET),
    Of<sCIspCmdChAEBracketingProjectorManual>(CISP_CMD_CH_AE_BRACKETING_PROJECTOR_MANUAL_SET),
    Of<sCIspCmdChAEIntegrationGainProjector>(CISP_CMD_CH_AE_INTEGRATION_GAIN_PROJECTOR_SET),
    Of<sCIspCmdChAEStableGet>(CISP_CMD_CH_AE_STABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SLOW_SYNC_FLASH_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_SLOW_SYNC_FLASH_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STAGE_DETECT_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_STAGE_DETECT_ENABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_FDAE_WEIGHT_MULTIPLIER_SET),
    Of<sCIspCmdChAEProjectorRepeatSequence>(CISP_CMD_CH_AE_PROJECTOR_REPEAT_SEQUENCE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AE_PROJECTOR_REPEAT_SEQUENCE_CANCEL),
    Of<sCIspCmdChUnifiedBracketing>(CISP_CMD_CH_UNIFIED_BRACKETING_PARAMS_SET),
    Of<sCIspCmdChDualUnifiedBracketing>(CISP_CMD_CH_DUAL_UNIFIED_BRACKETING_PARAMS_SET),
    Of<sCIspCmdChMultiUnifiedBracketing>(CISP_CMD_CH_MULTI_UNIFIED_BRACKETING_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_WINDOW_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_CCT_GET),
    Of<sCIspCmdChAWBCCTManual>(CISP_CMD_CH_AWB_CCT_MANUAL),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_CALIB_TABLE_SET),
    Of<sCIspCmdChAWBBracketingParamsSet>(CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_CCM_WARMUP_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_CCM_WARMUP_MATRIX_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_CCM_WARMUP_MATRIX_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_2ND_GAIN_ADAPTIVE_THRESHOLDS_SET),
    Of<sCIspCmdChAWB2ndGainManual>(CISP_CMD_CH_AWB_2ND_GAIN_MANUAL),
    Of<sCIspCmdChAWB2ndGainGet>(CISP_CMD_CH_AWB_2ND_GAIN_GET),
    Of<sCIspCmdChAWBFlashGainSet>(CISP_CMD_CH_AWB_FLASH_GAIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_UPDATE_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AWB_1ST_GAIN_MANUAL),
    Of<sCIspCmdChAWBManualWBGainSet>(CISP_CMD_CH_AWB_MANUAL_WB_GAIN_SET),
    Of<sCIspCmdChAWBManualCCTRangeGet>(CISP_CMD_CH_AWB_MANUAL_CCT_RANGE_GET),
    Of<sCIspCmdChAWBManualColorCalGainSet>(CISP_CMD_CH_AWB_MANUAL_COLORCAL_GAIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_EARLYOUT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_EARLYOUT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_FOCUS_POS_GET),
    Of<sCIspCmdChAFSearchPos>(CISP_CMD_CH_AF_SEARCH_POS_GET),
    Of<sCIspCmdChAFSearchPos>(CISP_CMD_CH_AF_SEARCH_POS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_ONE_SHOT),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_WINDOW_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_UPDATE_RESUME),
    Of<sCIspCmdChAFSoftLanding>(CISP_CMD_CH_AF_SOFTLANDING_SET),
    Of<sCIspCmdChAFSoftLanding>(CISP_CMD_CH_AF_SOFTLANDING_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_HIGH_FRAMERATE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_FOCUSNOWHINTFW_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_FOCUSNOWHINTFW_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_NEWCBAFSTATS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_NEWCBAFSTATS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_FOCUS_RANGE_RESTRICTION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_FOCUS_RANGE_RESTRICTION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_QUADRANE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AF_QUADRANE_GET),
    Of<sCIspCmdChAFNewCBAFSearch>(CISP_CMD_CH_AF_NEWCBAFSEARCH_SET),
    Of<sCIspCmdChAFNewCBAFSearch>(CISP_CMD_CH_AF_NEWCBAFSEARCH_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_FRAME_RATE_SET),
    Of<sCIspCmdChSensorNVMGet>(CISP_CMD_CH_SENSOR_NVM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_NVM_RELOAD),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_TEST_PATTERN_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_WARM_STARTUP_CONFIG),
    Of<sCIspCmdChSensorCustomSettingConfig>(CISP_CMD_CH_SENSOR_CUSTOM_SETTING_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_TEMPERATURE_GET),
    Of<sCIspCmdChSensorPerModuleLSCInfoGet>(CISP_CMD_CH_SENSOR_PERMODULE_LSC_INFO_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_PERMODULE_LSC_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_BLC_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_BLC_UPDATE_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_INSTALL),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_HDR_RATIO_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_BINNING_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_SIDEBAND_ENABLE_SET),
    Of<sCIspCmdChSensorLensCalibrationDataSet>(CISP_CMD_CH_SENSOR_LENS_CALIBRATION_DATA_SET),
    Of<sCIspCmdChSensorConfigurationCreate>(CISP_CMD_CH_SENSOR_CONFIGURATION_CREATE),
    Of<sCIspCmdChSensorPerModuleLSCGridGet>(CISP_CMD_CH_SENSOR_PERMODULE_LSC_GRID_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DYNAMIC_BLC_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DYNAMIC_BLC_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_BLC_READ_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_POWER_ON),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_POWER_OFF),
    Of<sCIspCmdChSensorStaticDPC>(CISP_CMD_CH_SENSOR_STATIC_DPC_INFO_GET),
    Of<sCIspCmdChSensorStaticDPC>(CISP_CMD_CH_SENSOR_STATIC_DPC_GET),
    Of<sCIspCmdChSensorLensCalibrationDataGet>(CISP_CMD_CH_SENSOR_LENS_CALIBRATION_DATA_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_HS_OUTPUT_LEVEL_SET),
    Of<sCIspCmdChLpdpHsReceiverTuningSet>(CISP_CMD_CH_LPDP_HS_RECEIVER_TUNING_SET),
    Of<sCIspCmdChSensorPublicKey>(CISP_CMD_CH_SENSOR_PUBLIC_KEY),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_FPDC_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SENSOR_STREAM_STANDBY),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LC_DYNAMIC_VOLTAGE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LC_DYNAMIC_VOLTAGE_MARGIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_LIMITS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_LIMITS_GET),
    Of<sCIspCmdChFocusPositionSet>(CISP_CMD_CH_FOCUS_POSITION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_POSITION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_STEP_SIZE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_STEP_SIZE_GET),
    Of<sCIspCmdChFocusCalBitShiftSet>(CISP_CMD_CH_FOCUS_CAL_BITSHIFT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_REINIT),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_DAC_LIMITING_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_DAC_POSITION_GET),
    Of<sCIspCmdChFocusEnable>(CISP_CMD_CH_FOCUS_ENABLE),
    Of<sCIspCmdChFocusGravityZOverride>(CISP_CMD_CH_FOCUS_GRAVITY_Z_OVERRIDE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_NATIVE_LIMITS_SET),
    Of<sCIspCmdChNativeFocusLimitsGet>(CISP_CMD_CH_FOCUS_NATIVE_LIMITS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_RINGING_CONTROL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOCUS_RINGING_CONTROL_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_POSITION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_POSITION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_RUN_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_TEMPERATURE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_STATUS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_RUN_MODE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_GRAVITY_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_ABWC_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_ABWC_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_ACTUATOR_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_BOOST_MODE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_BOOST_MODE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_ENDSTOP_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_ACTIVE_PREVIEW_LIMIT),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_ACTUATOR_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_VIDEO_CONTACT_STOP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_POSITION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_POSITION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_DISTANCE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_DISTANCE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_RUN_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_RUN_MODE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_BETA_OVERWRITE),
    Of<sCIspCmdChApsFocusOffsetOverwrite>(CISP_CMD_CH_APS_FOCUS_OFFSET_OVERWRITE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_GET_EFL),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_ACTUATOR_SET),
    Of<sCIspCmdChApsRawOffset>(CISP_CMD_CH_APS_RAW_OFFSET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PWM_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_AF_SEARCH_LIMITS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_DELTA_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_USING_DELTA_GET),
    Of<sCIspCmdChApsFieldCalibration>(CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_APS_FIELD_CALIBRATION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_APS_CLAMPING_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_APS_CLAMPING_MODE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_AFE_ON),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OIS_AFE_ON),
    Of<sCIspCmdChTlrIdentCalibration>(CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_TLR_IDENT_CALIBRATION_SET),
    Of<sCIspCmdChAfIdentCalibration>(CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_AF_IDENT_CALIBRATION_SET),
    Of<sCIspCmdChApsTlrIntrCalibration>(CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_APS_TLR_INTR_CALIBRATION_SET),
    Of<sCIspCmdChTlrEndStopCalibration>(CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAMERA_TLR_ENDSTOP_CALIBRATION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_RUN_MODE_INUSE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PFL_DAC_FIT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_MODE_SWITCH_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_OFFSET_CALCULATION_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_OFFSET_CORRECTION_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DAC_CLAMP_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_OFFSET_MANUAL_SET),
    Of<sCIspCmdChApsOffsetEstCalibration>(CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_OFFSET_EST_CALIBRATION_SET),
    Of<sCIspCmdChApsStartupCalStats>(CISP_CMD_CH_APS_STARTUP_CAL_STATS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_OFFSET_CORRECTION_SCHEME_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_APS_ACTUATOR_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LENS_TEMPERATURE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_OFF),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_ON),
    Of<sCIspCmdChLEDTorchOnIndicator>(CISP_CMD_CH_LED_TORCH_ON_INDICATOR),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_MANUAL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_COLOR_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_CURRENTS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_NTC_STATUS_GET),
    Of<sCIspCmdChLEDParametersSet>(CISP_CMD_CH_LED_PARAMETERS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_NTC_STATUS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_ON),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_OFF),
    Of<sCIspCmdChProjectorParamsSet>(CISP_CMD_CH_PROJECTOR_PARAMS_SET),
    Of<sCIspCmdChProjectorPatternSetShort>(CISP_CMD_CH_PROJECTOR_PATTERN_SET_DEPRECATED),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_STATUS_LED_MBRIGHTNESS_GET),
    Of<sCIspCmdChStatusLEDDebugSet>(CISP_CMD_CH_STATUS_LED_DEBUG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_SELECT_ON),
    Of<sCIspCmdChProjectorTemperatureGet>(CISP_CMD_CH_PROJECTOR_TEMPERATURE_GET),
    Of<sCIspCmdChLEDColorConfigParamsSet>(CISP_CMD_CH_LED_COLOR_CONFIG_PARAMS_SET),
    Of<sCIspCmdChLEDLumaConfigParamsSet>(CISP_CMD_CH_LED_LUMA_CONFIG_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_PREFLASH_MAX_CURR_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_MAINFLASH_MAX_CURR_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TORCH_MAX_CURR_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_TOTAL_STROBE_OVERRIDE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LED_FLASHLIGHT_MAX_CURR_SET),
    Of<sCIspCmdChProjectorLUTEntryParam>(CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET),
    Of<sCIspCmdChProjectorLUTEntryAttr>(CISP_CMD_CH_PROJECTOR_LUT_ENTRY_ATTR_SET),
    Of<sCIspCmdChProjectorSpecGet>(CISP_CMD_CH_PROJECTOR_SPEC_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_FORCE_OFF),
    Of<sCIspCmdChProjectorSequenceSetShort>(CISP_CMD_CH_PROJECTOR_SEQUENCE_SET_DEPRECATED),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_ALLOW_ON),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_WDT_SET),
    Of<sCIspCmdChProjectorRequest>(CISP_CMD_CH_PROJECTOR_REQUEST),
    Of<sCIspCmdChProjectorPatternSet>(CISP_CMD_CH_PROJECTOR_PATTERN_SET),
    Of<sCIspCmdChProjectorSequenceSet>(CISP_CMD_CH_PROJECTOR_SEQUENCE_SET),
    Of<sCIspCmdChProjectorUsageGet>(CISP_CMD_CH_PROJECTOR_USAGE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROX_OFF),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_CHANGE_OTP_PAGE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PROJECTOR_ENABLE_TEST_MODE),
    Of<sCIspCmdChCropGet>(CISP_CMD_CH_CROP_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CROP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BPC_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BPC_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_CAL_DATA_SET),
    Of<sCIspCmdChColorCalDataGet>(CISP_CMD_CH_COLOR_CAL_DATA_GET),
    Of<sCIspCmdChColorCalValues>(CISP_CMD_CH_COLOR_CAL_IDEAL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_CAL_IDEAL_GET),
    Of<sCIspCmdChColorCalValues>(CISP_CMD_CH_COLOR_CAL_ABS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_CAL_ABS_OVERRIDE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_CROP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CROP_SCL1_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CROP_SCL1_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_CROP_SCL1_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PREVIEW_SCALER_SET),
    Of<sCIspCmdChZoomFactorsGet>(CISP_CMD_CH_MAX_ZOOM_FACTOR_GET),
    Of<sCIspCmdChZoomFactorSet>(CISP_CMD_CH_ZOOM_FACTOR_SET, FillZoom),
    Of<sCIspCmdChZoomFactorsGet>(CISP_CMD_CH_CURRENT_ZOOM_FACTOR_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CFOV_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MAX_SYNC_ZOOM_FACTOR_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MS_SWITCHOVER_ZOOM_FACTOR_GET),
    Of<sCIspCmdChCameraControlROISet>(CISP_CMD_CH_CAMERA_CONTROL_ROI_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SECONDARY_SCALER_SOURCE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FES_CROP_SET),
    Of<sCIspCmdChSize>(CISP_CMD_CH_FES_OUTPUT_SIZE_SET),
    Of<sCIspCmdChFESCropSizeGet>(CISP_CMD_CH_FES_CROP_SIZE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FES_OUTPUT_SIZE_AUTO_ADJUST_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_SATURATION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_SATURATION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_TONE_CURVE_CUSTOM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_TONE_CURVE_CUSTOM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_LSC_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_LSC_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_LSC_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_SHARPNESS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_SHARPNESS_GET),
    Of<sCIspCmdChUseCaseKnob>(CISP_CMD_CH_SHARPNESS_SET),
    Of<sCIspCmdChUseCaseKnob>(CISP_CMD_CH_SHARPNESS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_NOISE_REDUCTION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_NOISE_REDUCTION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CHROMA_SUPPRESSION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CHROMA_SUPPRESSION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_HISTOGRAM_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_FULL_RES_LSC_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_FULL_RES_LSC_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_FULL_RES_LSC_DISABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_KNOB_MANUAL_CONTROL_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_KNOB_MANUAL_CONTROL_DISABLE),
    Of<sCIspCmdChBELASetting>(CISP_CMD_CH_BE_LASETTING_SET),
    Of<sCIspCmdChBELASetting>(CISP_CMD_CH_BE_LASETTING_GET),
    Of<sCIspCmdChBELAInputMode>(CISP_CMD_CH_BE_LA_INPUTMODE_SET),
    Of<sCIspCmdChBELAInputMode>(CISP_CMD_CH_BE_LA_INPUTMODE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DRC_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DRC_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RGB_HISTOGRAM_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_DISABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_CCT_MANUAL),
    Of<sCIspCmdChALSPolynomial>(CISP_CMD_CH_ALS_POLYNOMIAL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_POLYNOMIAL_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_LSC_TABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_TEST_PATTERN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BE_LA_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BE_LA_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_LSC_IDEAL_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_CCT_LIMIT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_TONE_CURVE_CUSTOM_BRACKETING_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MANUAL_BPC_GAIN_THRESHOLD_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_COLOR_LSC_TABLE_SOURCE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CNR_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CNR_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CNR_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CNR_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LSC_MODULATION_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LSC_MODULATION_SUSPEND_SET),
    Of<sCIspCmdChGainAdaptationEnable>(CISP_CMD_CH_GAIN_ADAPTATION_ENABLE),
    Of<sCIspCmdChGainAdaptationTable>(CISP_CMD_CH_GAIN_ADAPTATION_TABLE_SET),
    Of<sCIspCmdChGainAdaptationTable>(CISP_CMD_CH_GAIN_ADAPTATION_TABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CNR_CAPTURE_ENABLE),
    Of<sCIspCmdChAls2ProfileSet>(CISP_CMD_CH_ALS2_PROFILE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_YCCHISTOGRAM_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SQRT_TONECURVE_ENABLE),
    Of<sCIspCmdChMbnrEnable>(CISP_CMD_CH_MBNR_ENABLE),
    Of<sCIspCmdChMbnrConfig>(CISP_CMD_CH_MBNR_CONFIG),
    Of<sCIspCmdChMbnrConfigGet>(CISP_CMD_CH_MBNR_CONFIG_GET),
    Of<sCIspCmdChRnfStrength>(CISP_CMD_CH_RNF_STRENGTH_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_RNF_STRENGTH_GET),
    Of<sCIspCmdChBracketingTuningSet>(CISP_CMD_CH_BRACKETING_TUNING_SET),
    Of<sCIspCmdChUseCaseKnob>(CISP_CMD_CH_LCE_KNOB_SET),
    Of<sCIspCmdChUseCaseKnob>(CISP_CMD_CH_LCE_KNOB_GET),
    Of<sCIspCmdChTileGDCEnable>(CISP_CMD_CH_TILE_GDC_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ALS_FASTMODE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_PROCESSING_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FLASH_LSC_ENABLE),
    Of<sCIspCmdChMaxGDCStrengthGet>(CISP_CMD_CH_MAX_GDC_STRENGTH_GET),
    Of<sCIspCmdChGDCStrengthSet>(CISP_CMD_CH_GDC_STRENGTH_SET),
    Of<sCIspCmdChOutputConfigGet>(CISP_CMD_CH_OUTPUT_CONFIG_GET),
    Of<sCIspCmdChOutputConfigSet>(CISP_CMD_CH_OUTPUT_CONFIG_SET, FillOutput),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_BRIGHTNESS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_CONTRAST_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_SATURATION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SCALER_HUE_SET),
    Of<sCIspCmdChYccDmaOutConfigSet>(CISP_CMD_CH_YCC_DMAOUT_CONFIG_SET),
    Of<sCIspCmdChOutputConfigSet>(CISP_CMD_CH_CAPTURE_OUTPUT_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OUTPUT_CONFIG_SCL1_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET),
    Of<sCIspCmdChChromaSampleOffsetSet>(CISP_CMD_CH_SCALER_CHROMA_SAMPLE_OFFSET_SET),
    Of<sCIspCmdChCaptureOutputCrop>(CISP_CMD_CH_CAPTURE_OUTPUT_CROP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_CAPTURE_OUTPUT_CROP_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PREVIEW_STREAM_SET),
    Of<sCIspCmdChYccCaptureDmaOutConfigSet>(CISP_CMD_CH_YCC_CAPTURE_DMAOUT_CONFIG_SET),
    Of<sCIspCmdChAuxSclPyrConfigSet>(CISP_CMD_CH_AUXSCL_PYR_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_YCC_DMAOUT_CROP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_YCC_CAPTURE_DMAOUT_CROP_SET),
    Of<sCIspCmdChOutputEnable>(CISP_CMD_CH_OUTPUT_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DMAOUT_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SIF_LINE_INTERRUPT_SET),
    Of<sCIspCmdChBESOutputValidRectGet>(CISP_CMD_CH_BES_OUTPUT_VALID_RECT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_DRC_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_STOP),
    Of<sCIspCmdChFaceDetectionConfigGet>(CISP_CMD_CH_FACE_DETECTION_CONFIG_GET),
    Of<sCIspCmdChFaceDetectionConfigSet>(CISP_CMD_CH_FACE_DETECTION_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_DISABLE),
    Of<sCIspCmdChFaceDetectionEnable>(CISP_CMD_CH_FACE_DETECTION_ENABLE),
    Of<sCIspCmdChFaceDetectionInputSet>(CISP_CMD_CH_FACE_DETECTION_INPUT_SET),
    Of<sCIspCmdChFaceDetectionOrientation>(CISP_CMD_CH_FACE_DETECTION_IMAGE_ORIENTATION_SET),
    Of<sCIspCmdChFaceDetectionOffline>(CISP_CMD_CH_FACE_DETECTION_OFFLINE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_OFFLINE_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_OFFLINE_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_MODE_SET),
    Of<sCIspCmdChFaceDetectionWindow>(CISP_CMD_CH_FACE_DETECTION_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FACE_DETECTION_WINDOW_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AICAM_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AICAM_DISABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AICAM_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_AICAM_STOP),
    Of<sCIspCmdChAiCamOutputSizeGet>(CISP_CMD_CH_AICAM_GET_OUTPUT_SIZE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_HR_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_HR_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_HR_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_HR_UPDATE_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_HR_PARAMS_SET),
    Of<sCIspCmdChHREnable>(CISP_CMD_CH_HR_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_VHDR_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_UPDATE_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_META_DATA_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_STATIC_CLUT_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_RGB_TONE_CURVE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_HLG_GAMMA_CURVE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_N_SHOT_UPDATE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_UPDATE_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_LTM_UPDATE_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_SET_FILE_LOAD),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_BUFFER_INFO_SET_GET),
    Of<sCIspCmdSceneClassifierSet>(CISP_CMD_SCENE_CLASSIFIER_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_HARDWARE_BLOCK_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_HARDWARE_BLOCK_DISABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_CONTEXTSWITCH_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_CONTEXTSWITCH_DISABLE),
    Of<sCIspCmdVelmoChSensorNoiseModel>(CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_SENSOR_NOISE_MODEL_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_CONTEXTSWITCH_SET),
    Of<sCIspCmdVelmoChWindowParam>(CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET),
    Of<sCIspCmdVelmoChAEDynamicSceneMeteringConfigSet>(
        CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_STOP),
    Of<sCIspCmdVelmoChWindowParam>(CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_WINDOW_WEIGHT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_METERING_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_METERING_MODE_GET),
    Of<sCIspCmdVelmoChAEFlickerFreqSet>(CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_MAX_FRAMERATE_GAIN_LIMIT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_MAX_FRAMERATE_GAIN_LIMIT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_TILES_MATRIX_METADATA_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_BINNING_GAIN_LUX_THRESHOLD_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_PSEUDO_Y_WEIGHT_SET),
    Of<sCIspCmdVelmoChAEFDSceneMeteringConfig>(CISP_CMD_VELMO_CH_AE_FD_SCENE_METERING_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_GAIN_CONVERGENCE_NORMALIZATION_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_GAIN_CONVERGENCE_NORMALIZATION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_FD_SCENE_METERING_CONFIG_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_UPDATE_CURRENT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_CCT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_CCT_MANUAL),
    Of<sCIspCmdVelmoChWindowParam>(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_GET),
    Of<sCIspCmdVelmoChWindowParam>(CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_CALIB_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SCHEME_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SCHEME_GET),
    Of<sCIspCmdVelmoChAWBHistogramWeightSet>(CISP_CMD_VELMO_CH_AWB_HISTOGRAM_WEIGHT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_LUXTABLE_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_PROJECTION_POINT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_HISTOGRAM_X_TO_CCT_LUT_SET),
    Of<sCIspCmdVelmoChAWB2DCCMSet>(CISP_CMD_VELMO_CH_AWB_2D_CCM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_PRE_CCM_GAIN_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_CCM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_TEMPORAL_COHERENCE_FILTER_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SUSPEND_UPON_AE_STABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_POST_TINT_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_MIX_LIGHTING_X_LOC_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_MIX_LIGHTING_CCM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_TILE_STATS_Y_THRESHOLD_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_RATIO_SPACE_2ND_GAIN_THRESHOLD_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_HISTOGRAM_TRIM_FILTER_V_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_HISTOGRAM_TRIM_FILTER_H_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_HISTOGRAM_TRIM_SCALE_PROFILE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_CCM_LUX_CLIP_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SKIN_TO_WHITE_LUT_SET),
    Of<sCIspCmdVelmoChAWBCalibrationMatrixGet>(CISP_CMD_VELMO_CH_AWB_CALIBRATION_MATRIX_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_FLASH_PROJECTION_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_RGB_COLORSPACE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SLAVE_CAMERA_COLOR_MATCHING_MODEL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SLAVE_CAMERA_COLOR_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_DAYLIGHT_PROJECTION_POINT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SNOWSCENE_PROJECTION_POINT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_STABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AWB_SLAVE_CAMERA_LIST_COLOR_MATCHING_MODEL_SET),
    Of<sCIspCmdVelmoChWindowParam>(CISP_CMD_VELMO_CH_AF_WINDOW_PARAM_GET),
    Of<sCIspCmdVelmoChWindowParam>(CISP_CMD_VELMO_CH_AF_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_WINDOW_WEIGHT_GET),
    Of<sCIspCmdVelmoChAFWindowWeightSet>(CISP_CMD_VELMO_CH_AF_WINDOW_WEIGHT_SET),
    Of<sCIspCmdVelmoChAFWindowFDConfig>(CISP_CMD_VELMO_CH_AF_WINDOW_FD_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_PEAK_PREDICT_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_POS_OVERRIDE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_PEAK_TRACKING_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_PEAK_TRACKING_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_MODE_GET),
    Of<sCIspCmdVelmoChAFMatrixModeConfig>(CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_SET),
    Of<sCIspCmdVelmoChAFMatrixModeConfig>(CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_GET),
    Of<sCIspCmdVelmoChAFMatrixModeDebugGet>(CISP_CMD_VELMO_CH_AF_MATRIX_MODE_DEBUG_GET),
    Of<sCIspCmdVelmoChAFScanHistoryGet>(CISP_CMD_VELMO_CH_AF_SCAN_HISTORY_GET),
    Of<sCIspCmdVelmoChAFContinuousFocusEnable>(CISP_CMD_VELMO_CH_AF_CONTINUOUS_FOCUS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_ENABLE),
    Of<sCIspCmdVelmoChAFFocusPixelsControl>(CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_CONTROL),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_WINDOW_FLOATING_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_HINT),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_TRACKING_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_FOCUS_NOW),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_MASTER_SLAVE_APS_FOCUS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_AF_MASTER_SLAVE_CONTRAST_FOCUS_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_FOCUS_SLAVE_POS_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_FOCUS_SLAVE_DIST_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_FOCUS_MULTICAM_BEHAVIOR_SET),
    Of<sCIspCmdVelmoChFEStatConfigGet>(CISP_CMD_VELMO_CH_FESTAT_CONFIG_GET),
    Of<sCIspCmdVelmoChTileRegionSet>(CISP_CMD_VELMO_CH_TILE_REGION_SET),
    Of<sCIspCmdVelmoChTileWeightSet>(CISP_CMD_VELMO_CH_TILE_WEIGHT_SET),
    Of<sCIspCmdVelmoChLSCConfigure>(CISP_CMD_VELMO_CH_COLOR_LSC_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_PIXEL_FILTER_TABLE_SET),
    Of<sCIspCmdVelmoChCSCConfig>(CISP_CMD_VELMO_CH_CSC_CONFIG_SET),
    Of<sCIspCmdVelmoChCSCConfig>(CISP_CMD_VELMO_CH_CSC_CONFIG_GET),
    Of<sCIspCmdVelmoChCSC2Config>(CISP_CMD_VELMO_CH_CSC2_CONFIG_SET),
    Of<sCIspCmdVelmoChCSC2Config>(CISP_CMD_VELMO_CH_CSC2_CONFIG_GET),
    Of<sCIspCmdVelmoChColorHistConfig>(CISP_CMD_VELMO_CH_COLOR_HIST_CONFIG_SET),
    Of<sCIspCmdVelmoChColorHistConfig>(CISP_CMD_VELMO_CH_COLOR_HIST_CONFIG_GET),
    Of<sCIspCmdVelmoChCSCGammaSet>(CISP_CMD_VELMO_CH_CSC_GAMMA_SET),
    Of<sCIspCmdVelmoChColorHistCapture>(CISP_CMD_VELMO_CH_COLOR_HIST_CAPTURE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_COLOR_LSC_IDEAL_TABLE_SET),
    Of<sCIspCmdVelmoChStatPixelOutput>(CISP_CMD_VELMO_CH_STATPIXELDMAOUTPUT_SOURCE_SET),
    Of<sCIspCmdVelmoChStatPixelOutput>(CISP_CMD_VELMO_CH_STATPIXELDMAOUTPUT_INFO_GET),
    Of<sCIspCmdVelmoChAFFilterCoeff>(CISP_CMD_VELMO_CH_AFFILTER_COEFF_SET),
    Of<sCIspCmdVelmoChAFFilterCoeff>(CISP_CMD_VELMO_CH_AFFILTER_COEFF_GET),
    Of<sCIspCmdVelmoChEdgeMapConfigure>(CISP_CMD_VELMO_CH_EDGE_MAP_CONFIGURE),
    Of<sCIspCmdVelmoChAFHorzFiltCoeff>(CISP_CMD_VELMO_CH_AFHORZFILT_COEFF_SET),
    Of<sCIspCmdVelmoChAFHorzFiltEnable>(CISP_CMD_VELMO_CH_AFHORZFILT_ENABLE_SET),
    Of<sCIspCmdVelmoChAFHorzFiltSumMode>(CISP_CMD_VELMO_CH_AFHORZFILT_SUMMODE_SET),
    Of<sCIspCmdVelmoChAFHorzFiltThd>(CISP_CMD_VELMO_CH_AFHORZFILT_THD_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_RAW_AVERAGE_ENABLE),
    Of<sCIspCmdVelmoChRowColSumWindow>(CISP_CMD_VELMO_CH_ROW_COL_SUM_WINDOW_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_ROW_COL_SUM_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_LOCAL_HISTOGRAM_ENABLE),
    Of<sCIspCmdVelmoChFlashLSCConfigure>(CISP_CMD_VELMO_CH_FLASH_LSC_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_MOTION_HISTORY_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_MOTION_HISTORY_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_CONFIG_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_GAIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_GAIN_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_MOTION_LUT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_MOTION_LUT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_LUMA_LUT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_LUMA_LUT_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_MODE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_INTERPOLATION_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_AVERAGE_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_AVERAGE_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TEMPORAL_FILTER_DISABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_AVERAGE_FRAME_COUNT_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_TUNING_PARAMS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_LSC_GAIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_CORE_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_ALG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TNR_TURNING_PARAM_SET),
    Of<sCIspCmdVelmoChCTFParamSet>(CISP_CMD_VELMO_CH_CTF_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_BINNING_COMPENSATION_FILTER_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_BINNING_COMPENSATION_FILTER_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_BINNING_COMPENSATION_FILTER_MANUAL_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TONE_CURVE_PARAM_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TONE_CURVE_PARAM_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TONE_CURVE_UPDATE_SUSPEND),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_TONE_CURVE_UPDATE_RESUME),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_HDRRATIO_CLIPSCORE_IIRSTRENGTH_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_HDRRATIO_HIGHLIGHTCLIP_DETECTION_SENSITIVITY_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_HDRRATIO_MANUAL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_SNF_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_SNF_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_SNF_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_SNF_GET),
    Of<sCIspCmdVelmoChSNFRadialGain>(CISP_CMD_VELMO_CH_SNF_RADIAL_GAIN_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_SNF_NOISE_MODEL_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_LUX2KNOB_TABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_KNOB2SETTINGS_TABLE_SET),
    Of<sCIspCmdVelmoChDPCValueOverride>(CISP_CMD_VELMO_CH_DPC_CTRLVALUE_OVERRIDE),
    Of<sCIspCmdVelmoChDPCValueOverride>(CISP_CMD_VELMO_CH_DPC_MAX_DYN_COUNT_OVERRIDE),
    Of<sCIspCmdVelmoChDPCValueOverride>(CISP_CMD_VELMO_CH_DPC_DYN_THRESHOLD0_OVERRIDE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_DYN_THRESHOLD1_OVERRIDE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_DESP_THRESHOLD0_OVERRIDE),
    Of<sCIspCmdVelmoChDPCValueOverride>(CISP_CMD_VELMO_CH_DPC_DESP_THRESHOLD1_OVERRIDE),
    Of<sCIspCmdVelmoChDPCValueOverride>(CISP_CMD_VELMO_CH_DPC_MAX_CORNER_OVERRIDE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_MAX_EDGE_OVERRIDE),
    Of<sCIspCmdVelmoChDPCValueOverride>(CISP_CMD_VELMO_CH_DPC_MAX_CENTER_OVERRIDE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_CORRECTION_MODE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_START),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_DPC_STOP),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_FOCUSPIXEL_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_VELMO_CH_RAW_PDP_ENABLE),
    Of<sControllerNotification>(CISP_CMD_CH_FRAMEDONE_TIMEOUT),
    Of<sControllerNotification>(CISP_CMD_CH_FOCUS_DRIVER_INIT_FAILED),
    Of<sErrorNotification>(CISP_CMD_CH_ERROR_NOTIFICATION),
    Of<sPowerControl>(CISP_CMD_CH_POWER_CONTROL),
    Of<sTraceRecord>(CISP_CMD_CH_SIGNPOST_NOTIFICATION),
    Of<sTraceBatch>(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP),
    Of<sMCacheRequest>(CISP_CMD_MCACHE_REQUEST),
    Of<sMCacheUpdate>(CISP_CMD_MCACHE_UPDATE),
    Of<sMCacheRelease>(CISP_CMD_MCACHE_RELEASE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_ISP_LINE_INTERRUPT),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MC_CONTROL),
    Of<AccelerateCommand>(CISP_CMD_CH_MC_ACCELERATE_SET),
    Of<CommandHeader>(CISP_CMD_CH_MC_AOP_ISP_INFO_SET),
    Of<AopEndpointCommand>(CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET, FillMotionRings),
    Of<WordCommand>(CISP_CMD_CH_MC_DATARATE_SET, FillMotionRate),
    Of<WordCommand>(CISP_CMD_CH_MC_DATARATE_GET),
    Of<sCIspCmdChVISControl>(CISP_CMD_CH_VIS_CONTROL),
    Of<sCIspCmdChVISAlgParameter>(CISP_CMD_CH_VIS_ALG_PARAMETER),
    Of<sCIspCmdChVisionResEnable>(CISP_CMD_CH_VISION_RES_ENABLE),
    Of<sCIspCmdChVisionResCropSet>(CISP_CMD_CH_VISION_RES_CROP_SET),
    Of<sCIspCmdChVisionSizeSet>(CISP_CMD_CH_VISION_RES_SIZE_SET),
    Of<sCIspCmdChPDEOutputEnable>(CISP_CMD_CH_PDE_OUTPUT_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PDE_CROP_SET),
    Of<sCIspCmdChSizeSet16>(CISP_CMD_CH_PDE_OUTPUT_SIZE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_BODY_DETECITON_CONTROL),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_VISION_RAWRESIZE_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_VISION_RAWRESIZE_CROP_SET),
    Of<sCIspCmdChVisionSizeSet>(CISP_CMD_CH_VISION_RAWRESIZE_OUTPUT_SET),
    Of<sCIspCmdChKeyPointConfig>(CISP_CMD_CH_KEYPOINT_CONFIG_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_KEYPOINT_ENABLE_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_KEYPOINT_CONFIG_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_KEYPOINT_ENABLE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PDE_RESET),
    Of<sCIspCmdChPDECalData>(CISP_CMD_CH_PDE_CALDATA_GET),
    Of<sCIspCmdChPDEOutputConfig>(CISP_CMD_CH_PDE_OUTPUT_CONFIG),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PDE_VERSION_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PDE_IR_SELECT),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_PDE_CALDATA_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_SPD_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOD_ENABLE),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FOD_ENABLE_GET),
    Of<sCIspCmdChNVStorageInfoGet>(CISP_CMD_CH_NVSTORAGE_INFO_GET),
    Of<sCIspCmdChNVStorageDataGet>(CISP_CMD_CH_NVSTORAGE_DATA_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_NVSTORAGE_DATA_SET),
    Of<sBackChannelRPC>(CISP_CMD_BACK_CHANNEL_RPC),
    Of<sCIspCmdChDistortionInfoGet>(CISP_CMD_CH_DISTORTION_INFO_GET),
    Of<sCIspCmdChDistortionDataGet>(CISP_CMD_CH_DISTORTION_DATA_GET),
    Of<sCIspCmdChPlatformInfoGet>(CISP_CMD_CH_PLATFORM_INFO_GET),
    Of<sCIspCmdChQVNStart>(CISP_CMD_CH_QVN_START),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_QVN_STOP),
    Of<sCIspCmdChQvnProjectorBracketingManual>(CISP_CMD_CH_QVN_PROJECTOR_BRACKETING_MANUAL_SET),
    Of<sCIspCmdChQvnDoubletBracketing>(CISP_CMD_CH_QVN_DOUBLET_BRACKETING_SET),
    Of<sCIspCmdChQvnSecretValidation>(CISP_CMD_CH_QVN_SECRET_VALIDATION),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_QVN_ALGO_ARGS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_FD_ALGO_ARGS_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_QVN_ENABLE),
    Of<sCIspCmdChAttnEnable>(CISP_CMD_CH_ATTN_ENABLE),
    Of<sCIspCmdChAttnOnlineCustom>(CISP_CMD_CH_ATTN_ONLINE_CUSTOM),
    Of<IpcEndpointCommand>(CISP_CMD_IPC_ENDPOINT_SET, FillNeuralRings),
    Of<IpcEndpointCommand>(CISP_CMD_IPC_ENDPOINT_UNSET, FillNeuralRings),
    Of<sCIspCmdChVioSetConfig>(CISP_CMD_CH_VIO_SET_CONFIG),
    Of<sCIspCmdChVioSetBlobSize>(CISP_CMD_CH_VIO_SET_BLOB_SIZE),
    Of<sCIspCmdChVioSetMetaReserve>(CISP_CMD_CH_VIO_SET_META_RESERVE),
    Of<sCIspCmdChVioGetOutputSize>(CISP_CMD_CH_VIO_GET_OUTPUT_SIZE),
    Of<sCIspCmdChVioRunTimeParam>(CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM),
    Of<sCIspCmdChVioSetEnable>(CISP_CMD_CH_VIO_SET_ENABLE),
    Of<sCIspCmdChVioInputConfigGet>(CISP_CMD_CH_VIO_INPUT_CONFIG_GET),
    Of<sCIspCmdChVioDownScaleFactorSet>(CISP_CMD_CH_VIO_DOWN_SCALE_FACTOR_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_VIO_SET_SUSPEND_RESUME),
    Of<SpmiAccessCommand>(CISP_CMD_SPMI_READ, FillSpmi),
    Of<SpmiAccessCommand>(CISP_CMD_SPMI_WRITE, FillSpmi),
    Of<SpmiBaseCommand>(CISP_CMD_SET_ISP_SPMI_BASE),
    Of<DsIdClearCommand>(CISP_CMD_SET_DSID_CLR_REG_BASE),
    Of<sCIspCmdChTofFrameSet>(CISP_CMD_CH_TOF_PRELOAD_FRAME_SET),
    Of<sCIspCmdChTofFrameSet>(CISP_CMD_CH_TOF_FRAME_SET),
    Of<sCIspCmdChTofOffsetFrameSet>(CISP_CMD_CH_TOF_OFFSET_FRAME_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_TOF_FRAME_SEQUENCE_SET),
    Of<sCIspCmdChTofComplianceModeSet>(CISP_CMD_CH_TOF_COMPLIANCE_MODE_SET),
    Of<sCIspCmdChTofProjectorComplianceGet>(CISP_CMD_CH_TOF_PROJECTOR_COMPLIANCE_GET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_TOF_BUILTIN_SEQUENCE_SET),
    Of<sCIspCmdMultiCamSessionCreate>(CISP_CMD_MULTICAM_SESSION_CREATE, FillSession),
    Of<sCIspCmdMultiCamSessionCreate>(CISP_CMD_MULTICAM_SESSION_DESTROY),
    Of<sCIspCmdMultiCamZoom>(CISP_CMD_MULTICAM_ZOOM, FillMultiCamZoom),
    Of<sCIspCmdMultiCamSessionStatus>(CISP_CMD_MULTICAM_SESSION_STATUS),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MULTICAM_SLAVE_PROPERTY_SET),
    Of<UnlaidChannelRecord>(CISP_CMD_CH_MULTICAM_CHRONEL_SET),
    Of<sCIspCmdChMultiCamMasterSlaveParamsSet>(CISP_CMD_CH_MULTICAM_MASTER_SLAVE_PARAMS_SET),
});
static_assert(kRecords.size() == kCIspCmdCount);

/// The ids in the name table's order, from the one list of the command set.
constexpr auto kIds = std::to_array<uint16_t>({
#define CISP_CMD_ROW(id, NAME) id,
#include "q6isp/wire/command_ids.inc"
#undef CISP_CMD_ROW
});

constexpr bool SameIds() {
  for (size_t i = 0; i < kIds.size(); ++i) {
    if (kRecords[i].id != kIds[i]) return false;
  }
  return kIds.size() == kRecords.size();
}
static_assert(SameIds(), "one row an id, in the name table's order");

}  // namespace

std::span<const CameraRecord> CameraRecords() { return kRecords; }

const CameraRecord* FindRecord(uint16_t id) {
  const auto row = std::ranges::find(kRecords, id, &CameraRecord::id);
  return row == kRecords.end() ? nullptr : &*row;
}

const char* CommandName(uint16_t id) {
  static constexpr std::pair<uint16_t, const char*> kNames[] = {
#define CISP_CMD_ROW(id, NAME) {id, "CISP_CMD_" #NAME},
#include "q6isp/wire/command_ids.inc"
#undef CISP_CMD_ROW
  };
  const auto* found = std::ranges::find(kNames, id, &std::pair<uint16_t, const char*>::first);
  return found == std::end(kNames) ? "?" : found->second;
}

std::vector<std::byte> Encode(const CameraRecord& row, uint32_t channel_word,
                              const HostPlaces& places) {
  std::vector<std::byte> bytes(row.size);
  (void)base::Store(bytes, CommandHeader{0, row.id, Status::kDone});
  if (row.channel) {
    (void)base::Store(bytes, base::Le<uint32_t>{channel_word},
                      offsetof(sCIspControllerCmdHdrCh, channel));
  }
  if (row.fill != nullptr) row.fill(bytes, places);
  return bytes;
}

}  // namespace rig::camera_records
