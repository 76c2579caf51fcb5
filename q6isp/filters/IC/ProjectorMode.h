// One mode of the projector: a row of its control table, as strobe types 3 to 7 select it. The
// channel controller builds it zero-filled from the host's projector commands; the host's own
// projector blocks are this record without its first word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace q6isp {

struct ProjectorMode {
  static constexpr size_t kPulses = 5;
  /// Of `flags`.
  static constexpr base::Bit kPulsesValid{30};
  static constexpr base::Bit kAttributeValid{31};
  static constexpr base::Field kAttribute{.shift = 12, .width = 4};

  struct Pulse {
    base::Le<uint32_t> current;
    base::Le<uint32_t> delay;
    base::Le<uint32_t> width;
  };

  base::Le<uint32_t> reserved;  ///< 0.
  base::Le<uint32_t> flags;     ///< Bit 0 in an applied frame: the projector fired.
  base::Le<uint32_t> lutEntry;
  Pulse pulses[kPulses];
};
static_assert(sizeof(ProjectorMode) == 72 && offsetof(ProjectorMode, flags) == 4 &&
              offsetof(ProjectorMode, lutEntry) == 8 && offsetof(ProjectorMode, pulses) == 12);

}  // namespace q6isp
