// IMX356A: the static defect list. Groups 0-10 (no 6) are one MSB-first bit stream from bit 7 of
// A + 0xB0B, their counts in the NVM; groups 1-3 add a companion pixel chosen by the entry's low
// flag bits. Groups 11 and 12 are the calibration parser's D50 and dark hermit lists, each read
// from the driver's 25-byte buffer from bit 5 of byte 0: seven 25-bit entries fit, and a count
// that claims more stops there, as the NVM stream stops at the NVM's end.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX356A/CImageSensorIMX356A.h"

namespace {

constexpr uint16_t kFirstStream = 0xB0B;
constexpr unsigned kHermitBits = 25;
constexpr size_t kHermitFirstBit = 2;  ///< Bit 5 of byte 0, counted from the top.

struct Group {
  uint8_t group;
  uint16_t countAt;  ///< From A.
  bool wideCount;    ///< Two count bytes, high first.
  uint8_t bits;
  uint8_t flagMask;
  uint8_t pixels;
};
constexpr Group kGroups[] = {
    {0, 0xB00, false, 25, 0, 8},  {1, 0xB01, false, 27, 3, 2}, {2, 0xB02, false, 27, 3, 2},
    {3, 0xB03, false, 26, 1, 2},  {4, 0xB04, false, 25, 0, 1}, {5, 0xB05, true, 25, 0, 1},
    {7, 0xB07, false, 25, 0, 1},  {8, 0xB08, false, 25, 0, 1}, {9, 0xB09, false, 25, 0, 1},
    {10, 0xB0A, false, 25, 0, 1},
};

}  // namespace

void CImageSensorIMX356A::GetDerivedDefect(unsigned int group, unsigned int j, uint32_t flags,
                                           int column, int row, int* derivedColumn,
                                           int* derivedRow) {
  int c = column;
  int r = row;
  if (group == 0 && j < 8) {
    c = column + static_cast<int>(j & 1);
    r = row + static_cast<int>(j >> 1);
  } else if ((group == 1 || group == 2) && j == 1) {
    const int step = group == 1 ? 2 : 4;
    switch (flags) {
      case 0:
        c = column + step;
        break;
      case 1:
        c = column + step;
        r = row + step;
        break;
      case 2:
        r = row + step;
        break;
      case 3:
        c = column - step;
        r = row + step;
        break;
      default:
        break;
    }
  } else if (group == 3 && j == 1) {
    if (flags == 1) {
      c = column + 6;
    } else if (flags == 0) {
      r = row + 6;
    }
  }
  *derivedColumn = c;
  *derivedRow = r;
}

void CImageSensorIMX356A::AddGroup(unsigned int group, uint32_t count, unsigned int bits,
                                   uint32_t flagMask, unsigned int pixels, uint16_t columnMargin,
                                   uint16_t rowMargin) {
  for (uint32_t entry = 0; entry < count; ++entry) {
    const uint32_t v = GetNBitsFromNVM(bits, false, 0, 0, 0);
    if (bitStreamEnded) return;
    const int column = static_cast<int>((v >> 12) & 0x1FFF) - columnMargin;
    const int row = static_cast<int>(v & 0xFFF) - rowMargin;
    for (unsigned int j = 0; j < pixels; ++j) {
      int c = 0;
      int r = 0;
      GetDerivedDefect(group, j, v & flagMask, column, row, &c, &r);
      AddDefect(r, c);
    }
  }
}

void CImageSensorIMX356A::AddHermits(unsigned int group, uint32_t count, uint16_t columnMargin,
                                     uint16_t rowMargin) {
  for (uint32_t entry = 0; entry < count; ++entry) {
    const size_t first = kHermitFirstBit + size_t{entry} * kHermitBits;
    if (first + kHermitBits > kHermitBytes * 8) return;
    uint32_t v = 0;
    for (size_t bit = first; bit < first + kHermitBits; ++bit) {
      v = v << 1 | ((hermitDefects[bit / 8] >> (7 - bit % 8)) & 1U);
    }
    const int column = static_cast<int>((v >> 12) & 0x1FFF) - columnMargin;
    const int row = static_cast<int>(v & 0xFFF) - rowMargin;
    int c = 0;
    int r = 0;
    GetDerivedDefect(group, 0, 0, column, row, &c, &r);
    AddDefect(r, c);
  }
}

void CImageSensorIMX356A::LoadDefectTable(uint16_t a, uint16_t, uint16_t columnMargin,
                                          uint16_t rowMargin) {
  (void)defects.Allocate(kMaxDefects);
  (void)packedDefects.Allocate(0);
  bitStreamEnded = false;
  (void)GetNBitsFromNVM(0, true, uint32_t{a} + kFirstStream, 7, a);
  for (const Group& g : kGroups) {
    const uint32_t at = uint32_t{a} + g.countAt;
    if (at + (g.wideCount ? 1U : 0U) >= imx343::kNvmBytes) continue;
    const uint32_t count = g.wideCount ? uint32_t{nvm[at]} << 8 | nvm[at + 1] : nvm[at];
    AddGroup(g.group, count, g.bits, g.flagMask, g.pixels, columnMargin, rowMargin);
    if (bitStreamEnded) break;
  }
  bitStreamEnded = false;
  if (dualCameraParser != nullptr) {
    const uint32_t d50 = dualCameraParser->GetD50HermitDefectCount();
    (void)dualCameraParser->GetD50HermitDefecList(hermitDefects);
    AddHermits(11, d50, columnMargin, rowMargin);
    const uint32_t dark = dualCameraParser->GetDarkHermitDefectCount();
    (void)dualCameraParser->GetDarkHermitDefecList(hermitDefects);
    AddHermits(12, dark, columnMargin, rowMargin);
  }
  if (defects.Count() != 0) {
    defects.Sort();
    (void)packedDefects.Allocate(defects.Count());
  }
}
