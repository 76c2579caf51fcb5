// Counter-sample records in the host's ring: written on work events and by the sampler, each a
// header, a time stamp, an identifier word, a slot word and one value per counter descriptor.
#include <algorithm>
#include <array>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"

namespace gpufw {
namespace {

namespace regs = wire::regs;
namespace header = wire::sample_header;
using wire::GfxCounterDescriptor;

constexpr uint32_t kPeriodic = 3;
constexpr uint32_t kMaxDescriptors = wire::kMaxRegWrites;
constexpr uint32_t kTimeReads = 32;

struct RecordTimes {
  uint64_t last_periodic = 0;
  uint64_t last_gpu_time = 0;
  uint64_t previous[kMaxDescriptors] = {};  ///< Of the register descriptors' deltas.
};
constinit RecordTimes times;

/// The ring as the record sees it, in 64-bit words.
struct SampleRing {
  std::span<std::byte> bytes;
  uint32_t words = 0;
  uint32_t write = 0;
  uint32_t read = 0;

  uint32_t Space(uint8_t mode) const {
    switch (mode) {
      case 2:
        return words;
      case 3:
        return words - write - 1;
      case 4:
        return (read + words - write - 1) % words;
      default:
        return 0;
    }
  }
  void Put(uint64_t value) {
    (void)base::Store(bytes, base::Le<uint64_t>(value), uint64_t{write} * 8);
    write = (write + 1) % words;
  }
};

uint64_t GpuTime(const GfxCounterDescriptor* last, bool* ok) {
  const Registers gpu = Gpu();
  *ok = true;
  if (last == nullptr || (last->control & 0x3E) == 0)
    return gpu.ReadSplit64(regs::kCycleCounterLow, regs::kCycleCounterHigh);
  const uint64_t before = gpu.read64(regs::kLatchedTime);
  gpu.write32(regs::kTimeLatch, 1);
  for (uint32_t i = 0; i < kTimeReads; ++i) {
    const uint64_t now = gpu.read64(regs::kLatchedTime);
    if (now != before) return now;
  }
  *ok = false;
  return 0;
}

uint64_t RegisterValue(uint32_t index, uint64_t access) {
  const Registers gpu = Gpu();
  const uint64_t offset = access & 0xFFFFF;
  const auto change = [&](uint64_t reg, uint32_t slot) {
    const uint64_t now = gpu.read64(reg);
    const uint64_t delta = now - times.previous[slot];
    times.previous[slot] = now;
    return delta;
  };
  switch (access >> 60) {
    case 0:
      return change(offset, index);
    case 1:
      gpu.write32((access >> 24) & 0xFFFFF, 257);
      return gpu.read64(offset);
    case 2: {
      uint32_t count = (access >> 24) & 0xFF;
      if (count == 0) count = 256;
      const uint64_t stride = 4 * ((access >> 32) & 0xFF);
      uint64_t sum = 0;
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t now = gpu.read64(offset + i * stride);
        sum += now;
      }
      const uint64_t delta = sum - times.previous[index];
      times.previous[index] = sum;
      return delta;
    }
    default: {
      const uint64_t select = (access >> 24) & 0xFFFFF;
      const uint32_t saved = gpu.read32(select);
      gpu.write32(select, (access >> 44) & 0xF);
      const uint64_t delta = change(offset, index);
      gpu.write32(select, saved);
      return delta;
    }
  }
}

uint64_t RawValue(const GfxCounterDescriptor& descriptor) {
  const Registers gpu = Gpu();
  if (descriptor.latch != 0) gpu.write32(descriptor.latch, 257);
  const uint32_t bits = (descriptor.width_code & 3) * 16;
  const uint64_t value = gpu.read64(GfxCounterDescriptor::kRawOffset.in(descriptor.control));
  return bits == 0 ? 0 : bits == 64 ? value : value & base::LowBits(bits);
}

/// Core-block sums of window 11.
uint64_t CoreSum(uint32_t source) {
  const Registers units = Window(wire::Window::kUnits);
  uint64_t sum = 0;
  for (const uint64_t block : wire::unit_regs::kCoreBlocks) {
    switch (source) {
      case 5:
        for (uint64_t offset = 84; offset <= 1020; offset += 4) sum += units.read32(block + offset);
        break;
      case 6:
        sum += units.read32(block + 4);
        break;
      case 7:
        sum += units.read32(block);
        break;
      default:
        sum += units.read32(block + 0x1C) + units.read32(block + 0x20) + units.read32(block + 0x24);
    }
  }
  return sum;
}

uint64_t DerivedValue(uint32_t source, uint32_t record_source, uint32_t dm, const void* command) {
  if (source >= 5 && source <= 8) return CoreSum(source);
  if (source > 1 || record_source != 2 || dm != 1 || command == nullptr) return 0;
  const auto* words = static_cast<const std::byte*>(command);
  if (*base::Load<uint32_t>(std::span(words, 4)) != 1) return 0;
  if (source == 1) return *base::Load<uint32_t>(std::span(words + 0x80C, 4));
  const uint64_t pair = *base::Load<uint64_t>(std::span(words + 0x28, 8));
  const auto bytes = HostBytes(pair, 16);
  if (!bytes) return 0;
  return (*base::Load<uint64_t>(*bytes) + *base::Load<uint64_t>(*bytes, 8)) << 15;
}

void EventTrace(uint32_t identifier, uint32_t tag, uint32_t dm, uint32_t source, uint64_t d,
                uint32_t write_bytes) {
  if (!TraceOn(trace_flag::kCounters)) return;
  gpu_trace(trace_event::kCounterSample, 0, identifier, tag,
            (dm | source << 8 | d << 16) | (d == 0 ? 0xFFFF0000 : 0), write_bytes & ~7u);
}

}  // namespace

void orvCounterSampleTimeReset(uint64_t gpu_time) {
  times.last_periodic = 0;
  times.last_gpu_time = gpu_time;
}

void orvCounterSample(uint32_t source, uint32_t dm, uint32_t slot, uint32_t identifier,
                      uint32_t tag, const void* command) {
  kernel::RecursiveLockGuard sampling(orvLocks.sampling);
  wire::GfxRootRecord& root = *orvHost.root;
  wire::GfxControlRecord& control = *orvHost.control;
  const bool recording = (root.sampling_options & 4) != 0;
  if (!recording && dm < 3) {
    Gpu().write64(regs::kJobTag[dm], uint64_t{identifier} << 32 | tag);
    if (source != 2) {
      EventTrace(identifier, tag, dm, source, 0, control.sample_write_offset);
      return;
    }
  }
  const uint32_t descriptors = std::min<uint32_t>(root.unapplied_or_descriptors, kMaxDescriptors);
  const uint32_t length = descriptors + 4;
  SampleRing ring;
  ring.words = root.sample_ring_size / 8;
  if (ring.words == 0) return;
  const auto bytes = HostBytes(root.sample_ring, uint64_t{ring.words} * 8);
  if (!bytes) return;
  ring.bytes = *bytes;
  ring.write = (control.sample_write_offset / 8) % ring.words;
  ring.read = (control.sample_read_offset / 8) % ring.words;
  const bool periodic = dm == kPeriodic;
  if (ring.Space(root.sampling_mode) < length) {
    if (!periodic) EventTrace(identifier, tag, dm, source, 0, control.sample_write_offset);
    return;
  }
  const uint64_t now = orvNow().count();
  if (periodic && now - times.last_periodic < root.sampling_interval) return;

  bool ok = true;
  const GfxCounterDescriptor* last =
      descriptors != 0 ? &root.counter_descriptors[descriptors - 1] : nullptr;
  const uint64_t gpu_time = GpuTime(last, &ok);
  if (!ok) return;
  std::array<uint64_t, kMaxDescriptors> values{};
  bool any = false;
  for (uint32_t k = 0; k < descriptors; ++k) {
    const GfxCounterDescriptor& descriptor = root.counter_descriptors[k];
    const uint64_t kind = GfxCounterDescriptor::kKind.in(descriptor.control);
    uint64_t value;
    if (kind == GfxCounterDescriptor::kDerived) {
      value = DerivedValue(descriptor.source, source, dm, command);
    } else if (kind == GfxCounterDescriptor::kRegister) {
      const uint64_t access = descriptor.access;
      value = access >= (1ull << 62) ? values[std::min<uint32_t>(descriptor.slot, descriptors - 1)]
                                     : RegisterValue(k, access);
    } else {
      value = RawValue(descriptor);
    }
    values[std::min<uint32_t>(descriptor.slot, descriptors - 1)] = value;
    any |= value != 0;
  }
  if (!any) return;
  ring.Put(header::kSource.of(source) | header::kPresent.mask() | header::kWords.of(descriptors) |
           header::kDataMaster.of(dm) | header::kTag.of(tag) |
           header::kMagic.of(header::kMagicValue));
  ring.Put(now);
  ring.Put(static_cast<uint32_t>(gpu_time - times.last_gpu_time) | uint64_t{identifier} << 32);
  ring.Put(slot & 3);
  for (uint32_t k = 0; k < descriptors; ++k) ring.Put(values[k]);
  control.sample_write_offset = ring.write * 8;
  if (!periodic) EventTrace(identifier, tag, dm, source, descriptors, ring.write * 8);
  times.last_periodic = now;
  times.last_gpu_time = gpu_time;
}

}  // namespace gpufw
