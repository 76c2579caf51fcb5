// The IMX303's defect pixels and per-module lens shading. Nine areas of the module memory hold
// bit-packed defect records (most significant bit first, back to back); each record stands for
// one pixel or a small cluster. The list is kept in full-array (row, column) order and mapped
// into a mode's window on request.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/msb_bit_reader.h"
#include "q6isp/drivers/SENSOR/static_defects.h"

namespace {

/// How an area's records expand into pixels.
enum class Cluster : uint8_t { kSingle, kPairNear, kPairFar, kBlock };

// One row per area. The reader starts at firstByte and firstBit, counting bit 7 as the top bit,
// and maximum caps the record count.
struct DefectArea {
  uint16_t countAt;
  uint16_t firstByte;
  uint8_t firstBit;
  uint8_t maximum;
  uint8_t recordBits;  ///< 25 + type bits.
  Cluster cluster;
  uint16_t flagAt;  ///< 0: always read; else bit 0 of this byte enables the area.
};
// The maxima fill the space between areas exactly: 45 records of 25 bits are 1,125 bits, or 141
// bytes, so the area at 0xADC ends just before the next count byte at 0xB69. Raising a maximum
// would read a neighbour's bytes as records.
constexpr DefectArea kAreas[9] = {{0xA80, 0xA81, 7, 8, 27, Cluster::kPairNear, 0},
                                  {0xA9C, 0xA9D, 7, 2, 25, Cluster::kBlock, 0},
                                  {0xAA4, 0xAA5, 7, 8, 27, Cluster::kPairFar, 0},
                                  {0xAC0, 0xAC1, 7, 8, 26, Cluster::kSingle, 0},
                                  {0xADB, 0xADC, 7, 45, 25, Cluster::kSingle, 0},
                                  {0xB69, 0xB6A, 7, 150, 25, Cluster::kSingle, 0},
                                  {0xD3F, 0xD40, 7, 45, 25, Cluster::kSingle, 0},
                                  {0x303, 0x304, 5, 6, 25, Cluster::kSingle, 0x300},
                                  {0x31A, 0x31B, 5, 6, 25, Cluster::kSingle, 0x317}};

/// Second pixel of a pair record by its type: (row, column) offsets from (r, c).
struct Offset {
  int8_t row, column;
};
// The first pixel of a record is at (r - 12, c - 8), so these offsets include that shift. Near
// type 0 (-12, -6) is the same row two columns right, and far type 3 (-8, -12) is four rows down
// and four columns left.
constexpr Offset kNearPair[4] = {{-12, -6}, {-10, -6}, {-10, -8}, {-10, -10}};
constexpr Offset kFarPair[4] = {{-12, -4}, {-8, -4}, {-8, -8}, {-8, -12}};

constexpr float kGridX[15] = {0.01F, 0.04F, 0.12F, 0.20F, 0.28F, 0.36F, 0.43F, 0.50F,
                              0.57F, 0.64F, 0.72F, 0.80F, 0.88F, 0.96F, 0.99F};
constexpr float kGridY[11] = {0.01F, 0.05F, 0.17F, 0.28F, 0.40F, 0.50F,
                              0.60F, 0.72F, 0.83F, 0.95F, 0.99F};
// The check byte at 759 follows 660 bytes of grid from 99, and 660 is 15 x 11 x 4.
constexpr size_t kLscHeader = 96;
constexpr size_t kLscGrid = 99;
constexpr size_t kLscCheck = 759;

}  // namespace

// Negative positions must be dropped before the cast, because -1 would become 65535 in uint16_t.
// They occur when a stored row is below 12 or a stored column is below 8.
bool CImageSensorIMX303::AddDefect(int row, int column) {
  if (row < 0 || column < 0) return false;
  return defects.Add(static_cast<uint16_t>(row), static_cast<uint16_t>(column));
}

// Returns 1 only when an allocation fails; an empty or cut-off area is not an error.
uint32_t CImageSensorIMX303::LoadDefectTable() {
  if (!defects.Allocate(kDefectCapacity)) return 1;
  for (const DefectArea& area : kAreas) {
    if (area.flagAt != 0 && (nvm[area.flagAt] & 1) == 0) continue;
    // The cap keeps a bad count inside its area: 0xFF in the first area gives 8 records.
    const uint32_t records = std::min<uint32_t>(nvm[area.countAt], area.maximum);
    sensor_kit::CMsbBitReader reader(nvm, kNvmBytes, area.firstByte, area.firstBit);
    const unsigned typeBits = area.recordBits - 25U;
    for (uint32_t n = 0; n < records; ++n) {
      uint32_t record = 0;
      // A failed read ends this area only; the next one starts with its own reader.
      if (!reader.Read(area.recordBits, &record)) break;
      // From the top bit, a record is 13 bits of column, 12 of row, then the type. With 2 type
      // bits the row is bits 2 to 13 and the column bits 14 to 26.
      const int r = static_cast<int>((record >> typeBits) & 0xFFF);
      const int c = static_cast<int>((record >> (typeBits + 12)) & 0x1FFF);
      const unsigned type = record & ((1U << typeBits) - 1);
      (void)AddDefect(r - 12, c - 8);
      if (area.cluster == Cluster::kPairNear || area.cluster == Cluster::kPairFar) {
        const Offset& o = (area.cluster == Cluster::kPairNear ? kNearPair : kFarPair)[type & 3];
        (void)AddDefect(r + o.row, c + o.column);
      } else if (area.cluster == Cluster::kBlock) {
        // The block is four rows by two columns. Its first pixel was added above, so the loop
        // skips (0, 0) and adds seven.
        for (int dr = 0; dr < 4; ++dr) {
          for (int dc = 0; dc < 2; ++dc) {
            if (dr != 0 || dc != 0) (void)AddDefect(r - 12 + dr, c - 8 + dc);
          }
        }
      }
    }
  }
  if (defects.Count() != 0) {
    // Areas are read one after another and clusters spread over rows, so the list gets its row and
    // column order only here, after the last add.
    defects.Sort();
    if (!packedTable.Allocate(defects.Count())) return 1;
  }
  return 0;
}

bool CImageSensorIMX303::DefectWindowOf(unsigned int mode, sensor_kit::DefectWindow* out) const {
  const ReadoutWindow* reference = WindowRow(0);
  const ReadoutWindow* window = WindowRow(mode);
  const sCImageSensorConfig* row = ModeRow(mode);
  if (window == nullptr || row == nullptr || reference == nullptr) return false;
  // Stored defects are relative to the reference window (row 0, start and crop).
  out->originX = window->columnStart - reference->columnStart - reference->columnCrop;
  // The mode's own crop is not in the origin but passed on as cropX and cropY. For mode 0 the
  // starts cancel and the origin is minus the crop.
  out->originY = window->rowStart - reference->rowStart - reference->rowCrop;
  out->foldX = row->hBinning != 0;
  out->foldY = row->vBinning != 0;
  out->cropX = window->columnCrop;
  out->cropY = window->rowCrop;
  out->width = row->width;
  out->height = row->height;
  return true;
}

void CImageSensorIMX303::StaticDefectTableGet(unsigned int mode,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  sensor_kit::DefectWindow window;
  // Cleared first, so a mode without a window reports zero defects.
  if (count != nullptr) *count = 0;
  if (!DefectWindowOf(mode, &window)) return;
  uint32_t kept = sensor_kit::CountStaticDefects(defects, window);
  if (info != nullptr && packedTable.Words() != nullptr) {
    (void)sensor_kit::PackStaticDefects(defects, window, packedTable, info);
    sensor_kit::WriteBackStaticDefects(*info);
  }
  // The last argument is the length of the whole list, not the number kept for this window, so
  // size data for the full list.
  if (data != nullptr)
    kept = sensor_kit::StaticDefectRecords(defects, window, data, defects.Count());
  if (count != nullptr) *count = kept;
}

// Per-module lens shading.

void CImageSensorIMX303::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                             unsigned short* size) {
  if (columns != nullptr) *columns = 15;
  if (rows != nullptr) *rows = 11;
  if (size != nullptr) *size = kLscBytes;
}

// The grid is copied whether or not its checksum holds, so the caller must look at valid before
// using it. x needs room for 15 floats and y for 11, and both must be given to get either.
void CImageSensorIMX303::PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x,
                                         float* y) {
  if (grid != nullptr) std::memcpy(grid, nvm + kLscGrid, kLscBytes);
  if (x != nullptr && y != nullptr) {
    std::copy(std::begin(kGridX), std::end(kGridX), x);
    std::copy(std::begin(kGridY), std::end(kGridY), y);
  }
  if (valid == nullptr) return;
  uint32_t sum = 0;
  for (size_t i = 0; i < kLscBytes; ++i) sum += nvm[kLscGrid + i];
  const uint8_t layout = nvm[4];
  // The layout byte decides whether the three header bytes join the sum. Layout 0x45 counts them
  // when nvm[3] is 25 but not when it is 23.
  const bool headerCounts = layout == 0x50 || layout >= 96 ||
                            (layout >= 0x40 && layout <= 0x4F && nvm[3] >= 24 && nvm[3] <= 31);
  if (headerCounts) sum += nvm[kLscHeader] + nvm[kLscHeader + 1] + nvm[kLscHeader + 2];
  // The check byte is the two's complement of the sum, so both add up to 0 modulo 256: a sum
  // ending in 0x34 expects 0xCC. The low two header bits must both be set as well.
  const auto expected = static_cast<uint8_t>(-static_cast<int32_t>(sum & 0xFF));
  *valid = ((nvm[kLscHeader] & 3) == 3 && nvm[kLscCheck] == expected) ? 1 : 0;
}
