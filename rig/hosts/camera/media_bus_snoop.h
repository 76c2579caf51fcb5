// What crossed the camera's link to the neural engine, read from the two rings of media-bus
// endpoint 0 as each record is published and never consumed: the truth behind what either side
// says it sent. Whoever hears a ring's door-bell calls Catch for that ring; the snoop then reads
// every record from the last one it saw to the writer's index, with the board's time. Of the
// bus's messages it keeps the buffer messages, each with its program sub-packet (the camera's
// requests, the engine's replies) and its buffers by the sender's handles.
//
//   MediaBusSnoop snoop(board, memory, to_engine.address(), to_camera.address(), kRingSize);
//   snoop.Catch(MediaBusSnoop::Way::kFromCamera);  // the camera rang the engine
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ombrelfw/wire/program_link.h"
#include "rig/board/board.h"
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

  /// Reads what the writer of that way's ring has published since the last call.
  void Catch(Way way);
  /// Each listener hears of every program message as it is read, in the order they were added.
  void Listen(std::function<void(const ProgramMessage&)> heard) {
    listeners_.push_back(std::move(heard));
  }
  /// The bytes of a buffer that a message names by its sender's handle; none when no block of
  /// host memory holds it.
  std::optional<std::span<std::byte>> BytesOf(const Buffer& buffer);

  const std::vector<ProgramMessage>& messages() const { return messages_; }
  /// The camera's requests of one command (0 to 3), in order.
  std::vector<ProgramMessage> Requests(uint16_t command) const;
  /// The engine's replies of one command (4 to 7), in order.
  std::vector<ProgramMessage> Replies(uint16_t command) const;
  /// Records of either ring that were no bus message at all.
  size_t malformed() const { return malformed_; }

 private:
  /// One ring, read from a position of the snoop's own.
  struct Ring {
    uint32_t address;
    uint32_t size;
    uint32_t seen = 0;  ///< Offset in the record area of the next record to read.
  };

  void Read(Ring& ring, Way way);
  void Take(std::span<const std::byte> record, Way way);

  Board& board_;
  HostMemory& memory_;
  Ring to_engine_, to_camera_;
  std::vector<ProgramMessage> messages_;
  std::vector<std::function<void(const ProgramMessage&)>> listeners_;
  size_t malformed_ = 0;
};

}  // namespace rig
