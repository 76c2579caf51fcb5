#include "rig/hosts/ombrel/camera_peer.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "rig/hosts/ombrel/toy_output.h"

namespace rig::ombrel {
namespace {

namespace link = ::ombrel::wire;
using namespace std::chrono_literals;

/// As the host names the camera's door-bell; the image reaches it at 0xF1000100.
constexpr uint32_t kCameraDoorbell = 0x01000100;
constexpr uint64_t kDoorbellSet = 0xF1000100, kDoorbellClear = 0xF1000104;
/// The camera's door-bell to the image; the image acknowledges it in the wrapper.
constexpr uint32_t kBusLine = 104;
/// The image names a block of the camera's by its handle ORed with this.
constexpr uint32_t kPeerBlock = 0xFF000000;
constexpr uint32_t kInputKind = 0, kOutputKind = 1;
constexpr uint32_t kDataAlignment = 0x10000;

}  // namespace

CameraPeer::CameraPeer(Board& board, OmbrelBoard& ombrel)
    : ombrel_(ombrel),
      to_camera_(board.bus(), "to camera", kDoorbellSet, kDoorbellClear),
      peer_(board, ombrel.memory(), kRingSize, [this] {
        ombrel_.image().wrapper().Raise(kernel::wire::ExternalInterrupt(kBusLine));
      }) {
  to_camera_.interrupt().Connect([this](bool rung) {
    if (!rung) return;
    to_camera_.Acknowledge(1);
    peer_.OnDoorBell();
  });
}

link::Status CameraPeer::Endpoint(uint16_t command) {
  const link::sCBryxCmdIpcEndpoint record{.header = {.id = command},
                                          .endpoint = link::kProgramEndpoint,
                                          .read_ring_address = peer_.to_image().address(),
                                          .read_ring_length = kRingSize,
                                          .write_ring_address = peer_.from_image().address(),
                                          .write_ring_length = kRingSize,
                                          .doorbell_register = kCameraDoorbell,
                                          .doorbell_bit = 1};
  const auto reply = ombrel_.host().Call("IO", std::as_bytes(std::span(&record, 1)), sizeof record);
  link::CommandHeader header{};
  std::memcpy(&header, reply.record.data(), std::min(sizeof header, reply.record.size()));
  return header.status;
}

std::optional<HostMemory::Block> CameraPeer::Block(uint32_t size) {
  const auto block = ombrel_.memory().CreateBlock(size, 0);
  if (!block || peer_.Map(block->handle, block->size) != vrn::wire::BusStatus::kDone)
    return std::nullopt;
  return block;
}

link::ProgramBlock& CameraPeer::ProgramBlockIn(const HostMemory::Block& block) {
  return *base::View<link::ProgramBlock>(ombrel_.memory().Bytes(block.address, block.size));
}

CameraPeer::Request CameraPeer::RequestOf(link::ProgramRequest command, uint32_t id,
                                          uint8_t procedure) {
  Request request{};
  std::ranges::fill(request.unread12, std::byte{0x5C});
  request.command = static_cast<uint16_t>(command);
  request.subPacketSize = sizeof request;
  request.programId = id;
  request.tag = 0x7A00 + id;
  request.procedureIndex = procedure;
  return request;
}

CameraPeer::Reply CameraPeer::Ask(const Request& message, const std::vector<Buffer>& buffers) {
  Post(message, buffers);
  return Collect();
}

void CameraPeer::Post(const Request& message, const std::vector<Buffer>& buffers) {
  const auto payload = std::as_bytes(std::span(&message, 1));
  peer_.Send({link::kProgramSap, buffers, {payload.begin(), payload.end()}});
}

CameraPeer::Reply CameraPeer::Collect() {
  MediaBusPeer::BufferMessage answer = peer_.Next(2s);
  Reply reply{.buffers = std::move(answer.buffers), .length = answer.payload.size()};
  std::memcpy(&reply.message, answer.payload.data(),
              std::min(sizeof reply.message, answer.payload.size()));
  return reply;
}

std::vector<CameraPeer::Buffer> CameraPeer::Returned(std::vector<Buffer> buffers, bool resolved) {
  for (Buffer& buffer : buffers)
    buffer =
        resolved ? Buffer{buffer.handle | kPeerBlock, buffer.offset, buffer.size} : Buffer{0, 0, 0};
  return buffers;
}

size_t CameraPeer::ReplyLength(const Request& message) {
  const uint16_t command = message.command;
  const auto call = static_cast<uint16_t>(link::ProgramRequest::kCall);
  const size_t length = command == call  ? link::kCallReply
                        : command < call ? link::kShortReply
                                         : sizeof message;
  return std::min<size_t>(length, message.subPacketSize);
}

std::optional<CameraPeer::CallBuffers> CameraPeer::LayOut(
    const link::sOmbrelProgramDescription& description, const Buffer& program) {
  const uint32_t count =
      std::min<uint32_t>(description.numIoBuffers, std::size(description.buffers));
  uint32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) total += description.buffers[i].size;
  const auto data = Block((total + kDataAlignment - 1) & ~(kDataAlignment - 1));
  if (!data) return std::nullopt;
  CallBuffers call{.buffers = {program}};
  uint32_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& descriptor = description.buffers[i];
    call.buffers.push_back({data->handle, offset, descriptor.size});
    if (descriptor.type == kInputKind && call.input_size == 0) {
      call.input = data->address + offset;
      call.input_size = descriptor.size;
    }
    if (descriptor.type == kOutputKind) {
      call.output = data->address + offset;
      call.output_size = descriptor.size;
    }
    offset += descriptor.size;
  }
  return call;
}

std::vector<std::byte> CameraPeer::ToyOutput(std::span<const std::byte> input,
                                             std::span<const std::byte> before) {
  return ombrel::ToyOutput(input, before);
}

}  // namespace rig::ombrel
