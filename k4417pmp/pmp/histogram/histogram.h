// Histograms of power and voltage samples that the host reads as I/O-reporting channels, one
// entry a bucket. A compact descriptor gives the buckets and the slot; a slot holds one histogram.
//
// A bucket word keeps the count (or the residency, in units of 2048 ticks) in bits 0-35 and the
// number of entries into the bucket in bits 36-63.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/bits.h"
#include "base/time.h"
#include "kernel/status.h"

namespace kernel {
class InterruptsMasked;
}

namespace k4417pmp {

namespace histogram_descriptor {
/// Set: a state channel that keeps residency; clear: an array channel of counts.
inline constexpr base::Bit kResidency{0};
inline constexpr base::Field kBucketCount{.shift = 1, .width = 6};
inline constexpr base::Bit kBucketCountTimesTen{7};
inline constexpr base::Field kWidth{.shift = 8, .width = 6};
inline constexpr base::Field kWidthScale{.shift = 14, .width = 2};  ///< 1, 10, 100 or 1000
/// Set: the base is subtracted; clear: the base is a right shift of the sample.
inline constexpr base::Bit kBaseIsOffset{16};
inline constexpr base::Field kBase{.shift = 17, .width = 6};
inline constexpr base::Field kBaseScale{.shift = 23, .width = 2};
inline constexpr base::Field kSlot{.shift = 25, .width = 7};
}  // namespace histogram_descriptor

namespace bucket_word {
inline constexpr base::Field kCount{.shift = 0, .width = 36};
inline constexpr base::Field kEntries{.shift = 36, .width = 28};
}  // namespace bucket_word

struct HistogramDefinition {
  const char* group;  ///< "BAT"
  const char* unit;   ///< "mW"
  uint32_t descriptor;
};

/// The buckets that a descriptor describes.
struct BucketLayout {
  uint32_t count;
  uint32_t width;
  uint32_t base;  ///< Subtracted; 0 when the base is a shift.
  uint32_t shift;

  static BucketLayout Of(uint32_t descriptor);
  uint32_t BucketOf(uint32_t value) const {
    value >>= shift;
    if (value < base || width == 0 || count == 0) return 0;
    return std::min((value - base) / width, count - 1);
  }
  /// The upper bound of bucket `index`, which names its entry.
  uint32_t UpperBound(uint32_t index) const { return base + (index + 1) * width; }
};

/// Closes a residency in `HistogramMoveResidency`.
inline constexpr uint32_t kCloseResidency = 0xFFFFFFFF;

/// Makes the slot and adds the channel, in `subgroup`. MRL_ST_BAD_ARGUMENT for a slot outside the
/// table, MRL_ST_NO_MEMORY when the heap is short.
MRL_status HistogramCreate(const HistogramDefinition& definition, const char* subgroup);
namespace histogram_detail {

/// One histogram. Visible here so that counting a sample, which every sampling period does for
/// dozens of channels, costs no call.
struct Slot {
  uint64_t* buckets;
  uint32_t count;
  uint32_t last_bucket;
  base::Ticks last_time;  ///< 0: no residency running.
  BucketLayout layout;    ///< Decoded once from the definition's descriptor.
  bool residency;
  /// The layout's bucketing for a sample, with its cases settled once: every value above the
  /// base divided by `divisor`, capped at `top` (a width of 0 puts everything in bucket 0).
  uint32_t divisor;
  uint32_t top;
  uint64_t entry_step;  ///< What a counted sample adds to the bucket's entries field.

  uint32_t SampleBucket(uint32_t value) const {
    value >>= layout.shift;
    return value < layout.base ? 0 : std::min((value - layout.base) / divisor, top);
  }
};

/// Slots until the start-up sets the platform's number.
inline constexpr uint32_t kDefaultSlots = 46;
inline constinit uint32_t slot_count = kDefaultSlots;
inline constinit Slot** slots = nullptr;

inline Slot* SlotOf(const HistogramDefinition& definition) {
  const uint32_t index = histogram_descriptor::kSlot.in(definition.descriptor);
  if (slots == nullptr || index >= slot_count) return nullptr;
  return slots[index];
}

/// Adds `count` to a bucket's count, and one to its entries when `entry`.
inline void AddCount(uint64_t& word, uint64_t count, bool entry) {
  const uint64_t counted = bucket_word::kCount.in(word + count);
  const uint64_t entries = bucket_word::kEntries.in(word) + (entry ? 1 : 0);
  word = bucket_word::kCount.of(counted) | bucket_word::kEntries.of(entries);
}

}  // namespace histogram_detail

/// A histogram found once, for a caller that counts into it every sampling period: it costs no
/// lookup of the slot then. Slots are never freed, so a handle stays valid; null for none.
using HistogramHandle = histogram_detail::Slot*;
/// The histogram of `definition`'s slot; null while the slot is empty.
inline HistogramHandle HistogramFind(const HistogramDefinition& definition) {
  return histogram_detail::SlotOf(definition);
}

/// Counts one sample. Does nothing while the slot is empty.
void HistogramCount(const HistogramDefinition& definition, uint32_t value);
/// The same, for a caller that counts several samples under one mask, into a found histogram.
inline void HistogramCount(HistogramHandle slot, uint32_t value, const kernel::InterruptsMasked&) {
  if (slot == nullptr || slot->count == 0) return;
  uint64_t& word = slot->buckets[slot->SampleBucket(value)];
  // The count wraps within its 36 bits; the entries field is the top of the word and wraps with it.
  word =
      bucket_word::kCount.of(word + 1) | ((word & ~bucket_word::kCount.mask()) + slot->entry_step);
}
/// The same, by definition.
inline void HistogramCount(const HistogramDefinition& definition, uint32_t value,
                           const kernel::InterruptsMasked& masked) {
  HistogramCount(HistogramFind(definition), value, masked);
}
/// Moves a residency histogram into the bucket of `value` at `time` (0: now).
void HistogramMoveResidency(const HistogramDefinition& definition, uint32_t value,
                            base::Ticks time = {});
/// Empties every bucket.
void HistogramClear(const HistogramDefinition& definition);
/// The number of slots; set by the start-up from the platform, before the first histogram.
void HistogramSetSlotCount(uint32_t count);

}  // namespace k4417pmp
