// The neural engine's end of the camera's media bus as a faulty engine uses it. The host places
// endpoint 0's two rings (192 + 4,096 bytes each) and sets the camera's endpoint up
// (CISP_CMD_IPC_ENDPOINT_SET, notifier 0xF100_0200 with value 1); the engine rings the camera on
// line 102, which 64 at 0x2_2B40_098C acknowledges.
//
// What the camera sends, the engine answers as its bus and program server would: hello, map and
// unmap requests, each buffer message's acknowledgement, and a program request's reply (the
// sub-packet with command + 4, the camera's buffers handed back; a description, or the program's
// ids for a load, written into buffer 0 first; a call's reply 1 ms later). It answers nothing that
// names a block it does not map.
//
// What it writes into the camera's read ring, bent: the records the engine sends (its bus's
// hello, a program reply naming the camera's blocks, an answer to one of the camera's requests
// again), bent in their ring words, their length, command, sequence, acknowledgement flag,
// status, tag, buffer count, handles, offsets, sizes, the sub-packet, or their first bytes whole;
// or the ring's size or an index bent until the engine mends its word.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "q6isp/wire/command.h"
#include "rig/board/device.h"
#include "rig/fuzz/camera_records.h"
#include "rig/fuzz/mutator.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/link_doorbells.h"
#include "rig/hosts/vrn/peer_ring.h"
#include "vrn/wire/media_bus.h"

namespace rig {

class CameraEngine {
 public:
  static constexpr uint32_t kRingSize = 192 + 4096;

  /// The camera's line from the engine is acknowledged at the hub links' clear word.
  CameraEngine(CameraBoard& camera, LinkDoorbells& doorbells);
  ~CameraEngine();
  CameraEngine(const CameraEngine&) = delete;
  CameraEngine& operator=(const CameraEngine&) = delete;

  /// Sets the camera's endpoint up with the engine's rings; `places` learns where they lie.
  void Place(camera_records::HostPlaces& places);
  void SendBent(Mutator& m);
  /// The host closes both ends: CISP_CMD_IPC_ENDPOINT_UNSET, and the engine lets go of the
  /// camera's blocks. What the camera holds after is its own.
  void Close(const camera_records::HostPlaces& places);
  /// Sets the endpoint up again on the rings emptied; the camera's answer.
  q6isp::wire::Status Open(camera_records::HostPlaces& places);

 private:
  void OnDoorbell();
  void Receive(std::span<const std::byte> record);
  void Answer(std::vector<std::byte> request, size_t size, vrn::wire::BusStatus status);
  void ServeMap(const vrn::wire::sCDMediaBusManagerEndPointRemapCmd& request,
                std::span<const std::byte> bytes);
  void ServeProgram(const vrn::wire::sCDMediaBusManagerEndPointSendBufMsgCmd& head,
                    std::span<const std::byte> payload);
  /// The bytes of buffer `i` of `head`, a camera block mapped here; empty when it is not.
  std::span<std::byte> Mapped(const vrn::wire::sCDMediaBusManagerEndPointSendBufMsgCmd& head,
                              uint32_t i);
  void Write(std::span<const std::byte> record, uint32_t word0 = 0, uint32_t word2 = 0);

  // The records an engine sends, before they are bent.
  std::vector<std::byte> Record(Mutator& m);
  vrn::wire::BusHeader Header(vrn::wire::BusCommand command, size_t length);
  std::vector<std::byte> ProgramReply(Mutator& m);
  std::vector<std::byte> LateAnswer(Mutator& m);
  void Bend(Mutator& m, std::vector<std::byte>& record);
  void BendRingHeader(Mutator& m);

  /// Hears the camera's writes of the engine's doorbell; any value rings it.
  class Notifier final : public Device {
   public:
    explicit Notifier(CameraEngine& owner) : owner_(owner) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    CameraEngine& owner_;
  };

  CameraBoard& camera_;
  CameraClient client_;
  Line line_;
  Notifier notifier_{*this};
  std::optional<PeerRing> to_camera_, from_camera_;
  /// The camera's blocks mapped here, by handle.
  std::map<uint32_t, HostMemory::Block> mapped_;
  /// The camera's requests not answered by a late answer of the engine's yet: their headers.
  std::vector<vrn::wire::BusHeader> requests_;
  uint32_t sequence_ = 0;
  /// Whether a bent word of the ring header awaits its mend: nothing is written meanwhile.
  bool mending_ = false;
  /// Counts the host's layouts of the rings.
  unsigned layout_ = 0;
};

}  // namespace rig
