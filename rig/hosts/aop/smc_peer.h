// The system management controller as the hub's "smc" endpoint meets it: it reads the hub's key
// requests from the ring the hub writes when its doorbell is rung, keeps its keys, answers on the
// other ring and raises its line towards the hub. A scenario sends its events and can make it fail
// a request or stay silent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/kernel/wrapper.h"

namespace rig {

class SmcPeer : public Storage {
 public:
  /// The external line of its doorbell towards the hub.
  static constexpr uint32_t kInterruptLine = 23;

  struct Request {
    uint16_t type;  ///< 32 for a key request, 33 for an acknowledgement.
    uint16_t sequence;
    bool write;
    uint32_t key;
    std::vector<std::byte> value;
  };

  SmcPeer(Board& board, Wrapper& wrapper);

  /// Where the hub's endpoint lies: the hub writes `transmit` and reads `receive`. Messages to the
  /// hub carry `key`, the index of its "smc" service.
  void Place(uint64_t transmit, uint32_t transmit_size, uint64_t receive, uint32_t receive_size,
             uint32_t key);
  bool placed() const { return key_ != 0; }

  /// Events: "endpoint ready", charger information, a power notice.
  void AnnounceReady();
  void SendCharger(uint64_t first, uint64_t second, uint8_t charge_path, size_t length = 17);
  void SendPowerNotice(uint16_t kind, uint8_t state);
  /// A request of the controller's own to the "smc" service: a u32 0, then `input`.
  void SendRequest(uint16_t opcode, std::span<const std::byte> input);
  /// The status of each reply that the hub sent to those requests.
  const std::vector<uint32_t>& hub_replies() const { return hub_replies_; }

  std::optional<uint32_t> KeyValue32(uint32_t key) const;
  /// The result byte of later replies; 0 is success.
  void set_result(uint8_t result) { result_ = result; }
  /// While silent, requests are taken but not answered.
  void set_silent(bool silent) { silent_ = silent; }

  const std::vector<Request>& requests() const { return requests_; }
  unsigned doorbells() const { return doorbells_; }

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Serve();
  void Take(const Request& request);
  void SendToHub(uint16_t type, uint8_t report_class, uint16_t sequence,
                 std::span<const std::byte> payload);

  Board& board_;
  Wrapper& wrapper_;
  uint64_t transmit_ = 0, receive_ = 0;
  uint32_t transmit_size_ = 0, receive_size_ = 0;
  uint32_t key_ = 0;
  uint16_t messages_ = 0;
  uint16_t requests_sent_ = 0;
  std::map<uint32_t, std::vector<std::byte>> keys_;
  std::vector<Request> requests_;
  std::vector<uint32_t> hub_replies_;
  uint8_t result_ = 0;
  bool silent_ = false;
  unsigned doorbells_ = 0;
};

}  // namespace rig
