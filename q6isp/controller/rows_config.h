// The configuration family of the base layer (0x01xx): the camera configuration and channel
// information, the channel's buffers and pools, the reprocessing and replay of host frames, host
// access to the camera buses and the keys of the system configuration store
// (channel_cmd_config.cpp, channel_cmd_reprocess.cpp, channel_cmd_buses.cpp).
#pragma once

#include <array>

#include "q6isp/controller/channel_cmd_common.h"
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
    BaseRowOf<Header>(0x0104, &C::BufferReturn),
    BaseRowOf<wire::sCIspCmdChCameraConfigGet>(
        0x0105, &C::CameraConfigCurrentGet,
        "[%s] CH = 0x%x   Camera current config Get [%u] %s\n"),
    BaseRowOf<wire::sCIspCmdChCameraConfigGet>(
        0x0106, &C::CameraConfigGet, "[%s] CH = 0x%x   Camera current config Get [%u] %s\n"),
    BaseRowOf<U32>(0x0107, &C::CameraConfigSelect,
                   "[%s] CH = 0x%x   Camera set to config -> %u %s\n"),
    BaseRowOf<wire::sCIspCmdChRawFrameProcess>(
        0x0108, &C::RawFrameProcess,
        "[%s] CH = 0x%x   Raw processing, pRaw = %p, meta = %p, output = %p\n"),
    BaseRowOf<Header>(0x0109, &C::RawFrameProcessStart),
    BaseRowOf<Header>(0x010A, &C::RawFrameProcessStop),
    BaseRowOf<wire::sCIspCmdChI2C>(
        0x010B, &C::I2CRead,
        "[%s] CH = 0x%x I2C read addr %#x subAddr %#x subAddrLen %u dataLen %u\n",
        RowNeeds::kRecordOnly),
    BaseRowOf<wire::sCIspCmdChI2C>(
        0x010C, &C::I2CWrite,
        "[%s] CH = 0x%x I2C write addr %#x subAddr %#x subAddrLen %u data %#x dataLen %u\n",
        RowNeeds::kRecordOnly),
    BaseRowOf<wire::sCIspCmdChInfoGet>(0x010D, &C::InfoGet),
    BaseRowOf<U32>(0x010E, &C::BufferRecycleModeSet,
                   "[%s] CH = 0x%x   Dynamic Buffers Recycling Mode Set [%s] %s\n"),
    BaseRowOf<Header>(0x010F, &C::BufferRecycleStart),
    BaseRowOf<Header>(0x0110, &C::BufferRecycleStop),
    BaseRowOf<wire::sCIspCmdChSetFileLoad>(0x0111, &C::SetFileLoad),
    BaseRowOf<Header>(0x0113, &C::RawFrameProcessGo),
    BaseRowOf<wire::sCIspCmdChSifPixelFormatSet>(
        0x0115, &C::SifPixelFormatSet,
        "[%s] CH = 0x%x   Sif Pixel Format%x, type %x DmaCompress %d Companding %d %s\n"),
    BaseRowOf<U32>(0x0116, &C::BufferPoolConfigGet),
    BaseRowOf<Header>(0x0117, &C::BufferPoolConfigSet),
    BaseRowOf<U16>(0x0125, &C::LocalRawBufferEnable),
    BaseRowOf<U16>(0x012E, &C::StreamingModeSet),
    BaseRowOf<wire::sCIspCmdChDeviceNVMGet>(0x0149, &C::DeviceNvmGet),
    BaseRowOf<wire::sCIspCmdChSysCfgKeySet>(0x014A, &C::SysCfgKeySet),
    BaseRowOf<wire::sCIspCmdChReplay>(0x014E, &C::Replay,
                                      "[%s] CH = 0x%x   Replay [%s, %d, loopback %d] %s\n"),
    BaseRowOf<U32>(0x0152, &C::RawFrameProcessStillFlow),
    BaseRowOf<wire::sCIspCmdChDiag>(0x0155, &C::Diag),
    BaseRowOf<wire::sCIspCmdChRawBufferCountGet>(
        0x0156, &C::RawBufferCountGet, "[%s] CH = 0x%x rawWidth %d, rawHeight %d\n"),
    BaseRowOf<wire::sCIspCmdChHwInfoGet>(0x015A, &C::HwInfoGet),
    BaseRowOf<U32>(0x015B, &C::BufferPoolReturn, "[%s] CH = 0x%x   Return pool %d\n"),
    BaseRowOf<U8>(0x0161, &C::YuvReplayEnable, "[%s] CH = 0x%zx YUV replay enable=%d\n"),
    BaseRowOf<U32>(0x0163, &C::ReplaySifDmaEnable),
};

}  // namespace q6isp::controller::config
