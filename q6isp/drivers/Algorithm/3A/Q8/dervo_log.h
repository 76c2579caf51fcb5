// How the face and body tracker logs: plain lines gated by the tracker debug flags, warnings
// (flag 0x200) headed by the operation and our line, and the ungated line of a failed condition.
#pragma once

#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "vrn/core/CLogger.h"

#define DERVO_LOG(mask, ...)                                            \
  do {                                                                  \
    if ((dervoDebugFlags() & (mask)) != 0) CLogger::Print(__VA_ARGS__); \
  } while (false)

#define DERVO_WARN(...)                                        \
  do {                                                         \
    if ((dervoDebugFlags() & dervo_flags::kWarnings) != 0) {   \
      CLogger::Print("WARNING at %s:%d:", __func__, __LINE__); \
      CLogger::Print(__VA_ARGS__);                             \
    }                                                          \
  } while (false)

#define DERVO_CONDITION_NOT_MET() \
  CLogger::Print("Dervo2 WARNING: %s:%d: condition not met\n", "CAEAFEFDv2Assist", __LINE__)

namespace dervo {
/// The letter that logs print for an object category.
constexpr char CategoryLetter(int32_t category) {
  constexpr char kLetters[] = {'f', 'B', 'C', 'c', 'D', 'd', 'S'};
  return category >= 0 && category < 7 ? kLetters[category] : '?';
}
constexpr float kMinSurface = 1.0f / 256.0f;  ///< Below this a measurement covers nothing.
constexpr uint32_t kAnyDetail =
    dervo_flags::kDetections | dervo_flags::kCreation | dervo_flags::kPrediction;
}  // namespace dervo
