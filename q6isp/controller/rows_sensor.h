// The image-sensor family of the base layer (0x05xx): nearly every row hands the host's values to
// one operation of the capture filter, which owns the sensor's driver; the lens calibration goes
// to the lens service and the receiver tuning to the LPDP receiver (channel_cmd_sensor.cpp).
#pragma once

#include <array>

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
    BaseRowOf<U16>(0x0500, &S::FrameRateSet, "[%s] CH = 0x%x   Sensor Frame rate Set [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChSensorNVMGet>(0x0501, &S::NvmGet),
    BaseRowOf<wire::sCIspCmdChPair<uint32_t>>(0x0502, &S::NvmReload),
    BaseRowOf<wire::sCIspCmdChPair<uint16_t>>(
        0x0503, &S::TestPatternConfig, "[%s] CH = 0x%x   Sensor Test Pattern Config [%d] %s\n"),
    BaseRowOf<U16>(0x0504, &S::WarmStartupConfig),
    BaseRowOf<wire::sCIspCmdChSensorCustomSettingConfig>(0x0505, &S::CustomSettingConfig),
    BaseRowOf<wire::sCIspCmdChValue<int32_t>>(
        0x0506, &S::TemperatureGet, "[%s] CH = 0x%x   Sensor Temperature Get [%d] %s\n"),
    BaseRowOf<wire::sCIspCmdChSensorPerModuleLSCInfoGet>(0x0507, &S::PerModuleLscInfoGet),
    BaseRowOf<wire::sCIspCmdChPair<uint8_t>>(0x0508, &S::PerModuleLscGet),
    BaseRowOf<Header>(0x0509, &S::BlcUpdateSuspend),
    BaseRowOf<Header>(0x050A, &S::BlcUpdateResume),
    BaseRowOf<U32>(0x050B, &S::Install),
    BaseRowOf<U16>(0x050C, &S::HdrRatioSet),
    BaseRowOf<U16>(0x050D, &S::BinningModeSet),
    BaseRowOf<U8>(0x050E, &S::SidebandEnableSet),
    BaseRowOf<wire::sCIspCmdChSensorLensCalibrationDataSet>(0x050F, &S::LensCalibrationDataSet),
    BaseRowOf<wire::sCIspCmdChSensorConfigurationCreate>(0x0510, &S::ConfigurationCreate),
    BaseRowOf<wire::sCIspCmdChSensorPerModuleLSCGridGet>(0x0511, &S::PerModuleLscGridGet),
    BaseRowOf<U8>(0x0512, &S::DynamicBlcEnable),
    BaseRowOf<wire::sCIspCmdChPair<uint8_t>>(0x0513, &S::DynamicBlcConfig),
    BaseRowOf<U8>(0x0514, &S::BlcReadEnable),
    BaseRowOf<Header>(0x0515, &S::PowerOn),
    BaseRowOf<Header>(0x0516, &S::PowerOff),
    BaseRowOf<wire::sCIspCmdChSensorStaticDPC>(0x0517, &S::StaticDpcInfoGet),
    BaseRowOf<wire::sCIspCmdChSensorStaticDPC>(0x0518, &S::StaticDpcGet),
    BaseRowOf<wire::sCIspCmdChSensorLensCalibrationDataGet>(0x0519, &S::LensCalibrationDataGet),
    BaseRowOf<U16>(0x051A, &S::HsOutputLevelSet),
    BaseRowOf<wire::sCIspCmdChLpdpHsReceiverTuningSet>(0x051B, &S::LpdpHsReceiverTuningSet),
    BaseRowOf<wire::sCIspCmdChSensorPublicKey>(0x051C, &S::PublicKey),
    BaseRowOf<sCIspCmdChSensorFPDCGet>(
        0x051D, &S::FpdcGet,
        "[%s] CISP_CMD_CH_SENSOR_FPDC_GET CH = 0x%x rev %u valid %u %s\n"),
    BaseRowOf<U8>(0x051E, &S::StreamStandby,
                  "[%s] CISP_CMD_CH_SENSOR_STREAM_PAUSE CH = 0x%x enabled %u, %s\n"),
};

}  // namespace q6isp::controller::sensor
