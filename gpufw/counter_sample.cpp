// Counter-sample records in the host's ring: written on work events and by the sampler, each a
// header, a time stamp, an identifier word, a slot word and one value per counter descriptor.
// A periodic record may be preceded by an extended block of the counter groups' values.
//
// The descriptors come in three runs: derived values first, register reads next, raw register
// values last; a descriptor's kind only counts within its run. Every counter that reports a
// change keeps its previous value in the host's array, one u64 each in descriptor order.
#include <algorithm>
#include <array>
#include <optional>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw {
namespace {

namespace regs = wire::regs;
namespace header = wire::sample_header;
using wire::GfxCounterDescriptor;

constexpr uint32_t kPeriodic = 3, kSourceEnded = 2, kGroupSource = 3;
constexpr uint32_t kMaxDescriptors = wire::kMaxRegWrites;
constexpr uint32_t kTimeReads = 32;
constexpr uint64_t kRepeatAccess = uint64_t{1} << 62;
/// A register descriptor's access word: the operation, the register it reads, and the second
/// register (latched, or selected with a value) or the count and stride of a run of registers.
namespace access_word {
inline constexpr base::Field kOffset{.shift = 0, .width = 20}, kSecond{.shift = 24, .width = 20},
    kCount{.shift = 24, .width = 8}, kStride{.shift = 32, .width = 8},
    kSelectValue{.shift = 44, .width = 4}, kOperation{.shift = 60, .width = 4};
enum Operation : uint64_t { kChange = 0, kLatched = 1, kRunChange = 2, kSelectedChange = 3 };
}  // namespace access_word
/// Of the last descriptor's kind: any of these bits asks for the latched GPU time.
constexpr uint64_t kLatchedTimeKinds = 0x3E;
/// What a latch register is written to latch.
constexpr uint32_t kLatch = 257;
/// Words ahead of the values: header, time stamp, identifier, slot.
constexpr uint32_t kHeadWords = 4;
constexpr uint32_t kGroupWords = wire::kGroupRecordBytes / 8;
/// The most groups whose words the header's count can hold.
constexpr uint32_t kMaxGroups = header::kWords.max() / kGroupWords;
/// Byte 0x847 of the root record.
constexpr base::Bit kExtendedBlock{0}, kRecording{2};

struct RecordTimes {
  uint64_t last_periodic = 0;
  uint64_t last_gpu_time = 0;
};
constinit RecordTimes times;

/// The ring as the record sees it, in 64-bit words.
/// The ring's modes: written over, filled to its end, or circular behind the host's read offset.
enum RingMode : uint8_t { kOverwrite = 2, kFillToEnd = 3, kCircular = 4 };

struct SampleRing {
  std::span<std::byte> bytes;
  uint32_t words = 0;
  uint32_t write = 0;
  uint32_t read = 0;

  uint32_t Space(uint8_t mode) const {
    switch (mode) {
      case kOverwrite:
        return words;
      case kFillToEnd:
        return words - write - 1;
      case kCircular:
        return (read + words - write - 1) % words;
      default:
        return 0;
    }
  }
  void Put(uint64_t value) {
    (void)base::Store(bytes, base::Le<uint64_t>(value), uint64_t{write} * 8);
    write = (write + 1) % words;
  }
  /// At a 32-bit position; answers the next one.
  uint32_t PutHalf(uint32_t half, uint32_t value) {
    (void)base::Store(bytes, base::Le<uint32_t>(value), uint64_t{half} * 4);
    return (half + 1) % (words * 2);
  }
};

uint64_t RecordHeader(uint32_t source, uint32_t dm, uint32_t tag, uint32_t words) {
  return header::kSource.of(source) | header::kPresent.mask() | header::kWords.of(words) |
         header::kDataMaster.of(dm) | header::kTag.of(tag) | header::kMagic.of(header::kMagicValue);
}

/// The host's previous values of the counters that report a change.
class PreviousValues {
 public:
  explicit PreviousValues(const wire::GfxRootRecord& root, uint32_t descriptors) {
    const uint64_t size = std::min<uint64_t>(root.work_area_size, uint64_t{descriptors} * 8);
    if (size >= 8) bytes_ = HostBytes(root.work_area, size & ~uint64_t{7});
  }

  /// `now` minus the counter's previous value, which becomes `now`. A counter for which the
  /// array has no room reports no change.
  uint64_t Change(uint64_t now) {
    const uint64_t at = uint64_t{next_++} * 8;
    if (!bytes_ || !base::Fits(at, 8, bytes_->size())) return 0;
    const uint64_t before = *base::Load<base::Le<uint64_t>>(*bytes_, at);
    (void)base::Store(*bytes_, base::Le<uint64_t>(now), at);
    return now - before;
  }

 private:
  std::optional<std::span<std::byte>> bytes_;
  uint32_t next_ = 0;
};

/// One record's evaluation of the descriptors.
struct Evaluation {
  uint32_t source;
  uint32_t dm;
  const void* command;
  PreviousValues previous;
  bool arbitrated = false;
};

uint64_t GpuTime(const GfxCounterDescriptor* last, bool* ok) {
  const Registers gpu = Gpu();
  *ok = true;
  if (last == nullptr || (last->control & kLatchedTimeKinds) == 0)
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

uint64_t RegisterValue(Evaluation& evaluation, uint64_t access) {
  const Registers gpu = Gpu();
  namespace word = access_word;
  const uint64_t offset = word::kOffset.in(access);
  switch (word::kOperation.in(access)) {
    case word::kChange:
      return evaluation.previous.Change(gpu.read64(offset));
    case word::kLatched:
      gpu.write32(word::kSecond.in(access), kLatch);
      return gpu.read64(offset);
    case word::kRunChange: {
      auto count = static_cast<uint32_t>(word::kCount.in(access));
      if (count == 0) count = 256;
      const uint64_t stride = 4 * word::kStride.in(access);
      // The sum of the registers' changes is the change of their sum.
      uint64_t sum = 0;
      for (uint32_t i = 0; i < count; ++i) sum += gpu.read64(offset + i * stride);
      return evaluation.previous.Change(sum);
    }
    default: {
      const uint64_t select = word::kSecond.in(access);
      const uint32_t saved = gpu.read32(select);
      gpu.write32(select, static_cast<uint32_t>(word::kSelectValue.in(access)));
      const uint64_t delta = evaluation.previous.Change(gpu.read64(offset));
      gpu.write32(select, saved);
      return delta;
    }
  }
}

uint64_t RawValue(const GfxCounterDescriptor& descriptor) {
  const Registers gpu = Gpu();
  if (descriptor.latch != 0) gpu.write32(descriptor.latch, kLatch);
  const uint32_t bits = (descriptor.width_code & 3) * 16;
  const uint64_t value = gpu.read64(GfxCounterDescriptor::kRawOffset.in(descriptor.control));
  return bits == 0 ? 0 : bits == 64 ? value : value & base::LowBits(bits);
}

/// Core-block sums of window 11.
uint64_t CoreSum(uint32_t type) {
  const Registers units = Window(wire::Window::kUnits);
  uint64_t sum = 0;
  for (const uint64_t block : wire::unit_regs::kCoreBlocks) {
    switch (type) {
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

/// Types 2 to 4: what the vertex, pixel or compute counters counted since the last call.
uint64_t CountedWork(Evaluation& evaluation, uint32_t type) {
  if (!evaluation.arbitrated) {
    OrvArbUpdate(/*no_reprogram=*/true);
    evaluation.arbitrated = true;
  }
  return evaluation.previous.Change(OrvArbCounted(type - 2));
}

/// Types 0 and 1: of finished pixel work that names its sizes.
uint64_t PixelWork(const Evaluation& evaluation, uint32_t type) {
  if (evaluation.source != kSourceEnded || evaluation.dm != 1 || evaluation.command == nullptr)
    return 0;
  const auto* words = static_cast<const std::byte*>(evaluation.command);
  if (*base::Load<uint32_t>(std::span(words, 4)) != 1) return 0;
  if (type == 1)
    return *base::Load<uint32_t>(std::span(words + wire::pixel_command::kStopRequest, 4));
  const uint64_t pair = *base::Load<uint64_t>(std::span(words + wire::pixel_command::kUsage, 8));
  const auto bytes = HostBytes(pair, 16);
  if (!bytes) return 0;
  return (*base::Load<uint64_t>(*bytes) + *base::Load<uint64_t>(*bytes, 8)) << 15;
}

uint64_t DerivedValue(Evaluation& evaluation, uint32_t type) {
  if (type >= 5 && type <= 8) return CoreSum(type);
  if (type >= 2 && type <= 4) return CountedWork(evaluation, type);
  if (type <= 1) return PixelWork(evaluation, type);
  return 0;
}

/// The descriptors' values in their destination slots; false when all are 0. A slot beyond the
/// descriptors drops its value.
bool EvaluateAll(Evaluation& evaluation, std::span<const GfxCounterDescriptor> descriptors,
                 std::span<uint64_t> values) {
  enum Run { kDerivedRun, kRegisterRun, kRawRun } run = kDerivedRun;
  bool any = false;
  for (const GfxCounterDescriptor& descriptor : descriptors) {
    const uint64_t kind = GfxCounterDescriptor::kKind.in(descriptor.control);
    if (run == kDerivedRun && kind != GfxCounterDescriptor::kDerived) run = kRegisterRun;
    if (run == kRegisterRun && kind != GfxCounterDescriptor::kRegister) run = kRawRun;
    const bool placed = descriptor.slot < values.size();
    uint64_t value;
    if (run == kDerivedRun) {
      value = DerivedValue(evaluation, descriptor.source);
    } else if (run == kRegisterRun) {
      const uint64_t access = descriptor.access;
      if (access >= kRepeatAccess) {
        value = placed ? values[descriptor.slot] : 0;
      } else {
        value = RegisterValue(evaluation, access);
      }
    } else {
      value = RawValue(descriptor);
    }
    if (!placed) continue;
    values[descriptor.slot] = value;
    any |= value != 0;
  }
  return any;
}

/// The counter groups' values ahead of a periodic record, under a header of their own.
void ExtendedBlock(SampleRing& ring, uint32_t groups, uint64_t now, uint32_t identifier,
                   uint32_t tag, uint32_t slot) {
  const Registers gpu = Gpu();
  const uint32_t reserved = ring.write;
  uint32_t half = (reserved + kHeadWords) % ring.words * 2;
  uint32_t written = 0;
  for (uint32_t group = 0; group < groups; ++group) {
    gpu.write64(regs::kGroupSelect, group);
    const uint32_t first = gpu.read32(regs::kGroupValues);
    if (first == 0) continue;
    half = ring.PutHalf(half, first);
    for (uint32_t i = 1; i < regs::kGroupValueCount; ++i)
      half = ring.PutHalf(half, gpu.read32(regs::kGroupValues + 8 * i));
    ++written;
  }
  if (written == 0) return;
  ring.Put(RecordHeader(kGroupSource, kPeriodic, tag, written * kGroupWords));
  ring.Put(now);
  ring.Put(uint64_t{identifier} << 32);
  ring.Put(slot & 3);
  ring.write = half / 2;
}

void CounterTrace(uint32_t identifier, uint32_t tag, uint32_t detail, uint32_t write_bytes) {
  if (!TraceOn(trace_flag::kCounters)) return;
  gpu_trace(trace_event::kCounterSample, 0, identifier, tag, detail, write_bytes & ~7u);
}

/// A sample that wrote no record.
void SkipTrace(uint32_t identifier, uint32_t tag, uint32_t dm, uint32_t source) {
  CounterTrace(identifier, tag, (dm | source << 8) | 0xFFFF0000,
               orvHost.control->sample_write_offset);
}

/// With recording off, a job's identifier and tag go to its data master's register instead, and
/// only the end of a work goes on to the ring; false when the sample ends here.
bool RecordingOff(uint32_t source, uint32_t dm, uint32_t identifier, uint32_t tag) {
  if (dm < 3) Gpu().write64(regs::kJobTag[dm], uint64_t{identifier} << 32 | tag);
  if (source == kSourceEnded) return true;
  SkipTrace(identifier, tag, dm, source);
  return false;
}

/// The host's ring at the offsets of the control record; none when it has no words or is not
/// mapped.
std::optional<SampleRing> OpenRing(const wire::GfxRootRecord& root,
                                   const wire::GfxControlRecord& control) {
  SampleRing ring;
  ring.words = root.sample_ring_size / 8;
  if (ring.words == 0) return std::nullopt;
  const auto bytes = HostBytes(root.sample_ring, uint64_t{ring.words} * 8);
  if (!bytes) return std::nullopt;
  ring.bytes = *bytes;
  ring.write = (control.sample_write_offset / 8) % ring.words;
  ring.read = (control.sample_read_offset / 8) % ring.words;
  return ring;
}

/// One record: header, time stamp, identifier with the GPU time elapsed, slot and the values.
void PutRecord(SampleRing& ring, const Evaluation& evaluation, uint32_t tag, uint32_t identifier,
               uint32_t slot, uint64_t now, uint32_t elapsed, std::span<const uint64_t> values) {
  const auto count = static_cast<uint32_t>(values.size());
  ring.Put(RecordHeader(evaluation.source, evaluation.dm, tag, count));
  ring.Put(now);
  ring.Put(elapsed | uint64_t{identifier} << 32);
  ring.Put(slot & 3);
  for (const uint64_t value : values) ring.Put(value);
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
  const bool periodic = dm == kPeriodic;
  if (!kRecording.in(root.sampling_options) && !RecordingOff(source, dm, identifier, tag)) return;
  const uint32_t descriptors = std::min<uint32_t>(root.unapplied_or_descriptors, kMaxDescriptors);
  const bool extended =
      periodic && kExtendedBlock.in(root.sampling_options) && kRecording.in(root.sampling_options);
  const uint32_t groups = extended ? std::min(orvSampler.groups, kMaxGroups) : 0;
  const uint32_t length = descriptors + kHeadWords + (extended ? groups * kGroupWords + 4 : 0);
  std::optional<SampleRing> opened = OpenRing(root, control);
  if (!opened) return;
  SampleRing& ring = *opened;
  if (ring.Space(root.sampling_mode) < length) {
    if (!periodic) SkipTrace(identifier, tag, dm, source);
    return;
  }
  const uint64_t now = orvNow().count();
  if (periodic && orvTimeDelta(now, times.last_periodic) < root.sampling_interval) return;

  if (extended) {
    ExtendedBlock(ring, groups, now, identifier, tag, slot);
    control.sample_write_offset = ring.write * 8;
  }
  bool ok = true;
  const std::span<const GfxCounterDescriptor> list(root.counter_descriptors, descriptors);
  const uint64_t gpu_time = GpuTime(descriptors != 0 ? &list.back() : nullptr, &ok);
  if (!ok) return;
  Evaluation evaluation{.source = source,
                        .dm = dm,
                        .command = command,
                        .previous = PreviousValues(root, descriptors)};
  std::array<uint64_t, kMaxDescriptors> values{};
  if (EvaluateAll(evaluation, list, std::span(values).first(descriptors))) {
    PutRecord(ring, evaluation, tag, identifier, slot, now,
              static_cast<uint32_t>(gpu_time - times.last_gpu_time),
              std::span(values).first(descriptors));
    control.sample_write_offset = ring.write * 8;
    if (!periodic)
      CounterTrace(identifier, tag, dm | source << 8 | descriptors << 16, ring.write * 8);
  }
  times.last_periodic = now;
  times.last_gpu_time = gpu_time;
}

}  // namespace gpufw
