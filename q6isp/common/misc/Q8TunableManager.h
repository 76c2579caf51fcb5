// The tunable manager of the current ISP generation: besides the tunable tables it marks the
// engine's DMAs real-time per channel. Declared here for the statistics filter; built with the
// configuration.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/TunableManager.h"

class Q8TunableManager : public TunableManager {
 public:
  /// Marks `dma` real-time (or not) for `channel`'s frames.
  virtual int ConfigRTDma(uint32_t channel, bool realTime, uint32_t dma, uint32_t flags) = 0;

 protected:
  using TunableManager::TunableManager;
};
