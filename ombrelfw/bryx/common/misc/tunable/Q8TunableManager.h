// The tunable manager of the engines in this firmware: six tables, t0 to t5, of which t0 (the
// co-processor wrapper's) is written again on a reset but kept out of the snapshot, since the
// wrapper keeps its registers while the engine is off.
#pragma once

#include "ombrelfw/bryx/common/misc/tunable/TunableManager.h"

class Q8TunableManager final : public TunableManager {
 public:
  static constexpr uint32_t kLoadedMax = 450;

  Q8TunableManager(const char* name, tunableVersionType version, CObject* parent);

  /// Writes t0 again.
  void Reset() override;
  /// Writes `a` into the DSID fields of the engine's queues and DMA channels.
  void DSIDSet(uint32_t a, uint32_t b, uint32_t c) override;

 private:
  void load();

  const sTunableTable* t_[sQ8TunableSet::kTables] = {};
  hal::Window engine_;
};

/// The manager of `version`'s tables.
TunableManager* QzTunableManager(CObject* parent, tunableVersionType version);
