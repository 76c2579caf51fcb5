// A reference of the blur metric for the rig, kept apart from the firmware's code: it reads and
// writes a context as the host does, as bytes at the record's documented offsets, and measures with
// plain element-by-element loops. The processor's reciprocal-root estimate and its Newton step are
// modelled here on their own, from the architecture's definition.
//
// The host side of the remote measurement runs Measure on the context the firmware prepared; the
// scenarios judge the firmware by running Prepare and Measure on a context of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace blurm_reference {

inline constexpr size_t kContextSize = 591796;
inline constexpr size_t kOutputOffset = 0x124C;
inline constexpr size_t kOutputSize = 5472;

/// What the filter writes into a context's header for one frame.
struct Header {
  uint16_t channel = 0;
  uint32_t frameNumber = 0;
  uint16_t pos = 0, lensUpdate = 0, lux = 0;
  std::array<uint16_t, 16> sx{}, sy{}, w{}, h{};
  uint16_t isDefault = 0, isFd = 0, isTtf = 0;
  uint8_t logMask = 0;
  /// Levels 0 to 2.
  std::array<uint32_t, 3> width{}, height{}, size{}, stride{};
  uint32_t imageWidth = 0, imageHeight = 0;
};

/// Writes the header fields and the input descriptions into a context.
void WriteHeader(std::span<std::byte> context, const Header& header);
/// The preparation: version, result -1, level in use, thresholds and the tile layout.
void Prepare(std::span<std::byte> context);
/// The measurement of a prepared context on the three levels (rows at each level's stride, each
/// level `size` bytes); result 0, or 1 for a version other than 1.
void Measure(std::span<std::byte> context, const std::array<const uint8_t*, 3>& levels);

/// The output block of a context.
std::span<const std::byte> Output(std::span<const std::byte> context);

/// The four numbers of one w x h tile of 8-bit luma (rows packed), with an edge threshold.
std::array<float, 4> TileScores(const uint8_t* tile, int w, int h, float threshold);

/// The root that the processor's vector code takes for a sum of squares.
int16_t LaneRoot(int32_t sumOfSquares);

}  // namespace blurm_reference
