// The records of the flow commands: what algorithm control, the graph and the channel commands
// tell the video and still flows about a channel, and the job word that names one engine run.
// A flow command is an ordinary command of the flow filter: its code is the kind, its arguments
// begin with the channel (u64), and the sender waits for the acknowledgement. The senders and the
// flows decode these same records, so they are declared once, here, with their layouts asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "rtxc/rtxc.h"

class CBuffer;
class CIspEngineClientQ8;

/// The flow commands, codes 0-27. 25 and up belong to the generation.
namespace flow_code {
inline constexpr int kSetupFlow = 0;
inline constexpr int kStartFlow = 1;
inline constexpr int kStopFlow = 2;
inline constexpr int kExitFlow = 3;
inline constexpr int kUpdateAlgData = 4;
inline constexpr int kRequestSlotSet = 5;  ///< No setter: the slot of a pass.
inline constexpr int kUpdateInputConfig = 6;
inline constexpr int kIspEngJobDone = 7;  ///< The engine completion's loop-back.
inline constexpr int kEnableDma = 8;
inline constexpr int kStatsBufferConfig = 9;
inline constexpr int kConfigOutStreamSelect = 10;
inline constexpr int kConfigOutStream = 11;
inline constexpr int kEnableSyncOutput = 12;
inline constexpr int kPropertyWrite = 13;
inline constexpr int kStartCTF = 14;
inline constexpr int kStopCTF = 15;
inline constexpr int kEnableOptionalPipeDst = 16;
inline constexpr int kEnableBEIF = 17;
inline constexpr int kConfigureMultiPassMultiStep = 18;
inline constexpr int kSetMsMBNRConfig = 19;
inline constexpr int kSetPyramidConfig = 20;
inline constexpr int kSetVIODownScaleFactor = 21;
inline constexpr int kEnableTileGDC = 22;
inline constexpr int kSetFrameCompanionConfig = 23;
inline constexpr int kSetStripConfig = 24;
inline constexpr int kFirstGenerationCode = 25;
inline constexpr int kSetVisProcDmaDstConfig = 26;
inline constexpr int kSetHueMapDmaDstConfig = 27;
}  // namespace flow_code

/// `pplMode`, the pipeline mode of a channel.
namespace flow_pipeline {
inline constexpr uint32_t kRawToYuv = 0;
inline constexpr uint32_t kYuvToYuv = 1;
inline constexpr uint32_t kRawToYuvSlots25 = 2;  ///< Main outputs from pool slots 2 and 5.
inline constexpr uint32_t kNoEngineRun = 3;
inline constexpr uint32_t kYuvReplay = 4;
inline constexpr uint32_t kDirectCopy = 5;  ///< The raw input copied to the scaler's output.
inline constexpr uint32_t kSensorCopy = 6;  ///< Sensor-interface input, bit-perfect.
inline constexpr uint32_t kModes = 7;
}  // namespace flow_pipeline

/// Bits of `dstEn`, the destinations a channel's jobs write.
namespace flow_destination {
inline constexpr base::Bit kRscl0{0}, kRscl1{1}, kBayer{2}, kDestination234{3}, kRsm{4}, kNoi{5},
    kColourFront{6}, kColourBack{7}, kAuxScaler{8}, kBackEndScaler{9}, kStats0{10}, kStats1{11},
    kBEIF{12}, kVisionPipe0{13}, kVisionPipe1{14}, kVisionDetect{15}, kMsNoise0{18}, kMsNoise1{19},
    kFusion{22};
}  // namespace flow_destination

/// `eFlowBaseOutStrmSelect`: the output-stream groups.
enum eFlowBaseOutStrmSelect : uint32_t {
  kFlowOutBesProc = 0,  ///< Back-end scaler streams, up to three.
  kFlowOutBayerProc = 1,
  kFlowOutClrProc = 2,
  kFlowOutRscl1Proc = 3,
  kFlowOutRscl0Proc = 4,
  kFlowOutGroups = 5,
};

/// A data-source override of 0xFF is none.
inline constexpr uint32_t kFlowNoDataSource = 0xFF;
/// A pass without an engine request slot.
inline constexpr uint16_t kFlowNoRequestSlot = 0xFFFF;
/// `eMultiPassMode` (0-4) and `eMultiStepMode` (0-5).
using eMultiPassMode = uint32_t;
using eMultiStepMode = uint32_t;
/// Pass indices, multi-pass modes and multi-step modes that callers keep to.
inline constexpr unsigned kFlowPasses = 4, kFlowMultiPassModes = 5, kFlowMultiStepModes = 6;

/// The job word of one engine run (u32).
namespace flow_job {
inline constexpr base::Field kFlowId{.shift = 28, .width = 4};
inline constexpr base::Field kChannel{.shift = 24, .width = 4};
inline constexpr base::Field kSequence{.shift = 8, .width = 16};  ///< seqNum modulo 65536.
inline constexpr base::Field kPass{.shift = 4, .width = 4};
inline constexpr base::Field kStep{.shift = 0, .width = 4};

constexpr uint32_t Make(uint32_t flowId, uint32_t channel, uint32_t seqNum, uint32_t pass,
                        uint32_t step) {
  return static_cast<uint32_t>(kFlowId.of(flowId) | kChannel.of(channel) | kSequence.of(seqNum) |
                               kPass.of(pass) | kStep.of(step));
}
}  // namespace flow_job
static_assert(flow_job::Make(1, 2, 0x12345, 3, 4) == 0x12234534);

/// `sFlowBaseInputConfig`, the input stream of a channel.
struct sFlowBaseInputConfig {
  uint16_t x;
  uint16_t y;
  uint16_t width;
  uint16_t height;
  uint32_t dmaFormat;  ///< `eDMAPixelFormat`.
  uint32_t packType;   ///< `eFEPixelPackType`.
  uint32_t dataSourceOverride = kFlowNoDataSource;
  uint8_t fromMemory;  ///< Set when the frames are fed again from memory (data source 11).
  uint8_t pad21[3];
};
static_assert(sizeof(sFlowBaseInputConfig) == 24 &&
              offsetof(sFlowBaseInputConfig, dmaFormat) == 8 &&
              offsetof(sFlowBaseInputConfig, dataSourceOverride) == 16 &&
              offsetof(sFlowBaseInputConfig, fromMemory) == 20);

/// `sFlowBaseOutStrmConfig`, one output stream of a group.
struct sFlowBaseOutStrmConfig {
  /// Bits of `flags`.
  static constexpr uint8_t kInterleaved = 1u << 0, kToSink = 1u << 1, kCompressed = 1u << 6,
                           kCropFromMetaData = 1u << 7;
  static constexpr base::Field kStreamId{.shift = 2, .width = 2};
  static constexpr base::Field kScaler{.shift = 4, .width = 2};
  static constexpr unsigned kStreamIdShift = 2, kScalerShift = 4;

  uint16_t cropX;
  uint16_t cropY;
  uint16_t width;
  uint16_t height;
  uint32_t dmaFormat;
  uint32_t packType;
  uint8_t value16;
  uint8_t flags;
  uint8_t value18[2];
};
static_assert(sizeof(sFlowBaseOutStrmConfig) == 20 &&
              offsetof(sFlowBaseOutStrmConfig, dmaFormat) == 8 &&
              offsetof(sFlowBaseOutStrmConfig, flags) == 17);

/// `sFlowBaseSetupInfo`, a channel's set-up, command 0.
struct sFlowBaseSetupInfo {
  static constexpr unsigned kStreams = 2;

  sFlowBaseInputConfig input;
  uint32_t outStrmGroup;  ///< `eFlowBaseOutStrmSelect` of the streams below.
  uint32_t pplMode;
  uint8_t passCount;    ///< Of the multi-pass mode.
  uint8_t streamCount;  ///< Output streams below that are valid.
  uint8_t pad34[2];
  uint32_t mpMode;      ///< Multi-pass mode.
  SEMA frameSemaphore;  ///< Signalled at each frame's arrival; 0 for none.
  CIspEngineClientQ8* engineClient;
  uint32_t dstEn;
  sFlowBaseOutStrmConfig streams[kStreams];
  uint8_t pad100[4];
};
static_assert(sizeof(sFlowBaseSetupInfo) == 104 && offsetof(sFlowBaseSetupInfo, pplMode) == 28 &&
              offsetof(sFlowBaseSetupInfo, passCount) == 32 &&
              offsetof(sFlowBaseSetupInfo, mpMode) == 36 &&
              offsetof(sFlowBaseSetupInfo, frameSemaphore) == 40 &&
              offsetof(sFlowBaseSetupInfo, engineClient) == 48 &&
              offsetof(sFlowBaseSetupInfo, dstEn) == 56 &&
              offsetof(sFlowBaseSetupInfo, streams) == 60);

/// The channel's persistent tables, which a start or an update hands over by reference: two
/// Bayer-processor tables, two colour-processor tables, two raw-scaler tables and the GDC mesh.
struct sFlowBasePersistentTables {
  static constexpr unsigned kTables = 7;
  static constexpr unsigned kBayer0 = 0, kBayer1 = 1, kColour0 = 2, kColour1 = 3, kRawScale0 = 4,
                            kRawScale1 = 5, kGdcMesh = 6;
  struct Table {
    CBuffer* buffer;  ///< Null: none.
    uint32_t words[2];
  };
  Table tables[kTables];
  uint8_t trailing;  ///< Set: slot 7 of the frame output stays empty.
  uint8_t pad113[3];
  uint32_t inOut;  ///< Of an update only (`sFlowBaseAlgDataInfo`).
};
static_assert(sizeof(sFlowBasePersistentTables) == 120 &&
              offsetof(sFlowBasePersistentTables, trailing) == 112 &&
              offsetof(sFlowBasePersistentTables, inOut) == 116);

/// `sFlowBaseStartInfo`, a channel's start, command 1, and (as `sFlowBaseAlgDataInfo`) an
/// algorithm-data update, command 4.
struct sFlowBaseStartInfo {
  uint16_t requestSlot;
  uint16_t passIndex;
  uint16_t value4;
  uint8_t pad6[2];
  sFlowBasePersistentTables* buffers;  ///< The caller's, valid while it waits.
};
static_assert(sizeof(sFlowBaseStartInfo) == 16 && offsetof(sFlowBaseStartInfo, buffers) == 8);
using sFlowBaseAlgDataInfo = sFlowBaseStartInfo;

/// `sFlowBaseStatsBufferInfo`, the set-up of one statistics set, command 9.
struct sFlowBaseStatsBufferInfo {
  static constexpr unsigned kOutputs = 6;
  struct Output {
    uint32_t offset;
    uint32_t length;
  };
  CBuffer* configuration;  ///< Read by the set's configuration DMA; null: none.
  uint32_t size;
  uint32_t address;
  uint16_t geometry[4];  ///< Width, height, stride and line count of the configuration read.
  Output outputs[kOutputs];
};
static_assert(sizeof(sFlowBaseStatsBufferInfo) == 72 &&
              offsetof(sFlowBaseStatsBufferInfo, geometry) == 16 &&
              offsetof(sFlowBaseStatsBufferInfo, outputs) == 24);

/// `sFlowBasePyramidConfig`, command 20.
struct sFlowBasePyramidConfig {
  /// Bytes of `enable`.
  static constexpr base::Field kEnable{.shift = 0, .width = 8},
      kChromaEnable{.shift = 8, .width = 8}, kLevels{.shift = 16, .width = 8},
      kLevel0Copy{.shift = 24, .width = 8};
  static constexpr base::Field kWidth{.shift = 0, .width = 16}, kHeight{.shift = 16, .width = 16};

  uint32_t format;
  uint32_t pack;
  uint32_t inputSize;  ///< Width low, height high.
  uint32_t enable;
};
static_assert(sizeof(sFlowBasePyramidConfig) == 16);

/// `sFlowBaseVisProcDmaDstConfigInfo`, the vision pipes' outputs, command 26.
struct sFlowBaseVisProcDmaDstConfigInfo {
  uint32_t dmaFormat;
  uint32_t syncWord;  ///< Stands in for the frame's word 1 in its sync record.
  uint32_t packType;
  uint16_t width;
  uint16_t height;
  uint8_t enable;  ///< The vision destination's enable byte.
  uint8_t pad17[3];
};
static_assert(sizeof(sFlowBaseVisProcDmaDstConfigInfo) == 20 &&
              offsetof(sFlowBaseVisProcDmaDstConfigInfo, enable) == 16);

/// `sFlowBaseHueMapDmaDstConfigInfo`, command 27.
struct sFlowBaseHueMapDmaDstConfigInfo {
  uint32_t dmaFormat;
  uint32_t packType;
  uint32_t size;
};
static_assert(sizeof(sFlowBaseHueMapDmaDstConfigInfo) == 12);

/// `sFlowBaseStripConfigInfo`, command 24.
struct sFlowBaseStripConfigInfo {
  uint16_t x;
  uint16_t y;
  uint16_t width;
  uint16_t height;
  uint8_t overlap;  ///< Widens each strip's width.
  uint8_t pad9[3];
};
static_assert(sizeof(sFlowBaseStripConfigInfo) == 12);

/// `sFrameCompanionM$ConfigInfo`: its first two u16 travel packed into one u32.
struct sFrameCompanionM$ConfigInfo {
  uint16_t lines;
  uint16_t words;
  uint32_t reserved4;
};
static_assert(sizeof(sFrameCompanionM$ConfigInfo) == 8);

/// `eFlowBaseFrameCompanionGroupID`: below 3.
using eFlowBaseFrameCompanionGroupID = uint32_t;
inline constexpr uint32_t kFlowFrameCompanionGroups = 3;

// The arguments of the flow commands: the channel first.
struct sFlowChannelCommand {
  uint64_t channel;
};
struct sFlowSetupCommand {
  uint64_t channel;
  sFlowBaseSetupInfo info;
};
struct sFlowStartCommand {
  uint64_t channel;
  sFlowBaseStartInfo info;
};
struct sFlowInputConfigCommand {
  uint64_t channel;
  sFlowBaseInputConfig input;
};
/// Command 4: the in/out word is answered in place.
struct sFlowUpdateCommand {
  uint64_t channel;
  sFlowBaseStartInfo info;
  uint32_t inOut;
  uint8_t pad28[4];
};
/// Command 5.
struct sFlowRequestSlotCommand {
  uint64_t channel;
  uint16_t requestSlot;
  uint16_t passIndex;
  uint32_t answer;  ///< Receives seqNum.
};
/// Command 7: the loop-back of an engine completion.
struct sFlowJobDoneCommand {
  uint64_t channel;
  uint32_t jobWord;
  uint8_t pad12[4];
};
struct sFlowEnableDmaCommand {
  uint64_t channel;
  uint32_t block;
  uint32_t bit;
  uint8_t enable;
  uint8_t pad17[7];
};
struct sFlowStatsBufferCommand {
  uint64_t channel;
  sFlowBaseStatsBufferInfo info;
  uint32_t index;
  uint8_t pad84[4];
};
struct sFlowOutStreamSelectCommand {
  uint64_t channel;
  uint32_t group;  ///< `eFlowBaseOutStrmSelect`.
  uint32_t passIndex;
  uint8_t enable;
  uint8_t toSink;
  uint8_t pad18[6];
};
struct sFlowOutStreamCommand {
  static constexpr unsigned kRecords = 3;
  uint64_t channel;
  uint32_t group;
  uint32_t count;  ///< At most 3.
  sFlowBaseOutStrmConfig streams[kRecords];
  uint8_t pad76[4];
};
struct sFlowBoolCommand {
  uint64_t channel;
  uint8_t value;
  uint8_t second;
  uint8_t pad10[6];
};
struct sFlowPropertyCommand {
  uint64_t channel;
  uint32_t id;
  uint32_t value;
};
struct sFlowStartCTFCommand {
  uint64_t channel;
  uint32_t dmaFormat;  ///< `eDMAPixelFormat`.
  uint32_t packType;   ///< `eFEPixelPackType`.
  uint8_t enable0;
  uint8_t enable1;
  uint16_t sizeLow;  ///< The size word's two halves.
  uint16_t sizeHigh;
  uint8_t pad22[2];
};
struct sFlowMaskCommand {
  uint64_t channel;
  uint32_t mask;
  uint8_t pad12[4];
};
struct sFlowMultiPassCommand {
  uint64_t channel;
  eMultiPassMode mpMode;  ///< At most 4.
  uint32_t passes;
  eMultiStepMode msMode;  ///< At most 5.
  uint32_t steps;
};
struct sFlowPyramidCommand {
  uint64_t channel;
  sFlowBasePyramidConfig config;
};
struct sFlowVioFactorCommand {
  uint64_t channel;
  uint16_t factor;  ///< Bits 10-15: the ratio.
  uint8_t pad10[6];
};
struct sFlowFrameCompanionCommand {
  uint64_t channel;
  uint32_t packed;  ///< The record's first two u16.
  uint32_t group;   ///< `eFlowBaseFrameCompanionGroupID`.
};
struct sFlowStripCommand {
  uint64_t channel;
  sFlowBaseStripConfigInfo info;
  uint8_t pad20[4];
};
struct sFlowVisProcDstCommand {
  uint64_t channel;
  sFlowBaseVisProcDmaDstConfigInfo info;
  uint8_t pad28[4];
};
struct sFlowHueMapDstCommand {
  uint64_t channel;
  sFlowBaseHueMapDmaDstConfigInfo info;
  uint8_t pad20[4];
};
static_assert(sizeof(sFlowSetupCommand) == 112 && sizeof(sFlowStartCommand) == 24 &&
              sizeof(sFlowInputConfigCommand) == 32 && sizeof(sFlowUpdateCommand) == 32 &&
              sizeof(sFlowRequestSlotCommand) == 16 && sizeof(sFlowJobDoneCommand) == 16 &&
              sizeof(sFlowEnableDmaCommand) == 24 && sizeof(sFlowStatsBufferCommand) == 88 &&
              sizeof(sFlowOutStreamSelectCommand) == 24 && sizeof(sFlowOutStreamCommand) == 80 &&
              sizeof(sFlowBoolCommand) == 16 && sizeof(sFlowPropertyCommand) == 16 &&
              sizeof(sFlowStartCTFCommand) == 24 && sizeof(sFlowMaskCommand) == 16 &&
              sizeof(sFlowMultiPassCommand) == 24 && sizeof(sFlowPyramidCommand) == 24 &&
              sizeof(sFlowVioFactorCommand) == 16 && sizeof(sFlowFrameCompanionCommand) == 16 &&
              sizeof(sFlowStripCommand) == 24 && sizeof(sFlowVisProcDstCommand) == 32 &&
              sizeof(sFlowHueMapDstCommand) == 24);
static_assert(offsetof(sFlowUpdateCommand, inOut) == 24 &&
              offsetof(sFlowStatsBufferCommand, index) == 80 &&
              offsetof(sFlowOutStreamCommand, streams) == 16 &&
              offsetof(sFlowStartCTFCommand, enable0) == 16);
