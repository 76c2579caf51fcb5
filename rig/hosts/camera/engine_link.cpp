/*
 * Links two firmware images through a pair of rings in shared host memory, so that what one side
 * publishes reaches the other. Construction first takes the low host memory, then places the
 * engine and the rings, and Open names the rings to both images by command, so both must be
 * running by then. A doorbell write from either image lands in CameraRang or EngineRang, which
 * lets the snoop read the rings and then raises the other image's interrupt line. Program calls
 * that the snoop hears from the camera come to Heard, which sets the engine model's canned outputs
 * and the one pending stall.
 */
#include "rig/hosts/camera/engine_link.h"

#include <algorithm>
#include <cstring>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/board/failure.h"
#include "vrn/wire/ring.h"

namespace rig {
namespace {

namespace link = ::ombrel::wire;
using Way = MediaBusSnoop::Way;

// The buffer type that ExpectOutputs takes as an output; buffers of other types are passed over.
constexpr uint32_t kOutputKind = 1;

}  // namespace

// Takes single pages until one lies at or above kEngineWindow. This covers the memory below only
// because lower pages are handed out first. A page of 0 means that nothing is left.
EngineLink::Reservation::Reservation(HostMemory& memory) : memory_(memory) {
  for (;;) {
    const uint32_t page = memory_.TryAllocate(HostMemory::kPageSize);
    if (page == 0) Fail("the camera's host memory is full below the engine's window");
    if (page >= kEngineWindow) {
      // This page only showed that the low memory is used up; it goes back so that the window's
      // own memory stays available.
      memory_.Free(page);
      return;
    }
    pages_.push_back(page);
  }
}

EngineLink::Reservation::~Reservation() {
  for (const uint32_t page : pages_) memory_.Free(page);
}

// The members' order of declaration matters: reservation_ precedes the engine and both rings, so
// their allocations fall inside the engine's window.
EngineLink::EngineLink(CameraBoard& camera, CameraClient& client)
    : board_(camera.board()),
      client_(client),
      memory_(camera.memory()),
      reservation_(camera.memory()),
      engine_window_(camera.memory()),
      engine_(camera.board(), "ombrelfw", ombrel::Engine::kSwitchingDomains, &camera.memory()),
      to_engine_ring_(camera.memory(), kRingSize),
      to_camera_ring_(camera.memory(), kRingSize),
      snoop_(camera.board(), camera.memory(), to_engine_ring_.address(), to_camera_ring_.address(),
             kRingSize),
      camera_lines_(camera),
      to_engine_(camera.board(), kEngineDoorbell, [this](uint32_t value) { CameraRang(value); }),
      to_camera_(camera.board(), kCameraDoorbell, [this](uint32_t value) { EngineRang(value); }),
      engine_debug_(engine_.host()),
      canned_(camera.board().bus(), engine_.task_manager()) {
  camera_lines_.Add(kCameraLine, kClearValue);
  snoop_.Listen([this](const MediaBusSnoop::ProgramMessage& message) { Heard(message); });
}

// Members go in reverse order, so the reserved low pages return to the host memory only after the
// rings and the engine are gone.
EngineLink::~EngineLink() = default;

void EngineLink::Boot() { engine_.Boot(); }

bool EngineLink::Open() {
  // Both ends are closed: the host hands both rings over with nothing in them.
  for (PeerRing* ring : {&to_engine_ring_, &to_camera_ring_}) {
    // Only the data area is zeroed; the ring's header at its start is left as it stands.
    const uint32_t data = ring->address() + sizeof(vrn::wire::RingHeader);
    std::ranges::fill(memory_.Bytes(data, ring->size() - sizeof(vrn::wire::RingHeader)),
                      std::byte{0});
  }
  // Both answers are taken before they are combined, so the camera gets its command even when the
  // engine refuses.
  const bool engine = EngineEndpoint(link::CBRYX_CMD_IPC_ENDPOINT_SET) == link::Status::kDone;
  const bool camera =
      CameraEndpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET) == q6isp::wire::Status::kDone;
  return engine && camera;
}

// The camera reads to_camera_ring_ and writes to_engine_ring_, the mirror of EngineEndpoint. SET
// and UNSET carry the same record, but only SET restarts the snoop, whatever the status.
q6isp::wire::Status EngineLink::CameraEndpoint(uint16_t command) {
  const q6isp::wire::IpcEndpointCommand record{.endpoint = link::kProgramEndpoint,
                                               .rings = {.read_address = to_camera_ring_.address(),
                                                         .read_length = kRingSize,
                                                         .write_address = to_engine_ring_.address(),
                                                         .write_length = kRingSize,
                                                         .notifier_register = kNotifierRegister,
                                                         .notifier_value = kNotifierValue}};
  const q6isp::wire::Status status = client_.Call(command, record).status;
  if (command == q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET) snoop_.Restart();
  return status;
}

uint32_t EngineLink::EngineAddressOf(const PeerRing& ring) const {
  return static_cast<uint32_t>(engine_window_.AddressOf(ring.address()));
}

// Ring addresses are given as the engine sees them through its window, while the camera is given
// the host memory's own addresses.
link::Status EngineLink::EngineEndpoint(uint16_t command) {
  const link::sCBryxCmdIpcEndpoint record{.header = {.id = command},
                                          .endpoint = link::kProgramEndpoint,
                                          .read_ring_address = EngineAddressOf(to_engine_ring_),
                                          .read_ring_length = kRingSize,
                                          .write_ring_address = EngineAddressOf(to_camera_ring_),
                                          .write_ring_length = kRingSize,
                                          .doorbell_register = kCameraDoorbell,
                                          .doorbell_bit = kCameraDoorbellBit};
  const auto reply = engine_.host().Call("IO", std::as_bytes(std::span(&record, 1)), sizeof record);
  link::CommandHeader header{};
  // Copies no more than the reply holds; a short reply leaves the rest of the header zero.
  std::memcpy(&header, reply.record.data(), std::min(sizeof header, reply.record.size()));
  if (command == link::CBRYX_CMD_IPC_ENDPOINT_SET) snoop_.Restart();
  return header.status;
}

// Submits the suspend instead of waiting in a call, because the answer comes only with the wake,
// which this method itself must bring about. The callback writes to a local, so the method has to
// stay until the answer is in.
link::Status EngineLink::SuspendAndResumeEngine() {
  const link::CommandHeader suspend{.id = link::CBRYX_CMD_SUSPEND};
  std::optional<link::Status> status;
  engine_.host().Submit("IO", std::as_bytes(std::span(&suspend, 1)), sizeof suspend,
                        [&](const VrnHost::Reply& reply) {
                          link::CommandHeader header{};
                          std::memcpy(&header, reply.record.data(),
                                      std::min(sizeof header, reply.record.size()));
                          status = header.status;
                        });
  engine_.image().PowerOffWhenStopped();
  engine_.Resume();
  board_.RunUntil([&] { return status.has_value(); }, std::chrono::seconds(1),
                  "the engine's answer to its suspend");
  return *status;
}

// The value must match exactly. The snoop catches the message before the engine's line is raised,
// so it reads the ring before the engine is told of it.
void EngineLink::CameraRang(uint32_t value) {
  if (value != kNotifierValue)
    Fail("the camera rang the engine with %#x, not its notifier value %#x", value, kNotifierValue);
  snoop_.Catch();
  engine_.image().wrapper().Raise(kernel::wire::ExternalInterrupt(kEngineLine));
}

void EngineLink::EngineRang(uint32_t value) {
  // Only the bit is tested, unlike the camera's exact value: 3 passes, 2 fails.
  if ((value & kCameraDoorbellBit) == 0)
    Fail("the engine rang the camera with %#x, without its bit %#x", value, kCameraDoorbellBit);
  snoop_.Catch();
  camera_lines_.Ring(kCameraLine);
}

void EngineLink::SetOutput(uint32_t program, std::vector<std::byte> bytes, std::byte fill) {
  canned_.Set(program, std::move(bytes), fill);
}

// One stall is held at a time; a new request replaces one that has not met its call.
void EngineLink::StallCall(uint32_t program, uint16_t frame, Duration release_after) {
  stall_ = Stall{program, frame, release_after};
}

void EngineLink::Heard(const MediaBusSnoop::ProgramMessage& message) {
  if (message.way != Way::kFromCamera ||
      message.command() != static_cast<uint16_t>(link::ProgramRequest::kCall)) {
    return;
  }
  ExpectOutputs(message);
  // The frame is compared with the tag's low 16 bits alone, so a tag of 0x30005 matches frame 5.
  if (!stall_ || stall_->program != message.program() ||
      (message.message.tag.get() & 0xFFFF) != stall_->frame) {
    return;
  }
  stalled_at_ = board_.now();
  engine_.task_manager().StallNextList(1);
  // The callback uses this link, so the link must still exist when the release falls due.
  board_.After(stall_->release_after, [this] {
    released_at_ = board_.now();
    engine_.task_manager().ReleaseStalledLists();
  });
  // Makes the stall a single one: later calls of the same program and frame run freely.
  stall_.reset();
}

// The call's buffer 0 is its program block, whose description gives each further buffer's kind
// (for the networks of ten procedures, the kinds of procedure 9's buffers, which every procedure
// shares).
void EngineLink::ExpectOutputs(const MediaBusSnoop::ProgramMessage& call) {
  if (!call.block) return;
  const link::sOmbrelProgramDescription& description = call.block->description;
  // Leaves out buffer 0, the program block. With 4 buffers in the call and 6 described, io is 3,
  // and descriptions 0 to 2 pair with buffers 1 to 3.
  const size_t io = std::min<size_t>(description.numIoBuffers.get(), call.buffers.size() - 1);
  for (size_t i = 0; i < io && i < std::size(description.buffers); ++i) {
    if (description.buffers[i].type.get() != kOutputKind) continue;
    const auto output = snoop_.BytesOf(call.buffers[i + 1]);
    // The canned output is keyed by bus address, so the snooped bytes are traced back to one; an
    // output without bytes or address is skipped.
    const auto address = output ? board_.bus().AddressOf(output->data()) : std::nullopt;
    if (address) canned_.Expect(call.program(), *address, output->size());
  }
}

}  // namespace rig
