// The configuration family of the base layer (0x01xx): the camera configuration and channel
// information, the channel's buffers and pools, the reprocessing and replay of host frames, host
// access to the camera buses and the keys of the system configuration store
// (channel_cmd_config.cpp, channel_cmd_reprocess.cpp, channel_cmd_buses.cpp).
#pragma once

#include <array>

#include "q6isp/controller/channel_cmd_common.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_config_commands.h"

/// The configuration family: its handlers, friends of the controller, and its rows.
struct ConfigCommands {
  using Self = CDSControllerBase;
  using Call = q6isp::controller::CommandCall;

  // Configuration and information.
  static int CameraConfigCurrentGet(Self& self, Call& call);
  static int CameraConfigGet(Self& self, Call& call);
  static int CameraConfigSelect(Self& self, Call& call);
  static int SifPixelFormatSet(Self& self, Call& call);
  static int InfoGet(Self& self, Call& call);
  static int HwInfoGet(Self& self, Call& call);
  static int Diag(Self& self, Call& call);
  // Buffers and pools.
  static int BufferReturn(Self& self, Call& call);
  static int BufferRecycleModeSet(Self& self, Call& call);
  static int BufferRecycleStart(Self& self, Call& call);
  static int BufferRecycleStop(Self& self, Call& call);
  static int BufferPoolConfigGet(Self& self, Call& call);
  static int BufferPoolConfigSet(Self& self, Call& call);
  static int BufferPoolReturn(Self& self, Call& call);
  static int LocalRawBufferEnable(Self& self, Call& call);
  static int RawBufferCountGet(Self& self, Call& call);
  static int StreamingModeSet(Self& self, Call& call);
  // Reprocessing and replay.
  static int RawFrameProcess(Self& self, Call& call);
  static int RawFrameProcessStart(Self& self, Call& call);
  static int RawFrameProcessStop(Self& self, Call& call);
  static int RawFrameProcessGo(Self& self, Call& call);
  static int RawFrameProcessStillFlow(Self& self, Call& call);
  static int Replay(Self& self, Call& call);
  static int YuvReplayEnable(Self& self, Call& call);
  static int ReplaySifDmaEnable(Self& self, Call& call);
  // Buses and stored data.
  static int I2CRead(Self& self, Call& call);
  static int I2CWrite(Self& self, Call& call);
  static int SetFileLoad(Self& self, Call& call);
  static int DeviceNvmGet(Self& self, Call& call);
  static int SysCfgKeySet(Self& self, Call& call);

 private:
  static int ReprocessEnable(Self& self, Call& call, bool enable);
  static void RawFrameLink(Self& self, Call& call);
};

namespace q6isp::controller::config {

using Header = wire::sCIspControllerCmdHdrCh;
using U8 = wire::sCIspCmdChValue<uint8_t>;
using U16 = wire::sCIspCmdChValue<uint16_t>;
using U32 = wire::sCIspCmdChValue<uint32_t>;
using C = ConfigCommands;

inline constexpr std::array kRows{
    BaseRowOf<Header>(wire::CISP_CMD_CH_BUFFER_RETURN, &C::BufferReturn),
    BaseRowOf<wire::sCIspCmdChCameraConfigGet>(
        wire::CISP_CMD_CH_CAMERA_CONFIG_CURRENT_GET, &C::CameraConfigCurrentGet,
        "[%s] CH = 0x%x   Camera current config Get [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChCameraConfigGet>(
        wire::CISP_CMD_CH_CAMERA_CONFIG_GET, &C::CameraConfigGet,
        "[%s] CH = 0x%x   Camera current config Get [%u] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_CAMERA_CONFIG_SELECT, &C::CameraConfigSelect,
                   "[%s] CH = 0x%x   Camera set to config -> %u %s\n"),
    BaseRowOf<wire::sCIspCmdChRawFrameProcess>(
        wire::CISP_CMD_CH_RAW_FRAME_PROCESS, &C::RawFrameProcess,
        "[%s] CH = 0x%x   Raw processing, pRaw = %p, meta = %p, output = %p\n"),
    BaseRowOf<Header>(wire::CISP_CMD_CH_RAW_FRAME_PROCESS_START, &C::RawFrameProcessStart),
    BaseRowOf<Header>(wire::CISP_CMD_CH_RAW_FRAME_PROCESS_STOP, &C::RawFrameProcessStop),
    BaseRowOf<wire::sCIspCmdChI2C>(
        wire::CISP_CMD_CH_I2C_READ, &C::I2CRead,
        "[%s] CH = 0x%x I2C read addr %#x subAddr %#x subAddrLen %u dataLen %u\n",
        RowNeeds::kRecordOnly),
    BaseRowOf<wire::sCIspCmdChI2C>(
        wire::CISP_CMD_CH_I2C_WRITE, &C::I2CWrite,
        "[%s] CH = 0x%x I2C write addr %#x subAddr %#x subAddrLen %u data %#x dataLen %u\n",
        RowNeeds::kRecordOnly),
    BaseRowOf<wire::sCIspCmdChInfoGet>(wire::CISP_CMD_CH_INFO_GET, &C::InfoGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_BUFFER_RECYCLE_MODE_SET, &C::BufferRecycleModeSet,
                   "[%s] CH = 0x%x   Dynamic Buffers Recycling Mode Set [%s] %s\n"),
    BaseRowOf<Header>(wire::CISP_CMD_CH_BUFFER_RECYCLE_START, &C::BufferRecycleStart),
    BaseRowOf<Header>(wire::CISP_CMD_CH_BUFFER_RECYCLE_STOP, &C::BufferRecycleStop),
    BaseRowOf<wire::sCIspCmdChSetFileLoad>(wire::CISP_CMD_CH_SET_FILE_LOAD, &C::SetFileLoad),
    BaseRowOf<Header>(wire::CISP_CMD_CH_RAW_FRAME_PROCESS_GO, &C::RawFrameProcessGo),
    BaseRowOf<wire::sCIspCmdChSifPixelFormatSet>(
        wire::CISP_CMD_CH_SIF_PIXEL_FORMAT_SET, &C::SifPixelFormatSet,
        "[%s] CH = 0x%x   Sif Pixel Format%x, type %x DmaCompress %d Companding %d %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, &C::BufferPoolConfigGet),
    BaseRowOf<wire::sCIspCmdChBufferPoolInfoSet>(wire::CISP_CMD_CH_BUFFER_POOL_CONFIG_SET,
                                                 &C::BufferPoolConfigSet),
    BaseRowOf<U16>(wire::CISP_CMD_CH_LOCAL_RAW_BUFFER_ENABLE, &C::LocalRawBufferEnable),
    BaseRowOf<U16>(wire::CISP_CMD_CH_DSC_STREAMING_MODE_SET, &C::StreamingModeSet),
    BaseRowOf<wire::sCIspCmdChDeviceNVMGet>(wire::CISP_CMD_CH_DEVICE_NVM_GET, &C::DeviceNvmGet),
    BaseRowOf<wire::sCIspCmdChSysCfgKeySet>(wire::CISP_CMD_CH_SYSCFG_KEY_SET, &C::SysCfgKeySet),
    BaseRowOf<wire::sCIspCmdChReplay>(wire::CISP_CMD_CH_REPLAY, &C::Replay,
                                      "[%s] CH = 0x%x   Replay [%s, %d, loopback %d] %s\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_RAW_FRAME_PROCESS_STILL_FLOW, &C::RawFrameProcessStillFlow),
    BaseRowOf<wire::sCIspCmdChDiag>(wire::CISP_CMD_CH_DIAG, &C::Diag),
    BaseRowOf<wire::sCIspCmdChRawBufferCountGet>(wire::CISP_CMD_CH_RAW_BUFFER_COUNT_GET,
                                                 &C::RawBufferCountGet,
                                                 "[%s] CH = 0x%x rawWidth %d, rawHeight %d\n"),
    BaseRowOf<wire::sCIspCmdChHwInfoGet>(wire::CISP_CMD_CH_HW_INFO_GET, &C::HwInfoGet),
    BaseRowOf<U32>(wire::CISP_CMD_CH_BUFFER_POOL_RETURN, &C::BufferPoolReturn,
                   "[%s] CH = 0x%x   Return pool %d\n"),
    BaseRowOf<U8>(wire::CISP_CMD_CH_YUV_REPLAY_ENABLE, &C::YuvReplayEnable,
                  "[%s] CH = 0x%zx YUV replay enable=%d\n"),
    BaseRowOf<U32>(wire::CISP_CMD_CH_REPLAY_SIFDMA_ENABLE, &C::ReplaySifDmaEnable),
};

}  // namespace q6isp::controller::config
