// The host driver's side of the camera's command set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

  // Channel commands: a record whose word at byte 8 names the channel (sCIspControllerCmdHdrCh).

  /// The channel word: the channel in bits 0-15, the mask of further channels in bits 16-30 (bit
  /// 16 + n for channel n), the master bit 31.
  static constexpr uint32_t ChannelWord(uint32_t channel, uint32_t mask = 0, bool master = false) {
    using Header = q6isp::wire::sCIspControllerCmdHdrCh;
    return static_cast<uint32_t>(Header::kChannel.of(channel) | Header::kChannelMask.of(mask) |
                                 Header::kMaster.of(master));
  }
  /// The mask bit of channel `channel` in a channel word's bits 16-30.
  static constexpr uint32_t MaskOf(uint32_t channel) { return 1u << channel; }

  /// A channel command as the host sends it and reads it back: the status (u16 at 6), the reply's
  /// length, and every byte of the reply.
  struct ChannelAnswer {
    Status status;
    uint32_t length;
    std::vector<std::byte> bytes;

    /// The field of type T at byte `offset` of the reply (0 past its end).
    template <typename T>
    T At(size_t offset) const {
      T value{};
      if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
      return value;
    }
    /// The reply as `Record`, zeros past its end.
    template <typename Record>
    Record As() const {
      Record record{};
      std::memcpy(&record, bytes.data(),
                  bytes.size() < sizeof(Record) ? bytes.size() : sizeof(Record));
      return record;
    }
  };

  /// Sends the first `length` bytes of `record` (all of it by default) as channel command `id` on
  /// the channel word `word`, asks for as many back, and waits for the answer.
  template <typename Record>
  ChannelAnswer Channel(uint16_t id, uint32_t word, const Record& record,
                        size_t length = sizeof(Record)) {
    std::vector<std::byte> bytes = Encode(id, record);
    bytes.resize(length < sizeof(q6isp::wire::sCIspControllerCmdHdrCh)
                     ? sizeof(q6isp::wire::sCIspControllerCmdHdrCh)
                     : length);
    const base::Le<uint32_t> channel{word};
    std::memcpy(bytes.data() + offsetof(q6isp::wire::sCIspControllerCmdHdrCh, channel), &channel,
                sizeof(channel));
    const VrnHost::Reply reply = host_.Call("IO", bytes, static_cast<uint32_t>(bytes.size()));
    return {HeaderOf(reply).status, reply.slot.length, reply.record};
  }
  /// A channel command with no arguments of its own.
  ChannelAnswer Channel(uint16_t id, uint32_t word) {
    return Channel(id, word, q6isp::wire::sCIspControllerCmdHdrCh{});
  }

 private:
  /// No status of the firmware's, so that one it forgets to write shows.
  static constexpr Status kUnanswered{0xFFFF};

  VrnHost& host_;
  uint32_t last_sequence_ = 0;
};

}  // namespace rig
