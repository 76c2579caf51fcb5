// The neural engine's ways in: the command records that the host sends by reference on "IO" (the
// configuration, a program's load, processes, and calls with their buffers), the slots that name
// them, records rewritten while the firmware holds them, and the program in host memory.
#include <cstring>
#include <optional>

#include "ombrelfw/wire/command.h"
#include "rig/fuzz/command_sender.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/ombrel/camera_peer.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/ombrel/program_image.h"

namespace rig {
namespace {

using namespace ::ombrel::wire;
namespace p = ombrel::p;
using Bend = CommandSender::Bend;

constexpr uint32_t kRecordSize = 4096;

template <typename T>
std::vector<std::byte> Record(const T& record, size_t size = sizeof(T)) {
  const auto bytes = std::as_bytes(std::span(&record, 1)).first(size);
  return {bytes.begin(), bytes.end()};
}

class EngineTarget final : public HostileTarget {
 public:
  explicit EngineTarget(Board& board) : board_(board), ombrel_(board, "ombrelfw") {}

  void Boot() override {
    ombrel_.Boot();
    (void)Command(sCBryxCmdConfigGet{.header = {.id = CBRYX_CMD_CONFIG_GET}});
    program_base_ = ombrel_.memory().Allocate(64 * 1024);
    placed_ = ombrel::Place(ombrel::ProgramP(), program_base_);
    ombrel_.memory().WriteBytes(program_base_, placed_.bytes);
    const auto loaded = Command(placed_.load);
    program_ = loaded.mode;
    for (uint32_t& process : processes_) {
      process = Command(sCBryxCmdCreateProcess{.header = {.id = CBRYX_CMD_CREATE_PROCESS},
                                               .programId = program_})
                    .processId;
    }
    input_ = ombrel_.memory().Allocate(p::kIoSize);
    output_ = ombrel_.memory().Allocate(p::kIoSize);
    // Calls go with an argument of 0, and are answered all the same.
    sender_.emplace(ombrel_.host(), kRecordSize, /*zero_argument=*/true);
    valid_ = {
        Record(sCBryxCmdConfigGet{.header = {.id = CBRYX_CMD_CONFIG_GET}}),
        Record(placed_.load),
        Record(sCBryxCmdCreateProcess{.header = {.id = CBRYX_CMD_CREATE_PROCESS},
                                      .programId = program_}),
        Record(ombrel::CallOfP(program_, processes_[0], input_, output_, 2, 0x0CA11000),
               ProcedureCallSize(2)),
        Record(ombrel::CallOfP(program_, processes_[1], input_, output_, 7, 0x0CA11001),
               ProcedureCallSize(2)),
    };
  }

  std::vector<Way> Ways() override {
    return {
        {"command record", 10, [this](Mutator& m) { SendCommand(m, Bend::kRecord); }},
        {"command slot", 3, [this](Mutator& m) { SendCommand(m, Bend::kSlot); }},
        {"record rewritten", 3, [this](Mutator& m) { SendCommand(m, Bend::kRewrite); }},
        {"command as it stands", 1, [this](Mutator& m) { SendCommand(m, Bend::kNothing); }},
        {"program rewritten", 1, [this](Mutator& m) { RewriteProgram(m); }},
    };
  }

  void Settle() override {
    board_.RunFor(board_.Jitter(200us));
    HostChannel& io = ombrel_.host().channel("IO");
    (void)board_.TryRunUntil([&] { return io.idle() || ombrel_.host().stopped(); }, 20ms);
    FailIfStopped(ombrel_.host());
  }

  /// The engine's checks of what the host sent (a command's lengths, the task descriptors that a
  /// call names) are fatal assertions, which stop it with the assertion's text. The engine's power
  /// domains are switched at the PMU address that the host gives, as it stands: one where nothing
  /// answers faults on the bus. A POWER_DOWN or a SUSPEND, which mutations reach, stops the
  /// processor until its power goes.
  std::optional<std::string> PrescribedStop(std::string_view failure, std::string_view) override {
    if (std::optional<std::string> stop = PowerDownStop(failure)) return stop;
    constexpr std::string_view kAssertion = "ASSERT: ./bryx/";
    const size_t at = failure.find(kAssertion);
    if (at != std::string_view::npos)
      return std::string(failure.substr(at, failure.find('\n', at) - at));
    if (failure.find("nothing answers") != std::string_view::npos &&
        failure.find("CPowerControlServiceOmbrelQ8::") != std::string_view::npos)
      return "a bus fault at the PMU address that the host gave";
    return std::nullopt;
  }

  void CheckMainJob() override {
    HostChannel& io = ombrel_.host().channel("IO");
    board_.RunUntil([&] { return io.idle(); }, 5s, "the commands on \"IO\" to be answered");
    const auto config = Command(sCBryxCmdConfigGet{.header = {.id = CBRYX_CMD_CONFIG_GET}});
    if (config.header.status != Status::kDone || config.streams != 3)
      Fail("the configuration came back with status %u and %u streams",
           static_cast<unsigned>(config.header.status.get()), config.streams.get());
  }

 private:
  template <typename T>
  T Command(const T& record) {
    const VrnHost::Reply reply = ombrel_.host().Call("IO", Record(record), sizeof(T));
    T answer{};
    std::memcpy(&answer, reply.record.data(), std::min(sizeof answer, reply.record.size()));
    return answer;
  }

  void SendCommand(Mutator& m, CommandSender::Bend bend) {
    sender_->Send(m, m.Pick(std::span<const std::vector<std::byte>>(valid_)), bend);
  }

  /// A byte of the placed program changed, then loaded again.
  void RewriteProgram(Mutator& m) {
    std::vector<std::byte> bytes = placed_.bytes;
    m.MutateBytes(bytes, placed_.bytes.size());
    bytes.resize(placed_.bytes.size());
    ombrel_.memory().WriteBytes(program_base_, bytes);
    sender_->Send(m, Record(placed_.load), CommandSender::Bend::kNothing);
  }

  Board& board_;
  ombrel::OmbrelBoard ombrel_;
  /// As on the run's board: the camera at the media bus's far end.
  ombrel::CameraPeer camera_{board_, ombrel_};
  uint32_t program_base_ = 0;
  ombrel::PlacedProgram placed_;
  uint32_t program_ = 0;
  uint32_t processes_[3] = {};
  uint32_t input_ = 0;
  uint32_t output_ = 0;
  std::optional<CommandSender> sender_;
  std::vector<std::vector<std::byte>> valid_;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<EngineTarget>(board);
}

}  // namespace rig
