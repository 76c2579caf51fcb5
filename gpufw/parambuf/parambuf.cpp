// Parameter buffers: rings of 32 KiB page numbers in a context's address space that vertex work
// fills and pixel work returns. The host feeds them through a block ring; the firmware expands its
// entries into page numbers, keeps the GPU's descriptor of each buffer current, and loads and
// unloads buffers on the GPU's slots under the interrupt lock.
//
// Host input is checked where it would otherwise write without end: a producer index at or past
// the block ring's size, or a ring of size 0, adds no pages.
#include "gpufw/parambuf/parambuf.h"

#include <algorithm>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/scheduler_table.h"
#include "gpufw/settings.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/lock.h"

namespace gpufw {
namespace {

using wire::GfxParamBuffer;
using wire::GfxPbDescriptor;

namespace regs = wire::parambuf_regs;
using regs::kAcquire, regs::kGranted, regs::kReadBack, regs::kReload;
constexpr uint64_t kBindRegister[2] = {wire::dm_regs::kPixelBuffer,
                                       wire::dm_regs::kVertexBuffer};  // Pixel, vertex.
constexpr uint32_t kSlotWait = 30, kCommandWait = 28, kFlushWait = 250;
constexpr base::Field kPointer{.shift = 0, .width = 22};
/// Vertex state record: the buffer last examined and its remembered value.
constexpr uint32_t kCurrentBuffer = wire::vertex_state::kExamined,
                   kCurrentValue = wire::vertex_state::kExaminedValue;
constexpr uint32_t kTraceReset = 15, kTraceGrow = 16;

struct BufferTable {
  uint64_t records[wire::kParamBuffers] = {};
};
constinit BufferTable orvBuffers;

GfxPbDescriptor* DescriptorOf(uint32_t index) {
  if (index >= wire::kParamBuffers || orvHost.root == nullptr) return nullptr;
  return HostRecord<GfxPbDescriptor>(orvHost.root->parameter_buffers +
                                     uint64_t{index} * sizeof(GfxPbDescriptor));
}

void Acquire(uint32_t loaded) {
  const Registers gpu = Gpu();
  OrvHALHandshake(gpu, kAcquire, regs::CommandWord(loaded, true), gpu, kGranted, true, kSlotWait);
}
void Release(uint32_t loaded) { Gpu().write32(kAcquire, regs::CommandWord(loaded, false)); }

void Command(uint64_t reg, uint32_t loaded) {
  const Registers gpu = Gpu();
  OrvHALHandshake(gpu, reg, regs::CommandWord(loaded, true), gpu, reg, false, kCommandWait);
}

uint32_t Threshold(const GfxParamBuffer& buffer) {
  return buffer.selector != 0 ? buffer.threshold_selected : buffer.threshold_default;
}

/// Grow step 7: the descriptor's own bits from the record; the others keep their values.
void DescriptorWrite(const GfxParamBuffer& buffer) {
  GfxPbDescriptor* descriptor = DescriptorOf(buffer.index);
  if (descriptor == nullptr) return;
  const uint64_t list = buffer.page_list;
  uint32_t* w = descriptor->words;
  w[0] = static_cast<uint32_t>(GfxPbDescriptor::kAddressLow.with(
      GfxPbDescriptor::kLow.with(w[0], buffer.low != 0), list >> 7));
  w[1] = static_cast<uint32_t>(GfxPbDescriptor::kAddressHigh.with(
      GfxPbDescriptor::kPages.with(w[1], buffer.pages), list >> 36));
  w[2] = static_cast<uint32_t>(kPointer.with(w[2], buffer.head));
  w[3] = static_cast<uint32_t>(
      GfxPbDescriptor::kFull.with(kPointer.with(w[3], buffer.tail), buffer.full != 0));
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

uint32_t ProducerIndex(const GfxParamBuffer& buffer) {
  const auto bytes = HostBytes(buffer.ring_control, 8);
  return bytes ? uint32_t{*base::Load<base::Le<uint32_t>>(*bytes, 4)} : 0;
}

/// The page expansion: block-ring entries from `index` to `until` become page numbers written
/// from `position`; answers the pages counted.
uint32_t Expand(GfxParamBuffer& buffer, uint64_t list, uint32_t index, uint32_t until,
                uint32_t position) {
  const uint32_t size = buffer.ring_size;
  if (size == 0 || until >= size || index >= size) {
    orvLog("Parameter buffer %u: block ring index %u of %u refused", buffer.index, until, size);
    return 0;
  }
  const uint32_t granule = buffer.granule;
  const bool fits = granule != 0 && granule <= wire::kBlockBytes;
  // An entry holds two first-page numbers, so a granule below 64 KiB still writes two.
  const uint32_t per_entry = fits ? std::min(wire::kBlockBytes / granule, 2u) : 0;
  const uint32_t pages_per = granule >> wire::kPageShift;
  uint32_t counted = 0;
  for (; index != until; index = (index + 1) % size) {
    const auto entry = HostBytes(buffer.ring + uint64_t{index} * 8, 8);
    for (uint32_t v = 0; v < per_entry && entry; ++v) {
      const uint32_t first = *base::Load<base::Le<uint32_t>>(*entry, v * 4);
      for (uint32_t p = 0; p < pages_per; ++p) {
        const uint64_t at = list + uint64_t{position + counted + v * pages_per + p} * 4;
        if (auto* page = HostRecord<uint32_t>(at)) *page = first + p;
      }
    }
    counted += per_entry * pages_per;
  }
  return counted;
}

}  // namespace

uint64_t OrvPBRecord(uint32_t buffer) {
  return buffer < wire::kParamBuffers ? orvBuffers.records[buffer] : 0;
}

void OrvPBReadBack(GfxParamBuffer& buffer) {
  Command(kReadBack, buffer.loaded);
  const GfxPbDescriptor* descriptor = DescriptorOf(buffer.index);
  if (descriptor == nullptr) return;
  buffer.head = static_cast<uint32_t>(kPointer.in(descriptor->words[2]));
  buffer.tail = static_cast<uint32_t>(kPointer.in(descriptor->words[3]));
  buffer.full = GfxPbDescriptor::kFull.in(descriptor->words[3]) ? 1 : 0;
  buffer.low = GfxPbDescriptor::kLow.in(descriptor->words[0]) ? 1 : 0;
  const uint32_t pages = buffer.pages;
  // An empty list has nothing in use.
  buffer.in_use = buffer.full != 0 ? pages
                  : pages != 0     ? (buffer.head - buffer.tail + pages) % pages
                                   : 0;
}

uint32_t OrvPBGrowPages(uint64_t record, uint32_t context) {
  auto* buffer = HostRecord<GfxParamBuffer>(record);
  if (buffer == nullptr) return 0;
  const bool acquired = buffer->loaded == buffer->index;
  if (acquired) {
    Acquire(buffer->loaded);
    OrvPBReadBack(*buffer);
  } else {
    buffer->loaded = buffer->index;
  }
  const uint64_t list = OrvMapGPUVA(buffer->page_list, context);
  const bool behind = buffer->head < buffer->tail || buffer->full != 0;
  const uint32_t position = behind ? buffer->tail : buffer->pages;
  const uint32_t added = Expand(*buffer, list, buffer->consumer, ProducerIndex(*buffer), position);
  const uint32_t producer = ProducerIndex(*buffer);
  if (producer < buffer->ring_size) buffer->consumer = producer;
  buffer->pages += added;
  if (behind) {
    buffer->tail += added;
    if (added != 0) buffer->full = 0;
  }
  OrvUnmapGPUVA(list, context, uint64_t{buffer->pages} * 4);
  buffer->low = buffer->pages < Threshold(*buffer) ? 1 : 0;
  DescriptorWrite(*buffer);
  if (acquired) {
    Command(kReload, buffer->loaded);
    Release(buffer->loaded);
  }
  return added;
}

void OrvPBReset(uint64_t record, uint32_t context, uint32_t start) {
  auto* buffer = HostRecord<GfxParamBuffer>(record);
  if (buffer == nullptr) return;
  if (buffer->loaded == buffer->index) {
    Acquire(buffer->loaded);
    OrvPBReadBack(*buffer);
    Release(buffer->loaded);
  } else {
    buffer->loaded = buffer->index;
  }
  if (buffer->ring_size != start) buffer->reset_start = start;
  const uint32_t producer = ProducerIndex(*buffer);
  if (producer < buffer->ring_size) buffer->consumer = producer;
  const uint64_t list = OrvMapGPUVA(buffer->page_list, context);
  const uint32_t written = Expand(*buffer, list, start, buffer->consumer, 0);
  OrvUnmapGPUVA(list, context, uint64_t{written} * 4);
  buffer->pages = written;
  buffer->head = buffer->tail = 0;
  buffer->low = buffer->pages < Threshold(*buffer) ? 1 : 0;
  DescriptorWrite(*buffer);
}

void OrvParameterBufferCleanup(uint64_t record) {
  auto* buffer = HostRecord<GfxParamBuffer>(record);
  uint32_t index = wire::kNoBuffer;
  if (buffer != nullptr) {
    index = buffer->index;
    if (orvHost.root != nullptr) {
      const uint64_t vertex = base::ReadOnce(orvHost.root->data_master_states[0]);
      if (auto* current = HostRecord<base::Le<uint64_t>>(vertex + kCurrentBuffer);
          current != nullptr && *current == record) {
        *current = 0;
        if (auto* value = HostRecord<uint32_t>(vertex + kCurrentValue)) *value = 0;
      }
    }
  } else {
    Gpu().write32(kReadBack, regs::kFlushAll);
    OrvHALPollReg(wire::Window::kMain, kReadBack, 0, 1, kFlushWait, "OrvParameterBufferCleanup");
  }
  // The vertex side's word of sub-queue 2 is never used.
  uint32_t* words[5] = {&orvProcessor.state.bound[0][0], &orvProcessor.state.bound[0][1],
                        &orvProcessor.state.bound[1][0], &orvProcessor.state.bound[1][1],
                        &orvProcessor.state.bound[1][2]};
  for (uint32_t* word : words) {
    if (index != wire::kNoBuffer && buffer->loaded != wire::kNoBuffer) {
      Acquire(buffer->loaded);
      OrvPBReadBack(*buffer);
      Release(buffer->loaded);
      buffer->loaded = wire::kNoBuffer;
    }
    if (index == wire::kNoBuffer || *word == index) *word = wire::kNoBuffer;
  }
  const bool check = orvHost.config != nullptr && orvHost.config->leak_check != 0;
  if (buffer != nullptr && check && buffer->head != buffer->tail)
    MRL_abort("%s: !!! Fatal Error: %s", "OrvParameterBufferCleanup",
              "Parameter buffer pages leaked!");
}

bool OrvPBFinished(uint64_t record) {
  const auto* buffer = HostRecord<GfxParamBuffer>(record);
  if (buffer == nullptr) return false;
  const auto* host = HostRecord<uint32_t>(buffer->host_completion);
  return host != nullptr && buffer->completion == base::ReadOnce(*host);
}

uint32_t OrvPBPagesInUse(uint64_t record) {
  const auto* buffer = HostRecord<GfxParamBuffer>(record);
  return buffer != nullptr ? buffer->in_use : 0;
}

void OrvPBPrepare(uint32_t index, uint64_t record) {
  auto* buffer = HostRecord<GfxParamBuffer>(record);
  if (buffer == nullptr || index >= wire::kParamBuffers) return;
  buffer->index = index;
  if (buffer->loaded != index) {
    DescriptorWrite(*buffer);
    buffer->loaded = index;
  }
  orvBuffers.records[index] = record;
}

void OrvPBVertexRequest(wire::DagEntry& entry) {
  const uint64_t request = entry.attachment;
  if (request == 0 || (request & 1) != 0) return;
  const auto bytes = HostBytes(request, 32);
  if (!bytes) return;
  const uint32_t kind = *base::Load<base::Le<uint32_t>>(*bytes, 0);
  if (kind == static_cast<uint32_t>(wire::CommandType::kAttachmentLong))
    MRL_cache_clean_invalidate(hal::Address(request), 32);
  const uint32_t context = *base::Load<base::Le<uint32_t>>(*bytes, 4);
  const uint32_t index = *base::Load<base::Le<uint32_t>>(*bytes, 8);
  if (kind == static_cast<uint32_t>(wire::CommandType::kAttachment)) {
    const uint64_t record = *base::Load<base::Le<uint64_t>>(*bytes, 12);
    if (TraceOn(0)) gpu_trace(kTraceGrow, 1, record);
    uint32_t added = 0;
    if (auto* buffer = HostRecord<GfxParamBuffer>(record)) {
      kernel::LockGuard hold(orvLocks.interrupt);
      buffer->index = index;
      added = OrvPBGrowPages(record, context);
    }
    if (TraceOn(0)) gpu_trace(kTraceGrow, 2, record, added);
  } else if (kind == static_cast<uint32_t>(wire::CommandType::kAttachmentLong)) {
    const uint32_t start = *base::Load<base::Le<uint32_t>>(*bytes, 12);
    const uint32_t consumer = *base::Load<base::Le<uint32_t>>(*bytes, 16);
    const uint64_t record = *base::Load<base::Le<uint64_t>>(*bytes, 20);
    auto* buffer = HostRecord<GfxParamBuffer>(record);
    if (TraceOn(0))
      gpu_trace(kTraceReset, 1, record, start, consumer, buffer != nullptr ? buffer->pages : 0);
    if (buffer != nullptr) {
      kernel::LockGuard hold(orvLocks.interrupt);
      buffer->index = index;
      if (consumer != 0) {
        buffer->reset_start = start;
        buffer->consumer = consumer;
        (void)OrvPBGrowPages(record, context);
      } else {
        OrvPBReset(record, context, start);
      }
    }
    if (TraceOn(0)) gpu_trace(kTraceReset, 2, record);
  } else {
    return;
  }
  entry.attachment = request | 1;
}

bool OrvPBSelect(uint32_t buffer, bool vertex, uint32_t subqueue, bool bind, bool forget) {
  if (subqueue >= kSubqueues || buffer > wire::kNoBuffer) return false;
  uint32_t* bound = orvProcessor.state.bound[vertex ? 0 : 1];
  auto* record = HostRecord<GfxParamBuffer>(OrvPBRecord(buffer));
  if (bind) {
    if (buffer != wire::kNoBuffer && record == nullptr) return false;
    Gpu().write32(kBindRegister[vertex ? 1 : 0],
                  record != nullptr ? uint32_t{record->loaded} : wire::kNoBuffer);
    bound[subqueue] = buffer;
    return true;
  }
  if (buffer != wire::kNoBuffer && record != nullptr && record->loaded != wire::kNoBuffer) {
    Acquire(record->loaded);
    OrvPBReadBack(*record);
    Release(record->loaded);
    record->loaded = wire::kNoBuffer;
  }
  const uint32_t named = buffer != wire::kNoBuffer ? buffer : bound[subqueue];
  if (forget && named != wire::kNoBuffer) {
    for (uint32_t q = 0; q < kSubqueues; ++q) {
      if (bound[q] == named) bound[q] = wire::kNoBuffer;
    }
  }
  return true;
}

bool OrvPBBindForWork(uint32_t buffer, bool vertex, uint32_t subqueue) {
  return OrvPBSelect(buffer, vertex, subqueue, true, false);
}

}  // namespace gpufw
