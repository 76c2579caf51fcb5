#include "rig/hosts/camera/engine_link.h"

#include <algorithm>
#include <cstring>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/board/failure.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig {
namespace {

namespace link = ::ombrel::wire;
using Way = MediaBusSnoop::Way;

constexpr char kToEngineName[] = "engine's media-bus doorbell";
constexpr char kToCameraName[] = "camera's media-bus doorbell";
constexpr uint64_t kClearOffset = EngineLink::kClearWord - bsp::wire::kInterruptControllerBase;
constexpr uint32_t kOutputKind = 1;

}  // namespace

EngineLink::Reservation::Reservation(HostMemory& memory) : memory_(memory) {
  for (;;) {
    const uint32_t page = memory_.TryAllocate(HostMemory::kPageSize);
    if (page == 0) Fail("the camera's host memory is full below the engine's window");
    if (page >= kEngineWindow) {
      memory_.Free(page);
      return;
    }
    pages_.push_back(page);
  }
}

EngineLink::Reservation::~Reservation() {
  for (const uint32_t page : pages_) memory_.Free(page);
}

uint64_t EngineLink::Doorbell::Read(uint64_t, unsigned) {
  Fail("a door-bell register of the media bus was read");
}

void EngineLink::Doorbell::Write(uint64_t, unsigned, uint64_t value) {
  if ((value & value_) == 0) {
    Fail("a media-bus door-bell was written %#llx, without its bit %#x",
         static_cast<unsigned long long>(value), value_);
  }
  ++rings_;
  ring_();
}

EngineLink::EngineLink(CameraBoard& camera, CameraClient& client)
    : camera_(camera),
      board_(camera.board()),
      client_(client),
      reservation_(camera.memory()),
      engine_(camera.board(), "ombrelfw", ombrel::Engine::kSwitchingDomains, &camera.memory()),
      to_engine_ring_(camera.memory(), kRingSize),
      to_camera_ring_(camera.memory(), kRingSize),
      snoop_(camera.board(), camera.memory(), to_engine_ring_.address(), to_camera_ring_.address(),
             kRingSize),
      to_engine_(kNotifierValue, [this] { CameraRang(); }),
      to_camera_(kCameraDoorbellBit, [this] { EngineRang(); }),
      engine_debug_(engine_.host()),
      canned_(camera.board().bus(), engine_.task_manager()) {
  board_.bus().AddDevice(kToEngineName, kNotifierRegister, sizeof(uint32_t), to_engine_);
  board_.bus().AddDevice(kToCameraName, kCameraDoorbellAddress, sizeof(uint32_t), to_camera_);
  camera_.processor().interrupts().Connect(kCameraLine, camera_line_);
  camera_.processor().interrupts().OnWrite(kClearOffset, [this](uint32_t value) {
    if (value == kClearValue) camera_line_.Set(false);
  });
  snoop_.Listen([this](const MediaBusSnoop::ProgramMessage& message) { Heard(message); });
}

EngineLink::~EngineLink() {
  board_.bus().Remove(kToEngineName);
  board_.bus().Remove(kToCameraName);
  camera_.processor().interrupts().OnWrite(kClearOffset, nullptr);
}

void EngineLink::Boot() { engine_.Boot(); }

bool EngineLink::Open() {
  const bool engine = EngineEndpoint(link::CBRYX_CMD_IPC_ENDPOINT_SET) == link::Status::kDone;
  const bool camera =
      CameraEndpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET) == q6isp::wire::Status::kDone;
  return engine && camera;
}

q6isp::wire::Status EngineLink::CameraEndpoint(uint16_t command) {
  const q6isp::wire::IpcEndpointCommand record{.endpoint = link::kProgramEndpoint,
                                               .rings = {.read_address = to_camera_ring_.address(),
                                                         .read_length = kRingSize,
                                                         .write_address = to_engine_ring_.address(),
                                                         .write_length = kRingSize,
                                                         .notifier_register = kNotifierRegister,
                                                         .notifier_value = kNotifierValue}};
  return client_.Call(command, record).status;
}

link::Status EngineLink::EngineEndpoint(uint16_t command) {
  const link::sCBryxCmdIpcEndpoint record{.header = {.id = command},
                                          .endpoint = link::kProgramEndpoint,
                                          .read_ring_address = to_engine_ring_.address(),
                                          .read_ring_length = kRingSize,
                                          .write_ring_address = to_camera_ring_.address(),
                                          .write_ring_length = kRingSize,
                                          .doorbell_register = kCameraDoorbell,
                                          .doorbell_bit = kCameraDoorbellBit};
  const auto reply = engine_.host().Call("IO", std::as_bytes(std::span(&record, 1)), sizeof record);
  link::CommandHeader header{};
  std::memcpy(&header, reply.record.data(), std::min(sizeof header, reply.record.size()));
  return header.status;
}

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

void EngineLink::CameraRang() {
  snoop_.Catch(Way::kFromCamera);
  engine_.image().wrapper().Raise(kernel::wire::ExternalInterrupt(kEngineLine));
}

void EngineLink::EngineRang() {
  snoop_.Catch(Way::kFromEngine);
  camera_line_.Set(true);
}

void EngineLink::SetOutput(uint32_t program, std::vector<std::byte> bytes, std::byte fill) {
  canned_.Set(program, std::move(bytes), fill);
}

void EngineLink::StallCall(uint32_t program, uint16_t frame, Duration release_after) {
  stall_ = Stall{program, frame, release_after};
}

void EngineLink::Heard(const MediaBusSnoop::ProgramMessage& message) {
  if (message.way != Way::kFromCamera ||
      message.command() != static_cast<uint16_t>(link::ProgramRequest::kCall)) {
    return;
  }
  ExpectOutputs(message);
  if (!stall_ || stall_->program != message.program() ||
      (message.message.tag.get() & 0xFFFF) != stall_->frame) {
    return;
  }
  stalled_at_ = board_.now();
  engine_.task_manager().StallNextList(1);
  board_.After(stall_->release_after, [this] {
    released_at_ = board_.now();
    engine_.task_manager().ReleaseStalledLists();
  });
  stall_.reset();
}

// The call's buffer 0 is its program block, whose description gives each further buffer's kind
// (for the networks of ten procedures, the kinds of procedure 9's buffers, which every procedure
// shares).
void EngineLink::ExpectOutputs(const MediaBusSnoop::ProgramMessage& call) {
  if (!call.block) return;
  const link::sOmbrelProgramDescription& description = call.block->description;
  const size_t io = std::min<size_t>(description.numIoBuffers.get(), call.buffers.size() - 1);
  for (size_t i = 0; i < io && i < std::size(description.buffers); ++i) {
    if (description.buffers[i].type.get() != kOutputKind) continue;
    const auto output = snoop_.BytesOf(call.buffers[i + 1]);
    const auto address = output ? board_.bus().AddressOf(output->data()) : std::nullopt;
    if (address) canned_.Expect(call.program(), *address, output->size());
  }
}

}  // namespace rig
