/*
 * Looks up and creates property descriptors by 32-bit id in a chained hash table, and copies their
 * contents in and out. Most access goes through findOrCreate, which asks find first and then takes
 * a slot from the current block, or from a new heap block once that is used up. Descriptors are
 * never removed or moved, so pointers to them, including the one-entry cache last_, hold as long
 * as their storage. The lock covers creation and listener lists, not the copying of values.
 */
#include "zizov/audio/core/PropertyTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "zizov/audio/core/check.h"

namespace audio {

VelmoAOPAudioPropertyTable::VelmoAOPAudioPropertyTable(std::span<PropertyDescriptor> descriptors,
                                                       std::span<PropertyDescriptor*> buckets,
                                                       NotificationEntryAllocator* entries)
    : bucket_count_(static_cast<uint32_t>(buckets.size())),
      buckets_(buckets.data()),
      free_(static_cast<uint32_t>(descriptors.size())),
      block_(descriptors.data()),
      entries_(entries) {}

// Only heap blocks are freed; the descriptors and buckets passed to the constructor belong to
// whoever supplied them.
VelmoAOPAudioPropertyTable::~VelmoAOPAudioPropertyTable() {
  for (uint32_t i = 0; i < heap_blocks_; ++i) delete[] heap_[i];
}

NotificationEntry* VelmoAOPAudioPropertyTable::allocateNotificationEntry() {
  return entries_ != nullptr ? entries_->allocate() : nullptr;
}

PropertyDescriptor* VelmoAOPAudioPropertyTable::find(uint32_t id) {
  // The last hit is kept, so repeated access to one property skips the chain walk. A miss sets the
  // cache to null.
  if (last_ != nullptr && last_->id == id) return last_;
  // Every table hashes by identity.
  const uint32_t bucket = bucket_count_ == 0 ? id : id % bucket_count_;
  PropertyDescriptor* found = nullptr;
  if (bucket < bucket_count_) {
    for (PropertyDescriptor* d = buckets_[bucket]; d != nullptr; d = d->next) {
      if (d->id == id) {
        found = d;
        break;
      }
    }
  }
  last_ = found;
  return found;
}

PropertyDescriptor* VelmoAOPAudioPropertyTable::findOrCreate(uint32_t id) {
  kernel::RecursiveLockGuard guard(lock_);
  // Search and insertion happen under one hold of the lock; otherwise two callers could both miss
  // and add the same id twice.
  if (PropertyDescriptor* found = find(id)) return found;
  if (free_ == 0 && !TakeHeapBlock()) return nullptr;
  // Slots are handed out from the end of the block: with 10 free, index 9 goes first and index 0
  // last.
  PropertyDescriptor& d = block_[--free_];
  // A new property is a writable 32-bit value of 0, so the first read of an unknown id gives 0.
  d = PropertyDescriptor{.kind = PropertyKind::kValueType,
                         .access = PropertyAccess::kReadWrite,
                         .size = 0,
                         .id = id,
                         .value = 0,
                         .next = nullptr,
                         .listeners = nullptr};
  Append(d);
  last_ = &d;
  return &d;
}

// Call this only when free_ is 0: block_ is replaced, and slots still unused in the old block
// could no longer be handed out. Descriptors already in use stay reachable through their bucket
// chains. Four blocks of 10 allow at most 40 descriptors beyond the initial ones.
bool VelmoAOPAudioPropertyTable::TakeHeapBlock() {
  // Ids that nobody knows would otherwise take the heap for ever.
  if (heap_blocks_ == kMaxHeapBlocks) return false;
  AUDIO_LOG("Allocating %d PropertyDescriptor", static_cast<int>(kBlockDescriptors));
  auto* block = new (std::nothrow) PropertyDescriptor[kBlockDescriptors]{};
  if (block == nullptr) return false;
  heap_[heap_blocks_++] = block;
  block_ = block;
  free_ = kBlockDescriptors;
  return true;
}

void VelmoAOPAudioPropertyTable::Append(PropertyDescriptor& descriptor) {
  if (bucket_count_ == 0) return;
  // The new descriptor goes to the tail, so a chain keeps creation order. Its next must already be
  // null, or the chain would not end there.
  PropertyDescriptor** link = &buckets_[descriptor.id % bucket_count_];
  while (*link != nullptr) link = &(*link)->next;
  *link = &descriptor;
}

TableResult VelmoAOPAudioPropertyTable::GetPropertyData(const PropertyDescriptor& d, void* out,
                                                        size_t* inoutSize) {
  if (d.access == PropertyAccess::kUninitialized) {
    AUDIO_LOG("this->access == kUninitialized");
    return TableResult::kAccessRefused;
  }
  if (d.holdsData()) {
    // A buffer that is too small gets nothing, not a truncated copy, and its reported size becomes
    // 0.
    if (*inoutSize < d.size) {
      AUDIO_LOG("dataSize(%d) < size(%d)", static_cast<int>(*inoutSize), d.size);
      *inoutSize = 0;
      return TableResult::kSizeMismatch;
    }
    std::memcpy(out, d.data(), d.size);
    *inoutSize = d.size;
    return TableResult::kSuccess;
  }
  // A value needs 4 bytes of room. Unlike the data case, a shorter buffer leaves the caller's size
  // as it was.
  if (*inoutSize <= 3) return TableResult::kAccessRefused;
  const auto value = static_cast<uint32_t>(d.value);
  std::memcpy(out, &value, sizeof value);
  *inoutSize = sizeof value;
  return TableResult::kSuccess;
}

TableResult VelmoAOPAudioPropertyTable::SetPropertyData(PropertyDescriptor& d, const void* data,
                                                        size_t size) {
  // Read-only and uninitialised properties both refuse here; the owner changes its own values
  // through setValue, which skips this check.
  if (d.access != PropertyAccess::kReadWrite) {
    AUDIO_LOG("this->access != kReadWrite");
    return TableResult::kAccessRefused;
  }
  if (d.holdsData()) {
    if (size > d.size) {
      AUDIO_LOG("dataSize(%zu) > size(%hu)", size, d.size);
      return TableResult::kSizeMismatch;
    }
    // The property shrinks to its last write.
    std::memcpy(d.data(), data, size);
    // The new size is also the limit for the next write: after 16 bytes go into a 64-byte
    // property, a write of 32 is refused.
    d.size = static_cast<uint16_t>(size);
    return TableResult::kSuccess;
  }
  if (size != sizeof(uint32_t)) {
    AUDIO_LOG("kDataType with valuePtr == nullptr");
    return TableResult::kSizeMismatch;
  }
  uint32_t value;
  std::memcpy(&value, data, sizeof value);
  d.value = value;
  return TableResult::kSuccess;
}

void VelmoAOPAudioPropertyTable::bindData(uint32_t id, void* data, size_t dataSize,
                                          PropertyAccess access) {
  // The descriptor keeps the size in 16 bits, so 65,535 bytes is the largest block that can be
  // bound.
  AUDIO_PANIC_IF(dataSize > std::numeric_limits<uint16_t>::max());
  PropertyDescriptor* d = findOrCreate(id);
  AUDIO_PANIC_IF(d == nullptr);
  d->kind = PropertyKind::kDataType;
  d->access = access;
  d->size = static_cast<uint16_t>(dataSize);
  // Only the address is stored, so the owner's data must outlive its use through the table.
  d->value = reinterpret_cast<uintptr_t>(data);
}

uint32_t VelmoAOPAudioPropertyTable::value(uint32_t id) {
  const PropertyDescriptor* d = findOrCreate(id);
  return d != nullptr ? static_cast<uint32_t>(d->value) : 0;
}

void VelmoAOPAudioPropertyTable::setValue(uint32_t id, uint32_t value) {
  // When the table can grow no further, the value is dropped without a report.
  if (PropertyDescriptor* d = findOrCreate(id)) d->value = value;
}

bool VelmoAOPAudioPropertyTable::addListener(uint32_t id, uint32_t listener) {
  // findOrCreate takes the same lock again, which works because it is recursive.
  kernel::RecursiveLockGuard guard(lock_);
  PropertyDescriptor* d = findOrCreate(id);
  if (d == nullptr) return false;
  NotificationEntry** link = &d->listeners;
  for (; *link != nullptr; link = &(*link)->next) {
    // A repeated registration succeeds without using up another entry. Otherwise the loop ends
    // with link at the tail's null pointer, where the new entry is hung, so listeners stay in
    // order of registration.
    if ((*link)->listener == listener) return true;
  }
  NotificationEntry* entry = allocateNotificationEntry();
  if (entry == nullptr) return false;
  *entry = {.listener = listener, .next = nullptr};
  *link = entry;
  return true;
}

uint32_t VelmoAOPAudioPropertyTable::descriptorCount() const {
  uint32_t count = 0;
  for (uint32_t b = 0; b < bucket_count_; ++b) {
    for (const PropertyDescriptor* d = buckets_[b]; d != nullptr; d = d->next) ++count;
  }
  return count;
}

// Shows how evenly ids spread over the buckets. With 17 buckets, ids 1, 18 and 35 all fall into
// bucket 1 and give a length of 3.
uint32_t VelmoAOPAudioPropertyTable::longestChain() const {
  uint32_t longest = 0;
  for (uint32_t b = 0; b < bucket_count_; ++b) {
    uint32_t length = 0;
    for (const PropertyDescriptor* d = buckets_[b]; d != nullptr; d = d->next) ++length;
    longest = std::max(longest, length);
  }
  return longest;
}

}  // namespace audio
