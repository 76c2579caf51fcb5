// A sensor's static defect table in 2 × 2 binned coordinates. Each entry holds the pixel's column
// in bits 0-12, its row in bits 13-23 and an attribute byte in bits 24-31.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace q6isp {

/// Writes the binned entries of `entries` into `scratch` (as large), one per binned pixel in the
/// order first seen, with attribute 0, then sorts them by (column | row << 16). Answers their
/// count.
size_t DefectEntriesBin(std::span<const uint32_t> entries, std::span<uint32_t> scratch);

}  // namespace q6isp
