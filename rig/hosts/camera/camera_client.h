// The host driver's side of the camera's command set.
#pragma once

#include <cstdint>

#include "q6isp/wire/command.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {

class CameraClient {
 public:
  using Status = q6isp::wire::Status;

  template <typename Record>
  struct Answer {
    Status status;
    uint32_t length;  ///< As the firmware gave it.
    Record record;
  };

  explicit CameraClient(VrnHost& host) : host_(host) {}

  /// Waits until the controller has reported that it is powered on.
  void AwaitReady() { host_.AwaitLog("[ISP] CTRL READY\n"); }

  /// Sends `record` as command `id`, asks for all of it back, and waits for the answer.
  template <typename Record = q6isp::wire::CommandHeader>
  Answer<Record> Call(uint16_t id, const Record& record = {}) {
    const VrnHost::Reply reply = host_.Call("IO", Encode(id, record), sizeof(Record));
    return {HeaderOf(reply).status, reply.slot.length, *base::Load<Record>(reply.record)};
  }

  /// The bytes of `record` with a fresh header.
  template <typename Record>
  std::vector<std::byte> Encode(uint16_t id, const Record& record) {
    const auto source = base::BytesOf(record);
    std::vector<std::byte> bytes(source.begin(), source.end());
    (void)base::Store(bytes, q6isp::wire::CommandHeader{++last_sequence_, id, kUnanswered});
    return bytes;
  }

  static q6isp::wire::CommandHeader HeaderOf(const VrnHost::Reply& reply) {
    return *base::Load<q6isp::wire::CommandHeader>(reply.record);
  }

 private:
  /// No status of the firmware's, so that one it forgets to write shows.
  static constexpr Status kUnanswered{0xFFFF};

  VrnHost& host_;
  uint32_t last_sequence_ = 0;
};

}  // namespace rig
