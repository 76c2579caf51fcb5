/*
 * Brings a channel up by sending its commands in a fixed order, stopping at the first one not
 * done, and later judges the frames that the host collected. Start-up talks to the controller
 * through client_ and hands buffers to frames_; the two judging methods are const, read frames_,
 * and in Judge's case compare it with the sensor feed behind fitting_. Pool sizes are asked for
 * only after the configuration is selected, and the pools are lent before the channel starts.
 */
#include "rig/hosts/camera/board172_streams.h"

#include <cstring>
#include <optional>

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace board172;
using Kind = FrameHost::Kind;

/// A one-plane output of the raw's line: the stand-in keeps the host's size (pipeline mode 5).
constexpr uint32_t kOnePlaneFormat = 1;
/// Channels 0 and 1 (wide and tele) focus.
constexpr uint32_t kFocusingChannels = 2;

/// Where the host metadata's header keeps the frame's time code (two words) and count.
constexpr size_t kTimeCodeLow = 4, kTimeCodeHigh = 8, kFrameCount = 12;

// Reads one 32-bit word in the machine's byte order. memcpy keeps the read valid at any alignment,
// and a word that doesn't fit wholly inside the bytes reads as 0, so short or empty metadata gives
// time code 0 and count 0.
uint32_t WordAt(const std::vector<std::byte>& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + sizeof word <= bytes.size()) std::memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

std::string Step(const char* what, uint32_t channel) {
  return std::string(what) + " on channel " + std::to_string(channel);
}

}  // namespace

// Asks with count set to the record's capacity, then looks for the pool number that FrameHost
// gives this channel and kind. A command that was not done and a report without that pool both
// come back as 0, which the callers treat as a failed step.
uint32_t Board172Streams::ReportedPoolBytes(uint32_t channel, Kind kind) {
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
  const auto answer = Command(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, channel, report);
  if (answer.status != Status::kDone) return 0;
  const auto got = answer.As<sCIspCmdChBufferPoolInfoGet>();
  const uint32_t pool = FrameHost::HostPool(channel, kind);
  // Bounded by the capacity as well as by the reported count, so a larger count can't run past the
  // entries.
  for (uint32_t i = 0; i < got.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
    if (got.entries[i].index == pool) return got.entries[i].size;
  }
  return 0;
}

// Asks the controller for the configuration's width and height and sets them as both the output
// size and the buffer size, so no scaling or padding is requested.
bool Board172Streams::SetOutputToRaw(uint32_t channel, uint32_t configuration) {
  sCIspCmdChCameraConfigGet mode{};
  mode.configIndex = configuration;
  const auto got =
      Command(CISP_CMD_CH_CAMERA_CONFIG_GET, channel, mode).As<sCIspCmdChCameraConfigGet>();
  sCIspCmdChOutputConfigSet output{};
  output.width = got.width;
  output.height = got.height;
  output.format = kOnePlaneFormat;
  output.strides[0] = got.width.get() * 2;
  output.bufferHeight = got.height;
  output.bufferWidth = got.width;
  return Command(CISP_CMD_CH_OUTPUT_CONFIG_SET, channel, output).status == Status::kDone;
}

std::string Board172Streams::Stream(uint32_t channel) {
  // at() throws for a channel outside the table's six positions, before any command is sent.
  const uint32_t configuration = kPreviewConfigurations.at(channel);
  sCIspCmdChValue32 select{};
  select.value = configuration;
  if (Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, channel, select).status != Status::kDone) {
    return Step("CISP_CMD_CH_CAMERA_CONFIG_SELECT", channel);
  }
  sCIspCmdChValue32 ceiling{};
  // In 8.8 form, 30 frames a second is 30 << 8 = 7680.
  ceiling.value = kFrameRateCeiling;
  if (Command(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, channel, ceiling).status != Status::kDone) {
    return Step("CISP_CMD_CH_AE_FRAME_RATE_MAX_SET", channel);
  }
  const bool copying = channel == kCopyingChannel;
  // Only the copying channel changes its output. This comes before the pool report is read, so the
  // sizes lent below are those reported with the new output in place.
  if (copying && !SetOutputToRaw(channel, configuration)) {
    return Step("CISP_CMD_CH_OUTPUT_CONFIG_SET", channel);
  }
  for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
    const uint32_t bytes = ReportedPoolBytes(channel, kind);
    // Returning here leaves the channel unstarted; a pool lent in an earlier pass is not taken
    // back.
    if (bytes == 0) return Step("a pool report with host metadata and raw", channel);
    // The preview of pipeline mode 5 is the raw copied: the raw's size.
    if (kind == Kind::kRaw && copying) frames_.Lend(channel, Kind::kPreview, bytes);
    frames_.Lend(channel, kind, bytes);
  }
  if (Command(CISP_CMD_CH_START, channel).status != Status::kDone) {
    return Step("CISP_CMD_CH_START", channel);
  }
  if (Command(CISP_CMD_CH_AE_START, channel).status != Status::kDone) {
    return Step("CISP_CMD_CH_AE_START", channel);
  }
  // The controller refuses white balance on the infrared camera.
  if (channel != kInfraredChannel &&
      Command(CISP_CMD_CH_AWB_START, channel).status != Status::kDone) {
    return Step("CISP_CMD_CH_AWB_START", channel);
  }
  // Channels 0 and 1 pass; from channel 2 on, the short circuit means the focus command is never
  // sent.
  if (channel < kFocusingChannels &&
      Command(CISP_CMD_CH_AF_START, channel).status != Status::kDone) {
    return Step("CISP_CMD_CH_AF_START", channel);
  }
  return {};
}

std::string Board172Streams::StreamTimeOfFlight() {
  constexpr uint32_t channel = kTimeOfFlightChannel;
  // The record takes its length from kBuiltinSequence, so the command always carries the whole
  // sequence, five words at present.
  sCIspCmdChArray<uint32_t, kBuiltinSequence.size()> sequence{};
  for (size_t i = 0; i < kBuiltinSequence.size(); ++i) sequence.values[i] = kBuiltinSequence[i];
  if (Command(CISP_CMD_CH_TOF_BUILTIN_SEQUENCE_SET, channel, sequence).status != Status::kDone) {
    return Step("CISP_CMD_CH_TOF_BUILTIN_SEQUENCE_SET", channel);
  }
  sCIspCmdChValue32 select{};
  select.value = kPreviewConfigurations.at(channel);
  if (Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, channel, select).status != Status::kDone) {
    return Step("CISP_CMD_CH_CAMERA_CONFIG_SELECT", channel);
  }
  for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
    const uint32_t bytes = ReportedPoolBytes(channel, kind);
    if (bytes == 0) return Step("a pool report with host metadata and raw", channel);
    frames_.Lend(channel, kind, bytes);
  }
  if (Command(CISP_CMD_CH_START, channel).status != Status::kDone) {
    return Step("CISP_CMD_CH_START", channel);
  }
  return {};
}

bool Board172Streams::Stop(uint32_t channel) {
  return Command(CISP_CMD_CH_STOP, channel).status == Status::kDone;
}

// Looks each host frame up in the sensor feed by its time code, checks the order of those that
// match, then counts the model frames that should have come.
StreamVerdict Board172Streams::Judge(uint32_t channel, Time due) const {
  StreamVerdict verdict;
  const camera::sensors::FrameFeed& feed = fitting_.placed(channel).feed();
  std::optional<uint64_t> first, previous, previous_count;
  for (const FrameHost::Frame& frame : frames_.frames(channel)) {
    ++verdict.delivered;
    // The high word is widened before the shift, so its bits survive: high 1 and low 2 give
    // 0x1'0000'0002.
    const uint64_t time_code = uint64_t{WordAt(frame.host_metadata, kTimeCodeHigh)} << 32 |
                               WordAt(frame.host_metadata, kTimeCodeLow);
    const uint32_t count = WordAt(frame.host_metadata, kFrameCount);
    const camera::sensors::FrameTruth* truth = feed.TruthAt(time_code);
    if (truth == nullptr) {
      // An unmatched frame leaves previous and previous_count alone. With host counts 5, 6, 7 and
      // the middle frame unmatched, the last is compared with 5 and adds one to out_of_order, even
      // if its model number follows on.
      ++verdict.unmatched;
      continue;
    }
    const uint64_t number = truth->frame.frame;
    // A frame that breaks both sequences still counts once. The first matched frame has nothing to
    // be compared with and can't be out of order.
    if ((previous && number != *previous + 1) || (previous_count && count != *previous_count + 1)) {
      ++verdict.out_of_order;
    }
    previous = number;
    previous_count = count;
    if (!first) first = number;
  }
  // Without a matched frame there is no starting point, so expected and lost stay 0; callers have
  // to look at delivered and unmatched too.
  if (!first) return verdict;
  for (const camera::sensors::FrameTruth& truth : feed.truths()) {
    if (truth.armed && truth.frame.frame >= *first && truth.frame.start < due) {
      ++verdict.expected;
    }
  }
  const size_t matched = verdict.delivered - verdict.unmatched;
  // Frames that started at or after due may have arrived and count as matched but not as expected.
  // The comparison keeps the unsigned subtraction from wrapping: 88 expected and 90 matched give 0
  // lost, 88 and 85 give 3.
  verdict.lost = verdict.expected > matched ? verdict.expected - matched : 0;
  return verdict;
}

CountVerdict Board172Streams::JudgeCounts(uint32_t channel, Time since) const {
  CountVerdict verdict;
  // Starting from 0 makes 1 the only first count in order.
  uint32_t previous = 0;
  for (const FrameHost::Frame& frame : frames_.frames(channel)) {
    ++verdict.delivered;
    const uint32_t count = WordAt(frame.host_metadata, kFrameCount);
    // Adds 1 for each break and then carries on from the count received, so 1, 2, 4, 5 gives one
    // break, not two.
    verdict.out_of_order += count != previous + 1;
    previous = count;
    verdict.since += frame.time >= since;
  }
  return verdict;
}

}  // namespace rig
