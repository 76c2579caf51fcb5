// The firmware log in shared memory: one queue for each thread and one for interrupt context, so
// that every queue has one writer and needs no lock.
#include <atomic>
#include <cstdarg>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/wire/messages.h"
#include "kernel/core/format.h"
#include "kernel/core/thread.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

using wire::LogQueue;

LogQueue CurrentQueue() {
  if (!MRL_arch_in_thread_context()) return LogQueue::kException;
  const _mrl_thread* current = __mrl_current_thread;
  if (current == orvThreads.interrupt_thread) return LogQueue::kInterrupt;
  if (current == orvThreads.sampler_thread) return LogQueue::kSampler;
  if (current == orvThreads.power_thread) return LogQueue::kPower;
  if (current == orvThreads.recovery_thread) return LogQueue::kRecovery;
  return LogQueue::kBackground;
}

void Barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace

void OrvNotifyHost() {
  Barrier();
  (void)MRL_mbi_endpoint_send_msg(wire::kMessagesEndpoint, wire::gfx_msgs::kNotification,
                                  MRL_NO_WAIT);
}

void orvLog(const char* format, ...) {
  wire::GfxRootRecord* root = orvHost.root;
  if (root == nullptr) return;
  const auto queue = static_cast<uint32_t>(CurrentQueue());
  auto* indices = HostRecord<wire::GfxRingIndices>(root->log.indices + queue * 32);
  const uint64_t slot_base = uint64_t{queue} * wire::kRingEntries;
  if (indices == nullptr) return;
  const uint32_t index = wire::RingIndex(base::ReadOnce(indices->write));
  if (base::ReadOnce(indices->read) == wire::RingNext(index)) {
    root->log_messages[queue] += 1;
    return;
  }
  auto* entry = HostRecord<wire::GfxLogEntry>(root->log.entries + (slot_base + index) * 56);
  auto* text = HostRecord<wire::GfxLogText>(root->log_texts + (slot_base + index) * 216);
  if (entry == nullptr || text == nullptr) return;
  entry->kind = wire::GfxLogEntry::kKind;
  entry->part = 0;
  entry->sequence = root->log_sequence[queue] & 0xFF;
  root->log_sequence[queue] += 1;
  text->kind = wire::GfxLogText::kKind;
  text->number = root->log_messages[queue];
  root->log_messages[queue] += 1;
  text->time = orvNow().count();
  va_list arguments;
  va_start(arguments, format);
  kernel::FormatV(text->text, format, arguments);
  va_end(arguments);
  Barrier();
  base::WriteOnce(indices->write, wire::RingNext(index));
  OrvNotifyHost();
}

}  // namespace gpufw
