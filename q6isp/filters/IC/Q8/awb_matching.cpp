// The slave's white balance from the master's per-module results.
#include "q6isp/filters/IC/Q8/awb_matching.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace q6isp::ic {
namespace {

/// R, G, B as R, G, G, B.
std::array<uint16_t, 4> FourChannels(const std::array<uint16_t, 3>& gains) {
  return {gains[0], gains[1], gains[1], gains[2]};
}

}  // namespace

// An unknown module or an invalid result leaves the slave untouched, `matched` included, so a 1
// from an earlier match stays unless the caller clears it.
void SlaveAWBMatching(sSyncAwbSlave& slave, uint32_t module,
                      const std::array<sSyncAwbResult, kAwbModules>& master) {
  if (module >= kAwbModules) return;
  const sSyncAwbResult& result = master[module];
  if (result.valid == 0) return;
  slave.leadWords = result.leadWords;
  slave.awbWord = result.awbWord;
  slave.firstGains = FourChannels(result.firstGains);
  slave.secondGains = FourChannels(result.secondGains);
  slave.colourMatrix = result.colourMatrix;
  slave.further = result.further;
  const auto [smallest, largest] =
      std::minmax_element(result.secondGains.begin(), result.secondGains.end());
  // A fixed-point ratio with 12 fraction bits: gains 2,048, 1,024 and 1,536 give 2 << 12 = 8,192.
  // A smallest gain of 0 gives 0, and then the normalised gains are 0 too.
  slave.normalisation =
      static_cast<uint32_t>(base::DivideOrZero(uint32_t{*largest} << 12, uint32_t{*smallest}));
  for (size_t k = 0; k < slave.normalisedGains.size(); ++k) {
    slave.normalisedGains[k] = static_cast<uint32_t>(
        base::DivideOrZero(uint32_t{slave.secondGains[k]} << 12, slave.normalisation));
    // The normalised gains are filled in either case; `normalise` only selects which set is
    // applied.
    slave.appliedGains[k] =
        slave.normalise != 0 ? slave.normalisedGains[k] : uint32_t{slave.secondGains[k]};
  }
  slave.matched = 1;
}

}  // namespace q6isp::ic
