// The I/O-reporting endpoint: the report buffer, its list of channels, and the talk with the host.
//
// The report lock guards buffer and list. Adding a channel also closes the endpoint work loop's
// gate (first), so that no refresh falls into an announcement.
#include "kernel/endpoints/ioreport.h"

#include <algorithm>
#include <atomic>

#include "base/wire.h"
#include "kernel/arch/cache.h"
#include "kernel/core/heap.h"
#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/thread.h"
#include "kernel/endpoints/ioreport_channel.h"
#include "kernel/endpoints/shared_buffer.h"
#include "kernel/endpoints/system_endpoints.h"
#include "kernel/image_config.h"
#include "kernel/power_callback.h"

namespace kernel {
namespace {

using namespace wire::ioreport;

class Reporter {
 public:
  MRL_status SetUp();
  MRL_status _mrl_ioreport_add_channel(const mrl_ioreport_descriptor& descriptor,
                                       const ReportSource& source);
  MRL_status SetNames(uint64_t id, uint32_t first_index, std::span<const char* const> names);

  bool Intercept(uint64_t message);
  void Handle(uint64_t message);

 private:
  Header& header() const { return *reinterpret_cast<Header*>(buffer_.bytes().data()); }

  MRL_status Publish(Type type);
  MRL_status AnnounceChannel();
  void OnPowerChange(PowerState from, PowerState to);
  void AcquireBuffer();
  void ReleaseBuffer();

  EndpointServer<Reporter> server_{this, wire::kIoReportEndpoint};
  mrl_lock lock_;
  SharedBuffer buffer_;
  size_t used_ = 0;
  uint32_t channel_count_ = 0;
  base::IntrusiveList<ReportChannel, &ReportChannel::link> channels_;
  std::atomic<uint64_t> buffer_reply_ = 0;
  mrl_semaphore buffer_replied_;
  std::atomic<bool> acknowledged_ = false;
};

constinit Reporter reporter;

MRL_status Reporter::SetUp() {
  MRL_TRY(MRL_semaphore_init(&buffer_replied_));
  MRL_TRY(server_.Start());
  return RegisterPowerCallback<&Reporter::OnPowerChange>(this);
}

MRL_status Reporter::_mrl_ioreport_add_channel(const mrl_ioreport_descriptor& descriptor,
                                               const ReportSource& source) {
  GateGuard gate(*_mrl_mbi_workloop());
  LockGuard guard(lock_);
  if (!buffer_) return MRL_ST_NOT_READY;
  const auto record = base::Slice(buffer_.bytes(), used_, source.record_size());
  if (!record) return MRL_ST_NO_MEMORY;
  auto* channel = new (std::nothrow) ReportChannel(descriptor, source, *record);
  if (channel == nullptr) return MRL_ST_NO_MEMORY;

  used_ += record->size();
  channels_.PushBack(*channel);
  channel->Refresh();
  header().channel_count = ++channel_count_;
  return AnnounceChannel();
}

MRL_status Reporter::SetNames(uint64_t id, uint32_t first_index,
                              std::span<const char* const> names) {
  LockGuard guard(lock_);
  if (!buffer_) return MRL_ST_NOT_INITIALIZED;
  for (const ReportChannel& channel : channels_) {
    if (channel.id() == id) return channel.SetNames(first_index, names);
  }
  return MRL_ST_NOT_FOUND;
}

MRL_status Reporter::Publish(Type type) {
  header().time = _mrl_timebase_now().count();
  buffer_.Publish();
  return server_.Send(MakeMessage(type));
}

MRL_status Reporter::AnnounceChannel() {
  acknowledged_ = false;
  MRL_TRY(Publish(Type::kChannels));
  ParkUntil(&acknowledged_, [this] { return acknowledged_.load(); });
  return MRL_ST_OK;
}

bool Reporter::Intercept(uint64_t message) {
  switch (wire::message::kClass.as<HostClass>(message)) {
    case HostClass::kBuffer:
      buffer_reply_ = message;
      MRL_semaphore_signal(&buffer_replied_);
      return true;
    case HostClass::kAcknowledge:
      acknowledged_ = true;
      _mrl_thread_wakeup_all(&acknowledged_);
      return true;
    default:
      return false;
  }
}

void Reporter::Handle(uint64_t message) {
  if (wire::message::kClass.as<HostClass>(message) != HostClass::kRefresh) return;
  LockGuard guard(lock_);
  // Asleep, the endpoint is stopped: a reply would block the loop that the next handshake needs.
  if (!buffer_ || !IsConnectedToHost()) return;
  for (const ReportChannel& channel : channels_) channel.Refresh();
  Publish(Type::kRefresh);
}

void Reporter::OnPowerChange(PowerState from, PowerState to) {
  if (IsCold(to)) ReleaseBuffer();
  if (to == PowerState::kRunning && IsCold(from)) AcquireBuffer();
}

void Reporter::AcquireBuffer() {
  MRL_semaphore_try(&buffer_replied_);  // A stray reply from before is no answer to this request.
  const size_t wanted = kImageConfig.endpoints.report_buffer_size;
  if (server_.Send(_mrl_ioreporting_encode_buffer_msg({{}, wanted})) != MRL_ST_OK) return;
  MRL_semaphore_wait(&buffer_replied_);
  const BufferRange range = DecodeBufferReply(buffer_reply_);
  if (!base::IsAligned<uint64_t>(range.address.value(), alignof(Channel))) return;

  LockGuard guard(lock_);
  if (buffer_.MapRemote(range, mc::kAlwaysMapped | mc::kTransient) != MRL_ST_OK) return;
  std::ranges::fill(buffer_.bytes(), std::byte{0});
  header().magic = kMagic;
  used_ = sizeof(Header);
  Publish(Type::kReady);
}

void Reporter::ReleaseBuffer() {
  LockGuard guard(lock_);
  while (const ReportChannel* channel = channels_.PopFront()) delete channel;
  channel_count_ = 0;
  buffer_.Drop();
}

}  // namespace

MRL_status SetUpIoReportEndpoint() { return reporter.SetUp(); }

}  // namespace kernel

using kernel::reporter;
using kernel::wire::ioreport::Kind;

MRL_status MRL_ioreport_add_simple_channel(const mrl_ioreport_descriptor& descriptor,
                                           mrl_ioreport_simple_callback callback, void* argument) {
  return reporter._mrl_ioreport_add_channel(
      descriptor,
      {.kind = Kind::kSimple, .value_count = 1, .simple = callback, .argument = argument});
}

MRL_status MRL_ioreport_add_state_channel(const mrl_ioreport_descriptor& descriptor,
                                          mrl_ioreport_state_callback callback, void* argument) {
  const uint32_t count = descriptor.value_count;
  if (count < 2) return MRL_ST_BAD_ARGUMENT;
  return reporter._mrl_ioreport_add_channel(
      descriptor,
      {.kind = Kind::kState, .value_count = count, .state = callback, .argument = argument});
}

MRL_status MRL_ioreport_add_array_channel(const mrl_ioreport_descriptor& descriptor,
                                          mrl_ioreport_array_callback callback, void* argument) {
  const uint32_t count = descriptor.value_count;
  if (count < 1) return MRL_ST_BAD_ARGUMENT;
  return reporter._mrl_ioreport_add_channel(
      descriptor,
      {.kind = Kind::kArray, .value_count = count, .array = callback, .argument = argument});
}

MRL_status _mrl_ioreport_set_values(uint64_t channel_id, uint32_t first_index,
                                    std::span<const char* const> names) {
  return reporter.SetNames(channel_id, first_index, names);
}
