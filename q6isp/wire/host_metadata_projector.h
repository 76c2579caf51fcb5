// Section 28 of the host's per-frame metadata: what the face-depth projector did on the frame, its
// mode's currents, its temperatures (5 fraction bits) and the errors of its driver. The full update
// at the frame start writes bytes 0 to 69; the frame end writes the error words after them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/host_metadata.h"

namespace q6isp::wire {

struct sCIspMetaDataSharedProjector {
  static constexpr uint16_t kVersion = 0x100A;
  /// `frameKind` by the depth engine's code.
  static constexpr uint16_t kKindNone = 8, kKindFlood = 3, kKindDot = 1;

  Le<uint16_t> version;
  Le<uint16_t> projectorOn;  ///< 1: the entry fired or the frame has a strobe type.
  Le<uint16_t> frameKind;
  Le<uint16_t> entryNumber;  ///< Of the fired entry among its repeats; 0 otherwise.
  Le<uint32_t> zero8;
  Le<uint32_t> pulseWidth;  ///< µs, of the driver's current mode.
  Le<uint32_t> current[3];  ///< mA, channels 1 to 3.
  Le<uint16_t> depthCode;   ///< The depth engine's code of the mode; 0x1000 flood.
  Le<uint16_t> depthCodeB;
  Le<int32_t> temperature23[2];      ///< Readings 2 and 3, × 32.
  Le<int32_t> temperature56[2];      ///< Readings 5 and 6, × 32.
  Le<int32_t> projectorTemperature;  ///< Reading 1, × 32.
  Le<int32_t> temperature4;          ///< × 32.
  Le<uint32_t> current45[2];         ///< mA, channels 4 and 5.
  Le<int32_t> temperature7;          ///< × 32.
  Le<uint16_t> filler;               ///< 1: a filler (flood) frame.
  std::byte pad70[2];
  Le<uint32_t> throttle;  ///< The unreported throttle word, else 0.
  Le<uint32_t> error[2];  ///< The driver's error words since the last frame.
  std::byte reserved84[32];
};
static_assert(sizeof(sCIspMetaDataSharedProjector) == kHostMetaDataSectionSize[kSectionProjector]);
static_assert(offsetof(sCIspMetaDataSharedProjector, pulseWidth) == 12 &&
              offsetof(sCIspMetaDataSharedProjector, depthCode) == 28 &&
              offsetof(sCIspMetaDataSharedProjector, temperature23) == 32 &&
              offsetof(sCIspMetaDataSharedProjector, projectorTemperature) == 48 &&
              offsetof(sCIspMetaDataSharedProjector, current45) == 56 &&
              offsetof(sCIspMetaDataSharedProjector, temperature7) == 64 &&
              offsetof(sCIspMetaDataSharedProjector, filler) == 68 &&
              offsetof(sCIspMetaDataSharedProjector, throttle) == 72 &&
              offsetof(sCIspMetaDataSharedProjector, error) == 76);

}  // namespace q6isp::wire
