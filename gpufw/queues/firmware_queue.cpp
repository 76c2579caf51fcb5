// The firmware's own hardware queue (number 3): short lists that stop a data master's sub-queues
// or preempt a compute sub-queue, built in 512-byte chunks of the firmware's 8 KiB command buffer.
// Each batch holds one slot and one chunk until the control-list processor has run it.
//
// Invariant: a chunk is in the used mask exactly while a slot holds it (or it is being built).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/queues/queues.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "hal/cpu.h"
#include "hal/memory.h"

namespace gpufw {
namespace {

using wire::GfxFirmwareQueueArea;

// Trace codes here are passed to gpu_trace only while TraceOn(kTraceClassQueues) holds.
// kTraceReady has two uses: after an allocation its last value is the chunk's bit, while in
// SendAndWait it is the batch's length in bytes.
constexpr uint32_t kTraceAlloc = 0x400, kTraceReady = 0x401, kTraceNoChunk = 0x402;
constexpr uint32_t kTraceClassQueues = 4;
constexpr uint32_t kStopQueues = 0x30, kComputePreempt = 0x31, kEndClearPending = 0x40000017;
/// The stop command is 28 bytes; its last four are not written.
constexpr uint32_t kStopBytes = 28;
constexpr uint32_t kBlockedSlots = 0xFFFF;
constexpr uint32_t kFatal = 2;

// Chunks are carved from this array by index, so every offset in the area (write, committed)
// counts from its first byte and not from the chunk's.
alignas(64) constinit std::byte orvCommandBuffer[GfxFirmwareQueueArea::kBufferSize];

uint64_t AddressOf(const void* record) { return hal::AddressOf(record).value(); }

std::span<std::byte> Buffer() { return orvCommandBuffer; }

/// The in-flight list: kicked batches' slot entries, oldest first, linked through their `next`.
/// The head holds the first entry and the address of the last link (0 while empty).
void InFlightAppend(wire::GfxHardwareQueue& queue, wire::GfxSlotEntry& entry) {
  // The new entry is the newest, so its link must end the list before the previous entry points at
  // it. The head's second word is the address of a `next` field; subtracting that field's offset
  // gives back the entry that owns it.
  entry.next = 0;
  const uint64_t address = AddressOf(&entry);
  const uint64_t last = queue.list_head[1];
  if (last == 0) {
    queue.list_head[0] = address;
  } else if (auto* owner =
                 HostRecord<wire::GfxSlotEntry>(last - offsetof(wire::GfxSlotEntry, next))) {
    owner->next = address;
  }
  queue.list_head[1] = address + offsetof(wire::GfxSlotEntry, next);
}

/// Step 2 of the allocation: batches that the processor has run give back slot and chunks.
void Reclaim(GfxFirmwareQueueArea& area) {
  wire::GfxHardwareQueue& queue = area.queue;
  // One snapshot serves the whole walk: a slot that finishes while the loop runs is taken back by
  // the next call.
  const uint32_t pending = orvProcessor.tables[kFirmwareQueue].pending;
  uint32_t chunks = 0;
  wire::GfxSlotEntry* previous = nullptr;
  for (uint64_t at = queue.list_head[0]; auto* entry = HostRecord<wire::GfxSlotEntry>(at);) {
    const uint64_t next = entry->next;
    const uint32_t slot = entry->slot & 0xF;
    if ((pending >> slot & 1) != 0) {
      previous = entry;
      at = next;
      continue;
    }
    // A batch that names a channel moves that channel's read index past its command, wrapping at
    // the ring size: with size 64, index 63 gives 0. The firmware's own batches are staged with
    // channel 0, and a ring size of 0 is passed over because it would divide by zero.
    const wire::GfxStagingBlock& staged = entry->staged;
    if (auto* channel = HostRecord<wire::WorkChannel>(staged.channel)) {
      const auto* info = HostRecord<wire::GfxChannelInfo>(channel->info);
      const uint32_t size = info != nullptr ? base::ReadOnce(info->ring_size) : 0;
      if (size != 0 && base::ReadOnce(channel->submitted) != 0)
        base::WriteOnce(channel->read, (staged.ring_index + 1) % size);
    }
    if (previous != nullptr) {
      previous->next = next;
    } else {
      queue.list_head[0] = next;
    }
    // Removing the last entry moves the tail back to the previous survivor's link, or to 0 when
    // nothing is left, which InFlightAppend reads as an empty list.
    if (next == 0)
      queue.list_head[1] =
          previous != nullptr ? AddressOf(previous) + offsetof(wire::GfxSlotEntry, next) : 0;
    entry->reclaimed = 1;
    queue.active &= ~(1u << slot);
    queue.free |= 1u << slot;
    chunks |= area.held[slot];
    area.held[slot] = 0;
    at = next;
  }
  // The chunks go back in one step after the walk. With 0x7 in use and 0x4 gathered from the
  // finished slots, 0x3 remains.
  area.used_chunks &= ~chunks;
}

// Picks the lowest free slot and the lowest free chunk, and answers false if either is lacking.
// The slot is only noted in `chosen`; it leaves the free mask in OrvSlotStart, so a failure for
// want of a chunk costs no slot.
bool OrvFwQueueSlotAlloc(GfxFirmwareQueueArea& area) {
  if (TraceOn(kTraceClassQueues)) gpu_trace(kTraceAlloc, kFirmwareQueue, area.used_chunks);
  if ((area.queue.free & 0xFFFF) == 0) Reclaim(area);
  const uint32_t free = area.queue.free & 0xFFFF;
  bool failed = free == 0;
  if (!failed) {
    area.chosen = static_cast<uint32_t>(std::countr_zero(free));
    // A full mask must be caught first: countr_one would give 32, and shifting a 32-bit one by 32
    // is undefined.
    if (area.used_chunks == ~0u) {
      area.chunk = 0;
      failed = true;
    } else {
      // With 0xFFFF0003 in use the index is 2, the bit 0x4, and with 512-byte chunks the batch
      // starts 1024 bytes past the base.
      const uint32_t index = static_cast<uint32_t>(std::countr_one(area.used_chunks));
      area.used_chunks |= 1u << index;
      area.chunk_bit = 1u << index;
      area.chunk = area.chunk_base + uint64_t{index} * area.chunk_size;
      const uint32_t offset = static_cast<uint32_t>(area.chunk - area.buffer);
      // Equal offsets mean an empty batch. `committed` stays at the batch's start until
      // SendAndWait has taken the list address from it.
      area.write = area.committed = offset;
      area.staging.priority = 0;
      area.staging.channel = 0;
      area.staging.ring_index = 0;
      area.staging.reserved_2c = 1;
    }
  }
  if (TraceOn(kTraceClassQueues)) {
    if (failed) {
      gpu_trace(kTraceNoChunk, kFirmwareQueue, 1);
    } else {
      gpu_trace(kTraceReady, kFirmwareQueue, area.used_chunks, area.chunk_bit);
    }
  }
  return !failed;
}

template <typename T>
void Append(GfxFirmwareQueueArea& area, const T& value, uint32_t bytes) {
  std::byte copy[sizeof(T)];
  std::memcpy(copy, &value, sizeof(T));
  if (area.write + bytes <= GfxFirmwareQueueArea::kBufferSize)
    std::memcpy(Buffer().data() + area.write, copy, std::min<size_t>(bytes, sizeof(T)));
  area.write += bytes;
}

void AppendWord(GfxFirmwareQueueArea& area, uint32_t word) { Append(area, word, 4); }
void AppendAddress(GfxFirmwareQueueArea& area, uint64_t address) { Append(area, address, 8); }

void OrvFwQueueKick(GfxFirmwareQueueArea& area) {
  // The staging block must be copied into the queue before OrvSlotStart, which copies it on into
  // the slot's entry. By then `committed` is the batch's end, so the length is end minus start: a
  // list at offset 1024 that ends at 1056 is bounded to 32 bytes.
  const uint32_t slot = area.chosen;
  area.queue.staging = area.staging;
  area.queue.chosen = slot;
  OrvSlotStart(area.queue, 0, area.committed - (area.staging.list - area.buffer));
  InFlightAppend(area.queue, area.queue.slots[slot]);
  // From here the slot owns the chunk, and Reclaim frees the two together.
  area.held[slot] |= area.chunk_bit;
  area.batch_ready = 0;
  if (!RecoveryPending()) orvThreads.background.Post(background_event::kAllKicks);
}

/// Steps 3 to 6 of a command: end the batch, hand it over and wait until it was taken.
void SendAndWait(GfxFirmwareQueueArea& area) {
  AppendWord(area, kEndClearPending);
  area.batch_ready = 1;
  // The list address has to be taken before `committed` moves to the end of the batch, or the list
  // would start behind its own words.
  area.staging.list = area.buffer + area.committed;
  const uint64_t length = area.write - area.committed;
  area.committed = area.write;
  if (TraceOn(kTraceClassQueues)) gpu_trace(kTraceReady, kFirmwareQueue, area.used_chunks, length);
  const uint32_t slot = area.chosen;
  OrvFwQueueKick(area);
  const auto* fault = HostRecord<wire::GfxFaultRecord>(orvHost.root->fault_record);
  // The pending bit clears when the list has ended. A fatal fault or a pending recovery also ends
  // the wait; the bit may then still be set, and Reclaim leaves that slot and its chunk held.
  while ((orvProcessor.tables[kFirmwareQueue].pending >> slot & 1) != 0) {
    if (fault != nullptr && base::ReadOnce(fault->state) == kFatal) break;
    if (RecoveryPending()) break;
    hal::relax();
  }
  Reclaim(area);
}

bool Disabled(uint32_t dm) {
  return orvHost.config != nullptr && base::Bit{dm}.in(orvHost.config->disabled_data_masters);
}

}  // namespace

GfxFirmwareQueueArea* FirmwareQueueArea() {
  if (orvHost.root == nullptr) return nullptr;
  return base::View<GfxFirmwareQueueArea>(base::WritableBytesOf(*orvHost.root),
                                          GfxFirmwareQueueArea::kRootOffset);
}

void OrvFwQueueSetup() {
  GfxFirmwareQueueArea* area = FirmwareQueueArea();
  if (area == nullptr) return;
  area->chosen = wire::kNoSlot;
  area->buffer_size = GfxFirmwareQueueArea::kBufferSize;
  area->number = kFirmwareQueue;
  area->buffer = AddressOf(orvCommandBuffer);
  orvProcessor.tables[kFirmwareQueue].stream_origin = area->buffer;
  // A chunk size of 0 marks the first set-up. Later resets keep the used mask, since slots that
  // OrvQueueInit arms again still need their chunks.
  if (area->chunk_size == 0) {
    area->chunk = 0;
    area->chunk_base = area->buffer;
    area->chunk_bit = 0;
    area->used_chunks = GfxFirmwareQueueArea::kUsedChunks;
    area->chunk_size = GfxFirmwareQueueArea::kChunkSize;
  }
  OrvQueueInit(area->queue, kFirmwareQueue);
}

void OrvFwQueueCommand(uint32_t dm, uint64_t owner, uint32_t mask) {
  GfxFirmwareQueueArea* area = FirmwareQueueArea();
  const DmState state = DmState::Of(dm);
  if (area == nullptr || !state || Disabled(dm)) return;
  // With every chunk held the request is dropped: no chunk may be written that a batch holds.
  if (!OrvFwQueueSlotAlloc(*area)) return;
  // For data master 1 and mask 0x3 the word is 0x31000030. The fields that follow bring the
  // command to 24 bytes, and the skip below makes it 28.
  AppendWord(*area, kStopQueues | (dm & 0xF) << 24 | (mask & 0xF) << 28);
  AppendAddress(*area, state.rows());
  AppendAddress(*area, owner);
  AppendWord(*area, kBlockedSlots);
  area->write += kStopBytes - 24;
  SendAndWait(*area);
  if (!RecoveryPending()) orvThreads.interrupt.Post(interrupt_event::kResume);
}

bool OrvFwQueueComputeCommand(uint32_t mask) {
  GfxFirmwareQueueArea* area = FirmwareQueueArea();
  const DmState state = DmState::Of(2);
  if (area == nullptr || !state) return false;
  bool sent = false;
  for (uint32_t subqueue = 0; subqueue < kSubqueues; ++subqueue) {
    // Busy is tested afresh for each sub-queue, after the wait for the previous list. For
    // sub-queue 1 the command word is 0x12000031.
    if ((mask >> subqueue & 1) == 0 || !state.SubqueueBusy(subqueue)) continue;
    if (!OrvFwQueueSlotAlloc(*area)) break;
    AppendWord(*area, kComputePreempt | 2u << 24 | subqueue << 28);
    AppendAddress(*area, state.rows() + subqueue * state.layout().row_size);
    AppendAddress(*area, 0);
    SendAndWait(*area);
    sent = true;
  }
  if (sent && !RecoveryPending()) orvThreads.interrupt.Post(interrupt_event::kResume);
  return sent;
}

void OrvFwQueueSave() {
  GfxFirmwareQueueArea* area = FirmwareQueueArea();
  if (area == nullptr) return;
  // OrvSlotReclaim would not do here, as it leaves the in-flight list and the held chunks alone.
  // Reclaiming first means OrvSlotsSave stores positions only for slots that are still active.
  Reclaim(*area);
  OrvSlotsSave(area->queue);
}

}  // namespace gpufw
