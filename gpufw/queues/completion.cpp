// Completion records and the event ring. A channel's completion records form a list ordered by
// stamp value; processing writes the stamps of every ready record from the head, in that order,
// and tells the host which stamp bits it wrote through one type-1 event.
//
// Invariant: a record's on-list flag is set exactly while it is linked; its `previous_next` holds
// the address of the list's head or of the previous record's `next`.
#include <atomic>
#include <bit>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/ring_lock.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "kernel/core/thread.h"

namespace gpufw {
namespace {

using wire::GfxCompletionList;
using wire::GfxCompletionRecord;

constexpr uint32_t kTraceInsert = 0x109, kTraceLinked = 0x10C, kTraceDone = 267,
                   kTraceUnlinked = 269, kTraceStamps = 40;
constexpr uint32_t kTraceStamp[3] = {10, 12, 14};
constexpr uint32_t kFatal = 2;

/// A writer that finds the ring full gives up once recovery has begun, so that it cannot hold
/// the ring lock against the fault handler. The fault handler's own event is the one the host must
/// see before it acknowledges the fault: it waits until the host has read.
bool FullRingWaitEnds() {
  return RecoveryPending() && __mrl_current_thread != orvThreads.recovery_thread;
}

uint64_t AddressOf(const void* record) { return hal::AddressOf(record).value(); }
uint64_t NextFieldOf(uint64_t record) { return record + offsetof(GfxCompletionRecord, next); }

/// The record whose `next` field is at `field`, or none when it is the list's head.
GfxCompletionRecord* OwnerOfNext(const GfxCompletionList& list, uint64_t field) {
  if (field == AddressOf(&list.head)) return nullptr;
  return HostRecord<GfxCompletionRecord>(field - offsetof(GfxCompletionRecord, next));
}

void SetLinkField(GfxCompletionList& list, uint64_t field, uint64_t value) {
  if (field == AddressOf(&list.head)) {
    list.head = value;
  } else if (auto* owner = OwnerOfNext(list, field)) {
    owner->next = value;
  }
}

void InsertAfter(GfxCompletionList& list, uint64_t field, uint64_t address,
                 GfxCompletionRecord& record) {
  const uint64_t next =
      field == AddressOf(&list.head) ? list.head : uint64_t{OwnerOfNext(list, field)->next};
  record.next = next;
  record.previous_next = field;
  SetLinkField(list, field, address);
  if (auto* after = HostRecord<GfxCompletionRecord>(next)) {
    after->previous_next = NextFieldOf(address);
  } else {
    list.tail = address;
  }
}

void Unlink(GfxCompletionList& list, uint64_t address, GfxCompletionRecord& record) {
  const uint64_t next = record.next;
  SetLinkField(list, record.previous_next, next);
  if (auto* after = HostRecord<GfxCompletionRecord>(next)) {
    after->previous_next = record.previous_next;
  } else if (list.tail == address) {
    const GfxCompletionRecord* before = OwnerOfNext(list, record.previous_next);
    list.tail = before != nullptr ? AddressOf(before) : 0;
  }
  record.next = 0;
  record.previous_next = 0;
  record.on_list = 0;
}

bool Ready(const GfxCompletionRecord& record, bool forced) {
  if (forced || record.retired == record.target || record.kick_bits != 0) return true;
  for (const uint32_t progress : record.progress) {
    if (progress >= record.progress_target) return true;
  }
  return false;
}

struct StampBits {
  uint64_t words[2] = {};
  bool any = false;
};

/// The end of a control list writes the same stamp as it retires the work, and may have written a
/// later value by now: a stamp only moves forward, as the host reads it.
void WriteAhead(uint32_t& stamp, uint32_t value) {
  if (static_cast<int32_t>(value - base::ReadOnce(stamp)) > 0) base::WriteOnce(stamp, value);
}

/// Step 4 of the processing: every stamp linked into the record is written.
void StampsWrite(GfxCompletionRecord& record, StampBits& bits) {
  {
    kernel::LockGuard hold(orvLocks.interrupt);
    namespace command = wire::regs::context_command;
    OrvContextCommand(record.context, command::kBeforeStamps,
                      static_cast<uint32_t>(record.selector & command::kSelector.max()));
  }
  const auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
  const bool fatal = fault != nullptr && base::ReadOnce(fault->state) == kFatal;
  for (uint32_t dm = 0; dm < 3; ++dm) {
    auto& stamps = record.stamps[dm];
    for (uint32_t mask = stamps.mask & 0xF; mask != 0; mask &= mask - 1) {
      const uint32_t slot = static_cast<uint32_t>(std::countr_zero(mask));
      const uint64_t address = stamps.entries[slot];
      stamps.entries[slot] = 0;
      const auto bytes = HostBytes(address, sizeof(wire::GfxStampEntry));
      if (!bytes) continue;
      MRL_cache_clean(hal::Address(address), sizeof(wire::GfxStampEntry));
      const auto entry = *base::Load<wire::GfxStampEntry>(*bytes);
      const uint32_t bit = entry.bit;
      if (bit < 128) {
        bits.words[bit / 64] |= uint64_t{1} << (bit % 64);
        bits.any = true;
      } else {
        orvLog("Stamp bit %u out of range", bit);
      }
      if (fatal) continue;
      if (auto* stamp = HostRecord<uint32_t>(entry.address)) WriteAhead(*stamp, entry.value);
      if (TraceOn(0)) gpu_trace(kTraceStamp[dm], 0, entry.address, entry.information, entry.value);
    }
    stamps.mask = 0;
  }
}

}  // namespace

void OrvCompletionListInsert(GfxCompletionList& list, uint64_t address) {
  auto* record = HostRecord<GfxCompletionRecord>(address);
  if (record == nullptr) return;
  if (TraceOn(1)) gpu_trace(kTraceInsert, 0, address, AddressOf(&list));
  if (record->on_list != 0) return;
  if (TraceOn(1)) gpu_trace(kTraceLinked, 0, address, AddressOf(&list));
  const uint32_t value = record->stamp_value;
  uint64_t field = AddressOf(&list.head);
  for (uint64_t at = list.tail; auto* element = HostRecord<GfxCompletionRecord>(at);) {
    if (static_cast<int32_t>(value - element->stamp_value) > 0) {
      field = NextFieldOf(at);
      break;
    }
    const GfxCompletionRecord* before = OwnerOfNext(list, element->previous_next);
    at = before != nullptr ? AddressOf(before) : 0;
  }
  InsertAfter(list, field, address, *record);
  record->on_list = 1;
}

void OrvCompletionProcess(GfxCompletionList& list, uint32_t trace_value) {
  const bool forced =
      list.force != 0 || (orvHost.config != nullptr && orvHost.config->completion_wait == 0);
  StampBits bits;
  for (uint64_t at = list.head; auto* record = HostRecord<GfxCompletionRecord>(at);) {
    const uint64_t next = record->next;
    if (!Ready(*record, forced)) break;
    record->progress[0] = record->progress[1] = 0;
    record->kick_bits = 0;
    if (record->retired == record->target) {
      if (TraceOn(1)) {
        gpu_trace(kTraceDone, 0, at, trace_value);
        gpu_trace(kTraceUnlinked, 0, at);
      }
      Unlink(list, at, *record);
    }
    if ((record->stamps[0].mask | record->stamps[1].mask | record->stamps[2].mask) != 0)
      StampsWrite(*record, bits);
    at = next;
  }
  if (!bits.any) return;
  if (TraceOn(0)) gpu_trace(kTraceStamps, 0, bits.words[0], bits.words[1]);
  wire::GfxStampsEvent event{};
  event.type = wire::GfxEvent::kStamps;
  event.bits[0] = bits.words[0];
  event.bits[1] = bits.words[1];
  OrvEventPost(std::bit_cast<wire::GfxEvent>(event));
}

void OrvEventPost(const wire::GfxEvent& event) {
  const wire::GfxRingPointers pointers = orvHost.root->event_ring;
  auto* indices = HostRecord<wire::GfxRingIndices>(pointers.indices);
  auto* ring = HostRecord<wire::GfxEventRing>(pointers.entries);
  if (indices == nullptr || ring == nullptr) return;
  RingLockHold hold;
  if (!hold.taken()) {
    orvLog("Event of type %u lost: event ring busy", static_cast<uint32_t>(event.type));
    return;
  }
  const uint32_t write = wire::RingIndex(base::ReadOnce(indices->write));
  const uint32_t next = wire::RingNext(write);
  while (base::ReadOnce(indices->read) == next) {
    if (FullRingWaitEnds()) return;
    hal::relax();
  }
  ring->entries[write] = event;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  base::WriteOnce(indices->write, next);
  OrvNotifyHost();
}

}  // namespace gpufw
