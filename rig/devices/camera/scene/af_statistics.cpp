/*
 * Autofocus statistics are synthesised from a focus scene and written into a statistics block that
 * the caller has already laid out. Write finds the window records from the header's section flags,
 * then fills in the window geometry and one record for each window. BankSums supplies the filter
 * energies, both for those records and for the cells of the optional integral image, which is
 * appended at the end of the block. The lens position is asked for at the centre row of each
 * window or cell, so it may change down the frame.
 */
#include "rig/devices/camera/scene/af_statistics.h"

#include <algorithm>
#include <cmath>

namespace rig::camera::scene {

namespace {

using base::Le;

/// The AF words of the block's header, by their offsets in the consumers' view.
namespace header {
constexpr uint32_t kTotalSize = 0;
constexpr uint32_t kAFWindowSize = 0x44;  ///< u32 [16]: width << 16 | height; 0 not in use.
constexpr uint32_t kSectionAPresent = 0xA8, kSectionASize = 0xAA;
constexpr uint32_t kChromaPresent = 0xAC, kS1Present = 0xAE, kRawPresent = 0xB4;
constexpr uint32_t kDecimationX = 0xB6, kDecimationY = 0xB7;  ///< u8 shifts.
constexpr uint32_t kSecondaryIndex = 0xFA;                    ///< i16, -1 none.
constexpr uint32_t kSecondarySize = 0xFC;
constexpr uint32_t kMainIndex = 0x100;  ///< u16, 0xFFFF none.
constexpr uint32_t kMainSize = 0x104;
constexpr uint32_t kPercentMask = 0x10E;
constexpr uint32_t kObjectEnable = 0x21C;  ///< u32 [4], 1 = on.
constexpr uint32_t kGridFirst = 0x22C, kGridLast = 0x234, kGridCellWidth = 0x23C;
constexpr uint32_t kTileCount = 0x2EC;                ///< u32 [4].
constexpr uint32_t kTileDescriptors = 0x2FC;          ///< Five entries: corners 0-3, then the size.
constexpr uint32_t kScaleX = 0x34C, kScaleY = 0x350;  ///< 16.16.
constexpr uint32_t kAFWindowX = 0x354, kAFWindowY = 0x394;  ///< i32 [16].
constexpr uint32_t kAreaOffset = 0x3E0;
constexpr uint32_t kIntegralOffset = 0x430;
constexpr uint32_t kSectionCPresent = 0x442, kSectionCSize = 0x444;
constexpr uint32_t kS2Present = 0x448;
constexpr uint32_t kConfigurationRow = 0x43E;
}  // namespace header

/// The sections between the data area and the window records, as 0.7 of the consumers adds them.
constexpr uint32_t kDumpSize = 0x1280, kChromaSize = 0x4000, kS1Size = 0xC00, kS2Size = 0xC00,
                   kRawSize = 0x1000, kWindowSlotsSize = 0x300;
// 1.0 in 16.16 fixed point.
constexpr uint32_t kUnity16 = 1u << 16;

// The result of the store is dropped, so a failed one goes unnoticed: the block must already be
// long enough for the field.
template <typename T>
void Put(std::vector<std::byte>& block, uint32_t offset, T value) {
  (void)base::Store(std::span(block), Le<T>(value), offset);
}

// A field that cannot be loaded reads as zero, which RecordsOffset takes as an absent section.
template <typename T>
T Get(std::span<const std::byte> block, uint32_t offset) {
  return base::Load<Le<T>>(block, offset).value_or(Le<T>{}).get();
}

// Negative values become 0 before rounding, since the result is unsigned.
uint64_t Rounded(double value) { return static_cast<uint64_t>(std::llround(std::max(0.0, value))); }

}  // namespace

// Tiles the central half of each dimension with 4 x 4 windows, row by row. For 1920 x 1080 each is
// 240 x 135, the first at (480, 270) and the last at (1200, 675), ending at (1440, 810). Divisions
// round down, so other sizes may fall a little short.
std::array<AFWindow, kAFWindows> CentralWindows(uint32_t width, uint32_t height) {
  std::array<AFWindow, kAFWindows> windows{};
  const uint32_t w = width / 2 / 4, h = height / 2 / 4;
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      windows[row * 4 + column] = {width / 4 + column * w, height / 4 + row * h, w, h};
    }
  }
  return windows;
}

AFStatisticsModel::AFStatisticsModel(const StatisticsSetup& statistics, AFStatisticsSetup setup)
    : statistics_(statistics), setup_(std::move(setup)) {}

// Turns pixels into fractions of the statistics window, as left, top, right and bottom edges. In a
// 1920-wide window, x = 480 with width 240 becomes 0.25 to 0.375. The window's dimensions must not
// be zero.
FrameRect AFStatisticsModel::ToFrame(double x, double y, double width, double height) const {
  const double w = statistics_.windowWidth, h = statistics_.windowHeight;
  return {x / w, y / h, (x + width) / w, (y + height) / h};
}

// Each patch adds its area in pixels times its contrast squared, weighted by a Gaussian of its
// defocus. The weight is 1 in focus, about 0.61 at a defocus of one spread and 0.14 at two, so a
// bank with a wider spread still responds further from focus. A spread must not be zero, or a
// patch in focus would divide zero by zero.
std::array<uint64_t, kFilterBanks> AFStatisticsModel::BankSums(const FrameRect& region,
                                                               double pixels,
                                                               const FocusScene& scene,
                                                               double lens) const {
  std::array<uint64_t, kFilterBanks> sums{};
  const std::vector<FocusScene::Share> shares = scene.SharesOf(region);
  for (size_t j = 0; j < kFilterBanks; ++j) {
    const double s = setup_.spread[j];
    double energy = 0;
    for (const FocusScene::Share& share : shares) {
      const double d = share.patch->Defocus(lens);
      energy += share.fraction * pixels * share.patch->contrast * share.patch->contrast *
                std::exp(-d * d / (2 * s * s));
    }
    sums[j] = Rounded(setup_.gain[j] * energy);
  }
  return sums;
}

AFWindowRecord AFStatisticsModel::Record(const AFWindow& window, const FocusScene& scene,
                                         double lens) const {
  AFWindowRecord record{};
  const double pixels = static_cast<double>(window.width) * window.height;
  const FrameRect region = ToFrame(window.x, window.y, window.width, window.height);
  const std::array<uint64_t, kFilterBanks> sums = BankSums(region, pixels, scene, lens);
  for (size_t j = 0; j < kFilterBanks; ++j) record.filterSums[j] = sums[j];
  // One sample of each channel a 2 x 2 cell.
  const double cells = pixels / 4;
  double sum = 0, squares = 0;
  for (const FocusScene::Share& share : scene.SharesOf(region)) {
    const double mean = share.patch->meanLuma, c = share.patch->contrast;
    sum += share.fraction * cells * mean;
    // The mean of a square is the squared mean plus the variance, with contrast as the standard
    // deviation: mean 100 and contrast 10 give 10100 a sample.
    squares += share.fraction * cells * (mean * mean + c * c);
  }
  // Every channel gets the same values, so the modelled scene has no colour.
  for (size_t c = 0; c < kAFChannels; ++c) {
    record.channelSums[c] = Rounded(sum);
    record.channelSquares[c] = Rounded(squares);
    record.pixelCounts[c] = static_cast<uint32_t>(cells);
  }
  return record;
}

// Adds up the sections that lie before the records. Sections A and C bring their sizes in the
// header, the others have fixed ones. With no optional section the records start 0x1280 + 0x300 =
// 0x1580 after the area offset, and with chroma alone 0x5580 after it.
uint32_t AFStatisticsModel::RecordsOffset(std::span<const std::byte> block) {
  uint32_t at = Get<uint32_t>(block, header::kAreaOffset) + kDumpSize;
  if (Get<uint16_t>(block, header::kSectionAPresent) != 0)
    at += Get<uint16_t>(block, header::kSectionASize);
  if (Get<uint16_t>(block, header::kSectionCPresent) != 0)
    at += Get<uint16_t>(block, header::kSectionCSize);
  if (Get<uint16_t>(block, header::kChromaPresent) != 0) at += kChromaSize;
  if (Get<uint16_t>(block, header::kS1Present) != 0) at += kS1Size;
  if (Get<uint16_t>(block, header::kS2Present) != 0) at += kS2Size;
  if (Get<uint16_t>(block, header::kRawPresent) != 0) at += kRawSize;
  return at + kWindowSlotsSize;
}

void AFStatisticsModel::Write(std::vector<std::byte>& block, std::span<const AFWindow> windows,
                              const FocusScene& scene, const LensAtRow& lensAtRow) const {
  // Needs the area offset, section flags and section sizes already in the header; nothing below
  // changes them.
  const uint32_t records = RecordsOffset(block);
  const AFWindow none{};
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    // All slots are written, so missing or empty windows overwrite old data with a zero size and a
    // zero record. Windows beyond kAFWindows are ignored.
    const AFWindow& window = w < windows.size() ? windows[w] : none;
    const bool used = window.width != 0 && window.height != 0;
    // A window of 240 x 135 is stored as 0x00F00087.
    Put<uint32_t>(block, header::kAFWindowSize + 4 * w,
                  used ? window.width << 16 | (window.height & 0xFFFF) : 0);
    Put<int32_t>(block, header::kAFWindowX + 4 * w, static_cast<int32_t>(window.x));
    Put<int32_t>(block, header::kAFWindowY + 4 * w, static_cast<int32_t>(window.y));
    const AFWindowRecord record =
        used ? Record(window, scene, lensAtRow(window.y + window.height / 2.0)) : AFWindowRecord{};
    (void)base::Store(std::span(block), record, records + w * sizeof(AFWindowRecord));
  }
  Put<int16_t>(block, header::kSecondaryIndex, -1);
  Put<uint32_t>(block, header::kSecondarySize, 0);
  Put<uint16_t>(block, header::kMainIndex, setup_.mainWindow);
  // An index outside the given windows, such as 0xFFFF for none, gives a main size of 0.
  const AFWindow& main = setup_.mainWindow < windows.size() ? windows[setup_.mainWindow] : none;
  Put<uint32_t>(block, header::kMainSize, main.width << 16 | (main.height & 0xFFFF));
  Put<uint16_t>(block, header::kPercentMask, 0);
  Put<uint8_t>(block, header::kDecimationX, 0);
  Put<uint8_t>(block, header::kDecimationY, 0);
  Put<uint32_t>(block, header::kScaleX, kUnity16);
  Put<uint32_t>(block, header::kScaleY, kUnity16);
  Put<uint8_t>(block, header::kConfigurationRow, setup_.configurationRow);
  if (!setup_.integral) return;

  // The integral image, behind everything else, and object 0's tiles on it.
  const AFIntegralGrid& grid = *setup_.integral;
  const uint32_t columns = grid.cellsPerRow();
  // Rounds up to a multiple of 64: a block of 1000 bytes puts the grid at 1024. The resize fills
  // the gap with zeros.
  const uint32_t at = static_cast<uint32_t>((block.size() + 63) & ~size_t{63});
  block.resize(at + columns * grid.rows * sizeof(AFIntegralCell));
  std::vector<std::array<uint64_t, kFilterBanks>> running(columns * grid.rows);
  const double side = grid.cellWidth;
  for (uint32_t r = 0; r < grid.rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      const double x = grid.firstColumn + c * side, y = r * side;
      std::array<uint64_t, kFilterBanks> cell =
          BankSums(ToFrame(x, y, side, side), side * side, scene, lensAtRow(y + side / 2));
      // Each running sum covers all cells above and to the left, this one included. The sum above
      // and the sum to the left both contain the diagonal one, so it is taken off once. Cells are
      // rounded before they are added, so a box sum gives exactly the total of its rounded cells.
      for (size_t j = 0; j < kFilterBanks; ++j) {
        // Wrapping, as the hardware's 64-bit accumulators do.
        if (r > 0) cell[j] += running[(r - 1) * columns + c][j];
        if (c > 0) cell[j] += running[r * columns + c - 1][j];
        if (r > 0 && c > 0) cell[j] -= running[(r - 1) * columns + c - 1][j];
      }
      running[r * columns + c] = cell;
      AFIntegralCell record{};
      for (size_t j = 0; j < kFilterBanks; ++j) record.runningSums[j] = cell[j];
      (void)base::Store(std::span(block), record, at + (r * columns + c) * sizeof(AFIntegralCell));
    }
  }
  // Taken after the resize, so that the total includes the integral image.
  Put<uint32_t>(block, header::kTotalSize, static_cast<uint32_t>(block.size()));
  Put<uint32_t>(block, header::kIntegralOffset, at);
  Put<int32_t>(block, header::kGridFirst, grid.firstColumn);
  Put<int32_t>(block, header::kGridLast, grid.lastColumn);
  Put<int32_t>(block, header::kGridCellWidth, grid.cellWidth);
  // Each descriptor entry has room for two column words and two row words, hence at most two
  // tiles.
  const size_t tiles = std::min<size_t>(grid.tiles.size(), 2);
  Put<uint32_t>(block, header::kObjectEnable, tiles > 0 ? 1 : 0);
  Put<uint32_t>(block, header::kTileCount, static_cast<uint32_t>(tiles));
  for (size_t t = 0; t < tiles; ++t) {
    const AFIntegralGrid::Tile& tile = grid.tiles[t];
    // A tile at column 3, row 5 with 2 columns and 4 rows gives the corners (4, 8), (4, 4), (2, 8)
    // and (2, 4). Column and row must be at least 1, as the unsigned subtraction would wrap at 0;
    // a corner coordinate of 0 lies before the first cell.
    const uint32_t last = tile.column + tile.columns - 1, bottom = tile.row + tile.rows - 1;
    // A box sum I(0) + I(3) - I(1) - I(2): the last cell, the cell above and left of the first,
    // then the two mixed corners; cells counted from 1.
    const uint32_t corners[4][2] = {{last, bottom},
                                    {last, tile.row - 1},
                                    {tile.column - 1, bottom},
                                    {tile.column - 1, tile.row - 1}};
    // An entry is 16 bytes, with the columns of both tiles first and their rows 8 bytes on. Corner
    // 2 of tile 1 has its column at 0x2FC + 32 + 4 = 0x320 and its row at 0x328.
    for (uint32_t k = 0; k < 4; ++k) {
      Put<uint32_t>(block, header::kTileDescriptors + 16 * k + 4 * t, corners[k][0]);
      Put<uint32_t>(block, header::kTileDescriptors + 16 * k + 8 + 4 * t, corners[k][1]);
    }
    Put<uint32_t>(block, header::kTileDescriptors + 64 + 4 * t, tile.columns);
    Put<uint32_t>(block, header::kTileDescriptors + 64 + 8 + 4 * t, tile.rows);
  }
}

}  // namespace rig::camera::scene
