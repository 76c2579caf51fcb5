// The host's driver of the sensor hub's endpoints 6 to 25: for each, the handshake that places its
// rings, its doorbells, the host's sleep and wake, requests to the services behind it, and the
// reports that they send.
//
//   AopHost hub(coprocessor.host());
//   coprocessor.Boot();
//   hub.AwaitEndpoints();
//   const AopHost::Reply echo = hub.Call("misc", 0, 0, bytes);
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rig/hosts/aop/host_ring.h"
#include "rig/hosts/kernel/kernel_host.h"

namespace rig {

class AopHost {
 public:
  struct Report {
    uint32_t key = 0;  ///< Of the sending service on its endpoint.
    uint16_t type = 0;
    uint8_t report_class = 0;
    uint8_t flags = 0;  ///< The report header's.
    uint16_t argument = 0;
    uint64_t timestamp = 0;
    std::vector<std::byte> payload;
  };
  struct Reply {
    uint32_t status = 0;
    std::vector<std::byte> payload;
  };
  struct Endpoint {
    uint32_t number = 0;
    std::string name;
    bool ready = false;
    HostBuffer allocation;
    HostRing outbound;  ///< The hub writes it.
    HostRing inbound;   ///< The host writes it.
    uint64_t batch_size = 0;
    HostRing batch;  ///< The hub writes it, for the host to read when it likes.
    std::deque<Report> reports;
    std::vector<uint64_t> doorbells;  ///< Their reasons, in order.
    unsigned host_on_acks = 0;
    unsigned host_off_acks = 0;
    unsigned unexpected_words = 0;
    uint16_t sequence = 0;
    uint16_t messages = 0;
  };

  explicit AopHost(KernelHost& host);

  /// Forgets every endpoint's state, as a freshly loaded image needs.
  void Reset();
  void AwaitEndpoints(Duration limit = 20s);
  size_t ready_count() const;
  Endpoint& endpoint(std::string_view name);

  /// A request of class 1 to the service with `key`, and its reply.
  Reply Call(std::string_view endpoint, uint32_t key, uint16_t opcode,
             std::span<const std::byte> input = {}, Duration limit = kReplyLimit);
  /// A request whose input and reply lie in host memory, for replies of more than 228 bytes; the
  /// reply's payload is what the hub wrote there.
  Reply CallShared(std::string_view endpoint, uint32_t key, uint16_t opcode,
                   std::span<const std::byte> input, uint32_t reply_size,
                   Duration limit = kReplyLimit);
  Reply SetProperty(std::string_view endpoint, uint32_t key, uint32_t property,
                    std::span<const std::byte> value);
  Reply GetProperty(std::string_view endpoint, uint32_t key, uint32_t property);
  /// Writes a message as it stands into the inbound ring and rings the doorbell.
  void SendMessage(std::string_view endpoint, uint32_t key, std::span<const std::byte> message);
  /// Builds a message of one record.
  std::vector<std::byte> Message(Endpoint& endpoint, uint8_t report_class, uint16_t type,
                                 uint16_t argument, std::span<const std::byte> payload);

  /// The host goes to sleep, or wakes, on one endpoint; both wait for the acknowledgement.
  void HostOff(std::string_view endpoint);
  void HostOn(std::string_view endpoint);

  /// The reports received so far that are not replies, oldest first; they are forgotten.
  std::vector<Report> TakeReports(std::string_view endpoint);
  /// The reports in the endpoint's batch ring, oldest first; they are taken out of it.
  std::vector<Report> TakeBatch(std::string_view endpoint);
  /// Waits for a report of that type.
  Report AwaitReport(std::string_view endpoint, uint16_t type, Duration limit = kReplyLimit);

 private:
  void OnWord(Endpoint& endpoint, uint64_t word);
  void Allocate(Endpoint& endpoint, uint64_t word);
  void Place(Endpoint& endpoint, uint64_t word);
  void Drain(Endpoint& endpoint);
  Reply AwaitReply(Endpoint& endpoint, uint16_t opcode, uint16_t sequence, Duration limit);
  void Parse(Endpoint& endpoint, const HostRing::Record& record);

  KernelHost& host_;
  std::map<uint32_t, Endpoint> endpoints_;
};

}  // namespace rig
