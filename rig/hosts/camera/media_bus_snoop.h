// What crossed the camera's link to the neural engine: the two rings of media-bus endpoint 0 as
// the ring snoop reads them (every record as it is published, never consumed, with the board's
// time), decoded. Whoever hears a ring's door-bell calls Catch, so that a record is decoded before
// its reader is told of it. Of the bus's messages it keeps the buffer messages, each with its
// program sub-packet (the camera's requests, the engine's replies) and its buffers by the
// sender's handles.
//
//   MediaBusSnoop snoop(board, memory, to_engine.address(), to_camera.address(), kRingSize);
//   snoop.Catch();  // the camera rang the engine
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ombrelfw/wire/program_link.h"
#include "rig/board/board.h"
#include "rig/hosts/camera/peer_board.h"
#include "rig/hosts/vrn/host_memory.h"
#include "rig/hosts/vrn/media_bus_peer.h"

namespace rig {

class MediaBusSnoop {
 public:
  enum class Way { kFromCamera, kFromEngine };
  using Buffer = MediaBusPeer::Buffer;

  /// One buffer message of the program link as it crossed. A sub-packet shorter than 64 bytes
  /// is kept with zeros after its end.
  struct ProgramMessage {
    Time at;
    Way way;
    ::ombrel::wire::sOmbrelIpcProgramMsg message;
    size_t length;  ///< Of the sub-packet.
    std::vector<Buffer> buffers;
    /// Buffer 0 as it was when the message crossed, when it holds a whole program block.
    std::optional<::ombrel::wire::ProgramBlock> block;

    uint16_t command() const { return message.command.get(); }
    uint32_t program() const { return message.programId.get(); }
  };

  /// The rings lie at `to_engine` and `to_camera`, each `size` bytes with its header.
  MediaBusSnoop(Board& board, HostMemory& memory, uint32_t to_engine, uint32_t to_camera,
                uint32_t size);

  /// Reads and decodes what either side has published since the last look.
  void Catch();
  /// After an endpoint was set, which lays both rings out afresh: reads each from its start.
  void Restart();
  /// Each listener hears of every program message as it is read, in the order they were added.
  void Listen(std::function<void(const ProgramMessage&)> heard) {
    listeners_.push_back(std::move(heard));
  }
  /// The bytes of a buffer that a message names by its sender's handle; none when no block of
  /// host memory holds it.
  std::optional<std::span<std::byte>> BytesOf(const Buffer& buffer);

  /// Each of these first decodes what the ring snoop read meanwhile.
  const std::vector<ProgramMessage>& messages();
  /// The camera's requests of one command (0 to 3), in order.
  std::vector<ProgramMessage> Requests(uint16_t command);
  /// The engine's replies of one command (4 to 7), in order.
  std::vector<ProgramMessage> Replies(uint16_t command);
  /// Records of either ring that were no bus message at all, or that the ring snoop could not
  /// make sense of.
  size_t malformed();

 private:
  void Decode();
  void Take(const RingSnoop::Record& record);

  HostMemory& memory_;
  RingSnoop rings_;
  RingSnoop::RingId to_engine_, to_camera_;
  size_t decoded_ = 0;  ///< The ring snoop's records decoded so far.
  std::vector<ProgramMessage> messages_;
  std::vector<std::function<void(const ProgramMessage&)>> listeners_;
  size_t malformed_ = 0;
};

}  // namespace rig
