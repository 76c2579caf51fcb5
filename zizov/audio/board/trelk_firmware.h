// The co-processor image that this board carries. It is SYNTHETIC: a stand-in of the real
// image's size and container, whose segments hold counting patterns and whose presets write
// scratch registers. A maker's image replaces it by replacing WriteTrelkFirmware alone.
#pragma once

#include <cstddef>
#include <span>

namespace audio::board {

inline constexpr size_t kTrelkFirmwareBytes = 52'384;

/// Writes the image; it is made at set-up rather than carried as a table, to keep the image small.
void WriteTrelkFirmware(std::span<std::byte, kTrelkFirmwareBytes> out);

}  // namespace audio::board
