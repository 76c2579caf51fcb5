// The lock-step protocol between the 3A test image and its scenario, on the host channel "IO".
//
// The scenario plays the sensor and the statistics DMA; the image plays the capture filter,
// algorithm control and the command interface around the real 3A filters. Two requests:
//   FRAME  (channel, the statistics block's device address, the sensor's report of the frame): the
//          capture stand-in posts the frame to the channel's filters and answers, once each filter
//          has posted its result, with everything they posted for it.
//   SETTER (filter, code, channel, arguments): the command-interface stand-in calls the filter's
//          public setter or getter with now = 1 (or as given) and answers its result and outputs.
// No request is sent before the previous one is answered, so a seed moves task latencies but
// never the order of frames. Every reply is written over its request, which is as long as the
// reply. Shared by the image and the scenario.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace test3a {

using base::Le;
using q6isp::wire::CommandHeader;

/// Command ids in the record header.
inline constexpr uint16_t kFrame = 0x3A01;
inline constexpr uint16_t kSetter = 0x3A02;

/// The filters of the test image, by what a SETTER names.
enum class Filter : uint32_t {
  kAE = 0,      ///< "AE", `CAEVelmo`, use case 5: channels 0, 1, 4 and 5.
  kAEIR = 1,    ///< "AEIR", `CAEVelmoIR`, use case 1: channel 3.
  kAWBBRGB = 2  ///< "AWBBRGB", `CAWBVelmo`, use case 4: channels 0, 1 and 4.
};
inline constexpr char kFilterNames[3][8] = {"AE", "AEIR", "AWBBRGB"};

/// What the sensor model reports of the exposure in effect for a frame: the roles of the frame
/// metadata's exposure record. The capture stand-in writes them into the frame's `sMetaData`.
struct SensorReport {
  Le<uint32_t> integrationTime;   ///< Ticks of the sensor clock.
  Le<uint16_t> analogGain;        ///< 8.8.
  Le<uint16_t> digitalGain;       ///< 8.8.
  Le<uint16_t> extraGain;         ///< 8.8: the fourth gain stage.
  Le<uint16_t> binningGain;       ///< 8.8: 256.
  Le<uint32_t> analogGainFactor;  ///< A, 8.8.
  Le<uint32_t> frameLength;       ///< Lines.
  Le<float> exposureTimeUs;
  Le<uint32_t> appliedResultId;  ///< The request counter of the record in effect.
  /// The record's second flag word: the flags of the records queued while this frame was
  /// current; the trigger clears it on a frame whose record it applies.
  Le<uint32_t> requestWord;
  /// Of the record in effect, with the flags of the records queued while this frame was current.
  Le<uint32_t> statusWord;
  Le<uint32_t> incomingCounter;  ///< From which the last queued record takes effect.
  Le<uint32_t> frameCounter;
  Le<uint32_t> frameNumber;  ///< 24 bits used.
  Le<uint32_t> configuration;
  Le<uint16_t> frameRate;         ///< 8.8 frames per second.
  Le<uint16_t> frameDuration;     ///< 1/256 ms.
  Le<uint16_t> gainD;             ///< 8.8: the pre-statistics gain.
  Le<uint16_t> gainB;             ///< 8.8: the further gain.
  Le<uint16_t> ispGain;           ///< 8.8: the ISP's gain, 256 once moved into the digital gain.
  Le<uint16_t> eitFactor;         ///< 8.8: the EIT factor of the record.
  Le<uint32_t> weight1, weight3;  ///< 16,384 each.
  Le<uint32_t> tileSumScale;      ///< 2^13 at unity.
  Le<uint32_t> captureType;       ///< 1 normal.
  Le<uint32_t> flashPhase;        ///< 1.
  Le<uint32_t> strobeType;        ///< 0 none, 3 projector.
  Le<uint32_t> projectorLimitUs;
  Le<uint16_t> exposureWords[4];  ///< The lux model's constant exposure words.
  Le<float> brightnessValue;
  Le<float> lux;
  uint8_t firstFlag;
  uint8_t aeValid;
  uint8_t whiteBalanceRun;
  uint8_t cameraFlag;
  Le<uint32_t> tuningId;   ///< The module id.
  Le<uint64_t> timestamp;  ///< ISP time code of the frame start.
  uint8_t bracketingLast;  ///< The record in effect is the last of a bracket.
  uint8_t reserved[3];
};
static_assert(sizeof(SensorReport) == 128 && offsetof(SensorReport, weight1) == 64 &&
              offsetof(SensorReport, brightnessValue) == 100 &&
              offsetof(SensorReport, firstFlag) == 108 && offsetof(SensorReport, timestamp) == 116);

/// Byte sizes of what the filters post and of the host sections the answer carries.
inline constexpr size_t kAEResultSize = 8944;   ///< `sAEMetaDataExt`; the infrared result fits.
inline constexpr size_t kAWBResultSize = 912;   ///< `sAWBMetaData`.
inline constexpr size_t kMetaDataSize = 10752;  ///< `sMetaData`.
inline constexpr size_t kHostAESize = 5260;
inline constexpr size_t kHostAWBSize = 876;
inline constexpr size_t kHostCTMSize = 2064;
inline constexpr size_t kDataMessages = 8;
/// The host record's directory entry of the tone-statistics section (the test image's choice).
inline constexpr size_t kHostSectionCTM = 57;

/// Bits of `FrameAnswer::posted`.
namespace posted {
inline constexpr uint32_t kAE = 1u << 0;         ///< The exposure filter's output.
inline constexpr uint32_t kAWB0 = 1u << 1;       ///< White balance, output 0 (capture filter).
inline constexpr uint32_t kAWB1 = 1u << 2;       ///< White balance, output 1 (algorithm control).
inline constexpr uint32_t kSlave = 1u << 3;      ///< `SetStatsSlaveCameraAWBSetting` was called.
inline constexpr uint32_t kTimedOut = 1u << 31;  ///< A filter the frame went to posted nothing.
}  // namespace posted

/// No master: the frame is no slave camera's.
inline constexpr uint32_t kNoMaster = 0xFFFF'FFFF;

struct FrameRequest {
  Le<uint32_t> channel;
  Le<uint32_t> statisticsLength;
  Le<uint64_t> statisticsAddress;  ///< Device address of the `_FE_3A_Stats_Q8` block.
  /// The channel whose last white-balance result algorithm control hands this frame as its
  /// master's, before the frame goes on; kNoMaster for none.
  Le<uint32_t> masterChannel;
  /// Bit 0: send the frame to the exposure filter, bit 1 to the white-balance filter.
  Le<uint32_t> filters;
  SensorReport report;
};
static_assert(sizeof(FrameRequest) == 152);

struct FrameAnswer {
  Le<uint32_t> posted;
  Le<int32_t> slaveResult;  ///< `SetStatsSlaveCameraAWBSetting`'s answer.
  Le<uint32_t> aeLength;    ///< Bytes of the exposure result posted.
  Le<uint32_t>
      dataMessageCount;  ///< Data messages the exposure filter sent, at most kDataMessages.
  Le<uint32_t> dataMessages[kDataMessages];
  std::byte aeResult[kAEResultSize];
  std::byte awbResult[kAWBResultSize];
  std::byte metaData[kMetaDataSize];  ///< The frame's `sMetaData` after the filters.
  std::byte hostAE[kHostAESize];
  std::byte hostAWB[kHostAWBSize];
  std::byte hostCTM[kHostCTMSize];
};

/// FRAME: the reply overwrites the request.
struct FrameMessage {
  CommandHeader header;
  FrameRequest request;
  FrameAnswer answer;
};
static_assert(offsetof(FrameMessage, answer) == 160);

inline constexpr size_t kSetterWords = 128;  ///< Room for the largest argument record.

/// What a SETTER asks of the command interface besides a filter's public setter.
enum class SetterKind : uint32_t {
  kCommand = 0,   ///< The filter's public setter or getter of `code`.
  kTrigger = 1,   ///< A trigger data message (0xFFFFFFFC) to the filter, running queued commands.
  kProperty = 2,  ///< `PropertyWrite`(channel, arguments[0], arguments[1]) of the filter.
  /// The system configurator's channel masks, one bit a channel: arguments[0] master 3A,
  /// arguments[1] multi-camera, arguments[2] shared face detection. `filter` is not used.
  kMasks = 3,
};

struct SetterRequest {
  Le<uint32_t> filter;   ///< Filter.
  Le<uint32_t> kind;     ///< SetterKind.
  Le<uint32_t> code;     ///< The command code of the filter's command table.
  Le<uint32_t> channel;  ///< As the host gives it: the filter clamps it.
  Le<uint32_t> now;      ///< The apply-now flag: 1, as every caller passes it.
  Le<uint32_t> count;    ///< Argument words used.
  Le<uint32_t> arguments[kSetterWords];
};

struct SetterAnswer {
  Le<uint32_t> result;  ///< The setter's return value; all ones for none.
  Le<uint32_t> count;   ///< Output words.
  Le<uint32_t> outputs[kSetterWords];
};

struct SetterMessage {
  CommandHeader header;
  SetterRequest request;
  SetterAnswer answer;
};

/// Boot argument that, when non-zero, names the camera-service doubles that the image makes
/// (camera_service_doubles.h); kNoServices alone makes none.
inline constexpr size_t kServicesArgument = 18;
inline constexpr uint32_t kNoServices = 1u << 31;

/// What the image logs once its filters, and then its controller, are up.
inline constexpr char kFiltersUp[] = "3ATest: filters AE, AEIR and AWBBRGB up\n";
inline constexpr char kReady[] = "3A TEST READY\n";

}  // namespace test3a
