// The IMX405's defect pixels: thirteen categories of bit-packed entries (most significant bit
// first) in the module memory, each entry a row, a column and category bits; a category-0 entry
// stands for a 4 x 2 block. The list is kept in full-array order and mapped into a mode's window.
#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"

namespace {

constexpr uint32_t kHeader = 0xE00;
constexpr uint32_t kStream = 0xE0B;
constexpr uint32_t kCategory11 = 2124;
constexpr uint32_t kCategory12 = 2146;

/// Bits of one entry: 24 and the category bits.
unsigned EntryBits(unsigned category) {
  if (category == 1 || category == 2) return 27;
  if (category == 3) return 26;
  return 25;
}

}  // namespace

void CImageSensorIMX405::AddExpanded(unsigned category, int row, int column) {
  const int rows = category == 0 ? 4 : 1;
  const int columns = category == 0 ? 2 : 1;
  for (int dr = 0; dr < rows; ++dr) {
    for (int dc = 0; dc < columns; ++dc) {
      const int r = row + dr;
      const int c = column + dc;
      if (r >= 0 && c >= 0) (void)defects.Add(static_cast<uint16_t>(r), static_cast<uint16_t>(c));
    }
  }
}

void CImageSensorIMX405::ReadDefectCategory(unsigned category, uint32_t count,
                                            sensor_kit::CMsbBitReader& reader) {
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t entry = 0;
    // The stream ends with the image: what was read stays.
    if (!reader.Read(EntryBits(category), &entry)) return;
    const int row = static_cast<int>(entry & 0xFFF) - chip.defectRowOffset;
    const int column = static_cast<int>((entry >> 12) & 0x1FFF) - chip.defectColumnOffset;
    AddExpanded(category, row, column);
  }
}

uint32_t CImageSensorIMX405::LoadDefectTable() {
  if (!defects.Allocate(kDefectCapacity)) return 1;
  const uint8_t* header = nvm + kHeader;
  size_t byte = kStream;
  for (unsigned category = 0; category <= 10; ++category) {
    if (category == 6) continue;
    uint32_t count = 0;
    if (category < 5) count = header[category];
    if (category == 5) count = static_cast<uint32_t>(header[5] << 8 | header[6]);
    if (category > 6) count = header[category];
    if (count == 0) continue;
    sensor_kit::CMsbBitReader reader(nvm, kNvmBytes, byte, 7);
    ReadDefectCategory(category, count, reader);
    // The next category starts at the following byte boundary.
    byte = (reader.Position() + 7) / 8;
  }
  for (const uint32_t at : {kCategory11, kCategory12}) {
    const unsigned category = at == kCategory11 ? 11 : 12;
    sensor_kit::CMsbBitReader reader(nvm, kNvmBytes, at + 1, 5);
    ReadDefectCategory(category, nvm[at], reader);
  }
  if (defects.Count() != 0) {
    defects.Sort();
    if (!packedTable.Allocate(defects.Count())) return 1;
  }
  return 0;
}

bool CImageSensorIMX405::DefectWindowOf(unsigned int mode, sensor_kit::DefectWindow* window) const {
  if (!ModeValid(mode)) return false;
  const sCImageSensorConfig& row = chip.modes[mode];
  const sIMX405ReadoutWindow& w = chip.windows[mode];
  window->originX = int32_t{w.xStart} - chip.centreX;
  window->originY = int32_t{w.yStart} - chip.centreY;
  window->foldX = IsBinned(mode);
  window->foldY = IsBinned(mode);
  window->cropX = w.cropX;
  window->cropY = w.cropY;
  window->width = row.width;
  window->height = row.height;
  return true;
}

void CImageSensorIMX405::StaticDefectTableGet(unsigned int mode,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  sensor_kit::DefectWindow window;
  if (count != nullptr) *count = 0;
  if (!DefectWindowOf(mode, &window)) return;
  uint32_t kept = sensor_kit::CountStaticDefects(defects, window);
  if (info != nullptr && packedTable.Words() != nullptr) {
    (void)sensor_kit::PackStaticDefects(defects, window, packedTable, info);
    sensor_kit::WriteBackStaticDefects(*info);
  }
  if (data != nullptr)
    kept = sensor_kit::StaticDefectRecords(defects, window, data, defects.Count());
  if (count != nullptr) *count = kept;
}
