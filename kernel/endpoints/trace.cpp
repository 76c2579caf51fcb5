// The trace device: endpoint 3, through which the host sets the ring up and drains it.
#include "kernel/endpoints/trace.h"

#include <algorithm>
#include <atomic>

#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "kernel/core/heap.h"
#include "kernel/core/thread.h"
#include "kernel/dev/device.h"
#include "kernel/endpoints/shared_buffer.h"
#include "kernel/endpoints/system_endpoints.h"
#include "kernel/endpoints/trace_ring.h"
#include "kernel/interrupts.h"
#include "kernel/power_callback.h"

namespace kernel {
namespace {

using namespace wire::trace;

constexpr mrl_dev_operation MRL_TRACE_NOTIFY = 12;

/// What a call for attention answers when the caller's context cannot wake the work loop.
constexpr MRL_status kNotSignalled{2};

constinit TraceRing ring;

std::span<Record> AsRecords(std::span<std::byte> bytes) {
  return {reinterpret_cast<Record*>(bytes.data()), bytes.size() / sizeof(Record)};
}

/// Checks a buffer that the image gave, or allocates one if it gave none.
MRL_status ProvideBuffer(std::span<std::byte>& buffer, size_t size) {
  if (buffer.empty()) {
    void* memory =
        aligned_alloc(own_ring::kPageSize, base::AlignUp<size_t>(size, own_ring::kPageSize));
    if (memory == nullptr) return MRL_ST_NO_MEMORY;
    buffer = {static_cast<std::byte*>(memory), size};
  }
  if (!base::IsAligned<uintptr_t>(reinterpret_cast<uintptr_t>(buffer.data()),
                                  own_ring::kPageSize)) {
    return MRL_ST_BAD_ALIGNMENT;
  }
  if (buffer.size() < size) return MRL_ST_TOO_SMALL;
  buffer = buffer.first(size);
  return MRL_ST_OK;
}

uint64_t PhysicalAddressOf(const void* memory) {
  return hal::BusAddressOf(memory).value_or(hal::BusAddress()).value();
}

class TraceDevice final : public mrl_device {
 public:
  constexpr TraceDevice() = default;

  [[gnu::noinline]] MRL_status CallForAttention();
  /// Whether a call for attention could tell the host anything.
  bool may_call_for_attention() const { return notifications_enabled_ && !notified_; }

  bool Intercept(uint64_t) { return false; }
  void Handle(uint64_t message);

 private:
  static size_t ring_size() { return ring.entries() * sizeof(Record); }

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  MRL_status Init(const mrl_trace_config& config);
  MRL_status CreateOwnBuffers(const mrl_trace_config& config);
  void OnPowerChange(PowerState from, PowerState to);
  void Suspend();

  void UseHostRing(hal::BusAddress address);
  void UseHostFilter(hal::BusAddress address);
  void UseFilter(std::span<const std::byte> filter);
  void AnswerQuery();
  void NoteHostCaughtUp();
  void NotifyIfNeeded();
  MRL_status Send(FirmwareType type, uint64_t payload);

  EndpointServer<TraceDevice> server_{this, wire::kTraceEndpoint};
  mrl_event_source attention_{.action = &OnAttention, .argument = this};
  static bool OnAttention(void* self) {
    static_cast<TraceDevice*>(self)->NotifyIfNeeded();
    return false;
  }

  std::span<std::byte> own_ring_;
  std::span<std::byte> own_filter_;
  SharedBuffer host_ring_;
  SharedBuffer host_filter_;
  std::span<const std::byte> filter_;
  uint32_t time_type_ = 0;
  uint32_t time_type_sent_ = 0;
  bool notifications_enabled_ = false;
  std::atomic<bool> suspended_ = false;
  std::atomic<bool> notified_ = false;  ///< The host owes a read index.
};

constinit TraceDevice trace_device;

MRL_status TraceDevice::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                  mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init(*argument.pointer<const mrl_trace_config>());
    case MRL_DEV_IDLE:
      Suspend();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      suspended_ = false;
      return _mrl_event_source_signal(&attention_);
    case MRL_TRACE_NOTIFY:
      return CallForAttention();
    default:
      return MRL_ST_BAD_REQUEST;
  }
}

MRL_status TraceDevice::Init(const mrl_trace_config& config) {
  if (config.ring_entries < 2 || config.ring_entries > own_ring::kRecordCount.max()) {
    return MRL_ST_BAD_ARGUMENT;
  }
  if (ring.entries() != 0) return MRL_ST_ALREADY_SET;
  ring.Configure(config);
  time_type_ = config.time_type;
  if (config.owns_buffers) MRL_TRY(CreateOwnBuffers(config));
  MRL_TRY(MRL_workloop_add_event_source(_mrl_mbi_workloop(), &attention_));
  MRL_TRY(server_.Start());
  return RegisterPowerCallback<&TraceDevice::OnPowerChange>(this);
}

MRL_status TraceDevice::CreateOwnBuffers(const mrl_trace_config& config) {
  own_ring_ = config.ring;
  own_filter_ = config.filter;
  MRL_TRY(ProvideBuffer(own_ring_, ring_size()));
  MRL_TRY(ProvideBuffer(own_filter_, kFilterSize));
  std::ranges::fill(own_filter_, std::byte{0xFF});
  MRL_cache_clean(own_filter_.data(), own_filter_.size());
  UseFilter(own_filter_);
  ring.SetRecords(AsRecords(own_ring_));
  return MRL_ST_OK;
}

MRL_status TraceDevice::CallForAttention() {
  if (ThreadsRunning() && MRL_arch_in_thread_context() && !MRL_are_interrupts_enabled()) {
    return kNotSignalled;
  }
  // While the host is behind, every event comes here; none has anything new to tell it.
  if (notified_ || !notifications_enabled_) return MRL_ST_OK;
  return _mrl_event_source_signal(&attention_);
}

void TraceDevice::OnPowerChange(PowerState from, PowerState to) {
  if (IsDeep(from) && to == PowerState::kRunning) Control(MRL_DEV_WAKE);
  if (from == PowerState::kRunning && IsDeep(to)) Control(MRL_DEV_IDLE);
}

void TraceDevice::Suspend() {
  GateGuard gate(*_mrl_mbi_workloop());
  suspended_ = true;
  GateRelease released(*_mrl_mbi_workloop());
  ParkUntil(this, [this] { return !notified_; });
}

void TraceDevice::Handle(uint64_t message) {
  const uint64_t payload = kPayload.in(message);
  switch (kType.as<HostType>(message)) {
    case HostType::kRing:
      UseHostRing(hal::BusAddress(payload));
      break;
    case HostType::kFilter:
      UseHostFilter(hal::BusAddress(payload));
      break;
    case HostType::kConsumed:
      if (ring.Consume(payload)) NoteHostCaughtUp();
      break;
    case HostType::kReset:
      ring.Reset();
      NoteHostCaughtUp();
      break;
    case HostType::kRecordingOff:
      ring.SetEnabled(false);
      break;
    case HostType::kRecordingOn:
      ring.SetEnabled(true);
      break;
    case HostType::kEnableNotifications:
      notifications_enabled_ = true;
      break;
    case HostType::kQuery:
      AnswerQuery();
      break;
    case HostType::kFilterChanged:
      MRL_cache_clean_invalidate(filter_.data(), filter_.size());
      break;
  }
  NotifyIfNeeded();
}

void TraceDevice::UseHostRing(hal::BusAddress address) {
  if (!base::IsAligned<uint64_t>(address.value(), alignof(Record))) return;
  ring.SetRecords({});
  const bool mapped = host_ring_.MapRemote({address, ring_size()}, mc::kAlwaysMapped) == MRL_ST_OK;
  ring.SetRecords(AsRecords(mapped ? host_ring_.bytes() : own_ring_));
  NoteHostCaughtUp();
}

void TraceDevice::UseHostFilter(hal::BusAddress address) {
  UseFilter(own_filter_);
  if (host_filter_.MapRemote({address, kFilterSize}, mc::kAlwaysMapped) == MRL_ST_OK) {
    UseFilter(host_filter_.bytes());
  }
}

void TraceDevice::UseFilter(std::span<const std::byte> filter) {
  filter_ = filter;
  ring.SetFilter(filter);
}

void TraceDevice::AnswerQuery() {
  if (own_ring_.empty()) {
    Send(FirmwareType::kRingWanted, ring.entries());
    return;
  }
  const uint64_t page = PhysicalAddressOf(own_ring_.data()) / own_ring::kPageSize;
  Send(FirmwareType::kOwnRing,
       own_ring::kPage.of(page) | own_ring::kRecordCount.of(ring.entries()));
  Send(FirmwareType::kOwnFilter, PhysicalAddressOf(own_filter_.data()));
}

void TraceDevice::NoteHostCaughtUp() {
  notified_ = false;
  _mrl_thread_wakeup_all(this);
}

void TraceDevice::NotifyIfNeeded() {
  if (!notifications_enabled_ || notified_ || suspended_ || !ring.needs_attention()) return;
  const uint32_t write_index = ring.write_index();
  MRL_cache_clean(ring.records().data(), ring.records().size_bytes());
  if (time_type_ != time_type_sent_ && Send(FirmwareType::kTimeType, time_type_) == MRL_ST_OK) {
    time_type_sent_ = time_type_;
  }
  notified_ = Send(FirmwareType::kAttention, write_index) == MRL_ST_OK;
}

/// Waits for room, but not for the endpoint to start: the host starts it through this work loop.
MRL_status TraceDevice::Send(FirmwareType type, uint64_t payload) {
  const uint64_t message = kType.of(type) | kPayload.of(payload);
  const MRL_status status = server_.Send(message, MRL_NO_WAIT);
  return status == MRL_ST_FULL ? server_.Send(message) : status;
}

}  // namespace
}  // namespace kernel

MRL_status MRL_trace_init(const mrl_trace_config& config) {
  return kernel::trace_device.Control(MRL_DEV_INIT, &config);
}

void MRL_trace_set_early_buffer(std::span<mrl_trace_record> records) {
  kernel::ring.SetEarlyBuffer(records);
}

void MRL_trace(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (kernel::ring.Record(code, {a, b, c, d}) && kernel::trace_device.may_call_for_attention()) {
    kernel::trace_device.CallForAttention();
  }
}
