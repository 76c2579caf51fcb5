/*
 * Turns the host's report layouts into flat tables once and then, on each step, reads the sources
 * and packs each report into a 128-bit record. Build copies the fields, counts them by kind,
 * allocates the tables and assigns slots; Step needs a Build that succeeded. The source table runs
 * 32-bit registers, 64-bit and pair registers, PMU, time, and the code that allocates, assigns and
 * reads depends on that one order. Step reads into the current arrays, has Compute derive each
 * field from the current and previous values, and swaps the two sets at its end.
 */
#include "k4417pmp/pmp/sampler/sampler_row.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/arithmetic.h"
#include "k4417pmp/pmp/counters/counters.h"
#include "kernel/dev/spmi.h"
#include "kernel/dev/timebase.h"
#include "kernel/endpoints/syslog.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

namespace area = wire::region::sampler;

// Counts are kept in uint8_t, where 256 would wrap to 0.
constexpr uint32_t kMostPerKind = 255;
constexpr uint32_t kMostPmuBytes = 8;
/// A resolved PMU source: the descriptor's PMU field, with the bytes to read above it.
namespace pmu_source {
constexpr base::Field kField{.shift = 0, .width = 24};
constexpr base::Field kAddress{.shift = 0, .width = 16};
constexpr base::Field kBytes{.shift = 24, .width = 8};
}  // namespace pmu_source
constexpr base::Bit kPairBit{0};
constexpr uint64_t kTicksPerSecond = 24'000'000;
/// Ticks of a 32.768 kHz counter, scaled by 64: 24 MHz / 32768 x 64 / 64.
constexpr uint64_t kResidencyScale = 4'687'500;
// The scale also holds a factor of 100, so the result is a percentage: 32,768 counts in 24,000,000
// timebase ticks give 153,600,000,000, which shifted by 6 is 2,400,000,000 and divided by the
// interval is 100.
constexpr uint32_t kResidencyShift = 6;
constexpr uint32_t kMostDecimalExponent = 10;

SourceKind KindOf(const sampler_field& field) {
  return static_cast<SourceKind>(field::kKind.in(field.source));
}

/// The mask of `width` bits; 64 or more keeps everything.
constexpr uint64_t Mask(uint32_t width) {
  return width >= 64 ? ~uint64_t{0} : base::LowBits(width);
}
constexpr uint64_t ShiftRight(uint64_t value, uint32_t shift) {
  return shift >= 64 ? 0 : value >> shift;
}
constexpr uint64_t ShiftLeft(uint64_t value, uint32_t shift) {
  return shift >= 64 ? 0 : value << shift;
}

uint64_t PowerOfTen(uint32_t exponent) {
  uint64_t value = 1;
  while (exponent-- > 0) value *= 10;
  return value;
}

/// The bytes of a PMU source: what its shift and width cover, at most the 8 of its slot.
uint32_t PmuBytes(const sampler_field& field) {
  // Shift 4 and width 12 need 16 bits, so 2 bytes; a shift and width of 0 still read 1, and 63
  // with 64 is cut from 16 bytes to 8.
  const uint32_t bits =
      static_cast<uint32_t>(field::kShift.in(field.format) + field::kSourceWidth.in(field.format));
  return std::clamp<uint32_t>((bits + 7) / 8, 1, kMostPmuBytes);
}

}  // namespace

void sampler_row::Free() {
  for (sampler_field*& fields : fields_) std::free(std::exchange(fields, nullptr));
  for (void* each : {static_cast<void*>(sources_), static_cast<void*>(current32_),
                     static_cast<void*>(previous32_), static_cast<void*>(current64_),
                     static_cast<void*>(previous64_)})
    std::free(each);
  sources_ = nullptr;
  current32_ = previous32_ = nullptr;
  current64_ = previous64_ = nullptr;
}

bool sampler_row::Build(std::span<const std::byte, area::kSize> bytes, uint64_t layouts) {
  PerKind per_kind{};
  const bool copied = CopyFields(bytes, layouts, per_kind);
  if (!copied || !WithinLimits(per_kind) || !AllocateSlots(per_kind)) {
    Free();
    return false;
  }
  AssignSlots();
  previous_time_ = 0;
  return true;
}

/// Copies each laid-out report's fields, up to the first that is not valid, and counts them by
/// kind. False when memory was short for one; the others are copied all the same.
bool sampler_row::CopyFields(std::span<const std::byte, area::kSize> bytes, uint64_t layouts,
                             PerKind& per_kind) {
  bool allocated = true;
  for (uint32_t report = 0; report < kReports; ++report) {
    if (!base::Bit{report}.in(layouts)) continue;
    // Counting and copying work on this one local copy, so a host that writes to the area
    // meanwhile cannot make the count and the fields disagree.
    sampler_field block[kFields];
    std::memcpy(block, bytes.data() + area::kReportSize * report, sizeof block);
    // The index starts at bit 3, so a word 0 below 8 has index 0: such a field ends the report
    // whatever its kind. 0x19 is kind 1 with index 3.
    uint32_t count = 0;
    while (count < kFields && block[count].source >= field::kFirstValid) ++count;
    if (count == 0) continue;
    field_counts_[report] = static_cast<uint8_t>(count);
    fields_[report] = static_cast<sampler_field*>(std::malloc(count * sizeof(sampler_field)));
    if (fields_[report] == nullptr) {
      allocated = false;
      continue;
    }
    std::memcpy(fields_[report], block, count * sizeof(sampler_field));
    for (uint32_t i = 0; i < count; ++i) {
      const auto kind = std::to_underlying(KindOf(block[i]));
      // Kinds 5-7 are not counted and get no slot, yet they stay in the report and take up their
      // output width, as zeros.
      if (kind < std::size(per_kind)) ++per_kind[kind];
    }
  }
  return allocated;
}

/// The 64-bit and pair registers share one count.
bool sampler_row::WithinLimits(const PerKind& per_kind) {
  const uint32_t wide = per_kind[1] + per_kind[2];
  return per_kind[0] <= kMostPerKind && wide <= kMostPerKind && per_kind[3] <= kMostPerKind &&
         per_kind[4] <= kMostPerKind;
}

/// The source table and the 32-bit and 64-bit slots, current and previous. False when memory is
/// short.
bool sampler_row::AllocateSlots(const PerKind& per_kind) {
  const uint32_t wide = per_kind[1] + per_kind[2];
  counts_ = {static_cast<uint8_t>(per_kind[0]), static_cast<uint8_t>(wide),
             static_cast<uint8_t>(per_kind[3]), static_cast<uint8_t>(per_kind[4])};
  const uint32_t sources = per_kind[0] + wide + per_kind[3] + per_kind[4];
  const uint32_t slots64 = wide + per_kind[3] + per_kind[4];
  sources_ = static_cast<uint32_t*>(std::calloc(std::max(sources, 1u), sizeof(uint32_t)));
  if (per_kind[0] != 0) {
    current32_ = static_cast<uint32_t*>(std::calloc(per_kind[0], sizeof(uint32_t)));
    previous32_ = static_cast<uint32_t*>(std::calloc(per_kind[0], sizeof(uint32_t)));
  }
  if (slots64 != 0) {
    current64_ = static_cast<uint64_t*>(std::calloc(slots64, sizeof(uint64_t)));
    previous64_ = static_cast<uint64_t*>(std::calloc(slots64, sizeof(uint64_t)));
  }
  return sources_ != nullptr &&
         (per_kind[0] == 0 || (current32_ != nullptr && previous32_ != nullptr)) &&
         (slots64 == 0 || (current64_ != nullptr && previous64_ != nullptr));
}

/// What the source table holds for a field: a register's offset (a pair's with `kPairBit`), a PMU
/// field with its byte count, or a time source's index.
uint32_t sampler_row::SourceEntry(const sampler_field& field) {
  // Index 5 gives offset 20, or 40 for a 64-bit register. The index has 29 bits, so even the
  // largest times 8 fits in 32.
  const uint32_t index = static_cast<uint32_t>(field::kIndex.in(field.source));
  switch (KindOf(field)) {
    case SourceKind::kRegister32:
      return index * 4;
    case SourceKind::kRegister64:
      return index * 8;
    case SourceKind::kRegisterPair:
      // The offset is a multiple of 4, which leaves bit 0 free for the mark; index 5 gives 21.
      return index * 4 | kPairBit.mask();
    case SourceKind::kPmu:
      return static_cast<uint32_t>(pmu_source::kField.of(field::kPmuField.in(field.source)) |
                                   pmu_source::kBytes.of(PmuBytes(field)));
    case SourceKind::kTime:
      break;
  }
  return index;
}

/// Kind by kind, report by report, field by field: kind 0 takes the 32-bit slots, kinds 1-4 share
/// the 64-bit ones. Each field's index becomes that of its slot.
void sampler_row::AssignSlots() {
  // A report with a 32-bit A and a 64-bit B, then one with a 32-bit C, yields the table A, C, B,
  // with narrow slots 0 and 1 and wide slot 0. A register named twice gets two slots.
  uint32_t next_source = 0, next32 = 0, next64 = 0;
  for (const SourceKind kind : {SourceKind::kRegister32, SourceKind::kRegister64,
                                SourceKind::kRegisterPair, SourceKind::kPmu, SourceKind::kTime}) {
    for (uint32_t report = 0; report < kReports; ++report) {
      for (uint32_t i = 0; i < field_counts_[report]; ++i) {
        sampler_field& each = fields_[report][i];
        if (KindOf(each) != kind) continue;
        sources_[next_source++] = SourceEntry(each);
        const uint32_t slot = kind == SourceKind::kRegister32 ? next32++ : next64++;
        each.source = static_cast<uint32_t>(field::kIndex.with(each.source, slot));
      }
    }
  }
}

void sampler_row::ReadRegisters(const SamplerContext& context) {
  const uint32_t* source = sources_;
  for (uint32_t k = 0; k < counts_[k32]; ++k, ++source) {
    const uint64_t offset = *source;
    // The offset is 64 bits wide here, so adding 4 cannot wrap; what lies outside the window reads
    // 0.
    current32_[k] = offset + 4 <= context.window_size ? context.window.read32(offset) : 0;
  }
  for (uint32_t k = 0; k < counts_[k64]; ++k, ++source) {
    const uint64_t offset = *source & ~kPairBit.mask();
    uint64_t value = 0;
    if (offset + 8 <= context.window_size) {
      if (kPairBit.in(*source)) {
        value = ReadCounterHalves(context.window, offset);
      } else {
        value = context.window.read64(offset);
      }
    }
    current64_[k] = value;
  }
}

void sampler_row::ReadPmu(const SamplerContext& context) {
  // The PMU entries follow both register groups in the table, but their slots follow just the wide
  // ones.
  const uint32_t* source = sources_ + counts_[k32] + counts_[k64];
  uint64_t* slot = current64_ + counts_[k64];
  for (uint32_t k = 0; k < counts_[kPmuSources]; ++k) {
    slot[k] = 0;
    if (context.spmi == nullptr) continue;
    const uint32_t entry = source[k];
    const uint32_t bytes = std::min(pmu_source::kBytes.as<uint32_t>(entry), kMostPmuBytes);
    const auto address = pmu_source::kAddress.as<uint16_t>(entry);
    // Zeroed so that the bytes above those asked for are 0 in the slot, which takes all 8.
    std::array<std::byte, 8> data{};
    const MRL_status status =
        _mrl_spmi_read_long(context.spmi, context.slave, address, std::span(data).first(bytes));
    if (status == MRL_ST_BAD_CHECKSUM) {
      MRL_syslog_printf(MRL_SYSLOG_INFO | MRL_SYSLOG_NO_WAIT, "pmp/sampler", __LINE__,
                        "Sampler:%s:SPMI: Ignoring parity error on SPMI long read from id=0x%x "
                        "address=0x%x\n",
                        "sample", context.slave, pmu_source::kField.as<uint32_t>(entry));
    }
    std::memcpy(&slot[k], data.data(), sizeof slot[k]);
  }
}

uint64_t sampler_row::ValueOf(const sampler_field& each, uint32_t dt) const {
  const SourceKind kind = KindOf(each);
  // Kinds 5-7 name no source: they give 0.
  if (std::to_underlying(kind) > std::to_underlying(SourceKind::kTime)) return 0;
  const uint32_t slot = static_cast<uint32_t>(field::kIndex.in(each.source));
  const uint32_t format = each.format;
  const uint32_t width = static_cast<uint32_t>(field::kSourceWidth.in(format));
  uint64_t current, previous;
  if (kind == SourceKind::kRegister32) {
    // The shift field can hold up to 63, too much for a 32-bit word; 35 acts as 3.
    const uint32_t shift = field::kShift.in(format) % 32;
    const uint64_t mask = width >= 32 ? 0xFFFFFFFF : base::LowBits(width);
    current = (current32_[slot] >> shift) & mask;
    previous = (previous32_[slot] >> shift) & mask;
  } else {
    const uint32_t shift = static_cast<uint32_t>(field::kShift.in(format));
    current = ShiftRight(current64_[slot], shift) & Mask(width);
    previous = ShiftRight(previous64_[slot], shift) & Mask(width);
  }
  const uint32_t source_bits = kind == SourceKind::kRegister32 ? std::min(width, 32u) : width;
  // A counter narrower than its word wraps at its own width.
  const uint64_t delta = (current - previous) & Mask(source_bits);
  switch (field::kOperation.in(format)) {
    case 0:
      return field::kDifference.in(format) == 1 ? delta : current;
    case 1: {
      // Rate per second: 48 counts in 24,000 ticks, 1 ms, give 48,000. The product is 64 bits
      // wide, so the difference must stay below about 7.68e11.
      uint64_t value = base::DivideOrZero(delta * kTicksPerSecond, uint64_t{dt});
      const int64_t exponent = field::kExponent.signed_in(format);
      if (field::kDecimal.in(format)) {
        const uint64_t magnitude = static_cast<uint64_t>(exponent < 0 ? -exponent : exponent);
        // Beyond 10 either way the exponent counts as 0 and the value goes out unscaled; 48,000
        // with -3 gives 48.
        const uint32_t k = magnitude > kMostDecimalExponent ? 0 : static_cast<uint32_t>(magnitude);
        return exponent <= 0 ? value / PowerOfTen(k) : value * PowerOfTen(k);
      }
      // The binary scale: 48,000 with exponent -4 gives 3,000.
      return exponent <= 0 ? ShiftRight(value, static_cast<uint32_t>(-exponent))
                           : ShiftLeft(value, static_cast<uint32_t>(exponent));
    }
    case 2:
      // Share of the interval in percent: 6,000 of 24,000 ticks give 25.
      return base::DivideOrZero(delta * 100, uint64_t{dt});
    case 3:
      return base::DivideOrZero((delta * kResidencyScale) >> kResidencyShift, uint64_t{dt});
    default:
      return current;
  }
}

// Fields are ORed in from bit 0 up, so the record must arrive zeroed.
void sampler_row::Compute(uint32_t report, uint32_t dt, std::array<uint64_t, 2>& record) const {
  uint32_t position = 0;
  for (uint32_t i = 0; i < field_counts_[report]; ++i) {
    const sampler_field& each = fields_[report][i];
    const uint32_t width = static_cast<uint32_t>(field::kOutputWidth.in(each.format));
    // What lies beyond the record's 128 bits is dropped.
    if (position >= 128) break;
    const uint64_t value = ValueOf(each, dt) & Mask(width);
    if (position < 64) {
      record[0] |= value << position;
      // At position 60 a width of 8 leaves the low 4 bits in the first word and puts the high 4 in
      // the second.
      if (position + width > 64) record[1] |= ShiftRight(value, 64 - position);
    } else {
      record[1] |= ShiftLeft(value, position - 64);
    }
    position += width;
  }
}

uint32_t sampler_row::Step(const SamplerContext& context, SamplerEmit emit) {
  uint64_t t0, t1;
  {
    const kernel::InterruptsMasked masked;
    // Taken before the registers and with interrupts masked, so that the register values belong to
    // nearly one moment.
    t0 = _mrl_timebase_now().count();
    ReadRegisters(context);
    t1 = _mrl_timebase_now().count();
  }
  // PMU reads stay outside the masked block; t1 is taken anew so that the answer covers them too.
  if (counts_[kPmuSources] != 0) {
    ReadPmu(context);
    t1 = _mrl_timebase_now().count();
  }
  uint64_t* times = current64_ + counts_[k64] + counts_[kPmuSources];
  std::fill_n(times, counts_[kTimes], t0);
  // 32 bits at 24 MHz span about 178 s, and a longer interval would wrap. On a baseline step the
  // value goes unused.
  const auto dt = static_cast<uint32_t>(t0 - previous_time_);
  if (previous_time_ != 0) {
    for (uint32_t report = 0; report < kReports; ++report) {
      if (field_counts_[report] == 0) continue;
      std::array<uint64_t, 2> record{};
      Compute(report, dt, record);
      // previous_records_ starts as zeros, so a first record of all zeros is not emitted; dropping
      // the baseline leaves it as it is.
      if (record == previous_records_[report]) continue;
      previous_records_[report] = record;
      // The code carries the report from bit 16 up, not the row: report 3 gives 0x86630000.
      emit(0x86600000 + (report << 16),
           {static_cast<uint32_t>(record[0]), static_cast<uint32_t>(record[0] >> 32),
            static_cast<uint32_t>(record[1]), static_cast<uint32_t>(record[1] >> 32)});
    }
  }
  // Runs on a baseline step too, which is what gives the next step its previous values; the slots
  // swapped in are rewritten before they are used.
  std::swap(current32_, previous32_);
  std::swap(current64_, previous64_);
  previous_time_ = t0;
  return static_cast<uint32_t>(t1 - t0);
}

}  // namespace k4417pmp
