// What the graph test image's doubles of the capture line, the frame history, the flows, the sync
// sink, the vision resize and the AFE processing share with the steps that drive them: the
// per-channel record that a scenario sets and the doubles answer from, the frame stream that the
// frame-history double posts at a cadence of virtual time, the video-flow double's carrier slots
// and hold switch, and the record of every call the doubles take. Every double acknowledges each
// call with 0.
//
// The doubles run on their own tasks and the steps on the controller's; a scenario sets a record
// before the call that reads it, and reads the call record after the calls it counts, so the
// fields need no lock. The call record's count is the one word that both sides touch at once.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace graph_test::doubles {

inline constexpr size_t kChannels = 6;

/// What a channel's capture double reports of its sensor. All zero: no sensor.
struct ChannelRecord {
  uint8_t sensorPresent;  ///< `SensorInfoGet`'s presence byte, `HwInfoGet`'s sensor-attached byte.
  uint8_t focusCapable;   ///< `SensorInfoGet`'s first flag; bit 0 of `HwInfoGet`'s capabilities.
  uint8_t sensorFlagA;    ///< `SensorInfoGet`'s second flag.
  /// `SensorInfoGet`'s third flag: with focus, the sensor has phase-detection pixels, and the
  /// graph gives the channel an AFE processing filter.
  uint8_t sensorFlagB;
  uint32_t sensorKind;
  uint32_t attribute;       ///< `HwInfoGet`'s attribute word (1: the depth engine feeds exposure).
  uint32_t splitPDMaxSize;  ///< `HwInfoGet`'s; 0 without split phase detection.
  uint16_t width;           ///< The raw frames' size.
  uint16_t height;
  uint8_t pixelFormat;     ///< The raw format (`eDMAPixelFormat`), the stream word's pixel format.
  uint8_t phaseDetection;  ///< The sensor has phase-detection pixels (`PDAFInfoGet` reports them).
  uint8_t reserved[2];
  uint32_t configuration;  ///< `ConfigurationCurrentGet`'s index.
  uint64_t afeBufferSize;  ///< `ConfigurationGet`'s AFE buffer size.
};
static_assert(sizeof(ChannelRecord) == 40 && offsetof(ChannelRecord, width) == 16 &&
              offsetof(ChannelRecord, configuration) == 24 &&
              offsetof(ChannelRecord, afeBufferSize) == 32);

/// The frames that the frame-history double posts on a channel's "ChronelOut" (output 0.0): 10
/// buffers (raw frame, `sMetaData`, host metadata, hue map, then the rest) and an `sFrameExtraInfo`
/// with the channel record's size. They start when the channel starts, one every 1/fps of virtual
/// time, until `count` are posted or the channel stops.
struct FrameStream {
  uint32_t framesPerSecond;  ///< 0: no frames.
  uint32_t count;
  uint8_t option;         ///< `sFrameExtraInfo::option`.
  uint8_t frameKind;      ///< `sFrameExtraInfo::frameKind`.
  uint8_t syncGroupSize;  ///< `sFrameExtraInfo::syncGroupSize`.
  uint8_t captureMode;    ///< `sFrameExtraInfo::captureMode`.
  /// Each message carries the channel's semaphore S in `semaphoreA`; whether anyone signalled it
  /// is kept (FrameCounts::semaphoreSignalled).
  uint8_t liveSemaphore;
  uint8_t reserved[3];
};
static_assert(sizeof(FrameStream) == 16 && offsetof(FrameStream, option) == 8);

/// What the frame-history double did on a channel.
struct FrameCounts {
  uint32_t posted;              ///< Messages that "ChronelOut" took.
  uint32_t refused;             ///< Posts that the full (or unbound) pipe refused.
  uint32_t starved;             ///< Frames that found no free buffer for a slot.
  uint32_t semaphoreSignalled;  ///< 1 once S was found signalled.
};
static_assert(sizeof(FrameCounts) == 16);

/// The video-flow double: per frame on its input 0.0 ("AlgoOutVFlow") it posts one carrier (15
/// buffer references, from its pool slot 6) on output 0.1 ("VFlowAlgDataOut") with the slots in
/// `carrierSlots` holding a reference each, and releases the frame; while `hold` is set it takes
/// nothing from its input, so the pipe fills.
struct FlowControl {
  uint16_t carrierSlots;  ///< Bit n: carrier slot n gets a buffer (slots 0-14).
  uint8_t hold;
  uint8_t reserved[5];
};
static_assert(sizeof(FlowControl) == 8);

/// Which double took a call.
enum class Target : uint8_t {
  kCapture,       ///< A channel's capture filter.
  kWrapper,       ///< A capture wrapper (channel: the wrapper's first channel).
  kChronel,       ///< The frame history.
  kVideoFlow,     ///< "VFlow".
  kStillFlow,     ///< "SFlow".
  kSyncSink,      ///< "Sink".
  kVisionResize,  ///< A channel's vision resize.
  kAFEProc,       ///< A channel's AFE processing.
};

/// The operations that the doubles record, by the names that the graph calls.
enum class Op : uint16_t {
  // Capture filters.
  kHwInfoGet = 1,
  kSensorInfoGet,
  kConfigurationGet,
  kConfigurationCurrentGet,
  kStreamingModeSet,
  kStreamingStart,
  kPostStreamingStart,
  kCaptureStart,
  kCaptureStop,
  kRegisterBankOpModeSet,
  kPDAFInfoGet,
  kPropertyWrite,
  kPropertyRead,
  kCommand,  ///< Any other numbered capture command: argument 0 is its number.
  kSpecialFn,
  kRailFlagSet,
  // Capture wrappers.
  kRun = 100,
  kChannelStartAsync,
  kWaitForAsyncStartDone,
  kChannelReset,
  kCmdSessionStatusGet,
  kGetSensorHandles,
  // The frame history.
  kCaptureConfig = 200,
  kLockLTM,
  kSlaveCameraProcessingConfig,
  kGeneralProcessSessionStart,
  kGeneralProcessSessionStop,
  kFlushCapturedFrames,
  kFlushMasterSlaveSyncFrames,
  kCmdReleaseInternalBuffers,
  kSnapShot,
  kMultiCamSessionsCreate,
  kReset,
  kPDEEnable,
  /// A message taken from a channel's general-process pipe: argument 0 its buffer count, 1 the
  /// bytes beside them, 2 its place among the kept messages (GeneralProcessMessage).
  kGeneralProcessMessage,
  // The flows.
  kSetupFlow = 300,
  kStartFlow,
  kUpdateInputConfig,
  kStopFlow,
  kExitFlow,
  kSetVIODownScaleFactor,
  // The vision resize.
  kInputCropSet = 400,
  kOutputSizeSet,
  kOutputFormatSet,
  kPDPEnable,
  kRadialGainInit,
  // The AFE processing.
  kConfigSensorSet = 500,
  // Every filter double: the framework's channel calls, seen by their hooks.
  kChannelStarted = 600,
  kChannelStopped,
  kStarted,
  kStopped,
  // The capture filters: PropertyRead, and the numbered commands that the channel controller's
  // setters post (CaptureOp).
  kPropertyReadOf = 700,
  kCaptureCommandBase = 1000,
  kChronelCommandBase = 1300,
};

/// The frame-history double's record of a numbered command that a CChronel setter posted: its
/// arguments 0-2 are the words of the command's first 24 bytes, and it keeps them all.
constexpr Op ChronelOp(uint32_t kind) {
  return static_cast<Op>(static_cast<uint16_t>(Op::kChronelCommandBase) + kind);
}

/// A capture double's record of capture command `code` (eCICCmd): its arguments 0-2 are the
/// first three arguments of the command's row, and it keeps the command's argument area, then
/// the records that its pointers name (kPointedRecords).
constexpr Op CaptureOp(uint32_t code) {
  return static_cast<Op>(static_cast<uint16_t>(Op::kCaptureCommandBase) + code);
}

/// One call, with up to three of its arguments as the double names them.
struct Call {
  Target target;
  uint8_t channel;
  Op op;
  uint32_t sequence;  ///< Counts from 1 over all calls.
  std::array<uint64_t, 3> args;
};
static_assert(sizeof(Call) == 32 && offsetof(Call, args) == 8);

/// Every call since the boot or the last Clear, up to kMostCalls; later calls are only counted. A
/// call may keep a record of its own (its argument area, a record it was given) while the room of
/// kRecordBytes lasts; past that the call is kept without it.
class CallLog {
 public:
  constexpr CallLog() = default;

  static constexpr size_t kMostCalls = 2048;
  static constexpr size_t kRecordBytes = 96 * 1024;

  void Record(Target target, size_t channel, Op op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0);
  void Record(Target target, size_t channel, Op op, const std::array<uint64_t, 3>& args,
              std::span<const std::byte> record);
  /// What `call` kept; empty when it kept nothing.
  std::span<const std::byte> RecordOf(const Call& call) const;
  /// How many calls of `op` on `target` for `channel` (any channel when `channel` is kAny).
  uint32_t Count(Target target, Op op, size_t channel) const;
  /// The last such call; null when there is none among the kept ones.
  const Call* Last(Target target, Op op, size_t channel) const;
  std::span<const Call> calls() const;
  /// Calls beyond kMostCalls, not kept.
  uint32_t overflow() const { return overflow_.load(std::memory_order_relaxed); }
  void Clear();

  static constexpr size_t kAny = SIZE_MAX;

 private:
  struct Kept {
    uint32_t offset;
    uint32_t size;
  };

  std::array<Call, kMostCalls> calls_{};
  std::array<Kept, kMostCalls> kept_{};
  std::array<std::byte, kRecordBytes> bytes_{};
  std::atomic<uint32_t> count_{0};
  std::atomic<uint32_t> overflow_{0};
  std::atomic<uint32_t> used_{0};
};

/// A capture-filter property that reads back as `value` until it is written.
struct PropertyDefault {
  uint32_t property;
  uint32_t value;
};

/// What a channel's capture double answers beyond its ChannelRecord, from a board file: the
/// hardware and sensor information, the configurations by index, the metadata size, the
/// distortion, power-supply and projector-temperature records, the properties' values at boot
/// and the focus configuration at boot. A channel without one answers from its ChannelRecord, and
/// its other getters leave what they are given.
struct ModuleAnswers {
  const q6isp::sCICHwInfo* hwInfo;
  const q6isp::sCICSensorInfo* sensorInfo;
  std::span<const sCICConfigurationGet> configurations;
  uint32_t metaDataSize;
  const q6isp::sCICCmdDistortionInfo* distortion;
  /// DistortionDataGet's records (calibration data, distortion parameters, extrinsic base), each
  /// copied where its pointer names; empty: that record is left as the caller cleared it.
  std::span<const std::byte> distortionCalibration, distortionParameters, distortionExtrinsic;
  const q6isp::sCICPowerSupplyInfo* powerSupply;
  const q6isp::sCICProjectorTemp* projectorTemperature;
  std::span<const PropertyDefault> properties;
  q6isp::sCICFocusConfig focus;
  uint16_t nativeFocusLow, nativeFocusHigh, nativeFocusBits;
};

/// What a capture double keeps that a later call reads back: the properties written, the focus
/// configuration, the streaming mode and the rail flag.
struct KeptCaptureState {
  static constexpr size_t kMostProperties = 64;

  std::array<PropertyDefault, kMostProperties> properties{};
  size_t propertyCount = 0;
  q6isp::sCICFocusConfig focus{};
  uint32_t streamingMode = 0;
  bool railOn = false;
  uint16_t nativeFocusLow = 0, nativeFocusHigh = 0, nativeFocusBits = 0;
};

/// Board 174's cameras as the scenarios find them: a sensor on channels 0 and 2, neither able to
/// focus, with raw frames of 10 bits (3840 x 2160 and 4096 x 2304).
constexpr std::array<ChannelRecord, kChannels> BootChannels() {
  std::array<ChannelRecord, kChannels> channels{};
  channels[0] = {.sensorPresent = 1, .width = 3840, .height = 2160, .pixelFormat = 1};
  channels[2] = {.sensorPresent = 1, .width = 4096, .height = 2304, .pixelFormat = 1};
  return channels;
}

/// The image's settings and call record; the doubles and the steps share them. At boot no channel
/// has frames, and the carriers hold references in slots 0, 2 and 7.
struct State {
  std::array<ChannelRecord, kChannels> channels = BootChannels();
  /// Null: the channel answers from its record alone.
  std::array<const ModuleAnswers*, kChannels> modules{};
  std::array<KeptCaptureState, kChannels> kept{};
  std::array<FrameStream, kChannels> streams{};
  std::array<FrameCounts, kChannels> frames{};
  FlowControl flow{.carrierSlots = 1u << 0 | 1u << 2 | 1u << 7};
  CallLog log;
};

State& Doubles();

}  // namespace graph_test::doubles
