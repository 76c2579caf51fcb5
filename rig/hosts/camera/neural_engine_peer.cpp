// The peer's wiring (rings, line 102, the notifier register), the host's endpoint command and the
// scenarios' faces. The server's side of the requests is neural_engine_requests.cpp.
#include "rig/hosts/camera/neural_engine_peer.h"

#include <algorithm>

#include "rig/board/failure.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig {
namespace {

// The constructor adds the doorbell device under this name and the destructor takes it off the bus
// by the same one.
constexpr char kNotifierName[] = "neural engine doorbell";
// OnWrite is given an offset from the interrupt controller's base, so the word's bus address is
// made relative here.
constexpr uint64_t kClearOffset =
    NeuralEnginePeer::kClearWord - bsp::wire::kInterruptControllerBase;
/// The fill of the detector's and the saliency network's outputs unless a scenario sets one.
constexpr uint32_t kDetector = 9, kSaliency = 13;
constexpr std::byte kMidFill{0x80};

}  // namespace

// The bus's callback raises line_, which is declared before bus_ and so already exists when bus_
// is built. The callbacks set here capture this, so the peer has to stay at one address.
NeuralEnginePeer::NeuralEnginePeer(CameraBoard& camera, CameraClient& client)
    : camera_(camera),
      board_(camera.board()),
      client_(client),
      bus_(camera.board(), camera.memory(), kRingSize, [this] { line_.Set(true); }) {
  board_.bus().AddDevice(kNotifierName, kNotifierRegister, sizeof(uint32_t), notifier_);
  camera_.processor().interrupts().Connect(kCameraLine, line_);
  camera_.processor().interrupts().OnWrite(kClearOffset, [this](uint32_t value) {
    if (value == kClearValue) line_.Set(false);
  });
  bus_.Consume([this](const MediaBusPeer::BufferMessage& message) { Take(message); });
  bus_.LimitMapped(kPeerBlockSlots);
  for (uint32_t id = 0; id < programs_.size(); ++id) {
    programs_[id] = {.description = neural_engine::BuiltIn(id),
                     .fill = id == kDetector || id == kSaliency ? kMidFill : std::byte{0}};
  }
}

// The notifier device and the write handler both lead back into this object, so they are taken
// away before its members go.
NeuralEnginePeer::~NeuralEnginePeer() {
  board_.bus().Remove(kNotifierName);
  camera_.processor().interrupts().OnWrite(kClearOffset, nullptr);
}

uint64_t NeuralEnginePeer::Notifier::Read(uint64_t, unsigned) {
  Fail("the camera read the neural engine's doorbell");
}

void NeuralEnginePeer::Notifier::Write(uint64_t, unsigned, uint64_t value) {
  if (value != kNotifierValue) {
    Fail("the camera rang the neural engine with %#llx, not the notifier value %#x",
         static_cast<unsigned long long>(value), kNotifierValue);
  }
  owner_.bus_.OnDoorBell();
}

q6isp::wire::Status NeuralEnginePeer::Endpoint(uint16_t command) {
  // The rings are named from the camera's side: it reads what the peer sends (to_image) and writes
  // what the peer takes (from_image). An unset carries the same record as a set.
  const q6isp::wire::IpcEndpointCommand record{
      .endpoint = 0,
      .rings = {.read_address = bus_.to_image().address(),
                .read_length = kRingSize,
                .write_address = bus_.from_image().address(),
                .write_length = kRingSize,
                .notifier_register = kNotifierRegister,
                .notifier_value = kNotifierValue}};
  const q6isp::wire::Status status = client_.Call(command, record).status;
  // An unset closes this end whatever status came back, whereas a set opens it on kDone alone: a
  // set that fails leaves the link closed even if it was open before.
  if (command == q6isp::wire::CISP_CMD_IPC_ENDPOINT_UNSET) {
    open_ = false;
    held_.clear();
    bus_.UnmapAll();
  } else if (command == q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET) {
    open_ = status == q6isp::wire::Status::kDone;
  }
  return status;
}

NeuralEnginePeer::Program& NeuralEnginePeer::program(uint32_t id) {
  if (id >= programs_.size()) Fail("built-in program %u is past the last id, 15", id);
  return programs_[id];
}

const NeuralEnginePeer::Program& NeuralEnginePeer::program(uint32_t id) const {
  if (id >= programs_.size()) Fail("built-in program %u is past the last id, 15", id);
  return programs_[id];
}

void NeuralEnginePeer::SetOutput(uint32_t id, std::vector<std::byte> bytes) {
  program(id).output = std::move(bytes);
}

void NeuralEnginePeer::SetFill(uint32_t id, std::byte fill) { program(id).fill = fill; }

void NeuralEnginePeer::CaptureInputs(uint32_t id, bool on) { program(id).capture = on; }

void NeuralEnginePeer::Hold(uint32_t id, std::optional<uint16_t> frame, unsigned count) {
  rules_.push_back({ReplyFate::kHold, id, frame, count});
}

void NeuralEnginePeer::Drop(uint32_t id, std::optional<uint16_t> frame, unsigned count) {
  rules_.push_back({ReplyFate::kDrop, id, frame, count});
}

size_t NeuralEnginePeer::Release() {
  // Counts the calls taken off the queue, including those for which ReplyTo then sends nothing.
  const size_t count = held_.size();
  while (!held_.empty()) {
    // Moved out before pop_front, which destroys the element that front() refers to.
    const Received call = std::move(held_.front());
    held_.pop_front();
    ReplyTo(call);
  }
  return count;
}

void NeuralEnginePeer::Send(std::span<const std::byte> payload,
                            const std::vector<Buffer>& buffers) {
  // Goes straight to the bus: the checks for an open link and mapped blocks, and the count of
  // replies, are in ReplyTo.
  bus_.Send({::ombrel::wire::kProgramSap, buffers, {payload.begin(), payload.end()}});
}

void NeuralEnginePeer::Describe(uint32_t id, const neural_engine::Description& description) {
  // Calls on programs other than 10, 11 and 12 go by the description in their program block, so a
  // block filled earlier keeps its old one until the camera asks again.
  program(id).description = description;
}

void NeuralEnginePeer::SetVersion(uint32_t id, uint32_t version) {
  program(id).description.version = version;
}

void NeuralEnginePeer::RefuseLoads(uint32_t id, bool refuse) { program(id).refuse_loads = refuse; }

std::vector<NeuralEnginePeer::Received> NeuralEnginePeer::calls() const {
  std::vector<Received> calls;
  for (const Received& request : requests_) {
    if (request.message.command == static_cast<uint16_t>(ProgramRequest::kCall))
      calls.push_back(request);
  }
  return calls;
}

unsigned NeuralEnginePeer::replies(uint16_t command) const {
  const uint16_t first = ::ombrel::wire::kReplyOffset;
  // Replies 4 to 7 use slots 0 to 3, so command 7 reads slot 3; a command outside that range
  // answers 0.
  return command >= first && command < first + replies_.size() ? replies_[command - first] : 0;
}

const neural_engine::Description& NeuralEnginePeer::description(uint32_t id) const {
  return program(id).description;
}

}  // namespace rig
