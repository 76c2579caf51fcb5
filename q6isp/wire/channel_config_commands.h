// The channel commands of the configuration set (0x01xx): the camera configuration and channel
// information replies, the sensor interface's pixel format, the reprocessing and replay of host
// frames, host access to the camera buses and the keys of the system configuration store.
// Pool numbers in replies are the host's global pool index, 31 × channel + slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_CAMERA_CONFIG_GET (0x0106) and _CURRENT_GET (0x0105): one sensor configuration
/// with the channel's pool numbers and buffer geometry. The "config" fields are copied from the
/// capture filter's configuration record.
struct sCIspCmdChCameraConfigGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> configIndex;  ///< In for CONFIG_GET; the current index out for _CURRENT_GET.
  Le<uint32_t> width;
  Le<uint32_t> height;
  Le<uint16_t> configByte24;
  Le<uint16_t> configByte26;
  Le<uint32_t> maxFrameRate;  ///< 8.8 frames per second.
  Le<uint32_t> previewPool;   ///< Slot 1.
  Le<uint32_t> outputAlignment[3];
  Le<uint32_t> outputStrideDivider[3];
  Le<uint32_t> sensorRawPool;  ///< Slot 3.
  Le<uint32_t> rawAlignment;
  Le<uint32_t> rawStrideDivider;
  Le<uint32_t> rawProcPool;  ///< Slot 5.
  Le<uint32_t> minFrameRate;
  Le<uint32_t> configWord80;
  Le<uint32_t> configWord84;
  Le<uint32_t> binningModes;       ///< The sensor's supported binning modes, bits 0-2.
  Le<uint32_t> pixelClock;         ///< The divisor of the time per line.
  Le<uint32_t> yccProcPool;        ///< Slot 6.
  Le<uint32_t> captureOutputPool;  ///< Slot 7.
  uint8_t configByte104;
  uint8_t configByte105;
  Le<uint16_t> flags;            ///< Bit 0 from the configuration; bits 1-15 are the host's.
  Le<uint32_t> previewScl1Pool;  ///< Slot 9.
  Le<uint32_t> configWord112;
  Le<uint32_t> lineTime;  ///< 1,000,000 × a line length ÷ `pixelClock`, at least 1.
  Le<uint32_t> isoBase;
  Le<uint16_t> maxAEGain;
  std::byte pad126[2];
  Le<uint32_t> renderedRawPool;      ///< Slot 20.
  Le<uint32_t> visionResizeRawPool;  ///< Slot 21.
  uint8_t fhsEnable;                 ///< The tuning enables the FHS raw-processing stage.
  std::byte pad137[3];
  Le<uint32_t> configWords140[4];
  Le<uint16_t> configBytes156[3];
  Le<uint16_t> configLow162[3];
  Le<uint32_t> configWord168;
};
static_assert(sizeof(sCIspCmdChCameraConfigGet) == 172 &&
              offsetof(sCIspCmdChCameraConfigGet, previewPool) == 32 &&
              offsetof(sCIspCmdChCameraConfigGet, outputStrideDivider) == 48 &&
              offsetof(sCIspCmdChCameraConfigGet, rawProcPool) == 72 &&
              offsetof(sCIspCmdChCameraConfigGet, binningModes) == 88 &&
              offsetof(sCIspCmdChCameraConfigGet, configByte104) == 104 &&
              offsetof(sCIspCmdChCameraConfigGet, flags) == 106 &&
              offsetof(sCIspCmdChCameraConfigGet, lineTime) == 116 &&
              offsetof(sCIspCmdChCameraConfigGet, maxAEGain) == 124 &&
              offsetof(sCIspCmdChCameraConfigGet, renderedRawPool) == 128 &&
              offsetof(sCIspCmdChCameraConfigGet, fhsEnable) == 136 &&
              offsetof(sCIspCmdChCameraConfigGet, configBytes156) == 156 &&
              offsetof(sCIspCmdChCameraConfigGet, configLow162) == 162 &&
              offsetof(sCIspCmdChCameraConfigGet, configWord168) == 168);

/// CISP_CMD_CH_INFO_GET (0x010D): the module's hardware information with the channel's pools and
/// buffer constants. The "hw" fields are copied from the capture filter's hardware record.
struct sCIspCmdChInfoGet {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> sensorPresent;
  Le<uint16_t> hwWord14;
  Le<uint32_t> hwWords16[4];
  Le<uint32_t> hwWords32[3];
  Le<uint32_t> hwWord44;
  Le<uint32_t> focusFlags;  ///< Bits 0-2 from the module; bits 3-31 are the host's.
  Le<uint32_t> hwWords52[5];
  Le<uint32_t> hwByte72;
  Le<uint16_t> hwLow76[4];
  Le<uint32_t> hwByte84;
  Le<uint32_t> minBufferCount;
  Le<uint32_t> maxBufferCount;
  Le<uint32_t> hwWord96;
  Le<uint32_t> metaPool;      ///< Slot 0.
  Le<uint32_t> metaDataSize;  ///< Rounded up to 64.
  Le<uint32_t> metaDataAlignment;
  Le<uint32_t> metaDataStrideDivider;
  Le<uint32_t> faceDetectionPool;  ///< Slot 2.
  Le<uint32_t> fdDataSize;
  Le<uint32_t> fdDataAlignment;
  Le<uint32_t> fdDataStrideDivider;
  std::byte hwData132[8];
  Le<uint32_t> hwByte140;
  Le<uint32_t> hwByte144;
  Le<uint32_t> hwByte148;
  Le<uint32_t> hwWord152;
  Le<uint16_t> hwHalf156;
  std::byte hwData158[18];
  Le<uint32_t> hwByte176;
  Le<uint32_t> fullResMetaPool;  ///< Slot 8.
  Le<uint16_t> hwHalf184;
  Le<uint16_t> modeIsOne;
  std::byte pad188[4];
  Le<uint16_t> hwHalf192;
  std::byte pad194[2];
  Le<uint32_t> hwWord196;
  Le<uint16_t> hwHalf200;
  std::byte hwData202[18];
  uint8_t hwLow220;
  uint8_t hwLow221;
  uint8_t hwByte222;
  std::byte pad223;
  Le<uint32_t> configuratorValue;
  uint8_t hwByte228;
  std::byte pad229[3];
  Le<uint32_t> depthMetaPool;      ///< Slot 28.
  Le<uint32_t> depthMetaDataSize;  ///< Rounded up to 64.
  Le<uint32_t> constant240;
  Le<uint32_t> constant244;
};
static_assert(sizeof(sCIspCmdChInfoGet) == 248 && offsetof(sCIspCmdChInfoGet, focusFlags) == 48 &&
              offsetof(sCIspCmdChInfoGet, hwByte72) == 72 &&
              offsetof(sCIspCmdChInfoGet, hwLow76) == 76 &&
              offsetof(sCIspCmdChInfoGet, minBufferCount) == 88 &&
              offsetof(sCIspCmdChInfoGet, metaPool) == 100 &&
              offsetof(sCIspCmdChInfoGet, fdDataSize) == 120 &&
              offsetof(sCIspCmdChInfoGet, hwData132) == 132 &&
              offsetof(sCIspCmdChInfoGet, hwHalf156) == 156 &&
              offsetof(sCIspCmdChInfoGet, hwByte176) == 176 &&
              offsetof(sCIspCmdChInfoGet, fullResMetaPool) == 180 &&
              offsetof(sCIspCmdChInfoGet, modeIsOne) == 186 &&
              offsetof(sCIspCmdChInfoGet, hwHalf192) == 192 &&
              offsetof(sCIspCmdChInfoGet, hwWord196) == 196 &&
              offsetof(sCIspCmdChInfoGet, hwData202) == 202 &&
              offsetof(sCIspCmdChInfoGet, hwLow220) == 220 &&
              offsetof(sCIspCmdChInfoGet, configuratorValue) == 224 &&
              offsetof(sCIspCmdChInfoGet, hwByte228) == 228 &&
              offsetof(sCIspCmdChInfoGet, depthMetaPool) == 232 &&
              offsetof(sCIspCmdChInfoGet, constant244) == 244);

/// CISP_CMD_CH_HW_INFO_GET (0x015A) reply.
struct sCIspCmdChHwInfoGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> present;
  Le<uint32_t> sensorId;
};
static_assert(sizeof(sCIspCmdChHwInfoGet) == 20);

/// CISP_CMD_CH_SIF_PIXEL_FORMAT_SET (0x0115). Companding is read only from a record of 20 bytes
/// or more; replay may write the file's format over bytes 12-15.
struct sCIspCmdChSifPixelFormatSet {
  sCIspControllerCmdHdrCh head;
  uint8_t pixelFormat;
  uint8_t packType;
  uint8_t dmaCompress;
  uint8_t companding;
};
static_assert(sizeof(sCIspCmdChSifPixelFormatSet) == 16 &&
              offsetof(sCIspCmdChSifPixelFormatSet, companding) == 15);
inline constexpr size_t kSifPixelFormatCompandingLength = 20;

/// One host plane of a reprocessed frame.
struct sCIspRawPlane {
  Le<uint32_t> address;
  Le<uint32_t> size;
  Le<uint32_t> third;  ///< Handed to the buffer link with the plane.
};
static_assert(sizeof(sCIspRawPlane) == 12);

/// CISP_CMD_CH_RAW_FRAME_PROCESS (0x0108): one host frame, its metadata and its output.
struct sCIspCmdChRawFrameProcess {
  sCIspControllerCmdHdrCh head;
  sCIspRawPlane raw;
  Le<uint64_t> rawTag;
  Le<uint32_t> metaAddress;
  Le<uint32_t> metaSize;
  Le<uint64_t> metaTag;
  sCIspRawPlane output0;  ///< Address 0: no output.
  Le<uint64_t> outputTag;
  sCIspRawPlane output1;
  std::byte reserved80[12];
  Le<uint16_t> hold;  ///< Not 0: link and post the frame but do not start processing.
  std::byte pad94[2];
  Le<uint32_t> meta2Address;  ///< 0: none.
  Le<uint32_t> meta2Size;
  Le<uint64_t> meta2Tag;
};
static_assert(sizeof(sCIspCmdChRawFrameProcess) == 112 &&
              offsetof(sCIspCmdChRawFrameProcess, rawTag) == 24 &&
              offsetof(sCIspCmdChRawFrameProcess, metaAddress) == 32 &&
              offsetof(sCIspCmdChRawFrameProcess, metaTag) == 40 &&
              offsetof(sCIspCmdChRawFrameProcess, output0) == 48 &&
              offsetof(sCIspCmdChRawFrameProcess, outputTag) == 60 &&
              offsetof(sCIspCmdChRawFrameProcess, output1) == 68 &&
              offsetof(sCIspCmdChRawFrameProcess, hold) == 92 &&
              offsetof(sCIspCmdChRawFrameProcess, meta2Address) == 96 &&
              offsetof(sCIspCmdChRawFrameProcess, meta2Tag) == 104);

/// The section of a reprocessed frame's metadata that names its output: the output's pixel format
/// (u16), then the plane class that the firmware writes for it (u16).
inline constexpr unsigned kReprocessOutputSection = 6;

/// A frame of a replay from host memory.
struct sCIspReplayBuffer {
  Le<uint32_t> buffer;  ///< The plane's address; 0: none.
  Le<uint32_t> size;
  Le<uint32_t> third;
  Le<uint64_t> address;  ///< The host tag.
};
static_assert(sizeof(sCIspReplayBuffer) == 20);

/// CISP_CMD_CH_REPLAY (0x014E): a replay from a file, or from host memory when `fileName` is
/// empty.
struct sCIspCmdChReplay {
  static constexpr size_t kNameLength = 256;

  sCIspControllerCmdHdrCh head;
  char fileName[kNameLength];
  Le<uint32_t> fileArgument;
  Le<uint32_t> loopback;
  Le<uint32_t> inputOption;  ///< 1 or 2; anything else is 0.
  char secondText[kNameLength];
  sCIspReplayBuffer rawData;
  sCIspReplayBuffer metaData;
};
static_assert(sizeof(sCIspCmdChReplay) == 576 && offsetof(sCIspCmdChReplay, fileArgument) == 268 &&
              offsetof(sCIspCmdChReplay, inputOption) == 276 &&
              offsetof(sCIspCmdChReplay, secondText) == 280 &&
              offsetof(sCIspCmdChReplay, rawData) == 536 &&
              offsetof(sCIspCmdChReplay, metaData) == 556);

/// CISP_CMD_CH_I2C_READ (0x010B) and _WRITE (0x010C). The channel word is the bus index here.
struct sCIspCmdChI2C {
  /// Sub-address and data travel in 4-byte words.
  static constexpr uint32_t kMostBytes = 4;

  sCIspControllerCmdHdrCh head;
  Le<uint32_t> deviceAddress;  ///< Used as u16.
  Le<uint32_t> subAddress;
  Le<uint32_t> subAddressLength;  ///< Bytes.
  Le<uint32_t> data;              ///< A read answers here, first byte in bits 24-31.
  Le<uint32_t> dataLength;        ///< Bytes.
};
static_assert(sizeof(sCIspCmdChI2C) == 32 && offsetof(sCIspCmdChI2C, data) == 24);

/// CISP_CMD_CH_SET_FILE_LOAD (0x0111).
struct sCIspCmdChSetFileLoad {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> address;
  Le<uint32_t> size;
};
static_assert(sizeof(sCIspCmdChSetFileLoad) == 20);

/// CISP_CMD_CH_DEVICE_NVM_GET (0x0149): the data follow from byte 24, as far as the record goes.
struct sCIspCmdChDeviceNVMGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> device;  ///< 0, 4, 10 or 11.
  Le<uint32_t> size;
  Le<uint32_t> lengthRead;
};
static_assert(sizeof(sCIspCmdChDeviceNVMGet) == 24);

/// CISP_CMD_CH_SYSCFG_KEY_SET (0x014A): the key's data follow from byte 20.
struct sCIspCmdChSysCfgKeySet {
  sCIspControllerCmdHdrCh head;
  std::byte reserved12[2];
  Le<uint16_t> keyType;
  Le<uint32_t> size;
};
static_assert(sizeof(sCIspCmdChSysCfgKeySet) == 20 && offsetof(sCIspCmdChSysCfgKeySet, size) == 16);

/// The flood illuminator's calibrated-current key (type 0), from byte 20.
struct sSysCfgProjectorCurrentKey {
  static constexpr uint16_t kVersion = 0x200;

  Le<uint16_t> version;
  Le<uint16_t> current;
  std::byte data[11];
  uint8_t check;  ///< Two's complement of the 8-bit sum of the bytes before it.
};
static_assert(sizeof(sSysCfgProjectorCurrentKey) == 16 &&
              offsetof(sSysCfgProjectorCurrentKey, check) == 35 - 20);

/// CISP_CMD_CH_SYSCFG_KEY_SET's key types.
enum class eSysCfgKey : uint16_t {
  kProjectorCalibratedCurrent = 0,
  kCameraAlignment = 1,
  kApsRecalibration = 2,
  kLpdpReceiverTuning = 3,
  kOisVideoExtendedStroke = 4,
  kProjectorSerialNumber = 5,
  kLedPerModuleCalibration = 6,
};

/// CISP_CMD_CH_DIAG (0x0155).
struct sCIspCmdChDiag {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> mode;
  Le<uint32_t> parameter;
};
static_assert(sizeof(sCIspCmdChDiag) == 20);

/// CISP_CMD_CH_RAW_BUFFER_COUNT_GET (0x0156) reply.
struct sCIspCmdChRawBufferCountGet {
  sCIspControllerCmdHdrCh head;
  uint8_t count;
  std::byte pad13[3];
  Le<uint32_t> rawWidth;
  Le<uint32_t> rawHeight;
};
static_assert(sizeof(sCIspCmdChRawBufferCountGet) == 24);

}  // namespace q6isp::wire
