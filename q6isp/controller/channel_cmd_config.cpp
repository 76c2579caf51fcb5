// The configuration family's rows for the camera configuration, the channel information, the
// sensor interface's pixel format and the channel's buffers and pools.
//
// Pool numbers go to the host as global indexes, 31 × channel + slot, and come back reduced to
// their slot by the remainder of a division by 31.
#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/channel_cmd_math.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/rows_config.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBufferPoolDynamicManager.h"
#include "vrn/os/environment.h"

using namespace q6isp::controller;
using namespace q6isp::controller::config;
namespace wire = q6isp::wire;

namespace {

constexpr const char* kLogSource = log_source::kBaseChannelCmd;
constexpr auto kAnyContext = static_cast<eContextSwitchConfiguration>(-1);
// InfoGet reports this and the maximum below to the host; no handler here compares a count with
// them.
constexpr uint32_t kMinBufferCount = 4;
constexpr uint32_t kMaxBufferCount = 16;
constexpr uint32_t kMetaDataStrideDivider = 1;
constexpr uint32_t kRawStrideDivider = 64;
constexpr uint32_t kOutputStrideDivider = 64;
/// Replies give the metadata sizes in whole cache lines.
constexpr uint32_t kMetaDataRounding = 64;
// Keeps bits 0 to 2 of the capture filter's answer in CameraConfigGet: 0x0D goes out as 5.
constexpr uint32_t kBinningModeBits = 7;

// Pool slots that the replies report.
enum PoolSlot : uint32_t {
  // The host sees these numbers, because PoolNumber adds them to 31 × channel. Renumbering one
  // changes the indexes in the replies, and BufferPoolReturn would then find a different entry of
  // info.pools.slot for the same number.
  kMeta = 0,
  kPreview = 1,
  kFaceDetection = 2,
  kSensorRaw = 3,
  kRawProc = 5,
  kYccProc = 6,
  kCaptureOutput = 7,
  kFullResMeta = 8,
  kPreviewScl1 = 9,
  kRenderedRaw = 20,
  kVisionResizeRaw = 21,
  kDepthMeta = 28,
};

// Channel 2, slot 20 gives 2 × 31 + 20 = 82; BufferPoolReturn gets the slot back as 82 % 31 = 20.
// The slot must stay below 31, or the number would fall into the next channel's range.
uint32_t PoolNumber(const sDSCChannelInfo& info, uint32_t slot) {
  return static_cast<uint32_t>(info.channel * q6isp::kPoolsPerChannel + slot);
}

// Adding 63 before the whole division rounds up: 100 becomes 163 / 64 = 2 lines, so 128. A
// multiple of 64 stays as it is, and 0 stays 0.
uint32_t RoundUp64(uint32_t size) {
  return (size + kMetaDataRounding - 1) / kMetaDataRounding * kMetaDataRounding;
}

/// The pools and constants of a configuration reply.
void ConfigReplyPools(const sDSCChannelInfo& info, wire::sCIspCmdChCameraConfigGet& reply) {
  // The numbers follow from the channel and the slot alone; nothing here looks whether the channel
  // has such a pool.
  reply.previewPool = PoolNumber(info, kPreview);
  for (size_t n = 0; n < 3; ++n) {
    reply.outputAlignment[n] = static_cast<uint32_t>(CDSControllerBase::outputAlignment[n]);
    reply.outputStrideDivider[n] = kOutputStrideDivider;
  }
  reply.sensorRawPool = PoolNumber(info, kSensorRaw);
  reply.rawAlignment = CDSControllerBase::rawAlignment;
  reply.rawStrideDivider = kRawStrideDivider;
  reply.rawProcPool = PoolNumber(info, kRawProc);
  reply.yccProcPool = PoolNumber(info, kYccProc);
  reply.captureOutputPool = PoolNumber(info, kCaptureOutput);
  reply.previewScl1Pool = PoolNumber(info, kPreviewScl1);
  reply.renderedRawPool = PoolNumber(info, kRenderedRaw);
  reply.visionResizeRawPool = PoolNumber(info, kVisionResizeRaw);
}

/// The fields copied from the configuration record, both gets.
void ConfigReplyCopy(const sCICConfigurationGet& mode, wire::sCIspCmdChCameraConfigGet& reply) {
  reply.width = mode.width;
  reply.height = mode.height;
  reply.configByte24 = mode.mode24;
  reply.configByte26 = mode.mode26;
  reply.maxFrameRate = mode.maxFrameRate;
  reply.minFrameRate = mode.minFrameRate;
  reply.configWord80 = mode.word80;
  reply.configWord84 = mode.word84;
  reply.pixelClock = mode.pixelClock;
  reply.configByte104 = mode.byte104;
  reply.configByte105 = mode.byte105;
  reply.configWord112 = mode.word112;
  for (size_t n = 0; n < 4; ++n) reply.configWords140[n] = mode.words140[n];
}

/// The copied fields that only CONFIG_GET writes (CURRENT_GET leaves the host's bytes).
void ConfigReplyCopyTail(const sCICConfigurationGet& mode, wire::sCIspCmdChCameraConfigGet& reply) {
  for (size_t n = 0; n < 3; ++n) {
    reply.configBytes156[n] = mode.bytes156[n];
    // The reply has room for the low 16 bits of each word: 0x00012345 goes out as 0x2345.
    reply.configLow162[n] = static_cast<uint16_t>(mode.words162[n]);
  }
  reply.configWord168 = mode.word168;
}

/// Bit 0 of the flags from the configuration; the host's bits 1-15 stay.
void ConfigReplyFlag(const sCICConfigurationGet& mode, wire::sCIspCmdChCameraConfigGet& reply) {
  // Host flags 0x0007 with a flagByte of 2 give 0x0006: bit 0 is replaced by the record's 0, and
  // the host's bits 1 and 2 survive.
  reply.flags = static_cast<uint16_t>((uint16_t{reply.flags} & ~1u) | (mode.flagByte & 1u));
}

/// Whether the sensor's tuning enables the FHS raw-processing stage in the configuration.
uint8_t FhsEnabled(const sDSCChannelInfo& info, uint32_t configuration) {
  CTuningParamService* service = CTuningParamService::instance;
  CSensorTuningParam* tuning =
      service != nullptr ? service->ChannelTuningParams(static_cast<uint32_t>(info.channel))
                         : nullptr;
  // No service, or no tuning parameters for the channel, reads as the stage being off; it does not
  // fail the get.
  if (tuning == nullptr) return 0;
  // The tuning call takes a 16-bit index, so the upper half of the configuration is dropped.
  // Whatever nonzero value it answers goes out as 1.
  return tuning->EnableFHS(static_cast<unsigned short>(configuration)) != 0;
}

}  // namespace

// Takes the index from the channel's record and puts it into the reply, where CameraConfigGet
// reads the index from the host. When the capture filter fails, configIndex is the one field
// written, and the rest of the record stays as the host sent it.
int ConfigCommands::CameraConfigCurrentGet(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  auto& reply = call.As<wire::sCIspCmdChCameraConfigGet>();
  const uint32_t index = info.config.currentConfig;
  reply.configIndex = index;
  sCICConfigurationGet mode{};
  const int result = CaptureOf(call).ConfigurationGet(info.channel, index, &mode, kAnyContext);
  if (result == 0) {
    ConfigReplyPools(info, reply);
    ConfigReplyCopy(mode, reply);
    ConfigReplyFlag(mode, reply);
    // Bytes 160 to 171 stay as the host sent them.
    reply.configBytes156[0] = mode.bytes156[0];
    reply.configBytes156[1] = mode.bytes156[1];
    // This get passes lineLength with true and CameraConfigGet passes lineTime32 with false; keep
    // each value with its flag.
    reply.lineTime = math::LineTime(mode.lineLength, mode.pixelClock, true);
    uint32_t iso = 0;
    // A failed ISO read does not fail the command: isoBase then keeps the host's bytes, and the
    // result stays that of ConfigurationGet.
    if (CaptureOf(call).ISOBaseGet(info.channel, index, &iso) == 0) reply.isoBase = iso;
    reply.maxAEGain = static_cast<uint16_t>(self.GetAEMaxGain(&info, index));
  }
  Line(self, call, result, index);
  return result;
}

// Answers for the index that the host names. The pool numbers and fhsEnable are written even when
// the capture filter refuses that index, because they need nothing from its configuration record;
// the mode's own fields are written after a success.
int ConfigCommands::CameraConfigGet(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  auto& reply = call.As<wire::sCIspCmdChCameraConfigGet>();
  // Request and reply share one record, so the index is taken before the first write.
  const uint32_t index = reply.configIndex;
  sCICConfigurationGet mode{};
  int result = CaptureOf(call).ConfigurationGet(info.channel, index, &mode, kAnyContext);
  ConfigReplyPools(info, reply);
  reply.fhsEnable = FhsEnabled(info, index);
  if (result == 0) {
    ConfigReplyCopy(mode, reply);
    ConfigReplyCopyTail(mode, reply);
    ConfigReplyFlag(mode, reply);
    uint32_t modes = 0;
    // From here the command's result is that of the binning query. If it fails, the copied fields
    // stay in the reply and the rest is still filled in, but the host gets the failure code.
    result = CaptureOf(call).SensorBinningModeSupportGet(info.channel, index, &modes);
    reply.binningModes = modes & kBinningModeBits;
    reply.lineTime = math::LineTime(mode.lineTime32, mode.pixelClock, false);
    uint32_t iso = 0;
    if (CaptureOf(call).ISOBaseGet(info.channel, index, &iso) == 0) reply.isoBase = iso;
    reply.maxAEGain = static_cast<uint16_t>(self.GetAEMaxGain(&info, index));
  }
  Line(self, call, result, index);
  return result;
}

int ConfigCommands::CameraConfigSelect(Self& self, Call& call) {
  const uint32_t index = call.Copy<U32>().value;
  // The reset alone decides the answer. The frame-skipping control runs after it, also when it
  // failed, so that it works on the channel's state as the reset left it.
  const int result = self.ChannelReset(call.channelWord, static_cast<int>(index));
  (void)self.SlaveCameraFrameSkippingControl(call.info);
  Line(self, call, result, index);
  return result;
}

namespace {
/// The replay file's pixel format replaces the host's when the replay runs with the SIF DMA off.
void ReplayFormatForce(const CommandCall& call, const sDSCChannelInfo& info,
                       wire::sCIspCmdChSifPixelFormatSet& record) {
  constexpr uint32_t kReplayInput = 2;
  constexpr uint32_t kSifDmaOffBit = 2;
  uint32_t bootArgument = 0;
  // All of these must hold before the host's format is touched: input mode 2, an environment to
  // ask, a boot argument that could be read (BootArg answers 0), and bit 2 set in it. An argument
  // of 4 passes, since 4 >> 2 & 1 is 1; an argument of 3 does not.
  if (info.config.inputMode != kReplayInput || CEnvironment::instance == nullptr ||
      CEnvironment::instance->BootArg(0x10, &bootArgument) != 0 ||
      (bootArgument >> kSifDmaOffBit & 1) == 0) {
    return;
  }
  eFEPixelFormat format{};
  eFEPixelPackType pack{};
  bool compress = false;
  eDMACompandExpandType companding{};
  (void)CaptureOf(call).ReplayPixelFormatGet(info.channel, &format, &pack, &compress, &companding);
  CLogger::Log("Reply with SIFDMA disable\n");
  // Logged before the assignments below, while the record still holds the host's values for the
  // "was" figures.
  CLogger::Log(
      "Forcing this format:  Fmt %d (was %d) packType %d (was %d) DmaCompress %d (was %d) "
      "Companding %d (was %d)\n",
      static_cast<int>(format), record.pixelFormat, static_cast<int>(pack), record.packType,
      compress ? 1 : 0, record.dmaCompress, static_cast<int>(companding), record.companding);
  record.pixelFormat = static_cast<uint8_t>(format);
  record.packType = static_cast<uint8_t>(pack);
  record.dmaCompress = compress ? 1 : 0;
  record.companding = static_cast<uint8_t>(companding);
}
}  // namespace

// Settles compression first and companding second, because companding gives way to compression.
// The decisions go both into the channel's command state and to the capture filter, and the trace
// line shows what was applied, which can differ from what the host asked for.
int ConfigCommands::SifPixelFormatSet(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  auto& record = call.As<wire::sCIspCmdChSifPixelFormatSet>();
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const sChannelConnectivity* connectivity =
      configurator != nullptr ? configurator->ConnectivitiesGet(info.channel) : nullptr;
  // Must run before the first read of the record, since it may overwrite the format, pack type,
  // compression and companding that the rest of this method uses.
  ReplayFormatForce(call, info, record);
  // An override of 0xFF means that none is set. Other values win over the host's, including 0,
  // which turns compression off.
  const uint8_t requested = info.commands.dmaCompressOverride != 0xFF
                                ? info.commands.dmaCompressOverride
                                : uint8_t{record.dmaCompress};
  // Clearing bit 0 makes link words 2 and 3 the same kind, and that kind gets no compression. A
  // channel without connectivity counts as kind 0, which leaves the request as it is.
  const uint32_t interfaceKind =
      connectivity != nullptr ? static_cast<uint32_t>(connectivity->linkWord) & ~1u : 0;
  bool dmaCompress = requested != 0 && interfaceKind != 2;
  // Chip 10 at revision 0 runs uncompressed, even when the override asks for compression.
  if (ChipIDGet() == 10 && ChipRevGet() == 0) dmaCompress = false;
  bool companding = false;
  // A shorter record ends before the companding byte, so the byte is not read as a request; it is
  // set to 0, and companding is off.
  if (call.length() >= wire::kSifPixelFormatCompandingLength) {
    companding = record.companding != 0;
  } else {
    record.companding = 0;
  }
  info.commands.dmaCompress = dmaCompress;
  info.commands.companding = companding;
  const uint8_t format = record.pixelFormat;
  // Both together are not allowed, and compression wins: a request for both ends as compression
  // on, companding off. If the link kind or the chip has already turned compression off,
  // companding survives this test and meets only the format test below.
  if (dmaCompress && companding) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "Force SIF compander to disable since compression is enable");
    // The local value goes to the capture filter and the stored one stays with the channel, so
    // both have to be cleared.
    companding = false;
    info.commands.companding = false;
  } else if (companding && (format == 3 || format == 15)) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "No companding for RAW14 or RAW16 format");
    companding = false;
    info.commands.companding = false;
  }
  const uint8_t pack = record.packType;
  const int result = CaptureOf(call).SensorInterfaceConfig(
      info.channel, static_cast<eFEPixelFormat>(format), static_cast<eFEPixelPackType>(pack),
      dmaCompress, companding);
  // Recorded whatever the capture filter answered; the host learns of a refusal from the result
  // alone.
  info.commands.sifPixelFormat = format;
  info.commands.sifPackType = pack;
  Line(self, call, result, unsigned{format}, unsigned{pack}, dmaCompress ? 1 : 0,
       companding ? 1 : 0);
  return result;
}

namespace {
/// The information reply's copies of the module's hardware information.
void InfoReplyCopy(const q6isp::sCICHwInfo& hw, wire::sCIspCmdChInfoGet& reply) {
  reply.sensorPresent = hw.sensorPresent;
  reply.hwWord14 = hw.moduleWord;
  reply.hwWords16[0] = hw.sensorId;
  reply.hwWords16[1] = hw.moduleA;
  reply.hwWords16[2] = hw.moduleB;
  reply.hwWords16[3] = hw.moduleD;
  reply.hwWords32[0] = hw.moduleF;
  reply.hwWords32[1] = hw.moduleG;
  reply.hwWords32[2] = hw.moduleI;
  reply.hwWord44 = hw.sensorDriverWord;
  // The low three bits come from the hardware and the rest stay the host's: 0xF8 with hardware
  // flags 5 gives 0xFD.
  reply.focusFlags = (uint32_t{reply.focusFlags} & ~7u) | (uint32_t{hw.focusFlags} & 7u);
  reply.hwWords52[0] = hw.focusId;
  reply.hwWords52[1] = hw.focusSize;
  reply.hwWords52[2] = hw.strobePresent;
  reply.hwWords52[3] = hw.strobeId;
  reply.hwWords52[4] = hw.strobeSize;
  reply.hwByte72 = hw.stabiliserPresent;
  // These four words are cut to their low 16 bits.
  reply.hwLow76[0] = static_cast<uint16_t>(hw.projectorStatus[0]);
  reply.hwLow76[1] = static_cast<uint16_t>(hw.projectorStatus[1]);
  reply.hwLow76[2] = static_cast<uint16_t>(hw.strobeDuration[0]);
  reply.hwLow76[3] = static_cast<uint16_t>(hw.strobeDuration[1]);
  reply.hwByte84 = hw.focusStatus;
  reply.hwWord96 = hw.moduleJ;
  // The reply's array sets the length, so the source in the hardware information must be at least
  // as long.
  std::memcpy(reply.hwData132, hw.moduleData8, sizeof(reply.hwData132));
  reply.hwByte140 = hw.moduleByte[0];
  reply.hwByte144 = hw.moduleByte[1];
  reply.hwByte148 = hw.moduleLowByte;
  reply.hwWord152 = hw.sensorNVMSize;
  reply.hwHalf156 = hw.moduleDataA;
  std::memcpy(reply.hwData158, hw.moduleData18, sizeof(reply.hwData158));
  reply.hwByte176 = hw.strobeStatus;
  reply.hwHalf184 = hw.moduleH;
  reply.modeIsOne = hw.one == 1 ? 1 : 0;
  // The module data block in its order: 132, 156, 158, 192, 196, 200, 202 and 222.
  reply.hwHalf192 = hw.moduleDataB;
  reply.hwWord196 = hw.moduleDataC;
  reply.hwHalf200 = hw.moduleDataD;
  std::memcpy(reply.hwData202, hw.moduleData20, sizeof(reply.hwData202));
  reply.hwLow220 = static_cast<uint8_t>(hw.splitReadout[0]);
  reply.hwLow221 = static_cast<uint8_t>(hw.splitReadout[1]);
  reply.hwByte222 = hw.moduleDataE;
  reply.hwByte228 = hw.zero108;
}
}  // namespace

// The reply is filled in even when the capture filter fails. hw starts as zeros, so whatever the
// filter did not write goes out as 0, and the result tells the host that the hardware part is not
// valid.
int ConfigCommands::InfoGet(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  q6isp::sCICHwInfo hw{};
  const int result = CaptureOf(call).HwInfoGet(info.channel, &hw, true);
  auto& reply = call.As<wire::sCIspCmdChInfoGet>();
  InfoReplyCopy(hw, reply);
  reply.minBufferCount = kMinBufferCount;
  reply.maxBufferCount = kMaxBufferCount;
  reply.metaPool = PoolNumber(info, kMeta);
  reply.metaDataSize = RoundUp64(CaptureOf(call).MetaDataSizeGet(info.channel));
  reply.metaDataAlignment = CDSControllerBase::metaDataAlignment;
  reply.metaDataStrideDivider = kMetaDataStrideDivider;
  reply.faceDetectionPool = PoolNumber(info, kFaceDetection);
  // Without an image flow there is nobody to ask, and the size is 0; the depth metadata below is
  // treated the same way.
  reply.fdDataSize = self.imageFlow_ != nullptr ? self.imageFlow_->FDBufferOutputSize() : 0;
  reply.fdDataAlignment = CDSControllerBase::fdDataAlignment;
  reply.fdDataStrideDivider = CDSControllerBase::fdDataStrideDivider;
  reply.fullResMetaPool = PoolNumber(info, kFullResMeta);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  reply.configuratorValue = configurator != nullptr ? configurator->IspTimestampFrequency() : 0;
  reply.depthMetaPool = PoolNumber(info, kDepthMeta);
  reply.depthMetaDataSize =
      self.imageFlow_ != nullptr
          ? RoundUp64(self.imageFlow_->GetDepthMetaDataBufferSize(info.channel))
          : 0;
  reply.constant240 = 4;
  reply.constant244 = 4;
  return result;
}

int ConfigCommands::HwInfoGet(Self&, Call& call) {
  q6isp::sCICSensorInfo sensor{};
  // sensor starts as zeros, so a channel without a capture filter is reported as not present, with
  // sensor ID 0, next to the failure code.
  const int result = CaptureOf(call).SensorInfoGet(call.info->channel, &sensor);
  auto& reply = call.As<wire::sCIspCmdChHwInfoGet>();
  reply.present = sensor.present;
  reply.sensorId = sensor.sensorId;
  return result;
}

int ConfigCommands::Diag(Self& self, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChDiag>();
  return self.PerformDiagnosis(call.info, static_cast<eCIspDiagMode>(uint32_t{request.mode}),
                               request.parameter);
}

// Buffers and pools.

int ConfigCommands::BufferReturn(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  self.BufferReturn(&info);
  // With pairedReturn set, channel 0 also returns the buffers of channel 1, and every other
  // channel those of channel 0. A partner without a record is skipped.
  if (info.commands.pairedReturn != 0) {
    if (sDSCChannelInfo* other = self.ChannelInfoGet(info.channel == 0 ? 1 : 0)) {
      self.BufferReturn(other);
    }
  }
  return kDone;
}

int ConfigCommands::BufferRecycleModeSet(Self& self, Call& call) {
  const uint32_t mode = call.Copy<U32>().value;
  sDSCChannelInfo& info = *call.info;
  // While the lock is set the request changes nothing but still answers kDone, and the trace line
  // shows the mode that stayed. BufferPoolReturn reads this mode when it puts a pool's recycling
  // back.
  if (info.commands.recycleModeLock == 0) info.pools.recycleMode = mode != 0 ? 1 : 0;
  Line(self, call, kDone, info.pools.recycleMode == 0 ? "ALL" : "EMPTY ONLY");
  return kDone;
}

int ConfigCommands::BufferRecycleStart(Self& self, Call& call) {
  self.BufferRecycleStart(call.info);
  return kDone;
}

int ConfigCommands::BufferRecycleStop(Self& self, Call& call) {
  self.BufferRecycleStop(call.info);
  return kDone;
}

int ConfigCommands::BufferPoolConfigGet(Self& self, Call& call) {
  // The pool information is written straight into the host's record; the record's length goes
  // along so that the callee knows how much room there is.
  const int entries = self.BufferPoolInfoGet(
      call.info, reinterpret_cast<wire::sCIspCmdChBufferPoolInfoGet*>(call.record.data()),
      call.length());
  // Stored after the call, since it writes into the same record that the call has just filled.
  call.As<U32>().value = static_cast<uint32_t>(entries);
  return kDone;
}

int ConfigCommands::BufferPoolConfigSet(Self& self, Call& call) {
  (void)self.BufferPoolConfig(
      call.info, reinterpret_cast<wire::sCIspCmdChBufferPoolInfoSet*>(call.record.data()));
  return kDone;
}

namespace {
/// The lens controller recovers the lens when the recovery bytes check and the module says so.
void LensRecoverIfAsked(const CommandCall& call, sDSCChannelInfo& info, CLensController* lens) {
  if (lens == nullptr) return;
  q6isp::sCICHwInfo hw{};
  (void)CaptureOf(call).HwInfoGet(info.channel, &hw, true);
  const auto& bytes = info.commands;
  // The three bytes must add up to 0 modulo 256. Recovery bytes 0x10 and 0x20 sum to 0x30 and need
  // a check byte of 0xD0.
  const uint8_t check = static_cast<uint8_t>(-(bytes.lensRecovery[0] + bytes.lensRecovery[1]));
  if (bytes.lensRecoveryCheck == check && (hw.focusStatus & 1) != 0) {
    (void)lens->Recover(info.channel);
  }
}
}  // namespace

int ConfigCommands::BufferPoolReturn(Self& self, Call& call) {
  const uint32_t number = call.Copy<U32>().value;
  sDSCChannelInfo& info = *call.info;
  // Drops the channel part of the number: 82 and 20 both mean slot 20, and the pool is looked up
  // in the calling channel's record.
  const uint32_t slot = number % q6isp::kPoolsPerChannel;
  Line(self, call, kDone, static_cast<int>(slot));
  // Slots 29 and 30 are the graph's dummies: a number that names them names no pool.
  if (slot >= q6isp::kPoolSlots) return kFailed;
  CBufferPoolDynamic* pool = info.pools.slot[slot];
  if (pool != nullptr && self.poolManager_ != nullptr) {
    using Mode = CBufferPoolDynamicManager::eRecycleMode;
    // The pool returned is the channel's, whatever channel the number names, and its recycle mode
    // after is the channel's: a channel that is not recycling would otherwise keep buffers that
    // it takes to give back, and its next buffer return would take and keep them for ever.
    const uint32_t index = PoolNumber(info, slot);
    self.poolManager_->Recycle(index, Mode::kNever);
    // The count is read once, so buffers that arrive during the loop do not prolong it. Get does
    // not wait: if another user was faster, that turn takes nothing and the loop still ends.
    for (size_t held = pool->BufferInPoolGet(); held != 0; --held) {
      if (CBuffer* buffer = pool->Get(os::kNoWait)) buffer->Release();
    }
    // Recycling is switched back on only for a channel that was recycling; otherwise the pool
    // stays at kNever.
    if (info.pools.recyclingActive) {
      self.poolManager_->Recycle(index,
                                 info.pools.recycleMode == 1 ? Mode::kIfUnwritten : Mode::kAlways);
    }
  }
  // Reached for each valid slot, also when the channel has no pool there, so a pool return can
  // trigger the lens recovery by itself.
  LensRecoverIfAsked(call, info, self.lensController);
  return kDone;
}

int ConfigCommands::LocalRawBufferEnable(Self&, Call& call) {
  // Stored as 0 or 1, so a host value of 0x0100 also counts as on.
  call.info->pools.localRawPool = call.Copy<U16>().value != 0 ? 1 : 0;
  return kDone;
}

int ConfigCommands::RawBufferCountGet(Self& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  auto& reply = call.As<wire::sCIspCmdChRawBufferCountGet>();
  // The reply's count is one byte wide, so the number of buffers is cut to 8 bits.
  reply.count = static_cast<uint8_t>(self.LocalStreamingBufferCountGet(&info, false));
  uint32_t width = info.pools.rawWidth, height = info.pools.rawHeight;
  const auto& raw = info.pools;
  // The sensor-raw size replaces the raw size when the source kind is 3 or sensor raw is enabled.
  if (raw.rawSourceKind == 3 || raw.sensorRawEnable) {
    width = raw.sensorRawWidth;
    height = raw.sensorRawHeight;
    // Halving needs sensor raw enabled; source kind 3 alone keeps the full height. With
    // cameraControl3 at 1 and cameraControl4 at 0, 4032 × 3024 is reported as 4032 × 1512.
    if (raw.sensorRawEnable && info.commands.cameraControl3 == 1 &&
        info.commands.cameraControl4 == 0) {
      height /= 2;
    }
  }
  reply.rawWidth = width;
  reply.rawHeight = height;
  Line(self, call, kDone, static_cast<int>(width), static_cast<int>(height));
  return kDone;
}

int ConfigCommands::StreamingModeSet(Self&, Call& call) {
  // The mode is only recorded here; no filter is called and no range is checked.
  call.info->config.streamingMode = call.Copy<U16>().value;
  return kDone;
}
