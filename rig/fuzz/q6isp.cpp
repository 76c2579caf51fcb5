// The camera image's ways in, on board 174 with channel 0 streaming: a command record of any of
// the 854 ids bent, its slot bent, the record rewritten while held, or as it stands; buffers lent
// on "BUF_H2T" with bent pools, plane counts, sizes and addresses; the host's answers on "IO_T2H"
// bent, late or lost; host memory that a command names rewritten while the image reads it; and
// the hub's records on the camera's links and the neural engine's on its media bus bent.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/wire.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/camera_answers.h"
#include "rig/fuzz/camera_engine.h"
#include "rig/fuzz/camera_links.h"
#include "rig/fuzz/camera_records.h"
#include "rig/fuzz/camera_stream.h"
#include "rig/fuzz/command_sender.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/camera/camera_board.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/wire/buffer_message.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using Bend = CommandSender::Bend;
using camera_records::CameraRecord;

/// The largest record: the white-balance profile set (CISP_CMD_CH_ALS2_PROFILE_SET).
constexpr uint32_t kRecordSize = 32 * 1024;
/// Host memory for what records point at and where bent addresses land: room for a raw plane
/// of the wide camera's, so that a bent buffer's frame lands in it.
constexpr uint32_t kArenaSize = 16 << 20;
/// Host memory kept free behind the arena: a frame written into a buffer that starts near the
/// arena's end runs on by up to the largest raw frame (4224 x 3024 samples of 2 bytes), and the
/// host's own rings, placed after, must not be what it lands on.
constexpr uint32_t kArenaGuard = 32 << 20;
/// Where in the arena the records' block lies; the rest takes bent buffers.
constexpr uint32_t kBlockOffset = 0, kBlockSize = 64 * 1024;
/// The image's planes start on cache lines of this many bytes.
constexpr uint32_t kCacheLine = 64;
/// What the rewritten memory of a command may take.
constexpr size_t kMostRewritten = 256;
/// The shortest door-bell cadence sent: the board runs a timer interrupt of the image's that
/// often at about ten times real time under the sanitizers.
constexpr uint32_t kLeastCadenceUs = 100;
/// A frame-coalescing cadence sets how often the image rings the host for every channel of the
/// group of "BUF_T2H", shared memory and "IO" among them: each command's answer waits for the next
/// period, and a remote-procedure check for four (two allocations and two releases). A cadence
/// this slow or slower delays each answer and frame of the main job by as much, and the commands
/// that it waits behind can take longer than its wait.
constexpr uint32_t kSlowCadenceUs = 10'000;
/// The sensor test patterns whose frames the wide camera's model renders: colour bars (0), the
/// four solid colours (1-4) and PN31 (6), which changes the link and not the pixels. The driver
/// writes every other pattern's number, or a mode of its own, as a pattern mode that the model has
/// no pixels for.
constexpr uint16_t kLastRenderedPattern = 4, kLinkOnlyPattern = 6;

/// With HOSTILE_Q6ISP_TRACE set, a line on each message as it goes, for reading a replay.
[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...) {
  static const bool on = std::getenv("HOSTILE_Q6ISP_TRACE") != nullptr;
  if (!on) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

class CameraTarget final : public HostileTarget {
 public:
  explicit CameraTarget(Board& board)
      : board_(board),
        camera_(board),
        stream_(camera_),
        answers_(camera_),
        links_(camera_),
        engine_(camera_, links_.doorbells()) {}

  void Boot() override {
    stream_.Boot();
    arena_ = camera_.memory().Allocate(kArenaSize + kArenaGuard);
    confine_ = ArenaConfinement(board_.bus(), arena_, kArenaSize);
    places_.block = arena_ + kBlockOffset;
    places_.block_size = kBlockSize;
    links_.Place(places_);
    engine_.Place(places_);
    sender_.emplace(camera_.host(), kRecordSize, /*zero_argument=*/true);
    sender_->OnSlot([this](const Slot& slot, bool rewritten) { Sent(slot, rewritten); });
  }

  std::vector<Way> Ways() override {
    return {
        {"command record", 10, [this](Mutator& m) { SendCommand(m, Bend::kRecord); }},
        {"command slot", 3, [this](Mutator& m) { SendCommand(m, Bend::kSlot); }},
        {"record rewritten", 3, [this](Mutator& m) { SendCommand(m, Bend::kRewrite); }},
        {"command as it stands", 1, [this](Mutator& m) { SendCommand(m, Bend::kNothing); }},
        {"lent buffer", 3, [this](Mutator& m) { LendBentBuffers(m); }},
        {"back-channel answer", 2,
         [this](Mutator& m) {
           Trace("back-channel answer");
           answers_.Bend(m, *sender_);
         }},
        {"named memory rewritten", 1, [this](Mutator& m) { RewriteNamedMemory(m); }},
        {"hub record", 1,
         [this](Mutator& m) {
           Trace("hub record");
           links_.SendBent(m);
         }},
        {"engine record", 1,
         [this](Mutator& m) {
           Trace("engine record");
           engine_.SendBent(m);
         }},
    };
  }

  void Settle() override {
    board_.RunFor(board_.Jitter(200us));
    HostChannel& io = camera_.host().channel("IO");
    (void)board_.TryRunUntil([&] { return io.idle() || camera_.host().stopped(); }, 20ms);
    FailIfStopped(camera_.host());
  }

  /// A POWER_DOWN or a SUSPEND, which mutations reach, stops the processor until its power goes,
  /// also where the main job is the first to meet the stopped image; so does the main job's
  /// power-down of a camera whose channel 0 lost its sensor.
  std::optional<std::string> PrescribedStop(std::string_view failure,
                                            std::string_view way) override {
    if (failure.find(CameraStream::kPoweredDownForTheSensor) != std::string_view::npos)
      return "powered down by the host to find channel 0's sensor again";
    if (failure.find(CameraStream::kStoppedAtTheHostsCommand) != std::string_view::npos)
      return "powered down or suspended at the host's command";
    if (way == "main job" && slowest_cadence_us_ >= kSlowCadenceUs)
      return "door-bells coalesced over " + std::to_string(kSlowCadenceUs / 1000) +
             " ms or more, as the host's frame-coalescing command asked";
    return PowerDownStop(failure);
  }

  void CheckMainJob() override {
    AwaitCommandsPastHeldAnswers();
    // The media bus is closed while the image's holdings are measured, at rest as after boot;
    // the host closes it once its commands are answered.
    engine_.Close(places_);
    stream_.CheckMainJob();
    (void)engine_.Open(places_);
    camera_.host().log().Clear();
  }

  /// On the emulated core, each task's stack as given ("<task>_stack") and the most of it used
  /// ("<task>_used") since the image's last boot.
  std::map<std::string, double> Figures() override {
    std::map<std::string, double> figures;
    if (board_.options().core_kind != CoreKind::kEmulated) return figures;
    for (const auto& [task, stack] : stream_.Stacks()) {
      figures[task + "_stack"] = stack.given;
      figures[task + "_used"] = stack.used;
    }
    return figures;
  }

 private:
  /// A back-channel answer held back, or lost past the image's wait, holds the back channel and
  /// the commands queued behind it as long; one that a queued command's request takes while the
  /// host waits holds them again. The host idles out each hold before it waits on, so that its
  /// wait counts only the commands' own time. Holds end: only the bends armed by the traffic make
  /// them.
  void AwaitCommandsPastHeldAnswers() {
    const auto held = [this] { return answers_.held() > Duration::zero(); };
    do {
      if (held()) stream_.Idle(answers_.held());
      stream_.AwaitCommands(held);
    } while (held());
  }

  /// Channel words mostly name the two cameras; now and then another channel, a mask or the
  /// master bit.
  static uint32_t ChannelWord(Mutator& m) {
    switch (m.Below(8)) {
      case 0:
      case 1:
      case 2:
        return CameraClient::ChannelWord(CameraStream::kWideChannel);
      case 3:
      case 4:
      case 5:
        return CameraClient::ChannelWord(CameraStream::kFrontChannel);
      case 6:
        return CameraClient::ChannelWord(static_cast<uint32_t>(m.Below(6)));
      default:
        return CameraClient::ChannelWord(static_cast<uint32_t>(m.Below(6)),
                                         static_cast<uint32_t>(m.Below(1 << 6)), m.OneIn(2));
    }
  }

  void SendCommand(Mutator& m, Bend bend) {
    const std::span<const CameraRecord> rows = camera_records::CameraRecords();
    const CameraRecord& row = rows[m.Below(rows.size())];
    const uint32_t word = ChannelWord(m);
    Trace("command %#06x %s, channel word %#x", row.id, camera_records::CommandName(row.id), word);
    sender_->Send(m, camera_records::Encode(row, word, places_), bend);
  }

  /// What the image will take from `slot`, as the host sent it or `rewritten` since.
  void Sent(const Slot& slot, bool rewritten) {
    KeepCadenceRunnable(slot);
    KeepPatternRendered(slot);
    NameBuffersAt(slot, rewritten);
  }

  /// The record that the image takes from `slot`, wherever in its host window it lies.
  std::optional<std::span<const std::byte>> Taken(const Slot& slot) {
    return ReadableHostBytes(camera_.memory(), CameraBoard::kHostWindowEnd, slot.address,
                             slot.length);
  }

  /// A door-bell cadence of a few microseconds has the image take a timer interrupt that often,
  /// for as long as it stands: while the image then waits out a lost answer (500 s), the board
  /// would run hundreds of millions of them. Such a cadence is sent as the least the board runs.
  /// The slowest one taken is kept for the main job.
  void KeepCadenceRunnable(const Slot& slot) {
    const auto record = Taken(slot);
    const auto command = record ? base::Load<FrameCoalesceCommand>(*record) : std::nullopt;
    if (!command || command->header.id != CISP_CMD_FRAME_COALESCE_FREQ_SET) return;
    const uint32_t cadence = command->cadence_us;
    slowest_cadence_us_ = std::max(slowest_cadence_us_, cadence);
    if (cadence == 0 || cadence >= kLeastCadenceUs) return;
    camera_.memory().Write(slot.address + offsetof(FrameCoalesceCommand, cadence_us),
                           base::Le<uint32_t>(kLeastCadenceUs));
  }

  /// A test pattern that the sensor model cannot render would end the run at the next frame: an
  /// enabled one is sent as a pattern that the model renders, the same for the same number.
  void KeepPatternRendered(const Slot& slot) {
    using PatternConfig = sCIspCmdChPair<uint16_t>;
    const auto record = Taken(slot);
    const auto command = record ? base::Load<PatternConfig>(*record) : std::nullopt;
    if (!command || command->head.header.id != CISP_CMD_CH_SENSOR_TEST_PATTERN_CONFIG) return;
    const uint16_t pattern = command->second;
    if (command->first == 0 || pattern <= kLastRenderedPattern || pattern == kLinkOnlyPattern)
      return;
    camera_.memory().Write(slot.address + offsetof(PatternConfig, second),
                           base::Le<uint16_t>(pattern % (kLastRenderedPattern + 1)));
  }

  /// The host memory that the record in `slot` names, as the image will take it, is the image's to
  /// give back: what then lies at the slot's address, for the slot's length, which a bent slot can
  /// name apart from any one record the host wrote. The image takes the record once, as sent or as
  /// `rewritten` since: a buffer that both name is booked once.
  void NameBuffersAt(const Slot& slot, bool rewritten) {
    std::vector<BufferLender::Buffer>& named = named_at_[slot.address];
    if (!rewritten) named.clear();
    if (const auto record = Taken(slot)) {
      std::vector<BufferLender::Buffer> now = stream_.NameBuffersOf(*record, named);
      named.insert(named.end(), now.begin(), now.end());
    }
  }

  /// One to three buffers for the cameras' pools, each pool index, plane count and plane address
  /// perhaps bent (now and then off the cache line); addresses stay in the arena. The lender keeps
  /// the books: each must come back once, as lent.
  void LendBentBuffers(Mutator& m) {
    static const std::vector<uint32_t> pools = CameraStream::HostPools();
    std::vector<BufferLender::Buffer> buffers(1 + m.Below(3));
    for (BufferLender::Buffer& buffer : buffers) {
      buffer.pool = pools[m.Below(pools.size())];
      if (m.OneIn(3)) buffer.pool = static_cast<uint32_t>(m.MutateWord(buffer.pool, 32));
      buffer.tag = next_tag_++;
      const uint64_t planes = m.OneIn(4) ? m.Below(vrn::wire::kMaxPlanes + 1) : 1;
      for (uint64_t plane = 0; plane < planes; ++plane) {
        // On a cache line, as the host's driver lends them, but now and then between two.
        uint32_t at = arena_ + kBlockSize + static_cast<uint32_t>(m.Below(kArenaSize - kBlockSize));
        if (!m.OneIn(8)) at &= ~uint32_t{kCacheLine - 1};
        const uint64_t address = m.OneIn(3) ? m.MutateAddress(at, kArenaSize) : at;
        buffer.planes.push_back(Lendable(address));
      }
    }
    for (const BufferLender::Buffer& buffer : buffers) {
      Trace("buffer %#lx of pool %u, %zu planes from %#x", buffer.tag, buffer.pool,
            buffer.planes.size(), buffer.planes.empty() ? 0 : buffer.planes[0]);
    }
    stream_.frames().lender().Lend(buffers);
  }

  /// A bent plane address as the host lends it: in the arena when it lies in host memory, and
  /// also when it lies in the image's host window past the memory that the host hands out (its
  /// other memory, which it lends to nobody); elsewhere as it is, for the image to refuse.
  uint32_t Lendable(uint64_t address) const {
    // A plane's address travels as 32 bits: cut first, so that what the image sees is what is
    // confined (cut after, a 64-bit address past host memory named host memory outside the arena,
    // the image's extra heap among it).
    const auto confined = static_cast<uint32_t>(confine_(static_cast<uint32_t>(address)));
    const bool in_window = confined - bsp::wire::kSharedBase < bsp::wire::kSharedSize;
    const bool backed = confined - bsp::wire::kSharedBase < CameraBoard::kHostMemorySize;
    if (in_window && !backed) return arena_ + confined % kArenaSize;
    return confined;
  }

  /// A command whose record names more host memory than its head: the shading table after a
  /// 0xC003 head, the 0xA37 set, a data file in the block, a replay's file name; sent as it
  /// stands, then that memory rewritten while the image may be reading it.
  void RewriteNamedMemory(Mutator& m) {
    static constexpr uint16_t kNaming[] = {
        CISP_CMD_VELMO_CH_COLOR_LSC_TABLE_SET,
        CISP_CMD_VELMO_CH_FLASH_LSC_TABLE_SET,
        CISP_CMD_CH_ALS2_PROFILE_SET,
        CISP_CMD_CH_DATA_FILE_LOAD,
        CISP_CMD_CH_SET_FILE_LOAD,
        CISP_CMD_CH_REPLAY,
    };
    const uint16_t id = m.Pick(std::span<const uint16_t>(kNaming));
    const CameraRecord& row = *camera_records::FindRecord(id);
    Trace("named memory of %s", camera_records::CommandName(id));
    std::vector<std::byte> record = camera_records::Encode(row, ChannelWord(m), places_);
    // The shading tables follow their head, as far as the record goes.
    if (id == CISP_CMD_VELMO_CH_COLOR_LSC_TABLE_SET || id == CISP_CMD_VELMO_CH_FLASH_LSC_TABLE_SET)
      record.resize(record.size() + 4096);
    const bool in_block = id == CISP_CMD_CH_DATA_FILE_LOAD || id == CISP_CMD_CH_SET_FILE_LOAD;
    std::optional<Slot> sent;
    sender_->OnSlot([this, &sent](const Slot& slot, bool rewritten) {
      if (!sent) sent = slot;
      Sent(slot, rewritten);
    });
    sender_->Send(m, record, Bend::kNothing);
    sender_->OnSlot([this](const Slot& slot, bool rewritten) { Sent(slot, rewritten); });
    const uint32_t base = in_block ? places_.block : sent->address;
    const uint32_t size = in_block ? places_.block_size : static_cast<uint32_t>(record.size());
    const uint32_t from = static_cast<uint32_t>(m.Below(size));
    std::vector<std::byte> bytes(std::min<size_t>(size - from, 1 + m.Below(kMostRewritten)));
    for (std::byte& byte : bytes) byte = static_cast<std::byte>(m.Below(256));
    board_.After(board_.Jitter(std::chrono::microseconds(m.Below(200))),
                 [this, at = base + from, bytes, slot = *sent, in_block] {
                   camera_.memory().WriteBytes(at, bytes);
                   if (!in_block) NameBuffersAt(slot, /*rewritten=*/true);
                 });
  }

  Board& board_;
  CameraBoard camera_;
  CameraStream stream_;
  CameraAnswers answers_;
  CameraLinks links_;
  CameraEngine engine_;
  std::optional<CommandSender> sender_;
  camera_records::HostPlaces places_;
  uint32_t arena_ = 0;
  ArenaConfinement confine_;
  /// What the record last sent in each slot of the sender names, as sent and as rewritten.
  std::map<uint32_t, std::vector<BufferLender::Buffer>> named_at_;
  /// The bent buffers' tags, apart from the frame host's.
  uint64_t next_tag_ = CameraStream::kFirstForeignTag;
  /// The slowest frame-coalescing cadence that the image may have taken since its boot.
  uint32_t slowest_cadence_us_ = 0;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<CameraTarget>(board);
}

}  // namespace rig
