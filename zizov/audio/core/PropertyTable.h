// The property table of an audio node or of the controller: a small hash table of fixed-size
// descriptors keyed by a 32-bit id. A descriptor holds a 32-bit value or points to a block of data
// that belongs to its owner. Reading an unknown id creates it, so the table is also its owner's
// register of counters and flags; each descriptor keeps the nodes that listen to its changes.
//
// Tables of the static graph carry their descriptors and buckets beside them. When those run out
// the table takes blocks of 10 from the heap, up to kMaxHeapBlocks; after that an unknown id is
// answered as 0 without being kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/core/lock.h"

namespace audio {

enum class PropertyKind : uint8_t { kValueType = 0, kDataType = 1 };
enum class PropertyAccess : uint8_t { kUninitialized = 0, kReadWrite = 1, kReadOnly = 2 };

/// The table's own results; a node turns 3 and 4 into a bad argument.
enum class TableResult : uint32_t { kSuccess = 0, kAccessRefused = 3, kSizeMismatch = 4 };

/// One listener of a property: the identifier of the node to tell.
struct NotificationEntry {
  uint32_t listener;
  NotificationEntry* next;
};
static_assert(sizeof(NotificationEntry) == 16);

struct PropertyDescriptor {
  PropertyKind kind;
  PropertyAccess access;
  uint16_t size;  ///< Of the data, for kDataType.
  uint32_t id;
  uint64_t value;  ///< The value in its low 32 bits, or the data's address.
  PropertyDescriptor* next;
  NotificationEntry* listeners;

  void* data() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
  bool holdsData() const { return kind == PropertyKind::kDataType && value != 0; }
};
static_assert(sizeof(PropertyDescriptor) == 32 && offsetof(PropertyDescriptor, value) == 8);

/// Where a static table takes its notification entries.
class NotificationEntryAllocator {
 public:
  virtual NotificationEntry* allocate() = 0;

 protected:
  ~NotificationEntryAllocator() = default;
};

template <size_t kCount>
class NotificationEntryPool final : public NotificationEntryAllocator {
 public:
  NotificationEntry* allocate() override { return used_ < kCount ? &entries_[used_++] : nullptr; }

 private:
  NotificationEntry entries_[kCount]{};
  size_t used_ = 0;
};

class VelmoAOPAudioPropertyTable {
 public:
  static constexpr uint32_t kBlockDescriptors = 10;
  static constexpr uint32_t kMaxHeapBlocks = 4;

  /// `buckets` is all null; `descriptors` all zero. `entries` may be null: then no property of
  /// the table can be listened to.
  VelmoAOPAudioPropertyTable(std::span<PropertyDescriptor> descriptors,
                             std::span<PropertyDescriptor*> buckets,
                             NotificationEntryAllocator* entries);
  /// Blocks taken from the heap stay until then.
  virtual ~VelmoAOPAudioPropertyTable();
  VelmoAOPAudioPropertyTable(const VelmoAOPAudioPropertyTable&) = delete;
  VelmoAOPAudioPropertyTable& operator=(const VelmoAOPAudioPropertyTable&) = delete;

  /// A 16-byte listener entry, or null.
  virtual NotificationEntry* allocateNotificationEntry();

  /// Without creating; takes no lock.
  PropertyDescriptor* find(uint32_t id);
  /// Null only when the table may grow no further.
  PropertyDescriptor* findOrCreate(uint32_t id);

  static TableResult GetPropertyData(const PropertyDescriptor& descriptor, void* out,
                                     size_t* inoutSize);
  static TableResult SetPropertyData(PropertyDescriptor& descriptor, const void* data, size_t size);

  /// Makes `id` a data property on its owner's `data`, as the set-up does.
  void bindData(uint32_t id, void* data, size_t size, PropertyAccess access);
  /// The 32-bit value of `id` (0 when the table can keep no more).
  uint32_t value(uint32_t id);
  /// Stores a value whatever the descriptor's access: for the owner's own fields.
  void setValue(uint32_t id, uint32_t value);
  /// Appends `listener` to the property's list unless it is there; false without an entry.
  bool addListener(uint32_t id, uint32_t listener);

  uint32_t descriptorCount() const;
  uint32_t longestChain() const;
  uint32_t freeDescriptors() const { return free_; }

 private:
  bool TakeHeapBlock();
  void Append(PropertyDescriptor& descriptor);

  uint32_t bucket_count_;
  PropertyDescriptor** buckets_;
  uint32_t free_;
  PropertyDescriptor* block_;
  PropertyDescriptor* last_ = nullptr;
  mrl_recursive_lock lock_;
  NotificationEntryAllocator* entries_;
  uint32_t heap_blocks_ = 0;
  PropertyDescriptor* heap_[kMaxHeapBlocks]{};
};

namespace detail {
template <size_t kDescriptors>
struct TableStorage {
  PropertyDescriptor descriptors[kDescriptors == 0 ? 1 : kDescriptors]{};
  PropertyDescriptor* buckets[18]{};  ///< 17 heads and a null.
};
}  // namespace detail

/// A table with its storage: `StaticPropertyTable<16> table;`
template <size_t kDescriptors>
class StaticPropertyTable : private detail::TableStorage<kDescriptors>,
                            public VelmoAOPAudioPropertyTable {
  using Storage = detail::TableStorage<kDescriptors>;

 public:
  explicit StaticPropertyTable(NotificationEntryAllocator* entries = nullptr)
      : VelmoAOPAudioPropertyTable(std::span(Storage::descriptors).first(kDescriptors),
                                   std::span(Storage::buckets).first(17), entries) {}
};

}  // namespace audio
