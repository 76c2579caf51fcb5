// The camera image's ways in: the command records that the host sends by reference on "IO", their
// slots, and records rewritten while the firmware holds them.
#include "q6isp/wire/command.h"
#include "rig/fuzz/command_sender.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using Bend = CommandSender::Bend;

constexpr uint32_t kRecordSize = 4096;

class CameraTarget final : public HostileTarget {
 public:
  explicit CameraTarget(Board& board) : camera_(board), client_(camera_.host()) {}

  void Boot() override {
    camera_.Boot();
    client_.AwaitReady();
    // A slot's argument is the reply's length. The image gives every slot back, at 0 too, with
    // no more than the host allowed.
    sender_.emplace(camera_.host(), kRecordSize, /*zero_argument=*/true);
    valid_ = {
        client_.Encode(CISP_CMD_CONFIG_GET, ConfigGetCommand{}),
        client_.Encode(CISP_CMD_BUILDINFO, BuildInfoCommand{}),
        client_.Encode(CISP_CMD_START, StartStopCommand{}),
        client_.Encode(CISP_CMD_STOP, StartStopCommand{}),
        client_.Encode(CISP_CMD_RESET, CommandHeader{}),
        client_.Encode(CISP_CMD_PRINT_ENABLE, CommandHeader{}),
        client_.Encode(CISP_CMD_TIMEPROFILE_SHOW, CommandHeader{}),
    };
  }

  std::vector<Way> Ways() override {
    return {
        {"command record", 10, [this](Mutator& m) { Send(m, Bend::kRecord); }},
        {"command slot", 3, [this](Mutator& m) { Send(m, Bend::kSlot); }},
        {"record rewritten", 3, [this](Mutator& m) { Send(m, Bend::kRewrite); }},
        {"command as it stands", 1, [this](Mutator& m) { Send(m, Bend::kNothing); }},
    };
  }

  void Settle() override {
    Board& board = camera_.host().board();
    board.RunFor(board.Jitter(200us));
    HostChannel& io = camera_.host().channel("IO");
    (void)board.TryRunUntil([&] { return io.idle() || camera_.host().stopped(); }, 20ms);
    FailIfStopped(camera_.host());
  }

  /// A POWER_DOWN or a SUSPEND, which mutations reach, stops the processor until its power goes.
  std::optional<std::string> PrescribedStop(std::string_view failure, std::string_view) override {
    return PowerDownStop(failure);
  }

  void CheckMainJob() override {
    HostChannel& io = camera_.host().channel("IO");
    camera_.host().board().RunUntil([&] { return io.idle(); }, 5s,
                                    "the commands on \"IO\" to be answered");
    const ConfigGetCommand config = client_.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record;
    if (config.channel_count != 6)
      Fail("the configuration came back with %u cameras", uint32_t{config.channel_count});
  }

 private:
  void Send(Mutator& m, Bend bend) {
    sender_->Send(m, m.Pick(std::span<const std::vector<std::byte>>(valid_)), bend);
  }

  CameraBoard camera_;
  CameraClient client_;
  std::optional<CommandSender> sender_;
  std::vector<std::vector<std::byte>> valid_;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<CameraTarget>(board);
}

}  // namespace rig
