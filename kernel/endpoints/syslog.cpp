// The system log: the log calls, and the device that carries their lines over endpoint 2.
//
// Until the log is ready, lines collect in the staging ring. Threads serialise on the log lock, and
// a writer keeps it while it waits for room. Acknowledgements are taken in the receive interrupt,
// so the endpoint work loop may itself log, and wait.
#include "kernel/endpoints/syslog.h"

#include <atomic>

#include "kernel/abort.h"
#include "kernel/core/heap.h"
#include "kernel/core/lock.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/core/thread_key.h"
#include "kernel/dev/device.h"
#include "kernel/dev/platform.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/endpoints/shared_buffer.h"
#include "kernel/endpoints/syslog_ring.h"
#include "kernel/endpoints/system_endpoints.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"
#include "kernel/power_callback.h"

namespace kernel {
namespace {

using namespace wire::syslog;

constexpr mrl_dev_operation MRL_SYSLOG_FLUSH = 22;

bool InThread() { return ThreadsRunning() && MRL_arch_in_thread_context(); }

bool MayBlock() { return InThread() && MRL_are_interrupts_enabled() && !_mrl_preemption_disabled; }

class SyslogDevice final : public mrl_device {
 public:
  constexpr SyslogDevice() = default;

  void Write(const LogLine& line);

  bool Intercept(uint64_t message);
  void Handle(uint64_t message);

 private:
  static const SyslogConfig& config() { return kImageConfig.endpoints.syslog; }
  static bool uses_host_ring() { return !config().firmware_provides_buffer; }
  static size_t host_ring_size() {
    return SyslogRing::SizeFor(config().host_entries, config().text_size);
  }
  SyslogRing& shared_ring() { return uses_host_ring() ? host_ring_ : staging_ring_; }

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;

  MRL_status Init();
  MRL_status CreateStagingRing();
  void Append(const LogLine& line, bool may_wait);
  void WaitUntilRead();
  void AcceptHostRing(hal::BusAddress address);
  void OnPowerChange(PowerState from, PowerState to);
  void Close(PowerState to);
  void Open(PowerState from);
  void ExchangeBuffer();

  EndpointServer<SyslogDevice> server_{this, wire::kSyslogEndpoint};
  mrl_lock lock_;
  SharedBuffer staging_buffer_;
  SharedBuffer host_buffer_;
  SyslogRing staging_ring_;
  SyslogRing host_ring_;
  std::atomic<bool> ready_ = false;  ///< The shared ring is usable and announced.
  std::atomic<bool> awaits_buffer_ = false;
  // The host's settings. Nothing here depends on them.
  uint32_t host_level_ = 0;
  uint32_t host_options_ = 0;
};

constinit SyslogDevice MRL_dev_syslog_mbi;

mrl_method_table SyslogDevice::methods() const {
  static MRL_METHOD_TABLE kMethods[] = {kMethod<&SyslogDevice::Control>, kBadMethod, kBadMethod,
                                        kMethod<&SyslogDevice::Write>};
  return kMethods;
}

MRL_status SyslogDevice::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_STOP:
    case MRL_DEV_REINIT:
    case MRL_DEV_IDLE:
    case MRL_DEV_WAKE:
      return MRL_ST_OK;
    case MRL_SYSLOG_FLUSH: {
      LockGuard guard(lock_);
      WaitUntilRead();
      return MRL_ST_OK;
    }
    default:
      return MRL_ST_BAD_REQUEST;
  }
}

MRL_status SyslogDevice::Init() {
  if (config().text_size % alignof(EntryHeader) != 0) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(CreateStagingRing());
  MRL_TRY(server_.Start());
  MRL_TRY(RegisterPowerCallback<&SyslogDevice::OnPowerChange>(this));
  return _mrl_power_register_state_handler(
      kPowerCallbackTo<&SyslogDevice::OnPowerChange, SyslogDevice>, this);
}

MRL_status SyslogDevice::CreateStagingRing() {
  size_t size = SyslogRing::SizeFor(config().staging_entries, config().text_size);
  std::span<std::byte> memory = config().preallocated_buffer;
  if (uses_host_ring()) {
    auto* block = static_cast<std::byte*>(malloc(size));
    memory = {block, block != nullptr ? size : 0};
  } else {
    size = base::AlignUp<size_t>(size, wire::shared_buffer::kSmallUnit);
    if (memory.empty()) memory = AllocatePages(size);
  }
  if (memory.empty()) return MRL_ST_NO_MEMORY;
  if (memory.size() < size) return MRL_ST_TOO_SMALL;

  MRL_TRY(staging_buffer_.ShareLocal(memory, size, mc::kDefault));
  staging_ring_.Prepare(staging_buffer_.bytes(), config().staging_entries, config().text_size);
  return MRL_ST_OK;
}

void SyslogDevice::Write(const LogLine& line) {
  if (!staging_ring_.exists()) return;
  if (MayBlock()) {
    LockGuard guard(lock_);
    Append(line, ready_ && !level_word::kNoWait.in(line.level_word));
    return;
  }
  // Nothing else runs until the line is written, so it is enough that the lock is free now.
  SchedulerPause paused;
  InterruptsMasked masked;
  if (MRL_lock_owner(&lock_) == nullptr) Append(line, /*may_wait=*/false);
}

void SyslogDevice::Append(const LogLine& line, bool may_wait) {
  SyslogRing& ring = ready_ ? shared_ring() : staging_ring_;
  if (ring.is_full()) {
    if (!may_wait) return;
    ParkUntil(this, [&] { return !ring.is_full(); });
  }
  const uint32_t index = ring.Write(line);
  if (!ready_) return;
  const base::Micros timeout = may_wait ? MRL_WAIT_FOREVER : MRL_NO_WAIT;
  if (server_.Send(MakeMessage(Type::kEntry, index), timeout) != MRL_ST_OK) ring.Free(index);
}

void SyslogDevice::WaitUntilRead() {
  if (ready_) ParkUntil(this, [this] { return shared_ring().is_empty(); });
}

bool SyslogDevice::Intercept(uint64_t message) {
  if (wire::message::kClass.as<HostClass>(message) != HostClass::kAcknowledge) return false;
  shared_ring().Free(wire::message::kPayload.in(message));
  _mrl_thread_wakeup_all(this);
  return true;
}

void SyslogDevice::Handle(uint64_t message) {
  const auto kind = wire::message::kClass.as<HostClass>(message);
  if (kind == HostClass::kSettings) {
    host_level_ = settings::kLevel.in(message);
    host_options_ = settings::kOptions.in(message);
  } else if (kind == HostClass::kBuffer && awaits_buffer_) {
    AcceptHostRing(DecodeBufferReply(message).address);
    awaits_buffer_ = false;
    _mrl_thread_wakeup_all(this);
  }
}

void SyslogDevice::AcceptHostRing(hal::BusAddress address) {
  if (!base::IsAligned<uint64_t>(address.value(), alignof(EntryHeader))) return;
  if (host_buffer_.MapRemote({address, host_ring_size()}, mc::kTransient) != MRL_ST_OK) return;
  host_ring_.Prepare(host_buffer_.bytes(), config().host_entries, config().text_size);
}

/// Hears of the co-processor's changes and of the host's alike: the log needs both awake.
void SyslogDevice::OnPowerChange(PowerState from, PowerState to) {
  if (from == to || from == PowerState::kIdle || to == PowerState::kIdle) return;
  if (to < from) {
    Close(to);
  } else if (to == PowerState::kRunning && !ready_ && IsConnectedToHost() &&
             _mrl_power_host_state_requested() == PowerState::kRunning) {
    Open(from);
  }
}

void SyslogDevice::Close(PowerState to) {
  LockGuard guard(lock_);
  WaitUntilRead();
  if (ready_.exchange(false) && uses_host_ring()) host_buffer_.Publish();
  if (IsCold(to) && host_ring_.exists()) {
    host_ring_.Forget();
    host_buffer_.Drop();
  }
}

void SyslogDevice::Open(PowerState from) {
  if (host_ring_.exists()) host_ring_.Reset();
  if (IsCold(from) || !shared_ring().exists()) ExchangeBuffer();

  LockGuard guard(lock_);
  SyslogRing& ring = shared_ring();
  if (!ring.exists()) return;
  if (uses_host_ring()) ring.TakeEntriesOf(staging_ring_);
  for (uint32_t index = ring.read_index(); index != ring.write_index(); index = ring.Next(index)) {
    server_.Send(MakeMessage(Type::kEntry, index));
  }
  ready_ = true;
}

void SyslogDevice::ExchangeBuffer() {
  const uint32_t count = uses_host_ring() ? config().host_entries : config().staging_entries;
  server_.Send(MakeMessage(Type::kRing,
                           ring::kEntryCount.of(count) | ring::kTextSize.of(config().text_size)));
  if (!uses_host_ring()) {
    server_.Send(_mrl_buffer_request_encode_fwd(staging_buffer_.range()));
  } else if (!host_ring_.exists()) {
    awaits_buffer_ = true;
    if (server_.Send(_mrl_buffer_request_encode_fwd({{}, host_ring_size()})) != MRL_ST_OK) return;
    ParkUntil(this, [this] { return !awaits_buffer_; });
  }
}

/// Marks the calling context as logging, so that a log call made from within one is dropped.
class ReentryGuard {
 public:
  static bool CreateKey() { return has_key_ = _mrl_thread_key_create(&key_) == 0; }

  ReentryGuard() : per_thread_(has_key_ && InThread()), is_nested_(IsMarked()) {
    if (!is_nested_) Mark(true);
  }
  ~ReentryGuard() {
    if (!is_nested_) Mark(false);
  }

  bool is_nested() const { return is_nested_; }

 private:
  static constexpr uintptr_t kLoggingMark = 0xAABBCCDD;

  bool IsMarked() const {
    return per_thread_ ? _mrl_thread_getspecific(key_) != nullptr : handler_is_logging_;
  }

  void Mark(bool on) const {
    if (per_thread_) {
      _mrl_thread_setspecific(key_, on ? reinterpret_cast<void*>(kLoggingMark) : nullptr);
    } else if (!InThread()) {
      handler_is_logging_ = on;
    }
  }

  static inline constinit mrl_thread_key key_ = 0;
  static inline constinit bool has_key_ = false;
  static inline constinit bool handler_is_logging_ = false;

  const bool per_thread_;
  const bool is_nested_;
};

void Log(const LogLine& line) {
  const uint32_t level = level_word::kLevel.in(line.level_word);
  if (level > MRL_SYSLOG_DEBUG) return;
  const ReentryGuard guard;
  if (guard.is_nested()) return;
  if (level == MRL_SYSLOG_FATAL) {
    AllInterruptsMasked masked;
    _mrl_crashlog_write(mrl_crash_kind::kAbort, nullptr, line.format, line.arguments);
    _mrl_platform_halt(HaltCode::kAbort);
  }
  MRL_dev_syslog_mbi.Write(line);
}

}  // namespace

MRL_status SetUpSyslogEndpoint() {
  if (!ReentryGuard::CreateKey()) return MRL_ST_BAD_KEY;
  return MRL_dev_syslog_mbi.Control(MRL_DEV_INIT);
}

}  // namespace kernel

void MRL_syslog_printf(uint32_t level, const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  _mrl_syslog_vprintf(level, file, line, format, arguments);
  va_end(arguments);
}

void _mrl_syslog_vprintf(uint32_t level, const char* file, int line, const char* format,
                         va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  kernel::Log({level, file, line, format, &copy});
  va_end(copy);
}

void MRL_syslog_flush() { kernel::MRL_dev_syslog_mbi.Control(kernel::MRL_SYSLOG_FLUSH); }
