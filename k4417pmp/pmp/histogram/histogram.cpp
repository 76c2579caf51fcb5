/*
 * Unpacks a 32-bit descriptor into a bucket layout, keeps one heap-allocated slot for each
 * histogram and offers its buckets to the host as an I/O-reporting channel. `HistogramCreate` has
 * to fill a slot before samples can land in it; until then counting and moving do nothing. A count
 * histogram adds one a sample, while a residency histogram charges elapsed time to the bucket it
 * is leaving. Bucket words are changed with interrupts masked, since each change is a read
 * followed by a write.
 */
#include "k4417pmp/pmp/histogram/histogram.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/arithmetic.h"
#include "kernel/dev/timebase.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

namespace hd = histogram_descriptor;

constexpr uint32_t kScales[] = {1, 10, 100, 1000};
// The descriptor's slot field has 7 bits, so 127 is the highest slot that it can name.
constexpr uint32_t kMostSlots = 128;
/// Residency is kept in units of this many ticks.
constexpr uint64_t kResidencyUnit = 2048;

using histogram_detail::AddCount;
using histogram_detail::Slot;
using histogram_detail::slot_count;
using histogram_detail::SlotOf;
using histogram_detail::slots;

/// "PMPHI" and the slot as three digits, the first character in the top byte.
uint64_t ChannelId(uint32_t slot) {
  // Five letters, three digits and the terminator; the remainder keeps the digits to three. Slot 7
  // gives "PMPHI007", whose eight characters fill the 64-bit id.
  char text[9];
  std::snprintf(text, sizeof text, "PMPHI%03u", static_cast<unsigned>(slot % 1000));
  uint64_t id = 0;
  for (int i = 0; i < 8; ++i) id = id << 8 | static_cast<uint8_t>(text[i]);
  return id;
}

/// Adds the time since the last move to the bucket being resided in. Interrupts are masked.
void Accrue(Slot& slot, base::Ticks now) {
  if (slot.last_time.count() == 0) return;
  // A caller's time may lie before the last move. Without the clamp the difference would turn into
  // a huge unsigned count.
  const base::Ticks until = std::max(now, slot.last_time);
  // Whole units, rounded down: 5000 ticks add 2.
  AddCount(slot.buckets[slot.last_bucket], (until - slot.last_time).count() / kResidencyUnit,
           false);
  slot.last_time = until;
}

uint64_t ReadCount(void* argument, uint32_t index) {
  const auto* slot = static_cast<const Slot*>(argument);
  if (index >= slot->count) return 0;
  const kernel::InterruptsMasked masked;
  return bucket_word::kCount.in(slot->buckets[index]);
}

// Returns the residency and passes the number of entries through `second`, which stays untouched
// for an index out of range.
uint64_t ReadResidency(void* argument, uint32_t index, uint64_t* second) {
  auto* slot = static_cast<Slot*>(argument);
  if (index >= slot->count) return 0;
  const kernel::InterruptsMasked masked;
  // Only the bucket being resided in has time outstanding; the others got theirs when they were
  // left.
  if (slot->last_time.count() != 0 && slot->last_bucket == index)
    Accrue(*slot, _mrl_timebase_now());
  const uint64_t word = slot->buckets[index];
  *second = bucket_word::kEntries.in(word);
  return bucket_word::kCount.in(word);
}

MRL_status AddChannel(const HistogramDefinition& definition, const char* subgroup, Slot& slot) {
  const uint32_t index = hd::kSlot.in(definition.descriptor);
  const mrl_ioreport_descriptor descriptor{.id = ChannelId(index),
                                           .group = definition.group,
                                           .subgroup = subgroup,
                                           .value_count = slot.count};
  const bool residency = hd::kResidency.in(definition.descriptor);
  if (residency && slot.count < 2) return MRL_ST_BAD_ARGUMENT;
  if (!residency && slot.count < 1) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(residency ? MRL_ioreport_add_state_channel(descriptor, ReadResidency, &slot)
                    : MRL_ioreport_add_array_channel(descriptor, ReadCount, &slot));
  const BucketLayout layout = BucketLayout::Of(definition.descriptor);
  // Names each entry by its bucket's upper bound: base 0, width 500 and unit "mW" give " 500mW",
  // then "1000mW". A name that is refused does not fail the channel.
  for (uint32_t entry = 0; entry < slot.count; ++entry) {
    char name[16];
    std::snprintf(name, sizeof name, "%4u%s", static_cast<unsigned>(layout.UpperBound(entry)),
                  definition.unit);
    static_cast<void>(_mrl_ioreport_set_value(descriptor.id, entry, name));
  }
  return MRL_ST_OK;
}

}  // namespace

// Example: a width field of 5 with scale field 2 is 500, and a count field of 2 with the times-ten
// bit is 20 buckets. With 30 as an offset base, a sample of 1100 falls into bucket (1100 - 30) /
// 500 = 2.
BucketLayout BucketLayout::Of(uint32_t descriptor) {
  BucketLayout layout{
      .count = static_cast<uint32_t>(hd::kBucketCount.in(descriptor) *
                                     (hd::kBucketCountTimesTen.in(descriptor) ? 10 : 1)),
      .width =
          static_cast<uint32_t>(hd::kWidth.in(descriptor)*kScales[hd::kWidthScale.in(descriptor)]),
      .base =
          static_cast<uint32_t>(hd::kBase.in(descriptor)*kScales[hd::kBaseScale.in(descriptor)]),
      .shift = 0,
  };
  if (!hd::kBaseIsOffset.in(descriptor)) {
    // The mask keeps the shift below 32, as a larger shift of a 32-bit sample is undefined.
    layout.shift = layout.base & 31;
    layout.base = 0;
  }
  return layout;
}

void HistogramSetSlotCount(uint32_t count) {
  // Once the table is allocated its size is fixed, and `SlotOf` checks indices against this count.
  if (slots == nullptr) slot_count = count;
}

MRL_status HistogramCreate(const HistogramDefinition& definition, const char* subgroup) {
  if (slots == nullptr) {
    if (slot_count > kMostSlots) return MRL_ST_BAD_ARGUMENT;
    slots = static_cast<Slot**>(std::calloc(slot_count, sizeof(Slot*)));
    if (slots == nullptr) return MRL_ST_NO_MEMORY;
  }
  const uint32_t index = hd::kSlot.in(definition.descriptor);
  // Refuses a slot already in use too, so two definitions cannot share buckets.
  if (index >= slot_count || slots[index] != nullptr) return MRL_ST_BAD_ARGUMENT;
  const uint32_t count = BucketLayout::Of(definition.descriptor).count;
  auto* slot = static_cast<Slot*>(std::calloc(1, sizeof(Slot)));
  // Asks for at least one word, because a zero-sized allocation may return null and pass for a
  // full heap.
  auto* buckets =
      static_cast<uint64_t*>(std::calloc(std::max<uint32_t>(count, 1), sizeof(uint64_t)));
  if (slot == nullptr || buckets == nullptr) {
    std::free(slot);
    std::free(buckets);
    return MRL_ST_NO_MEMORY;
  }
  const BucketLayout layout = BucketLayout::Of(definition.descriptor);
  const bool residency = hd::kResidency.in(definition.descriptor);
  *slot = {.buckets = buckets,
           .count = count,
           .last_bucket = 0,
           .last_time = {},
           .layout = layout,
           .residency = residency,
           .divisor = layout.width != 0 ? layout.width : 1,
           .top = layout.width != 0 && count != 0 ? count - 1 : 0,
           .entry_step = residency ? bucket_word::kEntries.of(1) : 0};
  // Entered only when complete, because counting divides by `divisor` and indexes up to `top`
  // unchecked.
  slots[index] = slot;
  return AddChannel(definition, subgroup, *slot);
}

void HistogramCount(const HistogramDefinition& definition, uint32_t value) {
  const kernel::InterruptsMasked masked;
  HistogramCount(definition, value, masked);
}

void HistogramMoveResidency(const HistogramDefinition& definition, uint32_t value,
                            base::Ticks time) {
  Slot* slot = SlotOf(definition);
  if (slot == nullptr || slot->count == 0 || !hd::kResidency.in(definition.descriptor)) return;
  const bool closing = value == kCloseResidency;
  const uint32_t bucket = slot->layout.BucketOf(value);
  // Staying in the same bucket is no move: its time is added at the next move or read. A stopped
  // clock passes, so that the residency can start.
  if (!closing && bucket == slot->last_bucket && slot->last_time.count() != 0) return;
  const kernel::InterruptsMasked masked;
  if (time.count() == 0 || closing) time = _mrl_timebase_now();
  Accrue(*slot, time);
  // The new bucket gets an entry but no time yet.
  if (bucket != slot->last_bucket) AddCount(slot->buckets[bucket], 0, true);
  slot->last_bucket = bucket;
  // A zero time stops the clock, and `Accrue` then adds nothing until the next move. Otherwise the
  // time never runs backwards.
  slot->last_time = closing ? base::Ticks{} : std::max(time, slot->last_time);
}

void HistogramClear(const HistogramDefinition& definition) {
  Slot* slot = SlotOf(definition);
  if (slot == nullptr) return;
  const kernel::InterruptsMasked masked;
  // Only the words are zeroed; a running residency keeps its bucket and its start time.
  std::fill_n(slot->buckets, slot->count, 0);
}

}  // namespace k4417pmp
