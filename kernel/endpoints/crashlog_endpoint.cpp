// The crash-log endpoint: where the crash buffer comes from, and the host's requests for a log.
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/heap.h"
#include "kernel/dev/platform.h"
#include "kernel/endpoints/crashlog_internal.h"
#include "kernel/endpoints/shared_buffer.h"
#include "kernel/endpoints/system_endpoints.h"
#include "kernel/image_config.h"
#include "kernel/power_callback.h"

namespace kernel {
namespace {

using namespace wire::crashlog;

// Settles where the crash buffer comes from and tells the host about logs. A local buffer is
// shared during setup and its range sent whenever the system starts running from cold; otherwise
// each such start asks the host for a buffer, which is given up when power goes cold again.
// Requests from the host write or clear a log through the crash-log writer, which hands each log
// back here to be made visible and announced.
constexpr mrl_endpoint_handle kHandle = wire::kCrashLogEndpoint;

class CrashLogEndpoint {
 public:
  MRL_status SetUp();
  void Announce(std::span<const std::byte> log) const;
  // Makes `MRL_crashlog_init` keep the shared buffer instead of replacing it.
  bool has_offered_buffer() const { return config()._mrl_crashlog_is_local && buffer_; }

 private:
  static const CrashLogConfig& config() { return kImageConfig.endpoints.crashlog; }
  static size_t buffer_size() {
    if (!config()._mrl_crashlog_local_buffer.empty())
      return config()._mrl_crashlog_local_buffer.size();
    return base::AlignUp<size_t>(config()._mrl_crashlog_requested_size,
                                 wire::shared_buffer::kSmallUnit);
  }

  static bool OnMessage(void*, uint64_t message);
  MRL_status CreateLocalBuffer();
  MRL_status UseBuffer();
  void RequestHostBuffer();
  void OnPowerChange(PowerState from, PowerState to);

  SharedBuffer buffer_;
};

constinit CrashLogEndpoint crash_log_endpoint;

MRL_status CrashLogEndpoint::SetUp() {
  MRL_TRY(MRL_crashlog_register_handler(kMemoryMapSection.tag, kMemoryMapSection.version,
                                        crashlog::WriteMemoryMapSection, nullptr));
  // Done before the power callback is registered, since that callback sends the buffer's range.
  if (config()._mrl_crashlog_is_local) MRL_TRY(CreateLocalBuffer());
  MRL_TRY(MRL_mbi_endpoint_attach(kHandle, OnMessage, nullptr));
  return RegisterPowerCallback<&CrashLogEndpoint::OnPowerChange>(this);
}

bool CrashLogEndpoint::OnMessage(void*, uint64_t message) {
  constexpr const char* kText = "Message Log";
  switch (kRequest.as<Request>(message)) {
    case Request::kWriteAndStop:
      _mrl_crashlog_write(Kind::kHostStop, nullptr, kText);
      _mrl_platform_halt(HaltCode::kStopped);
    case Request::kWrite:
      _mrl_crashlog_write(Kind::kSnapshot, nullptr, kText);
      return true;
    case Request::kClear:
      crashlog::Clear();
      return true;
  }
  return false;
}

MRL_status CrashLogEndpoint::CreateLocalBuffer() {
  const bool from_heap = config()._mrl_crashlog_local_buffer.empty();
  const std::span<std::byte> memory =
      from_heap ? AllocatePages(buffer_size()) : config()._mrl_crashlog_local_buffer;
  if (memory.empty()) return MRL_ST_NO_MEMORY;
  MRL_status status = buffer_.ShareLocal(memory, buffer_size(), mc::kOnDemand);
  if (status == MRL_ST_OK) status = UseBuffer();
  // Only heap pages are given back; a configured buffer belongs to the image.
  if (status != MRL_ST_OK && from_heap) free(memory.data());
  return status;
}

MRL_status CrashLogEndpoint::UseBuffer() {
  const MRL_status status = _mrl_crashlog_set_buffer(buffer_.bytes());
  // A refused buffer must not stay shared, or it would pass for one that is in use.
  if (status != MRL_ST_OK) buffer_.Drop();
  return status;
}

void CrashLogEndpoint::RequestHostBuffer() {
  uint64_t reply;
  // A stray word from before is no answer to this request.
  while (MRL_mbi_endpoint_try_receive_msg(kHandle, &reply) == MRL_ST_OK) continue;
  // An empty address with a size asks for a buffer; the same message with an address offers one.
  const uint64_t request = _mrl_crashlog_encode_buffer_msg({{}, buffer_size()});
  if (MRL_mbi_endpoint_send_msg(kHandle, request, MRL_WAIT_FOREVER) != MRL_ST_OK) return;
  if (MRL_mbi_endpoint_receive_msg(kHandle, &reply, MRL_WAIT_FOREVER) != MRL_ST_OK) return;
  const BufferRange range = DecodeBufferReply(reply);
  // Sections are laid out at aligned offsets, which gives aligned addresses only if the start is
  // aligned. A refused reply leaves the system without a crash buffer.
  if (!base::IsAligned<uint64_t>(range.address.value(), kSectionAlignment)) return;
  if (buffer_.MapRemote(range, mc::kTransient) == MRL_ST_OK) UseBuffer();
}

void CrashLogEndpoint::OnPowerChange(PowerState from, PowerState to) {
  if (IsCold(to) && !config()._mrl_crashlog_is_local && buffer_) {
    // Removed from the writer before the mapping goes, or a crash in between would write through a
    // dead address.
    _mrl_crashlog_set_buffer({});
    buffer_.Drop();
  }
  // Waking from a state that is not cold exchanges nothing, as the buffer was kept.
  if (to != PowerState::kRunning || !IsCold(from)) return;
  if (config()._mrl_crashlog_is_local) {
    MRL_mbi_endpoint_send_msg(kHandle, _mrl_crashlog_encode_buffer_msg(buffer_.range()),
                              MRL_WAIT_FOREVER);
  } else {
    RequestHostBuffer();
  }
}

void CrashLogEndpoint::Announce(std::span<const std::byte> log) const {
  hal::BusAddress address = buffer_.range().address;
  // A log may also lie in a buffer that `MRL_crashlog_init` set without sharing it. That one needs
  // its cache lines written back and its bus address looked up here.
  if (buffer_ && log.data() == buffer_.bytes().data()) {
    buffer_.Publish();
  } else {
    MRL_cache_clean_invalidate(log.data(), log.size());
    address = hal::BusAddressOf(log.data()).value_or(hal::BusAddress());
  }
  // Interrupts are masked and the scheduler is paused here, so a full mailbox is polled, not
  // waited for. Any other failure ends the attempt.
  const uint64_t word = _mrl_crashlog_encode_buffer_msg({address, log.size()});
  while (MRL_mbi_endpoint_send_msg(kHandle, word, MRL_NO_WAIT) == MRL_ST_FULL) hal::relax();
}

}  // namespace

MRL_status SetUpCrashLogEndpoint() { return crash_log_endpoint.SetUp(); }

bool crashlog::HasOfferedBuffer() { return crash_log_endpoint.has_offered_buffer(); }

}  // namespace kernel

void _mrl_crashlog_send(std::span<const std::byte> log) {
  kernel::crash_log_endpoint.Announce(log);
}
