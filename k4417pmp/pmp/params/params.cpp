/*
 * Publishes the providers' parameters as a table in the shared region and applies the host's
 * changes to them. `ParamTableFill` writes a descriptor for each provider and an entry for each
 * parameter with a value, and remembers where each index came from. `ParamTableSet` depends on
 * that record, so before the first fill it refuses every index.
 */
#include "k4417pmp/pmp/params/params.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "k4417pmp/main/param_provider.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/wire/shared_region.h"

namespace k4417pmp {
namespace {

constexpr uint64_t kProviderStride = 32;
constexpr uint64_t kProviderNameSize = 20;
// Leaves room for four provider descriptors of 32 bytes ahead of the entries.
constexpr uint64_t kEntries = 128;
constexpr uint64_t kEntryStride = 72;
constexpr uint64_t kKeySize = 64;
// 128 bytes of descriptors and 112 entries of 72 bytes fill it exactly.
constexpr uint64_t kTableSize = 8192;

struct Provider {
  char name[kProviderNameSize];
  uint32_t provider_class;
  uint32_t count;
  uint32_t first;
};
static_assert(sizeof(Provider) == kProviderStride);

struct Entry {
  uint32_t id;
  uint32_t value;
  char key[kKeySize];
};
static_assert(sizeof(Entry) == kEntryStride);

/// What the table was filled with: by index, the provider and the id.
struct PrivateEntry {
  const PmpParamProvider* provider;
  uint32_t id;
};
constinit std::array<PrivateEntry, kMostParameters> entries{};
constinit uint32_t entry_count = 0;

// Index 2 lies 128 + 2 * 72 = 272 bytes into the table.
uint64_t EntryOffset(uint32_t index) {
  return wire::region::kParameters + kEntries + kEntryStride * index;
}

}  // namespace

void ParamTableFill() {
  const PmpShared& region = State().region();
  entry_count = 0;
  uint32_t slot = 0;
  for (const ParamProviderRecord& record : ParamProviders().records()) {
    Provider descriptor{};
    std::snprintf(descriptor.name, sizeof descriptor.name, "%s", record.name);
    descriptor.provider_class = record.provider_class;
    descriptor.first = entry_count;
    for (const uint32_t id : record.ids) {
      if (entry_count == kMostParameters) break;
      const uint32_t value = record.operations->get(id);
      // A parameter without a value takes no index, so indices stay dense and can differ from
      // positions in `ids`.
      if (value == kNoParameter) continue;
      Entry entry{.id = id, .value = value, .key = {}};
      record.operations->name(id, entry.key);
      region.Store(EntryOffset(entry_count), entry);
      entries[entry_count++] = {record.operations, id};
    }
    // Counts the entries stored, not the ids offered.
    descriptor.count = entry_count - descriptor.first;
    region.Store(wire::region::kParameters + kProviderStride * slot++, descriptor);
  }
  region.Clean(wire::region::kParameters, kTableSize);
}

uint32_t ParamTableSet(uint32_t index, uint32_t value) {
  if (index >= entry_count) return kNoParameter;
  const PrivateEntry& entry = entries[index];
  const uint32_t in_force = entry.provider->set(entry.id, value);
  // Publishes what the provider accepted, which may not be `value`; a refusal leaves the entry as
  // it was.
  if (in_force != kNoParameter)
    State().region().Store<uint32_t>(EntryOffset(index) + offsetof(Entry, value), in_force);
  return in_force;
}

}  // namespace k4417pmp
