#include "rig/fuzz/camera_engine.h"

#include <algorithm>
#include <cstring>

#include "ombrelfw/wire/program_link.h"
#include "q6isp/wire/command.h"
#include "rig/hosts/camera/neural_engine_programs.h"
#include "vrn/wire/ring.h"

namespace rig {
namespace {

namespace wire = vrn::wire;
namespace link = ombrel::wire;
using Remap = wire::sCDMediaBusManagerEndPointRemapCmd;
using Buffers = wire::sCDMediaBusManagerEndPointSendBufMsgCmd;
using enum wire::BusCommand;
using namespace std::chrono_literals;

/// The engine's doorbell as the host names it, in the camera's peer window, and what the camera
/// writes there.
constexpr uint32_t kNotifierRegister = 0xF100'0200;
constexpr char kNotifierName[] = "neural engine doorbell";
constexpr uint32_t kNotifierValue = 1;
constexpr int kCameraLine = 102;
constexpr uint32_t kCameraClearValue = 64;
/// From the camera's doorbell to the engine's reading, and from a call to its reply.
constexpr Duration kInterruptLatency = 10us;
constexpr Duration kCallTime = 1ms;
/// The engine's media bus maps at most this many of the camera's blocks at once.
constexpr size_t kPeerBlockSlots = 32;
/// The camera's requests kept for a late answer.
constexpr size_t kKeptRequests = 16;
/// A bent record's length reaches past the 1,024 bytes that the camera reads of one.
constexpr size_t kLongestRecord = 1100;
/// The description and context of a program block, and what a description request fills.
constexpr size_t kContextOffset = offsetof(link::ProgramBlock, context);
constexpr size_t kDescriptionSize = sizeof(link::sOmbrelProgramDescription);

template <typename T>
std::vector<std::byte> Bytes(const T& record) {
  const auto bytes = base::BytesOf(record);
  return {bytes.begin(), bytes.end()};
}

/// The field of `T` at `at` of `record`, some of its bits changed.
template <typename T>
void BendField(Mutator& m, std::vector<std::byte>& record, size_t at) {
  T value{};
  std::memcpy(&value, record.data() + at, sizeof value);
  value = static_cast<T>(m.MutateWord(value, 8 * sizeof value));
  std::memcpy(record.data() + at, &value, sizeof value);
}

/// Bytes `from` to `from + length` of `record` (to its end by default) mutated in place.
void BendBytes(Mutator& m, std::vector<std::byte>& record, size_t from, size_t length = SIZE_MAX) {
  const size_t end = std::min(record.size(), from + std::min(length, record.size() - from));
  std::vector<std::byte> part(record.begin() + static_cast<ptrdiff_t>(from),
                              record.begin() + static_cast<ptrdiff_t>(end));
  m.MutateBytes(part, part.size());
  part.resize(end - from);
  std::ranges::copy(part, record.begin() + static_cast<ptrdiff_t>(from));
}

}  // namespace

CameraEngine::CameraEngine(CameraBoard& camera, LinkDoorbells& doorbells)
    : camera_(camera), client_(camera.host()) {
  camera_.board().bus().AddDevice(kNotifierName, kNotifierRegister, sizeof(uint32_t), notifier_);
  camera_.processor().interrupts().Connect(kCameraLine, line_);
  doorbells.ShareClearWord(kCameraClearValue, line_);
}

CameraEngine::~CameraEngine() { camera_.board().bus().Remove(kNotifierName); }

uint64_t CameraEngine::Notifier::Read(uint64_t, unsigned) {
  Fail("the camera read the neural engine's doorbell");
}

void CameraEngine::Notifier::Write(uint64_t, unsigned, uint64_t) { owner_.OnDoorbell(); }

void CameraEngine::Place(camera_records::HostPlaces& places) {
  const q6isp::wire::Status status = Open(places);
  if (status != q6isp::wire::Status::kDone)
    Fail("the camera refused its media-bus endpoint: %u", unsigned(status));
}

q6isp::wire::Status CameraEngine::Open(camera_records::HostPlaces& places) {
  if (!to_camera_) {
    to_camera_.emplace(camera_.memory(), kRingSize);
    from_camera_.emplace(camera_.memory(), kRingSize);
  }
  // Both rings empty, as the host lays them out; a mend still on its way puts back nothing.
  ++layout_;
  mending_ = false;
  for (PeerRing* ring : {&*to_camera_, &*from_camera_}) {
    ring->header() = {.data_size = ring->size() - uint32_t{sizeof(vrn::wire::RingHeader)},
                      .format = vrn::wire::RingFormat::kCurrent};
  }
  places.neural = {.read_address = to_camera_->address(),
                   .read_length = kRingSize,
                   .write_address = from_camera_->address(),
                   .write_length = kRingSize,
                   .notifier_register = kNotifierRegister,
                   .notifier_value = kNotifierValue};
  const q6isp::wire::IpcEndpointCommand record{.endpoint = 0, .rings = places.neural};
  return client_.Call(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET, record).status;
}

void CameraEngine::Close(const camera_records::HostPlaces& places) {
  // Whether the camera had the endpoint open or not, it is closed after; the engine lets go of
  // what it mapped.
  const q6isp::wire::IpcEndpointCommand unset{.endpoint = 0, .rings = places.neural};
  (void)client_.Call(q6isp::wire::CISP_CMD_IPC_ENDPOINT_UNSET, unset);
  HostMemory& memory = camera_.memory();
  for (const auto& [handle, block] : mapped_) memory.ReleaseBlock(block.address);
  mapped_.clear();
  requests_.clear();
  line_.Set(false);
}

void CameraEngine::SendBent(Mutator& m) {
  if (mending_) return;
  if (m.OneIn(16)) return BendRingHeader(m);
  std::vector<std::byte> record = Record(m);
  Bend(m, record);
  // The ring words are 0 on the media bus; a faulty engine puts others there.
  const uint32_t word0 = m.OneIn(16) ? static_cast<uint32_t>(m.Interesting(32)) : 0;
  const uint32_t word2 = m.OneIn(16) ? static_cast<uint32_t>(m.Interesting(32)) : 0;
  Write(record, word0, word2);
}

void CameraEngine::Write(std::span<const std::byte> record, uint32_t word0, uint32_t word2) {
  // A ring that the camera no longer drains (it found it corrupt, or the endpoint is closed)
  // takes nothing more; the engine drops what does not fit, as its bus's full ring does.
  if (!to_camera_->Write(record, word0, word2)) return;
  line_.Set(true);
}

void CameraEngine::OnDoorbell() {
  camera_.board().After(camera_.board().Jitter(kInterruptLatency), [this] {
    while (const auto message = from_camera_->Read()) Receive(message->payload);
  });
}

void CameraEngine::Receive(std::span<const std::byte> record) {
  const auto header = base::Load<wire::BusHeader>(record);
  if (!header || header->is_answer) return;  // An answer only gives a tag back.
  if (requests_.size() == kKeptRequests) requests_.erase(requests_.begin());
  requests_.push_back(*header);
  const std::vector<std::byte> bytes(record.begin(), record.end());
  switch (header->command) {
    case kHello:
      return Answer(bytes, sizeof(wire::BusHello), wire::BusStatus::kDone);
    case kMap:
    case kUnmap:
      if (const auto request = base::Load<Remap>(record)) ServeMap(*request, record);
      return;
    case kBuffers: {
      const auto head = base::Load<Buffers>(record);
      if (!head) return;
      Answer(bytes, sizeof(Buffers), wire::BusStatus::kDone);
      if (head->sapId == link::kProgramSap && head->bufNbr <= wire::kBusMaxBuffers)
        ServeProgram(*head, record.subspan(sizeof(Buffers)));
      return;
    }
  }
}

void CameraEngine::Answer(std::vector<std::byte> request, size_t size, wire::BusStatus status) {
  auto header = *base::Load<wire::BusHeader>(request);
  if (header.tag == wire::kBusNoAnswerTag) return;
  request.resize(size);
  // A buffer message's answer keeps its first 44 bytes; the rest is zero.
  if (header.command == kBuffers)
    std::fill(request.begin() + sizeof(header), request.end(), std::byte{0});
  if (header.command == kHello) {
    wire::BusHello hello{};
    std::memcpy(hello.text, "hello DMBus ACK\n", sizeof "hello DMBus ACK\n");
    std::ranges::copy(base::BytesOf(hello.text), request.begin() + offsetof(wire::BusHello, text));
  }
  header.length = static_cast<uint32_t>(size);
  header.is_answer = 1;
  header.status = status;
  (void)base::Store(std::span(request), header);
  Write(request);
}

void CameraEngine::ServeMap(const Remap& request, std::span<const std::byte> bytes) {
  HostMemory& memory = camera_.memory();
  wire::BusStatus status = wire::BusStatus::kDone;
  if (request.header.command == kMap) {
    const auto block =
        mapped_.size() < kPeerBlockSlots ? memory.MapBlock(request.handle) : std::nullopt;
    if (block) {
      if (const auto old = mapped_.find(request.handle); old != mapped_.end())
        memory.ReleaseBlock(old->second.address);
      mapped_[request.handle] = *block;
    }
    status = block ? wire::BusStatus::kDone : wire::BusStatus::kCannotMap;
  } else {
    const auto block = mapped_.extract(request.handle);
    if (block) memory.ReleaseBlock(block.mapped().address);
    status = block ? wire::BusStatus::kDone : wire::BusStatus::kNotMapped;
  }
  Answer({bytes.begin(), bytes.end()}, sizeof(Remap), status);
}

std::span<std::byte> CameraEngine::Mapped(const Buffers& head, uint32_t i) {
  const auto found = mapped_.find(head.handle[i] & ~wire::kBusPeerBlock);
  if (found == mapped_.end()) return {};
  const HostMemory::Block& block = found->second;
  if (head.offset[i] > block.size || head.size[i] > block.size - head.offset[i]) return {};
  return camera_.memory().Bytes(block.address + static_cast<uint32_t>(head.offset[i]),
                                static_cast<size_t>(head.size[i]));
}

void CameraEngine::ServeProgram(const Buffers& head, std::span<const std::byte> payload) {
  auto message = base::Load<link::sOmbrelIpcProgramMsg>(payload);
  if (!message || head.bufNbr == 0) return;
  for (uint32_t i = 0; i < head.bufNbr; ++i) {
    if (Mapped(head, i).empty()) return;  // The engine's bus resolves no such buffer.
  }
  const std::span<std::byte> block = Mapped(head, 0);
  const uint32_t id = message->programId;
  const auto command = static_cast<link::ProgramRequest>(message->command.get());
  if (command == link::ProgramRequest::kDescription && id < neural_engine::kProgramIds) {
    const neural_engine::Description& description = neural_engine::BuiltIn(id);
    link::sOmbrelProgramDescription record{};
    record.numIoBuffers = static_cast<uint32_t>(description.count);
    for (size_t i = 0; i < description.count; ++i) {
      record.buffers[i] = {.flags = link::sCBryxBufferDescriptor::kValid,
                           .bufIdx = static_cast<uint32_t>(i),
                           .type = static_cast<uint32_t>(description.buffers[i].kind),
                           .size = description.buffers[i].size};
    }
    record.version = description.version;
    if (block.size() >= kDescriptionSize) (void)base::Store(block, record);
  } else if ((command == link::ProgramRequest::kLoad || command == link::ProgramRequest::kUnload) &&
             block.size() >= sizeof(link::ProgramBlock)) {
    auto context = *base::Load<link::sOmbrelProgramContext>(block, kContextOffset);
    const neural_engine::ProgramIds ids =
        command == link::ProgramRequest::kLoad
            ? neural_engine::IdsOf(id % neural_engine::kProgramIds)
            : neural_engine::ProgramIds{~0u, ~0u};
    context.programId = ids.program;
    context.processId = ids.process;
    (void)base::Store(block, context, kContextOffset);
  } else if (command != link::ProgramRequest::kCall) {
    return;  // The server takes no other command.
  }
  // The reply: the sub-packet with the reply's command, the buffers handed back.
  const bool call = command == link::ProgramRequest::kCall;
  message->command = static_cast<uint16_t>(message->command + link::kReplyOffset);
  Buffers reply{Header(kBuffers, sizeof(Buffers) + (call ? link::kCallReply : link::kShortReply)),
                head.sapId};
  reply.bufNbr = head.bufNbr;
  for (uint32_t i = 0; i < head.bufNbr; ++i) {
    reply.handle[i] = head.handle[i] | wire::kBusPeerBlock;
    reply.offset[i] = head.offset[i];
    reply.size[i] = head.size[i];
  }
  std::vector<std::byte> bytes = Bytes(reply);
  const auto sub_packet = base::BytesOf(*message);
  bytes.insert(bytes.end(), sub_packet.begin(),
               sub_packet.begin() + (call ? link::kCallReply : link::kShortReply));
  if (!call) return Write(bytes);
  camera_.board().After(camera_.board().Jitter(kCallTime), [this, bytes, head] {
    // A call whose buffers the camera unmapped meanwhile gets no reply.
    for (uint32_t i = 0; i < head.bufNbr; ++i) {
      if (Mapped(head, i).empty()) return;
    }
    Write(bytes);
  });
}

wire::BusHeader CameraEngine::Header(wire::BusCommand command, size_t length) {
  ++sequence_;
  return {.command = command,
          .length = static_cast<uint32_t>(length),
          .sequence = sequence_,
          .marker = wire::kBusMarker,
          .tag = static_cast<uint16_t>(sequence_ % 64)};
}

std::vector<std::byte> CameraEngine::Record(Mutator& m) {
  switch (m.Below(4)) {
    case 0: {
      // The engine's bus pings its peers when its property 1 is written.
      wire::BusHello hello{Header(kHello, sizeof(wire::BusHello)), {}};
      std::memcpy(hello.text, "hello DMBus\n", sizeof "hello DMBus\n");
      return Bytes(hello);
    }
    case 1:
      return LateAnswer(m);
    default:
      return ProgramReply(m);
  }
}

std::vector<std::byte> CameraEngine::ProgramReply(Mutator& m) {
  // A reply of the server's (4 to 7) that names the camera's blocks mapped here.
  link::sOmbrelIpcProgramMsg message{};
  message.command = static_cast<uint16_t>(link::kReplyOffset + m.Below(4));
  message.subPacketSize = 64;
  message.programId = static_cast<uint32_t>(m.Below(neural_engine::kProgramIds));
  message.tag = static_cast<uint32_t>(m.Below(1 << 16));
  message.procedureIndex = static_cast<uint8_t>(m.Below(10));
  const bool call = message.command == link::kReplyOffset + 3;
  const size_t sub_packet = call ? link::kCallReply : link::kShortReply;
  Buffers head{Header(kBuffers, sizeof(Buffers) + sub_packet), link::kProgramSap};
  const uint64_t count = 1 + m.Below(wire::kBusMaxBuffers);
  for (const auto& [handle, block] : mapped_) {
    if (head.bufNbr == count) break;
    head.handle[head.bufNbr] = handle | wire::kBusPeerBlock;
    head.offset[head.bufNbr] = 0;
    head.size[head.bufNbr++] = block.size;
  }
  std::vector<std::byte> bytes = Bytes(head);
  const auto packet = base::BytesOf(message);
  bytes.insert(bytes.end(), packet.begin(), packet.begin() + static_cast<ptrdiff_t>(sub_packet));
  return bytes;
}

std::vector<std::byte> CameraEngine::LateAnswer(Mutator& m) {
  // An answer to one of the camera's requests again, or to one that it never sent.
  wire::BusHeader header = requests_.empty() ? Header(kHello, sizeof(wire::BusHello))
                                             : requests_[m.Below(requests_.size())];
  header.is_answer = 1;
  const size_t size = header.command == kHello     ? sizeof(wire::BusHello)
                      : header.command == kBuffers ? sizeof(Buffers)
                                                   : sizeof(Remap);
  header.length = static_cast<uint32_t>(size);
  std::vector<std::byte> bytes(size);
  (void)base::Store(std::span(bytes), header);
  return bytes;
}

void CameraEngine::Bend(Mutator& m, std::vector<std::byte>& record) {
  using Header = wire::BusHeader;
  if (m.OneIn(6)) BendField<uint32_t>(m, record, offsetof(Header, command));
  if (m.OneIn(6)) BendField<uint32_t>(m, record, offsetof(Header, length));
  if (m.OneIn(8)) BendField<uint32_t>(m, record, offsetof(Header, sequence));
  if (m.OneIn(8)) BendField<uint16_t>(m, record, offsetof(Header, is_answer));
  if (m.OneIn(8)) BendField<uint16_t>(m, record, offsetof(Header, status));
  if (m.OneIn(8)) BendField<uint16_t>(m, record, offsetof(Header, tag));
  if (record.size() >= sizeof(Buffers)) {
    const size_t i = m.Below(wire::kBusMaxBuffers);
    if (m.OneIn(4)) BendField<uint32_t>(m, record, offsetof(Buffers, bufNbr));
    if (m.OneIn(6)) BendField<uint32_t>(m, record, offsetof(Buffers, sapId));
    if (m.OneIn(4)) BendField<uint32_t>(m, record, offsetof(Buffers, handle) + 4 * i);
    if (m.OneIn(4)) BendField<uint64_t>(m, record, offsetof(Buffers, offset) + 8 * i);
    if (m.OneIn(4)) BendField<uint64_t>(m, record, offsetof(Buffers, size) + 8 * i);
  }
  if (record.size() > sizeof(Buffers) && m.OneIn(4)) BendBytes(m, record, sizeof(Buffers));
  if (m.OneIn(8)) BendBytes(m, record, 0, sizeof(Header));
  if (m.OneIn(8)) record.resize(m.Below(kLongestRecord + 1));
}

void CameraEngine::BendRingHeader(Mutator& m) {
  // The ring's size, or either index, as a faulty engine leaves them; the camera is rung, and
  // the engine mends its word after. What the camera made of it stays.
  static constexpr size_t kWords[] = {offsetof(wire::RingHeader, data_size),
                                      offsetof(wire::RingHeader, read_index),
                                      offsetof(wire::RingHeader, write_index)};
  const std::span<std::byte> ring = camera_.memory().Bytes(to_camera_->address(), kRingSize);
  const size_t at = m.Pick(std::span<const size_t>(kWords));
  uint32_t word = 0;
  std::memcpy(&word, ring.data() + at, sizeof word);
  const auto bent = static_cast<uint32_t>(m.MutateWord(word, 32));
  std::memcpy(ring.data() + at, &bent, sizeof bent);
  line_.Set(true);
  mending_ = true;
  camera_.board().After(camera_.board().Jitter(200us), [this, ring, at, word, layout = layout_] {
    if (layout != layout_) return;
    std::memcpy(ring.data() + at, &word, sizeof word);
    mending_ = false;
  });
}

}  // namespace rig
