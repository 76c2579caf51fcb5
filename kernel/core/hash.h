// A small hash table of 19 chained buckets, from 64-bit keys to 64-bit values.
// Look-ups work in any context; inserts allocate and are for threads.
#pragma once

#include <cstdint>

#include "kernel/status.h"

struct mrl_hash_bucket;
using mrl_hash_function = uint32_t (*)(uint64_t key);

struct mrl_hash {
  uint32_t bucket_count = 0;
  mrl_hash_function hash = nullptr;
  mrl_hash_bucket* buckets = nullptr;
};

[[nodiscard]] MRL_status _mrl_hash_init(mrl_hash* table, mrl_hash_function hash);
/// Replaces the value of a key that is there already.
[[nodiscard]] MRL_status _mrl_hash_insert(mrl_hash* table, uint64_t key, uint64_t value);
/// MRL_ST_NOT_FOUND when the key is absent.
[[nodiscard]] MRL_status _mrl_hash_lookup(const mrl_hash* table, uint64_t key, uint64_t* value);
