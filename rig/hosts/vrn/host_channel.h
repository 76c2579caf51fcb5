// The host's end of one channel. It counts the messages that have passed each way; the slot of
// message n is n modulo the ring's size.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "rig/hosts/vrn/host_memory.h"
#include "vrn/wire/channel.h"

namespace rig {

/// The three words of a slot, without the ownership bits.
struct Slot {
  uint32_t address = 0;
  uint32_t length = 0;
  uint32_t argument = 0;

  friend bool operator==(const Slot&, const Slot&) = default;
};

class HostChannel {
 public:
  using AnswerHandler = std::function<void(const Slot& answer)>;
  /// Answers a request of the image. On a one-way channel the answer is not used. No answer yet
  /// holds the request, and those behind it, until a later poll offers it again.
  using Server = std::function<std::optional<Slot>(const Slot& request)>;

  /// Initialises the ring if the host is the one that sends requests on it.
  HostChannel(HostMemory& memory, const vrn::wire::vrnIOPChannelDescriptor& descriptor,
              std::function<void()> ring_doorbell);

  const vrn::wire::vrnIOPChannelDescriptor& descriptor() const { return descriptor_; }

  /// A request waits in the host while the ring is full.
  void Send(const Slot& request, AnswerHandler on_answer = {});
  /// Requests in the ring that the image has not answered.
  size_t in_flight() const { return awaited_.size(); }
  bool idle() const { return awaited_.empty() && backlog_.empty(); }

  /// Without a server, what the image sends stays in the ring. A new one sees that at once.
  void Serve(Server server);

  /// Deals with all that the image has handed over.
  void Poll();

 private:
  struct Request {
    Slot slot;
    AnswerHandler on_answer;
  };

  bool HostRequests() const;
  uint32_t SlotAddress(uint64_t number) const;
  std::optional<Slot> Take(uint64_t number);
  void HandOver(uint64_t number, const Slot& slot);
  void CollectAnswers();
  void SendBacklog();
  void ServeRequests();

  HostMemory& memory_;
  const vrn::wire::vrnIOPChannelDescriptor descriptor_;
  const std::function<void()> ring_doorbell_;
  uint64_t completed_ = 0;
  std::deque<AnswerHandler> awaited_;
  std::deque<Request> backlog_;
  Server server_;
};

}  // namespace rig
