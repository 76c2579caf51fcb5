// What the generation reads of a reprocessed frame's host metadata: the side-by-side byte of the
// capture section, the noise-reduction section (its version, three use cases and the raw noise
// filter's strength) and the raw noise filter's flag in the histogram section. A section lies at
// the offset its directory word names (0: absent); one that would reach past the metadata the host
// gave counts as absent, with an error line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace reprocess {

inline constexpr uint16_t kMultiBandVersion = 0x71A;
inline constexpr uint32_t kUseCases = 3;
inline constexpr uint8_t kBands = 5;

struct NoiseReductionCase {
  uint32_t mode;  ///< 1: multi-band noise reduction.
  uint8_t flag;
  uint8_t bands[kBands][2];
};

struct NoiseReduction {
  uint16_t version;
  NoiseReductionCase cases[kUseCases];
  uint8_t rnfStrength;
};

class Metadata {
 public:
  explicit Metadata(std::span<const std::byte> bytes) : bytes_(bytes) {}

  std::optional<uint8_t> SideBySide() const;
  std::optional<NoiseReduction> NoiseReductionGet() const;
  std::optional<uint8_t> RawNoiseFlag() const;

 private:
  /// The section of the directory word at `word`, when `extent` bytes of it lie in the metadata.
  std::optional<std::span<const std::byte>> Section(size_t word, size_t extent) const;

  std::span<const std::byte> bytes_;
};

}  // namespace reprocess
