// How a synchronised slave takes its white balance from the master: the master's metadata holds
// one white-balance result per camera module, and the slave applies the one of its own module,
// its second gain set optionally normalised so that the smallest gain is unity.
//
// Gains are 16-bit with 4,096 = 1.0 after normalisation; the colour matrix is nine 16-bit values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace q6isp::ic {

inline constexpr size_t kAwbModules = 6;

/// One module's white-balance result as the master's metadata carries it.
struct sSyncAwbResult {
  uint8_t valid = 0;
  std::array<uint16_t, 2> leadWords{};  ///< The two words ahead of the white-balance word.
  uint32_t awbWord = 0;
  std::array<uint16_t, 3> firstGains{};  ///< R, G, B.
  std::array<uint16_t, 3> secondGains{};
  std::array<uint16_t, 9> colourMatrix{};
  std::array<uint32_t, 3> further{};
};

/// What a slave's metadata takes of it.
struct sSyncAwbSlave {
  uint8_t normalise = 0;  ///< Apply the normalised second set rather than the raw one.
  uint8_t matched = 0;
  std::array<uint16_t, 2> leadWords{};
  uint32_t awbWord = 0;
  std::array<uint16_t, 4> firstGains{};  ///< R, G, G, B.
  std::array<uint16_t, 4> secondGains{};
  std::array<uint16_t, 9> colourMatrix{};
  std::array<uint32_t, 3> further{};
  uint32_t normalisation = 0;  ///< (largest << 12) / smallest of the second set.
  std::array<uint32_t, 4> normalisedGains{};
  std::array<uint32_t, 4> appliedGains{};
};

/// The slave of module `module` takes the master's result for that module when it is valid.
void SlaveAWBMatching(sSyncAwbSlave& slave, uint32_t module,
                      const std::array<sSyncAwbResult, kAwbModules>& master);

}  // namespace q6isp::ic
