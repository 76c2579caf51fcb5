// The camera beside the neural engine's real image on board 174 (rig::EngineLink: the media bus
// between them, its snoop, the engine model's canned outputs and stalled call). The real camera
// image sets its AI camera's networks up through the engine and, after the engine's endpoint has
// gone and come back, again on a channel restart; the vision test image's harness plays the frames
// that no path of the real image brings the filter. Each row is judged by what crossed the bus,
// the engine's own counts and the records, against values worked out here.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ombrelfw/wire/command.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "q6isp/tests/q6isp_vision/s2_outputs.h"
#include "q6isp/wire/aicam_metadata.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/engine_link.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/ombrel/toy_output.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/runs/q6isp_ombrel.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using Message = MediaBusSnoop::ProgramMessage;
using Way = MediaBusSnoop::Way;
namespace engine = ::ombrel::wire;

/// The AI camera's networks in its order, with the description versions its resources expect.
struct Network {
  uint32_t program, version;
};
constexpr Network kNetworks[] = {
    {9, 0x1080700}, {10, 0x1030700}, {11, 0x1030700}, {12, 0x1010703}, {13, 0x1040000}};
/// Each row on a board of its own: the engine's image boots once at a time.
constexpr char kGroup[] = "with ombrelfw:";
constexpr uint32_t kDetector = 9, kSaliency = 13;
constexpr uint16_t kDescription = 0, kLoad = 1, kCall = 3, kCallReply = 7;
constexpr uint32_t kNone = 0xFFFFFFFF;
/// A program block of 2,840 bytes in host memory.
constexpr uint32_t kProgramBlockPages = HostMemory::kPageSize;
constexpr uint32_t kInputKind = 0, kOutputKind = 1;

/// Whether the messages from `first` on set the five networks up in order: a description and a
/// load of each, the description answered at the network's version and the load with ids. The
/// ids go to `ids`.
bool SetUpInOrder(MediaBusSnoop& snoop, size_t first,
                  std::vector<std::pair<uint32_t, uint32_t>>* ids) {
  std::vector<Message> requests, replies;
  for (const Message& m : snoop.messages()) {
    if (m.command() == kDescription || m.command() == kLoad) requests.push_back(m);
    if (m.command() == kDescription + 4 || m.command() == kLoad + 4) replies.push_back(m);
  }
  if (requests.size() != first + 10 || replies.size() != first + 10) return false;
  for (size_t k = 0; k < std::size(kNetworks); ++k) {
    const Message& described = replies[first + 2 * k];
    const Message& loaded = replies[first + 2 * k + 1];
    const bool right = requests[first + 2 * k].command() == kDescription &&
                       requests[first + 2 * k + 1].command() == kLoad &&
                       requests[first + 2 * k].program() == kNetworks[k].program &&
                       requests[first + 2 * k + 1].program() == kNetworks[k].program &&
                       described.block && loaded.block &&
                       described.block->description.version.get() == kNetworks[k].version &&
                       loaded.block->context.programId.get() != kNone;
    if (!right) return false;
    ids->emplace_back(loaded.block->context.programId.get(), loaded.block->context.processId.get());
  }
  return true;
}

/// The real camera image with the wide camera streaming on channel 0, and the engine's image.
class RealCamera {
 public:
  static constexpr uint32_t kChannel = 0, kConfiguration = 8, kPixelFrequencyIndex = 1;
  static constexpr uint32_t kRawBytes = 4224 * 1512, kMetadataBytes = 17'024;
  /// Configuration 8's frame: 2,216 x 6,028 clocks at 801.6 MHz.
  static constexpr Duration kFramePeriod =
      std::chrono::nanoseconds(uint64_t{2216} * 6028 * 1'000'000'000 / 801'600'000);
  static constexpr Duration kSetUpTime = 100ms;

  /// The data source that the multi-scale back end's one-time set-up starts.
  static constexpr unsigned kMsBESetupSource = 27;

  explicit RealCamera(Board& board) : board(board) {
    // The multi-scale back end takes its set-up at once.
    camera.configuration().OnGo(kMsBESetupSource,
                                [](const camera::ConfigurationBlock::LatchedGo&) {});
    wide_chip.SetOtpImage(camera::board174::WideNvm());
    wide_chip.SetPixelScene(&scene);
    wide_placed.feed().RequireArming();
  }

  bool Start() {
    camera.Boot();
    client.AwaitReady();
    link.Boot();
    bool done = client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status == Status::kDone;
    done &= client.Call(CISP_CMD_START, StartStopCommand{}).status == Status::kDone;
    return link.Open() && done;
  }
  bool StreamWide() {
    frames.emplace(camera.host());
    sCIspCmdChValue32 value{};
    value.value = kPixelFrequencyIndex;
    bool done = Command(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, value) == Status::kDone;
    value.value = kConfiguration;
    done &= Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, value) == Status::kDone;
    frames->Lend(kChannel, FrameHost::Kind::kMetadata, kMetadataBytes);
    frames->Lend(kChannel, FrameHost::Kind::kRaw, kRawBytes);
    return done && client.Channel(CISP_CMD_CH_START, CameraClient::ChannelWord(kChannel)).status ==
                       Status::kDone;
  }
  /// The property, then the set-up's end: its one block mapped by the engine.
  Status SetUpNetworks() {
    sCIspCmdChProperty property{};
    property.property = 0x1B0C;
    property.value = 1;
    const Status status = Command(CISP_CMD_CH_PROPERTY_WRITE, property);
    (void)board.TryRunUntil([&] { return SharedBlock().has_value(); }, kSetUpTime);
    return status;
  }
  template <typename Record>
  Status Command(uint16_t id, const Record& record) {
    return client.Channel(id, CameraClient::ChannelWord(kChannel), record).status;
  }
  std::optional<HostMemory::Block> SharedBlock() {
    // Of the camera's blocks that the engine has mapped, the one past the program blocks' size.
    std::optional<HostMemory::Block> found;
    for (const auto& [handle, block] : camera.memory().blocks()) {
      if (block.users == 2 && block.size > kProgramBlockPages) found = block;
    }
    return found;
  }

  Board& board;
  CameraBoard camera{board};
  CameraClient client{camera.host()};
  camera::GreyCard scene{camera::board174::kGreyCard};
  camera::sensors::Imx343 wide_chip{board};
  PlacedSensor wide_placed{camera, wide_chip, Board174Channel0(camera)};
  EngineLink link{camera, client};
  std::optional<FrameHost> frames;
};

/// The vision test image with its harness, and the engine's image.
class VisionCamera {
 public:
  explicit VisionCamera(Board& board) : board(board) {}

  bool Start(uint64_t channel) {
    camera.Boot();
    client.AwaitReady();
    camera.host().AwaitLog(vision_test::kReady);
    steps.FindHarness();
    link.Boot();
    return link.Open() && Step("prwin8", 1280, 800) == 0 && Step("acstart", channel) == 0;
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps.Run(name, a, b, c);
  }
  /// Posts a frame and lets its time pass; answers whether a record came for it.
  bool Frame(uint64_t channel, uint64_t n, uint64_t mode = 0) {
    if (Step("acframe", channel, n, mode) != 0) return false;
    board.RunFor(33ms);
    return Step("acrec", channel) == 1;
  }
  uint64_t Word(size_t at) { return Step("acrw", at); }
  /// The kind-`kind` buffer of a call, by its program block's description.
  static std::optional<MediaBusSnoop::Buffer> BufferOfKind(const Message& call, uint32_t kind) {
    if (!call.block) return std::nullopt;
    const auto& description = call.block->description;
    for (size_t i = 0; i < description.numIoBuffers.get() && i + 1 < call.buffers.size(); ++i) {
      if (description.buffers[i].type.get() == kind) return call.buffers[i + 1];
    }
    return std::nullopt;
  }

  Board& board;
  CameraBoard camera{board, vision_test::kImageName};
  CameraClient client{camera.host()};
  DebugClient debug{camera.host()};
  drv_test::HarnessSteps steps{camera.host(), debug};
  EngineLink link{camera, client};
};

/// 0x1B0C on the real image: the five networks described and loaded through the engine.
void FiveNetworks(Run& run) {
  RowGroup group(run, kGroup);
  RealCamera real(group.board());
  bool right = real.Start() && real.SetUpNetworks() == Status::kDone;
  std::vector<std::pair<uint32_t, uint32_t>> ids;
  right = right && SetUpInOrder(real.link.snoop(), 0, &ids);
  const std::string info = real.link.ServerInfo();
  const auto counted = [&](const char* what, int n) {
    return info.find(Format("  total request %s = %d\n", what, n)) != std::string::npos;
  };
  group.Check("five networks",
              Format("%zu descriptions, %zu loads, versions %s",
                     real.link.snoop().Requests(kDescription).size(),
                     real.link.snoop().Requests(kLoad).size(), right ? "match" : "differ"),
              right && counted("GetDescription", 5) && counted("LoadProgram", 5) &&
                  real.SharedBlock().has_value());
}

/// The wide camera streaming and the networks set up; then the engine's endpoint down, its
/// suspend and wake, both endpoints again and a channel restart.
void EngineRestarts(Run& run) {
  RowGroup group(run, kGroup);
  RealCamera real(group.board());
  bool right = real.Start() && real.StreamWide();
  real.board.RunFor(10 * RealCamera::kFramePeriod);
  right = right && real.SetUpNetworks() == Status::kDone;
  std::vector<std::pair<uint32_t, uint32_t>> ids;
  right = right && SetUpInOrder(real.link.snoop(), 0, &ids);
  const std::optional<HostMemory::Block> old = real.SharedBlock();
  const bool down =
      real.link.CameraEndpoint(CISP_CMD_IPC_ENDPOINT_UNSET) == Status::kDone &&
      real.link.EngineEndpoint(engine::CBRYX_CMD_IPC_ENDPOINT_UNSET) == engine::Status::kDone;
  // Both sides have let the old block go: the host takes its pages back and marks them, and
  // nothing may write them again.
  HostMemory& memory = real.camera.memory();
  const bool freed = old && !memory.blocks().contains(old->handle);
  const uint32_t guard = freed ? memory.TryAllocate(old->size) : 0;
  const bool guarded = guard != 0 && guard == old->address;
  if (guarded) std::ranges::fill(memory.Bytes(guard, old->size), std::byte{0xA5});
  const bool up = real.link.SuspendAndResumeEngine() == engine::Status::kDone && real.link.Open();
  const uint32_t channel = CameraClient::ChannelWord(RealCamera::kChannel);
  const bool restarted = real.client.Channel(CISP_CMD_CH_STOP, channel).status == Status::kDone &&
                         real.client.Channel(CISP_CMD_CH_START, channel).status == Status::kDone;
  (void)real.board.TryRunUntil(
      [&] {
        const auto block = real.SharedBlock();
        return block && old && block->handle != old->handle;
      },
      RealCamera::kSetUpTime);
  std::vector<std::pair<uint32_t, uint32_t>> again;
  const bool set_up_again = SetUpInOrder(real.link.snoop(), 10, &again) && again == ids;
  const bool untouched =
      guarded && std::ranges::all_of(memory.Bytes(guard, old->size),
                                     [](std::byte b) { return b == std::byte{0xA5}; });
  group.Check("engine restarts",
              Format("%s, %s, 5 + %zu again, old block %s", down ? "down" : "not down",
                     up ? "up" : "not up", again.size(), untouched ? "untouched" : "touched"),
              right && down && up && restarted && set_up_again && untouched &&
                  real.SharedBlock().has_value() &&
                  real.link.engine().task_manager().faults() == 0);
}

/// The vision image's first scene, the detector's output canned 0x80: the saliency network's
/// outputs are the toy operation's, its input's start.
void GreyScene(Run& run) {
  RowGroup group(run, kGroup);
  VisionCamera vision(group.board());
  vision.link.SetOutput(kDetector, {}, std::byte{0x80});
  std::vector<std::vector<std::byte>> inputs, outputs;
  Message last_call{};
  vision.link.snoop().Listen([&](const Message& m) {
    if (m.program() != kSaliency) return;
    const bool call = m.way == Way::kFromCamera;
    if (m.command() != (call ? kCall : kCallReply)) return;
    if (call) last_call = m;
    const auto buffer = VisionCamera::BufferOfKind(last_call, call ? kInputKind : kOutputKind);
    const auto bytes = buffer ? vision.link.snoop().BytesOf(*buffer) : std::nullopt;
    (call ? inputs : outputs)
        .emplace_back(bytes ? std::vector<std::byte>(bytes->begin(), bytes->end())
                            : std::vector<std::byte>{});
  });
  bool right = vision.Start(0);
  for (uint64_t n = 65531; n <= 65540 && right; ++n) {
    right = vision.Frame(0, n) && vision.Word(offsetof(sCIspAICamMeta, version)) == 0x20080000 &&
            vision.Word(offsetof(sCIspAICamMeta, frameNumber)) == n &&
            vision.Word(offsetof(sCIspAICamMeta, faceCount)) == 0 &&
            vision.Step("aarpl") == sizeof(sCIspAICamMeta) && vision.Step("acrx", 0) == n;
  }
  const size_t calls = vision.link.snoop().Requests(kCall).size();
  const size_t replies = vision.link.snoop().Replies(kCallReply).size();
  bool toy = inputs.size() == 5 && outputs.size() == 5;
  for (size_t k = 0; toy && k < outputs.size(); ++k) {
    toy = outputs[k].size() == s2_test::saliency::kOutputSize &&
          outputs[k] == ombrel::ToyOutput(inputs[k], std::vector<std::byte>(outputs[k].size()));
  }
  group.Check(
      "frames, grey scene",
      Format("%zu calls, %zu replies, saliency %s toy", calls, replies, toy ? "=" : "!="),
      right && toy && calls == 7 && replies == 7 &&
          vision.link.ServerInfo().find("  total process CallProc = 7\n") != std::string::npos);
}

/// The vision image's second scene with every output canned: one face, found and followed.
void CannedFace(Run& run) {
  RowGroup group(run, kGroup);
  VisionCamera vision(group.board());
  constexpr uint64_t kChannel = 3, kWidePyramid = 1;
  vision.link.SetOutput(kDetector, s2_test::DetectorOutput(), std::byte{0x80});
  vision.link.SetOutput(kSaliency, s2_test::SaliencyOutput(), std::byte{0x80});
  vision.link.SetOutput(10, {}, std::byte{0});
  vision.link.SetOutput(11, {}, std::byte{0});
  bool right = vision.Start(kChannel);
  uint64_t id = 0, confidence = 0;
  std::array<uint64_t, 4> network{};
  const size_t box =
      offsetof(sCIspAICamMeta, networkFaces) + offsetof(q6isp::wire::sCIspAICamFace, face);
  const size_t face = offsetof(sCIspAICamMeta, faces);
  for (uint64_t n = 0; n < 10 && right; ++n) {
    right = vision.Frame(kChannel, n, kWidePyramid) &&
            vision.Word(offsetof(sCIspAICamMeta, faceCount)) == 1;
    id = vision.Word(face + offsetof(q6isp::wire::sCIspAICamFace, identifier));
    confidence = vision.Word(face + offsetof(q6isp::wire::sCIspAICamFace, confidence));
    for (size_t k = 0; k < 4; ++k) network[k] = vision.Word(box + 4 * k);
    right = right && id == 1 && confidence == 880 &&
            network == std::array<uint64_t, 4>{308, 166, 70, 70};
  }
  group.Check("one canned face",
              Format("id %llu, %llu, network %llu %llu %llu %llu", (unsigned long long)id,
                     (unsigned long long)confidence, (unsigned long long)network[0],
                     (unsigned long long)network[1], (unsigned long long)network[2],
                     (unsigned long long)network[3]),
              right);
}

/// The vision image's time-out: the saliency call on 65,535 stalls in the engine and is let go half
/// a second after the camera's 1,000-tick wait has run out; a channel restart sets up again.
void StalledCall(Run& run) {
  RowGroup group(run, kGroup);
  VisionCamera vision(group.board());
  vision.link.SetOutput(kDetector, {}, std::byte{0x80});
  vision.link.StallCall(kSaliency, 0xFFFF, 1500ms);
  bool right = vision.Start(0);
  vision.client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  right =
      right && vision.Step("acprop", 0, 0x1B0F, 1) == 0 && vision.Step("acprop", 0, 0x1B03, 1) == 0;
  for (uint64_t n = 65531; n < 65535 && right; ++n) right = vision.Frame(0, n);
  right = right && !vision.Frame(0, 65535);
  vision.board.RunFor(1100ms);
  for (uint64_t n = 65536; n <= 65540 && right; ++n) right = !vision.Frame(0, n);
  vision.board.RunFor(300ms);
  right = right && vision.Step("acrec", 0) == 0 && vision.Step("acbufs") == 0 &&
          vision.link.released_at().has_value();
  const auto notifications = vision.camera.back_channel().RecordsOf(CISP_CMD_CH_ERROR_NOTIFICATION);
  sErrorNotification record{};
  double after_ms = 0;
  if (notifications.size() == 1 && vision.link.stalled_at()) {
    std::memcpy(&record, notifications[0]->bytes.data(),
                std::min(sizeof record, notifications[0]->bytes.size()));
    after_ms = std::chrono::duration<double, std::milli>(notifications[0]->arrival -
                                                         *vision.link.stalled_at())
                   .count();
  }
  const size_t requests = vision.link.snoop().Requests(kDescription).size();
  const bool back = vision.Step("acstop", 0) == 0 && vision.Step("acstart", 0) == 0 &&
                    vision.Frame(0, 65541) &&
                    vision.link.snoop().Requests(kDescription).size() == requests + 5 &&
                    vision.link.snoop().Requests(kLoad).size() == requests + 5;
  group.Check(
      "a stalled call",
      Format("%s {%u, %u, %u} at +%.0f ms; %s on restart",
             notifications.size() == 1 ? "one" : Format("%zu", notifications.size()).c_str(),
             record.code.get(), record.value.get(), record.channel.get(), after_ms,
             back ? "back" : "not back"),
      right && back && notifications.size() == 1 && record.code == 10u && record.value == 0u &&
          record.channel == 0u && after_ms >= 999 && after_ms <= 1010);
}

}  // namespace

void OmbrelRows(Run& run) {
  FiveNetworks(run);
  GreyScene(run);
  CannedFace(run);
  StalledCall(run);
  EngineRestarts(run);
}

}  // namespace rig
