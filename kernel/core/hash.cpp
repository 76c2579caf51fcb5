// Buckets are walked and changed with interrupts masked; entries are never removed.
#include "kernel/core/hash.h"

#include <new>

#include "base/intrusive_list.h"
#include "kernel/core/heap.h"
#include "kernel/interrupts.h"

struct mrl_hash_bucket {
  struct Entry {
    uint64_t key;
    uint64_t value;
    base::ListLink<Entry> link;
  };

  Entry* Find(uint64_t key) const {
    for (Entry& entry : entries) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }

  /// False when the key is absent.
  bool Replace(uint64_t key, uint64_t value) {
    const kernel::InterruptsMasked mask;
    Entry* const entry = Find(key);
    if (entry) entry->value = value;
    return entry != nullptr;
  }

  base::IntrusiveList<Entry, &Entry::link> entries;
};

namespace {

constexpr uint32_t kBucketCount = 19;

mrl_hash_bucket& BucketOf(const mrl_hash& table, uint64_t key) {
  return table.buckets[table.hash(key) % table.bucket_count];
}

}  // namespace

MRL_status _mrl_hash_init(mrl_hash* table, mrl_hash_function hash) {
  auto* const buckets =
      static_cast<mrl_hash_bucket*>(calloc(kBucketCount, sizeof(mrl_hash_bucket)));
  if (!buckets) return MRL_ST_NO_MEMORY;
  *table = {.bucket_count = kBucketCount, .hash = hash, .buckets = buckets};
  return MRL_ST_OK;
}

MRL_status _mrl_hash_insert(mrl_hash* table, uint64_t key, uint64_t value) {
  mrl_hash_bucket& bucket = BucketOf(*table, key);
  if (bucket.Replace(key, value)) return MRL_ST_OK;

  auto* const entry = new (std::nothrow) mrl_hash_bucket::Entry{.key = key, .value = value};
  if (!entry) return MRL_ST_NO_MEMORY;
  // Another thread may have inserted the key while this one was allocating.
  if (const kernel::InterruptsMasked mask; !bucket.Replace(key, value)) {
    bucket.entries.PushBack(*entry);
    return MRL_ST_OK;
  }
  delete entry;
  return MRL_ST_OK;
}

MRL_status _mrl_hash_lookup(const mrl_hash* table, uint64_t key, uint64_t* value) {
  if (!table->buckets) return MRL_ST_NOT_FOUND;
  const kernel::InterruptsMasked mask;
  const auto* const entry = BucketOf(*table, key).Find(key);
  if (!entry) return MRL_ST_NOT_FOUND;
  *value = entry->value;
  return MRL_ST_OK;
}
