// The built-in program server's side of the camera's requests: intake on SAP 0, the server's
// checks (each failing the run with the condition it names), the description, load, unload and
// call handlers, and the replies.
#include <algorithm>
#include <cstring>

#include "rig/board/failure.h"
#include "rig/hosts/camera/neural_engine_peer.h"

namespace rig {
namespace {

namespace link = ::ombrel::wire;
using neural_engine::Description;
using neural_engine::Kind;

// A description request needs this much of buffer 0, while load, unload and call need a whole
// ProgramBlock.
constexpr size_t kDescriptionSize = sizeof(link::sOmbrelProgramDescription);
/// The bus's receive record, which the server copies with the sub-packet into a 256-byte buffer.
constexpr size_t kReceiveRecordSize = 188, kCommandBufferSize = 256;
// Load, unload and call find the context at this offset of buffer 0; the description lies at the
// block's start.
constexpr size_t kContextOffset = offsetof(link::ProgramBlock, context);
/// The networks of ten procedures, each call described by its procedure's buffers.
constexpr uint32_t kExemplar = 10, kCrossCorrelation = 11, kAttributes = 12;
// Procedures count from 0, so ten of them end at 9. Both the range check of a call and
// GenericIndex rest on this.
constexpr uint32_t kLastProcedure = 9;

bool HasTenProcedures(uint32_t id) {
  return id == kExemplar || id == kCrossCorrelation || id == kAttributes;
}

/// What the server logs for a procedure index past the last of a network of ten, and the check.
[[noreturn]] void FailOutOfRange(uint32_t id, int procedure) {
  switch (id) {
    case kAttributes:
      Fail("dervo attr procedureId is out of range %d: procedureId <= tempMaxProcedure", procedure);
    case kExemplar:
      Fail("dervo trk E procedureId is out of range %d: procedureId <= tempMaxProcedure",
           procedure);
    // ServeCall comes here for programs 10, 11 and 12 alone, so this case is program 11.
    default:
      Fail("dervo trk X procedureId is out of range %d: procedureId <= tempMaxProcedure",
           procedure);
  }
}

/// The generic buffer that a description lists as its buffer `i`: the engine describes each
/// network of ten by its last procedure's buffers.
uint32_t GenericIndex(uint32_t id, size_t i) {
  if (i == 0) return 0;
  const uint32_t per_procedure = id == kCrossCorrelation ? 3 : 2;
  // Index 0 is shared, and each procedure has per_procedure indices of its own after it. The last
  // procedure's therefore start past 9 times that number: buffers 1 and 2 of program 10 become 19
  // and 20, and buffers 1 to 3 of program 11 become 28 to 30.
  return HasTenProcedures(id) ? per_procedure * kLastProcedure + static_cast<uint32_t>(i)
                              : static_cast<uint32_t>(i);
}

// The text is the condition that must hold, so the failure message shows the check that the
// request broke and not the value it had.
void Require(bool holds, const char* condition) {
  if (!holds) Fail("the neural engine refuses a request: %s", condition);
}

}  // namespace

// Runs for each buffer message that the bus consumes. The request is checked and recorded at once
// but served later, so requests() can show a request that no handler has seen yet.
void NeuralEnginePeer::Take(const MediaBusPeer::BufferMessage& message) {
  const Received request = Parse(message);
  // An index and not a reference, because requests_ may move its elements as it grows before the
  // request is served.
  const size_t arrival = requests_.size();
  requests_.push_back(request);
  // The bus's thread hands the request to the server's task, which takes them in order.
  last_serve_ = std::max(board_.now() + board_.Jitter(kServeTime), last_serve_);
  board_.At(last_serve_, [this, request, arrival] {
    // A request still on its way to the server's task when the host closed the engine's end is
    // not served: the camera's blocks are no longer mapped here.
    if (open_) Serve(request, arrival);
  });
}

NeuralEnginePeer::Received NeuralEnginePeer::Parse(
    const MediaBusPeer::BufferMessage& message) const {
  // Turns a bus message into a Received and checks only its SAP and its sizes; the command, the
  // buffers and the ids are left to Serve and the handlers.
  if (message.sap_id != link::kProgramSap) {
    Fail("a buffer message for SAP %u: the server registers SAP 0 alone", message.sap_id);
  }
  Received request{.at = board_.now(), .message = {}, .program = kNoId, .buffers = message.buffers};
  const auto size = base::Load<uint32_t>(message.payload, offsetof(Request, subPacketSize));
  // The value is missing when the payload ends before the size field. Otherwise the record and the
  // sub-packet must fit the command buffer: 188 + 68 = 256 just fits, and 69 does not.
  Require(size.has_value() && kReceiveRecordSize + *size <= kCommandBufferSize,
          "cmdBuf->Size() >= sizeof(*pMsg) + subPacketSize");
  Require(*size <= kMaxSubPacketSize, "maxCmdBufSize >= sizeof(*pMsg) + pCmdHdr->size");
  // Narrower than the server's limit of 68: both the size that the sub-packet states and the bytes
  // that came must be 64. This also fixes the payload's length before the copy below.
  if (*size != kSubPacketSize || message.payload.size() != kSubPacketSize) {
    Fail("a sub-packet of %zu bytes that says %u: the camera's are %u", message.payload.size(),
         static_cast<uint32_t>(*size), kSubPacketSize);
  }
  std::memcpy(&request.message, message.payload.data(), sizeof request.message);
  // For a call this is provisional: ServeCall replaces it with the program that the context names.
  request.program = request.message.programId;
  return request;
}

void NeuralEnginePeer::Serve(const Received& request, size_t arrival) {
  // Each case returns, so the failure after the switch is reached by a command above 3. As this
  // runs at serving time, such a request is already in requests_ when the run fails.
  switch (static_cast<ProgramRequest>(request.message.command.get())) {
    case ProgramRequest::kDescription:
      return ServeDescription(request);
    case ProgramRequest::kLoad:
      return ServeLoad(request);
    case ProgramRequest::kUnload:
      return ServeUnload(request);
    case ProgramRequest::kCall:
      return ServeCall(request, arrival);
  }
  Fail("ERROR: OmbrelSever cmd %d not expected", static_cast<int>(request.message.command.get()));
}

std::span<std::byte> NeuralEnginePeer::ProgramBlockOf(const Received& request, size_t needed) {
  // The handlers check the buffer count first, so that a request without buffers fails with the
  // server's condition and not with an exception from at().
  const Buffer& block = request.buffers.at(0);
  if (block.size < needed) {
    Fail("buffer 0 of %llu bytes: the server uses %zu bytes of it",
         static_cast<unsigned long long>(block.size), needed);
  }
  return MappedBytes(block, "the program block");
}

bool NeuralEnginePeer::IsMapped(const Buffer& buffer) const {
  const auto found = bus_.mapped().find(buffer.handle);
  // A known handle is not enough: the range from offset to offset plus size must also lie inside
  // the block that the camera offered under it.
  return found != bus_.mapped().end() && base::Fits(buffer.offset, buffer.size, found->second.size);
}

std::span<std::byte> NeuralEnginePeer::MappedBytes(const Buffer& buffer, const char* what) {
  if (!IsMapped(buffer)) {
    Fail("%s (handle %#x, offset %llu, %llu bytes) lies in no block mapped by the neural engine",
         what, buffer.handle, static_cast<unsigned long long>(buffer.offset),
         static_cast<unsigned long long>(buffer.size));
  }
  // IsMapped has just found this handle, so at() cannot miss.
  const HostMemory::Block& block = bus_.mapped().at(buffer.handle);
  return camera_.memory().Bytes(block.address + static_cast<uint32_t>(buffer.offset), buffer.size);
}

uint32_t NeuralEnginePeer::ProgramNamed(uint32_t program, uint32_t process) {
  for (uint32_t id = 0; id < neural_engine::kProgramIds; ++id) {
    const neural_engine::ProgramIds ids = neural_engine::IdsOf(id);
    // IdsOf gives -1 for both ids where there is no program, as for id 1. Without the first test a
    // context that an unload or a refused load left at -1, -1 would be taken for program 1.
    if (ids.program != kNoId && ids.program == program && ids.process == process) return id;
  }
  return kNoId;
}

void NeuralEnginePeer::ServeDescription(const Received& request) {
  Require(request.buffers.size() == 1, "pMsg->bufNbr == 1");
  const uint32_t id = request.program;
  // The bound is tested first because program(id) fails the run itself for an id of 16 or more,
  // with a less telling message.
  if (id >= neural_engine::kProgramIds || program(id).description.procedures == 0) {
    Fail("a description of program %u, which the image does not carry", id);
  }
  const Description& description = program(id).description;
  // Programs 0, 2, 3 and 8 have a procedure but no buffers in the board's table, so they can be
  // loaded, yet a description of them stops here until Describe gives them buffers.
  if (description.count == 0) Fail("the board describes no buffers of program %u", id);
  // Starts from zeros, so the entries past numIoBuffers reach the camera cleared.
  link::sOmbrelProgramDescription record{};
  record.numIoBuffers = static_cast<uint32_t>(description.count);
  for (size_t i = 0; i < description.count; ++i) {
    // bufIdx is the one field that depends on the network: for programs 10 to 12 it points at the
    // last procedure's buffers, for the others it equals i.
    record.buffers[i] = {.flags = link::sCBryxBufferDescriptor::kValid,
                         .bufIdx = GenericIndex(id, i),
                         .type = static_cast<uint32_t>(description.buffers[i].kind),
                         .size = description.buffers[i].size};
  }
  record.version = description.version;
  // The server clears and fills a whole description.
  (void)base::Store(ProgramBlockOf(request, kDescriptionSize), record);
  ReplyTo(request);
}

void NeuralEnginePeer::ServeLoad(const Received& request) {
  Require(request.buffers.size() == 1, "pMsg->bufNbr == 1");
  const uint32_t id = request.program;
  if (id >= neural_engine::kProgramIds || program(id).description.procedures == 0) {
    Fail("a load of program %u, which the image does not carry", id);
  }
  // A refused load is still answered with the ordinary reply; the camera learns of the refusal
  // from the two -1 ids in the context.
  const neural_engine::ProgramIds ids =
      program(id).refuse_loads ? neural_engine::ProgramIds{kNoId, kNoId} : neural_engine::IdsOf(id);
  const std::span<std::byte> block = ProgramBlockOf(request, sizeof(link::ProgramBlock));
  // The block was checked to hold a whole ProgramBlock, so the load has a value. The context is
  // read, changed and stored back, which keeps its other fields as the camera set them.
  auto context = *base::Load<link::sOmbrelProgramContext>(block, kContextOffset);
  context.programId = ids.program;
  context.processId = ids.process;
  (void)base::Store(block, context, kContextOffset);
  ReplyTo(request);
}

void NeuralEnginePeer::ServeUnload(const Received& request) {
  Require(request.buffers.size() == 1, "pMsg->bufNbr == 1");
  const uint32_t id = request.program;
  if (id >= neural_engine::kProgramIds || program(id).description.procedures == 0) {
    Fail("an unload of program %u, which the image does not carry", id);
  }
  const std::span<std::byte> block = ProgramBlockOf(request, sizeof(link::ProgramBlock));
  auto context = *base::Load<link::sOmbrelProgramContext>(block, kContextOffset);
  const neural_engine::ProgramIds ids = neural_engine::IdsOf(id);
  // The context must still hold what the load wrote, 5 and 0x105 for program 9. A second unload of
  // the same block finds -1 in both and fails the run.
  if (context.programId != ids.program || context.processId != ids.process) {
    Fail("an unload of program %u names program %u, process %u: its load gave %u, %u", id,
         static_cast<uint32_t>(context.programId), static_cast<uint32_t>(context.processId),
         ids.program, ids.process);
  }
  context.programId = kNoId;
  context.processId = kNoId;
  (void)base::Store(block, context, kContextOffset);
  ReplyTo(request);
}

Description NeuralEnginePeer::CallDescription(uint32_t id, std::span<const std::byte> block) const {
  // For these the block's own description is not consulted, so a change made through Describe
  // applies to their next call at once.
  if (HasTenProcedures(id)) return program(id).description;
  const auto record = *base::Load<link::sOmbrelProgramDescription>(block);
  Description description{.version = record.version, .procedures = 1};
  description.count = record.numIoBuffers;
  // Checked before the loop because the count comes from the camera's memory and the array below
  // has seven places.
  if (description.count > neural_engine::kMaxBuffers) {
    Fail("a call on program %u describes %zu buffers: a call carries at most %zu", id,
         description.count, neural_engine::kMaxBuffers);
  }
  for (size_t i = 0; i < description.count; ++i) {
    // The kind is taken as it stands. A value that is neither input nor output is size-checked
    // like the rest, but is neither captured nor written.
    description.buffers[i] = {static_cast<Kind>(record.buffers[i].type.get()),
                              record.buffers[i].size};
  }
  return description;
}

// Finds the program from the context, since a call is identified by the ids of its load and not by
// the sub-packet's program id. Checks and capture happen now; output and reply follow when the
// call time is over.
void NeuralEnginePeer::ServeCall(const Received& request, size_t arrival) {
  Require(!request.buffers.empty(), "pMsg->bufNbr >= 1");
  const std::span<std::byte> block = ProgramBlockOf(request, sizeof(link::ProgramBlock));
  const auto context = *base::Load<link::sOmbrelProgramContext>(block, kContextOffset);
  const uint32_t id = ProgramNamed(context.programId, context.processId);
  if (id == kNoId) {
    Fail("a call names program %u, process %u, which no load handed out",
         static_cast<uint32_t>(context.programId), static_cast<uint32_t>(context.processId));
  }
  const uint32_t procedure = request.message.procedureIndex;
  // Programs 10 to 12 take procedures 0 to 9, so 10 is the first to fail; the others take 0 alone.
  if (HasTenProcedures(id) && procedure > kLastProcedure) {
    FailOutOfRange(id, static_cast<int>(procedure));
  }
  if (!HasTenProcedures(id) && procedure != 0) {
    Fail("a call on program %u names procedure %u: call->procedureId < pProg->pProgram->procNbr",
         id, procedure);
  }
  Received call = request;
  call.program = id;
  // Corrects the recorded request too, so that requests() and calls() report the program found
  // here.
  requests_[arrival].program = id;
  const Description description = CallDescription(id, block);
  // Buffer 0 is the program block and the description's buffers follow it, so a program described
  // with 4 buffers needs 5. The handlers below rely on this when they read buffers[i + 1].
  Require(call.buffers.size() == 1 + description.count,
          "pMsg->bufNbr == 1 + progDesc.numIoBuffers");
  // Must come before CaptureCall, which copies each input's described size without checking it
  // again.
  CheckCallBuffers(call, description);
  CaptureCall(call, description);
  // Counted from the arrival, not from the serving: a call that came at 10 ms and was served at
  // 10.05 ms completes at 11 ms. The call and its description are copied into the callback, while
  // the canned output, the fill and the hold or drop rules are read when it runs.
  board_.At(call.at + kCallTime, [this, call, description] {
    WriteOutput(call, description);
    Complete(call);
  });
}

void NeuralEnginePeer::CheckCallBuffers(const Received& call, const Description& description) {
  for (size_t i = 0; i < description.count; ++i) {
    const Buffer& buffer = call.buffers[i + 1];
    // A buffer may be larger than described; the surplus is neither captured nor written.
    if (buffer.size < description.buffers[i].size) {
      Fail("buffer %zu of a call on program %u has %llu bytes: its description has %u", i + 1,
           call.program, static_cast<unsigned long long>(buffer.size), description.buffers[i].size);
    }
    (void)MappedBytes(buffer, "a call's buffer");
  }
}

void NeuralEnginePeer::CaptureCall(const Received& call, const Description& description) {
  if (!program(call.program).capture) return;
  Capture capture{.call = call};
  for (size_t i = 0; i < description.count; ++i) {
    if (description.buffers[i].kind != Kind::kInput) continue;
    const std::span<const std::byte> bytes = MappedBytes(call.buffers[i + 1], "a call's input");
    // The copy is made while the call is being served, so later writes by the camera do not alter
    // it.
    capture.inputs.emplace_back(bytes.begin(), bytes.begin() + description.buffers[i].size);
  }
  captures_.push_back(std::move(capture));
}

void NeuralEnginePeer::WriteOutput(const Received& call, const Description& description) {
  const Program& source = program(call.program);
  for (size_t i = 0; i < description.count; ++i) {
    if (description.buffers[i].kind != Kind::kOutput) continue;
    // The camera may have let the block go meanwhile; the engine then has nowhere to write.
    if (!IsMapped(call.buffers[i + 1])) continue;
    // first() cuts the span to the described size, so bytes of a larger buffer past that point
    // keep their contents.
    const std::span<std::byte> bytes =
        MappedBytes(call.buffers[i + 1], "a call's output").first(description.buffers[i].size);
    // Canned output longer than the buffer is cut, and shorter output is padded: 100 bytes for a
    // 7,168-byte buffer leave 7,068 bytes of fill.
    const size_t canned = std::min(bytes.size(), source.output.size());
    std::copy_n(source.output.begin(), canned, bytes.begin());
    std::fill(bytes.begin() + canned, bytes.end(), source.fill);
  }
}

std::optional<NeuralEnginePeer::ReplyFate> NeuralEnginePeer::FateOf(const Received& call) {
  const uint16_t frame = static_cast<uint16_t>(call.message.tag.get() & 0xFFFF);
  // Rules are tried in the order they were added and the first match decides, so one call uses up
  // one count of one rule. A rule without a frame matches any frame of its program.
  for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
    if (rule->program != call.program || (rule->frame && *rule->frame != frame)) continue;
    const ReplyFate fate = rule->fate;
    // The fate was copied out beforehand because erase destroys the rule, and the return follows
    // at once because erase also invalidates the iterator.
    if (--rule->count == 0) rules_.erase(rule);
    return fate;
  }
  return std::nullopt;
}

void NeuralEnginePeer::Complete(const Received& call) {
  // Asked once per call, since each match lowers the rule's count. A dropped call takes neither
  // branch below: its output is written, but no reply goes out.
  const std::optional<ReplyFate> fate = FateOf(call);
  if (fate == ReplyFate::kHold) {
    held_.push_back(call);
  } else if (!fate) {
    ReplyTo(call);
  }
}

std::vector<std::byte> NeuralEnginePeer::ReplyPayload(const Received& request) {
  Request reply = request.message;
  // Read before the command is changed, because adding the offset turns a call's 3 into 7.
  const bool call = reply.command == static_cast<uint16_t>(ProgramRequest::kCall);
  reply.command = static_cast<uint16_t>(reply.command + link::kReplyOffset);
  const auto bytes = base::BytesOf(reply);
  return {bytes.begin(), bytes.begin() + (call ? link::kCallReply : link::kShortReply)};
}

std::vector<NeuralEnginePeer::Buffer> NeuralEnginePeer::Returned(
    const std::vector<Buffer>& buffers) {
  std::vector<Buffer> returned = buffers;
  // Works on a copy: the request keeps the plain handles, which are the keys that IsMapped looks
  // up.
  for (Buffer& buffer : returned) buffer.handle |= vrn::wire::kBusPeerBlock;
  return returned;
}

bool NeuralEnginePeer::AllMapped(const std::vector<Buffer>& buffers) const {
  return std::ranges::all_of(buffers, [this](const Buffer& buffer) { return IsMapped(buffer); });
}

// The common end of all four handlers and of Release. A held or timed reply can come long after
// its request was checked, so the link and the blocks are tested again here, and one unmapped
// buffer withholds the whole reply.
void NeuralEnginePeer::ReplyTo(const Received& request) {
  if (!open_) return;  // The engine's end of the link is gone.
  // The engine's bus sends nothing that names a block the camera has since unmapped.
  if (!AllMapped(request.buffers)) return;
  const std::vector<std::byte> payload = ReplyPayload(request);
  Send(payload, Returned(request.buffers));
  // Indexed by the request's command, so reply 7 is counted in slot 3, where replies() looks for
  // it. Withheld replies return earlier and are not counted.
  const size_t slot = request.message.command;
  if (slot < replies_.size()) ++replies_[slot];
}

}  // namespace rig
