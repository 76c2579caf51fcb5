// The camera at the other end of the image's program endpoint, as the built-in program server sees
// it: a peer on the media bus, on the rings that the host names in IPC_ENDPOINT_SET, that maps
// blocks of its own and asks for the built-in programs in sub-packets whose buffer 0 is a program
// block. Each request waits for its reply; what the reply must hold is the caller's to check.
//
//   CameraPeer camera(board, ombrel);
//   camera.Endpoint(CBRYX_CMD_IPC_ENDPOINT_SET);
//   const auto shared = camera.Block(4096);
//   const CameraPeer::Buffer block = CameraPeer::ProgramBuffer(*shared);
//   const auto reply = camera.Ask(CameraPeer::RequestOf(ProgramRequest::kDescription, 13),
//   {block});
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/program_link.h"
#include "rig/devices/vrn/peer_doorbell.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/vrn/media_bus_peer.h"

namespace rig::ombrel {

class CameraPeer {
 public:
  using Buffer = MediaBusPeer::Buffer;
  using Request = ::ombrel::wire::sOmbrelIpcProgramMsg;

  static constexpr uint32_t kRingSize = 192 + 4096;
  /// What the image leaves in a context that names no program or process.
  static constexpr uint32_t kInvalid = 0xFFFFFFFF;

  struct Reply {
    /// As they came back, in the image's names for the camera's handles.
    std::vector<Buffer> buffers;
    size_t length = 0;  ///< Of the sub-packet.
    Request message{};
  };

  /// The buffers of a call in a block of their own, in the order of the program's description,
  /// behind the program block; and where the first input and the last output lie.
  struct CallBuffers {
    std::vector<Buffer> buffers;
    uint32_t input = 0, input_size = 0;
    uint32_t output = 0, output_size = 0;
  };

  CameraPeer(Board& board, OmbrelBoard& ombrel);

  /// Sets or unsets the camera's endpoint through the host's command, and answers its status.
  ::ombrel::wire::Status Endpoint(uint16_t command);

  /// A block of the camera's, mapped by the image; none if either side refused it.
  std::optional<HostMemory::Block> Block(uint32_t size);
  ::ombrel::wire::ProgramBlock& ProgramBlockIn(const HostMemory::Block& block);
  static Buffer ProgramBuffer(const HostMemory::Block& block) {
    return {block.handle, 0, sizeof(::ombrel::wire::ProgramBlock)};
  }

  /// A request for built-in program `id`. The bytes that the image does not read hold 0x5C, and
  /// the tag is 0x7A00 + `id`.
  static Request RequestOf(::ombrel::wire::ProgramRequest command, uint32_t id,
                           uint8_t procedure = 0);
  /// Sends a request and waits for its reply.
  Reply Ask(const Request& message, const std::vector<Buffer>& buffers);
  /// Sends a request without waiting; `Collect` then takes the oldest reply not yet taken.
  void Post(const Request& message, const std::vector<Buffer>& buffers);
  Reply Collect();
  /// The buffers as the reply must bring them back: under the image's names, or as zeros when the
  /// bus could not resolve them.
  static std::vector<Buffer> Returned(std::vector<Buffer> buffers, bool resolved = true);
  /// The length of the reply to `message`: a command that the image does not know comes back as
  /// it went.
  static size_t ReplyLength(const Request& message);

  /// Maps a block for the buffers that `description` lists, behind `program`.
  std::optional<CallBuffers> LayOut(const ::ombrel::wire::sOmbrelProgramDescription& description,
                                    const Buffer& program);
  /// What the engine's toy operation leaves in an output of `output_size` bytes that held
  /// `before`: input XOR weights over as many bytes as both hold. The built-in programs carry
  /// zero weights, so that is the input's start over the output's.
  static std::vector<std::byte> ToyOutput(std::span<const std::byte> input,
                                          std::span<const std::byte> before);

  MediaBusPeer& bus() { return peer_; }

 private:
  OmbrelBoard& ombrel_;
  PeerDoorbell to_camera_;
  MediaBusPeer peer_;
};

}  // namespace rig::ombrel
