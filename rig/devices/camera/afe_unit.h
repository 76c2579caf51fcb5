// The AFE processing units' output. At the end of every frame routed to it a unit raises its pipe
// interrupt on its line (82 for unit 0, 83 for unit 1), the frame processed (source 59 bit 9,
// source 61 bit 10). With its AFE block and output DMA on it also writes one packed 8-byte record
// per focus-pixel site of its window into the DMA's buffer and raises its DMA done (source 60 or
// 62, bit 0): the AFE stage takes the first as processing done and the second as DMA done, and a
// frame whose DMA is off is done at the first alone.
//
// Registers read, in the bank the frame ran from: the AFE block at unit + 0x1C8 (word 0 bits 22
// and 23 horizontal and vertical extraction; words 114 and 115 the window's start and end, x in
// bits 0-12, y in bits 16-28, in the unit's input coordinates) and the output DMA (word 0 bit 0
// enable, word 4 the address in bits 6-31, word 5 the size in 4-byte units in bits 0-25).
//
// The sites are the sensor's (the descriptor's focus layout, in the same coordinates): the block's
// register image does not carry its area list. The buffer is a plane of cells of the focus grid
// over the window, W cells a row and, for pattern kinds 1 and 3, two phase rows a cell row: the
// horizontal row of cell row y at y while y < d and 2y - d after, the vertical row at 2y + 1 + d
// until the last d cell rows, which take the plane's last rows (d = 2 for kind 1, 3 for kind 3).
// Within a row a site lies at its cell column. What a record holds is the caller's: the
// scene's encoding (afe_site_encoding.h) or a tag of the site.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/wire.h"
#include "rig/board/board.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {

/// One area of focus pixels of a phase (0 H0, 1 H1, 2 V0, 3 V1).
struct PhaseArea {
  uint8_t phase = 0;
  uint32_t originX = 0, originY = 0;
  uint32_t countX = 0, countY = 0;
  uint32_t stepX = 1, stepY = 1;
};

struct PhaseLayout {
  uint32_t patternKind = 1;  ///< 1 or 3: two phase rows a cell row.
  uint32_t gridOriginX = 0, gridOriginY = 0;
  uint32_t gridStepX = 1, gridStepY = 1;
  std::vector<PhaseArea> areas;
};

/// A focus pixel in the window: where it is, in input coordinates and in cells of the window.
struct PhaseSite {
  uint32_t x = 0, y = 0;
  uint8_t phase = 0;
  uint32_t cellColumn = 0, cellRow = 0;
};

/// The packed record as the pixel engine reads it: flags and phase value p, class and value c,
/// count and magnitude, and the 12-bit pixel value.
struct PackedSiteRecord {
  base::Le<uint16_t> phaseWord;  ///< Bits 0-2 flags, bits 3-15 p (signed).
  base::Le<uint16_t> classWord;  ///< Bits 0-2 class k, bits 3-15 c (signed).
  base::Le<uint16_t> countWord;  ///< Bits 0-3 count, bits 4-15 magnitude.
  base::Le<uint16_t> value;
};
static_assert(sizeof(PackedSiteRecord) == 8);

class AfeUnits {
 public:
  static constexpr unsigned kUnits = 2;
  using SiteRecord = std::function<PackedSiteRecord(const PhaseSite&)>;

  AfeUnits(Board& board, IspBanks& banks) : board_(board), banks_(banks) {}

  /// Whether a go of `destinations` (its primary 25 bits, from destination 535) routes the frame
  /// to `unit` (destination 544 or 545).
  static bool Routed(uint32_t destinations, unsigned unit);

  /// The frame of `unit` ends, its registers in bank `bank`: the frame processed, and the records
  /// of the sites of `layout` in its window, as far as the buffer reaches. Answers how many were
  /// written (0 with the AFE or the DMA off).
  size_t FrameEnd(unsigned unit, unsigned bank, const PhaseLayout& layout,
                  const SiteRecord& record);

  /// The plane row of cell row `row` of `rows`, horizontal or vertical, for pattern kind `kind`.
  static uint32_t PlaneRow(uint32_t kind, uint32_t rows, uint32_t row, bool vertical);
  /// A record that names its site: its cell row, cell column, phase, and 0xAFE0 + the unit.
  static PackedSiteRecord Tag(const PhaseSite& site, unsigned unit);

  unsigned frames(unsigned unit) const { return frames_.at(unit); }

 private:
  Board& board_;
  IspBanks& banks_;
  std::array<unsigned, kUnits> frames_{};
};

}  // namespace rig::camera
