// The image-sensor family of the base layer (0x05xx): nearly every row hands the host's values to
// one operation of the capture filter, which owns the sensor's driver; the lens calibration goes
// to the lens service and the receiver tuning to the LPDP receiver (channel_cmd_sensor.cpp).
#pragma once

#include <array>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/wire/camera_service_commands.h"
#include "q6isp/wire/sensor_commands.h"

/// The sensor family: its handlers, friends of the controller, and its rows.
struct SensorCommands {
  using Self = CDSControllerBase;
  using Call = q6isp::controller::CommandCall;

  static int FrameRateSet(Self& self, Call& call);
  static int NvmGet(Self& self, Call& call);
  static int NvmReload(Self& self, Call& call);
  static int TestPatternConfig(Self& self, Call& call);
  static int WarmStartupConfig(Self& self, Call& call);
  static int CustomSettingConfig(Self& self, Call& call);
  static int TemperatureGet(Self& self, Call& call);
  static int PerModuleLscInfoGet(Self& self, Call& call);
  static int PerModuleLscGet(Self& self, Call& call);
  static int BlcUpdateSuspend(Self& self, Call& call);
  static int BlcUpdateResume(Self& self, Call& call);
  static int Install(Self& self, Call& call);
  static int HdrRatioSet(Self& self, Call& call);
  static int BinningModeSet(Self& self, Call& call);
  static int SidebandEnableSet(Self& self, Call& call);
  static int LensCalibrationDataSet(Self& self, Call& call);
  static int ConfigurationCreate(Self& self, Call& call);
  static int PerModuleLscGridGet(Self& self, Call& call);
  static int DynamicBlcEnable(Self& self, Call& call);
  static int DynamicBlcConfig(Self& self, Call& call);
  static int BlcReadEnable(Self& self, Call& call);
  static int PowerOn(Self& self, Call& call);
  static int PowerOff(Self& self, Call& call);
  static int StaticDpcInfoGet(Self& self, Call& call);
  static int StaticDpcGet(Self& self, Call& call);
  static int LensCalibrationDataGet(Self& self, Call& call);
  static int HsOutputLevelSet(Self& self, Call& call);
  static int LpdpHsReceiverTuningSet(Self& self, Call& call);
  static int PublicKey(Self& self, Call& call);
  static int FpdcGet(Self& self, Call& call);
  static int StreamStandby(Self& self, Call& call);
};

namespace q6isp::controller::sensor {

using Header = wire::sCIspControllerCmdHdrCh;
using U8 = wire::sCIspCmdChValue<uint8_t>;
using U16 = wire::sCIspCmdChValue<uint16_t>;
using U32 = wire::sCIspCmdChValue<uint32_t>;
using S = SensorCommands;

inline constexpr std::array kRows{
    BaseRowOf<U16>(wire::CISP_CMD_CH_SENSOR_FRAME_RATE_SET, &S::FrameRateSet,
                   "[%s] CH = 0x%x   Sensor Frame rate Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChSensorNVMGet>(wire::CISP_CMD_CH_SENSOR_NVM_GET, &S::NvmGet),
    BaseRowOf<wire::sCIspCmdChPair<uint32_t>>(wire::CISP_CMD_CH_SENSOR_NVM_RELOAD, &S::NvmReload),
    BaseRowOf<wire::sCIspCmdChPair<uint16_t>>(
        wire::CISP_CMD_CH_SENSOR_TEST_PATTERN_CONFIG, &S::TestPatternConfig,
        "[%s] CH = 0x%x   Sensor Test Pattern Config [%d] %s\n"),
    BaseRowOf<U16>(wire::CISP_CMD_CH_SENSOR_WARM_STARTUP_CONFIG, &S::WarmStartupConfig),
    BaseRowOf<wire::sCIspCmdChSensorCustomSettingConfig>(
        wire::CISP_CMD_CH_SENSOR_CUSTOM_SETTING_CONFIG, &S::CustomSettingConfig),
    BaseRowOf<wire::sCIspCmdChValue<int32_t>>(wire::CISP_CMD_CH_SENSOR_TEMPERATURE_GET,
                                              &S::TemperatureGet,
                                              "[%s] CH = 0x%x   Sensor Temperature Get [%d] %s\n"),
    BaseRowOf<wire::sCIspCmdChSensorPerModuleLSCInfoGet>(
        wire::CISP_CMD_CH_SENSOR_PERMODULE_LSC_INFO_GET, &S::PerModuleLscInfoGet),
    BaseRowOf<wire::sCIspCmdChPair<uint8_t>>(wire::CISP_CMD_CH_SENSOR_PERMODULE_LSC_GET,
                                             &S::PerModuleLscGet),
    BaseRowOf<Header>(wire::CISP_CMD_CH_SENSOR_BLC_UPDATE_SUSPEND, &S::BlcUpdateSuspend),
    BaseRowOf<Header>(wire::CISP_CMD_CH_SENSOR_BLC_UPDATE_RESUME, &S::BlcUpdateResume),
    BaseRowOf<U32>(wire::CISP_CMD_CH_SENSOR_INSTALL, &S::Install),
    BaseRowOf<U16>(wire::CISP_CMD_CH_SENSOR_HDR_RATIO_SET, &S::HdrRatioSet),
    BaseRowOf<U16>(wire::CISP_CMD_CH_SENSOR_BINNING_MODE_SET, &S::BinningModeSet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_SENSOR_SIDEBAND_ENABLE_SET, &S::SidebandEnableSet),
    BaseRowOf<wire::sCIspCmdChSensorLensCalibrationDataSet>(
        wire::CISP_CMD_CH_SENSOR_LENS_CALIBRATION_DATA_SET, &S::LensCalibrationDataSet),
    BaseRowOf<wire::sCIspCmdChSensorConfigurationCreate>(
        wire::CISP_CMD_CH_SENSOR_CONFIGURATION_CREATE, &S::ConfigurationCreate),
    BaseRowOf<wire::sCIspCmdChSensorPerModuleLSCGridGet>(
        wire::CISP_CMD_CH_SENSOR_PERMODULE_LSC_GRID_GET, &S::PerModuleLscGridGet),
    BaseRowOf<U8>(wire::CISP_CMD_CH_DYNAMIC_BLC_ENABLE, &S::DynamicBlcEnable),
    BaseRowOf<wire::sCIspCmdChPair<uint8_t>>(wire::CISP_CMD_CH_DYNAMIC_BLC_CONFIG,
                                             &S::DynamicBlcConfig),
    BaseRowOf<U8>(wire::CISP_CMD_CH_SENSOR_BLC_READ_ENABLE, &S::BlcReadEnable),
    BaseRowOf<Header>(wire::CISP_CMD_CH_SENSOR_POWER_ON, &S::PowerOn),
    BaseRowOf<Header>(wire::CISP_CMD_CH_SENSOR_POWER_OFF, &S::PowerOff),
    BaseRowOf<wire::sCIspCmdChSensorStaticDPC>(wire::CISP_CMD_CH_SENSOR_STATIC_DPC_INFO_GET,
                                               &S::StaticDpcInfoGet),
    BaseRowOf<wire::sCIspCmdChSensorStaticDPC>(wire::CISP_CMD_CH_SENSOR_STATIC_DPC_GET,
                                               &S::StaticDpcGet),
    BaseRowOf<wire::sCIspCmdChSensorLensCalibrationDataGet>(
        wire::CISP_CMD_CH_SENSOR_LENS_CALIBRATION_DATA_GET, &S::LensCalibrationDataGet),
    BaseRowOf<U16>(wire::CISP_CMD_CH_SENSOR_HS_OUTPUT_LEVEL_SET, &S::HsOutputLevelSet),
    BaseRowOf<wire::sCIspCmdChLpdpHsReceiverTuningSet>(
        wire::CISP_CMD_CH_LPDP_HS_RECEIVER_TUNING_SET, &S::LpdpHsReceiverTuningSet),
    BaseRowOf<wire::sCIspCmdChSensorPublicKey>(wire::CISP_CMD_CH_SENSOR_PUBLIC_KEY, &S::PublicKey),
    BaseRowOf<sCIspCmdChSensorFPDCGet>(
        wire::CISP_CMD_CH_SENSOR_FPDC_GET, &S::FpdcGet,
        "[%s] CISP_CMD_CH_SENSOR_FPDC_GET CH = 0x%x rev %u valid %u %s\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_SENSOR_STREAM_STANDBY, &S::StreamStandby,
                  "[%s] CISP_CMD_CH_SENSOR_STREAM_PAUSE CH = 0x%x enabled %u, %s\n"),
};

}  // namespace q6isp::controller::sensor
