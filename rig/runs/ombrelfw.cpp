// Boots the neural engine's image, loads program P through the host's commands, runs calls of
// three processes at six priorities through the engine model, and holds each output against its
// input XOR P's weights, computed here from the program as the host built it; then calls a built-in
// network as the camera does, over the media bus.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ombrelfw/wire/back_channel.h"
#include "ombrelfw/wire/command.h"
#include "rig/hosts/ombrel/camera_peer.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/ombrel/program_image.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
using namespace ::ombrel::wire;
namespace p = ombrel::p;

// Views the record in place without copying it, so the record must outlive the span; a temporary
// argument lasts only until the end of the full expression that makes the call.
template <typename T>
std::span<const std::byte> Bytes(const T& record) {
  return std::as_bytes(std::span(&record, 1));
}

template <typename T>
T As(const VrnHost::Reply& reply) {
  // Zeroed first, and the copy is capped at the shorter of the two sizes, so a short reply leaves
  // the remaining fields zero and a long one cannot overrun T.
  T record{};
  std::memcpy(&record, reply.record.data(), std::min(sizeof record, reply.record.size()));
  return record;
}

// Keeps one board for the whole run, along with the ids that LoadP obtains and Calls then uses.
class OmbrelJob {
 public:
  explicit OmbrelJob(Run& run) : run_(run), ombrel_(run.board(), "ombrelfw") {}

  void Boot() {
    ombrel_.Boot();
    const auto config = Command(sCBryxCmdConfigGet{.header = {.id = CBRYX_CMD_CONFIG_GET}});
    run_.Check(
        "boot and configuration",
        Format("%u ticks/s, %u streams", config.timestamp_frequency.get(), config.streams.get()),
        config.header.status == Status::kDone && config.timestamp_frequency == 6'000'000 &&
            config.streams == 3);
  }

  void LoadP() {
    const uint32_t base = ombrel_.memory().Allocate(64 * 1024);
    // The program is placed for this base, so its bytes have to be written at the same address,
    // and before the load command is sent.
    ombrel::PlacedProgram placed = ombrel::Place(ombrel::ProgramP(), base);
    ombrel_.memory().WriteBytes(base, placed.bytes);
    const auto loaded = Command(placed.load);
    // The load reply carries the program id in its mode field.
    program_ = loaded.mode;
    for (uint32_t& process : processes_) {
      const auto created = Command(sCBryxCmdCreateProcess{
          .header = {.id = CBRYX_CMD_CREATE_PROCESS}, .programId = program_});
      // A refused creation is stored as kNone, which the check below looks for across all three
      // slots.
      process = created.header.status == Status::kDone ? created.processId.get() : kNone;
    }
    const bool created = std::ranges::none_of(processes_, [](uint32_t id) { return id == kNone; });
    run_.Check("load P, create 3 processes", Format("program %u", program_),
               loaded.header.status == Status::kDone && created);
  }

  /// Each process calls at every priority in turn; no process or priority is 32 calls ahead.
  void Calls() {
    struct Placed {
      uint32_t input, output;
    };
    std::map<uint64_t, Placed> calls;
    for (uint32_t i = 0; i < kCalls; ++i) {
      // Both indices come from i: call 4 goes to process slot 1 at priority 6. Over 60 calls each
      // process gets 20 and each priority 10.
      const uint32_t process = processes_[i % kProcesses];
      const uint32_t priority = kLowestPriority + i % kPriorities;
      const Placed buffers{PlaceInput(static_cast<uint8_t>(i)),
                           ombrel_.memory().Allocate(p::kIoSize)};
      // A distinct uuid for each call ties its events back to its buffers.
      const uint64_t uuid = 0x0CA1'1000 + i;
      calls[uuid] = buffers;
      // The immediate reply is dropped; a call is judged by its program events and its output
      // buffer.
      const sCBryxCmdProcedureCall call =
          ombrel::CallOfP(program_, process, buffers.input, buffers.output, priority, uuid);
      (void)ombrel_.host().Call("IO", Bytes(call).first(ProcedureCallSize(2)), 0);
    }
    // Two events are due for each call, 120 in all. This counts records without looking at them,
    // so the grouping below still has to prove which calls they belong to.
    run_.board().RunUntil([&] { return Events().size() >= 2 * kCalls; }, 2s, "program events");

    // Events are grouped by uuid in the order they are listed, so comparing with the exact pair
    // rejects a missing, repeated or reversed event.
    std::map<uint64_t, std::vector<ProgramEventKind>> seen;
    for (const ProgramEvent& event : Events()) seen[event.uuid].push_back(event.event);
    const std::vector<ProgramEventKind> once = {ProgramEventKind::kPushed, ProgramEventKind::kDone};
    const size_t completed = std::ranges::count_if(
        seen, [&](const auto& e) { return e.second == once && calls.contains(e.first); });
    // The size of seen is compared as well, so that events under an unknown uuid fail the check
    // even when every real call completed.
    run_.Check("3 processes x priorities 2-7",
               Format("%zu of %u pushed, then done", completed, kCalls),
               completed == kCalls && seen.size() == kCalls);
    size_t right = 0;
    for (const auto& [uuid, buffers] : calls) right += OutputIsRight(buffers.input, buffers.output);
    run_.Check("outputs = input XOR weights", Format("%zu of %u exact", right, kCalls),
               right == kCalls);
  }

  /// The camera's endpoint set; network 13 described, loaded, called on a pattern and unloaded;
  /// the endpoint unset, which returns only once every lent buffer is back.
  void CameraCall() {
    using enum ProgramRequest;
    using Camera = ombrel::CameraPeer;
    constexpr uint32_t kNetwork = 13;
    constexpr uint32_t kNetworkVersion = 0x01040000;  // Network 13's, in the image's table.
    Camera& camera = camera_;
    bool right = camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_SET) == Status::kDone;
    const auto shared = camera.Block(4096);
    if (!shared) {
      run_.Check("camera calls built-in network 13", "block not mapped", false);
      return;
    }
    const Camera::Buffer block = Camera::ProgramBuffer(*shared);
    // A reference into the shared block, so the fields read after each request are the ones then
    // held in the memory that both sides use.
    ProgramBlock& program = camera.ProgramBlockIn(*shared);
    std::vector<uint16_t> replies;
    // Sends one request and folds its checks into right: the same buffers returned, the expected
    // length and the matching tag. The reply's command is kept so that the whole sequence can be
    // compared at the end.
    const auto ask = [&](ProgramRequest command, const std::vector<Camera::Buffer>& buffers) {
      const auto request = Camera::RequestOf(command, kNetwork);
      const Camera::Reply reply = camera.Ask(request, buffers);
      replies.push_back(reply.message.command);
      right = right && reply.buffers == Camera::Returned(buffers) &&
              reply.length == Camera::ReplyLength(request) && reply.message.tag == request.tag;
    };

    ask(kDescription, {block});
    right = right && program.description.version == kNetworkVersion;
    // Both ids are made invalid beforehand, so valid ones after the load can only have been
    // written during it.
    program.context.programId = program.context.processId = Camera::kInvalid;
    ask(kLoad, {block});
    right = right && program.context.programId != Camera::kInvalid &&
            program.context.processId != Camera::kInvalid;
    // The layout is derived from the description, so it has to follow the kDescription request.
    const auto call = camera.LayOut(program.description, block);
    size_t exact = 0, length = 0;
    // Without a usable layout the call is skipped; length stays 0 and the reply list lacks kCall,
    // so the final check fails.
    if (call && call->input_size > 0 && call->output_size > 0) {
      std::vector<std::byte> input(call->input_size);
      // The pattern wraps at 256: byte 9 is 9 * 29 + 7 = 268, stored as 12.
      for (size_t i = 0; i < input.size(); ++i) input[i] = std::byte(i * 29 + 7);
      ombrel_.memory().WriteBytes(call->input, input);
      // Computed before the call because it takes the output area's present contents as an
      // argument, and the call writes there.
      const std::vector<std::byte> expected =
          Camera::ToyOutput(input, ombrel_.memory().Bytes(call->output, call->output_size));
      ask(kCall, call->buffers);
      const auto output = ombrel_.memory().Bytes(call->output, call->output_size);
      length = output.size();
      for (size_t i = 0; i < length; ++i) exact += output[i] == expected[i];
    }
    ask(kUnload, {block});
    const bool unset = camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_UNSET) == Status::kDone;
    // Unloading must set the program id in the shared block back to invalid.
    right = right && unset && program.context.programId == Camera::kInvalid;

    std::string shown;
    for (const uint16_t reply : replies) shown += Format("%u ", reply);
    const auto reply_to = [](ProgramRequest request) {
      return static_cast<uint16_t>(static_cast<uint16_t>(request) + kReplyOffset);
    };
    const std::vector<uint16_t> wanted = {reply_to(kDescription), reply_to(kLoad), reply_to(kCall),
                                          reply_to(kUnload)};
    run_.Check("camera calls built-in network 13",
               Format("replies %soutput %zu of %zu exact", shown.c_str(), exact, length),
               right && replies == wanted && length > 0 && exact == length);
  }

 private:
  static constexpr uint32_t kNone = ECBryxCmdId_Invalid;
  // Priorities run from 2 to 7.
  static constexpr uint32_t kProcesses = 3, kLowestPriority = 2, kPriorities = 6;
  static constexpr uint32_t kCalls = 60;

  template <typename T>
  T Command(const T& record) {
    // The answer is read back as the same record type as the request, so callers find the status
    // and results in the fields of what they sent.
    return As<T>(ombrel_.host().Call("IO", Bytes(record), sizeof(T)));
  }

  uint32_t PlaceInput(uint8_t seed) {
    const uint32_t input = ombrel_.memory().Allocate(p::kIoSize);
    std::vector<std::byte> bytes(p::kIoSize);
    // The seed shifts the whole pattern, so no two of the 60 calls share an input and a swapped
    // output shows. Seed 2 at byte 20 gives 58 + 260 = 318, stored as 62.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(seed * 29 + i * 13);
    ombrel_.memory().WriteBytes(input, bytes);
    return input;
  }

  bool OutputIsRight(uint32_t input_address, uint32_t output_address) {
    // The weights come from the program as built here, not from device memory, which keeps the
    // expected result independent of the engine.
    const std::vector<std::byte> weights = ombrel::ProgramP().kernel;
    const auto input = ombrel_.memory().Bytes(input_address, p::kIoSize);
    const auto output = ombrel_.memory().Bytes(output_address, p::kIoSize);
    for (size_t i = 0; i < p::kIoSize; ++i) {
      if (output[i] != (input[i] ^ weights[i])) return false;
    }
    return true;
  }

  // Rebuilds the list from the back channel on every call, so the wait in Calls sees new records
  // each time its condition is tested.
  std::vector<ProgramEvent> Events() {
    std::vector<ProgramEvent> events;
    for (const auto* record : ombrel_.back_channel().RecordsOf(CBRYX_CMD_PROGRAM_EVENT)) {
      ProgramEvent event{};
      std::memcpy(&event, record->bytes.data(), sizeof event);
      events.push_back(event);
    }
    return events;
  }

  Run& run_;
  ombrel::OmbrelBoard ombrel_;
  // Initialised from run_ and ombrel_, so it must stay declared after both.
  ombrel::CameraPeer camera_{run_.board(), ombrel_};
  uint32_t program_ = kNone;
  uint32_t processes_[kProcesses] = {};
};

}  // namespace

// The order matters: LoadP fills in the program and process ids that Calls sends, and both need
// the booted board.
void Job(Run& run) {
  OmbrelJob job(run);
  job.Boot();
  job.LoadP();
  job.Calls();
  job.CameraCall();
}

}  // namespace rig
