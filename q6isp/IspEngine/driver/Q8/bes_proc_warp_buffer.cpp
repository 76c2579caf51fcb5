// The buffers that the warp co-processor reads through DMA 178. Each begins with a command and the
// output grid in 32-pixel columns and rows; strip buffers then hold, per strip of `band` output
// lines, the strip's top corners mapped through its projective matrix, and the bottom corners of
// the last strip. The buffer is cleaned from the data cache once it is written.
#include <bit>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/wire/bes_proc.h"
#include "vrn/os/os.h"

namespace {
constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8";
namespace regs = q6isp::wire::bes_proc;

constexpr uint32_t kHeaderWords = 2;
constexpr uint32_t kWordsPerStrip = 6;
/// What GDC tables put before their strips: header, centre, four bytes, 256 corrections.
constexpr uint32_t kGdcStripStart = 532;

/// The test pattern's counter, shared by every driver: 0, 1, 2, 3, 0, ...
uint32_t testCounter = 0;

struct StripGrid {
  uint32_t columns;
  uint32_t rows;
  uint32_t bandRows;
  uint32_t strips;  ///< 0: the header only.
};

StripGrid GridOf(uint32_t count, uint32_t band, uint32_t outWidth) {
  StripGrid grid{.columns = base::DivideRoundingUp<uint32_t>(outWidth, 32),
                 .rows = band * count / 32,
                 .bandRows = band / 32,
                 .strips = 0};
  // A band below 32 lines has no strips: only the header goes out.
  if (grid.bandRows != 0 && grid.bandRows <= grid.rows) grid.strips = grid.rows / grid.bandRows;
  return grid;
}

void PutHeader(std::byte* bytes, uint16_t command, const StripGrid& grid, uint32_t a, uint32_t b) {
  std::memcpy(bytes, &command, sizeof command);
  bytes[2] = std::byte(grid.columns);
  bytes[3] = std::byte(grid.rows);
  bytes[4] = std::byte(grid.columns);
  bytes[5] = std::byte(grid.bandRows);
  bytes[6] = std::byte(a);
  bytes[7] = std::byte(b);
}

int32_t TowardZero(double value) { return base::SaturateCast<int32_t>(value); }

/// The third coordinate of a corner: the matrix's, or in a diagnostic mode a test pattern.
double Weight(double w, uint32_t mode, uint32_t counter, bool downscaled) {
  if (mode == 1) return counter * 0.25 + 1;
  if (mode == 2 && downscaled) return counter * 0.3 * 0.25 + 0.2;
  return w;
}

void Clean(const void* buffer, uint32_t words) {
  WriteBackDataCacheRange(hal::AddressOf(buffer), size_t{words} * sizeof(int32_t));
}

}  // namespace

// Writes the strips' corners from `out` on: x and y in 12.4, w - 1 in 16.16, toward zero.
static void PutStrips(int* out, float (*matrices)[9], const StripGrid& grid, uint32_t band,
                      uint32_t mode, uint32_t counter, bool downscaled) {
  const double right = grid.columns * 32.0;
  auto corner = [&](const float(&m)[9], double x, double y) {
    const double xp = m[0] * x + m[1] * y + m[2];
    const double yp = m[3] * x + m[4] * y + m[5];
    const double w = Weight(m[6] * x + m[7] * y + m[8], mode, counter, downscaled);
    *out++ = TowardZero(xp * 16);
    *out++ = TowardZero(yp * 16);
    *out++ = TowardZero((w - 1) * 65536);
  };
  for (uint32_t k = 0; k < grid.strips; ++k) {
    const double y = double(k) * band;
    corner(matrices[k], 0, y);
    corner(matrices[k], right, y);
  }
  const float(&last)[9] = matrices[grid.strips - 1];
  corner(last, 0, double(grid.strips) * band);
  corner(last, right, double(grid.strips) * band);
}

static uint32_t NextTestCounter(uint32_t mode) {
  if (mode != 1 && mode != 2) return 0;
  const uint32_t counter = testCounter;
  testCounter = (testCounter + 1) & 3;
  return counter;
}

// The ratios are floats; the threshold is a double just below 5, so a ratio of exactly 5 counts.
static bool Downscaled(uint32_t inWidth, uint32_t inHeight, uint32_t outWidth, uint32_t outHeight) {
  constexpr double kFive = 4.999999925494195;
  const float x = outWidth == 0 ? 0 : float(inWidth) / float(outWidth);
  const float y = outHeight == 0 ? 0 : float(inHeight) / float(outHeight);
  return double(x) > kFive && double(y) > kFive;
}

void CISPBESProcDrvQ8::SetWarperM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band,
                                            uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                                            uint32_t outHeight, uint32_t a, uint32_t b,
                                            uint32_t command, int* buffer, uint32_t capacity,
                                            uint32_t* length) {
  const StripGrid grid = GridOf(count, band, outWidth);
  const uint32_t words =
      grid.strips == 0 ? kHeaderWords : kHeaderWords + kWordsPerStrip * (grid.strips + 1);
  if (grid.rows > 0xFF || grid.columns > 0xFF || words > capacity || grid.strips > count) {
    VRN_ERROR("warp buffer of %u strips (%u rows) does not fit %u words\n", grid.strips, grid.rows,
              capacity);
    *length = 0;
    return;
  }
  PutHeader(reinterpret_cast<std::byte*>(buffer), static_cast<uint16_t>(command), grid, a, b);
  const uint32_t counter = NextTestCounter(diagnosticMode_);
  if (grid.strips != 0) {
    PutStrips(buffer + kHeaderWords, matrices, grid, band, diagnosticMode_, counter,
              Downscaled(inWidth, inHeight, outWidth, outHeight));
  }
  *length = words;
  Clean(buffer, words);
}

void CISPBESProcDrvQ8::SetWarperGDCM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band,
                                               uint32_t inWidth, uint32_t inHeight,
                                               uint32_t outWidth, uint32_t outHeight, uint32_t a,
                                               uint32_t b, GDCHeader* header, GDCTable* table,
                                               int* buffer, uint32_t capacity, uint32_t* length) {
  const StripGrid grid = GridOf(count, band, outWidth);
  const uint32_t pairs = grid.strips == 0 ? 0 : grid.strips + 1;
  const uint32_t words = (pairs * 24 + kGdcStripStart) / 4;
  if (grid.rows > 0xFF || grid.columns > 0xFF || words > capacity || grid.strips > count) {
    VRN_ERROR("warp buffer of %u strips (%u rows) does not fit %u words\n", grid.strips, grid.rows,
              capacity);
    *length = 0;
    return;
  }
  auto* bytes = reinterpret_cast<std::byte*>(buffer);
  PutHeader(bytes, regs::kGdcTable, grid, a, b);
  buffer[2] = header->centerX;
  buffer[3] = header->centerY;
  bytes[16] = std::byte(header->radiusStep != 0 ? header->radiusStep : 8);
  bytes[17] = std::byte(header->valueStep != 0 ? header->valueStep : 8);
  bytes[18] = std::byte(header->radiusShift);
  bytes[19] = std::byte(header->valueShift != 0 ? header->valueShift : 12);
  std::memcpy(bytes + 20, table->entry, sizeof table->entry);
  const uint32_t counter = NextTestCounter(diagnosticMode_);
  if (grid.strips != 0) {
    PutStrips(buffer + kGdcStripStart / 4, matrices, grid, band, diagnosticMode_, counter,
              Downscaled(inWidth, inHeight, outWidth, outHeight));
  }
  *length = words;
  Clean(buffer, words);
}
