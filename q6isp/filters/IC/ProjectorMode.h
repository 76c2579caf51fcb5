// One mode of the projector: a row of its control table, as strobe types 3 to 7 select it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

struct ProjectorMode {
  static constexpr size_t kLevelWord = 9;

  base::Le<uint32_t> word[18];  ///< word[kLevelWord] is the level.
};
static_assert(sizeof(ProjectorMode) == 72);

}  // namespace q6isp
