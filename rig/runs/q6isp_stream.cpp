// The wide camera of board 174 (IMX343A, configuration 8: 2112 x 1512, 2 x 2 binned, RAW10 in
// 16-bit words, 60.01 frames a second) streams before the grey card, the front camera (IMX354 on
// the classic line) beside it. Each frame is judged as it reaches the host, against the sensor
// model's rendering of the frame whose start latched its stamp; the rest against the models'
// records and closed forms worked out here.
#include "rig/runs/q6isp_stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using camera::sensors::FrameTruth;
using Kind = FrameHost::Kind;

/// Configuration 8 of the wide camera, table A.
namespace wide {
constexpr uint32_t kChannel = 0, kConfiguration = 8, kPixelFrequencyIndex = 1;
constexpr uint32_t kWidth = 2112, kHeight = 1512;
constexpr uint32_t kLineLength = 2216, kFrameLength = 6028;
constexpr uint64_t kPixelClockHz = 801'600'000;
constexpr uint32_t kRawStride = 4224, kRawBytes = kRawStride * kHeight;
/// "BPMeta": the host-metadata layout with the power section, rounded up to 64 bytes.
constexpr uint32_t kMetadataBytes = 17'024;
constexpr Duration kFramePeriod =
    std::chrono::nanoseconds(uint64_t{kLineLength} * kFrameLength * 1'000'000'000 / kPixelClockHz);
/// The driver's binned-mode integration margin and line alignment.
constexpr uint32_t kExposureMargin = 24, kLineAlignment = 0x3FFFC;
}  // namespace wide

constexpr uint32_t kFrontChannel = 2;
constexpr uint64_t kFrames = 30;
/// The multi-scale back end's one-time set-up.
constexpr unsigned kMsBESetupSource = 27;
/// A one-plane output of the raw's line: pipeline mode 5 keeps the host's size.
constexpr uint32_t kOnePlaneFormat = 1;
constexpr uint16_t kFrameDoneTimeout = 0x0E00;

/// The coarse integration the driver's exposure update without a frame length writes for `us`:
/// whole lines, at most half the frame length less the margin, aligned.
uint32_t ExposureUpdateLines(uint32_t us) {
  const auto lines =
      static_cast<uint32_t>(uint64_t{us} * wide::kPixelClockHz / 1'000'000 / wide::kLineLength);
  const uint32_t ceiling = wide::kFrameLength / 2 - wide::kExposureMargin;
  return std::max(std::min(lines, ceiling) & wide::kLineAlignment, 2u);
}

double MicrosecondsOf(uint32_t lines) {
  return lines * double{wide::kLineLength} * 1e6 / double(wide::kPixelClockHz);
}

size_t Occurrences(const std::string& text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

/// Board 174 booted afresh with the run's seed: the wide camera before the grey card on channel 0,
/// the front camera on channel 2, the frame host on "BUF_T2H" judging each frame as it arrives.
class StreamBench {
  using ChannelAnswer = CameraClient::ChannelAnswer;

 public:
  explicit StreamBench(const Options& options) : board(options) {
    camera.configuration().OnGo(kMsBESetupSource,
                                [](const camera::ConfigurationBlock::LatchedGo&) {});
    wide_chip.SetOtpImage(camera::board174::WideNvm());
    wide_chip.SetPixelScene(&scene);
    wide_placed.feed().RequireArming();
    front.SetRevision(camera::board174::kFrontRevisionByte, camera::board174::kFrontRevision);
    front.SetOtp(camera::board174::FrontOtp());
    front_placed.feed().RequireArming();
  }

  const std::string& log() { return camera.host().log().text(); }
  camera::sensors::FrameFeed& feed() { return wide_placed.feed(); }

  ChannelAnswer Command(uint16_t id, uint32_t channel) {
    return client.Channel(id, CameraClient::ChannelWord(channel));
  }
  template <typename Record>
  ChannelAnswer Command(uint16_t id, uint32_t channel, const Record& record) {
    return client.Channel(id, CameraClient::ChannelWord(channel), record);
  }

  /// Boots, enables the back channel's notifications, starts the system, selects configuration 8
  /// of the wide camera (for pipeline mode 5 with output 0 at the raw's size), lends its buffers
  /// and starts it with exposure and white balance. Answers whether every command was done.
  bool StartWide(bool copy) {
    camera.Boot();
    client.AwaitReady();
    board.RunUntil([&] { return log().find("[ISP] CTRL READY\n") != std::string::npos; }, 10s,
                   "the controller's ready line");
    frames.emplace(camera.host());
    frames->Watch([this](const FrameHost::Frame& frame) { Judge(frame); });
    bool done = client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status == Status::kDone;
    done &= client.Call(CISP_CMD_START, StartStopCommand{}).status == Status::kDone;
    sCIspCmdChValue32 value{};
    value.value = wide::kPixelFrequencyIndex;
    done &=
        Command(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, wide::kChannel, value).status == Status::kDone;
    value.value = wide::kConfiguration;
    done &=
        Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, wide::kChannel, value).status == Status::kDone;
    if (copy) {
      sCIspCmdChOutputConfigSet output{};
      output.width = wide::kWidth;
      output.height = wide::kHeight;
      output.format = kOnePlaneFormat;
      output.strides[0] = wide::kRawStride;
      output.bufferHeight = wide::kHeight;
      output.bufferWidth = wide::kWidth;
      done &=
          Command(CISP_CMD_CH_OUTPUT_CONFIG_SET, wide::kChannel, output).status == Status::kDone;
    }
    frames->Lend(wide::kChannel, Kind::kMetadata, wide::kMetadataBytes);
    if (copy) frames->Lend(wide::kChannel, Kind::kPreview, wide::kRawBytes);
    frames->Lend(wide::kChannel, Kind::kRaw, wide::kRawBytes);
    for (const uint16_t id : {CISP_CMD_CH_START, CISP_CMD_CH_AE_START, CISP_CMD_CH_AWB_START}) {
      done &= Command(id, wide::kChannel).status == Status::kDone;
    }
    return done;
  }

  /// The front camera's configuration 0 on the classic line, its reported pools lent, started.
  bool StartFront() {
    sCIspCmdChValue32 value{};
    bool done =
        Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, kFrontChannel, value).status == Status::kDone;
    sCIspCmdChBufferPoolInfoGet report{};
    report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
    const auto got = Command(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, kFrontChannel, report)
                         .As<sCIspCmdChBufferPoolInfoGet>();
    for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
      const uint32_t pool = FrameHost::HostPool(kFrontChannel, kind);
      uint32_t bytes = 0;
      for (uint32_t i = 0; i < got.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
        if (got.entries[i].index == pool) bytes = got.entries[i].size;
      }
      if (bytes == 0) return false;
      frames->Lend(kFrontChannel, kind, bytes);
    }
    return done && Command(CISP_CMD_CH_START, kFrontChannel).status == Status::kDone;
  }

  void RunFrames(uint64_t count) { board.RunFor(count * wide::kFramePeriod); }

  const std::vector<FrameHost::Frame>& Wide() const { return frames->frames(wide::kChannel); }
  const FrameTruth* TruthOf(const FrameHost::Frame& frame) {
    return feed().TruthAt(frames->Stamp(frame));
  }
  /// Whether every wide frame at the host is, in order and none lost, the model's frames from the
  /// first armed one on.
  bool NoneLost() {
    const std::vector<FrameHost::Frame>& got = Wide();
    if (got.empty()) return false;
    const FrameTruth* first = TruthOf(got[0]);
    if (first == nullptr) return false;
    const std::vector<FrameTruth>& model = feed().truths();
    const size_t start = static_cast<size_t>(first - model.data());
    for (size_t n = 0; n < got.size(); ++n) {
      if (TruthOf(got[n]) != &model[start + n] || !model[start + n].written) return false;
    }
    for (size_t n = start + got.size(); n < model.size(); ++n) {
      if (model[n].written) return false;
    }
    return true;
  }

  Board board;
  CameraBoard camera{board};
  CameraClient client{camera.host()};
  camera::GreyCard scene{camera::board174::kGreyCard};
  camera::sensors::Imx343 wide_chip{board};
  PlacedSensor wide_placed{camera, wide_chip, Board174Channel0(camera)};
  camera::sensors::Imx314Model front{board, camera::sensors::Imx314Model::Variant::kImx354};
  PlacedSensor front_placed{camera, front, Board174Channel2(camera)};
  std::optional<FrameHost> frames;
  /// Whether each wide frame's raw and preview were the rendering at their delivery.
  std::vector<bool> raw_matches, preview_matches;
  /// The rendering of the first raw frame at the host.
  std::vector<uint16_t> first_truth;

 private:
  void Judge(const FrameHost::Frame& frame) {
    if (frame.channel == kFrontChannel) return JudgeFront(frame);
    if (frame.channel != wide::kChannel || !frame.metadata) return;
    const std::span<const uint16_t> truth = feed().RenderingAt(frames->Stamp(frame));
    raw_matches.push_back(frames->Holds(frame, Kind::kRaw, truth, wide::kWidth, wide::kHeight));
    preview_matches.push_back(
        frames->Holds(frame, Kind::kPreview, truth, wide::kWidth, wide::kHeight));
    if (frame.raw && first_truth.empty()) first_truth.assign(truth.begin(), truth.end());
  }

  /// The classic line stamps a frame with its DMA done, not its start: the front camera's raw is
  /// found among the renderings its sensor still keeps by its samples, the model's frames in order.
  void JudgeFront(const FrameHost::Frame& frame) {
    const std::vector<FrameTruth>& model = front_placed.feed().truths();
    const size_t kept = std::min(model.size(), camera::sensors::FrameFeed::kKeptRenderings);
    std::optional<uint64_t> rendered;
    for (size_t n = model.size(); n > model.size() - kept && frame.raw && !rendered; --n) {
      const std::span<const uint16_t> truth =
          front_placed.feed().RenderingAt(model[n - 1].time_code);
      if (model[n - 1].written && frames->Holds(frame, Kind::kRaw, truth, front.geometry().width,
                                                front.geometry().height)) {
        rendered = model[n - 1].frame.frame;
      }
    }
    if (rendered && (!last_front || *rendered > *last_front)) ++front_matches;
    if (rendered) last_front = rendered;
  }

  /// The model frame number of the front camera's last frame at the host.
  std::optional<uint64_t> last_front;

 public:
  /// The front camera's frames that were its model's next rendering.
  size_t front_matches = 0;
};

/// ffmpeg's frame hash of a file of one 2112 x 1512 gray16le frame; empty when it gives none.
std::string FrameHash(const std::string& path) {
  const std::vector<std::string> md5 =
      ffmpeg::FrameMd5(path, "gray16le", wide::kWidth, wide::kHeight);
  return md5.size() == 1 ? md5[0] : std::string();
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  const std::string x{std::istreambuf_iterator<char>(first), {}};
  const std::string y{std::istreambuf_iterator<char>(second), {}};
  return !x.empty() && x == y;
}

/// Pipeline mode 3 beside the front camera: the first frames and their host metadata; leaves
/// frame.raw and frame.truth.
void FirstFrames(Run& run) {
  StreamBench bench(run.board().options());
  run.Measure(bench.board);
  const bool started = bench.StartWide(false) && bench.StartFront();
  bench.RunFrames(kFrames);
  const bool stopped = bench.Command(CISP_CMD_CH_STOP, wide::kChannel).status == Status::kDone;
  bench.RunFrames(3);

  const std::vector<FrameHost::Frame>& got = bench.Wide();
  size_t whole = 0, matching = 0;
  for (size_t n = 0; n < got.size(); ++n) {
    whole += got[n].metadata && got[n].raw && !got[n].preview;
    matching += n < bench.raw_matches.size() && bench.raw_matches[n];
  }
  const size_t front = bench.frames->frames(kFrontChannel).size();
  bool files = false;
  if (const FrameHost::Frame* first = bench.frames->First(wide::kChannel, Kind::kRaw);
      first != nullptr && !bench.first_truth.empty()) {
    bench.frames->Save(run.OutputPath(""), "frame.raw", wide::kChannel, Kind::kRaw, *first);
    std::ofstream(run.OutputPath("frame.truth"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bench.first_truth.data()),
               static_cast<std::streamsize>(bench.first_truth.size() * sizeof(uint16_t)));
    const std::string hash = FrameHash(run.OutputPath("frame.raw"));
    files = SameBytes(run.OutputPath("frame.raw"), run.OutputPath("frame.truth")) &&
            !hash.empty() && hash == FrameHash(run.OutputPath("frame.truth"));
  }
  run.Check("first frames, pipeline mode 3",
            Format("%zu frames on pin 0 [host metadata, raw], %zu of %zu = model; channel 2: %zu "
                   "on pin 16, %zu = model",
                   whole, matching, got.size(), front, bench.front_matches),
            started && stopped && got.size() >= kFrames - 3 && whole == got.size() &&
                matching == got.size() && bench.NoneLost() && files && front > 0 &&
                bench.front_matches == front && bench.camera.back_end().jobs().empty());

  // Each frame's header and exposure against the model's frame whose start latched its stamp.
  size_t right = 0, exposures = 0;
  for (const FrameHost::Frame& frame : got) {
    const FrameTruth* truth = bench.TruthOf(frame);
    if (truth == nullptr) continue;
    const sCIspMetaDataShared header = bench.frames->Header(frame);
    const uint64_t stamp = uint64_t{header.timeCodeHigh} << 32 | header.timeCodeLow;
    right += header.version == kHostMetaDataVersion && header.chip == 11 &&
             header.frameStartCount == truth->frame.frame + 1 && stamp == truth->time_code &&
             header.sectionCount == kHostMetaDataSectionCount;
    const auto ae = base::Load<sCIspMetaDataSharedAE>(bench.frames->Section(frame, kSectionAE));
    exposures += ae && ExposureUpdateLines(ae->exposureTime.get()) == truth->frame.exposure_lines &&
                 ae->analogGain.get() == 65536 / (256 - truth->frame.analogue_code);
  }
  run.Check(
      "host metadata of those frames",
      Format("%s, stamps = SIF latches, exposure = model %zu of %zu",
             right == got.size() ? "0x0A03, chip 11, counts n+1 in a row"
                                 : Format("headers %zu of %zu right", right, got.size()).c_str(),
             exposures, got.size()),
      !got.empty() && right == got.size() && exposures == got.size());
  run.Measure(run.board());
}

/// Pipeline mode 5: the engine copies each raw frame into the preview; leaves copy.raw.
void CopiedFrames(Run& run) {
  StreamBench bench(run.board().options());
  run.Measure(bench.board);
  const bool started = bench.StartWide(true);
  bench.RunFrames(kFrames);
  const std::vector<FrameHost::Frame>& got = bench.Wide();
  size_t whole = 0, copies = 0;
  for (size_t n = 0; n < got.size(); ++n) {
    whole += got[n].metadata && got[n].preview && got[n].raw;
    copies += n < bench.preview_matches.size() && bench.preview_matches[n] && bench.raw_matches[n];
  }
  size_t direct = 0;
  for (const camera::BackEndScaler::Job& job : bench.camera.back_end().jobs()) {
    direct += job.direct && job.source == 0x21 && job.lines == wide::kHeight &&
              job.line_bytes == wide::kRawStride;
  }
  bool same = false;
  if (const FrameHost::Frame* first = bench.frames->First(wide::kChannel, Kind::kPreview)) {
    bench.frames->Save(run.OutputPath(""), "copy.raw", wide::kChannel, Kind::kPreview, *first);
    same = SameBytes(run.OutputPath("copy.raw"), run.OutputPath("frame.raw")) &&
           FrameHash(run.OutputPath("copy.raw")) == FrameHash(run.OutputPath("frame.truth"));
  }
  run.Check("copied frames, pipeline mode 5",
            Format("%zu frames [host metadata, preview, raw], preview = raw %zu of %zu; copy.raw "
                   "%s frame.raw",
                   whole, copies, got.size(), same ? "=" : "!="),
            started && got.size() >= kFrames - 3 && whole == got.size() && copies == got.size() &&
                direct >= got.size() && same);
  run.Measure(run.board());
}

/// A manual exposure through the sensor's latencies, a held stream's time-out, and errors of the
/// sensor interface, on one stream.
void ExposureAndFaults(Run& run) {
  StreamBench bench(run.board().options());
  run.Measure(bench.board);
  bool done = bench.StartWide(false);
  bench.RunFrames(6);

  // 10,000 us at 2.0: 8,016,000 ticks in whole lines of 2,216, aligned to four: 3,616 lines, and
  // analogue code 128 (65,536 / (256 - 128) = 512).
  constexpr uint32_t kExposureUs = 10'000, kGain = 512, kCode = 128;
  constexpr uint32_t kLines = (kExposureUs * 8016 / 10 / wide::kLineLength) & wide::kLineAlignment;
  sCIspCmdChAEIntegrationGainSet set{};
  set.exposureTime = kExposureUs;
  set.analogGain = kGain;
  set.ispGain = 256;
  set.digitalGain = 256;
  const bool refused =
      bench.Command(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET, wide::kChannel, set).status !=
      Status::kDone;
  done &= bench.Command(CISP_CMD_CH_AE_STOP, wide::kChannel).status == Status::kDone;
  done &= bench.Command(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET, wide::kChannel, set).status ==
          Status::kDone;
  bench.RunFrames(8);
  std::optional<uint64_t> k;
  bool together = true;
  for (const FrameTruth& truth : bench.feed().truths()) {
    const bool exposure = truth.frame.exposure_lines == kLines;
    const bool gain = truth.frame.analogue_code == kCode;
    together &= exposure == gain && (!k || exposure);
    if (exposure && gain && !k) k = truth.frame.frame;
  }
  bool metadata = k.has_value();
  for (const FrameHost::Frame& frame : bench.Wide()) {
    const FrameTruth* truth = bench.TruthOf(frame);
    const auto ae = base::Load<sCIspMetaDataSharedAE>(bench.frames->Section(frame, kSectionAE));
    if (truth == nullptr || !ae || !k) continue;
    const uint32_t us = ae->exposureTime.get();
    const bool carries =
        us + 11 >= kExposureUs && us <= kExposureUs + 11 && ae->analogGain.get() == kGain;
    if (truth->frame.frame < *k) metadata &= !carries;
    if (truth->frame.frame >= *k) metadata &= carries;
  }
  run.Check("manual exposure through latencies",
            Format("%.0f us x %.2f from model frame %llu, %s its host metadata",
                   MicrosecondsOf(kLines), 256.0 / (256 - kCode),
                   static_cast<unsigned long long>(k.value_or(0)), metadata ? "and in" : "not in"),
            done && refused && k && together && metadata);

  // The sensor holds its frames 200 ms: the watchdog of four frame periods reports once.
  const size_t before = bench.Wide().size();
  bench.wide_chip.StopAfter(0);
  bench.board.RunFor(200ms);
  const auto timeouts = bench.camera.back_channel().RecordsOf(kFrameDoneTimeout);
  const FrameTruth& last = bench.feed().truths().back();
  const double after =
      timeouts.empty()
          ? 0.0
          : std::chrono::duration<double, std::milli>(timeouts[0]->arrival - last.frame.start)
                .count();
  bench.wide_chip.Resume();
  bench.RunFrames(8);
  const size_t later = bench.camera.back_channel().RecordsOf(kFrameDoneTimeout).size();
  run.Check("frame-done time-out",
            Format("%s 0x0E00 on IO_T2H %.1f ms after the last frame start; %s after resume",
                   timeouts.size() == 1 ? "one" : std::to_string(timeouts.size()).c_str(), after,
                   later == timeouts.size() ? "none" : "more"),
            timeouts.size() == 1 && after >= 65.0 && after <= 67.0 && later == 1 &&
                bench.Wide().size() > before &&
                Occurrences(bench.log(), ": Frame done timeout! ") == 1);

  // Status 0x20 with each of 130 consecutive frames.
  const size_t streamed = bench.Wide().size();
  bench.feed().RaiseWithFrames(0x20, 130);
  bench.RunFrames(134);
  const auto count = [&](uint16_t source) {
    sCIspCmdChErrCountGet query{};
    query.source = source;
    return bench.Command(CISP_CMD_CH_CAMERA_ERR_COUNT_GET, wide::kChannel, query)
        .At<uint32_t>(offsetof(sCIspCmdChErrCountGet, count));
  };
  const uint32_t counted = count(2);
  const bool others = count(5) == 0 && count(0) == 0;
  bench.RunFrames(1);
  const size_t mipi = Occurrences(bench.log(), "Got mipiError!");
  const size_t missed = Occurrences(bench.log(), ": SIF not armed ");
  run.Check("SIF errors",
            Format("%u counted, %zu \"Got mipiError!\", missed arms %zu", counted, mipi, missed),
            counted == 130 && others && mipi == 1 && missed == 0 &&
                bench.Wide().size() >= streamed + 130);
  run.Measure(run.board());
}

}  // namespace

void StreamRows(Run& run) {
  FirstFrames(run);
  CopiedFrames(run);
  ExposureAndFaults(run);
}

}  // namespace rig
