// The management endpoint.
//
// Power requests and endpoint starts only record something, and are done in the receive interrupt.
// Whatever needs an answer waits for the endpoint work loop. The power thread drives the handshake.
#include "kernel/endpoints/management.h"

#include <algorithm>
#include <atomic>

#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/core/thread.h"
#include "kernel/endpoints/route.h"
#include "kernel/endpoints/system_endpoints.h"
#include "kernel/power_callback.h"
#include "kernel/wire/management.h"

namespace kernel {
namespace {

using namespace wire::management;

constexpr uint32_t kRoute = 0;

struct PowerEncoding {
  PowerState state;
  PowerValue value;
};
constexpr PowerEncoding kPowerEncodings[] = {
    {PowerState::kOff, PowerValue::kOff},
    {PowerState::kSleep, PowerValue::kSleep},
    {PowerState::kHibernate, PowerValue::kHibernate},
    {PowerState::kRetainedHibernate, PowerValue::kRetainedHibernate},
    {PowerState::kRetainedSleep, PowerValue::kRetainedSleep},
    {PowerState::kQuiesced, PowerValue::kQuiesced},
    {PowerState::kRunning, PowerValue::kOn},
};

uint64_t EncodePower(PowerState state) {
  const auto* row = std::ranges::find(kPowerEncodings, state, &PowerEncoding::state);
  return std::to_underlying(row != std::end(kPowerEncodings) ? row->value : PowerValue::kOff);
}

PowerState DecodePower(uint64_t message) {
  auto level = power_value::kLevel.as<PowerValue>(message);
  if (level == PowerValue{power_value::kSleepAlias}) level = PowerValue::kSleep;
  if (power_value::kRetained.in(message)) {
    if (level == PowerValue::kSleep) level = PowerValue::kRetainedSleep;
    if (level == PowerValue::kHibernate) level = PowerValue::kRetainedHibernate;
  }
  const auto* row = std::ranges::find(kPowerEncodings, level, &PowerEncoding::value);
  return row != std::end(kPowerEncodings) ? row->state : PowerState::kUnknown;
}

void ControlEndpoint(uint64_t message) {
  const mrl_endpoint_handle handle(endpoint_control::kHandle.in(message));
  const uint64_t operation = endpoint_control::kOperation.in(message);
  if (operation == endpoint_control::kStart) _mrl_mbi_endpoint_notify(handle);
  if (operation == endpoint_control::kStop) _mrl_mbi_endpoint_close(handle);
}

void RequestPowerState(PowerState state) {
  if (state != PowerState::kUnknown) _mrl_power_request_state(state);
}

void ReportHostState(PowerState state) {
  if (state == _mrl_power_host_state_requested()) {
    MRL_abort("Invalid AP power: %d\n", static_cast<int>(state));
  }
  _mrl_power_report_host_state(state);
}

class Management {
 public:
  MRL_status SetUp() {
    MRL_TRY(server_.Start());
    MRL_TRY(RegisterPowerCallback<&Management::OnPowerChange>(this));
    exists_ = true;
    return MRL_ST_OK;
  }

  /// Keeps trying while the FIFO is full.
  MRL_status Acknowledge(Type type, PowerState state, base::Micros timeout) const {
    if (!exists_) return MRL_ST_NOT_INITIALIZED;
    const uint64_t message = MakeMessage(type, EncodePower(state));
    MRL_status status;
    while ((status = server_.Send(message, timeout)) == MRL_ST_FULL) hal::relax();
    return status;
  }

  void NoteHostRunning() {
    host_running_ = true;
    _mrl_thread_wakeup_all(&host_running_);
  }
  void WaitForHost() const {
    ParkUntil(&host_running_, [this] { return host_running_.load(); });
  }

  bool is_established() const { return state_ == State::kEstablished; }
  void WaitUntilEstablished() const {
    ParkUntil(this, [this] { return is_established(); });
  }

  uint32_t host_flags() const { return host_flags_; }

  bool Intercept(uint64_t message);
  void Handle(uint64_t message);

 private:
  enum class State : uint32_t {
    kDisconnected = 1,
    kHelloSent = 2,
    kVersionAgreed = 3,
    kEstablished = 4,
    kVersionRefused = 4096,
  };

  static Route& route() { return *mbi_routes[kRoute]; }

  void SetState(State state) {
    state_ = state;
    _mrl_thread_wakeup_all(this);
  }

  MRL_status mrl_mgmt_message_handler(uint64_t message);
  MRL_status OnHelloReply(uint64_t message);
  void StartEndpoints(uint64_t bitmap);
  void OnPowerChange(PowerState from, PowerState to);
  void Connect();
  void Disconnect(PowerState to);

  EndpointServer<Management> server_{this, {kRoute, wire::kManagementEndpoint}};
  std::atomic<State> state_ = State::kDisconnected;
  std::atomic<bool> host_running_ = false;
  bool exists_ = false;
  uint32_t host_flags_ = 0;
  // For whoever examines a stopped system.
  uint32_t last_hello_reply_ = 0;
  PowerState power_state_ = PowerState::kOff;
};

constinit Management management_endpoint;

bool Management::Intercept(uint64_t message) {
  switch (wire::message::kType.as<Type>(message)) {
    case Type::kEndpointControl:
      ControlEndpoint(message);
      return true;
    case Type::kPowerRequest:
      RequestPowerState(DecodePower(message));
      return true;
    case Type::kPowerHold:
      _mrl_power_hold_update(kValue.in(message) == kTakeHold);
      return true;
    case Type::kHostPower:
      ReportHostState(DecodePower(message));
      return true;
    case Type::kNone:
    case Type::kPowerReached:
    case Type::kPadding:
      return true;
    default:
      return false;
  }
}

void Management::Handle(uint64_t message) {
  const MRL_status status = mrl_mgmt_message_handler(message);
  if (MRL_ST_IS_ERROR(status)) {
    MRL_abort("MGMT msg=0x%llx st=%x\n", static_cast<unsigned long long>(message), status);
  }
}

MRL_status Management::mrl_mgmt_message_handler(uint64_t message) {
  switch (wire::message::kType.as<Type>(message)) {
    case Type::kHelloReply:
      return OnHelloReply(message);
    case Type::kPing:
      return server_.Send(MakeMessage(Type::kPingReply, kValue.in(message)));
    case Type::kEndpointMap:
      StartEndpoints(wire::message::kPayload.in(message));
      SetState(State::kEstablished);
      return MRL_ST_OK;
    case Type::kPingReply:
      return MRL_ST_BAD_REQUEST;
    default:
      return MRL_ST_NOT_SUPPORTED;
  }
}

MRL_status Management::OnHelloReply(uint64_t message) {
  last_hello_reply_ = kValue.in(message);
  if (hello_reply::kChosenVersion.in(message) != kVersion) {
    host_flags_ = 0;
    SetState(State::kVersionRefused);
    return MRL_ST_NOT_SUPPORTED;
  }
  host_flags_ = hello_reply::kHostFlags.in(message);
  SetState(State::kVersionAgreed);
  return server_.Send(MakeMessage(Type::kEndpointMap, route().endpoint_bitmap()));
}

void Management::StartEndpoints(uint64_t bitmap) {
  for (const unsigned number : base::SetBits(bitmap)) {
    if (number != wire::kManagementEndpoint)
      _mrl_mbi_endpoint_notify(mrl_endpoint_handle(kRoute, number));
  }
}

void Management::OnPowerChange(PowerState from, PowerState to) {
  if (from == to) return;
  if (to == PowerState::kRunning) {
    Connect();
  } else if (from == PowerState::kRunning) {
    host_running_ = false;
    if (IsDeep(to) || to == PowerState::kQuiesced) Disconnect(to);
  }
  power_state_ = to;
}

void Management::Connect() {
  if (_mrl_mbi_route_set_enabled(kRoute, false) == MRL_ST_OK) {
    _mrl_mbi_route_set_enabled(kRoute, true);
  }
  _mrl_mbi_endpoint_notify({kRoute, wire::kManagementEndpoint});
  if (is_established()) return;

  route().FlushInbox();
  state_ = State::kHelloSent;
  server_.Send(MakeMessage(Type::kHello, hello::kLowestVersion.of(kLowestSupportedVersion) |
                                             hello::kHighestVersion.of(kVersion)));
  WaitUntilEstablished();
}

void Management::Disconnect(PowerState to) {
  state_ = State::kDisconnected;
  last_hello_reply_ = 0;
  host_flags_ = 0;
  for (uint32_t number = 1; number <= route().highest_endpoint(); ++number) {
    _mrl_mbi_endpoint_close(mrl_endpoint_handle(kRoute, number));
  }
  // The crash buffer stays, so a crash on the way down or up can still be reported.
  if (KeepsBuffersAsleep(to)) _mrl_mbi_endpoint_notify({kRoute, wire::kCrashLogEndpoint});
}

}  // namespace

MRL_status SetUpManagementEndpoint() { return management_endpoint.SetUp(); }

bool IsConnectedToHost() { return management_endpoint.is_established(); }

}  // namespace kernel

using kernel::management_endpoint;
using kernel::PowerState;
using kernel::wire::management::Type;

MRL_status MRL_platform_ack_local_power_state(PowerState state) {
  const base::Micros timeout = state == PowerState::kRunning ? MRL_WAIT_FOREVER : MRL_NO_WAIT;
  return management_endpoint.Acknowledge(Type::kPowerReached, state, timeout);
}

MRL_status MRL_platform_ack_remote_power_state(PowerState state) {
  MRL_TRY(management_endpoint.Acknowledge(Type::kHostPower, state, MRL_WAIT_FOREVER));
  if (state == PowerState::kRunning) management_endpoint.NoteHostRunning();
  return MRL_ST_OK;
}

void MRL_mgmt_wait_for_services() { management_endpoint.WaitUntilEstablished(); }

void MRL_mgmt_wait_for_host() { management_endpoint.WaitForHost(); }

uint32_t MRL_mgmt_host_flags() { return management_endpoint.host_flags(); }
