// A sensor's static defect table in 2 × 2 binned coordinates. Each entry holds the pixel's column
// in bits 0-12, its row in bits 13-23 and an attribute byte in bits 24-31.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct sCImageSensorStaticDefecTableInfo;

namespace q6isp {

/// Writes the binned entries of `entries` into `scratch` (as large), one per binned pixel in the
/// order first seen, with attribute 0, then sorts them by (column | row << 16). Answers their
/// count.
size_t DefectEntriesBin(std::span<const uint32_t> entries, std::span<uint32_t> scratch);

/// A sensor's defect table reduced to the 2 × 2 binned grid in place: its entries, count and byte
/// size (the caller writes the entries back from the data cache). An empty table is left
/// unchanged; without scratch memory the table becomes empty.
void DefectTableBin(sCImageSensorStaticDefecTableInfo* table);

}  // namespace q6isp
