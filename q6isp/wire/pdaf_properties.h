// What the host hands the phase-detection filter through the channel controller: the property
// identifiers of its PropertyWrite, and the normalised rectangle of its window setters.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

/// Property identifiers of the phase-detection filter; any other identifier is ignored.
enum ePDAFProperty : uint32_t {
  kPDAFPropertyProtocol = 0x780,    ///< 0 local, 1 remote blocking, 2 remote non-blocking.
  kPDAFPropertyReserved = 0x781,    ///< Accepted, no effect.
  kPDAFPropertyEngineImpl = 0x782,  ///< 0 scalar, 1 vector.
  kPDAFPropertyLogging = 0x783,
  kPDAFPropertyMultiCamBehavior = 0x784,  ///< -1 unset .. 6 wide master.
  kPDAFPropertyMaxWorkload = 0x785,       ///< Channel-bound.
  kPDAFPropertyRecordedROIs = 0x786,
  kPDAFPropertyCorrEnable = 0x787,  ///< Channel-bound.
  kPDAFPropertyHistoIIROverride = 0x788,
  kPDAFPropertyTraces = 0x789,               ///< Channel-bound.
  kPDAFPropertyIgnoreUpdates = 0x78A,        ///< Channel-bound.
  kPDAFPropertyAFEVerticalMode = 0x78B,      ///< Channel-bound; negative: automatic.
  kPDAFPropertyFocusMapMaxWorkload = 0x78C,  ///< Channel-bound.
  kPDAFPropertyFocusMapCorrEnable = 0x78D,   ///< Channel-bound.
  kPDAFPropertyFocusMapMergeMethod = 0x78E,  ///< Channel-bound.
  kPDAFPropertyTest = 0x78F,
  /// Low byte the state (0 automatic, > 0 forced on, < 0 forced off), second byte the category
  /// (signed; negative: all four).
  kPDAFPropertyObjectCategory = 0x790,
  kPDAFPropertyIntent = 0x791,           ///< Low byte 1 video, 2 photo, other automatic.
  kPDAFPropertyWeightMapEnable = 0x792,  ///< Channel-bound.
};
inline constexpr uint32_t kPDAFPropertyFirst = kPDAFPropertyProtocol;
inline constexpr uint32_t kPDAFPropertyLast = kPDAFPropertyWeightMapEnable;

/// A rectangle on the 0..1000 scale of the channel's sensor area.
struct sCIspRectNormalized {
  base::Le<uint16_t> x;
  base::Le<uint16_t> y;
  base::Le<uint16_t> width;
  base::Le<uint16_t> height;
};
static_assert(sizeof(sCIspRectNormalized) == 8);

}  // namespace q6isp::wire
