// What the generation reads of a reprocessed frame's host metadata: the side-by-side byte of the
// capture section, the noise-reduction section (its version, three use cases and the raw noise
// filter's strength) and the raw noise filter's flag in the histogram section. A section lies at
// the offset its directory word names (0: absent); one that would reach past the metadata the host
// gave counts as absent, and the view keeps the offset of the last such section for the caller's
// error line.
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
  /// The offset of the last section that reached past the metadata; 0 while none did.
  uint32_t Overrun() const { return overrun_; }
  size_t Size() const { return bytes_.size(); }

 private:
  /// The section of the directory word at `word`, when `extent` bytes of it lie in the metadata.
  std::optional<std::span<const std::byte>> Section(size_t word, size_t extent) const;

  std::span<const std::byte> bytes_;
  mutable uint32_t overrun_ = 0;
};

}  // namespace reprocess
