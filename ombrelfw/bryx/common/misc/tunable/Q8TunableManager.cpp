#include "ombrelfw/bryx/common/misc/tunable/Q8TunableManager.h"

#include "base/bits.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace {

/// The DSID fields, in the engine block.
namespace dsid {
inline constexpr base::Field kLow{.shift = 0, .width = 8};
inline constexpr base::Field kTaskManager{.shift = 10, .width = 8};
inline constexpr uint32_t kChannels[] = {0xD008, 0x11008};
inline constexpr uint32_t kQueueChannels = 0x1400C, kQueueChannelStride = 0x80;
inline constexpr uint32_t kQueueReaders = 0x19010;
inline constexpr uint32_t kQueues = 8;
inline constexpr uint32_t kTaskManagerWord = 0x1D050;
}  // namespace dsid

}  // namespace

TunableManager* QzTunableManager(CObject* parent, tunableVersionType version) {
  return new Q8TunableManager("SunqTunableMgr", version, parent);
}

Q8TunableManager::Q8TunableManager(const char* name, tunableVersionType version, CObject* parent)
    : TunableManager(name, parent, kLoadedMax) {
  TraceLine(*this, "[Sunq] Tunable manager version %d", static_cast<int>(version));
  const sQ8TunableSet set = Q8TunableSetGet(version);
  for (size_t i = 0; i < sQ8TunableSet::kTables; ++i) t_[i] = set.tables[i];
  engine_ = Map(ombrel::wire::kTaskManagerBase, ombrel::wire::kTaskManagerWindow);
  load();
}

/// Tunable version 3 has no tables in this firmware: nothing is written, and the snapshot is empty.
void Q8TunableManager::load() {
  for (const sTunableTable* table : t_) {
    if (table) WriteTunables(table);
  }
  bool fresh = true;
  for (size_t i = 1; i < sQ8TunableSet::kTables; ++i) {
    if (t_[i] == nullptr) continue;
    LoadTunables(t_[i], fresh);
    fresh = false;
  }
  CompleteLoading();
}

void Q8TunableManager::Reset() {
  if (t_[0]) WriteTunables(t_[0]);
}

void Q8TunableManager::DSIDSet(uint32_t a, uint32_t b, uint32_t c) {
  for (const uint32_t channel : dsid::kChannels) engine_.update32(channel, dsid::kLow, a);
  for (uint32_t k = 0; k < dsid::kQueues; ++k) {
    engine_.update32(dsid::kQueueChannels + dsid::kQueueChannelStride * k, dsid::kLow, a);
    engine_.update32(dsid::kQueueReaders + 4 * k, dsid::kLow, a);
  }
  engine_.update32(dsid::kTaskManagerWord, dsid::kTaskManager, a);
  StoreDSID(a, b, c);
}
