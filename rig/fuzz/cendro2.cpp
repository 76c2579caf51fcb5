// The video encoder's ways in: the command records that the host sends by reference on "IO", the
// slots that name them (address, length, argument), and records that the host rewrites while the
// firmware holds them.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "cendro2/wire/commands.h"
#include "rig/fuzz/command_sender.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"

namespace rig {
namespace {

namespace wire = cendro::wire;
using Bend = CommandSender::Bend;

constexpr uint32_t kClients[] = {0x41, 0x48, 0, 0xFFFFFFFF};

/// A CONFIG sets the door-bell cadences of "IO" and "IO_T2H": the firmware then rings the host at
/// most once a period, and each completion waits for the host's answer to a door-bell. From this
/// period on, the commands that the main job waits behind can take longer than its wait.
constexpr uint32_t kSlowCadenceUs = 10'000;

struct Command {
  uint16_t id;
  uint32_t codec;
  uint32_t size;
};

/// The commands of the run and the scenarios, with the sizes that the host's driver gives them.
const std::array kCommands = {
    Command{wire::CCENDRO_CMD_CONFIG, wire::kCodecH264, sizeof(wire::ConfigCommand)},
    Command{wire::CCENDRO_CMD_START, wire::kCodecHevc, sizeof(wire::CommandHeader)},
    Command{wire::CCENDRO_CMD_NONE, wire::kCodecH264, sizeof(wire::CommandHeader)},
    Command{wire::CCENDRO_CMD_AVC_INIT, wire::kCodecH264, wire::init_record::kAvcFlowFieldsEnd},
    Command{wire::CCENDRO_CMD_AVC_ENCODE, wire::kCodecH264,
            wire::EncodeLayoutOf(wire::kCodecH264).size},
    Command{wire::CCENDRO_CMD_HEVC_ENCODE, wire::kCodecHevc,
            wire::EncodeLayoutOf(wire::kCodecHevc).size},
    Command{wire::CCENDRO_CMD_FLUSH, wire::kCodecH264, sizeof(wire::FlushCommand)},
    Command{wire::CCENDRO_CMD_COMPLETE, wire::kCodecHevc, sizeof(wire::CompleteCommand)},
    Command{wire::CCENDRO_CMD_STOP, wire::kCodecH264, sizeof(wire::CommandHeader)},
};

class EncoderTarget final : public HostileTarget {
 public:
  explicit EncoderTarget(Board& board) : board_(board), encoder_(board) {}

  void Boot() override {
    encoder_.Boot();
    client_ = std::make_unique<EncoderClient>(encoder_.host());
    uint32_t largest = 0;
    for (const Command& command : kCommands) largest = std::max(largest, command.size);
    // A slot's argument is the reply's length. The image gives every slot back, at 0 too: it
    // acknowledges each command it takes, and returns the rest untaken.
    sender_.emplace(encoder_.host(), largest, /*zero_argument=*/true);
    sender_->OnSlot([this](const Slot& slot, bool) { NoteCadence(slot); });
    picture_area_ = encoder_.memory().Allocate(wire::picture_management::kSize);
  }

  std::vector<Way> Ways() override {
    return {
        {"command record", 10, [this](Mutator& m) { SendCommand(m, Bend::kRecord); }},
        {"command slot", 3, [this](Mutator& m) { SendCommand(m, Bend::kSlot); }},
        {"record rewritten", 3, [this](Mutator& m) { SendCommand(m, Bend::kRewrite); }},
        {"command as it stands", 1, [this](Mutator& m) { SendCommand(m, Bend::kNothing); }},
    };
  }

  void Settle() override {
    board_.RunFor(board_.Jitter(200us));
    HostChannel& io = encoder_.host().channel("IO");
    (void)board_.TryRunUntil([&] { return io.idle() || encoder_.host().stopped(); }, 20ms);
    FailIfStopped(encoder_.host());
  }

  /// A POWER_DOWN or a SUSPEND, which mutations reach, stops the processor until its power goes.
  /// A CONFIG that asked for door-bells this rarely leaves the main job waiting as prescribed.
  std::optional<std::string> PrescribedStop(std::string_view failure,
                                            std::string_view way) override {
    if (std::optional<std::string> stop = PowerDownStop(failure)) return stop;
    if (way == "main job" && slowest_cadence_us_ >= kSlowCadenceUs)
      return "door-bells coalesced over " + std::to_string(kSlowCadenceUs / 1000) +
             " ms or more, as the host's CONFIG asked";
    return std::nullopt;
  }

  void CheckMainJob() override {
    HostChannel& io = encoder_.host().channel("IO");
    board_.RunUntil([&] { return io.idle(); }, 5s, "the commands on \"IO\" to be answered");
    wire::ConfigCommand config{};
    config.mcpu = 1;
    const size_t before = client_->completions().size();
    const uint32_t plane = client_->Config(kClients[0], wire::kCodecH264, config);
    board_.RunUntil(
        [&] {
          for (size_t i = before; i < client_->completions().size(); ++i) {
            const EncoderClient::Completion& completion = client_->completions()[i];
            if (completion.plane_number == plane) return true;
          }
          return false;
        },
        5s, "the completion of a CONFIG");
    // Mutated CONFIGs may have come first, which a second one may be refused after: any status
    // will do, but the completion must be a CONFIG's.
    for (const EncoderClient::Completion& completion : client_->For(plane)) {
      if (completion.code != wire::kConfigDone)
        Fail("a CONFIG completed with %#x, status %#x", completion.code, completion.status);
    }
  }

 private:
  void SendCommand(Mutator& m, CommandSender::Bend bend) {
    const Command& command = m.Pick(std::span<const Command>(kCommands));
    std::vector<std::byte> record(command.size);
    wire::CommandHeader header{};
    header.id = command.id;
    header.status = 0xFFFF;
    header.client_id = m.Pick(std::span<const uint32_t>(kClients));
    header.codec = command.codec;
    header.plane_number = ++plane_;
    (void)base::Store(std::span(record), header);
    if (command.id == wire::CCENDRO_CMD_AVC_ENCODE || command.id == wire::CCENDRO_CMD_HEVC_ENCODE)
      (void)base::Store(std::span(record), picture_area_,
                        wire::EncodeLayoutOf(command.codec).picture_management_address);
    sender_->Send(m, std::move(record), bend);
  }

  /// The slowest door-bell cadence that a CONFIG the firmware may take from `slot` asks for. The
  /// firmware reads the slot's own length at its address: a bent slot can frame a CONFIG out of a
  /// record cut short and what an older record left behind it, or out of other host memory.
  void NoteCadence(const Slot& slot) {
    if (slot.length < sizeof(wire::ConfigCommand)) return;
    const std::optional<std::span<const std::byte>> bytes =
        ReadableHostBytes(encoder_.memory(), slot.address, sizeof(wire::ConfigCommand));
    if (!bytes) return;
    const std::optional<wire::ConfigCommand> config = base::Load<wire::ConfigCommand>(*bytes);
    if (!config || config->header.id != wire::CCENDRO_CMD_CONFIG) return;
    slowest_cadence_us_ = std::max({slowest_cadence_us_, config->command_doorbell_cadence.get(),
                                    config->notification_doorbell_cadence.get()});
  }

  Board& board_;
  EncoderBoard encoder_;
  std::unique_ptr<EncoderClient> client_;
  std::optional<CommandSender> sender_;
  uint32_t picture_area_ = 0;
  uint32_t plane_ = 5000;
  uint32_t slowest_cadence_us_ = 0;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<EncoderTarget>(board);
}

}  // namespace rig
