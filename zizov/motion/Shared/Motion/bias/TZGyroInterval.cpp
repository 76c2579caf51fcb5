/*
 * Snaps a measured report interval to the nearest table rate and returns the band in which that
 * choice holds, so a caller can test keeps() before choosing again.
 */
#include "zizov/motion/Shared/Motion/bias/TZGyroInterval.h"

#include <array>
#include <cstddef>

namespace tz {
namespace {

// Must stay ascending, because the bounds are midpoints between neighbouring entries.
constexpr std::array<uint32_t, 6> kNominal = {1000, 1250, 2500, 5000, 10000, 20000};

}  // namespace

TZNominalInterval TZNominalInterval::For(uint32_t interval) {
  if (interval > kSlowest) {
    return {.nominal = interval, .lower = kSlowest, .upper = kLongest, .pass_through = true};
  }
  size_t best = 0;
  for (size_t i = 1; i < kNominal.size(); ++i) {
    const uint32_t distance =
        interval > kNominal[i] ? interval - kNominal[i] : kNominal[i] - interval;
    const uint32_t best_distance =
        interval > kNominal[best] ? interval - kNominal[best] : kNominal[best] - interval;
    // 3000 picks 2500 with the band 1875 to 3750. At 3750 itself the tie goes to 5000, though both
    // bands include that value.
    if (distance <= best_distance) best = i;
  }
  const uint32_t lower = best == 0 ? 0 : (kNominal[best - 1] + kNominal[best]) / 2;
  const uint32_t upper =
      best + 1 == kNominal.size() ? kLongest : (kNominal[best] + kNominal[best + 1]) / 2;
  return {.nominal = kNominal[best],
          .lower = static_cast<uint16_t>(lower),
          .upper = static_cast<uint16_t>(upper),
          .pass_through = false};
}

}  // namespace tz
