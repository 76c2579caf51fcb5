// IMX343: the module's static defect list, read from the NVM's defect block, and the table of one
// mode handed to the front end's defect correction.
//
// The block holds counts for groups 0-12 (no 6) and the entries as MSB-first bit streams: groups
// 0-10 one stream from bit 7 of A + 0xB0B, group 11 from bit 5 of B + 0xA86 and group 12 after it
// (or from bit 5 of B + 0xA9D when group 11 is empty). A count can claim more entries than the
// NVM holds: the stream stops at its end and keeps what it read.
#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"

namespace {

constexpr uint32_t kEntryBits = 25;
constexpr uint32_t kEntryMask = (1U << kEntryBits) - 1;

struct Group {
  uint16_t countAt;   ///< Offset from A (groups 0-10) or B (11, 12).
  bool wideCount;     ///< Two count bytes, high first.
  uint8_t bits;       ///< Bits an entry.
  bool block;         ///< 2 columns x 4 rows from the entry.
  bool second;        ///< In the second stream, from B.
  uint16_t streamAt;  ///< Start byte of a stream this group opens, from B.
};
constexpr Group kGroups[] = {
    {0xB00, false, 25, true, false, 0},     {0xB01, false, 27, false, false, 0},
    {0xB02, false, 27, false, false, 0},    {0xB03, false, 26, false, false, 0},
    {0xB04, false, 25, false, false, 0},    {0xB05, true, 25, false, false, 0},
    {0xB07, false, 25, false, false, 0},    {0xB08, false, 25, false, false, 0},
    {0xB09, false, 25, false, false, 0},    {0xB0A, false, 25, false, false, 0},
    {0xA85, false, 25, false, true, 0xA86}, {0xA9C, false, 25, false, true, 0xA9D},
};
constexpr uint16_t kFirstStream = 0xB0B;
constexpr unsigned kSecondStreamBit = 5;

/// The (column step, row step) order of a group-0 block.
constexpr int kBlock[8][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};

}  // namespace

uint32_t CImageSensorIMX343::GetNBitsFromNVM(unsigned int bits, bool first, uint32_t startByte,
                                             unsigned int startBit, uint32_t) {
  if (first) bitPosition = size_t{startByte} * 8 + (7 - (startBit & 7));
  if (bits == 0) return 0;
  const size_t end = size_t{nvmSize} * 8;
  if (bits > 32 || bitPosition > end || end - bitPosition < bits) {
    bitStreamEnded = true;
    return 0;
  }
  uint32_t value = 0;
  for (unsigned i = 0; i < bits; ++i, ++bitPosition) {
    value = value << 1 | ((nvm[bitPosition / 8] >> (7 - bitPosition % 8)) & 1U);
  }
  return value;
}

void CImageSensorIMX343::AddDefect(int row, int column) {
  if (row < 0 || column < 0) return;
  (void)defects.Add(static_cast<uint16_t>(row), static_cast<uint16_t>(column));
}

void CImageSensorIMX343::LoadDefectTable(uint16_t a, uint16_t b, uint16_t columnMargin,
                                         uint16_t rowMargin) {
  (void)defects.Allocate(kMaxDefects);
  (void)packedDefects.Allocate(0);
  bitStreamEnded = false;
  bool firstStreamOpen = false;
  bool secondStreamOpen = false;
  for (const Group& group : kGroups) {
    const uint32_t at = (group.second ? b : a) + uint32_t{group.countAt};
    if (at + (group.wideCount ? 1 : 0) >= nvmSize) continue;
    const uint32_t count = group.wideCount ? uint32_t{nvm[at]} << 8 | nvm[at + 1] : nvm[at];
    if (count == 0) continue;
    bool& open = group.second ? secondStreamOpen : firstStreamOpen;
    const bool opens = !open;
    const uint32_t startByte =
        group.second ? b + uint32_t{group.streamAt} : a + uint32_t{kFirstStream};
    const unsigned startBit = group.second ? kSecondStreamBit : 7;
    open = true;
    for (uint32_t entry = 0; entry < count; ++entry) {
      const uint32_t bits =
          GetNBitsFromNVM(group.bits, opens && entry == 0, startByte, startBit, a);
      if (bitStreamEnded) break;
      const int column = static_cast<int>(((bits & kEntryMask) >> 12) & 0x1FFF) - columnMargin;
      const int row = static_cast<int>(bits & 0xFFF) - rowMargin;
      if (group.block) {
        for (const auto& step : kBlock) AddDefect(row + step[1], column + step[0]);
      } else {
        AddDefect(row, column);
      }
    }
    bitStreamEnded = false;
  }
  if (defects.Count() != 0) {
    defects.Sort();
    (void)packedDefects.Allocate(defects.Count());
  }
}

sensor_kit::DefectWindow CImageSensorIMX343::DefectWindowOf(unsigned int mode) const {
  const sCImageSensorConfig& geometry = GeometryTable()[mode];
  const imx343::ReadoutWindow& window = ReadoutWindowTable()[mode];
  return sensor_kit::DefectWindow{.originX = window.xStart,
                                  .originY = window.yStart,
                                  .foldX = geometry.hBinning != 0,
                                  .foldY = geometry.vBinning != 0,
                                  .cropX = window.cropX,
                                  .cropY = window.cropY,
                                  .width = geometry.width,
                                  .height = geometry.height};
}

void CImageSensorIMX343::StaticDefectTableGet(unsigned int mode,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  // Only the table's modes have a window: any other mode has no defects.
  if (mode >= ModeCount() || defects.Count() == 0) {
    if (info != nullptr) *info = sCImageSensorStaticDefecTableInfo{};
    if (count != nullptr) *count = 0;
    return;
  }
  const sensor_kit::DefectWindow window = DefectWindowOf(mode);
  if (info != nullptr) {
    (void)sensor_kit::PackStaticDefects(defects, window, packedDefects, info);
    sensor_kit::WriteBackStaticDefects(*info);
  }
  if (data != nullptr)
    (void)sensor_kit::StaticDefectRecords(defects, window, data, defects.Count());
  if (count != nullptr) *count = sensor_kit::CountStaticDefects(defects, window);
}
