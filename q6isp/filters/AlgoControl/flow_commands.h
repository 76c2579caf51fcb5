// What algorithm control tells the video and still flows about a channel: the set-up record, the
// start record and the input stream, with the flow commands that carry them. A flow command is an
// ordinary command of the flow filter: its code is the kind, its arguments begin with the channel,
// and the sender waits for the acknowledgement. The flows decode these same records, so they are
// declared once, here, and their layouts asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtxc/rtxc.h"

class CBuffer;
class CIspEngineClientQ8;
class CMultiFilter;

/// The flow commands that algorithm control sends.
namespace flow_code {
inline constexpr int kSetupFlow = 0;
inline constexpr int kStartFlow = 1;
inline constexpr int kStopFlow = 2;
inline constexpr int kExitFlow = 3;
inline constexpr int kUpdateAlgData = 4;
inline constexpr int kUpdateInputConfig = 6;
}  // namespace flow_code

/// `pplMode`, the pipeline mode of a channel.
namespace flow_pipeline {
inline constexpr uint32_t kRawToYuv = 0;
inline constexpr uint32_t kYuvToYuv = 1;
inline constexpr uint32_t kRawToYuvSlots25 = 2;
inline constexpr uint32_t kNoEngineRun = 3;
inline constexpr uint32_t kYuvReplay = 4;
inline constexpr uint32_t kDirectCopy =
    5;  ///< The raw input copied to the back-end scaler's output.
inline constexpr uint32_t kSensorCopy = 6;
}  // namespace flow_pipeline

/// Bits of `dstEn`, the destinations a channel's jobs write.
namespace flow_destination {
inline constexpr uint32_t kAuxScaler = 1u << 8;
inline constexpr uint32_t kBackEndScaler = 1u << 9;
}  // namespace flow_destination

/// A data-source override of 0xFF is none.
inline constexpr uint32_t kFlowNoDataSource = 0xFF;

/// The input stream of a channel.
struct sFlowBaseInputConfig {
  uint16_t x;
  uint16_t y;
  uint16_t width;
  uint16_t height;
  uint32_t dmaFormat;  ///< `eDMAPixelFormat`.
  uint32_t packType;   ///< `eFEPixelPackType`.
  uint32_t dataSourceOverride = kFlowNoDataSource;
  uint8_t fromMemory;  ///< Set when the frames are fed again from memory.
  uint8_t pad21[3];
};
static_assert(sizeof(sFlowBaseInputConfig) == 24 &&
              offsetof(sFlowBaseInputConfig, dmaFormat) == 8 &&
              offsetof(sFlowBaseInputConfig, dataSourceOverride) == 16 &&
              offsetof(sFlowBaseInputConfig, fromMemory) == 20);

/// One output stream of a group.
struct sFlowBaseOutStrmConfig {
  /// Bits of `flags`.
  static constexpr uint8_t kInterleaved = 1u << 0, kToSink = 1u << 1, kCompressed = 1u << 6,
                           kCropFromMetaData = 1u << 7;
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

/// A channel's set-up, command 0.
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

/// The channel's persistent tables, which a start or an update hands over by reference.
struct sFlowBasePersistentTables {
  static constexpr unsigned kTables = 7;
  struct Table {
    CBuffer* buffer;  ///< Null: none.
    uint32_t words[2];
  };
  Table tables[kTables];
  uint8_t trailing;
  uint8_t pad113[3];
  uint32_t inOut;  ///< Of an update only.
};
static_assert(sizeof(sFlowBasePersistentTables) == 120);

/// A channel's start, command 1, and an algorithm-data update, command 4.
struct sFlowBaseStartInfo {
  uint16_t requestSlot;
  uint16_t passIndex;
  uint16_t value4;
  uint8_t pad6[2];
  sFlowBasePersistentTables* buffers;  ///< The caller's, valid while it waits.
};
static_assert(sizeof(sFlowBaseStartInfo) == 16 && offsetof(sFlowBaseStartInfo, buffers) == 8);

/// The arguments of the flow commands: the channel first.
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
static_assert(sizeof(sFlowSetupCommand) == 112 && sizeof(sFlowStartCommand) == 24 &&
              sizeof(sFlowInputConfigCommand) == 32);

// The flows' setters. Each posts its command to the flow with the channel and waits; the result
// is that of the post.
int SetupFlow(CMultiFilter& flow, const sFlowBaseSetupInfo& info, unsigned long channel);
int StartFlow(CMultiFilter& flow, const sFlowBaseStartInfo& info, unsigned long channel);
int StopFlow(CMultiFilter& flow, unsigned long channel);
int ExitFlow(CMultiFilter& flow, unsigned long channel);
int UpdateInputConfig(CMultiFilter& flow, const sFlowBaseInputConfig& input, unsigned long channel);
