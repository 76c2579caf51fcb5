// The neural engine as the camera's neural-engine client sees it, standing in for its built-in
// program server: a peer on the media bus over the two rings that it places for the host's
// CISP_CMD_IPC_ENDPOINT_SET, that rings the camera on line 102 (acknowledged by 64 in the
// interrupt controller's word 0x2_2B40_098C) and is rung through the notifier register that the
// host names. It maps the blocks that the camera offers and serves the built-in programs:
//   0 description  written into buffer 0 from the board's descriptions (neural_engine_programs.h),
//                  the version word too; reply 4.
//   1 load         the program's ids into the context of buffer 0; reply 5.
//   2 unload       both context ids -1; reply 6.
//   3 call         the program's canned output into its kind-1 buffer; reply 7 with the same
//                  buffers, 1 ms later.
// As the engine's media bus, the peer sends no reply that names a block the camera has unmapped
// meanwhile.
// A request that the server would refuse fails the run with the check that it breaks: a
// sub-packet of other than 64 bytes, a command above 3, a buffer count that the command or the
// description does not allow, a buffer smaller than the description's or outside a block mapped
// here, a context whose ids the peer did not hand out, a procedure index over the program's last.
//
//   NeuralEnginePeer engine(camera, client);
//   engine.Endpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET);
//   engine.Hold(9);  // the next call on the detector waits for Release()
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ombrelfw/wire/program_link.h"
#include "q6isp/wire/command.h"
#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_programs.h"
#include "rig/hosts/vrn/media_bus_peer.h"

namespace rig {

class NeuralEnginePeer {
 public:
  using Buffer = MediaBusPeer::Buffer;
  using Request = ::ombrel::wire::sOmbrelIpcProgramMsg;
  using ProgramRequest = ::ombrel::wire::ProgramRequest;

  /// Each ring: its 192-byte header and 4,096 bytes of records.
  static constexpr uint32_t kRingSize = 192 + 4096;
  /// The camera's line from the engine, and the word and value that acknowledge it. The word is
  /// the one that rig::LinkDoorbells hears for line 103: a board has one or the other.
  static constexpr int kCameraLine = 102;
  static constexpr uint64_t kClearWord = 0x2'2B40'098C;
  static constexpr uint32_t kClearValue = 64;
  /// The engine's doorbell as the host names it (within the peers' register window), and the
  /// value that the camera writes to it.
  static constexpr uint32_t kNotifierRegister = 0xF100'0200;
  static constexpr uint32_t kNotifierValue = 1;
  /// The sub-packet that the camera sends, and the longest that the server takes.
  static constexpr uint32_t kSubPacketSize = 64;
  static constexpr uint32_t kMaxSubPacketSize = 68;
  /// From a call to its reply 7.
  static constexpr Duration kCallTime = std::chrono::milliseconds(1);
  /// What the server hands to the server task and back before replies 4 to 6.
  static constexpr Duration kServeTime = std::chrono::microseconds(50);
  static constexpr uint32_t kNoId = 0xFFFF'FFFF;
  /// The engine's media bus maps at most this many of the camera's blocks at once.
  static constexpr size_t kPeerBlockSlots = 32;

  /// A request as the peer took it: its sub-packet and the buffers as the bus named them.
  struct Received {
    Time at;
    Request message;
    /// The built-in program: the sub-packet's for commands 0 to 2, the context's for a call.
    uint32_t program;
    std::vector<Buffer> buffers;
  };

  /// A call's kind-0 buffers, copied as they were when the call came.
  struct Capture {
    Received call;
    std::vector<std::vector<std::byte>> inputs;
  };

  /// What becomes of the replies to the calls that a rule names.
  enum class ReplyFate { kHold, kDrop };

  NeuralEnginePeer(CameraBoard& camera, CameraClient& client);
  ~NeuralEnginePeer();
  NeuralEnginePeer(const NeuralEnginePeer&) = delete;
  NeuralEnginePeer& operator=(const NeuralEnginePeer&) = delete;

  /// Sends CISP_CMD_IPC_ENDPOINT_SET or _UNSET with the peer's rings and doorbell, and waits for
  /// the answer's status. The host closes the engine's end with the camera's: after an unset the
  /// engine has let go of the camera's blocks and of the replies it held, and sends no reply
  /// until an endpoint set succeeds.
  q6isp::wire::Status Endpoint(uint16_t command);
  bool open() const { return open_; }

  // Faces of the scenarios.

  /// The canned output of `program` from byte 0 of its kind-1 buffer; the rest of the buffer gets
  /// the program's fill byte (0x80 for 9 and 13, 0 for the others, unless set).
  void SetOutput(uint32_t program, std::vector<std::byte> bytes);
  void SetFill(uint32_t program, std::byte fill);
  /// From now on (or no longer) the kind-0 buffers of each call on `program` are kept.
  void CaptureInputs(uint32_t program, bool on = true);
  const std::vector<Capture>& captures() const { return captures_; }
  /// The reply to the next `count` calls on `program` (of those whose tag's low 16 bits are
  /// `frame`, when given) is held until Release(), or dropped.
  void Hold(uint32_t program, std::optional<uint16_t> frame = std::nullopt, unsigned count = 1);
  void Drop(uint32_t program, std::optional<uint16_t> frame = std::nullopt, unsigned count = 1);
  /// Sends every held reply now, in the order of their calls (none while the link is closed, and
  /// none that names a block the camera has unmapped since); answers how many were let go.
  size_t Release();
  size_t held() const { return held_.size(); }
  /// Sends a buffer message of the peer's own on SAP 0: any payload, any buffers.
  void Send(std::span<const std::byte> payload, const std::vector<Buffer>& buffers);
  /// The reply that the server would send to `request`: its sub-packet with the reply's command,
  /// cut to the reply's length, and the request's buffers under the camera's names.
  static std::vector<std::byte> ReplyPayload(const Received& request);
  static std::vector<Buffer> Returned(const std::vector<Buffer>& buffers);
  /// The description of `program` from now on: its buffers in call order, its version word.
  void Describe(uint32_t program, const neural_engine::Description& description);
  void SetVersion(uint32_t program, uint32_t version);
  /// Loads of `program` are answered with both ids -1 (or again with its ids).
  void RefuseLoads(uint32_t program, bool refuse = true);

  // What happened.

  /// Every request, in order of arrival.
  const std::vector<Received>& requests() const { return requests_; }
  /// The calls (command 3) alone.
  std::vector<Received> calls() const;
  /// How many replies of each command (4 to 7) went out.
  unsigned replies(uint16_t command) const;
  /// The ids that a load of `program` hands out.
  static neural_engine::ProgramIds IdsOf(uint32_t program) { return neural_engine::IdsOf(program); }
  const neural_engine::Description& description(uint32_t program) const;
  /// The camera's blocks that are mapped here now, by handle.
  const std::map<uint32_t, HostMemory::Block>& mapped() const { return bus_.mapped(); }
  MediaBusPeer& bus() { return bus_; }
  /// Whether the engine's line to the camera is up.
  bool line_raised() const { return line_.level(); }

 private:
  struct Rule {
    ReplyFate fate;
    uint32_t program;
    std::optional<uint16_t> frame;
    unsigned count;
  };
  struct Program {
    neural_engine::Description description;
    std::vector<std::byte> output;
    std::byte fill;
    bool capture = false;
    bool refuse_loads = false;
  };

  /// Hears the camera's writes of its doorbell.
  class Notifier final : public Device {
   public:
    explicit Notifier(NeuralEnginePeer& owner) : owner_(owner) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    NeuralEnginePeer& owner_;
  };

  // The server's side (neural_engine_requests.cpp).
  void Take(const MediaBusPeer::BufferMessage& message);
  Received Parse(const MediaBusPeer::BufferMessage& message) const;
  /// `arrival` is the request's place in requests_.
  void Serve(const Received& request, size_t arrival);
  void ServeDescription(const Received& request);
  void ServeLoad(const Received& request);
  void ServeUnload(const Received& request);
  void ServeCall(const Received& request, size_t arrival);
  /// The description that the server calls program `id` with: the block's, or for the
  /// networks of ten procedures the program's own.
  neural_engine::Description CallDescription(uint32_t id, std::span<const std::byte> block) const;
  void CheckCallBuffers(const Received& call, const neural_engine::Description& description);
  void CaptureCall(const Received& call, const neural_engine::Description& description);
  void WriteOutput(const Received& call, const neural_engine::Description& description);
  void Complete(const Received& call);
  void ReplyTo(const Received& request);
  std::optional<ReplyFate> FateOf(const Received& call);
  /// Buffer 0 of a request, of at least `needed` bytes, in a block mapped here.
  std::span<std::byte> ProgramBlockOf(const Received& request, size_t needed);
  /// The bytes of `buffer`, which must lie in a block mapped here.
  std::span<std::byte> MappedBytes(const Buffer& buffer, const char* what);
  bool IsMapped(const Buffer& buffer) const;
  bool AllMapped(const std::vector<Buffer>& buffers) const;
  /// The built-in id whose load handed out these ids; kNoId for none.
  static uint32_t ProgramNamed(uint32_t program, uint32_t process);
  Program& program(uint32_t id);
  const Program& program(uint32_t id) const;

  CameraBoard& camera_;
  Board& board_;
  CameraClient& client_;
  Line line_;
  Notifier notifier_{*this};
  MediaBusPeer bus_;
  std::array<Program, neural_engine::kProgramIds> programs_;
  std::vector<Received> requests_;
  std::vector<Capture> captures_;
  std::deque<Rule> rules_;
  std::deque<Received> held_;
  std::array<unsigned, 4> replies_{};
  Time last_serve_{};  ///< When the server task takes the latest request.
  bool open_ = true;   ///< Until the host unsets the endpoint.
};

}  // namespace rig
