// The host's side of endpoint 0.
#include "rig/hosts/kernel/management_host.h"

#include <cinttypes>

#include "rig/board/failure.h"
#include "rig/hosts/kernel/host_buffers.h"

namespace rig {

using namespace kernel::wire::management;
using kernel::wire::kManagementEndpoint;

ManagementHost::ManagementHost(MailboxLink& link) : link_(link) {
  link_.Listen(kManagementEndpoint, [this](uint64_t word) { OnWord(word); });
}

void ManagementHost::Send(Type type, uint64_t payload) {
  link_.Send(kManagementEndpoint, TypedWord(type, payload));
}

void ManagementHost::OnWord(uint64_t word) {
  const uint64_t payload = kernel::wire::message::kPayload.in(word);
  switch (kernel::wire::message::kType.as<Type>(word)) {
    case Type::kHello:
      return OnHello(word);
    case Type::kEndpointMap:
      announced_endpoints_ = payload;
      return Send(Type::kEndpointMap, payload & settings_.endpoints_to_start);
    case Type::kPowerReached:
      return OnPowerReached(static_cast<PowerValue>(payload));
    case Type::kHostPower:
      host_power_acknowledged_ = static_cast<PowerValue>(payload) == host_power_sent_;
      return;
    case Type::kPingReply:
      ping_reply_ = payload;
      return;
    default:
      Fail("the firmware sent 0x%016" PRIx64 " on the management endpoint", word);
  }
}

void ManagementHost::OnHello(uint64_t word) {
  if (hello::kLowestVersion.in(word) > kVersion || hello::kHighestVersion.in(word) < kVersion) {
    Fail("the firmware's hello 0x%016" PRIx64 " does not offer version %u", word, kVersion);
  }
  ++hello_count_;
  power_ = PowerValue::kOff;
  owes_hello_reply_ = true;
  if (settings_.answers_hello) AnswerHello();
}

void ManagementHost::AnswerHello() {
  settings_.answers_hello = true;
  if (!std::exchange(owes_hello_reply_, false)) return;
  Send(Type::kHelloReply, hello_reply::kChosenVersion.of(settings_.version) |
                              hello_reply::kHostFlags.of(settings_.host_flags));
}

void ManagementHost::OnPowerReached(PowerValue value) {
  power_ = value;
  ++power_acknowledgements_;
  if (value == PowerValue::kOff) Reset();
  if (value == PowerValue::kOn && !host_power_sent_ && settings_.reports_running) {
    SendHostPower(PowerValue::kOn);
  }
}

void ManagementHost::SendHostPower(PowerValue value) {
  host_power_sent_ = value;
  host_power_acknowledged_ = false;
  Send(Type::kHostPower, std::to_underlying(value));
}

bool ManagementHost::is_running() const {
  return power_ == PowerValue::kOn && (!host_power_sent_ || host_power_acknowledged_);
}

void ManagementHost::AwaitRunning(Duration limit) {
  link_.board().RunUntil([this] { return is_running(); }, limit, "the co-processor's power-up");
}

void ManagementHost::RequestPower(PowerValue value, Duration limit) {
  const unsigned before = power_acknowledgements_;
  Send(Type::kPowerRequest, std::to_underlying(value));
  link_.board().RunUntil([&] { return power_acknowledgements_ != before; }, limit,
                         "the acknowledgement of a power request");
  if (power_ != value) {
    Fail("asked for power value %#x, the firmware reached %#x", std::to_underlying(value),
         std::to_underlying(power_));
  }
}

void ManagementHost::ReportHostPower(PowerValue value, Duration limit) {
  SendHostPower(value);
  link_.board().RunUntil([this] { return host_power_acknowledged_; }, limit,
                         "the acknowledgement of the host's power state");
}

void ManagementHost::Ping(uint32_t value, Duration limit) {
  ping_reply_.reset();
  Send(Type::kPing, value);
  link_.board().RunUntil([this] { return ping_reply_.has_value(); }, limit, "a ping's reply");
  if (*ping_reply_ != value) Fail("ping %#x was answered with %#" PRIx64, value, *ping_reply_);
}

void ManagementHost::TakePowerHold() { Send(Type::kPowerHold, kTakeHold); }

void ManagementHost::ReleasePowerHold() { Send(Type::kPowerHold, kReleaseHold); }

void ManagementHost::StartEndpoint(uint32_t endpoint) {
  SendEndpointControl(endpoint, endpoint_control::kStart);
}

void ManagementHost::StopEndpoint(uint32_t endpoint) {
  SendEndpointControl(endpoint, endpoint_control::kStop);
}

void ManagementHost::SendEndpointControl(uint32_t endpoint, uint32_t operation) {
  Send(Type::kEndpointControl,
       endpoint_control::kHandle.of(endpoint) | endpoint_control::kOperation.of(operation));
}

void ManagementHost::Reset() {
  power_ = PowerValue::kOff;
  owes_hello_reply_ = false;
  host_power_sent_.reset();
  host_power_acknowledged_ = false;
}

}  // namespace rig
