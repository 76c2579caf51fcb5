#include "rig/fuzz/camera_stream.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "base/wire.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/general_process_commands.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "vrn/wire/buffer_message.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using Kind = FrameHost::Kind;

/// Configuration 8 of the wide camera at table A's pixel frequency.
namespace wide {
constexpr uint32_t kConfiguration = 8, kPixelFrequencyIndex = 1;
constexpr uint32_t kWidth = 2112, kHeight = 1512;
constexpr uint32_t kRawStride = 4224, kRawBytes = kRawStride * kHeight;
/// "BPMeta": the host-metadata layout with the power section, rounded up to 64 bytes.
constexpr uint32_t kMetadataBytes = 17'024;
/// 60.01 frames a second.
constexpr size_t kFramesASecond = 60;
/// The sensor interface's pixel format and pack type that the capture filter starts with: RAW14,
/// one sample to a 16-bit word, which holds the sensor's 10-bit samples as the model renders them.
constexpr uint8_t kSifPixelFormat = 3, kSifPackType = 1;
/// The same in frames a second × 256, as the exposure's frame-rate commands take it.
constexpr uint32_t kFrameRate = 15'363;
}  // namespace wide

/// The multi-scale back end's one-time set-up, which the rig takes at once.
constexpr unsigned kMsBESetupSource = 27;
/// How long the front end's SIF DMA inputs (data sources 5-8) take to read a frame from memory,
/// a replayed frame at most, well within a frame of the stream.
constexpr Duration kInputDmaFrameCost = 2ms;
constexpr uint32_t kChannels = 6;
/// The outputs that CISP_CMD_CH_OUTPUT_ENABLE switches: the two scalers', then the colour output.
constexpr uint32_t kOutputs = 3;
constexpr std::string_view kReady = "[ISP] CTRL READY\n";
/// How much the heap and the shared memory may hold beyond what they held after boot.
constexpr uint64_t kMemorySlack = 64 * 1024;
/// The tags of the shared blocks that the image takes at a host's first request and keeps until a
/// system stop tears its graph down, one block of each at most: the depth engine's ('PDE').
constexpr uint32_t kKeptOnceTags[] = {0x50444500};
/// Long enough for a wait of the back channel's on an answer that never comes (500,000 ticks).
constexpr Duration kCommandsSettle = 600s;
/// What the commands get to be answered while frames come.
constexpr Duration kFramesSettle = 5s;
/// The frame history numbers the general-process sessions from 0 and keeps ten at most.
constexpr uint16_t kGeneralProcessSessions = 10;
/// The file of the replay of no frames that ends whatever replay the traffic left.
constexpr char kNoReplay[] = "no-replay";

/// The number on the line of `text` that starts with `label`; none without one.
std::optional<uint64_t> NumberAfter(const std::string& text, std::string_view label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  return std::strtoull(text.c_str() + at + label.size(), nullptr, 0);
}

/// Of each kind of the kernel's pools, as the debug agent lists them ("  Semaphores: Total: 2304,
/// Available = 1066"), how many are in use.
std::map<std::string, uint64_t> InUse(const std::string& pools) {
  std::map<std::string, uint64_t> in_use;
  std::istringstream lines(pools);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": Total: ");
    const size_t available = line.find(", Available = ");
    if (colon == std::string::npos || available == std::string::npos) continue;
    const std::string kind = line.substr(line.find_first_not_of(' '), colon);
    const uint64_t total = std::strtoull(line.c_str() + colon + 9, nullptr, 10);
    const uint64_t free = std::strtoull(line.c_str() + available + 14, nullptr, 10);
    in_use[kind.substr(0, kind.find(':'))] = total - free;
  }
  return in_use;
}

/// How many tasks of each priority, stack size and name the rows of TaskRows hold.
std::map<std::string, size_t> TaskKinds(const std::string& rows) {
  std::map<std::string, size_t> kinds;
  std::istringstream lines(rows);
  for (std::string row; std::getline(lines, row);) {
    // [id]|priority|base size|name: the base and the id go.
    const size_t first = row.find('|'), second = row.find('|', first + 1);
    const size_t third = row.find('|', second + 1);
    if (third == std::string::npos) continue;
    const std::string stack = row.substr(second + 1, third - second - 1);
    const std::string size = stack.substr(stack.find_last_of(' ') + 1);
    ++kinds[row.substr(first + 1, second - first - 1) + "|" + size + "|" + row.substr(third + 1)];
  }
  return kinds;
}

/// Of each row of the kernel's task list, what stays while the image runs: the number, the
/// priority, the stack's base and size, the name; not the state or the stack's high-water mark.
std::string TaskRows(const std::string& list) {
  std::string rows;
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find('\n', at), list.size());
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> fields;
    for (size_t from = 0, bar; from <= line.size(); from = bar + 1) {
      bar = std::min(line.find('|', from), line.size());
      fields.push_back(line.substr(from, bar - from));
    }
    // [id] | control block | priority | state | base size max | name
    if (fields.size() != 6 || line.find('[') == std::string::npos) continue;
    const std::string stack =
        fields[4].substr(0, fields[4].rfind(' ', fields[4].find_last_not_of(' ')));
    rows += fields[0] + "|" + fields[2] + "|" + stack + "|" + fields[5] + "\n";
  }
  return rows;
}

}  // namespace

CameraStream::CameraStream(CameraBoard& camera)
    : camera_(camera),
      board_(camera.board()),
      client_(camera.host()),
      debug_(camera.host()),
      scene_(camera::board174::kGreyCard),
      wide_(board_),
      wide_placed_(camera, wide_, Board174Channel0(camera)),
      front_(board_, camera::sensors::Imx314Model::Variant::kImx354),
      front_placed_(camera, front_, Board174Channel2(camera)) {
  camera_.configuration().OnGo(kMsBESetupSource,
                               [](const camera::ConfigurationBlock::LatchedGo&) {});
  // A replay feeds its frames from memory through a SIF DMA input, which a host may ask for on
  // any channel.
  camera_.statistics().FeedFromInputDmas(kInputDmaFrameCost);
  wide_.SetOtpImage(camera::board174::WideNvm());
  wide_.SetPixelScene(&scene_);
  wide_placed_.feed().RequireArming();
  front_.SetRevision(camera::board174::kFrontRevisionByte, camera::board174::kFrontRevision);
  front_.SetOtp(camera::board174::FrontOtp());
  front_placed_.feed().RequireArming();
}

std::vector<uint32_t> CameraStream::HostPools() {
  std::vector<uint32_t> pools;
  for (const uint32_t channel : {kWideChannel, kFrontChannel}) {
    for (const Kind kind : {Kind::kMetadata, Kind::kPreview, Kind::kRaw})
      pools.push_back(FrameHost::HostPool(channel, kind));
  }
  return pools;
}

void CameraStream::Boot() {
  camera_.Boot();
  client_.AwaitReady();
  board_.RunUntil([&] { return camera_.host().log().text().find(kReady) != std::string::npos; },
                  10s, "the controller's ready line");
  frames_.emplace(camera_.host());
  // Others' buffers are not lent again, nor the memory that a command named, and neither is a
  // buffer that came back unused while channel 0 streams: a stop's return, or a buffer refused,
  // which would come back again at once. The next start lends those.
  frames_->KeepReturned(
      [this](const BufferLender::Delivery& delivery, const BufferLender::Returned& buffer) {
        if (buffer.tag >= kFirstForeignTag || buffer.pool == named_memory::kPool ||
            buffer.pool == named_memory::kVideoPool)
          return true;
        if (delivery.kind == vrn::wire::BufferMessageKind::kFilled) return false;
        spare_.push_back(buffer);
        return true;
      });
  if (client_.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status != Status::kDone ||
      client_.Call(CISP_CMD_START, StartStopCommand{}).status != Status::kDone) {
    Fail("the camera did not start");
  }
  StartWide(
      [this] {
        frames_->Lend(kWideChannel, Kind::kMetadata, wide::kMetadataBytes);
        frames_->Lend(kWideChannel, Kind::kRaw, wide::kRawBytes);
      },
      Setup::kFirst);
  // The front camera's first start builds what the image then keeps for it, as channel 0's did:
  // it starts once too before the image is measured at rest.
  if (client_.Channel(CISP_CMD_CH_START, CameraClient::ChannelWord(kFrontChannel)).status !=
      Status::kDone) {
    Fail("the front camera did not start");
  }
  board_.RunFor(100ms);
  StopAll();
  at_rest_ = Measure();
  wide_sensor_ = WideSensor();
  StartWide([this] { LendAgain(); }, Setup::kAsItStands);
}

std::vector<BufferLender::Buffer> CameraStream::NameBuffersOf(
    std::span<const std::byte> record, std::span<const BufferLender::Buffer> booked) {
  std::vector<BufferLender::Buffer> named = named_memory::NamedBy(record);
  std::vector<BufferLender::Buffer> fresh;
  for (const BufferLender::Buffer& buffer : named) {
    const bool already = std::ranges::any_of(booked, [&](const BufferLender::Buffer& before) {
      return before.pool == buffer.pool && before.tag == buffer.tag &&
             before.planes == buffer.planes;
    });
    if (!already) fresh.push_back(buffer);
  }
  if (!fresh.empty()) frames_->lender().Name(fresh);
  return named;
}

void CameraStream::LendAgain() {
  frames_->lender().Lend(wide_buffers_);
  frames_->lender().AwaitTaken();
}

void CameraStream::CheckMainJob() {
  AwaitCommands();
  CheckConfiguration();
  StopAll();
  CheckHoldings(Measure());
  if (WideSensor() != wide_sensor_) PowerDownForTheSensor();
  // The host's traffic since may have selected another configuration or stopped the system, which
  // tears the channels down with their pools and forgets the selection: the system is started
  // (a start of a started system sets up nothing again) and channel 0 set up as a host sets it up.
  if (client_.Call(CISP_CMD_START, StartStopCommand{}).status != Status::kDone)
    Fail("the camera did not start again");
  StartWide([this] { LendAgain(); }, Setup::kAfterTraffic);
  CheckSecond();
}

std::optional<uint32_t> CameraStream::WideSensor() {
  const auto info = client_.Channel(CISP_CMD_CH_INFO_GET, CameraClient::ChannelWord(kWideChannel),
                                    sCIspCmdChInfoGet{});
  const auto record = info.As<sCIspCmdChInfoGet>();
  if (info.status != Status::kDone || record.sensorPresent == 0) return std::nullopt;
  return record.hwWords16[0].get();
}

void CameraStream::PowerDownForTheSensor() {
  // A sensor install deletes the sensor that the image found at power-on, and id 0 brings none
  // back: the image probes its channels' sensors only as it starts. The power-down is not
  // answered; the image stops.
  camera_.core().ExpectStop();
  camera_.host().Submit("IO", client_.Encode(CISP_CMD_POWER_DOWN, CommandHeader{}),
                        sizeof(CommandHeader));
  camera_.PowerOffWhenStopped();
  Fail("%.*s", static_cast<int>(kPoweredDownForTheSensor.size()), kPoweredDownForTheSensor.data());
}

void CameraStream::AwaitCommands(base::FunctionRef<bool()> answer_held) {
  HostChannel& io = camera_.host().channel("IO");
  const auto settled = [&] { return io.idle() || camera_.host().stopped() || answer_held(); };
  // A command that waits for frames is answered while the stream goes on; one that waits for
  // the back channel's answer to come or to time out takes as long without frames, and far less
  // of the rig's own time.
  if (!board_.TryRunUntil(settled, kFramesSettle)) {
    HoldStream();
    board_.RunUntil(settled, kCommandsSettle, "the commands on \"IO\" to be answered");
    ResumeStream();
  }
  EndIfStopped();
}

std::map<std::string, CameraStream::Stack> CameraStream::Stacks() {
  // "| base size most | name"; printf gives 0 without its "0x".
  static const std::regex kRow(R"(\| 0x[0-9a-f]+ (0x[0-9a-f]+|0+) (0x[0-9a-f]+|0+) \| ([^\n]+))");
  std::map<std::string, Stack> stacks;
  const std::string info = debug_.Info("TaskPool");
  for (std::sregex_iterator row(info.begin(), info.end(), kRow), end; row != end; ++row) {
    stacks[(*row)[3]] = {static_cast<uint32_t>(std::stoul((*row)[1], nullptr, 16)),
                         static_cast<uint32_t>(std::stoul((*row)[2], nullptr, 16))};
  }
  return stacks;
}

void CameraStream::Idle(Duration span) {
  HoldStream();
  (void)board_.TryRunUntil([&] { return camera_.host().stopped(); }, span);
  ResumeStream();
  EndIfStopped();
}

void CameraStream::EndIfStopped() {
  if (!camera_.host().stopped()) return;
  camera_.PowerOffWhenStopped();
  Fail("%.*s", static_cast<int>(kStoppedAtTheHostsCommand.size()),
       kStoppedAtTheHostsCommand.data());
}

void CameraStream::HoldStream() {
  wide_.StopAfter(wide_.frames().size());
  front_.StopAfter(front_.frames().size());
}

void CameraStream::ResumeStream() {
  wide_.Resume();
  front_.Resume();
}

void CameraStream::CheckConfiguration() {
  // A suspend answered last is carried out after its answer: the image may stop instead.
  VrnHost& host = camera_.host();
  std::optional<VrnHost::Reply> reply;
  host.Submit("IO", client_.Encode(CISP_CMD_CONFIG_GET, ConfigGetCommand{}),
              sizeof(ConfigGetCommand), [&](const VrnHost::Reply& arrived) { reply = arrived; });
  board_.RunUntil([&] { return reply.has_value() || host.stopped(); }, VrnHost::kDefaultTimeout,
                  "a reply on IO");
  EndIfStopped();
  const Status status = CameraClient::HeaderOf(*reply).status;
  const auto config = *base::Load<ConfigGetCommand>(reply->record);
  if (status != Status::kDone || config.channel_count != kChannels) {
    Fail("the configuration came back with status %u and %u cameras", static_cast<unsigned>(status),
         uint32_t{config.channel_count});
  }
}

void CameraStream::StopAll() {
  frames_->LendAgain(false);
  const size_t from = frames_->deliveries().size();
  // As the host's driver does: each channel stopped, its raw reprocessing and temporal filtering
  // too (a stop of a channel that is only configured leaves both running, with the statistics
  // memory and the reference pool their starts took) and its recycling (which keeps the frames
  // from the host, and which a buffer return starts again), then asked for the buffers that it
  // holds.
  for (uint32_t channel = 0; channel < kChannels; ++channel)
    (void)client_.Channel(CISP_CMD_CH_STOP, CameraClient::ChannelWord(channel));
  EndGeneralProcessing();
  for (const uint16_t id :
       {CISP_CMD_CH_RAW_FRAME_PROCESS_STOP, CISP_CMD_VELMO_CH_TEMPORAL_FILTER_STOP}) {
    for (uint32_t channel = 0; channel < kChannels; ++channel)
      (void)client_.Channel(id, CameraClient::ChannelWord(channel));
  }
  for (uint32_t channel = 0; channel < kChannels; ++channel)
    (void)client_.Channel(CISP_CMD_CH_BUFFER_RECYCLE_STOP, CameraClient::ChannelWord(channel));
  for (uint32_t channel = 0; channel < kChannels; ++channel)
    (void)client_.Channel(CISP_CMD_CH_BUFFER_RETURN, CameraClient::ChannelWord(channel));
  ForgetRefused();
  if (!board_.TryRunUntil([&] { return frames_->outstanding() == 0; }, 1s)) {
    const auto& [tag, buffer] = *frames_->lender().held().begin();
    Fail("%zu lent buffers did not come back, among them %#llx of pool %u", frames_->outstanding(),
         static_cast<unsigned long long>(tag), buffer.pool);
  }
  wide_buffers_.clear();
  for (const BufferLender::Buffer& buffer : std::exchange(spare_, {}))
    if (buffer.pool == FrameHost::HostPool(kWideChannel, Kind::kMetadata) ||
        buffer.pool == FrameHost::HostPool(kWideChannel, Kind::kRaw))
      wide_buffers_.push_back(buffer);
  for (size_t n = from; n < frames_->deliveries().size(); ++n) {
    for (const BufferLender::Returned& buffer : frames_->deliveries()[n].buffers) {
      const bool wide_pool = buffer.pool == FrameHost::HostPool(kWideChannel, Kind::kMetadata) ||
                             buffer.pool == FrameHost::HostPool(kWideChannel, Kind::kRaw);
      if (wide_pool && !buffer.planes.empty() && buffer.tag < kFirstForeignTag)
        wide_buffers_.push_back({buffer.pool, buffer.tag, buffer.planes});
    }
  }
  frames_->Forget();
  frames_->LendAgain(true);
}

void CameraStream::EndGeneralProcessing() {
  // A session's start on a stopped channel starts algorithm control, the flows and the sink with
  // the outputs of that moment, and a channel start under general processing leaves them so: the
  // outputs that the host switches off would go on asking each frame for a buffer. The host does
  // not know which sessions the traffic opened, so it stops every number the frame history gives;
  // a number that is not open is answered done.
  for (uint16_t session = 0; session < kGeneralProcessSessions; ++session) {
    sCIspCmdChGeneralProcessStop stop{};
    stop.sessionId = session;
    (void)client_.Channel(CISP_CMD_CH_GENERAL_PROCESS_STOP, CameraClient::ChannelWord(kWideChannel),
                          stop);
  }
}

void CameraStream::ForgetRefused() {
  // The image refuses a buffer of no pool, outside host memory or past its pool's room with a
  // line of its log, and keeps nothing of it.
  const std::string& log = camera_.host().log().text();
  std::vector<uint64_t> refused;
  for (const auto& [tag, buffer] : frames_->lender().held()) {
    char line[48];
    std::snprintf(line, sizeof line, "buffer %#llx refused", static_cast<unsigned long long>(tag));
    if (log.find(line) != std::string::npos) refused.push_back(tag);
  }
  for (const uint64_t tag : refused) frames_->lender().Forget(tag);
}

CameraStream::Holdings CameraStream::Measure() {
  Holdings holdings;
  holdings.pools = debug_.Text(DebugClient::Command::kKernelPools);
  holdings.tasks = TaskRows(debug_.Text(DebugClient::Command::kTaskList));
  const std::string heap = debug_.Text(DebugClient::Command::kHeapStatistics);
  holdings.heap = NumberAfter(heap, "allocated memory:").value_or(0);
  holdings.blocks = camera_.memory().blocks();
  for (const auto& [handle, block] : holdings.blocks) holdings.shared += block.size;
  return holdings;
}

std::string CameraStream::GrownTags(const Holdings& now) const {
  // Blocks freed and made again take new handles: they are told apart by their tag.
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> bytes;  // Tag to bytes at rest and now.
  for (const auto& [handle, block] : at_rest_->blocks) bytes[block.tag_word].first += block.size;
  for (const auto& [handle, block] : now.blocks) bytes[block.tag_word].second += block.size;
  std::string lines;
  for (const auto& [tag_word, held] : bytes) {
    if (held.second <= held.first) continue;
    // The tag's characters from its high byte down, as the image writes them ('MISC').
    char tag[5] = {};
    for (unsigned i = 0; i < 4; ++i) {
      const auto c = static_cast<char>(tag_word >> (24 - 8 * i));
      tag[i] = std::isprint(static_cast<unsigned char>(c)) ? c : '.';
    }
    char line[96];
    std::snprintf(line, sizeof line, "  tag '%s' (%#010x): %llu bytes, %llu after boot\n", tag,
                  tag_word, static_cast<unsigned long long>(held.second),
                  static_cast<unsigned long long>(held.first));
    lines += line;
  }
  return lines;
}

void CameraStream::CheckHoldings(const Holdings& now) const {
  // At rest the image holds what both cameras' starts built; a host that tore a channel down
  // since leaves it holding less, which is no loss. More of any kind is one.
  const std::map<std::string, uint64_t> rest = InUse(at_rest_->pools);
  for (const auto& [kind, count] : InUse(now.pools)) {
    const auto then = rest.find(kind);
    if (then == rest.end() || count > then->second)
      Fail("the kernel's pools hold more %s than after boot:\n%s\nthen:\n%s", kind.c_str(),
           now.pools.c_str(), at_rest_->pools.c_str());
  }
  // A task made again takes its number and stack where they are free: it is the same task.
  const std::map<std::string, size_t> tasks_then = TaskKinds(at_rest_->tasks);
  for (const auto& [task, count] : TaskKinds(now.tasks)) {
    const auto then = tasks_then.find(task);
    if (then == tasks_then.end() || count > then->second)
      Fail("more tasks %s than after boot:\n%s\nafter boot:\n%s", task.c_str(), now.tasks.c_str(),
           at_rest_->tasks.c_str());
  }
  if (now.heap > at_rest_->heap + kMemorySlack)
    Fail("the heap holds %llu bytes, %llu after boot", static_cast<unsigned long long>(now.heap),
         static_cast<unsigned long long>(at_rest_->heap));
  // A block that the image keeps once it is asked for is no loss while there is one of it.
  uint64_t kept = 0;
  for (const uint32_t tag_word : kKeptOnceTags) {
    const auto blocks_of = [tag_word](const Holdings& holdings) {
      std::pair<size_t, uint64_t> count_and_bytes;
      for (const auto& [handle, block] : holdings.blocks) {
        if (block.tag_word != tag_word) continue;
        ++count_and_bytes.first;
        count_and_bytes.second += block.size;
      }
      return count_and_bytes;
    };
    const auto [count, bytes] = blocks_of(now);
    if (count > 1)
      Fail("the image holds %zu shared blocks of tag %#010x, which it takes once:\n%s", count,
           tag_word, GrownTags(now).c_str());
    if (blocks_of(*at_rest_).first == 0) kept += bytes;
  }
  if (now.shared > at_rest_->shared + kept + kMemorySlack)
    Fail("the image holds %llu bytes of shared memory, %llu after boot; grown:\n%s",
         static_cast<unsigned long long>(now.shared),
         static_cast<unsigned long long>(at_rest_->shared), GrownTags(now).c_str());
}

void CameraStream::StartWide(base::FunctionRef<void()> lend, Setup setup) {
  files_refused_at_start_ = camera_.back_channel().files_refused();
  bool done = true;
  if (setup != Setup::kAsItStands) {
    sCIspCmdChValue32 value{};
    value.value = wide::kPixelFrequencyIndex;
    done &= client_
                .Channel(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT,
                         CameraClient::ChannelWord(kWideChannel), value)
                .status == Status::kDone;
    value.value = wide::kConfiguration;
    done &= client_
                .Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, CameraClient::ChannelWord(kWideChannel),
                         value)
                .status == Status::kDone;
  }
  if (setup == Setup::kAfterTraffic) {
    const uint32_t word = CameraClient::ChannelWord(kWideChannel);
    // Raw reprocessing outlasts a system stop, which leaves the channel idle, where its end is
    // refused; while it stands the channel start is refused. The host that started it ends it
    // here, with the channel configured again.
    (void)client_.Channel(CISP_CMD_CH_RAW_FRAME_PROCESS_STOP, word);
    // The exposure's frame-rate limits outlast a stop and a selection; 0 gives back the
    // configuration's own range, which the first start had. The capture line keeps the rate it
    // last started at and starts at it again unless a rate is asked for: the maximum asks for
    // the first start's.
    sCIspCmdChValue32 value{};
    done &= client_.Channel(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, word, value).status == Status::kDone;
    value.value = wide::kFrameRate;
    done &= client_.Channel(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, word, value).status == Status::kDone;
    // So does the sensor interface's pixel format (a RAW8 or packed output holds other samples
    // than the model's), with its DMA compression and companding.
    const sCIspCmdChSifPixelFormatSet format{.pixelFormat = wide::kSifPixelFormat,
                                             .packType = wide::kSifPackType};
    done &= client_.Channel(CISP_CMD_CH_SIF_PIXEL_FORMAT_SET, word, format).status == Status::kDone;
    // So does a pool's geometry that the host set: the metadata and raw pools get the planes of
    // the buffers lent to them again, one each, as the channel's set-up and configuration gave.
    const struct {
      Kind kind;
      uint32_t size, stride;
    } pools[] = {{Kind::kMetadata, wide::kMetadataBytes, 0},
                 {Kind::kRaw, wide::kRawBytes, wide::kRawStride}};
    for (const auto& pool : pools) {
      sCIspCmdChBufferPoolInfoSet geometry{};
      geometry.slot = static_cast<uint16_t>(pool.kind);
      geometry.planes[0].size = pool.size;
      geometry.planes[0].stride = pool.stride;
      geometry.planeCount = 1;
      done &= client_.Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_SET, word, geometry).status ==
              Status::kDone;
    }
    // So does a replay: the channel replays its files at every start until a replay of no frames
    // ends it (the stop has set a loop-back replay back to taking requests). It names a file, as
    // a request without one names host memory; no file is read for no frames.
    sCIspCmdChReplay no_frames{};
    std::memcpy(no_frames.fileName, kNoReplay, sizeof kNoReplay);
    done &= client_.Channel(CISP_CMD_CH_REPLAY, word, no_frames).status == Status::kDone;
    // So does an output that the host switched on: the two scalers' and the colour output. The
    // host lends none of their buffers, and the flow drops each frame that it cannot give one.
    for (uint32_t output = 0; output < kOutputs; ++output) {
      sCIspCmdChOutputEnable off{};
      off.outputIndex = output;
      done &= client_.Channel(CISP_CMD_CH_OUTPUT_ENABLE, word, off).status == Status::kDone;
    }
  }
  lend();
  for (const uint16_t id : {CISP_CMD_CH_START, CISP_CMD_CH_AE_START, CISP_CMD_CH_AWB_START})
    done &= client_.Channel(id, CameraClient::ChannelWord(kWideChannel)).status == Status::kDone;
  if (!done) Fail("channel 0 did not start again");
}

void CameraStream::AwaitFirstFrame() {
  const std::vector<FrameHost::Frame>& got = frames_->frames(kWideChannel);
  const auto first = [&] { return !got.empty(); };
  const auto refused = [&] {
    return camera_.back_channel().files_refused() != files_refused_at_start_;
  };
  const Time deadline = board_.now() + 1s;
  board_.RunUntil([&] { return first() || refused(); }, 1s, "channel 0's first frame");
  if (first() || board_.TryRunUntil(first, deadline - board_.now())) return;
  // A looped-back replay refuses every later request and outlasts a stop of the stopped channel,
  // so no command of the host's ends it before the start that begins it; the refused file did.
  StopAll();
  StartWide([this] { LendAgain(); }, Setup::kAsItStands);
  board_.RunUntil(first, 1s, "channel 0's first frame");
}

void CameraStream::CheckSecond() {
  AwaitFirstFrame();
  const std::vector<FrameHost::Frame>& got = frames_->frames(kWideChannel);
  size_t matching = 0;
  frames_->Watch([&](const FrameHost::Frame& frame) {
    if (frame.channel == kWideChannel) matching += FrameMatchesModel(frame);
  });
  const size_t before = got.size();
  board_.RunFor(1s);
  frames_->Watch({});
  const size_t count = got.size() - before;
  if (count + 1 < wide::kFramesASecond || count > wide::kFramesASecond + 1)
    Fail("channel 0 delivered %zu frames in a second", count);
  if (matching != count) Fail("%zu of channel 0's %zu frames were the model's", matching, count);
  for (size_t n = before; n < got.size(); ++n) {
    const sCIspMetaDataShared header = frames_->Header(got[n]);
    const sCIspMetaDataShared last = frames_->Header(got[n - 1]);
    if (header.version != kHostMetaDataVersion ||
        header.frameStartCount != last.frameStartCount + 1)
      Fail("channel 0's frame %zu came with version %#x and count %u after %u", n,
           uint32_t{header.version}, uint32_t{header.frameStartCount},
           uint32_t{last.frameStartCount});
  }
}

bool CameraStream::FrameMatchesModel(const FrameHost::Frame& frame) {
  if (!frame.metadata || !frame.raw) return false;
  const std::span<const uint16_t> truth = wide_placed_.feed().RenderingAt(frames_->Stamp(frame));
  return frames_->Holds(frame, Kind::kRaw, truth, wide::kWidth, wide::kHeight);
}

}  // namespace rig
