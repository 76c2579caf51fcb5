/*
 * Brings the camera image from boot to streaming and judges each frame that reaches the host
 * against what the sensor models rendered. Boot creates the frame host and hooks a watcher to it;
 * the helpers after it send the host's commands, in the order that StreamWide shows. While the
 * board runs, the watcher passes each delivered frame to Judge, which stores a verdict, and then
 * to the AtDelivery hook. MatchesTruth and RenderedAs only read those verdicts back, by the
 * frame's position in the host's list. A fatal assertion leaves just the helper it is in, so
 * callers wrap helpers in ASSERT_NO_FATAL_FAILURE.
 */
#include "q6isp/tests/core/core_fixture.h"

#include <cstring>
#include <fstream>

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/board/failure.h"

namespace core_test {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

/// What "ISP" logs once it can take commands.
constexpr std::string_view kReady = "[ISP] CTRL READY\n";
/// A one-plane output of the raw's line: the stand-in keeps the host's size (pipeline mode 5).
constexpr uint32_t kOnePlaneFormat = 1;

}  // namespace

CoreScenario::CoreScenario(std::string image) : CameraImageScenario(std::move(image)) {
  wide.SetOtpImage(rig::camera::board174::WideNvm());
  wide.SetPixelScene(&scene);
  wide_placed.feed().RequireArming();
  front.SetRevision(rig::camera::board174::kFrontRevisionByte,
                    rig::camera::board174::kFrontRevision);
  front.SetOtp(rig::camera::board174::FrontOtp());
  front_placed.feed().RequireArming();
}

void CoreScenario::SetBootArgument(size_t index, uint32_t value) {
  std::vector<uint32_t>& arguments = host.settings().boot_arguments;
  // Grows the list only when needed and fills the gap with zeros: index 3 on an empty list gives
  // 0, 0, 0, value. Arguments already set are kept.
  if (arguments.size() <= index) arguments.resize(index + 1, 0);
  arguments[index] = value;
}

void CoreScenario::Boot() {
  camera.Boot();
  client.AwaitReady();
  board.RunUntil([&] { return log().find(kReady) != std::string::npos; }, 10s,
                 "the controller's ready line");
  frames_.emplace(host);
  // Judge runs first, so an AtDelivery override finds the frame's verdict already stored.
  frames_->Watch([this](const rig::FrameHost::Frame& frame) {
    Judge(frame);
    AtDelivery(frame);
  });
}

rig::FrameHost& CoreScenario::frames() {
  // Before Boot the optional is empty; failing with a message here replaces a dereference of
  // nothing.
  if (!frames_) rig::Fail("the frame host takes \"BUF_T2H\" at Boot");
  return *frames_;
}

void CoreScenario::HoldStream(rig::camera::sensors::SensorModel& chip, rig::Duration span) {
  // The limit is the number of frames the chip has already made, so it adds none until Resume. The
  // call returns at once: the span passes only as the board runs, and the chip must outlive it
  // because the callback holds a reference.
  chip.StopAfter(chip.frames().size());
  board.After(span, [&chip] { chip.Resume(); });
}

void CoreScenario::StartSystem(uint32_t mode, uint32_t channels) {
  // The host's driver takes the image's notifications on the back channel before it starts it.
  ASSERT_EQ(client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status, Status::kDone);
  StartStopCommand start{};
  // The mode and the channel bit mask travel packed in one word.
  start.selection = static_cast<uint32_t>(StartStopCommand::kMode.of(mode) |
                                          StartStopCommand::kChannelMask.of(channels));
  ASSERT_EQ(client.Call(CISP_CMD_START, start).status, Status::kDone) << log();
}

void CoreScenario::SelectConfiguration(uint32_t channel, uint32_t configuration) {
  sCIspCmdChValue32 select{};
  select.value = configuration;
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, channel, select).status, Status::kDone)
      << "channel " << channel << ", configuration " << configuration;
}

void CoreScenario::SelectWideConfiguration(uint32_t channel) {
  // Table A's pixel frequency (801.6 MHz).
  sCIspCmdChValue32 frequency{};
  frequency.value = wide_mode8::kPixelFrequencyIndex;
  ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, channel, frequency).status, Status::kDone)
      << "channel " << channel;
  ASSERT_NO_FATAL_FAILURE(SelectConfiguration(channel, wide_mode8::kConfiguration));
}

void CoreScenario::LendStreamingBuffers(uint32_t channel, uint32_t raw_bytes, bool preview) {
  frames().Lend(channel, Kind::kMetadata, wide_mode8::kMetadataBytes);
  // The copy that StreamWide sets up has the raw plane's stride and height, so one size serves
  // both kinds.
  if (preview) frames().Lend(channel, Kind::kPreview, raw_bytes);
  frames().Lend(channel, Kind::kRaw, raw_bytes);
}

uint32_t CoreScenario::ReportedPoolBytes(uint32_t channel, Kind kind) {
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
  const Answer answer = Command(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, channel, report);
  // A fatal ASSERT needs a function returning void, so this one records the failure and carries on
  // to the search.
  EXPECT_EQ(answer.status, Status::kDone) << "the pool report of channel " << channel;
  const auto got = answer.As<sCIspCmdChBufferPoolInfoGet>();
  const uint32_t pool = rig::FrameHost::HostPool(channel, kind);
  // The count comes from the image, so it is also capped at the array's size. A pool that is not
  // listed gives 0, which LendReportedBuffers treats as a failure.
  for (uint32_t i = 0; i < got.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
    if (got.entries[i].index == pool) return got.entries[i].size;
  }
  return 0;
}

void CoreScenario::LendReportedBuffers(uint32_t channel) {
  for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
    const uint32_t bytes = ReportedPoolBytes(channel, kind);
    ASSERT_NE(bytes, 0u) << "channel " << channel << " reports no pool of kind " << uint32_t(kind);
    frames().Lend(channel, kind, bytes);
  }
}

void CoreScenario::StartChannel(uint32_t channel) {
  ASSERT_EQ(Command(CISP_CMD_CH_START, channel).status, Status::kDone) << "channel " << channel;
  ASSERT_EQ(Command(CISP_CMD_CH_AE_START, channel).status, Status::kDone) << "channel " << channel;
  ASSERT_EQ(Command(CISP_CMD_CH_AWB_START, channel).status, Status::kDone) << "channel " << channel;
}

void CoreScenario::StopChannel(uint32_t channel) {
  ASSERT_EQ(Command(CISP_CMD_CH_STOP, channel).status, Status::kDone) << "channel " << channel;
}

void CoreScenario::StreamWide(bool copy) {
  using namespace wide_mode8;
  ASSERT_NO_FATAL_FAILURE(Boot());
  // Zero in start_channels means that the scenario chose no mask, and StartSystem's default
  // arguments apply.
  ASSERT_NO_FATAL_FAILURE(start_channels == 0 ? StartSystem() : StartSystem(1, start_channels));
  ASSERT_NO_FATAL_FAILURE(SelectWideConfiguration(kChannel));
  if (copy) {
    sCIspCmdChOutputConfigSet output{};
    output.width = kWidth;
    output.height = kHeight;
    output.format = kOnePlaneFormat;
    output.strides[0] = kRawStride;
    output.bufferHeight = kHeight;
    output.bufferWidth = kWidth;
    ASSERT_EQ(Command(CISP_CMD_CH_OUTPUT_CONFIG_SET, kChannel, output).status, Status::kDone);
  }
  // Buffers are lent before the channel starts, so the first frames have somewhere to land.
  LendStreamingBuffers(kChannel, kRawBytes, copy);
  ASSERT_NO_FATAL_FAILURE(StartChannel(kChannel));
}

void CoreScenario::RunFrames(uint64_t count) {
  // Advances virtual time by wide frame periods, whichever camera streams; it does not wait for or
  // count deliveries.
  board.RunFor(count * std::chrono::duration_cast<rig::Duration>(wide_mode8::kFramePeriod));
}

CoreScenario::Camera CoreScenario::CameraOn(uint32_t channel) {
  if (channel == wide_mode8::kChannel) return {&wide_feed(), &wide.geometry()};
  if (channel == front_mode0::kChannel) return {&front_feed(), &front.geometry()};
  // No camera: the pointers are null. Judge accepts that and stores an empty verdict, while FeedOf
  // fails the test.
  return {};
}

rig::camera::sensors::FrameFeed& CoreScenario::FeedOf(uint32_t channel) {
  const Camera camera = CameraOn(channel);
  if (camera.feed == nullptr) rig::Fail("no camera is placed on channel %u", channel);
  return *camera.feed;
}

const rig::camera::sensors::FrameTruth* CoreScenario::TruthOf(uint32_t channel,
                                                              const rig::FrameHost::Frame& frame) {
  // The stamp the frame carries is the key into the model's records. The result can be null, so
  // callers check it before use.
  return FeedOf(channel).TruthAt(frames().Stamp(frame));
}

void CoreScenario::Judge(const rig::FrameHost::Frame& frame) {
  if (frame.channel >= kChannels) return;
  Verdict verdict;
  const Camera camera = CameraOn(frame.channel);
  if (camera.feed != nullptr && frame.metadata) {
    const std::span<const uint16_t> truth = camera.feed->RenderingAt(frames().Stamp(frame));
    const auto holds = [&](Kind kind) {
      return frames().Holds(frame, kind, truth, camera.geometry->width, camera.geometry->height);
    };
    verdict.raw = holds(Kind::kRaw);
    verdict.preview = holds(Kind::kPreview);
    // Otherwise the samples alone: the newest kept rendering that the raw plane holds.
    const std::vector<rig::camera::sensors::FrameTruth>& model = camera.feed->truths();
    const size_t kept = std::min(model.size(), rig::camera::sensors::FrameFeed::kKeptRenderings);
    // Goes from the newest model frame back over those whose renderings are still kept, and stops
    // at the first match. With 100 truths and 4 kept, n runs from 100 to 97 and the candidates are
    // 99 to 96; counting n one above the subscript keeps the unsigned index from wrapping when the
    // list is short or empty.
    for (size_t n = model.size(); n > model.size() - kept && frame.raw && !verdict.rendered; --n) {
      const rig::camera::sensors::FrameTruth& candidate = model[n - 1];
      if (candidate.written &&
          frames().Holds(frame, Kind::kRaw, camera.feed->RenderingAt(candidate.time_code),
                         camera.geometry->width, camera.geometry->height)) {
        verdict.rendered = candidate.frame.frame;
      }
    }
    if (frame.channel == wide_mode8::kChannel && frame.raw && first_truth_.empty()) {
      // Copied, because the feed keeps only a limited number of renderings and SaveFirstFrames may
      // run much later.
      first_truth_.assign(truth.begin(), truth.end());
    }
  }
  // Stored even when there was no camera or metadata to judge by: verdict n must belong to frame n
  // of the channel's list.
  verdicts_[frame.channel].push_back(verdict);
}

const CoreScenario::Verdict& CoreScenario::VerdictOf(uint32_t channel,
                                                     const rig::FrameHost::Frame& frame) {
  const std::vector<rig::FrameHost::Frame>& got = frames().frames(channel);
  // The frame must be a reference into the host's own list, since its address gives the index: the
  // third element reads verdict 2. A copy of a frame lies outside the list and fails here.
  if (channel >= kChannels || got.empty() || &frame < got.data() ||
      &frame >= got.data() + got.size()) {
    rig::Fail("a verdict was asked of a frame that is not channel %u's at the host", channel);
  }
  return verdicts_[channel].at(static_cast<size_t>(&frame - got.data()));
}

bool CoreScenario::MatchesTruth(uint32_t channel, const rig::FrameHost::Frame& frame, Kind kind) {
  const Verdict& verdict = VerdictOf(channel, frame);
  // Kinds other than raw and preview have no verdict and give false.
  return kind == Kind::kRaw ? verdict.raw : kind == Kind::kPreview && verdict.preview;
}

std::optional<uint64_t> CoreScenario::RenderedAs(uint32_t channel,
                                                 const rig::FrameHost::Frame& frame) {
  return VerdictOf(channel, frame).rendered;
}

void CoreScenario::SaveFirstFrames(const std::filesystem::path& folder) {
  const rig::FrameHost::Frame* raw = frames().First(wide_mode8::kChannel, Kind::kRaw);
  ASSERT_NE(raw, nullptr) << "no raw frame reached the host";
  frames().Save(folder, "frame.raw", wide_mode8::kChannel, Kind::kRaw, *raw);
  ASSERT_FALSE(first_truth_.empty()) << "the wide sensor had no rendering of the first frame";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "frame.truth", std::ios::binary)
      .write(reinterpret_cast<const char*>(first_truth_.data()),
             static_cast<std::streamsize>(first_truth_.size() * sizeof(uint16_t)));
  // The copy is optional: a stream started without the preview output saves just the raw frame and
  // its truth.
  if (const rig::FrameHost::Frame* copy = frames().First(wide_mode8::kChannel, Kind::kPreview)) {
    frames().Save(folder, "copy.raw", wide_mode8::kChannel, Kind::kPreview, *copy);
  }
}

}  // namespace core_test
