// The host's power-management driver as far as the "pmp" endpoint goes: it hands over the shared
// region, reads the energy hub's page and exchanges the endpoint's words.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include "k4417pmp/wire/energy_hub.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/shared_region.h"
#include "rig/hosts/kernel/kernel_host.h"

namespace rig {

/// The periods that the host wants for its own subscriptions of ADC 0 and 1, in µs.
struct PmpPeriods {
  uint32_t hardware[2] = {1000, 1000};
  uint32_t software[2] = {10000, 10000};
};

/// A request of the performance manager: `a` and `b` are the code's two values.
constexpr uint64_t PerformanceRequest(k4417pmp::wire::performance::RequestCode code,
                                      uint32_t domain, uint32_t a, uint32_t b) {
  namespace request = k4417pmp::wire::performance::request;
  return k4417pmp::wire::WideWord(k4417pmp::wire::Type::kPerformance,
                                  request::kCode.of(static_cast<uint8_t>(code)) |
                                      request::kDomain.of(domain) | request::kValueA.of(a) |
                                      request::kValueB.of(b));
}
/// What the performance manager answers to `request` at once: the same word, one code above.
constexpr uint64_t PerformanceAnswer(uint64_t request) {
  namespace fields = k4417pmp::wire::performance::request;
  return fields::kCode.with(request, fields::kCode.in(request) + 1);
}

class PmpHost {
 public:
  explicit PmpHost(KernelHost& host);

  /// The firmware's hello, once it comes.
  uint64_t AwaitHello(Duration limit = kReplyLimit);
  /// Fills the shared region, names it, and answers the firmware's reply.
  uint64_t SetUp(const PmpPeriods& periods = {});

  /// Sends a request and answers its reply; the battery's sample notices that come meanwhile
  /// are counted and left out.
  uint64_t Call(uint64_t word, Duration limit = kReplyLimit);
  /// The battery's sample notices so far.
  uint64_t battery_notices() const { return battery_notices_; }
  void Send(uint64_t word) { host_.Send(k4417pmp::wire::kEndpoint, word); }
  /// The next word but the battery's notices. The run fails if none comes.
  uint64_t Receive(Duration limit = kReplyLimit);
  std::optional<uint64_t> TryReceive();

  const HostBuffer& region() const { return region_; }
  /// The energy hub's page as the host reads it in firmware memory; empty before the set-up.
  std::span<const std::byte> HubPage() const;
  /// A node's name, and the value of a u64 field of its, in the page.
  std::string NodeName(uint32_t node) const;
  uint64_t NodeEnergy(uint32_t node) const;

 private:
  KernelHost& host_;
  HostBuffer region_;
  uint64_t hub_page_ = 0;
  uint64_t battery_notices_ = 0;
  std::deque<uint64_t> words_;
};

}  // namespace rig
