/*
 * Plays the end of a frame for an AFE unit: it reads the unit's registers from the bank the frame
 * ran in, raises the processed interrupt and, with extraction and DMA on, writes records for the
 * focus sites in the window. FrameEnd walks the layout's areas and turns each site into a cell,
 * and PlaneRow places that cell in the output plane. The caller's function supplies the record,
 * and the DMA done interrupt follows the last one stored.
 */
#include "rig/devices/camera/afe_unit.h"

#include <algorithm>
#include <cstring>

#include "base/bits.h"
#include "rig/board/failure.h"

namespace rig::camera {

namespace {

constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

constexpr uint32_t kUnitBase[AfeUnits::kUnits] = {0x28000, 0x38000};
constexpr uint32_t kAfeBlock = 0x1C8;
constexpr uint32_t kOutputDma[AfeUnits::kUnits] = {0x90CA4, 0x90F20};
constexpr unsigned kDmaDoneSource[AfeUnits::kUnits] = {60, 62};
constexpr uint32_t kDmaDoneBit = 1u << 0;
constexpr unsigned kProcessedSource[AfeUnits::kUnits] = {59, 61};
constexpr uint32_t kProcessedBit[AfeUnits::kUnits] = {1u << 9, 1u << 10};
/// A go's first primary destination, and each unit's.
constexpr unsigned kFirstDestination = 535;
constexpr unsigned kDestination[AfeUnits::kUnits] = {544, 545};

// AFE block words.
constexpr uint32_t kControl = 0, kWindowStart = 114, kWindowEnd = 115;
constexpr base::Bit kHorizontal{22}, kVertical{23};
constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 16, .width = 13};
// Output DMA words.
constexpr uint32_t kDmaControl = 0, kDmaAddress = 4, kDmaSize = 5;
constexpr base::Bit kDmaEnable{0};
constexpr base::Field kAddress{.shift = 6, .width = 26}, kSize{.shift = 0, .width = 26};

/// Cell rows before the phase rows' step changes.
uint32_t Lag(uint32_t kind) { return kind == 3 ? 3 : 2; }

}  // namespace

// Gives each cell row two plane rows without collisions, provided row < rows. Kind 1 with 6 rows
// (d = 2) puts the horizontal ones at 0, 1, 2, 4, 6, 8 and the vertical ones at 3, 5, 7, 9, 10,
// 11.
uint32_t AfeUnits::PlaneRow(uint32_t kind, uint32_t rows, uint32_t row, bool vertical) {
  const uint32_t d = Lag(kind);
  if (!vertical) return row < d ? row : 2 * row - d;
  const uint32_t fromBottom = rows - 1 - row;
  return fromBottom < d ? 2 * rows - 1 - fromBottom : 2 * row + 1 + d;
}

bool AfeUnits::Routed(uint32_t destinations, unsigned unit) {
  // The bound is tested before the table is read. Unit 0 takes bit 9 and unit 1 bit 10.
  return unit < kUnits && (destinations >> (kDestination[unit] - kFirstDestination) & 1) != 0;
}

PackedSiteRecord AfeUnits::Tag(const PhaseSite& site, unsigned unit) {
  return {static_cast<uint16_t>(site.cellRow), static_cast<uint16_t>(site.cellColumn),
          static_cast<uint16_t>(site.phase), static_cast<uint16_t>(0xAFE0 + unit)};
}

size_t AfeUnits::FrameEnd(unsigned unit, unsigned bank, const PhaseLayout& layout,
                          const SiteRecord& record) {
  if (unit >= kUnits) Fail("AFE unit %u does not exist", unit);
  if (layout.patternKind != 1 && layout.patternKind != 3) {
    Fail("the AFE unit model lays out pattern kinds 1 and 3 only, not %u", layout.patternKind);
  }
  ++frames_[unit];
  Storage& registers = banks_.bank(bank);
  const uint64_t afe = kUnitBase[unit] + kAfeBlock;
  const uint32_t control = registers.Peek32(afe + W(kControl));
  const bool horizontal = kHorizontal.in(control), vertical = kVertical.in(control);
  const uint64_t dma = kOutputDma[unit];
  // The unit processes every frame routed to it; its DMA runs only with the extraction and the
  // output DMA on.
  banks_.configuration().Raise(kProcessedSource[unit], kProcessedBit[unit]);
  if (!(horizontal || vertical) || !kDmaEnable.in(registers.Peek32(dma + W(kDmaControl)))) {
    return 0;
  }
  const uint32_t start = registers.Peek32(afe + W(kWindowStart));
  const uint32_t end = registers.Peek32(afe + W(kWindowEnd));
  const auto x0 = static_cast<uint32_t>(kCornerX.in(start)),
             y0 = static_cast<uint32_t>(kCornerY.in(start));
  const auto x1 = static_cast<uint32_t>(kCornerX.in(end)),
             y1 = static_cast<uint32_t>(kCornerY.in(end));
  // A zero grid step would divide by zero below. The DMA is on, so it still reports done, with
  // nothing written.
  if (x1 <= x0 || y1 <= y0 || layout.gridStepX == 0 || layout.gridStepY == 0) {
    banks_.configuration().Raise(kDmaDoneSource[unit], kDmaDoneBit);
    return 0;
  }
  // Division drops a partial cell at the far edge: 100 pixels at step 32 make 3 columns, and a
  // site at offset 97 falls in column 3 and is skipped below.
  const uint32_t columns = (x1 - x0) / layout.gridStepX, rows = (y1 - y0) / layout.gridStepY;
  // The field holds the address from bit 6 up, so the buffer starts on a 64-byte boundary.
  const uint64_t address =
      uint64_t{static_cast<uint32_t>(kAddress.in(registers.Peek32(dma + W(kDmaAddress))))} << 6;
  const uint64_t size = 4 * kSize.in(registers.Peek32(dma + W(kDmaSize)));

  size_t written = 0;
  for (const PhaseArea& area : layout.areas) {
    const bool isVertical = area.phase >= 2;
    if (isVertical ? !vertical : !horizontal) continue;
    for (uint32_t j = 0; j < area.countY; ++j) {
      for (uint32_t i = 0; i < area.countX; ++i) {
        PhaseSite site{.x = area.originX + i * area.stepX,
                       .y = area.originY + j * area.stepY,
                       .phase = area.phase};
        // The window's end is exclusive. Testing first keeps the unsigned subtractions below from
        // wrapping.
        if (site.x < x0 || site.x >= x1 || site.y < y0 || site.y >= y1) continue;
        site.cellColumn = (site.x - x0) / layout.gridStepX;
        site.cellRow = (site.y - y0) / layout.gridStepY;
        if (site.cellColumn >= columns || site.cellRow >= rows) continue;
        const uint64_t slot =
            uint64_t{PlaneRow(layout.patternKind, rows, site.cellRow, isVertical)} * columns +
            site.cellColumn;
        const uint64_t offset = slot * sizeof(PackedSiteRecord);
        // Skips this record, not the rest: plane rows need not rise in the order the sites are
        // visited, so a later one may still fit.
        if (offset + sizeof(PackedSiteRecord) > size) continue;
        const PackedSiteRecord bytes = record(site);
        std::memcpy(board_.bus().Bytes(address + offset, sizeof bytes).data(), &bytes,
                    sizeof bytes);
        ++written;
      }
    }
  }
  banks_.configuration().Raise(kDmaDoneSource[unit], kDmaDoneBit);
  return written;
}

}  // namespace rig::camera
