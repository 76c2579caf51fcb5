#include "rig/hosts/vrn/host_channel.h"

#include <utility>

namespace rig {

namespace wire = vrn::wire;
using wire::slot_flags::kInitiator;

HostChannel::HostChannel(HostMemory& memory, const wire::vrnIOPChannelDescriptor& descriptor,
                         std::function<void()> ring_doorbell)
    : memory_(memory), descriptor_(descriptor), ring_doorbell_(std::move(ring_doorbell)) {
  if (!HostRequests()) return;
  for (uint32_t i = 0; i < descriptor_.slot_count; ++i) {
    memory_.Write(SlotAddress(i), Slot{.address = kInitiator});
  }
}

bool HostChannel::HostRequests() const {
  return descriptor_.type == wire::CChannelManagerType::kResponder;
}

uint32_t HostChannel::SlotAddress(uint64_t number) const {
  return descriptor_.ring_address +
         number % descriptor_.slot_count * sizeof(wire::vrnIOPMessageEntry);
}

std::optional<Slot> HostChannel::Take(uint64_t number) {
  const auto entry = memory_.Read<wire::vrnIOPMessageEntry>(SlotAddress(number));
  const bool initiator_owns = entry.address & kInitiator;
  if (initiator_owns != HostRequests()) return std::nullopt;
  return Slot{entry.address & ~wire::slot_flags::kAll, entry.length, entry.argument};
}

// The image does not run meanwhile, so the order of the words does not matter.
void HostChannel::HandOver(uint64_t number, const Slot& slot) {
  const uint32_t owner = HostRequests() ? 0 : kInitiator;
  memory_.Write(SlotAddress(number), Slot{slot.address | owner, slot.length, slot.argument});
}

void HostChannel::Send(const Slot& request, AnswerHandler on_answer) {
  backlog_.push_back({request, std::move(on_answer)});
  SendBacklog();
}

void HostChannel::Serve(Server server) {
  server_ = std::move(server);
  Poll();
}

void HostChannel::Poll() {
  if (HostRequests()) {
    CollectAnswers();
    SendBacklog();
  } else {
    ServeRequests();
  }
}

void HostChannel::CollectAnswers() {
  while (!awaited_.empty()) {
    const std::optional<Slot> answer = Take(completed_);
    if (!answer) return;
    const AnswerHandler handler = std::move(awaited_.front());
    awaited_.pop_front();
    ++completed_;
    if (handler) handler(*answer);
  }
}

void HostChannel::SendBacklog() {
  while (!backlog_.empty() && awaited_.size() < descriptor_.slot_count) {
    HandOver(completed_ + awaited_.size(), backlog_.front().slot);
    awaited_.push_back(std::move(backlog_.front().on_answer));
    backlog_.pop_front();
    ring_doorbell_();
  }
}

void HostChannel::ServeRequests() {
  const bool one_way = descriptor_.type == wire::CChannelManagerType::kOneWay;
  while (server_) {
    const std::optional<Slot> request = Take(completed_);
    if (!request) return;
    const std::optional<Slot> answer = server_(*request);
    if (!answer) return;
    HandOver(completed_++, one_way ? Slot{} : *answer);
    if (!one_way) ring_doorbell_();
  }
}

}  // namespace rig
