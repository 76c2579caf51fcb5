// The host's side of endpoint 0. It answers every hello by itself, starts the endpoints, and
// reports itself running once the co-processor first is.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/wire/management.h"
#include "rig/hosts/kernel/mailbox_link.h"

namespace rig {

using PowerValue = kernel::wire::management::PowerValue;

class ManagementHost {
 public:
  struct Settings {
    bool answers_hello = true;
    uint32_t version = kernel::wire::management::kVersion;
    uint32_t host_flags = 0;
    /// Of those that the firmware announces, the endpoints to start.
    uint64_t endpoints_to_start = UINT64_MAX;
    bool reports_running = true;
  };

  explicit ManagementHost(MailboxLink& link);

  /// May be changed at any time.
  Settings& settings() { return settings_; }

  /// Answers the hello that `answers_hello` held back, and all later ones.
  void AnswerHello();

  // These wait for the firmware's answer.

  /// Until the co-processor runs and, if it is to be told so, knows that the host does.
  void AwaitRunning(Duration limit = kReplyLimit);
  /// From a sleep state the co-processor comes back by a restart, not by this.
  void RequestPower(PowerValue value, Duration limit = kReplyLimit);
  void ReportHostPower(PowerValue value, Duration limit = kReplyLimit);
  /// The run fails unless the value comes back.
  void Ping(uint32_t value = 0, Duration limit = kReplyLimit);

  // These have no answer.
  void TakePowerHold();
  void ReleasePowerHold();
  void StartEndpoint(uint32_t endpoint);
  void StopEndpoint(uint32_t endpoint);

  uint64_t announced_endpoints() const { return announced_endpoints_; }
  unsigned hello_count() const { return hello_count_; }
  /// As last acknowledged; off from a hello until the power-up is complete.
  PowerValue power() const { return power_; }
  bool is_running() const;

  /// The next hello is that of a firmware that knows nothing of this host.
  void Reset();

 private:
  using Type = kernel::wire::management::Type;

  void OnWord(uint64_t word);
  void OnHello(uint64_t word);
  void OnPowerReached(PowerValue value);
  void SendHostPower(PowerValue value);
  void SendEndpointControl(uint32_t endpoint, uint32_t operation);
  void Send(Type type, uint64_t payload);

  MailboxLink& link_;
  Settings settings_;
  uint64_t announced_endpoints_ = 0;
  unsigned hello_count_ = 0;
  bool owes_hello_reply_ = false;
  PowerValue power_ = PowerValue::kOff;
  unsigned power_acknowledgements_ = 0;
  std::optional<PowerValue> host_power_sent_;
  bool host_power_acknowledged_ = false;
  std::optional<uint64_t> ping_reply_;
};

}  // namespace rig
